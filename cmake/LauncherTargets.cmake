# Small helpers so that every module declares its targets the same way.

# launcher_add_library(NAME SOURCES ... [LIBS ...])
# A static library whose headers are included from src/ ("package/LauncherConfig.h").
function(launcher_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
endfunction()

# launcher_add_test(NAME SOURCES ... [LIBS ...] [ENV ...] [TEST_LIMIT seconds] [TIMEOUT seconds])
# A GoogleTest executable registered with CTest as one test. Each test in it ends the program
# when it runs past TEST_LIMIT (default 120 s, tests/support/TestTimeLimit.cpp); TIMEOUT
# (default 300 s) bounds the whole program for CTest.
function(launcher_add_test name)
    if(NOT LAUNCHER_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "TEST_LIMIT;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    if(NOT ARG_TEST_LIMIT)
        set(ARG_TEST_LIMIT 120)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} launcher_test_time_limit GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "LAUNCHER_SOURCE_DIR=${CMAKE_SOURCE_DIR};LAUNCHER_BIN_DIR=${CMAKE_BINARY_DIR}/bin;\
LAUNCHER_TEST_LIMIT_SECONDS=${ARG_TEST_LIMIT};${ARG_ENV}"
        TIMEOUT ${ARG_TIMEOUT})
endfunction()

# launcher_add_fuzzer(NAME SOURCES ... [LIBS ...] [SECONDS n])
# A libFuzzer target, run for a short while by CTest in the fuzz build.
function(launcher_add_fuzzer name)
    if(NOT LAUNCHER_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 20)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    set(dirs ${corpus})
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
        list(APPEND dirs ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
    endif()
    enable_testing()
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 ${dirs})
endfunction()

# launcher_add_bench(NAME SOURCES ... [LIBS ...])
function(launcher_add_bench name)
    if(NOT LAUNCHER_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# launcher_add_haxe_movie(TARGET OUTPUT_VAR FILE HEADER W:H:FPS:RRGGBB COMMENT text)
# Compiles Main.hx of the current folder with Debian's haxe into FILE in the build tree; the
# movie's full path lands in the cache variable OUTPUT_VAR for tests and benchmarks.
function(launcher_add_haxe_movie target)
    cmake_parse_arguments(ARG "" "OUTPUT_VAR;FILE;HEADER;COMMENT" "" ${ARGN})
    find_program(HAXE_EXECUTABLE haxe REQUIRED)
    set(movie ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FILE})
    set(${ARG_OUTPUT_VAR} ${movie} CACHE INTERNAL "${ARG_COMMENT}")
    add_custom_command(
        OUTPUT ${movie}
        COMMAND ${HAXE_EXECUTABLE} -cp ${CMAKE_CURRENT_SOURCE_DIR} -swf ${movie} -swf-version 11
                -swf-header ${ARG_HEADER} -main Main
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Main.hx
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        COMMENT "Compiling ${ARG_COMMENT}")
    add_custom_target(${target} ALL DEPENDS ${movie})
endfunction()
