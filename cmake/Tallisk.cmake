# Helpers that keep adding a folder, its tests, a benchmark or a fuzz target to one line each.
#
#   tallisk_folder(<name> [DEPS folders...] [LIBS libraries...] [SUBDIRS dirs...])
#   tallisk_forms(<name> [DEPS folders...] [LIBS libraries...])
#   tallisk_test(<name> [QT] [DEPS folders...] [LIBS libraries...])
#   tallisk_bench(<name> [DEPS folders...])
#   tallisk_fuzz(<name> [DEPS folders...])
#
# Dependencies point downward only: a folder may name only folders that were added before it, and
# its sources may include headers only from itself and from the folders it depends on (directly or
# through them).  Anything else stops the configure step, so a cycle can never build.
# A folder is one library: its sources build into it and into nothing else.

set(TALLISK_SRC "${CMAKE_SOURCE_DIR}/src")

# Precompiled headers: every target compiles the standard library (and a test target GoogleTest)
# once instead of in each source file, about a second of each file's compile time.  Qt stays out
# of them: a precompiled Qt Widgets is some 400 MB that takes as long to load as its headers take
# to read.  Off for a check that each file includes what it uses.
option(TALLISK_PCH "Precompile the standard library and GoogleTest headers per target" ON)
set(TALLISK_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
    <memory> <optional> <string> <string_view> <utility> <vector>)

# _tallisk_pch(<target> [TEST])
function(_tallisk_pch target)
    cmake_parse_arguments(A "TEST" "" "" ${ARGN})
    if(NOT TALLISK_PCH)
        return()
    endif()
    set(headers ${TALLISK_PCH_STD})
    if(A_TEST)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity builds: each library and test program compiles its sources in batches of a few files, so
# the standard library, GoogleTest and Qt headers are read once per batch instead of once per file
# (the larger part of a fresh build's time).  A file whose file-local names clash with another
# file of its target is kept out of the batches in its folder's CMakeLists.txt with
# SKIP_UNITY_BUILD_INCLUSION; files with their own compile options or definitions stay out by
# themselves.  Off to compile each file on its own (a check that each file includes what it uses).
option(TALLISK_UNITY "Compile the sources of each target in batches" ON)
set(TALLISK_UNITY_BATCH 16 CACHE STRING "Sources per batch of a unity build")

function(_tallisk_unity target)
    if(TALLISK_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TALLISK_UNITY_BATCH})
    endif()
endfunction()

# tallisk_unity_apart(<file>...): these files of the current folder compile on their own, outside
# the batches, because a file-local name of theirs is also defined by another file of the target.
function(tallisk_unity_apart)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

set_property(GLOBAL PROPERTY TALLISK_FOLDERS "")

function(_tallisk_closure out)
    set(result "")
    foreach(dep IN LISTS ARGN)
        if(NOT TARGET tallisk_${dep})
            message(FATAL_ERROR "Folder '${dep}' is used before it is added: dependencies must point downward")
        endif()
        get_property(sub GLOBAL PROPERTY TALLISK_CLOSURE_${dep})
        list(APPEND result ${dep} ${sub})
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every '#include "<folder>/..."' in the given files must name an allowed folder.
function(_tallisk_check_includes owner allowed)
    get_property(known GLOBAL PROPERTY TALLISK_KNOWN_FOLDERS)
    foreach(file IN LISTS ARGN)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" used "${line}")
            if(used IN_LIST known AND NOT used IN_LIST allowed)
                message(FATAL_ERROR "${file} includes '${used}/', which '${owner}' does not depend on "
                                    "(dependencies point downward only)")
            endif()
        endforeach()
    endforeach()
endfunction()

set_property(GLOBAL PROPERTY TALLISK_KNOWN_FOLDERS
    platform container imaging common parts mainwindow board expr machine run kinds tables
    recording files dialogs editors media net app)

