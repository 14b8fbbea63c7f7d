# Helpers that give every target of the tree the same options.

set(LUMO_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough)

# Options shared by everything we compile ourselves (libraries, tests, programs).
add_library(lumo_options INTERFACE)
target_compile_options(lumo_options INTERFACE ${LUMO_WARNINGS})
# Game rules and fingerprints must give the same numbers on every machine and
# build: no fused multiply-add contracted behind our back, no fast-math.
target_compile_options(lumo_options INTERFACE -ffp-contract=off -fno-fast-math)
target_include_directories(lumo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(LUMO_SANITIZE)
  target_compile_options(lumo_options INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(lumo_options INTERFACE -fsanitize=address,undefined)
endif()
if(LUMO_BUILD_FUZZ)
  # Libraries get coverage instrumentation; only fuzz targets link the fuzzer's main.
  target_compile_options(lumo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer)
  target_link_options(lumo_options INTERFACE -fsanitize=address,undefined)
endif()

# lumo_add_library(NAME SOURCES... [DEPS targets...])
function(lumo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lumo_options ${ARG_DEPS})
endfunction()

# lumo_add_program(NAME SOURCES... [DEPS targets...])
function(lumo_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumo_options ${ARG_DEPS})
endfunction()

# lumo_add_test_suite(NAME SOURCES... [DEPS targets...]): one GoogleTest binary,
# each case registered with CTest. Tests run from the source root so that they
# find the repository's own files the way the programs do.
function(lumo_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE lumo_options lumo_test_support ${ARG_DEPS}
                        GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# lumo_add_benchmark(NAME SOURCES... [DEPS targets...])
function(lumo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE lumo_options ${ARG_DEPS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY LUMO_BENCHMARKS ${name})
endfunction()

# lumo_add_fuzzer(NAME SOURCES... [DEPS targets...]): a libFuzzer target. Its
# corpus lives in fuzz/corpus/NAME (not committed); a target can seed it from the
# fixture writers with LUMO_FUZZ_SEEDS (fuzz/support/seeds.hpp).
function(lumo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE lumo_options lumo_test_support ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})  # "fuzz/support/seeds.hpp"
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY LUMO_FUZZERS ${name})
endfunction()
