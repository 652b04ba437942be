# Warnings for our own targets only (third-party headers are included as SYSTEM).
add_library(vesk_warnings INTERFACE)
target_compile_options(vesk_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false positives inside coroutine frames and libstdc++ internals.
  target_compile_options(vesk_warnings INTERFACE -Wno-maybe-uninitialized -Wno-dangling-pointer -Wno-array-bounds -Wno-stringop-overflow)
endif()
# CI's release build (scripts/test.sh with CI=true) fails on any warning.
option(VESK_WERROR "Treat compiler warnings of our own targets as errors" OFF)
if(VESK_WERROR)
  target_compile_options(vesk_warnings INTERFACE -Werror)
endif()
