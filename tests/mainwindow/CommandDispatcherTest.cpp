// The command dispatcher: codes out of range, the mini panel's packed point, typed characters
// into a text part, and deferred clicks that wait for the next run step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/BoardNeighbours.h"
#include "common/Globals.h"
#include "mainwindow/BoardEngineLink.h"
#include "mainwindow/CommandDispatcher.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Services.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {
namespace {

// The engine link takes a presenter when it is built; this one draws nothing and offers no frame
// to draw into, so the tests need no window.
class NullPresenter final : public TViewPresenter {
public:
    void Present(const TImg&, const IntRect&) override {}
    bool PresentTaking(TImg&, const IntRect&) override { return false; }
    TImg* FrameTarget(const IntRect&) override { return nullptr; }
    void PresentDrawnFrame(const IntRect&) override {}
};

// Records what the dispatcher asks of the engine and answers its questions from plain fields that
// a test sets beforehand. Popping up and showing a panel write the same point that MiniPanelPoint
// reads back.
class FakeEngine final : public TBoardWithoutToolsLink {
public:
    using TBoardWithoutToolsLink::TBoardWithoutToolsLink;
    void PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) override {
        panelPart = part;
        panelX = x;
        panelY = y;
    }
    void NextPageOrAppend() override { ++nextPages; }
    std::int32_t MiniPanelKind() override { return panelKind; }
    void MiniPanelPoint(std::int32_t& x, std::int32_t& y) override {
        x = panelX;
        y = panelY;
    }
    // Closing clears the kind but keeps the point, so a kind that is set again after a close must
    // have come through ShowMiniPanel.
    void CloseMiniPanel() override { panelKind = 0; }
    void ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y) override {
        panelKind = kind;
        panelX = x;
        panelY = y;
        ++panelsShown;
    }
    bool PopupMenuBlocked() override { return menuBlocked; }
    // Returns whether the board was zoomed before the call, so a second call in a row answers
    // false.
    bool ResetZoom() override {
        const bool was = zoomed;
        zoomed = false;
        return was;
    }
    std::int32_t panelKind = 0, panelsShown = 0;
    bool menuBlocked = false, zoomed = false;
    // The recorded numbers equal the button ids that trigger them, which lets the test compare the
    // history with the buttons pressed.
    void UndoMItemClick() override { history.push_back(66); }
    void RedoMItemClick() override { history.push_back(67); }
    TObj* panelPart = nullptr;
    std::vector<std::int32_t> history;
    // -999 is a point no test uses, so a call that was never made cannot pass for one at 0, 0.
    std::int32_t panelX = -999, panelY = -999, nextPages = 0;
};

// Stands in for the window around the dispatcher. It keeps only a reference to the engine, so the
// engine has to outlive it, and board stays null until the fixture sets it.
class FakeCommandHost final : public TCommandHost {
public:
    explicit FakeCommandHost(TBoardEngineLink& engine) : engine_(engine) {}
    TObj* BoardRoot() override { return board; }
    TObj* ShownPart() override { return board; }
    TBoardEngineLink& Engine() override { return engine_; }
    // Only stores the command; a test that wants it carried out must pass it to the dispatcher
    // itself. The arguments arrive with the code last, while the event data starts with the code.
    void PostCommand(std::intptr_t a1, std::intptr_t a2, std::uint8_t code) override {
        posted.push_back({code, a1, a2, {}});
    }
    void CursorPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    // Differs from CursorPoint's 0, 0 so that a test can tell which of the two points was used.
    void LastPointerPoint(std::int32_t& x, std::int32_t& y) override {
        x = 40;
        y = 50;
    }
    std::int32_t RunStepCounter() override { return step; }
    bool OpenMenuShown() override { return false; }
    // This and the next three share one counter: zero proves that none of them ran, but one does
    // not tell which.
    void RunUpdateCycle() override { ++calls; }
    void MarkClosingAndClose() override { ++calls; }
    void SaveAndClose() override { ++calls; }
    void RequestStop() override { ++calls; }
    // Keeps the nesting depth as it is during the call, since the dispatcher may have restored it
    // by the time the test looks.
    void UpdateBoardIfRunning() override { nestingSeen = WorkNesting; }
    void CancelHint() override { ++hintsCancelled; }
    bool WindowModeActive() override { return windowMode; }
    void RefreshCaptionAndMenu() override { ++captionRefreshes; }
    TSaveContext* SaveContext() override { return nullptr; }
    TOpenContext* OpenContext() override { return nullptr; }
    TImportContext* ImportContext() override { return nullptr; }
    void ShowMainDialog() override {}
    void ReclaimForeground() override {}
    void SetCurrentBoard(TObj*) override {}
    void SetDefaultCursor() override {}
    void RestoreTopmost() override {}
    void DropTopmostIfBorderless() override {}

