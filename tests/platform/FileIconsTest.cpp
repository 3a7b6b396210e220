// Icons of files and folders: the Qt service answers for what exists with a square picture that
// is transparent around the icon; without a desktop (the default) no icon is had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/FileIcons.h"
#include "platform/Files.h"
#include "platform/qt/QtFileIcons.h"

namespace tallisk::platform {
namespace {

struct Pixels {
    int opaque = 0;
    int transparent = 0;
};

Pixels Count(const Bitmap& icon) {
    Pixels p;
    for (std::int32_t y = 0; y < icon.Height; ++y)
        for (std::int32_t x = 0; x < icon.Width; ++x) {
            const std::uint32_t alpha = icon.Row32(y)[x] >> 24;
            p.opaque += alpha == 0xFF;
            p.transparent += alpha == 0;
        }
    return p;
}

class FileIconsTest : public ::testing::Test {
protected:
    FileIconsTest() {
        char pattern[] = "/tmp/tallisk-icons-XXXXXX";
        folder = ::mkdtemp(pattern);
        WriteFileAtomically(folder + "/notes.txt", "a few words\n");
        WriteFileAtomically(folder + "/tool.sh", "#!/bin/sh\nexit 0\n");
        ::chmod((folder + "/tool.sh").c_str(), 0700);
        MakeDirectories(folder + "/sub");
    }
    ~FileIconsTest() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

TEST_F(FileIconsTest, FilesFoldersAndProgramsGetASquareIconOfTheAskedSize) {
    QtFileIconService icons;
    for (const char* name : {"/notes.txt", "/tool.sh", "/sub"}) {
        for (std::int32_t size : {32, 64}) {
            Bitmap icon;
            ASSERT_TRUE(icons.IconOf(folder + name, size, icon)) << name;
            EXPECT_EQ(icon.Width, size) << name;
            EXPECT_EQ(icon.Height, size) << name;
            ASSERT_EQ(icon.BitsPerPixel, 32);
            // Some of the icon is solid and some of its square lies around it.
            const Pixels p = Count(icon);
            EXPECT_GT(p.opaque, size) << name;
            EXPECT_GT(p.transparent, size) << name;
        }
    }
}

TEST_F(FileIconsTest, NothingAtThePathOrAnUnusableSizeGivesNoIcon) {
    QtFileIconService icons;
    Bitmap icon;
    EXPECT_FALSE(icons.IconOf(folder + "/missing.txt", 64, icon));
    EXPECT_FALSE(icons.IconOf("", 64, icon));
    EXPECT_FALSE(icons.IconOf(folder + "/notes.txt", 0, icon));
    EXPECT_FALSE(icons.IconOf(folder + "/notes.txt", 100000, icon));
}

TEST_F(FileIconsTest, WithoutADesktopNoIconIsHad) {
    Bitmap icon;
    EXPECT_FALSE(CurrentFileIcons().IconOf(folder + "/notes.txt", 64, icon));
}

}  // namespace
}  // namespace tallisk::platform
