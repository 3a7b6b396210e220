/*
 * Checks the board's command dialog, first its rules without a window and then real clicks. The
 * rule tests feed plain values to the functions that decide button states, panel closing, drags,
 * exit and window requests. The click tests put a dialog in front of a recording host, and a click
 * ends in one of three places: the host's list, the window services' list, or the engine's pending
 * fields, which PostPendingWindowRequests later turns into commands. Services for forms and
 * commands are installed process-wide, so a test must take its own out again before they are
 * destroyed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/FormServices.h"
#include "dialogs/QzDialog.h"
#include "files/Open.h"
#include "files/Save.h"
#include "parts/Obj.h"
#include "parts/PageSnapshotParts.h"
#include "platform/Files.h"
#include "platform/Ui.h"
#include "platform/headless/Headless.h"
#include "platform/headless/HeadlessFileDialogs.h"

namespace tallisk {
namespace qz_dialog_test {

// One row looks at a single button of the computed view, so a board state that matters for several
// buttons needs several rows.
struct ViewCase {
    TQzDialogInputs in;
    TQzDialogButton button;
    bool enabled;
    bool down;
};

// The path matters because its extension decides whether a board running as a program can be saved
// over its own file.
TQzDialogInputs Standalone(const char* path) {
    TQzDialogInputs in;
    in.StandaloneProgram = true;
    in.DocumentPath = path;
    return in;
}
// All other inputs keep their defaults, so the page kind alone decides which background button is
// down.
TQzDialogInputs PageKind(std::int32_t kind) {
    TQzDialogInputs in;
    in.StoredPageKind = kind;
    return in;
}
// The two flags together pick the window button that is down: borderless wins over staying on top,
// and with neither set the window counts as normal.
TQzDialogInputs Window(bool borderless, bool onTop) {
    TQzDialogInputs in;
    in.Borderless = borderless;
    in.StayOnTop = onTop;
    return in;
}

class DialogView : public ::testing::TestWithParam<ViewCase> {};
TEST_P(DialogView, ButtonStateFollowsTheBoard) {
    const TQzDialogView view = ComputeQzDialogView(GetParam().in);
    EXPECT_EQ(view.Enabled[GetParam().button], GetParam().enabled);
    EXPECT_EQ(view.Down[GetParam().button], GetParam().down);
}
// The extension is compared without regard to case, so "b.EXE" can be saved over while "b.jpeg"
// cannot. Down marks the current choice and is separate from enabled: with page kind 3 the camera
// button is down, while the button for kind 0 is up but can still be pressed.
INSTANTIATE_TEST_SUITE_P(States, DialogView,
                         ::testing::Values(ViewCase{Standalone("/a/b.EXE"), SaveBtn, true, false},
                                           ViewCase{Standalone("/a/b.jpeg"), SaveBtn, false, false},
                                           ViewCase{Standalone("/a/b.exe"), SaveAsBtn, false, false},
                                           ViewCase{Standalone("/a/b.exe"), FullScreenBtn, true, false},
                                           ViewCase{PageKind(0), PageBackQzBtn, true, true},
                                           ViewCase{PageKind(1), PageBackPCBtn, true, true},
                                           ViewCase{PageKind(2), PageBackFileBtn, true, true},
                                           ViewCase{PageKind(3), PageBackCameraBtn, true, true},
                                           ViewCase{PageKind(3), PageBackQzBtn, true, false},
                                           ViewCase{Window(true, true), FullScreenBtn, true, true},
                                           ViewCase{Window(false, true), TopMostWindowBtn, true, true},
                                           ViewCase{Window(false, false), NormalWindowBtn, true, true}));

// The file button is the exception that stays enabled. The last check uses default inputs to show
// that the caption depends on the connection.
TEST(DialogView, SharedBoardClientCannotSwitchItsBackground) {
    TQzDialogInputs in;
    in.ClientConnected = true;
    const TQzDialogView view = ComputeQzDialogView(in);
    EXPECT_EQ(view.GroupCaption, "ネットワーク接続中は接続先背景を表示");
    EXPECT_FALSE(view.Enabled[PageBackQzBtn]);
    EXPECT_FALSE(view.Enabled[PageBackPCBtn]);
    EXPECT_FALSE(view.Enabled[PageBackCameraBtn]);
    EXPECT_TRUE(view.Enabled[PageBackFileBtn]);
    EXPECT_EQ(ComputeQzDialogView({}).GroupCaption, "背景の切換、新しいページや部品の追加");
}

TEST(DialogView, HiddenToolsOfferToShowThem) {
    // Bit 0 or bit 8 alone is enough to count as hidden, and 0x102 adds another bit beside bit 8
    // to show that it does not change the answer. A word of 0 means the tools are showing.
    for (const std::uint32_t word : {1u, 0x100u, 0x102u}) {
        TQzDialogInputs in;
        in.ToolDisplayWord = word;
        EXPECT_EQ(ComputeQzDialogView(in).HideToolCaption, "表示") << word;
    }
    EXPECT_EQ(ComputeQzDialogView({}).HideToolCaption, "隠す");
}

// The closer keeps state between ticks: the time it was shown and whether the pointer has been
// inside since. The bounds grow by 32 on leaving, so with a right edge of 300 the position 331
// still counts as inside and 332 closes.
TEST(FloatingPanel, ClosesOnlyAfterThePointerWasInsideAndLeftTheGrownBounds) {
    const IntRect bounds{100, 100, 300, 300};
    TFloatingPanelCloser closer;
    closer.Shown(10'000);
    EXPECT_FALSE(closer.Tick(10'800, bounds, 0, 0, false));      // never entered: stays
    // The dropped press must not be remembered either, or the next tick, which enters the panel,
    // would close it.
    EXPECT_FALSE(closer.Tick(10'900, bounds, 0, 0, true));       // a right press before entering is dropped
    EXPECT_FALSE(closer.Tick(11'000, bounds, 150, 150, false));  // enters
    EXPECT_FALSE(closer.Tick(11'100, bounds, 331, 150, false));  // inside the 32-pixel margin
    EXPECT_TRUE(closer.Tick(11'200, bounds, 332, 150, false));
    // Showing again has to forget the earlier visit. Otherwise the tick at 20'700, with the
    // pointer outside, would close the panel straight away.
    closer.Shown(20'000);
    // Only 100 after showing, this visit is ignored. The following tick proves it: the pointer is
    // outside and the panel stays open.
    EXPECT_FALSE(closer.Tick(20'100, bounds, 150, 150, false));  // too early to count
    EXPECT_FALSE(closer.Tick(20'700, bounds, 0, 0, false));
    EXPECT_FALSE(closer.Tick(20'800, bounds, 150, 150, false));
    EXPECT_TRUE(closer.Tick(20'900, bounds, 150, 150, true));  // right click after entering
}

// The right and bottom edges are exclusive: for 265 by 290 the last point inside is 264, 289.
TEST(CommandButtonDrag, RunsOnlyInsideTheClientRectangle) {
    EXPECT_TRUE(DragEndRunsCommand(265, 290, 0, 0));
    EXPECT_TRUE(DragEndRunsCommand(265, 290, 264, 289));
    EXPECT_FALSE(DragEndRunsCommand(265, 290, 265, 10));
    EXPECT_FALSE(DragEndRunsCommand(265, 290, -1, 10));
}

// The second argument matters in mode 1, where it turns closing into asking. Mode 0 asks with
// either value, and mode 2 closes even with the value that makes mode 1 ask.
TEST(ExitDecision, AutoSaveModesCloseWithoutAsking) {
    EXPECT_EQ(DecideExit(0, true), TExitStep::AskSaveChoice);
    EXPECT_EQ(DecideExit(0, false), TExitStep::AskSaveChoice);
    EXPECT_EQ(DecideExit(1, true), TExitStep::AskSaveChoice);
    EXPECT_EQ(DecideExit(1, false), TExitStep::CloseUnderAutoSave);
    EXPECT_EQ(DecideExit(2, true), TExitStep::CloseUnderAutoSave);
    EXPECT_EQ(DecideExit(3, false), TExitStep::CloseUnderAutoSave);
}

// Records what the dialog sends through the board window services. The host below has a list of
// its own, so a test can tell which of the two ways a button took.
class PostedCommands final : public TBoardWindowServicesNone {
public:
    void PostCommand(const TBoardCommand& command) override { posted.push_back(command); }
    std::vector<TBoardCommand> posted;
};

// Stands in for the board behind the dialog. Tests set its public fields before building a dialog
// or clicking, and read the lists and counters afterwards.
class Host final : public TQzDialogHost {
public:
    TQzDialogInputs Inputs() override { return inputs; }
    std::int32_t AutoSaveMode() override { return autoSave; }
    std::int32_t AskSaveBeforeExit() override { return exitChoice; }
    TOpenContext* OpenContext() override { return &open; }
    void ShowSharingDialog() override { ++sharingShown; }
    void ShowSendDialog() override { ++sendShown; }
    int sharingShown = 0, sendShown = 0;
    // The code comes last in the call but first in the record, so the order changes here.
    void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) override {
        posted.push_back({code, argument1, argument2});
    }
    struct Posted {
        std::uint8_t code;
        std::intptr_t first, second;
    };
    std::vector<Posted> posted;
    TQzDialogInputs inputs;
    TOpenContext open;
    // -1 is the answer of someone who cancels, so an exit the test did not prepare posts nothing.
    std::int32_t exitChoice = -1;
    std::int32_t autoSave = 0;
};

// The body of the destructor runs before the members are destroyed, so the services are taken out
// while the recorder still exists. The headless interface collects message boxes instead of
// showing them.
class CommandDialog : public ::testing::Test {
protected:
    CommandDialog() { SetBoardWindowServices(&commands); }
    ~CommandDialog() override { SetBoardWindowServices(nullptr); }
    platform::HeadlessUi ui;
    PostedCommands commands;
    Host host;
};

TEST_F(CommandDialog, SaveButtonPostsTheSaveCommand) {
    TQzDialogF dialog(host);
    dialog.Button(SaveBtn)->click();
    ASSERT_EQ(commands.posted.size(), 1u);
    // Plain saving takes the window services' way with value 0, unlike "save as" and saving on
    // exit, which send the same code 8 through the host with arguments.
    EXPECT_EQ(commands.posted[0].Code, 8);
    EXPECT_EQ(commands.posted[0].Value, 0);
}

// Help closes the dialog and asks the window for the help with its hint window; a board running as
// a program of its own tells that it has no help, and the dialog stays.
TEST_F(CommandDialog, HelpAsksForTheHelpUnlessTheBoardRunsAsAProgram) {
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone);
        commands.posted.clear();
        ui.boxes.Clear();
        host.inputs.StandaloneProgram = standalone;
        // A new dialog for each round, built after the inputs are set, so that it starts out with
        // the state under test.
        TQzDialogF dialog(host);
        // The message box opens with the window title as its first line, which is why the expected
        // text begins with this name.
        dialog.setWindowTitle("Tallisk 1");
        dialog.show();
        // The button has to stay enabled in a program board too, or the click would never reach
        // the explanation.
        ASSERT_TRUE(dialog.Button(HelpBtn)->isEnabled());
        dialog.Button(HelpBtn)->click();
        EXPECT_EQ(dialog.isVisible(), standalone);
        if (standalone) {
            EXPECT_TRUE(commands.posted.empty());
            ASSERT_EQ(ui.boxes.Texts().size(), 1u);
            EXPECT_EQ(
                ui.boxes.Texts()[0],
                "Tallisk 1\r現在、単一ﾌｧｲﾙで動作可能な実行形式Exeﾌｧｲﾙとして動作中です。\r実行形式では、別名"
                "保存や設定、ﾍﾙﾌﾟ表示等の機能は使用出来ません。");
        } else {
            EXPECT_TRUE(ui.boxes.Texts().empty());
            ASSERT_EQ(commands.posted.size(), 1u);
            EXPECT_EQ(commands.posted[0].Code, 21);
        }
    }
}

TEST_F(CommandDialog, ExitAsksAndSavesOrStaysByTheAnswer) {
    TQzDialogF dialog(host);
    host.exitChoice = 1;
    dialog.Button(ExitBtn)->click();
    // Save, then end the run: the first argument is not zero.
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].code, 8);
    EXPECT_EQ(host.posted[0].first, SaveAndEndRun);
    EXPECT_EQ(host.posted[0].second, 0);
    host.exitChoice = -1;
    dialog.Button(ExitBtn)->click();
    // The count is still 1 from the first click, so the cancelled one added nothing.
    EXPECT_EQ(host.posted.size(), 1u);  // cancelled: the board keeps running
    EXPECT_TRUE(commands.posted.empty());
    // The prepared answer is still -1. Had the question been asked, the board would have kept
    // running, so the close command shows that mode 2 went past it.
    host.autoSave = 2;
    dialog.Button(ExitBtn)->click();
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0].Code, 18);
}

// A modal form is "shown" by pressing one of its buttons, as the person would.
class PressingForms final : public FormServicesNone {
public:
    // Finds the button by its object name, clicks it and returns the dialog's result at once,
    // without an event loop. A form that is not a dialog gives 0.
    int ShowModal(FormHandle form) override {
        auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(form));
        if (!dialog) return 0;
        dialog->show();
        if (auto* button = dialog->findChild<QAbstractButton*>(QString::fromStdString(press)))
            button->click();
        dialog->hide();
        return dialog->result();
    }
    std::string press;
};

// Save as offers the save formats; the chosen one and the board go to the save command, which then
// asks for a new name instead of saving over the board's file.  Cancelling the formats posts nothing.
TEST_F(CommandDialog, SaveAsPostsTheChosenSaveTypeWithTheBoard) {
    // The save context only points to the board and the path, so both are locals that live through
    // all the clicks below.
    TObj board(nullptr, "board", KindControl, 0);
    std::string path;
    TSaveContext save{&board, &path, {}, 0, {}};
    host.open.Save = &save;
    PressingForms forms;
    platform::SlotOf<FormServices>().installed = &forms;
    TQzDialogF dialog(host);
    using Choice = std::pair<const char*, std::int32_t>;
    // Each pair names the button to press in the formats form and the save type expected from it;
    // -1 marks the cancel button, for which nothing may be posted.
    for (const auto& [button, type] :
         {Choice{"SaveType1Btn", SaveTypeBoard}, Choice{"SaveType3Btn", SaveTypeProgram},
          Choice{"SaveAVITypeBtn", SaveTypeMovie}, Choice{"SaveCancelBtn", -1}}) {
        host.posted.clear();
        forms.press = button;
        dialog.Button(SaveAsBtn)->click();
        if (type == -1) {
            EXPECT_TRUE(host.posted.empty());
            continue;
        }
        ASSERT_EQ(host.posted.size(), 1u) << button;
        EXPECT_EQ(host.posted[0].code, 8);
        EXPECT_EQ(host.posted[0].first, type);
        // The board travels as an integer made from its address, so the command is good just as
        // long as that board exists.
        EXPECT_EQ(host.posted[0].second, reinterpret_cast<std::intptr_t>(&board));
    }
    platform::SlotOf<FormServices>().installed = nullptr;
}

// "背景としてカメラを追加" and "透明" ask for a page that shows something behind it.  The page's
// snapshot would cover that, so it goes, unless "背景切換でﾍﾟｰｼﾞを追加" (bit 3 of the first flag word)
// keeps the page as it was and the new background comes on a new one.  The white board keeps it.
TEST_F(CommandDialog, ABackgroundShowingThroughTakesThePagesSnapshotOffUnlessANewPageComes) {
    TQzExeDM engine;
    TObj board(nullptr, "board", KindControl, 0);
    engine.Board = &board;
    PressingForms forms;
    // The camera button brings up a modal form on its way, and this is the button pressed there to
    // accept it.
    forms.press = "SetCameraModeBtn";
    platform::SlotOf<FormServices>().installed = &forms;
    TQzDialogF dialog(host);
    const struct {
        TQzDialogButton button;
        std::int32_t pageKind;
        bool removes;
    } cases[] = {{PageBackCameraBtn, 3, true}, {PageBackPCBtn, 1, true}, {PageBackQzBtn, 0, false}};
    for (const auto& c : cases)
        for (const bool addPage : {true, false}) {
            SCOPED_TRACE(testing::Message() << "button " << c.button << ", add a page " << addPage);
            // A fresh snapshot goes under the board in each round, because the round before may
            // have lost its own.
            auto* snapshot = new TObj(&board, "$TrImage", KindImage, 0);
            MarkAsPageSnapshot(*snapshot);
            engine.UiFlags = addPage ? 0x08 : 0x00;
            // Reset by hand, so that the value checked after the click cannot be left over from an
            // earlier round.
            engine.PendingPageKind = -1;
            dialog.show();
            dialog.Button(c.button)->click();
            EXPECT_EQ(engine.PendingPageKind, c.pageKind);
            // The returned number tells how many snapshots are still there: 0 where the click took
            // it off, otherwise 1. The call after it clears the page, so the next round starts
            // with a single one.
            EXPECT_EQ(RemovePageSnapshots(board, 0, false), c.removes && !addPage ? 0 : 1);
            RemovePageSnapshots(board, 0, true);
        }
    platform::SlotOf<FormServices>().installed = nullptr;
}

TEST_F(CommandDialog, FileBackgroundImportsTheChosenFilesAndACancelChangesNothing) {
    std::vector<std::string> drops;
    host.open.PendingDrops = &drops;
    platform::HeadlessFileDialogs dialogs;
    const std::string picture = platform::SystemTempFolder() + "/tallisk-dialog-file.png";
    // The file has to exist, because chosen paths that do not are dropped. Its content is not a
    // real picture, and that does not matter: the click just queues the path.
    ASSERT_TRUE(platform::WriteFileAtomically(picture, "x"));
    TQzDialogF dialog(host);
    ASSERT_TRUE(dialog.Button(PageBackFileBtn)->isEnabled());

    // An empty list is the answer of a cancelled file dialog.
    dialogs.answers.push_back({});
    dialog.Button(PageBackFileBtn)->click();
    EXPECT_TRUE(drops.empty());
    EXPECT_TRUE(commands.posted.empty());

    dialogs.answers.push_back({picture, picture + ".missing"});
    dialog.Button(PageBackFileBtn)->click();
    // Of the two chosen paths the missing one is left out, and a single command 11 follows.
    EXPECT_EQ(drops, std::vector<std::string>{picture});
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0].Code, 11);
    EXPECT_EQ(dialogs.asked.back().Title, "ファイルを開く");
    platform::RemoveFile(picture);
}

// A presentation chosen as the page background is linked behind the last page, not imported.
TEST_F(CommandDialog, APresentationChosenAsBackgroundLinksItBehindTheLastPage) {
    std::vector<std::string> drops;
    host.open.PendingDrops = &drops;
    platform::HeadlessFileDialogs dialogs;
    TQzExeDM engine;
    auto board = std::make_unique<TObj>(nullptr, "b", KindImage, -1);
    board->InsertPage(1, "", -1);
    board->InsertPage(2, "", -1);
    // Starts on the first of three pages, so that ending on page 2 shows the dialog moved to the
    // last one.
    board->SetPagePos(0);
    engine.Board = board.get();
    TQzDialogF dialog(host);
    dialogs.answers.push_back({"/lessons/Slides.PPTX"});
    dialog.Button(PageBackFileBtn)->click();
    EXPECT_TRUE(drops.empty());
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0].Code, 64);
    EXPECT_EQ(commands.posted[0].Value, 2);
    EXPECT_EQ(commands.posted[0].Text, "/lessons/Slides.PPTX");
    EXPECT_EQ(board->CurPage, 2);
    // The board is declared after the engine and is destroyed first, so the engine must let go of
    // it here.
    engine.Board = nullptr;
}

// While a presentation is linked, a page that does not show it yet switches to it without a file
// dialog; a page that shows it already, or a board without one, asks for a file.
TEST_F(CommandDialog, FileBackgroundWithALinkedPresentationSwitchesThePageWithoutAsking) {
    platform::HeadlessFileDialogs dialogs;
    TQzExeDM engine;
    auto board = std::make_unique<TObj>(nullptr, "b", KindImage, -1);
    engine.Board = board.get();
    const struct {
        bool linked;
        std::int32_t pageKind;
        bool asks;
    } cases[] = {{true, 0, false}, {true, 1, false}, {true, 2, true}, {false, 0, true}};
    // Page kind 2 is the one that already shows the presentation. A file dialog is therefore
    // expected in two rows: linked with kind 2, and not linked at all.
    for (const auto& c : cases) {
        host.inputs.ApplicationLinked = c.linked;
        board->SetPageKind(c.pageKind);
        commands.posted.clear();
        dialogs.asked.clear();
        dialogs.answers.push_back({});  // a file dialog, when one shows, is cancelled
        TQzDialogF dialog(host);
        dialog.Button(PageBackFileBtn)->click();
        EXPECT_EQ(dialogs.asked.size(), c.asks ? 1u : 0u) << c.linked << " " << c.pageKind;
        if (c.asks) {
            EXPECT_TRUE(commands.posted.empty()) << c.linked << " " << c.pageKind;
            // Answers wait in a queue. In a round without a file dialog the prepared one is not
            // used, and it must not stay for the next round.
            dialogs.answers.clear();
            continue;
        }
        ASSERT_EQ(commands.posted.size(), 1u) << c.pageKind;
        EXPECT_EQ(commands.posted[0].Code, 64);
        EXPECT_EQ(commands.posted[0].Value, 2);
        // The empty text is what separates this from a newly chosen presentation: the page kind
        // changes to 2, but no path is given.
        EXPECT_EQ(commands.posted[0].Text, "");
        dialogs.answers.clear();
    }
    engine.Board = nullptr;
}

// Sets both conditions at once: the connection changes the group caption, and the jpeg path of a
// program board disables saving, while leaving stays possible.
TEST_F(CommandDialog, ShowsTheBoardsStateAndLeavesOutWhatIsNotAvailable) {
    host.inputs.ClientConnected = true;
    host.inputs.StandaloneProgram = true;
    host.inputs.DocumentPath = "/x/board.jpeg";
    TQzDialogF dialog(host);
    EXPECT_EQ(dialog.BackgroundGroup()->title().toStdString(), "ネットワーク接続中は接続先背景を表示");
    EXPECT_FALSE(dialog.Button(SaveBtn)->isEnabled());
    EXPECT_TRUE(dialog.Button(ExitBtn)->isEnabled());
    EXPECT_EQ(dialog.Button(SaveBtn)->text().toStdString(), "上書保存");
}

// The page-background and window-mode buttons: what each asks of the main window.
TEST(WindowModeRequest, EachButtonAsksForItsLayoutAndBackground) {
    const struct {
        TQzDialogButton button;
        std::int32_t windowLayout, layout, pageKind;
    } cases[] = {
        {NormalWindowBtn, 0, 7, 0},  // already normal: back to the standard size
        {NormalWindowBtn, 2, 0, 0}, {NormalWindowBtn, 4, 0, 0}, {TopMostWindowBtn, 0, 4, 0},
        {FullScreenBtn, 0, 2, -1},  // the background stays
        {PageBackQzBtn, 2, -1, 0},  {PageBackPCBtn, 0, -1, 1},  {HelpBtn, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " in layout " << c.windowLayout);
        TWindowRequest request;
        RequestWindowMode(c.button, c.windowLayout, request);
        EXPECT_EQ(request.Layout, c.layout);
        EXPECT_EQ(request.PageKind, c.pageKind);
    }
}

// The dialog only records the request; once it has gone, the board tools hand it to the main
// window as commands 33 and 64, once.
TEST_F(CommandDialog, AWindowModeButtonLeavesItsRequestForAfterTheDialog) {
    TQzExeDM engine;
    TQzDialogF dialog(host);
    dialog.show();
    EXPECT_EQ(engine.PendingLayout, -1);
    ASSERT_TRUE(dialog.Button(FullScreenBtn)->isEnabled());
    dialog.Button(FullScreenBtn)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(commands.posted.empty());
    EXPECT_EQ(engine.PendingLayout, 2);
    EXPECT_EQ(engine.PendingPageKind, -1);
    engine.PostPendingWindowRequests();
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0].Code, 33);
    EXPECT_EQ(commands.posted[0].Value, 2);

    commands.posted.clear();
    dialog.show();
    dialog.Button(NormalWindowBtn)->click();
    engine.PostPendingWindowRequests();
    // The second call must find the fields cleared. If they were not, four commands would be
    // recorded instead of two.
    engine.PostPendingWindowRequests();
    ASSERT_EQ(commands.posted.size(), 2u);
    EXPECT_EQ(commands.posted[0].Code, 33);
    // 7 and not 0, because the window counts as being in the normal layout already. The page kind
    // 0 of the same request follows as a separate command 64.
    EXPECT_EQ(commands.posted[0].Value, 7);
    EXPECT_EQ(commands.posted[1].Code, 64);
    EXPECT_EQ(commands.posted[1].Value, 0);
}

}  // namespace qz_dialog_test
}  // namespace tallisk