    TObj* board = nullptr;
    std::int32_t step = 5;
    std::int32_t calls = 0;
    std::vector<TEventData> posted;
    std::int32_t nestingSeen = -1, hintsCancelled = 0, captionRefreshes = 0;
    bool windowMode = false;

private:
    TBoardEngineLink& engine_;
};

class FakeRunEngine final : public TWindowRunEngineNone {
public:
    void RunDeferredClick(TObj& part) override { clicked.push_back(&part); }
    std::vector<TObj*> clicked;
};

// Selecting writes the same field that FocusPart reads, so a selection made by one command is
// visible to the next.
class FakeSelection final : public TSimMainServicesNone {
public:
    TObj* FocusPart() override { return focus; }
    void SelectRunObject(TObj* part) override { focus = part; }
    TObj* focus = nullptr;
};

class FakeHub final : public TChangeHubNone {
public:
    // The part's name is read at the moment of the notice, so an entry such as "before>after" also
    // proves that the rename came first.
    void NotifyObjRenamed(const std::string& oldName, TObj& part, TObj* source) override {
        renames.push_back(oldName + ">" + part.Name);
        sources.push_back(source);
    }
    std::vector<std::string> renames;
    std::vector<TObj*> sources;
};

class FakeNet final : public TRecordingNetNone {
public:
    void ReleasePageHold() override { ++releases; }
    std::int32_t releases = 0;
};

class FakeToolButtons final : public TToolButtonCatalogueNone {
public:
    void RunToolButtonAction(std::int32_t id) override { actions.push_back(id); }
    std::vector<std::int32_t> actions;
};

// The member order matters: the dispatcher refers to the host, the host to the engine and the
// engine to the presenter, so each is declared after what it needs. The service installations come
// after the fakes they point to and are therefore destroyed before them.
class CommandDispatcherTest : public ::testing::Test {
protected:
    CommandDispatcherTest() {
        board_ = test::WindowTestEnv::NewBoard(400, 300);
        host_.board = board_.get();
        // The board takes the part as its child, so text_ is a plain pointer that is valid only as
        // long as board_ is.
        text_ = new TObj(board_.get(), "text", KindText, 0);
        services_.Install<TWindowRunEngine>(run_);
        services_.Install<TSimMainServices>(selection_);
        services_.Install<TChangeHub>(hub_);
        services_.Install<TRecordingNet>(net_);
        services_.Install<TToolButtonCatalogue>(toolButtons_);
    }
    // Runs the command at once, without the host's queue. Which argument carries the part depends
    // on the code: 67 takes it first, while 17, 89 and 90 take it second.
    void Run(std::uint8_t code, std::intptr_t a1, std::intptr_t a2, const std::string& text = {}) {
        dispatcher_.ExecuteCommand({code, a1, a2, text});
    }

    test::WindowTestEnv env_;
    std::unique_ptr<TObj> board_;
    TObj* text_ = nullptr;
    NullPresenter presenter_;
    FakeEngine engine_{presenter_};
    FakeCommandHost host_{engine_};
    FakeRunEngine run_;
    FakeSelection selection_;
    FakeHub hub_;
    FakeNet net_;
    FakeToolButtons toolButtons_;
    platform::ServiceInstallations services_;
    TCommandDispatcher dispatcher_{host_};
};

struct TypedCase {
    const char* before;
    std::int32_t character;
    const char* after;
};

TEST(TypeCharacter, EnterBackSpaceAndPrintableCharacters) {
    // Character 8 removes one whole character, be it a line break pair or a letter of several
    // UTF-8 bytes, and leaves an empty text empty. Character 13 adds the pair, and another control
    // character such as 5 adds nothing.
    const TypedCase cases[] = {
        {"ab", 8, "a"},       {"ab\r\n", 8, "ab"}, {"\r\n", 8, ""},  // a pair even as the whole text
        {"", 8, ""},          {"x", 13, "x\r\n"},  {"a", 5, "a"},     {"a", ' ', "a "},
        {"a", 0x3042, "aあ"}, {"aあ", 8, "a"},     {"a", 0xE9, "aé"},
    };
    for (const TypedCase& c : cases)
        EXPECT_EQ(TCommandDispatcher::TypeCharacter(c.before, c.character), c.after)
            << c.before << " + " << c.character;
}

