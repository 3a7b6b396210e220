// Page animations and glides driven by the run tick, and the part messages that turn pages.
#include "PageHookSpy.h"
#include "RunFixture.h"
#include "imaging/Composite.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// The main window's deferred command queue as part messages see it.
class CommandQueue final : public TRunMainWindowNone {
public:
    void PostCommand(std::int32_t code, TObj*, std::intptr_t) override { posted.push_back(code); }
    // Nothing takes a code out of posted, so a command posted once counts as queued for the rest
    // of the test.
    std::int32_t CountQueuedCommands(std::int32_t code, TObj*, std::intptr_t) override {
        return static_cast<std::int32_t>(std::count(posted.begin(), posted.end(), code));
    }
    std::vector<std::int32_t> posted;
};

// The sharing's requests; it takes every one.
class FakeSharing final : public TRunSharingNone {
public:
    TSharingResult RequestSend(TObj&, const std::string& text) override { return Take("send " + text); }
    TSharingResult RequestReceive(TObj&, const std::string& text) override { return Take("receive " + text); }
    TSharingResult RequestConnect(TObj&, const std::string& text) override { return Take("connect " + text); }
    bool KnownPeer(const std::string&, std::int32_t) override { return known; }
    bool Sharing() override { return sharing; }
    // Keeps the requests in call order behind a word that tells which of the three was made, and
    // reports each as started.
    TSharingResult Take(const std::string& request) {
        requests.push_back(request);
        return TSharingResult::Started;
    }
    std::vector<std::string> requests;
    // The defaults let requests and "Quit" through without a question; a test flips one of these
    // flags to bring up the user's box.
    bool known = true;
    bool sharing = false;
};

// Fixture with a recording main window and a recording sharing in the platform slots, so that
// tests can read what part messages asked of them.
class PageTest : public RunTest {
protected:
    PageTest() {
        platform::SlotOf<TRunMainWindow>().installed = &queue;
        platform::SlotOf<TRunSharing>().installed = &sharing;
    }
    // The slots hold plain pointers to members of this fixture. They are cleared here because the
    // members are destroyed right after this body, before the base fixture is torn down.
    ~PageTest() override {
        platform::SlotOf<TRunSharing>().installed = nullptr;
        platform::SlotOf<TRunMainWindow>().installed = nullptr;
    }

    // A part of `pages` pages of 1000 ms with a child that stands 100 pixels further right on each
    // page, so that its pages differ visibly.
    TObj& PagedPart(std::int32_t pages) {
        TObj& part = AddPart("Paged");
        // A new part already has its first page, so the loop adds only the others: 3 pages take
        // two inserts, named "2" and "3". They must exist before the placements below index
        // PageList.
        for (std::int32_t p = 1; p < pages; ++p) part.InsertPage(p, std::to_string(p + 1), -1);
        TObj* child = new TObj(&part, "Mover", KindControl, 0);
        for (std::int32_t p = 1; p < pages; ++p) {
            // The child's constructor puts it on page 0 only; each further page needs a placement
            // of its own that points back to the same child.
            auto placement = std::make_unique<TPlacement>();
            placement->Child = child;
            placement->X = 100.0 * p;
            part.PageList[static_cast<std::size_t>(p)].Placements.push_back(std::move(placement));
        }
        part.Settings.SetDefaultPageTime(1000);
        return part;
    }

    // The page positions after each of `steps` run steps (one step per 10 ms tick at 100 %).
    std::vector<double> Positions(TObj& part, int steps) {
        // Starts with the position before the first step, so that index i is the position after i
        // steps and the result holds steps + 1 entries.
        std::vector<double> positions{part.PagePos};
        for (int i = 0; i < steps; ++i) {
            // The call runs the tick as well as counting its steps. Exactly one step per tick is
            // what lets an index stand for 10 ms of run time.
            EXPECT_EQ(StepsOfTick(), 1u);
            positions.push_back(part.PagePos);
        }
        return positions;
    }

