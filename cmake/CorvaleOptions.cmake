# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target that carries the language level, warnings and sanitizers.
add_library(corvale_options INTERFACE)
target_compile_features(corvale_options INTERFACE cxx_std_20)
target_compile_options(corvale_options INTERFACE -Wall -Wextra -Wpedantic)
if(CORVALE_WERROR)
  target_compile_options(corvale_options INTERFACE -Werror)
endif()
if(CORVALE_SANITIZE)
  target_compile_options(corvale_options INTERFACE -fsanitize=${CORVALE_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(corvale_options INTERFACE -fsanitize=${CORVALE_SANITIZE})
  # Undefined behaviour ends the program like a memory error does, so that the test meeting it fails.
  if(CORVALE_SANITIZE MATCHES "undefined")
    target_compile_options(corvale_options INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()
if(NOT CORVALE_SANITIZE)
  # The hardening a distribution's build flags give: checked buffer calls where the compiler knows the
  # size (it needs optimisation), canaries, and the relocations read-only once the loader is done.
  target_compile_options(corvale_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>
                                                   -fstack-protector-strong)
  target_link_options(corvale_options INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
find_package(Threads REQUIRED)
target_link_libraries(corvale_options INTERFACE Threads::Threads)
