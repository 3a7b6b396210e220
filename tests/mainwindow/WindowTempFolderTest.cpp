// The window's temporary folder: made closed to others, taken again when it is ours, and cleared
// of files a day or more off the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "WindowTestEnv.h"
#include "mainwindow/WindowTempFolder.h"

namespace tallisk {
namespace {

// An ASSERT in a void helper returns from the helper alone, so a test goes on after a failed
// write. A negative age dates the file ahead of now.
void WriteFileAged(const std::string& path, std::int64_t now, std::int64_t ageSeconds) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The byte has to reach the disk first: a buffered write made at closing would set the
    // modification time back to the present.
    file.flush();
    ASSERT_TRUE(
        file.setFileTime(QDateTime::fromSecsSinceEpoch(now - ageSeconds), QFileDevice::FileModificationTime));
}

TEST(WindowTempFolder, IsMadeClosedToOthersAndTakenAgain) {
    test::WindowTestEnv env;
    const std::string folder = OpenWindowTempFolder(env.Folder(), "Tallisk");
    ASSERT_EQ(folder, env.Folder() + "/Tallisk");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(OpenWindowTempFolder(env.Folder(), "Tallisk"), folder);
}

TEST(WindowTempFolder, WhatIsNotAFolderOfOurOwnGivesNone) {
    test::WindowTestEnv env;
    QFile plain(QString::fromStdString(env.Folder() + "/File"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The link leads to a real folder the test itself made, so being a link is the reason left to
    // refuse it.
    ASSERT_EQ(::symlink(env.Folder().c_str(), (env.Folder() + "/Link").c_str()), 0);
    EXPECT_EQ(OpenWindowTempFolder(env.Folder(), "File"), "");
    EXPECT_EQ(OpenWindowTempFolder(env.Folder(), "Link"), "");
    EXPECT_EQ(OpenWindowTempFolder(env.Folder() + "/missing", "Tallisk"), "");
    EXPECT_EQ(OpenWindowTempFolder("", "Tallisk"), "");
}

TEST(WindowTempFolder, FilesADayOffTheClockAreDeleted) {
    test::WindowTestEnv env;
    const std::string folder = OpenWindowTempFolder(env.Folder(), "Tallisk");
    ASSERT_FALSE(folder.empty());
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        const char* name;
        std::int64_t age;
        bool stays;
    };
    // The limit is 86400 seconds either way and counts as stale itself: c.tmp at 86400 goes, d.tmp
    // at 86399 stays, and e.tmp, 86400 in the future, goes too. The dotted name catches a listing
    // that skips hidden files.
    const Case cases[] = {
        {"a.tmp", 25 * 3600, false},    {"b.tmp", 60, true},          {"c.tmp", 24 * 3600, false},
        {"d.tmp", 24 * 3600 - 1, true}, {"e.tmp", -24 * 3600, false}, {"f.tmp", -3600, true},
        {".hidden", 48 * 3600, false},
    };
    // Writing and deleting share one now, so the one second between c.tmp and d.tmp does not
    // depend on how long the test runs.
    for (const Case& c : cases) WriteFileAged(folder + "/" + c.name, now, c.age);
    DeleteStaleTempFiles(folder, now);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(folder + "/" + c.name)), c.stays) << c.name;
}

}  // namespace
}  // namespace tallisk
