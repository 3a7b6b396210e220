// The real program under its own X server: a person selects the picture with a scissors tap, opens
// its size dialog with Ctrl+T, picks "今のｻｲｽﾞの２倍に拡大" and OK, and saves; the saved picture is
// twice its size, grown evenly about its middle.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_resize_dialog_test {

class RealResizeDialogTest : public test::RealWindowTest {
protected:
    // Whether the window manager keeps window `id` above the others, as the window asks.
    bool KeptAbove(const std::string& id) {
        const auto state = Run("xprop", {"-id", QString::fromStdString(id), "_NET_WM_STATE"}, 3000);
        return state && state->find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }
};

// Under a window manager the size dialog of a framed board opens above the other windows.
TEST_F(RealResizeDialogTest, TheSizeDialogOpensAboveTheOtherWindows) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = MakeBoard(800, 600);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    QThread::msleep(500);
    ASSERT_TRUE(Key(id, "ctrl+t"));
    const std::string dialog = AwaitWindow("^ｻｲｽﾞ調整・透明削除 - green$", 10000);
    ASSERT_FALSE(dialog.empty()) << "Ctrl+T opened no size dialog for the selected picture";
    EXPECT_TRUE(test::WaitFor([&] { return KeptAbove(dialog); }, 5000)) << "the size dialog is not kept above";
    KeepScreenshot("real-resize-dialog-above.png");
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape"));
}

TEST_F(RealResizeDialogTest, TwiceTheSizeDoublesTheSelectedPictureAndIsSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    // MakeBoard's green picture: 80 x 60 in the middle of the board.
    const std::string path = MakeBoard(800, 600);
    {
        QProcess program;
        test::ProgramStop stop{program};
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(
            OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
        const QString id = QString::fromStdString(window);
        ASSERT_TRUE(Click(id, width / 2, height / 2));
        QThread::msleep(500);

        ASSERT_TRUE(Key(id, "ctrl+t"));
        const std::string dialog = AwaitWindow("^ｻｲｽﾞ調整・透明削除 - green$", 10000);
        if (dialog.empty()) KeepScreenshot("real-resize-dialog-missing.png");
        ASSERT_FALSE(dialog.empty()) << "Ctrl+T opened no size dialog for the selected picture";
        const QString dialogId = QString::fromStdString(dialog);
        // The dialog opens on "表示中の子部品を含むｻｲｽﾞに調整"; the next choice down is twice the size.
        ASSERT_TRUE(Key(dialogId, "Down"));
        ASSERT_TRUE(Key(dialogId, "space"));
        QThread::msleep(300);
        KeepScreenshot("real-resize-dialog.png");
        // Past the last choice, the OK button.
        ASSERT_TRUE(Key(dialogId, "Tab"));
        ASSERT_TRUE(Key(dialogId, "space"));
        ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ｻｲｽﾞ調整・透明削除", 200).empty(); }, 10000))
            << "OK left the dialog open";
        QThread::msleep(300);
        KeepScreenshot("real-resize-dialog-after.png");
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    }
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* green = nullptr;
    for (const auto& child : saved.Children)
        if (child->Name == "green") green = child.get();
    ASSERT_NE(green, nullptr) << "the picture was not saved";
    EXPECT_EQ(green->Width, 160);
    EXPECT_EQ(green->Height, 120);
    EXPECT_DOUBLE_EQ(green->X, 0) << "the picture did not grow about its middle";
    EXPECT_DOUBLE_EQ(green->Y, 0);
}

}  // namespace real_resize_dialog_test
}  // namespace tallisk
