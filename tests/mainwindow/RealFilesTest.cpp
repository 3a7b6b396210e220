// The real program under its own X server: a person opens a board, brings a picture onto it through
// the main command dialog's "ファイル" button and the add/replace panel, saves the board under a new name as
// a JPEG board, closes the program and opens the new file again.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_files_test {

using test::ButtonCentreX;
using test::ButtonsShown;
using test::kButtonSide;
using test::kTabsToFileBackground;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kBlue = 0xFF2040E0u;

bool IsBlue(std::uint32_t pixel) {
    const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > 180 && r < 80 && g < 100;
}

class RealFilesTest : public test::RealWindowTest {
protected:
    // The screen as it is, left in the build folder for a look at what showed instead.
    void LeaveScreenshot() {
        TImg screen(1, 1);
        Screenshot(screen);
    }
    void AwaitBoardOnScreen(TImg& screen, int x, int y, int width, int height) {
        ASSERT_TRUE(AwaitButtons(screen, x, y, width, height))
            << "no board with its tool buttons on the screen";
    }
};

TEST_F(RealFilesTest, ImportedPictureIsSavedAsAJpegBoardAndShowsWhenTheFileIsOpenedAgain) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakeBoard(kBoardWidth, kBoardHeight);
    const std::string picture = env_.Folder() + "/blue.png";
    ASSERT_TRUE(test::Solid(100, 80, kBlue).SavePngFile(picture, true));
    const std::string saved = env_.Folder() + "/copy.jpeg";

    {
        QProcess program;
        test::ProgramStop stop{program};
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, lesson, window, x, y, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        const QString id = QString::fromStdString(window);
        TImg screen(1, 1);
        ASSERT_NO_FATAL_FAILURE(AwaitBoardOnScreen(screen, x, y, width, height));

        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToFileBackground));
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", picture, id, width / 2, height / 4));
        // The add/replace panel asks what becomes of the file, titled by its name; its first choice,
        // "部品として追加", holds the focus.
        const std::string panel = AwaitWindow("^blue$", 10000);
        if (panel.empty()) LeaveScreenshot();
        ASSERT_FALSE(panel.empty()) << "the add/replace panel did not show";
        ASSERT_TRUE(
            Xdotool({"windowfocus", "--sync", QString::fromStdString(panel), "key", "space"}).has_value());
        ASSERT_TRUE(test::WaitFor(
            [&] {
                if (!Screenshot(screen)) return false;
                for (int sy = y; sy < y + height - kButtonSide; sy += 4)
                    for (int sx = x; sx < x + width; sx += 4)
                        if (IsBlue(screen.Row(sy)[sx])) return true;
                return false;
            },
            10000))
            << "the picture did not come onto the board";

        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToSaveAs));
        ASSERT_NO_FATAL_FAILURE(ChooseBoardSaveFormat());
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^別名保存 - ", saved));
        ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(saved)); }, 10000))
            << "nothing was saved under the new name";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    }

    // The new file holds the picture part, and any picture viewer sees the page with it.
    double partX = 0, partY = 0;
    {
        TObj reopened(saved);
        ASSERT_NE(reopened.Kind, KindBare) << "the saved board does not open";
        TObj* part = reopened.FindChildByPath("blue");
        ASSERT_NE(part, nullptr) << "the picture part is not in the saved board";
        EXPECT_EQ(part->Width, 100);
        EXPECT_EQ(part->Height, 80);
        partX = part->X;
        partY = part->Y;
    }
    const int cx = kBoardWidth / 2 + static_cast<int>(partX);
    const int cy = kBoardHeight / 2 - static_cast<int>(partY);
    // The picture of a board file is the page, scaled down to a preview when the page is large.
    TImg page(1, 1);
    ASSERT_TRUE(page.LoadJpegFile(saved)) << "the saved board is not a JPEG picture";
    ASSERT_GT(page.Width, 0);
    EXPECT_EQ(page.Height, page.Width * kBoardHeight / kBoardWidth);
    const auto at = [&](int bx, int by) {
        return page.Row(by * page.Height / kBoardHeight)[bx * page.Width / kBoardWidth];
    };
    EXPECT_TRUE(IsBlue(at(cx, cy))) << "the page picture lacks the part at " << cx << "," << cy;
    EXPECT_TRUE(IsBlue(at(cx - 42, cy - 32)));
    EXPECT_FALSE(IsBlue(at(cx - 58, cy - 48))) << "the part is larger than its picture";
    EXPECT_FALSE(IsBlue(at(kBoardWidth / 2, kBoardHeight / 2))) << "the green picture is gone";

    // Opened again in the program, the board shows the part where it was put.
    QProcess again;
    test::ProgramStop stop{again};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(again, saved, window, x, y, width, height));
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(AwaitBoardOnScreen(screen, x, y, width, height));
    EXPECT_TRUE(IsBlue(screen.Row(y + cy)[x + cx])) << "the reopened board does not show the part";
}

// Opening another board asks first when the board has changed since it was opened, and not when it
// has not; cancelling the question keeps the changed board.
TEST_F(RealFilesTest, OpeningAnotherBoardAsksOnlyWhenTheBoardHasChanged) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string first = MakeBoard(kBoardWidth, kBoardHeight);
    const std::string second = env_.Folder() + "/second.jpeg";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(first), QString::fromStdString(second)));
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, first, window, x, y, width, height));
    const QString id = QString::fromStdString(window);

    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToOpen));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", second));
    EXPECT_FALSE(AwaitWindow("^second ", 10000).empty()) << "the unchanged board was not replaced";
    EXPECT_TRUE(AwaitWindow("^確認$", 500).empty()) << "an unchanged board asked before it was replaced";

    ASSERT_TRUE(Drag(id, width / 4, width / 2, height / 3));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToOpen));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", first));
    const std::string question = AwaitWindow("^確認$", 10000);
    if (question.empty()) LeaveScreenshot();
    ASSERT_FALSE(question.empty()) << "the changed board was replaced without a question";
    ASSERT_TRUE(Key(QString::fromStdString(question), "Escape"));
    ASSERT_TRUE(AwaitClosed("^確認$"));
    QThread::msleep(300);
    EXPECT_FALSE(AwaitWindow("^second ", 2000).empty()) << "cancelling did not keep the changed board";
}

}  // namespace real_files_test
}  // namespace tallisk