    // Both must outlive their stay in the platform slots, which the constructor and destructor
    // above see to.
    CommandQueue queue;
    FakeSharing sharing;
};

TEST_F(PageTest, RepeatingAnimationPassesEachPageAfterItsTimeAndStartsAgain) {
    TObj& part = PagedPart(3);
    part.Settings.AnimModeCode() = 1;
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(part, -1, 0, &part);
    const std::vector<double> at = Positions(part, 300);
    // A 1000 ms page takes 100 steps of 0.01, so page 1 is due at index 100 and page 2 at index
    // 200. Bounds instead of exact values leave room for floating-point error.
    EXPECT_LT(at[99], 1.0);
    EXPECT_GE(at[100], 1.0);
    EXPECT_LT(at[199], 2.0);
    EXPECT_GE(at[200], 2.0);
    EXPECT_GT(at[299], 2.9);
    // The last page gets its full time too: three pages make 300 steps, and the wrap lands exactly
    // on 0 with no remainder carried over.
    EXPECT_EQ(at[300], 0.0);
    EXPECT_EQ(part.CurPage, 0);
    EXPECT_EQ(part.Settings.AnimRunning(), 1);  // "animcount" 0 runs without end
}

TEST_F(PageTest, BackAndForthTurnsOnTheLastPageAndIsBackAfterTwiceTheWay) {
    TObj& part = PagedPart(3);
    part.Settings.AnimModeCode() = 2;
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(part, -1, 0, &part);
    const std::vector<double> at = Positions(part, 400);
    EXPECT_GE(at[100], 1.0);
    // The way from 0 to 2 takes 200 steps and the way back 200 more, so the last page is a turning
    // point and not held for a further 100. The tolerance is just over one step of 0.01.
    EXPECT_NEAR(*std::max_element(at.begin(), at.end()), 2.0, 0.011);
    EXPECT_LT(at[250], at[200]);  // on its way back
    EXPECT_GT(at[399], 0.0);
    EXPECT_EQ(at[400], 0.0);
}

TEST_F(PageTest, CountedAnimationStopsAfterItsPassesAndSaysSo) {
    TObj& part = PagedPart(2);
    part.Settings.AnimModeCode() = 1;
    part.Settings.AnimCount() = 2;
    AddHandler(part, 36, part);
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(part, -1, 0, &part);
    // Two passes over two pages of 100 steps each make 400 steps. After 399 the animation must
    // still run; the two steps that follow leave one spare for rounding at the end.
    Positions(part, 399);
    EXPECT_EQ(part.Settings.AnimRunning(), 1);
    Positions(part, 2);
    EXPECT_EQ(part.Settings.AnimRunning(), 0);
    EXPECT_TRUE(engine->AnimatedParts->empty());
    // The wrap between the two passes runs no event 36, or there would be more than two entries.
    EXPECT_EQ(EventsRun(), (std::vector<std::int32_t>{36, 36}));  // the start and the stop
}

TEST_F(PageTest, PausedRootStandsStillWhileAChildAnimates) {
    TObj& part = PagedPart(3);
    // The board needs a second page, or its standing still would prove nothing about the pause.
    board->InsertPage(1, "2", -1);
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(*board, -1, 0, board.get());
    engine->StartAnimation(part, -1, 0, &part);
    engine->Paused = true;
    // Steps the animations directly, so the result does not depend on how many steps a paused tick
    // takes. Fifty steps of 0.01 bring the child to 0.5.
    for (int i = 0; i < 50; ++i) engine->AdvanceAnimations();
    EXPECT_EQ(board->PagePos, 0.0);
    EXPECT_NEAR(part.PagePos, 0.5, 1e-9);
}

