# QUORVELL_SANITIZE builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program, so a
# test that meets it fails. With Clang the code is also instrumented for
# coverage, which the fuzz targets need to be real libFuzzer programs.

option(QUORVELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(QUORVELL_LIBFUZZER OFF)
# Environment for tests of a sanitizer build. Qt Quick leaves some of its own
# window, image and texture objects unreleased at exit (LeakSanitizer reports
# them as indirect leaks, none allocated by our code), so tests that show a
# window run without leak checking; every other test checks for leaks.
set(QUORVELL_SANITIZER_ENV "")
set(QUORVELL_SANITIZER_WINDOW_ENV "")
if(QUORVELL_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "QUORVELL_SANITIZE needs GCC or Clang")
    endif()
    set(sanitizers -fsanitize=address,undefined)
    add_compile_options(${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
    set(asan_options "detect_stack_use_after_return=1:check_initialization_order=1")
    set(ubsan_options "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    set(QUORVELL_SANITIZER_ENV "ASAN_OPTIONS=${asan_options}:detect_leaks=1" ${ubsan_options})
    set(QUORVELL_SANITIZER_WINDOW_ENV "ASAN_OPTIONS=${asan_options}:detect_leaks=0" ${ubsan_options})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options(-fsanitize=fuzzer-no-link)
        set(QUORVELL_LIBFUZZER ON)
    endif()
endif()
