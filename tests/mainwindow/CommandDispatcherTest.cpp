// The command dispatcher: codes out of range, the mini panel's packed point, typed characters
// into a text part, and deferred clicks that wait for the next run step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "mainwindow/BoardEngineLink.h"
#include "mainwindow/CommandDispatcher.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Services.h"

namespace tallisk {
namespace {

class NullPresenter final : public TViewPresenter {
public:
    void Present(const TImg&, const IntRect&) override {}
};

class FakeEngine final : public TBoardEngineLink {
public:
    using TBoardEngineLink::TBoardEngineLink;
    void PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) override {
        panelPart = part;
        panelX = x;
        panelY = y;
    }
    void NextPageOrAppend() override { ++nextPages; }
    void UndoMItemClick() override { history.push_back(66); }
    void RedoMItemClick() override { history.push_back(67); }
    TObj* panelPart = nullptr;
    std::vector<std::int32_t> history;
    std::int32_t panelX = -999, panelY = -999, nextPages = 0;
};

class FakeCommandHost final : public TCommandHost {
public:
    explicit FakeCommandHost(TBoardEngineLink& engine) : engine_(engine) {}
    TObj* BoardRoot() override { return board; }
    TObj* ShownPart() override { return board; }
    TBoardEngineLink& Engine() override { return engine_; }
    void PostCommand(std::intptr_t a1, std::intptr_t a2, std::uint8_t code) override {
        posted.push_back({code, a1, a2, {}});
    }
    void CursorPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void LastPointerPoint(std::int32_t& x, std::int32_t& y) override {
        x = 40;
        y = 50;
    }
    std::int32_t RunStepCounter() override { return step; }
    bool OpenMenuShown() override { return false; }
    void RunUpdateCycle() override { ++calls; }
    void MarkClosingAndClose() override { ++calls; }
    std::string SaveBoard() override {
        ++calls;
        return {};
    }
    void SaveAndClose() override { ++calls; }
    void RequestStop() override { ++calls; }

    TObj* board = nullptr;
    std::int32_t step = 5;
    std::int32_t calls = 0;
    std::vector<TEventData> posted;

private:
    TBoardEngineLink& engine_;
};

class FakeRunEngine final : public TWindowRunEngine {
public:
    void RunDeferredClick(TObj& part) override { clicked.push_back(&part); }
    std::vector<TObj*> clicked;
};

class FakeSelection final : public TSimMainServices {
public:
    TObj* FocusPart() override { return focus; }
    void SelectRunObject(TObj* part) override { focus = part; }
    TObj* focus = nullptr;
};

class CommandDispatcherTest : public ::testing::Test {
protected:
    CommandDispatcherTest() {
        board_ = test::WindowTestEnv::NewBoard(400, 300);
        host_.board = board_.get();
        text_ = new TObj(board_.get(), "text", KindText, 0);
        services_.Install<TWindowRunEngine>(run_);
        services_.Install<TSimMainServices>(selection_);
    }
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
    platform::ServiceInstallations services_;
    TCommandDispatcher dispatcher_{host_};
};

struct TypedCase {
    const char* before;
    std::int32_t character;
    const char* after;
};

TEST(TypeCharacter, EnterBackSpaceAndPrintableCharacters) {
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
    Run(67, PartArgument(text_), 16 * 65536 + 300);
    EXPECT_EQ(engine_.panelPart, text_);
    EXPECT_EQ(engine_.panelX, 300);
    EXPECT_EQ(engine_.panelY, 16);
    EXPECT_EQ(selection_.focus, text_);

    Run(67, PartArgument(text_), -(16 * 65536 + 300));
    EXPECT_EQ(engine_.panelX, -300);
    EXPECT_EQ(engine_.panelY, -16);

    Run(67, PartArgument(text_), -1);
    EXPECT_EQ(engine_.panelX, 40);
    EXPECT_EQ(engine_.panelY, 50);
}

TEST_F(CommandDispatcherTest, APartOutsideTheBoardIsLeftAlone) {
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
    Run(89, 0x10000 | 'c', PartArgument(text_));  // only the low 16 bits are the character
    EXPECT_EQ(text_->Text, "ab\r\nc");
    Run(89, 8, PartArgument(text_));
    Run(89, 8, PartArgument(text_));
    EXPECT_EQ(text_->Text, "ab");
    EXPECT_EQ(selection_.focus, text_);
}

TEST_F(CommandDispatcherTest, ADeferredClickWaitsForTheNextRunStepWithoutRequeueing) {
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
    dispatcher_.ExecuteCommand(host_.posted[0]);
    ASSERT_EQ(run_.clicked.size(), 1u);
    EXPECT_EQ(run_.clicked[0], text_);
}

TEST_F(CommandDispatcherTest, NextPageGoesToTheEngine) {
    Run(47, 0, 0);
    EXPECT_EQ(engine_.nextPages, 1);
}

}  // namespace
}  // namespace tallisk
