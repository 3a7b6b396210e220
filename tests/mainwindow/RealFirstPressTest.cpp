// The real program under its own X server, with and without a window manager: after each of the
// windows a teacher closes most (the main panel's ｷｬﾝｾﾙ, a message box, the settings dialog, the
// colour dialog) one single press on the board acts.  In edit mode the stroke that follows is drawn;
// in run mode the button part's click script runs once per click.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <functional>
#include <string>

#include "RealWindowEnv.h"
#include "XClose.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"

namespace tallisk {
namespace real_first_press_test {

using test::InkAlong;
using test::kDialogButton;
using test::ProgramWindow;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// The button part's centre, in client pixels.
constexpr int kButtonX = kBoardWidth / 2 - 150;
constexpr int kButtonY = kBoardHeight / 2;

class RealFirstPressTest : public test::RealWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    RealFirstPressTest() { RegisterTextKind(); }
    ~RealFirstPressTest() override { UnregisterKindData(KindText); }

    // A board with a button part whose click counts into a text part.
    std::string MakeCounterBoard() {
        const std::string path = env_.Folder() + "/counter.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "counter";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -150, 0);
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { n = n + 1; }";
        TObj* text = new TObj(board.get(), "Counter", KindText, 0);
        text->X = 150;
        text->ApplyX(false, nullptr);
        text->ExprSource = "@t = @Button@n;";
        test::CompileBoard(*board);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    void Start(ProgramWindow& shown, const std::string& path) {
        if (GetParam()) {
            ASSERT_NO_FATAL_FAILURE(StartWindowManager());
        }
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
        id_ = QString::fromStdString(shown.window);
        shown_ = &shown;
    }

    // Opens and closes each window in turn; after each, `act` makes the single press it tests.
    void EachWindowThen(const std::function<void(int)>& act) {
        ProgramWindow& shown = *shown_;
        struct Window {
            const char* title;
            std::function<void()> open;
            std::function<void(const std::string&)> close;
        };
        const Window windows[] = {
            {"^Tallisk 13\\.2\\.8$",
             [&] { ASSERT_TRUE(PressBarButton(shown.window, shown.width, shown.height, kDialogButton)); },
             [&](const std::string& dialog) {
                 // ｷｬﾝｾﾙ, at the dialog's bottom right, clicked.
                 int x = 0, y = 0, width = 0, height = 0;
                 ASSERT_NO_FATAL_FAILURE(WindowGeometry(dialog, x, y, width, height));
                 ASSERT_TRUE(Click(QString::fromStdString(dialog), width * 3 / 4, height - 20));
             }},
            {"^終了$",
             [&] { ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(shown.window))); },
             [&](const std::string& box) { ASSERT_TRUE(Key(QString::fromStdString(box), "Escape")); }},
            {"^設定 - ",
             [&] { ASSERT_NO_FATAL_FAILURE(PressDialogButton(id_, shown.width, shown.height, kTabsToSettings)); },
             [&](const std::string& dialog) { ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape")); }},
            {"^色 - ", [&] { ASSERT_TRUE(Key(id_, "Tab")); },
             [&](const std::string& dialog) { ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape")); }},
        };
        int n = 0;
        for (const Window& window : windows) {
            SCOPED_TRACE(window.title);
            ASSERT_NO_FATAL_FAILURE(window.open());
            const std::string opened = AwaitWindow(QString::fromUtf8(window.title), 10000);
            ASSERT_FALSE(opened.empty()) << "the window did not open";
            ASSERT_NO_FATAL_FAILURE(window.close(opened));
            ASSERT_TRUE(AwaitClosed(QString::fromUtf8(window.title))) << "the window did not close";
            ASSERT_NO_FATAL_FAILURE(act(n++));
        }
    }

    static constexpr int kTabsToSettings = 5;
    static constexpr int kWindows = 4;
    QString id_;
    ProgramWindow* shown_ = nullptr;
};

TEST_P(RealFirstPressTest, InEditModeTheStrokeAfterEachWindowIsDrawn) {
    const std::string path = MakeCounterBoard();
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(Start(shown, path));
    const auto row = [](int n) { return 60 + n * 40; };
    ASSERT_NO_FATAL_FAILURE(EachWindowThen([&](int n) {
        ASSERT_TRUE(Drag(id_, kBoardWidth / 2, kBoardWidth - 100, row(n)));
        QThread::msleep(300);
    }));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, width, height));
    for (int n = 0; n < kWindows; ++n)
        EXPECT_GT(InkAlong(layer, width, (kBoardWidth / 2 + 10) * width / kBoardWidth,
                           (kBoardWidth - 110) * width / kBoardWidth, row(n) * height / kBoardHeight),
                  0)
            << "the stroke after window " << n << " is not on the board";
}

TEST_P(RealFirstPressTest, InRunModeEachClickAfterAWindowRunsTheButtonsScriptOnce) {
    const std::string path = MakeCounterBoard();
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(Start(shown, path));
    // The arrow: the board runs under the pointer.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id_, "400", "100"}).has_value());
    ASSERT_TRUE(Key(id_, "F7"));
    ASSERT_NO_FATAL_FAILURE(EachWindowThen([&](int) {
        ASSERT_TRUE(Click(id_, kButtonX, kButtonY));
        QThread::msleep(300);
        // Off the button again, where the next window's key lands on no part.
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id_, "400", "100"}).has_value());
    }));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    TObj saved(path);
    TObj* counter = saved.FindChildByPath("Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Text, std::to_string(kWindows)) << "a click after a window was lost or ran twice";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, RealFirstPressTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& managed) {
                             return managed.param ? "UnderOpenbox" : "Bare";
                         });

}  // namespace real_first_press_test
}  // namespace tallisk
