# Every target of ours compiles with the same warnings; none may be left.
add_library(brenvo_warnings INTERFACE)
target_compile_options(brenvo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
                       -Wnon-virtual-dtor -Wno-missing-field-initializers)