TEST_F(PageTest, PageMessagesOnPageTwo) {
    struct Case {
        const char* text;
        double at;     // the page position at once
        double after;  // and after 200 steps
        bool gliding;
    };
    // A sign makes the number relative to the current position, and a decimal point makes the move
    // a jump instead of a glide. Unsigned numbers are zero-based positions, not page names: "3"
    // ends at position 3, the page named "4". "send" and "Quit!" show that commands must match
    // exactly, case included.
    const Case cases[] = {
        {"+1", 2, 3, true},                                                                         // glides
        {"-1", 2, 1, true},    {"+0.5", 2.5, 2.5, false}, {"3", 2, 3, true}, {"3.0", 3, 3, false},  // jumps
        {"send", 2, 2, false}, {"Quit!", 2, 2, false},
    };
    TObj& part = PagedPart(4);
    engine->BeginRun(*board);
    FirstLoopTick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts each case back on position 2, since the case before may have left the part
        // elsewhere.
        part.ChangePagePos(nullptr, -1, 2.0);
        engine->RunPartMessage(part, c.text);
        EXPECT_EQ(part.PagePos, c.at);
        EXPECT_EQ(part.Settings.GlideRunning() != 0, c.gliding);
        // 200 steps are twice the time of one page, so a glide over one page has ended and the
        // position must also hold afterwards.
        Positions(part, 200);
        EXPECT_NEAR(part.PagePos, c.after, 1e-9);
        EXPECT_EQ(part.Settings.GlideRunning(), 0);
    }
    EXPECT_TRUE(sharing.requests.empty());
    EXPECT_TRUE(queue.posted.empty());
}

TEST_F(PageTest, PageMessageDuringAnAnimationOnlyStopsIt) {
    TObj& part = PagedPart(4);
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(part, -1, 0, &part);
    Positions(part, 10);
    // On a part at rest this text jumps to position 3. Here it is used up by the stop, and the
    // part stays at the 0.1 that ten steps reached.
    engine->RunPartMessage(part, "3.0");
    EXPECT_EQ(part.Settings.AnimRunning(), 0);
    EXPECT_NEAR(part.PagePos, 0.1, 1e-9);
}

TEST_F(PageTest, TwoQuitMessagesQueueOneCommand) {
    TObj& part = PagedPart(2);
    engine->BeginRun(*board);
    engine->RunPartMessage(part, "Quit");
    engine->RunPartMessage(part, "Quit");
    // The second message finds code 10 still in the queue through CountQueuedCommands and posts
    // nothing.
    EXPECT_EQ(queue.posted, std::vector<std::int32_t>{10});
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

TEST_F(PageTest, QuitWhileTheBoardIsSharedNeedsTheUsersYes) {
    TObj& part = PagedPart(2);
    sharing.sharing = true;
    engine->BeginRun(*board);
    // 7 answers no and 6 answers yes. The answer has to be set before the message runs, because
    // the box is answered within that call.
    ui.boxes.Answer(7);
    engine->RunPartMessage(part, "Quit");
    EXPECT_TRUE(queue.posted.empty());
    ui.boxes.Answer(6);
    engine->RunPartMessage(part, "Quit");
    EXPECT_EQ(queue.posted, std::vector<std::int32_t>{10});
    // Each message asks anew; the earlier no is not remembered.
    EXPECT_EQ(ui.boxes.Shown().size(), 2u);
}

TEST_F(PageTest, SharingRequestsGoToKnownPeersAndOthersOnlyWithTheUsersYes) {
    TObj& part = PagedPart(2);
    engine->BeginRun(*board);
    engine->RunPartMessage(part, "Send");
    engine->RunPartMessage(part, "Recive,10.0.0.5:4000");
    engine->RunPartMessage(part, "Connect,10.0.0.5:4000");
    // The message text reaches the sharing whole, command word included. "Send" without an address
    // is accepted as well.
    EXPECT_EQ(sharing.requests, (std::vector<std::string>{"send Send", "receive Recive,10.0.0.5:4000",
                                                          "connect Connect,10.0.0.5:4000"}));
    EXPECT_TRUE(ui.boxes.Shown().empty());

    // A peer the sharing does not know: the user is asked ("No" the default), and a no stops it.
    sharing.known = false;
    sharing.requests.clear();
    ui.boxes.Answer(7);
    engine->RunPartMessage(part, "Connect,203.0.113.9:80");
    EXPECT_TRUE(sharing.requests.empty());
    ui.boxes.Answer(6);
    engine->RunPartMessage(part, "Send,203.0.113.9:80");
    EXPECT_EQ(sharing.requests, std::vector<std::string>{"send Send,203.0.113.9:80"});
    // An assertion that ends the test on failure, because the next lines index into the recorded
    // boxes.
    ASSERT_EQ(ui.boxes.Shown().size(), 2u);
    EXPECT_NE(ui.boxes.Texts()[0].find("203.0.113.9:80"), std::string::npos);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);

    // A peer text that does not read as address:port reaches nobody, unasked.
    sharing.requests.clear();
    // A comma in place of the colon, an empty address and a port with a letter in it. The peer is
    // still unknown here, so the unchanged box count shows that the text is refused before the
    // question would come up.
    for (const char* text : {"Send,203.0.113.9,80", "Recive,:80", "Connect,203.0.113.9:8x"})
        engine->RunPartMessage(part, text);
    EXPECT_TRUE(sharing.requests.empty());
    EXPECT_EQ(ui.boxes.Shown().size(), 2u);
}

