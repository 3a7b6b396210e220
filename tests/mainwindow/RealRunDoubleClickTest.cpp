// The real program under its own X server, with the arrow (the running board answers the pointer):
// a double click on a text part that counts its clicks counts two and opens no editor; a double
// click on a plain text part opens its editor, the typed text reaches the part and the saved board.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <optional>
#include <string>

#include "RealWindowEnv.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "machine/ExecServices.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_run_double_click_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealRunDoubleClickTest : public test::RealWindowTest {
protected:
    RealRunDoubleClickTest() { RegisterTextKind(); }
    ~RealRunDoubleClickTest() override { UnregisterKindData(KindText); }

    // A text part of the board centred at (x, y), Y upward.
    static TObj& Text(TObj& board, const std::string& name, const std::string& text, double x, double y) {
        TObj& part = *new TObj(&board, name, KindText, 0);
        part.SetText(text);
        part.SetSize(200, 60, nullptr);
        part.X = x;
        part.Y = y;
        part.ApplyX(false, nullptr);
        part.ApplyY(false, nullptr);
        return part;
    }
    // "Tap" counts its clicks, "Counter" shows the count, "note" only holds a text.
    std::string MakeBoard() {
        const std::string path = env_.Folder() + "/texts.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "texts";
        TObj& tap = Text(*board, "Tap", "tap", -200, 150);
        tap.Settings.MouseByte() = 1;
        tap.ExprSource = "if (@mouseclick) { n = n + 1; }";
        TObj& counter = Text(*board, "Counter", "0", 200, 150);
        counter.ExprSource = "@t = @Tap@n;";
        Text(*board, "note", "old", 0, -100);
        // Boards carry their compiled code.  The engines stay for reading the saved board back.
        engines_.emplace();
        EXPECT_TRUE(engines_->Ready());
        RunShared().CurrentRoot = board.get();
        ProgF->CompileObject(tap, false);
        ProgF->CompileObject(counter, false);
        RunShared().CurrentRoot = nullptr;
        EXPECT_FALSE(tap.CodeList.empty());
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    bool DoubleClick(const QString& id, double x, double y) {
        return Xdotool({"mousemove", "--window", id, QString::number(kBoardWidth / 2 + static_cast<int>(x)),
                        QString::number(kBoardHeight / 2 - static_cast<int>(y)), "click", "--repeat", "2",
                        "--delay", "80", "1"})
            .has_value();
    }
    std::optional<TProgramStartup> engines_;
};

TEST_F(RealRunDoubleClickTest, ADoubleClickCountsTwoOnAClickablePartAndOpensTheEditorOnAPlainOne) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard();

    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, windowX, windowY, clientWidth, clientHeight));
    ASSERT_EQ(clientWidth, kBoardWidth);
    ASSERT_EQ(clientHeight, kBoardHeight);
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, windowX, windowY, clientWidth, clientHeight))
        << "no board with its tool buttons on the screen";
    ASSERT_TRUE(Click(id, test::ButtonCentreX(clientWidth, test::kArrowButton),
                      clientHeight - test::kButtonSide / 2));
    QThread::msleep(300);

    ASSERT_TRUE(DoubleClick(id, -200, 150));
    EXPECT_TRUE(AwaitWindow(QStringLiteral("ﾃｷｽﾄ - Tap"), 1500).empty())
        << "the editor opened on a part that takes clicks";

    ASSERT_TRUE(DoubleClick(id, 0, -100));
    const std::string editor = AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 10000);
    ASSERT_FALSE(editor.empty()) << "the text editor did not open";
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", QString::fromStdString(editor), "key", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "60", "new text"}));
    QThread::msleep(300);
    TImg editing(1, 1);
    ASSERT_TRUE(Screenshot(editing));
    editing.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-run-double-click.png", false);
    ASSERT_TRUE(Xdotool({"key", "ctrl+Return"}));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 200).empty(); }, 5000))
        << "Ctrl+Enter did not close the editor";
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* note = saved.FindChildByPath("note");
    TObj* counter = saved.FindChildByPath("Counter");
    ASSERT_NE(note, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(note->Text, "new text");
    EXPECT_EQ(counter->Text, "2");
}

}  // namespace real_run_double_click_test
}  // namespace tallisk