function(_tallisk_library target name dir closure)
    cmake_parse_arguments(A "" "" "LIBS;SUBDIRS" ${ARGN})
    set(patterns "${dir}/*.cpp")
    foreach(sub IN LISTS A_SUBDIRS)
        list(APPEND patterns "${dir}/${sub}/*.cpp")
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h")
    set(allowed ${name} platform ${closure})
    _tallisk_check_includes(${name} "${allowed}" ${sources} ${headers})
    if(NOT sources)
        # A folder whose first unit has not landed yet still links.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${TALLISK_SRC}")
        foreach(dep IN LISTS closure)
            target_link_libraries(${target} INTERFACE tallisk_${dep})
        endforeach()
        return()
    endif()
    add_library(${target} STATIC ${sources})
    _tallisk_unity(${target})
    set_property(GLOBAL APPEND PROPERTY TALLISK_PRODUCT_LIBRARIES ${target})
    target_include_directories(${target} PUBLIC "${TALLISK_SRC}")
    foreach(dep IN LISTS closure)
        target_link_libraries(${target} PUBLIC tallisk_${dep})
    endforeach()
    target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()

function(tallisk_folder name)
    cmake_parse_arguments(A "" "" "DEPS;LIBS;SUBDIRS" ${ARGN})
    _tallisk_closure(closure ${A_DEPS})
    if(NOT name STREQUAL "platform")
        list(APPEND closure platform)
        list(REMOVE_DUPLICATES closure)
    endif()
    set_property(GLOBAL PROPERTY TALLISK_CLOSURE_${name} "${closure}")
    _tallisk_library(tallisk_${name} ${name} "${TALLISK_SRC}/${name}" "${closure}"
                     LIBS ${A_LIBS} SUBDIRS ${A_SUBDIRS})
    if(TARGET tallisk_${name})
        get_target_property(type tallisk_${name} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            _tallisk_pch(tallisk_${name})
        endif()
    endif()
endfunction()

# Qt Widgets forms of a folder live in <folder>/forms/ and build as tallisk_<folder>_forms.
function(tallisk_forms name)
    cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
    _tallisk_closure(closure ${name} ${A_DEPS})
    _tallisk_library(tallisk_${name}_forms ${name} "${TALLISK_SRC}/${name}/forms" "${closure}"
                     LIBS Qt6::Widgets tallisk_platform_qt ${A_LIBS})
    set_target_properties(tallisk_${name}_forms PROPERTIES AUTOMOC ON)
    # Compiled one by one, the forms share a precompiled Qt Widgets.  In batches they do not: its
    # build costs half a minute per folder and loading it is no quicker than reading the few Qt
    # headers a batch uses.
    if(NOT TALLISK_UNITY)
        target_precompile_headers(tallisk_${name}_forms PRIVATE <QtWidgets>)
    endif()
endfunction()

set(TALLISK_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TalliskSuites.cmake")

# One CTest test per GoogleTest suite of the program <target>, listed when CTest starts (a program
# built again is listed again): see TalliskSuites.cmake.
function(_tallisk_discover_suites target)
    cmake_parse_arguments(A "" "PREFIX;DISCOVERY_TIMEOUT;WORKING_DIRECTORY;ENVIRONMENT;ENVIRONMENT_MODIFICATION;LOCK" ""
                          ${ARGN})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
    string(CONCAT content
        "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
        "  if(NOT EXISTS [==[${base}.cmake]==] OR\n"
        "     NOT [==[${base}.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
        "     NOT [==[${base}.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "    set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
        "    set(TEST_PREFIX [==[${A_PREFIX}]==])\n"
        "    set(TEST_WORKING_DIR [==[${A_WORKING_DIRECTORY}]==])\n"
        "    set(TEST_ENVIRONMENT [==[${A_ENVIRONMENT}]==])\n"
        "    set(TEST_ENVIRONMENT_MODIFICATION [==[${A_ENVIRONMENT_MODIFICATION}]==])\n"
        "    set(TEST_LOCK [==[${A_LOCK}]==])\n"
        "    set(TEST_DISCOVERY_TIMEOUT ${A_DISCOVERY_TIMEOUT})\n"
        "    set(CTEST_FILE [==[${base}.cmake]==])\n"
        "    include([==[${TALLISK_SUITES_SCRIPT}]==])\n"
        "    tallisk_write_suites()\n"
        "  endif()\n"
        "  include([==[${base}.cmake]==])\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# SERIAL: the folder's tests run one at a time (they start the whole program with its own X server,
# and several at once on a busy machine miss their timing).
function(tallisk_test name)
    cmake_parse_arguments(A "QT;SERIAL" "" "DEPS;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    _tallisk_unity(test_${name})
    foreach(dep IN LISTS A_DEPS)
        target_link_libraries(test_${name} PRIVATE tallisk_${dep})
    endforeach()
    target_link_libraries(test_${name} PRIVATE tallisk_testsupport ${A_LIBS} GTest::gtest GTest::gmock)
    if(A_QT)
        target_link_libraries(test_${name} PRIVATE tallisk_testmain_qt)
    else()
        target_link_libraries(test_${name} PRIVATE tallisk_testmain)
    endif()
    _tallisk_pch(test_${name} TEST)
    # Test code builds with lighter optimisation and line tables only: it is half of the build's
    # compile time and none of the program's speed; the libraries under test keep their flags.
    target_compile_options(test_${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
    set(lock "")
    if(A_SERIAL)
        set(lock test_${name})
    endif()
    _tallisk_discover_suites(test_${name}
        PREFIX "${name}."
        # Listing the tests starts the program once; a sanitizer build on a busy machine can take
        # far longer than a few seconds for that, and then ctest runs none of the folder's tests.
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "TALLISK_FIXTURES=set:${CMAKE_SOURCE_DIR}/tests/fixtures"
        LOCK "${lock}")
endfunction()

function(tallisk_bench name)
    cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
    add_executable(bench_${name} "${CMAKE_SOURCE_DIR}/bench/${name}.cpp")
    foreach(dep IN LISTS A_DEPS)
        target_link_libraries(bench_${name} PRIVATE tallisk_${dep})
    endforeach()
    target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY TALLISK_BENCHES bench_${name})
endfunction()

# A fuzz target is fuzz/<name>.cpp with its dictionary fuzz/dict/<name>.dict.  MAX_LEN (default
# 4096) is the longest input worth trying; it must hold the target's largest seed.  The libFuzzer
# options for both go into fuzz_<name>.options beside the program, where `make fuzz` reads them.
# Outside a fuzzing build the target's source goes into the one replay program instead (see
# fuzz/CMakeLists.txt), under a name of its own.
function(tallisk_fuzz name)
    cmake_parse_arguments(A "" "MAX_LEN" "DEPS;LIBS" ${ARGN})
    if(NOT A_MAX_LEN)
        set(A_MAX_LEN 4096)
    endif()
    set(dict "${CMAKE_SOURCE_DIR}/fuzz/dict/${name}.dict")
    if(NOT EXISTS "${dict}")
        message(FATAL_ERROR "The fuzz target '${name}' has no dictionary ${dict}")
    endif()
    set(source "${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp")
    set_property(GLOBAL APPEND PROPERTY TALLISK_FUZZ_NAMES ${name})
    if(NOT TALLISK_FUZZ)
        set_property(GLOBAL APPEND PROPERTY TALLISK_FUZZ_SOURCES "${source}")
        set_property(GLOBAL APPEND PROPERTY TALLISK_FUZZ_DEPS ${A_DEPS})
        set_property(GLOBAL APPEND PROPERTY TALLISK_FUZZ_LIBS ${A_LIBS})
        set_source_files_properties("${source}" PROPERTIES
            COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=TalliskReplay_${name}")
        return()
    endif()
    add_executable(fuzz_${name} "${source}")
    foreach(dep IN LISTS A_DEPS)
        target_link_libraries(fuzz_${name} PRIVATE tallisk_${dep})
    endforeach()
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} -fsanitize=fuzzer)
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/fuzz_${name}.options" "-max_len=${A_MAX_LEN} -dict=${dict}\n")
    set_property(GLOBAL APPEND PROPERTY TALLISK_FUZZERS fuzz_${name})
endfunction()

# tallisk_module(<name> SOURCES files... LIBS libraries...)
# Code that needs a large library builds once into the object library <name>_code and from it into
# the module <name>.so beside the program, which loads it on first use (platform/Modules.h), so that
# starting the program does not load the library.  A test program that exercises the code links
# <name>_code directly.  `tallisk` depends on every module, so building the program builds them.
function(tallisk_module name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name}_code OBJECT ${A_SOURCES})
    set_target_properties(${name}_code PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                  VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name}_code PUBLIC "${TALLISK_SRC}")
    target_link_libraries(${name}_code PUBLIC ${A_LIBS})
    add_library(${name} MODULE $<TARGET_OBJECTS:${name}_code>)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    # Every symbol resolved when the module links, not when a person first uses it (the sanitizers'
    # runtime, though, comes with the program).
    if(NOT TALLISK_ASAN AND NOT TALLISK_FUZZ)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    set_property(GLOBAL APPEND PROPERTY TALLISK_MODULES ${name})
endfunction()
