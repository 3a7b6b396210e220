// Run-mode clicks: the hold limit, the click handlers and their repeat, and the parent's page jump.
#include "RunFixture.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// Records the commands a click posts, so that tests can see when handlers are asked to run again.
// The fixture installs this window and starts the run before a test adds its parts. Tests then
// call ClickObject with a hold time, a source and a contact, and check the events run, the
// commands posted or the page reached. A null source stands for the user's own click.
class CommandWindow final : public TRunMainWindowNone {
public:
    void PostCommand(std::int32_t code, TObj* first, std::intptr_t) override {
        posted.emplace_back(code, first);
    }
    std::vector<std::pair<std::int32_t, TObj*>> posted;
};

class ClickTest : public RunTest {
protected:
    ClickTest() {
        platform::SlotOf<TRunMainWindow>().installed = &window;
        engine->BeginRun(*board);
    }
    // The slot points at the window member. The destructor body runs before members are destroyed,
    // so the pointer is gone before the window is.
    ~ClickTest() override { platform::SlotOf<TRunMainWindow>().installed = nullptr; }
    CommandWindow window;
};

// The limit is inclusive: 751 runs nothing, 750 runs event 17 and posts command 90 for the part.
// The single posted entry also shows that the rejected press posted none.
TEST_F(ClickTest, APressHeldUpTo750MsClicksAndItsHandlersRunAgainLater) {
    TObj& button = AddPart("Button");
    AddHandler(button, 17, button);
    TTouchData& contact = engine->GetCurrentContact();
    engine->ClickObject(button, 751, nullptr, &contact);
    EXPECT_TRUE(EventsRun().empty());
    engine->ClickObject(button, 750, nullptr, &contact);
    EXPECT_EQ(EventsRun(), (std::vector<std::int32_t>{17}));
    EXPECT_EQ(window.posted, (std::vector<std::pair<std::int32_t, TObj*>>{{90, &button}}));
    EXPECT_EQ(contact.ScriptClicking, 0);
}

TEST_F(ClickTest, ClickWithoutHandlersPostsNothing) {
    TObj& plain = AddPart("Plain");
    engine->ClickObject(plain, -1, nullptr, nullptr);
    EXPECT_TRUE(window.posted.empty());
}

class LaunchingData final : public TKindData {
public:
    using TKindData::TKindData;
    bool OnLocalUserClick() override {
        ++launches;
        return true;
    }
    int launches = 0;
};

TEST_F(ClickTest, OnlyTheUsersOwnClickLaunchesAnExecutionPart) {
    TObj& exe = AddPart("Exe", KindExe);
    auto data = std::make_unique<LaunchingData>(exe);
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
    // where it is, so the reference stays good while the part keeps its data.
    LaunchingData& launcher = *data;
    exe.KindData = std::move(data);
    // The board as source makes this a click that is not the user's own, so the launch counter
    // must stay at 0.
    engine->ClickObject(exe, -1, board.get(), nullptr);
    EXPECT_EQ(launcher.launches, 0);
    engine->ClickObject(exe, -1, nullptr, nullptr);
    EXPECT_EQ(launcher.launches, 1);
}

// A click a peer sends neither turns an execution part's pages nor acts through one on its parent.
TEST_F(ClickTest, APeersClickActsNeitherOnNorThroughAnExecutionPart) {
    TObj receiver(nullptr, "Receiver", KindRecording, -1);
    net.receiver = &receiver;
    TObj& exe = AddPart("Exe", KindExe);
    exe.InsertPage(1, "1", -1);
    exe.Settings.Bytes[5] = 0x01;  // own mode 1: a click turns to the next page
    TObj& button = *new TObj(&exe, "Button", KindControl, -1);
    button.Settings.Bytes[5] = 0x10;  // parent mode 1: a click turns the parent to a page
    button.Settings.SetMouseJumpPage(-1);
    // The cast gives both list entries the type TObj*, without which the loop's list type could
    // not be deduced.
    for (TObj* source : {&receiver, static_cast<TObj*>(nullptr)}) {
        const std::int32_t expected = source ? 0 : 1;
        // Back to page 0 before each click, so reaching page 1 can only be the work of the click
        // that follows.
        exe.ChangePagePos(nullptr, -1, 0);
        engine->ClickObject(exe, -1, source, nullptr);
        EXPECT_EQ(exe.CurPage, expected) << (source ? "the peer's" : "the user's") << " click on the part";
        exe.ChangePagePos(nullptr, -1, 0);
        engine->ClickObject(button, -1, source, nullptr);
        EXPECT_EQ(exe.CurPage, expected) << (source ? "the peer's" : "the user's") << " click on its child";
    }
    // The receiver is a local object, so the network stub must let go of it before the test
    // returns.
    net.receiver = nullptr;
}

TEST_F(ClickTest, JumpPageMovesTheParent) {
    struct Case {
        std::int16_t jump;
        double from;
        double to;
    };
    // The parent has pages 0 to 4. Jump -6 goes back to the start of the current page (2.3 to 2)
    // and from 0 wraps to the last page, 4; -5 goes forward and wraps from 4 to 0; 3 is a page
    // index; -7 leaves page 1 as it is.
    const Case cases[] = {
        {-6, 2.3, 2}, {-6, 0, 4}, {-5, 4, 0}, {3, 1, 3}, {-7, 1, 1},
    };
    TObj& parent = AddPart("Parent");
    for (std::int32_t page = 1; page < 5; ++page) parent.InsertPage(page, std::to_string(page), -1);
    TObj& link = *new TObj(&parent, "Link", KindControl, -1);
    for (const Case& c : cases) {
        parent.ChangePagePos(nullptr, -1, c.from);
        link.Settings.Bytes[5] = 0x10;  // parent mode 1: jump to a page
        link.Settings.SetMouseJumpPage(c.jump);
        engine->ClickObject(link, -1, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(parent.PagePos, c.to) << c.jump << " from " << c.from;
    }
}

// The link is shown on pages 0 and 2 of four. The first click skips page 1 and the second skips
// page 3, then wraps round to 0.
TEST_F(ClickTest, LinkClickGoesToTheNextPageThatShowsThePart) {
    TObj& parent = AddPart("Parent");
    for (std::int32_t page = 1; page < 4; ++page) parent.InsertPage(page, std::to_string(page), -1);
    TObj& link = *new TObj(&parent, "Link", KindControl, 0);
    auto placement = std::make_unique<TPlacement>();
    placement->Child = &link;
    parent.PageList[2].Placements.push_back(std::move(placement));
    link.Settings.Bytes[5] = 0x70;  // parent mode 7: link jump
    engine->ClickObject(link, -1, nullptr, nullptr);
    EXPECT_EQ(parent.CurPage, 2);
    engine->ClickObject(link, -1, nullptr, nullptr);
    EXPECT_EQ(parent.CurPage, 0);
}

}  // namespace
}  // namespace tallisk::test
