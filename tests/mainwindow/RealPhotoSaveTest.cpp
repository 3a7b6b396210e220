// The real program under its own X server: a teacher pastes a large photo onto the board and
// saves it over its file.  The board saves its pictures recompressed (the default), so the
// photo's own pixels wait aside during the save; the file gets the compressed copy only.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_photo_save_test {

using test::ProgramWindow;
using test::RealWindowTest;

constexpr int kPhotoWidth = 1600, kPhotoHeight = 1200;
// Its pixels as they stand in memory: four bytes each.
constexpr std::int64_t kRawBytes = std::int64_t{kPhotoWidth} * kPhotoHeight * 4;

class RealPhotoSaveTest : public RealWindowTest {};

TEST_F(RealPhotoSaveTest, APastedPhotoSavedInPlaceLeavesItsRawPixelsOutOfTheFile) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(800, 600);
    // A smooth photo: its compressed copy is a small part of its pixels.
    TImg photo(kPhotoWidth, kPhotoHeight);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x)
            photo.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / kPhotoWidth) << 16 |
                              static_cast<std::uint32_t>(y * 255 / kPhotoHeight) << 8 | 0x60u;
    const std::string photoPath = env_.Folder() + "/photo.png";
    ASSERT_TRUE(photo.SavePngFile(photoPath, false));

    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    // Another program copied the photo.
    ASSERT_TRUE(
        Run("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", QString::fromStdString(photoPath)})
            .has_value())
        << "xclip is missing";
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "400", "250"}).has_value());
    ASSERT_TRUE(Key(id, "ctrl+v"));
    TImg screen(1, 1);
    // The photo covers the board's middle: neither white paper nor the green picture.
    const auto pasted = [&] {
        if (!Screenshot(screen)) return false;
        const std::uint32_t c = screen.Row(shown.y + 250)[shown.x + 400] & 0xFFFFFFu;
        return c != 0xFFFFFFu && (c & 0xFFu) >= 0x40u && (c & 0xFFu) <= 0x80u;
    };
    const bool landed = test::WaitFor(pasted, 10000);
    KeepScreenshot("real-photo-save-pasted.png");
    ASSERT_TRUE(landed) << "the pasted photo does not show";

    const QFileInfo before(QString::fromStdString(path));
    const qint64 sizeBefore = before.size();
    const QDateTime modified = before.lastModified();
    ASSERT_TRUE(Key(id, "ctrl+s"));
    ASSERT_TRUE(test::WaitFor(
        [&] { return QFileInfo(QString::fromStdString(path)).lastModified() != modified; }, 10000))
        << "Ctrl+S did not save the board";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    const qint64 size = QFileInfo(QString::fromStdString(path)).size();
    EXPECT_LT(size - sizeBefore, kRawBytes / 2)
        << "the saved board grew by " << size - sizeBefore << " bytes";
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    EXPECT_EQ(saved.Children.size(), 2u) << "the saved board does not hold the photo beside the picture";
}

}  // namespace real_photo_save_test
}  // namespace tallisk
