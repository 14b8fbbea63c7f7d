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

# The tree's libraries are static, except in the sanitizer build: there some
# eighty test programs each link most of the game, and one shared copy of every
# library (position-independent, found through the build folder's run path)
# replaces a copy of it in each program. The test fixtures' libraries stay
# static, linked into the programs alone.
option(LUMO_SHARED_LIBS "Build the tree's libraries as shared objects" OFF)
if(LUMO_SHARED_LIBS)
  set(LUMO_LIBRARY_TYPE SHARED)
else()
  set(LUMO_LIBRARY_TYPE STATIC)
endif()

# lumo_add_library(NAME SOURCES... [DEPS targets...])
function(lumo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} ${LUMO_LIBRARY_TYPE} ${ARG_SOURCES})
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
  # The leak checker's suppressions must be defined in the program itself.
  if(LUMO_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
  endif()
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

# The linker: mold when it is installed (packages.txt lists it), else lld, else
# the compiler's own. The test programs are many and large; mold links each in
# a fraction of the time of the default linker.
find_program(LUMO_MOLD mold)
find_program(LUMO_LLD ld.lld)
if(LUMO_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(LUMO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Precompiled headers (GCC): the standard headers, fmt and glm that nearly every
# file of the tree includes are parsed once per build instead of once per file,
# and GoogleTest once more for the tests and their fixtures. Every target built
# with lumo_options takes one of the two (lumo_precompile_all, called once all
# targets exist). A file never depends on them: each still includes what it
# uses, and a build without them (LUMO_PCH=OFF, or clang) is the same build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(LUMO_PCH "Precompile the headers that every file includes" ON)
else()
  set(LUMO_PCH OFF)
endif()
# <filesystem> stays out: it brings std::quoted, which argument-dependent
# lookup would prefer to a function of ours of that name.
set(LUMO_PCH_HEADERS
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <expected> <functional> <limits> <map>
    <memory> <optional> <set> <span> <string> <string_view> <utility> <variant> <vector> <fmt/format.h>
    <glm/vec3.hpp> <glm/mat4x4.hpp> <glm/geometric.hpp> <glm/gtc/matrix_transform.hpp>)

# Two small libraries own the precompiled headers; the others reuse them.
function(lumo_pch_owners)
  if(NOT LUMO_PCH)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/lumo_pch_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// The precompiled headers' owner compiles nothing of its own.\n")
  endif()
  add_library(lumo_pch STATIC ${stub})
  target_link_libraries(lumo_pch PRIVATE lumo_options fmt::fmt glm::glm)
  target_precompile_headers(lumo_pch PRIVATE ${LUMO_PCH_HEADERS})
  # A precompiled header serves only files compiled with the same -fPIC: the
  # shared libraries get one of their own.
  if(LUMO_SHARED_LIBS)
    add_library(lumo_pic_pch STATIC ${stub})
    set_target_properties(lumo_pic_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(lumo_pic_pch PRIVATE lumo_options fmt::fmt glm::glm)
    target_precompile_headers(lumo_pic_pch PRIVATE ${LUMO_PCH_HEADERS})
  endif()
  if(TARGET GTest::gtest)
    add_library(lumo_test_pch STATIC ${stub})
    target_link_libraries(lumo_test_pch PRIVATE lumo_options fmt::fmt glm::glm GTest::gtest)
    target_precompile_headers(lumo_test_pch PRIVATE ${LUMO_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endfunction()

# The targets defined in `dir` and below.
function(lumo_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumo_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every library and program that is compiled with lumo_options reuses a
# precompiled header: the tests' own when it links GoogleTest.
function(lumo_precompile_all)
  if(NOT LUMO_PCH)
    return()
  endif()
  lumo_pch_owners()
  lumo_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR t MATCHES "^lumo_(test_|pic_)?pch$")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT "lumo_options" IN_LIST links)
      continue()
    endif()
    set(owner lumo_pch)
    if(type STREQUAL "SHARED_LIBRARY")
      set(owner lumo_pic_pch)
    elseif(TARGET lumo_test_pch AND links MATCHES "GTest::")
      set(owner lumo_test_pch)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()