TEST_F(PageTest, ExportRunAdvancesToWholeStepsAndGivesTheLiveRunBack) {
    TObj& part = PagedPart(3);
    board->InsertPage(1, "2", -1);
    board->Settings.DispAnim() = 1;
    board->Settings.LoopAnim() = 1;
    board->Settings.StepAnim() = 0;
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(part, -1, 0, &part);
    Positions(part, 25);
    // Set only after the 25 ticks, since Positions expects one step per tick. Both values differ
    // from a plain run, so the checks at the end can tell restored from reset.
    engine->RunSpeed = 40;
    engine->Paused = true;
    const std::uint32_t liveTime = engine->SimTime;
    const double livePos = part.PagePos;
    // Copies the list itself, not the pointer to it, so that changes during the export cannot
    // alter the expected value.
    std::vector<TObj*> liveAnimated = *engine->AnimatedParts;

    engine->BeginExportRun(part, 0.0);
    // The export was begun on a part, yet its root is the board that holds the part.
    EXPECT_EQ(engine->ExportRoot, board.get());
    EXPECT_EQ(engine->SimTime, 0u);
    EXPECT_EQ(board->Settings.StepAnim(), 1);
    engine->AdvanceExportRun(995);
    // SimTime counts steps, not milliseconds: 995 ms hold 99 whole steps of 10 ms, and the
    // remaining 5 ms do not count. The live run's pause and its speed of 40 do not slow the
    // export.
    EXPECT_EQ(engine->SimTime, 99u);
    // A second begin within the same export keeps the live state it saved first.
    engine->BeginExportRun(*board, 0.0);
    engine->AdvanceExportRun(1000);
    EXPECT_EQ(engine->SimTime, 100u);
    engine->EndExportRun();

    EXPECT_FALSE(engine->ExportRunning);
    // Had the second begin saved again, the export's own values would come back here, such as 99
    // for SimTime and 1 for StepAnim.
    EXPECT_EQ(engine->SimTime, liveTime);
    EXPECT_TRUE(engine->Paused);
    EXPECT_EQ(engine->RunSpeed, 40);
    EXPECT_EQ(engine->Root, board.get());
    EXPECT_EQ(*engine->AnimatedParts, liveAnimated);
    EXPECT_EQ(part.PagePos, livePos);
    EXPECT_EQ(board->Settings.DispAnim(), 1);
    EXPECT_EQ(board->Settings.LoopAnim(), 1);
    EXPECT_EQ(board->Settings.StepAnim(), 0);
    engine->EndExportRun();  // a second end does nothing
    EXPECT_EQ(engine->SimTime, liveTime);
}

