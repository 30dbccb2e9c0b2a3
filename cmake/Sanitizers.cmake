if(BRENVO_SANITIZE)
  set(_brenvo_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_brenvo_san})
  add_link_options(${_brenvo_san})
endif()

# Tests keep their assertions in every build type.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
