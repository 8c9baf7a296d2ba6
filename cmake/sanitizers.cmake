# QUORVELL_SANITIZE builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program, so a
# test that meets it fails. With Clang the code is also instrumented for
# coverage, which the fuzz targets need to be real libFuzzer programs.

option(QUORVELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(QUORVELL_LIBFUZZER OFF)
if(QUORVELL_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "QUORVELL_SANITIZE needs GCC or Clang")
    endif()
    set(sanitizers -fsanitize=address,undefined)
    add_compile_options(${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options(-fsanitize=fuzzer-no-link)
        set(QUORVELL_LIBFUZZER ON)
    endif()
endif()
