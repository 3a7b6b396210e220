/*
 * Starts the whole program inside a test and checks what its start-up object wires together. Tests
 * make a headless interface first and the start-up object second, so the engines end before the
 * interface they run on. While that object lives, the global engine pointers are set and the
 * service slots are filled; its destructor clears both again. Scripts, the message window, the
 * sharing window and the text editor are then driven through those globals and slots. Timer steps
 * are called by hand and events are sent directly, so few checks have to wait.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "board/BoardNeighbours.h"
#include "board/ToolPanels.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "container/File.h"
#include "dialogs/DialogServices.h"
#include "dialogs/QzNew.h"
#include "dialogs/ToolButtonActions.h"
#include "expr/CompilerServices.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"
#include "files/BoardLock.h"
#include "imaging/Cursor.h"
#include "kinds/ImageObjData.h"
#include "kinds/TextEdit.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/WindowNeighbours.h"
#include "net/forms/NetWindow.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/FileDialogs.h"
#include "platform/Hints.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {
namespace {

// Whether the program's start-up has put an implementation into the interface's slot.
template <class T>
bool Installed() {
    // Only the slot's pointer is looked at, so this tells that something is installed, not which
    // object it is.
    return platform::SlotOf<T>().installed != nullptr;
}

// The services of every built subsystem, which the program must never run on defaults.
std::vector<bool> BuiltOwnersInstalled() {
    // Built anew on each call, in a fixed order. The first test compares it with a list of the
    // same length, all true and later all false, so a service added here is checked both ways. A
    // failure shows only a position in the list, to be counted off against this order.
    return {Installed<TProgServices>(),         Installed<TMachineServices>(),
            Installed<TValDataServices>(),      Installed<TConnectorFlowHooks>(),
            Installed<TSimMainServices>(),      Installed<TCompilerRunEngine>(),
            Installed<TMachineRunEngine>(),     Installed<TCommandRunEngine>(),
            Installed<TImageKindServices>(),    Installed<TWindowEditors>(),
            Installed<platform::FileDialogs>(), Installed<TCommandTables>(),
            Installed<TMachineTables>(),        Installed<TRunTables>(),
            Installed<TTableServices>(),        Installed<platform::HintService>(),
            Installed<TBoardToolCommands>(),    Installed<TNewPartCommands>(),
            Installed<TBoardToolDialogs>(),     Installed<TMediaPartEditors>(),
            Installed<TRecordingPartEditor>(),  Installed<TTablePartEditors>(),
            Installed<TScreenPartMakers>(),     Installed<TBoardSettingsDialog>(),
            Installed<TScissorsPanel>(),        Installed<TToolButtonCatalogue>(),
            Installed<TToolButtonDialog>(),     Installed<TToolButtonHost>(),
            Installed<TBoardLockPrompt>(),      Installed<TCommonDialogs>(),
            Installed<TPageEditDialog>(),       Installed<THintWindowFont>(),
            Installed<TPageListServices>(),     Installed<TPageListWindow>(),
            Installed<TWindowMail>(),           Installed<TRecordingEditors>()};
}

TEST(ProgramStartup, MakesEveryEngineInOrderAndTakesThemAwayAgain) {
    platform::HeadlessUi ui;
    {
        // The inner block ends the engines while the test goes on, so that what their destructor
        // leaves behind can be checked below.
        TProgramStartup engines;
        ASSERT_TRUE(engines.Ready());
        EXPECT_NE(FileM, nullptr);
        EXPECT_NE(ProgF, nullptr);
        EXPECT_NE(ExecDM, nullptr);
        EXPECT_NE(SimMainF, nullptr);
        ASSERT_NE(CursorDM, nullptr);
        // Indices run from 0, so the count less one is the last icon.
        EXPECT_TRUE(CursorDM->HasShareIcon(TCursorDM::ShareIconCount - 1));
        // Operators, commands and equations have their handlers.
        for (const std::int32_t op : {OpMultiply, OpSet2, OpRun0, OpDraw2, OpEquation, OpCallFunction})
            EXPECT_NE(GetOpHandler(op), nullptr) << op;
        // Image, text and table parts get their kind data.
        TObj board(nullptr, "board", KindControl, 0);
        // The board is declared after the engines and so ends before them, while the kind services
        // its parts came from are still installed. The kind number in each name keeps the names
        // apart.
        for (const std::int32_t kind : {KindImage, KindImage8, KindText, KindTable}) {
            TObj* part = new TObj(&board, "p" + std::to_string(kind), kind, 0);
            EXPECT_NE(part->KindData, nullptr) << kind;
        }
        // The table services installed are the table parts' own: they reach a table's cells.
        TObj& table = *new TObj(&board, "table", KindTable, 0);
        // The cells and the property below are reached through two separate interfaces, so each
        // slot must lead to the real table code.
        EXPECT_NE(MachineTables().TableCells(table), nullptr);
        bool found = false;
        // The property's value is dropped; what counts is that found, false until now, becomes
        // true because the name is known.
        CommandTables().GetProperty(table, "rowatmouse", found);
        EXPECT_TRUE(found);
        EXPECT_EQ(BuiltOwnersInstalled(), std::vector<bool>(BuiltOwnersInstalled().size(), true));
    }
    // These checks run after the whole teardown, so they prove that each pointer is cleared, but
    // not in which order. A pointer left set would reach the next test in the same process.
    EXPECT_EQ(CursorDM, nullptr);
    EXPECT_EQ(BuiltOwnersInstalled(), std::vector<bool>(BuiltOwnersInstalled().size(), false));
    EXPECT_EQ(SimMainF, nullptr);
    EXPECT_EQ(ExecDM, nullptr);
    EXPECT_EQ(ProgF, nullptr);
    EXPECT_EQ(FileM, nullptr);
}

// A change hub installed around the program's start-up (connector records): installed after it, it
// takes the place of the program's hub as a test's does; installed before, the start-up installs
// the program's own hub over it.
class LaterChangeHub final : public TChangeHubNone {
public:
    // Parts are listed in the order of the calls, and a part reported twice stands here twice. The
    // second part is ignored.
    void NotifyConnectorChanged(TObj& part, TObj*) override { changed.push_back(&part); }
    std::vector<TObj*> changed;
};

// The later owners install before the program's start-up, or after it.
class ProgramStartupOrder : public ::testing::TestWithParam<bool> {};

// The parameter true installs the hub before the start-up, false after it. Scripts and relinking
// must reach the run engine either way; only whether the hub hears of the change differs.
TEST_P(ProgramStartupOrder, PauseAndRelinkReachTheRunEngine) {
    const bool laterFirst = GetParam();
    platform::HeadlessUi ui;
    LaterChangeHub hub;
    // Held in an optional because the installation has to begin at one of two points and, in one
    // of the cases, end before this scope does.
    std::optional<platform::ServiceInstallations> later;
    auto installLater = [&] {
        later.emplace();
        later->Install<TChangeHub>(hub);
    };
    // Installed here, the hub's installation outlives the engines, which are made and ended in the
    // block below.
    if (laterFirst) installLater();
    {
        TProgramStartup engines;
        ASSERT_TRUE(engines.Ready());
        if (!laterFirst) installLater();

        TObj board(nullptr, "Board", KindControl, -1);
        TObj& script = *new TObj(&board, "s", KindControl, -1);
        // Compiling with true also runs the text: the checks below find Paused changed as soon as
        // the call returns.
        auto run = [&](const std::string& text) {
            script.ExprSource = text;
            ProgF->CompileObject(script, true);
        };
        run("SimStop();");
        EXPECT_TRUE(SimMainF->Paused);
        run("SimStart();");
        EXPECT_FALSE(SimMainF->Paused);

        // A link cut during a pointer gesture lists both owners for the engine's clean-up.
        TObj& a = *new TObj(&board, "a", KindControl, -1);
        TObj& b = *new TObj(&board, "b", KindControl, -1);
        // Each part gets a single connector, and its Owner is set by hand before linking, since
        // the lists checked below hold owners, not connectors.
        for (TObj* part : {&a, &b}) {
            part->Connectors.push_back(std::make_unique<TConnector>());
            part->Connectors.back()->Owner = part;
        }
        a.Connectors[0]->LinkTo(*b.Connectors[0], nullptr);
        // Index 0 is the only link, made one line above.
        a.Connectors[0]->UnlinkAt(0, nullptr);
        // The comparison is exact and ordered: b, the far end, comes before a, whose connector was
        // cut, and neither is listed twice.
        EXPECT_EQ(SimMainF->RelinkedParts, (std::vector<TObj*>{&b, &a}));
        // With laterFirst true the start-up's own hub has covered this one, so its list must be
        // empty; with false this hub is on top and must have heard of the change.
        EXPECT_EQ(hub.changed.empty(), laterFirst);
        // The list holds plain pointers to parts of this board, and the board ends before the
        // engine does. Emptying it keeps the engine from meeting dead parts during its teardown.
        SimMainF->RelinkedParts.clear();
        // A hub installed on top of the start-up's is taken off before the engines go, so that
        // installations end in the reverse of the order they were made.
        if (!laterFirst) later.reset();
    }
}

TEST(ProgramStartup, AScriptsTracePrintReachesTheMessageWindow) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    TObj board(nullptr, "Board", KindControl, -1);
    // The root is a plain pointer to a local board, so it is set only around the compile and put
    // back to null afterwards.
    RunShared().CurrentRoot = &board;
    TObj& script = *new TObj(&board, "s", KindControl, -1);
    script.ExprSource = "y = ??7;";
    ProgF->CompileObject(script, true);
    RunShared().CurrentRoot = nullptr;
    // The line only waits in the queue at this point; the display step below brings it to the
    // memo.
    ASSERT_EQ(window.Queue().Pending().size(), 1u);
    EXPECT_EQ(window.Queue().Pending().front(), "Board/s(1) > 7");
    // The hidden window shows itself at the first step, 1 ms after the line.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Timer().interval(), 1);
    // The timer's step is called directly, so the test needs no event loop and does not depend on
    // timing.
    window.UpdateDispTimer();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Memo()->toPlainText().toStdString(), "Board/s(1) > 7");
}

// The message and sharing windows, hidden until a person or a job reaches them, have no controls
// after the start; what they were told meanwhile shows once they make them.
TEST(ProgramStartup, HiddenWindowsMakeTheirControlsWhenFirstReachedAndKeepWhatTheyWereTold) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& print = *engines.PrintF();
    ASSERT_NE(NetWindow, nullptr);
    // Having no child widgets at all is the sign that the controls are not made yet. This must be
    // checked before anything calls Memo() or SpeedBox(), which make them.
    EXPECT_TRUE(print.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(NetWindow->findChildren<QWidget*>().isEmpty());

    print.SetPauseButton(true);
    print.ShowSpeed(300);
    print.SetMemoFontHeight(-21);
    // The height given as -21 comes out as a font of 21 pixels.
    EXPECT_EQ(print.Memo()->font().pixelSize(), 21);
    EXPECT_EQ(print.SpeedBox()->currentText().toStdString(), "300:高速");
    const QList<QPushButton*> buttons = print.findChildren<QPushButton*>();
    // The button is found by its label, so a changed label fails at the assertion below, before
    // the iterator is dereferenced.
    const auto pause = std::find_if(buttons.begin(), buttons.end(),
                                    [](QPushButton* b) { return b->text() == QStringLiteral("一時停止"); });
    ASSERT_NE(pause, buttons.end());
    EXPECT_TRUE((*pause)->isChecked());
    // Making the controls must not bring the window up.
    EXPECT_FALSE(print.isVisible());

    // A job's report before the window was ever shown is in its log when it shows.
    NetWindow->ShowJobProgress("送信 経過時間 0秒", "送信開始", 0);
    NetWindow->AppendJobLog("192.0.2.7 へ送信しました");
    auto* log = NetWindow->findChild<QPlainTextEdit*>(QStringLiteral("ProgressMemo"));
    ASSERT_NE(log, nullptr);
    // The log holds the appended line alone. The first text given to ShowJobProgress goes to the
    // title, and the second does not appear in the log.
    EXPECT_EQ(log->toPlainText().toStdString(), "192.0.2.7 へ送信しました");
    EXPECT_EQ(NetWindow->windowTitle().toStdString(), "送信 経過時間 0秒");
    EXPECT_FALSE(NetWindow->isVisible());
}

// The volume button starts the desktop's sound mixer as a program of its own.
TEST(ProgramStartup, TheMessageWindowsVolumeButtonStartsTheMixer) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    ASSERT_NE(window.Memo(), nullptr);  // the controls, made when first reached
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    const auto volume = std::find_if(buttons.begin(), buttons.end(),
                                     [](QPushButton* b) { return b->text() == QStringLiteral("音量調整"); });
    ASSERT_NE(volume, buttons.end());
    EXPECT_EQ((*volume)->toolTip().toStdString(), "音量調整\n音量調整を呼び出します。");
    // A mixer of the test's own on the path tells that it ran.
    const std::string folder = ::testing::TempDir() + "tallisk-mixer-" + std::to_string(::getpid());
    // The process number in the folder's name keeps test runs going on at the same time apart.
    ASSERT_TRUE(platform::MakeDirectories(folder));
    const std::string ran = folder + "/ran";
    {
        // The block closes the stream before the click: the script must be written out in full,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream mixer(folder + "/pavucontrol");
        mixer << "#!/bin/sh\ntouch '" << ran << "'\n";
    }
    ::chmod((folder + "/pavucontrol").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer from getenv. The test's folder goes in
    // front, so its script is found before an installed mixer. The old value returns right after
    // the click, so the mixer has to be started within it.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    (*volume)->click();
    ::setenv("PATH", savedPath.c_str(), 1);
    // The mixer runs as a separate process, so its marker file may appear some time after the
    // click returns; hence the polling.
    EXPECT_TRUE(test::WaitFor([&] { return platform::FileExists(ran); }, 5000)) << "the mixer did not start";
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The save dialog answers with a fixed path and remembers what it was asked.
class FixedSaveDialog final : public platform::FileDialogsNone {
public:
    std::string Save(const platform::FileDialogRequest& request, std::int32_t&) override {
        // A copy, so the test can read the request after the call has ended.
        asked = request;
        return path;
    }
    std::string path;
    platform::FileDialogRequest asked;
};

TEST(ProgramStartup, TheMessageWindowSavesItsLinesAndQueuesTheFileToOpenByItsOwnPath) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    FixedSaveDialog dialog;
    // The space and the quotation marks would show up any quoting or splitting of the path on its
    // way to the launch queue.
    dialog.path = ::testing::TempDir() + "tallisk print \"test\".txt";
    platform::ServiceInstallations later;
    // Covers the file dialogs the start-up installed. Declared after both the engines and the
    // dialog, this installation ends before either of them.
    later.Install<platform::FileDialogs>(dialog);
    for (const char* line : {"one", "two"}) window.QueueLine(line);
    window.UpdateDispTimer();
    window.Save();
    EXPECT_EQ(dialog.asked.FileName, "print.txt");
    EXPECT_EQ(dialog.asked.Filter, "ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt");
    // The path is queued exactly as the dialog gave it, with no quotes added, followed by an empty
    // string.
    EXPECT_EQ(FileM->LaunchQueue().Entries(), (std::vector<std::string>{dialog.path, ""}));
    // Read as binary, so the line ends are compared byte for byte: one \n after each line, the
    // last included.
    std::ifstream file(dialog.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one\ntwo\n");
    std::remove(dialog.path.c_str());
}

TEST(ProgramStartup, TheMessageWindowsResetWhileNoBoardRunsOnlyPrints) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    window.Reset();
    // The whole queue is compared, so the refusal must be its only line. It is still pending
    // because no display step has run.
    EXPECT_EQ(window.Queue().Pending(), std::deque<std::string>{"ﾘｾｯﾄ動作は、実行中以外は出来ません。"});
    EXPECT_FALSE(BoardRunning);
}

TEST(ProgramStartup, TheMessageWindowsSpeedBoxSetsTheRunSpeed) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    struct Case {
        std::string typed;
        bool escape;
        std::int32_t speed;
        std::string shown;
    };
    // 250 is taken as typed, and 100000 is cut to 99999. In the last case StopSpeed ignores the
    // typed 250 and gives 0; as the speed was 99999 just before, that 0 cannot be a leftover from
    // the start.
    for (const Case& c : {Case{"250", false, 250, "250:高速"}, Case{"100000", false, 99999, "99999:高速"},
                          Case{"250", true, 0, "0:停止"}}) {
        window.SpeedBox()->setEditText(QString::fromStdString(c.typed));
        if (c.escape)
            window.StopSpeed();
        else
            window.ApplySpeedBox();
        EXPECT_EQ(SimMainF->RequestedSpeed, c.speed) << c.typed;
        EXPECT_EQ(window.SpeedBox()->currentText().toStdString(), c.shown) << c.typed;
    }
}

// Leaving the speed box applies it and Escape in it stops the run, as the window system delivers
// focus and keys: to the box itself, the focus proxy of its text field.
TEST(ProgramStartup, TheMessageWindowsSpeedBoxTakesFocusAndKeys) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TPrintF& window = *engines.PrintF();
    QComboBox& box = *window.SpeedBox();
    box.setEditText("250");
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effect can be checked on the next line.
    QApplication::sendEvent(&box, &out);
    EXPECT_EQ(SimMainF->RequestedSpeed, 250);
    EXPECT_EQ(box.currentText().toStdString(), "250:高速");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The speed is 250 by now, so the 0 below can only come from this key.
    QApplication::sendEvent(&box, &escape);
    EXPECT_EQ(SimMainF->RequestedSpeed, 0);
    EXPECT_EQ(box.currentText().toStdString(), "0:停止");
}

// Turns the parameter into the last part of the test's name. GoogleTest accepts only letters,
// digits and underscores there, and the two names must differ.
std::string OrderName(const ::testing::TestParamInfo<bool>& order) {
    return order.param ? "InstalledBeforeStartUp" : "InstalledAfterStartUp";
}

// Bool() gives false and true, so the test runs once for each order.
INSTANTIATE_TEST_SUITE_P(LaterOwners, ProgramStartupOrder, ::testing::Bool(), OrderName);

// A single line or a calculation comes alive as a value part instead.
TEST(ProgramStartup, TheTextEditorsCalculationMakesATableOfAMultiLineTextPart) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    struct Case {
        std::u16string text;
        std::int32_t kind;
    } cases[] = {{u"1\r\n2\r\n3", KindTable}, {u"12", KindTable}, {u"a=1\r\nb=2", KindTable}};
    // Each case gets a fresh board and part, because the calculation changes the part itself: the
    // same pointer is checked for its new kind afterwards.
    for (const Case& c : cases) {
        TObj board(nullptr, "board", KindControl, 0);
        TObj* part = new TObj(&board, "text", KindText, 0);
        auto* data = dynamic_cast<TTextObjData*>(part->KindData.get());
        // The cast gives null if the part's kind data is not that of a text.
        ASSERT_NE(data, nullptr);
        data->SetText(c.text, 20, nullptr);
        TTextEdit edit;
        edit.SetBoard(&board);
        edit.SetTarget(part);
        edit.Calculate();
        EXPECT_EQ(part->Kind, c.kind) << part->Text;
        ASSERT_NE(TableData(*part), nullptr);
        // Rows are counted only for a part that now bears this name, with three expected, as for
        // the three lines of "1\r\n2\r\n3". Under another name, the kind and the table data are
        // all that is checked.
        if (part->Name == "Table") {
            EXPECT_EQ(TableData(*part)->rowcount, 3);
        }
        // The editor lets go of the part before the board ends.
        edit.SetTarget(nullptr);
    }
}

TEST(ProgramStartup, TheRunResetAppliesAndClosesTheOpenTextEditor) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    // Asking for this service, or whether the editor exists, must not create the editor.
    TRunTextEditor& editor = RunTextEditor();
    EXPECT_FALSE(editor.TextEditorExists()) << "the editor is made when first needed";
    TObj board(nullptr, "board", KindControl, 0);
    TObj* part = new TObj(&board, "text", KindText, 0);
    // The editor is opened through one interface and watched through another, so both have to lead
    // to the same editor.
    WindowEditors().EditTextPart(*part, IntRect{0, 0, 10, 10});
    ASSERT_TRUE(editor.TextEditorExists());
    ASSERT_TRUE(editor.TextEditorVisible());
    // Applied before closing, while the editor is still open on the part; the board ends only
    // after both calls.
    editor.ApplyTextEditor();
    editor.CloseTextEditor();
    EXPECT_FALSE(editor.TextEditorVisible());
}

}  // namespace
}  // namespace tallisk
