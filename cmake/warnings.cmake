# Warnings kept high and clean on g++, clang and MinGW-w64.
function(ovrix_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wundef -Wformat=2
    -Wimplicit-fallthrough -Wmissing-declarations -Wnon-virtual-dtor)
  if(OVRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
