// The real program under its own X server: a teacher opens a photo as the board, draws on it and
// presses Ctrl+S.  The photo holds no board, so it is never written over: the save asks for a board
// file, the photo keeps every byte whether the question is cancelled or answered, and the board
// goes where the teacher says.
#include <gtest/gtest.h>

#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "common/CommandLine.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {
namespace real_picture_board_save_test {

using test::RealWindowTest;
using test::WaitFor;

class RealPictureBoardSaveTest : public RealWindowTest {
protected:
    // The board name saved last, as the next start reads it.
    std::string LastSaved() {
        const test::ScopedEnv config("XDG_CONFIG_HOME", (env_.Folder() + "/config").c_str());
        return LoadLastSaveFileName();
    }
};

TEST_F(RealPictureBoardSaveTest, CtrlSOnAPhotoAsksForABoardFileAndLeavesThePhotoAsItWas) {
    // A photo from a camera: a plain JPEG, no board inside.
    TImg photo(640, 480);
    for (int y = 0; y < photo.Height; ++y)
        for (int x = 0; x < photo.Width; ++x)
            photo.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / photo.Width) << 16 |
                              static_cast<std::uint32_t>(y * 255 / photo.Height) << 8 | 0x80u;
    const std::string photoPath = env_.Folder() + "/photo.jpg";
    ASSERT_TRUE(photo.SaveJpegFile(photoPath, 90));
    bool read = false;
    const std::string original = platform::ReadWholeFile(photoPath, &read);
    ASSERT_TRUE(read);
    const auto untouched = [&] {
        bool ok = false;
        return platform::ReadWholeFile(photoPath, &ok) == original && ok;
    };

    // The teacher draws on the photo and presses Ctrl+S: the save asks for a board file.
    const auto drawAndSave = [&](test::ProgramWindow& shown, std::string& asked) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(photoPath)}));
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width,
                                                   shown.height, "photo\\.jpg"));
        const QString id = QString::fromStdString(shown.window);
        QThread::msleep(500);
        ASSERT_TRUE(Drag(id, shown.width / 5, shown.width * 3 / 5, shown.height / 4));
        ASSERT_TRUE(Key(id, "ctrl+s"));
        asked = AwaitWindow("^保存$", 10000);
        if (asked.empty()) KeepScreenshot("real-picture-board-save-no-dialog.png");
        ASSERT_FALSE(asked.empty()) << "Ctrl+S on a photo asked for no board file";
        EXPECT_TRUE(untouched()) << "the photo changed before the teacher chose";
    };

    {
        // Cancelled, and the program closed without saving.
        test::ProgramWindow shown;
        std::string asked;
        ASSERT_NO_FATAL_FAILURE(drawAndSave(shown, asked));
        ASSERT_TRUE(Key(QString::fromStdString(asked), "Escape"));
        ASSERT_TRUE(AwaitClosed("^保存$")) << "the save dialog stayed open";
        QThread::msleep(500);
        EXPECT_TRUE(untouched()) << "a cancelled save changed the photo";
        ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(shown.window)));
        const std::string box = AwaitWindow("^終了$", 10000);
        ASSERT_FALSE(box.empty()) << "closing did not ask whether to save";
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(box), "key", "Tab", "space"}));
        ASSERT_TRUE(shown.program.waitForFinished(15000)) << "the program did not end without saving";
        EXPECT_TRUE(untouched()) << "closing without saving changed the photo";
        EXPECT_EQ(LastSaved(), "") << "a photo nobody saved is remembered as the last saved board";
    }

    // Answered: the board goes where the teacher says, and the photo stays.
    const std::string boardPath = env_.Folder() + "/drawn.jpeg";
    test::ProgramWindow shown;
    std::string asked;
    ASSERT_NO_FATAL_FAILURE(drawAndSave(shown, asked));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^保存$", boardPath));
    ASSERT_TRUE(WaitFor([&] { return platform::FileExists(boardPath); }, 10000))
        << "the board was not saved where the teacher said";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    EXPECT_TRUE(untouched()) << "saving the board changed the photo";
    EXPECT_EQ(LastSaved(), boardPath);

    // The board file holds the photo's page and the stroke on it.
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(boardPath, layer, width, height));
    EXPECT_GT(test::InkAlong(layer, width, width / 4, width / 2, height / 4), width / 8)
        << "the saved board lacks the stroke";
}

}  // namespace real_picture_board_save_test
}  // namespace tallisk