TEST_F(PageTest, GotoTheCurrentPositionDuringAGlideCancelsIt) {
    TObj& part = PagedPart(3);
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->GotoPage(part, 2);
    Positions(part, 30);
    // Without a glide under way the next call would have nothing to cancel and the test would pass
    // for the wrong reason.
    ASSERT_NE(part.Settings.GlideRunning(), 0);
    engine->GotoPage(part, part.PagePos);
    EXPECT_EQ(part.Settings.GlideRunning(), 0);
    EXPECT_TRUE(engine->AnimatedParts->empty());
    const double stopped = part.PagePos;
    // Further ticks show that the part really rests and that not just its flag was cleared.
    Positions(part, 10);
    EXPECT_EQ(part.PagePos, stopped);
}

// A backward glide that arrives in the step that would take it below the first page stays at its
// target: only a glide still under way goes round to the last page.
TEST_F(PageTest, ABackwardGlideThatArrivesDoesNotGoRoundToTheLastPage) {
    TObj& part = PagedPart(3);
    // Page 0 now lasts a single 10 ms step, so one step covers a whole page: the way from 0.5 to
    // -0.5 is done in the first step, which is also the one that crosses below page 0.
    part.SetPageTime(0, 10);
    engine->BeginRun(*board);
    FirstLoopTick();
    part.SetPagePosQuiet(0.5);
    engine->GotoPage(part, -0.5);
    Positions(part, 1);
    EXPECT_EQ(part.Settings.GlideRunning(), 0) << "the glide did not arrive";
    // Going round on three pages would add 3 and give about 2.5, well above this bound.
    EXPECT_LT(part.PagePos, 1.0) << "the glide went round to the last page";
}

TEST_F(PageTest, RebuiltStepListsEqualThoseOfTheRunStart) {
    TObj& part = PagedPart(2);
    // The order of the handlers matters: the step events are the first and the fourth added, with
    // others between them, so the lists must pick by event and keep the order.
    AddHandler(*board, TSimMainF::StepEvent, part);
    AddHandler(*board, 4, part);
    AddHandler(*board, TSimMainF::DateEvent, part);
    AddHandler(*board, TSimMainF::StepEvent, part);
    AddHandler(*board, TSimMainF::SecondEvent, part);
    engine->BeginRun(*board);
    const std::vector<std::int32_t> steps = *engine->StepHandlers, seconds = *engine->SecondHandlers,
                                    dates = *engine->DateHandlers;
    // The entries are offsets, not handler numbers: the fourth handler starts at 9, which is three
    // places for each of the three before it.
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 9}));
    // The rebuild meets three states: a list that does not exist, one that is empty, and the
    // seconds list still filled, which must not end up with its entries twice.
    engine->StepHandlers.reset();
    engine->DateHandlers->clear();
    engine->RebuildTimedEventLists();
    EXPECT_EQ(*engine->StepHandlers, steps);
    EXPECT_EQ(*engine->SecondHandlers, seconds);
    EXPECT_EQ(*engine->DateHandlers, dates);
}

TEST_F(PageTest, DeletionQueuedDuringAnExportWaitsForTheLiveRun) {
    TObj& a = AddPart("A");
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->BeginExportRun(*board, 0);
    // The part leaves the tree first and is then handed to the queue, which has to keep it through
    // the export's ten steps.
    engine->DeferObjectDelete(board->DetachChild(&a), nullptr);
    engine->AdvanceExportRun(100);
    // Dropping the queue would lose the part without the window and the tree letting go of it.
    EXPECT_TRUE(engine->HasDeferredOps());
    engine->EndExportRun();
    // The first tick of the live run works off the queue.
    FirstLoopTick();
    EXPECT_FALSE(engine->HasDeferredOps());
}

