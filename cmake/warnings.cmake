# Warnings kept high and clean on g++, clang and MinGW-w64.
function(ovrix_warnings target)
  set(flags -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wundef -Wformat=2
      -Wimplicit-fallthrough -Wmissing-declarations -Wnon-virtual-dtor)
  # C++ only: the Windows tool also compiles a resource script.
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${flags}>")
  # GCC 12 takes std::string concatenation for an overlapping memcpy at -O3
  # (a false positive, GCC bug 105329; the MinGW-w64 Release build hits it).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
  if(OVRIX_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endfunction()
