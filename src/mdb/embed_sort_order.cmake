# Turns the shipped index code table of the General sort order into a C++ source file, so that
# the programs carry it and need no data file at run time.
#
#   cmake -DINPUT=<table file> -DOUTPUT=<source file> -P embed_sort_order.cmake
#
# Comment lines ("#") are left out; every other line becomes one string of the array, as it
# stands (the engine reads and checks them; its tests cover every character).

file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(body "")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^[0-9A-F]+(\\+[0-9]+)? [-a-z]( [-0-9A-F]+)*$")
    message(FATAL_ERROR "${INPUT}: not a line of the code table: ${line}")
  endif()
  string(APPEND body "    \"${line}\",\n")
  math(EXPR count "${count} + 1")
endforeach()

file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} by embed_sort_order.cmake; edit the table, not this file.\n\n"
  "#include <cstddef>\n\n"
  "namespace brenvo::jet {\n\n"
  "extern const char* const kGeneralSortOrderLines[] = {\n${body}};\n"
  "extern const std::size_t kGeneralSortOrderLineCount = ${count};\n\n"
  "}  // namespace brenvo::jet\n")
