# cmake -DBZIP2=<bzip2 program> -DIN=<file.bz2> -DOUT=<file> -P decompress_bzip2.cmake
# Decompresses without a shell, so the build needs no redirection.
execute_process(COMMAND ${BZIP2} -dc ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "could not decompress ${IN}: ${result}")
endif()
file(RENAME ${OUT}.part ${OUT})
