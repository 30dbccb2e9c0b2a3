# Turns the simple case folding of Unicode (the C and S lines of CaseFolding.txt) into a C++
# source file: the pairs (code point, folded code point) in code point order. Two characters
# match each other when case is ignored exactly when they fold to the same code point, the
# rule the regex service's PCRE2 follows in UTF mode.
#
#   cmake -DINPUT=<CaseFolding.txt> -DOUTPUT=<source file> -P embed_case_folding.cmake

file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
set(pairs "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9A-F]+); [CS]; ([0-9A-F]+);")
    message(FATAL_ERROR "${INPUT}: unreadable line: ${line}")
  endif()
  string(APPEND pairs "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "${INPUT}: only ${count} case folding lines; is it CaseFolding.txt?")
endif()

file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} by embed_case_folding.cmake.\n\n"
  "#include <cstddef>\n\n"
  "namespace brenvo {\n\n"
  "extern const char32_t kSimpleCaseFolding[][2] = {\n${pairs}};\n"
  "extern const std::size_t kSimpleCaseFoldingSize = ${count};\n\n"
  "}  // namespace brenvo\n")
