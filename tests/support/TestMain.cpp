#include <gtest/gtest.h>

#include "SkippedMark.h"
#include "TestFolders.h"

// main() for test binaries without Qt: the user's own folders and the machine's network are kept
// out of the tests.
int main(int argc, char** argv) {
    tallisk::test::EnterPrivateNetwork();
    tallisk::test::RedirectUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tallisk::test::PrintSkippedMark(result);
    tallisk::test::RemoveRedirectedFolders();
    return result;
}