TEST_F(CommandDispatcherTest, CodesAbove90DoNothing) {
    // 91 is the first code past the last valid one, 90. 128 and above would turn negative if the
    // code were read as signed. Both arguments name a real part, so a missing part cannot be the
    // reason that nothing happens.
    for (std::uint8_t code : {91, 127, 128, 200, 255}) Run(code, PartArgument(text_), PartArgument(text_));
    EXPECT_EQ(host_.calls, 0);
    EXPECT_TRUE(host_.posted.empty());
    EXPECT_EQ(engine_.panelPart, nullptr);
}

// The engine's undo and redo actions ask the change hub for one step (tested with the engine).
TEST_F(CommandDispatcherTest, UndoAndRedoButtonsRunTheEnginesUndoAndRedo) {
    for (std::intptr_t button : {66, 67, 66}) Run(59, 0, button);
    EXPECT_EQ(engine_.history, (std::vector<std::int32_t>{66, 67, 66}));
}

TEST_F(CommandDispatcherTest, MiniPanelAtAPackedPointOrTheLastPointerPoint) {
    // The point is packed as y * 65536 + x, so 1048876 gives x 300 and y 16.
    Run(67, PartArgument(text_), 16 * 65536 + 300);
    EXPECT_EQ(engine_.panelPart, text_);
    EXPECT_EQ(engine_.panelX, 300);
    EXPECT_EQ(engine_.panelY, 16);
    EXPECT_EQ(selection_.focus, text_);

    // A negative value is unpacked by size and both halves take the sign, giving -300 and -16. A
    // plain arithmetic shift by 16 would give -17 for y.
    Run(67, PartArgument(text_), -(16 * 65536 + 300));
    EXPECT_EQ(engine_.panelX, -300);
    EXPECT_EQ(engine_.panelY, -16);

    // -1 is reserved for the last pointer point, here 40, 50; it is not unpacked as x -1, y 0.
    Run(67, PartArgument(text_), -1);
    EXPECT_EQ(engine_.panelX, 40);
    EXPECT_EQ(engine_.panelY, 50);
}

TEST_F(CommandDispatcherTest, APartOutsideTheBoardIsLeftAlone) {
    // The part is real but has no parent, so the commands must look it up on the board before
    // touching or selecting it.
    TObj stranger(nullptr, "stranger", KindText, 0);
    Run(67, PartArgument(&stranger), 0);
    Run(89, 'a', PartArgument(&stranger));
    EXPECT_EQ(engine_.panelPart, nullptr);
    EXPECT_EQ(stranger.Text, "");
    EXPECT_EQ(selection_.focus, nullptr);
}

TEST_F(CommandDispatcherTest, TypedCharactersEditTheTextPartAndSelectIt) {
    text_->Text = "ab";
    Run(89, 13, PartArgument(text_));
    EXPECT_EQ(text_->Text, "ab\r\n");
    // A character beyond the first 65536 is typed whole, and BackSpace takes it off whole.
    Run(89, 0x20BB7, PartArgument(text_));
    EXPECT_EQ(text_->Text, "ab\r\n𠮷");
    // The first BackSpace takes the four-byte character, the second the line break pair.
    Run(89, 8, PartArgument(text_));
    Run(89, 8, PartArgument(text_));
    EXPECT_EQ(text_->Text, "ab");
    EXPECT_EQ(selection_.focus, text_);
}

TEST_F(CommandDispatcherTest, ADeferredClickWaitsForTheNextRunStepWithoutRequeueing) {
    // The first argument is the run step of the click, equal to the host's step 5, so the click is
    // held until the counter has moved on.
    Run(90, 5, PartArgument(text_));
    EXPECT_TRUE(run_.clicked.empty());
    // Paused: the step counter stands still, and nothing is posted cycle after cycle.
    for (int cycle = 0; cycle < 3; ++cycle) dispatcher_.ReleaseWaitingClicks();
    EXPECT_TRUE(host_.posted.empty());
    EXPECT_TRUE(dispatcher_.HasWaitingClicks());

    host_.step = 6;
    dispatcher_.ReleaseWaitingClicks();
    ASSERT_EQ(host_.posted.size(), 1u);
    EXPECT_FALSE(dispatcher_.HasWaitingClicks());
    // The fake host has only stored the released click, so it is run by hand; with the step now at
    // 6 it goes through to the run engine.
    dispatcher_.ExecuteCommand(host_.posted[0]);
    ASSERT_EQ(run_.clicked.size(), 1u);
    EXPECT_EQ(run_.clicked[0], text_);
}

