// The message window in the program: a clicked line selects the part it names, and keys typed in
// the window reach the board's key routing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "editors/EditorsInstallation.h"
#include "editors/HintEdit.h"
#include "imaging/Image.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"

namespace tallisk {
namespace real_run_keys_message_window_test {

class MessageWindowInProgram : public ::testing::Test {
protected:
    MessageWindowInProgram() {
        window.resize(300, 200);
        window.View().SetBoard(test::WindowTestEnv::NewBoard(300, 200));
        board = window.BoardRoot();
        ball = test::WindowTestEnv::AddPicture(*board, "Ball", test::Solid(20, 20, 0xFF0000FFu), 0, 0);
        DrawingToolsOn = true;
        SimMainF->BeginRun(*board);
    }
    ~MessageWindowInProgram() override {
        SimMainF->ResetRun(true, true);
        DrawingToolsOn = false;
    }
    // A key pressed and released in `widget`.
    static void Type(QObject* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &release);
    }

    test::WindowTestEnv env{test::TBlockCache::FromStartUp};
    TProgramStartup engines;
    TMainForRunF window;
    TObj* board = nullptr;
    TObj* ball = nullptr;
};

// The message window and the information window keep above the board: the window system holds
// them above the main window, so that a click on the board does not bury a report.
TEST_F(MessageWindowInProgram, TheMessageAndInformationWindowsKeepAboveTheBoard) {
    window.show();
    TPrintF& print = *engines.PrintF();
    print.show();
    ASSERT_NE(print.windowHandle(), nullptr);
    EXPECT_EQ(print.windowHandle()->transientParent(), window.windowHandle());
    auto* editors = dynamic_cast<TEditorsInstallation*>(&platform::SlotOf<TRunEditors>().Get());
    ASSERT_NE(editors, nullptr);
    THintEditF& info = editors->InfoWindow();
    info.show();
    ASSERT_NE(info.windowHandle(), nullptr);
    EXPECT_EQ(info.windowHandle()->transientParent(), window.windowHandle());
    info.hide();
    print.hide();
}

TEST_F(MessageWindowInProgram, AClickedLineSelectsThePartItNames) {
    TPrintF& print = *engines.PrintF();
    print.OpenLine("-- > board/Nothing(3) error");
    EXPECT_EQ(SimMainF->SelectedPart, nullptr);
    print.OpenLine("-- > board/Ball(12) error");
    EXPECT_EQ(SimMainF->SelectedPart, ball);
    // Without the drawing tools a line opens nothing.
    SimMainF->SelectRunObject(nullptr);
    DrawingToolsOn = false;
    print.OpenLine("board/Ball");
    EXPECT_EQ(SimMainF->SelectedPart, nullptr);
}

TEST_F(MessageWindowInProgram, AClickedLineShowsTheNamedScriptLineInTheInformationWindow) {
    ball->ExprSource = "a = 1;\nbb=cc+1";
    auto* editors = dynamic_cast<TEditorsInstallation*>(&platform::SlotOf<TRunEditors>().Get());
    ASSERT_NE(editors, nullptr);
    engines.PrintF()->OpenLine("-- > board/Ball(2) error");
    THintEditF* info = editors->InfoWindowIfMade();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetObj(), ball);
    EXPECT_EQ(info->EquMemo()->textCursor().selectedText(), QStringLiteral("bb=cc+1"));
}

TEST_F(MessageWindowInProgram, KeysInTheTextAreaReachTheBoardAndCtrlASelectsAll) {
    TPrintF& print = *engines.PrintF();
    print.QueueLine("one");
    print.QueueLine("board/Ball");
    print.UpdateDispTimer();
    QPlainTextEdit& memo = *print.Memo();
    QTextCursor caret = memo.textCursor();
    caret.movePosition(QTextCursor::Start);
    memo.setTextCursor(caret);
    // Pause is one of the board's own keys; the caret stays on a line that names no part.
    ASSERT_FALSE(SimMainF->Paused);
    Type(&memo, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_TRUE(SimMainF->Paused);
    EXPECT_EQ(SimMainF->SelectedPart, nullptr);
    // A key that moves the caret to a line acts as a click on it.
    Type(&memo, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(memo.textCursor().block().text().toStdString(), "board/Ball");
    EXPECT_EQ(SimMainF->SelectedPart, ball);
    Type(&memo, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    EXPECT_EQ(memo.textCursor().selectedText(), QString("one\u2029board/Ball"));
}

}  // namespace real_run_keys_message_window_test
}  // namespace tallisk