// A picture-like part that fills its box with the colour in its text ("#RRGGBB" as a number).
struct FillData final : TKindData {
    explicit FillData(TObj& owner) : TKindData(owner) {}
    // Walks the pixels of the image and maps each back into the part's own frame, so a turned or
    // scaled box is filled without gaps.
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& t, std::int32_t, double, double,
              TObj*) override {
        // Reads the text as bare hex digits: "FFFF0000" gives 0xFFFF0000. std::stoul throws when
        // the text does not start with a number, so a leading "#" is not accepted.
        const auto colour = static_cast<std::uint32_t>(std::stoul(Owner().Text, nullptr, 16));
        const IntRect box = CentredRect(Owner().Width, Owner().Height);
        const IntRect area = Intersect(clip, image.PlaceRect);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const double lx = t.InverseX(x, y), ly = t.InverseY(x, y);
                // Left and top edges belong to the box, right and bottom ones do not, so boxes
                // side by side share no pixel.
                if (lx < box.left || lx >= box.right || ly < box.top || ly >= box.bottom) continue;
                // The loop runs in the coordinates of PlaceRect, while rows and columns of the
                // buffer count from 0.
                image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left] = colour;
            }
    }
};

// A part's own page hook (a sound starting, a recording playing) runs when an animation brings
// the part to a new page.
TEST_F(PageTest, AnAnimationRunsThePageHookOfEachPageItReaches) {
    RegisterKindData(KindSound, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<PageHookSpy>(owner);
    });
    // The list is static and would otherwise still hold pages from an earlier use.
    PageHookSpy::pages.clear();
    TObj& sound = AddPart("Sound");
    sound.ChangeKind(KindSound, nullptr);
    sound.InsertPage(1, "PLAY", -1);
    sound.Settings.AnimModeCode() = 1;  // pages of 1000 ms, over and over
    engine->BeginRun(*board);
    FirstLoopTick();
    engine->StartAnimation(sound, -1, 0, &sound);
    for (int i = 0; i < 250; ++i) StepsOfTick();
    // Page 1 is reached after 100 steps and page 0 again after 200; the next change would come at
    // 300, beyond the 250 run here. The page the animation starts on is not reported.
    EXPECT_EQ(PageHookSpy::pages, (std::vector<std::int32_t>{1, 0}));
    // The registration is not tied to the fixture and has to be undone by hand. The checks above
    // do not end the test on failure, so this line is still reached.
    UnregisterKindData(KindSound);
}

TEST_F(PageTest, HeadlessRunOfAnAnimatedPartRendersEachPageInTurn) {
    RegisterKindData(KindDraw, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<FillData>(owner);
    });
    board->Width = 20;
    board->Height = 10;
    // A slide show: one full-size coloured picture on each of its three pages.
    TObj& slides = AddPart("Slides");
    slides.Width = 20;
    slides.Height = 10;
    slides.InsertPage(1, "2", -1);
    slides.InsertPage(2, "3", -1);
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (std::int32_t p = 0; p < 3; ++p) {
        // The last argument is the page the picture stands on, so each page shows just one colour.
        TObj* picture = new TObj(&slides, "Pic" + std::to_string(p), KindDraw, p);
        picture->Width = 20;
        picture->Height = 10;
        char text[16];
        std::snprintf(text, sizeof text, "%08X", colours[p]);
        picture->Text = text;
    }
    slides.Settings.SetDefaultPageTime(1000);
    slides.Settings.AnimModeCode() = 1;
    // Nothing here calls StartAnimation: these settings make the run start the animation by
    // itself.
    slides.Settings.LoopAnim() = 1;
    slides.Settings.StepAnim() = 1;
    engine->BeginRun(*board);
    FirstLoopTick();
    std::vector<std::uint32_t> shown;
    // Renders at steps 0, 100, 200 and 300, before the tick of that round. The last round only
    // renders, so 300 ticks run in all.
    for (int step = 0; step <= 300; ++step) {
        if (step % 100 == 0) {
            TImg frame(20, 10);
            // White is none of the three colours, so a page that draws nothing shows up in the
            // comparison.
            frame.Fill(0xFFFFFFFF);
            board->RenderPage(board.get(), frame, -1, 1, 1);
            // One pixel in the middle is enough, as each picture fills the whole 20 x 10 frame.
            shown.push_back(frame.Row(5)[10]);
        }
        if (step < 300) StepsOfTick();
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{colours[0], colours[1], colours[2], colours[0]}));
    UnregisterKindData(KindDraw);
}

}  // namespace
}  // namespace tallisk::test
