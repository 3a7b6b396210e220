#include <gtest/gtest.h>

#include <QApplication>

#include "SkippedMark.h"
#include "TestFolders.h"

// main() for test binaries that need a QApplication: without a display Qt would abort, so the
// offscreen platform is chosen unless the caller picked one.  The user's own folders and the
// machine's network are kept out of the tests.
int main(int argc, char** argv) {
    tallisk::test::EnterPrivateNetwork();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    tallisk::test::RedirectUserFolders();
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        tallisk::test::PrintSkippedMark(result);
    }
    tallisk::test::RemoveRedirectedFolders();
    return result;
}
