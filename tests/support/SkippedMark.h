// CTest runs each GoogleTest suite as one process (cmake/TalliskSuites.cmake).  When some of its
// cases skipped and none failed, this line tells CTest to report the suite skipped rather than
// passed; GoogleTest's own "[  SKIPPED ]" lines also show beside failures, so they cannot.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace tallisk::test {

inline void PrintSkippedMark(int result) {
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) {
        std::printf("[ TALLISK: cases skipped ]\n");
        std::fflush(stdout);
    }
}

}  // namespace tallisk::test
