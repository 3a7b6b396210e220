# Included by CTest before the tests (see tallisk_test), which then calls tallisk_write_suites():
# lists the test program's cases and writes one CTest test per GoogleTest suite, `<folder>.<Suite>`
# running `--gtest_filter=<Suite>.*` (several folders' programs have suites of the same name).  One process per suite instead of one per case: starting a test
# program (and its QApplication) costs more than most cases do.  The output of a failed suite names
# its failing cases; run one case alone with `<program> --gtest_filter=<Suite>.<Case>`.
#
# Variables: TEST_EXECUTABLE, TEST_PREFIX (`<folder>.`), TEST_WORKING_DIR, TEST_ENVIRONMENT, TEST_ENVIRONMENT_MODIFICATION,
# TEST_LOCK (empty or the RESOURCE_LOCK), TEST_DISCOVERY_TIMEOUT, CTEST_FILE.
#
# A suite some of whose cases skipped and none failed reports itself skipped: the test main prints
# TALLISK_SKIPPED_MARK then (tests/support/SkippedMark.h).  GoogleTest's own "[  SKIPPED ]" lines
# cannot tell it, since they show beside failures too, and a skip would then hide the failure.

set(TALLISK_SKIPPED_MARK "[ TALLISK: cases skipped ]")

function(_tallisk_quote out value)
    set(guard "=")
    while(value MATCHES "]${guard}]")
        string(APPEND guard "=")
    endwhile()
    set(${out} "[${guard}[${value}]${guard}]" PARENT_SCOPE)
endfunction()

function(tallisk_write_suites)
    if(NOT EXISTS "${TEST_EXECUTABLE}")
        message(FATAL_ERROR "The test program ${TEST_EXECUTABLE} does not exist")
    endif()
    execute_process(
        COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${TEST_WORKING_DIR}"
        TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
    endif()

    # Suites in their order; per suite whether every case is disabled.
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "" OR line MATCHES "^Running main\\(\\)")
            continue()
        endif()
        if(NOT line MATCHES "^  ")
            # "Suite." or "Prefix/Suite." or "Suite/0.  # TypeParam = ..."
            string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
            list(APPEND suites "${suite}")
            set(all_disabled_${suite} TRUE)
        elseif(NOT suite STREQUAL "")
            string(STRIP "${line}" name)
            if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT name MATCHES "^DISABLED_")
                set(all_disabled_${suite} FALSE)
            endif()
        endif()
    endforeach()

    _tallisk_quote(exe "${TEST_EXECUTABLE}")
    _tallisk_quote(dir "${TEST_WORKING_DIR}")
    _tallisk_quote(env "${TEST_ENVIRONMENT}")
    _tallisk_quote(envmod "${TEST_ENVIRONMENT_MODIFICATION}")
    string(REPLACE "[" "\\[" skip_regex "${TALLISK_SKIPPED_MARK}")
    string(REPLACE "]" "\\]" skip_regex "${skip_regex}")
    _tallisk_quote(skip_regex "${skip_regex}")
    set(script "")
    foreach(suite IN LISTS suites)
        _tallisk_quote(name "${TEST_PREFIX}${suite}")
        _tallisk_quote(filter "--gtest_filter=${suite}.*")
        string(APPEND script "add_test(${name} ${exe} ${filter})\n"
                             "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir}"
                             " SKIP_REGULAR_EXPRESSION ${skip_regex}")
        if(NOT TEST_ENVIRONMENT STREQUAL "")
            string(APPEND script " ENVIRONMENT ${env}")
        endif()
        if(NOT TEST_ENVIRONMENT_MODIFICATION STREQUAL "")
            string(APPEND script " ENVIRONMENT_MODIFICATION ${envmod}")
        endif()
        if(NOT TEST_LOCK STREQUAL "")
            # One at a time, so they start first: the rest run beside them on the other cores.
            # (Once CTest has measured the tests, it orders them by its own times.)
            string(APPEND script " RESOURCE_LOCK ${TEST_LOCK} COST 1000")
        endif()
        if(all_disabled_${suite})
            string(APPEND script " DISABLED TRUE")
        endif()
        string(APPEND script ")\n")
    endforeach()
    file(WRITE "${CTEST_FILE}" "${script}")
endfunction()
