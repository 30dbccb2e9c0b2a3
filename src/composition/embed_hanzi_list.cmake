# Turns the shipped list of the 1988 常用字 and 次常用字 into a C++ source file, so that the
# programs carry the characters and need no data file at run time.
#
#   cmake -DINPUT=<list file> -DOUTPUT=<source file> -P embed_hanzi_list.cmake
#
# The list file holds comment lines starting with "#", a line "== 常用字" followed by the
# 2500 characters, and a line "== 次常用字" followed by the 1000 characters; white space
# between characters is ignored. Counts and contents are checked by the tests.

file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(section "")
set(common "")
set(secondary "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t\r]" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  elseif(line STREQUAL "==常用字")
    set(section common)
  elseif(line STREQUAL "==次常用字")
    set(section secondary)
  elseif(section STREQUAL "")
    message(FATAL_ERROR "${INPUT}: characters before the first section line: ${line}")
  elseif(line MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${INPUT}: a quote or backslash is no Chinese character: ${line}")
  else()
    string(APPEND ${section} "    \"${line}\"\n")
  endif()
endforeach()

if(common STREQUAL "" OR secondary STREQUAL "")
  message(FATAL_ERROR "${INPUT}: both sections, 常用字 and 次常用字, must hold characters")
endif()

file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} by embed_hanzi_list.cmake; edit the list, not this file.\n\n"
  "namespace brenvo {\n\n"
  "extern const char kCommonHanzi1988[] =\n${common};\n\n"
  "extern const char kSecondaryHanzi1988[] =\n${secondary};\n\n"
  "}  // namespace brenvo\n")