TEST_F(CommandDispatcherTest, ARenameIsReportedWithTheOldName) {
    // This direct rename does not reach the hub, which is why exactly one entry is expected below.
    text_->Rename("before", false);
    Run(17, 0, PartArgument(text_), "after");
    EXPECT_EQ(text_->Name, "after");
    EXPECT_EQ(hub_.renames, (std::vector<std::string>{"before>after"}));
    EXPECT_EQ(hub_.sources, (std::vector<TObj*>{nullptr}));

    TObj stranger(nullptr, "stranger", KindText, 0);
    Run(17, 0, PartArgument(&stranger), "other");
    EXPECT_EQ(stranger.Name, "stranger");
    EXPECT_EQ(hub_.renames.size(), 1u);
}

TEST_F(CommandDispatcherTest, ThePageListReleasesTheSharedPageHold) {
    Run(7, 0, 0);
    EXPECT_EQ(net_.releases, 1);
}

TEST_F(CommandDispatcherTest, AReplacedPartsMiniPanelIsShownAgainInItsPlace) {
    TObj* other = new TObj(board_.get(), "other", KindText, 0);
    // The panel is set up as already open at 120, 80; the command has to read kind and point from
    // the engine and show the same again.
    engine_.panelKind = 6;
    engine_.panelX = 120;
    engine_.panelY = 80;
    Run(43, PartArgument(text_), PartArgument(other));
    EXPECT_EQ(engine_.panelsShown, 1);
    EXPECT_EQ(engine_.panelKind, 6);
    EXPECT_EQ(engine_.panelX, 120);
    EXPECT_EQ(engine_.panelY, 80);

    // Another panel kind, or the plain replacement codes, leave the panel alone.
    engine_.panelKind = 3;
    Run(43, PartArgument(text_), PartArgument(other));
    engine_.panelKind = 6;
    Run(42, PartArgument(text_), PartArgument(other));
    EXPECT_EQ(engine_.panelsShown, 1);
}

TEST_F(CommandDispatcherTest, ACustomButtonActsOnTheWholeBoardOutsideWindowModes) {
    engine_.zoomed = true;
    host_.windowMode = true;
    Run(59, 0, 15);
    EXPECT_TRUE(engine_.zoomed);
    EXPECT_EQ(host_.captionRefreshes, 0);

    host_.windowMode = false;
    Run(59, 0, 15);
    EXPECT_FALSE(engine_.zoomed);
    EXPECT_EQ(host_.captionRefreshes, 1);
    // Not zoomed: nothing to refresh.
    Run(59, 0, 15);
    EXPECT_EQ(host_.captionRefreshes, 1);
    // The button's own action ran all three times; window mode holds back only the zoom reset and
    // the caption refresh.
    EXPECT_EQ(toolButtons_.actions, (std::vector<std::int32_t>{15, 15, 15}));
}

TEST_F(CommandDispatcherTest, APopupMenuBlockedByTheSettingsDoesNothing) {
    engine_.menuBlocked = true;
    // The block has to be asked about before anything else, as even the hint must stay untouched.
    Run(9, 0, 0);
    EXPECT_EQ(host_.calls, 0);
    EXPECT_EQ(host_.hintsCancelled, 0);
    engine_.menuBlocked = false;
    Run(9, 0, 0);
    EXPECT_EQ(host_.calls, 1);
    EXPECT_EQ(host_.hintsCancelled, 1);
}

TEST_F(CommandDispatcherTest, ADragOutUpdatesTheBoardOutsideTheWorkThatPostedIt) {
    // Pretends that the command arrives while other work is under way. The update must see depth
    // 0, and the old depth 1 must be back afterwards.
    WorkNesting = 1;
    Run(56, 0, 0);
    EXPECT_EQ(host_.nestingSeen, 0);
    EXPECT_EQ(WorkNesting, 1);
    // The depth is a global, so it is cleared for the tests that follow.
    WorkNesting = 0;
}

TEST_F(CommandDispatcherTest, NextPageGoesToTheEngine) {
    Run(47, 0, 0);
    EXPECT_EQ(engine_.nextPages, 1);
}

}  // namespace
}  // namespace tallisk
