if(BRENVO_SANITIZE)
  set(_brenvo_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_brenvo_san})
  add_link_options(${_brenvo_san})
endif()

# Tests keep their assertions in every build type.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")

# The fuzz build: every target carries libFuzzer's coverage hooks and both sanitizers; the
# fuzz targets alone link libFuzzer's main (see brenvo_fuzz_target in Brenvo.cmake).
if(BRENVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRENVO_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  if(BRENVO_WITH_QT)
    message(FATAL_ERROR "BRENVO_FUZZ builds the plain libraries only: add -DBRENVO_WITH_QT=OFF")
  endif()
  set(_brenvo_fuzz_san -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  # clang does not know GCC's -Wshadow=local of the shared warnings.
  add_compile_options(-fsanitize=fuzzer-no-link ${_brenvo_fuzz_san} -Wno-unknown-warning-option)
  add_link_options(${_brenvo_fuzz_san})
endif()
