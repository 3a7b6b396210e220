// Undo and redo through the change hub: operations made of entries of one run tick, the history's
// size limit, the layer exchange, and strokes undone on the pages they were drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DrawingHubEnv.h"
#include "PageHookSpy.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "recording/RecCapture.h"
#include "recording/RecHistory.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

class UndoTest : public HubEnv {
protected:
    UndoTest() { sharing.on = false; }

    // One user operation in one run tick: the part moves and turns.
    void MovePart(double x, double y, double angle) {
        ++engine.SimTime;
        const double oldX = part->X, oldY = part->Y, oldAngle = part->Angle;
        part->X = x;
        Hub().NotifyPropertyChanged(*part, 2, nullptr, &oldX, -1);
        part->Y = y;
        Hub().NotifyPropertyChanged(*part, 3, nullptr, &oldY, -1);
        part->Angle = angle;
        Hub().NotifyPropertyChanged(*part, 5, nullptr, &oldAngle, -1);
        Hub().EndUndoStep();
    }

    TSimMainF engine;
};

TEST_F(UndoTest, ThreeEntriesOfOneTickAreOneOperation) {
    MovePart(10, 20, 1);
    MovePart(30, 40, 2);
    ASSERT_EQ(StoredCount(), 6u);
    Step(true);
    EXPECT_EQ(part->X, 10);
    EXPECT_EQ(part->Y, 20);
    EXPECT_EQ(part->Angle, 1);
    EXPECT_EQ(Hub().GetUndoPosition(), 9);
    Step(true);
    EXPECT_EQ(part->X, 0);
    EXPECT_EQ(part->Y, 0);
    EXPECT_EQ(part->Angle, 0);
    EXPECT_EQ(Hub().GetUndoPosition(), 0);
    // The steps' own changes never enter the history.
    EXPECT_EQ(StoredCount(), 6u);
    Step(false);
    EXPECT_EQ(part->X, 10);
    EXPECT_EQ(part->Angle, 1);
    Step(false);
    EXPECT_EQ(part->X, 30);
    EXPECT_EQ(part->Y, 40);
    EXPECT_EQ(part->Angle, 2);
    EXPECT_EQ(Hub().PendingRequest(), TChangeHub::NoRequest);
}

TEST_F(UndoTest, TwoRequestsBeforeATickUndoOneOperationAndRememberingKeepsTheRequest) {
    MovePart(10, 0, 0);
    MovePart(20, 0, 0);
    Hub().RequestUndo();
    Hub().RequestUndo();
    Hub().RequestGoto(TCommToKXLinkF::RememberPosition);
    EXPECT_EQ(Hub().PendingRequest(), TCommToKXLinkF::RequestUndoStep);
    EXPECT_EQ(Hub().RememberedPosition(), 18) << "a word index: six entries";
    Hub().DispatchUndoRequest();
    EXPECT_EQ(part->X, 10);
}

// A page turned back or forward by the history freezes nothing of what lies behind the board: the
// board's page road asks for its snapshot as for any page turn, and the request is refused while
// the step runs.  The person's own turns are frozen, and the switch is left as the step found it.
TEST_F(UndoTest, HistoryStepsFreezeNoPageBehindTheBoard) {
    struct FreezingPage final : TKindData {
        explicit FreezingPage(TObj& owner) : TKindData(owner) {}
        void OnPageChanged(TObj* /*sender*/) override { RecordingPageSnapshots().MakePageSnapshot(-1, nullptr); }
    };
    RegisterKindData(KindSound,
                     [](TObj& owner) -> std::unique_ptr<TKindData> { return std::make_unique<FreezingPage>(owner); });
    TObj* paged = new TObj(root.get(), "s", KindSound, 0);
    paged->InsertPage(1, "2", -1);
    for (const bool suppressedBefore : {false, true}) {
        SCOPED_TRACE(suppressedBefore);
        snapshots.suppressed = false;
        snapshots.requests.clear();
        ++engine.SimTime;
        paged->ChangePagePos(nullptr, -1, paged->CurPage == 0 ? 1 : 0);
        Hub().EndUndoStep();
        snapshots.suppressed = suppressedBefore;
        Step(true);
        Step(false);
        ASSERT_EQ(snapshots.requests.size(), 3u);
        EXPECT_FALSE(snapshots.requests[0].suppressed) << "the person's own turn";
        EXPECT_TRUE(snapshots.requests[1].suppressed) << "undo";
        EXPECT_TRUE(snapshots.requests[2].suppressed) << "redo";
        EXPECT_EQ(snapshots.suppressed, suppressedBefore);
    }
    UnregisterKindData(KindSound);
}

// Undoing a page turn turns the page back as a page change: the part's page hook runs (the
// board's drawing layer follows its page the same way).
TEST_F(UndoTest, UndoingAPageTurnRunsThePageHook) {
    RegisterKindData(KindSound, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<PageHookSpy>(owner);
    });
    PageHookSpy::pages.clear();
    TObj* paged = new TObj(root.get(), "s", KindSound, 0);
    paged->InsertPage(1, "2", -1);
    ++engine.SimTime;
    paged->ChangePagePos(nullptr, -1, 1);
    Hub().EndUndoStep();
    Step(true);
    EXPECT_EQ(paged->CurPage, 0);
    EXPECT_EQ(PageHookSpy::pages, (std::vector<std::int32_t>{1, 0}));
    Step(false);
    EXPECT_EQ(paged->CurPage, 1);
    EXPECT_EQ(PageHookSpy::pages, (std::vector<std::int32_t>{1, 0, 1}));
    UnregisterKindData(KindSound);
}

// The count that tells the main window whether the board changed since it was opened or saved:
// every change and every step back or forward counts; clearing the history does not take it back.
TEST_F(UndoTest, EveryChangeAndStepCountsForTheBoardsChangedState) {
    const std::uint64_t start = Hub().ChangeCount();
    MovePart(10, 20, 1);
    const std::uint64_t changed = Hub().ChangeCount();
    EXPECT_GT(changed, start);
    Step(true);
    EXPECT_GT(Hub().ChangeCount(), changed);
    const std::uint64_t undone = Hub().ChangeCount();
    Step(true);  // nothing left to undo
    EXPECT_EQ(Hub().ChangeCount(), undone);
    Hub().ClearUndoHistory();
    EXPECT_EQ(Hub().ChangeCount(), undone);
}

TEST_F(UndoTest, ANewChangeAfterAnUndoDropsTheRedoBranch) {
    MovePart(10, 0, 0);
    MovePart(20, 0, 0);
    Step(true);
    MovePart(50, 0, 0);
    EXPECT_EQ(StoredCount(), 6u);
    Step(false);
    EXPECT_EQ(part->X, 50);
}

TEST_F(UndoTest, ReachingTheLimitKeepsTheNewerHalf) {
    TRecObjData& h = History();
    // Entries of separate ticks, each an immediate number: 99,999 entries, one short of the limit.
    for (std::int32_t i = 0; i < HistoryWordLimit / 3 - 1; ++i)
        h.events.insert(h.events.end(), {RecBoardTarget, NoPage << 8 | 2, RecImmediateWord(i % 1000)});
    h.historyPos = static_cast<std::int32_t>(h.events.size());
    const std::int32_t before = h.historyPos;
    MovePart(1, 0, 0);  // three more entries: the first one reaches 300,000 words
    EXPECT_LT(h.events.size(), static_cast<std::size_t>(HistoryWordLimit));
    EXPECT_EQ(h.historyPos, before + 9 - (HistoryWordLimit - HistoryWordsKept));
    EXPECT_EQ(h.events.size(), static_cast<std::size_t>(h.historyPos));
    Step(true);
    EXPECT_EQ(part->X, 0);
}

TEST_F(UndoTest, ClearingTheHistoryLeavesNothingToUndo) {
    MovePart(10, 0, 0);
    Hub().ClearUndoHistory();
    EXPECT_EQ(StoredCount(), 0u);
    Step(true);
    EXPECT_EQ(part->X, 10);
}

// The windows that show a part's settings, as the part editors take the hub's word.
class NotedEditors final : public TRecordingEditorsNone {
public:
    void SettingsApplied(TObj& part) override { refreshed.push_back(&part); }
    std::vector<TObj*> refreshed;
};

TEST_F(UndoTest, AnUndoneAndRedoneSettingsChangeTellsTheEditorWindows) {
    NotedEditors editors;
    platform::SlotOf<TRecordingEditors>().installed = &editors;
    ++engine.SimTime;
    Hub().RecordObjInfoUndo(*part, nullptr);
    part->Settings.SetAnimMinWait(125);
    Hub().NotifyObjInfoChanged(*part, nullptr);
    Hub().EndUndoStep();
    ASSERT_TRUE(editors.refreshed.empty()) << "the user's own change needs no refresh";
    Step(true);
    EXPECT_EQ(part->Settings.AnimMinWait(), 0);
    Step(false);
    EXPECT_EQ(part->Settings.AnimMinWait(), 125);
    EXPECT_EQ(editors.refreshed, (std::vector<TObj*>{part, part}));
    platform::SlotOf<TRecordingEditors>().installed = nullptr;
}

// The drawing engine on the shown board, with the hub installed as the program installs it.
// The board's child named "p", or null.
TObj* FindP(TObj& board) {
    for (const auto& c : board.Children)
        if (c->Name == "p") return c.get();
    return nullptr;
}

TEST_F(UndoTest, AWholePartEntryAddsRemovesAndAddsThePartAgain) {
    const auto find = [this] { return FindP(*root); };
    part->X = 42;
    TRecArrayData blob;
    blob.CapturePart(nullptr, part);
    blob.pageId = root->GetPageId(root->CurPage);
    part->RemoveFromParent(-1, Hub().UndoPart());
    ASSERT_EQ(find(), nullptr);

    EXPECT_EQ(blob.SwapPart(*root, Hub().UndoPart()), 1);
    ASSERT_NE(find(), nullptr) << "the saved part joins its parent again";
    EXPECT_EQ(find()->X, 42);
    EXPECT_NE(find()->FindPlacement(root->CurPage), nullptr);

    blob.SwapPart(*root, Hub().UndoPart());
    EXPECT_EQ(find(), nullptr) << "the refilled entry removes what it added";

    blob.SwapPart(*root, Hub().UndoPart());
    ASSERT_NE(find(), nullptr);
    EXPECT_EQ(find()->X, 42);
}

TEST_F(UndoTest, AWholePartEntryReplacesThePartWithTheSavedOne) {
    part->X = 7;
    TRecArrayData blob;
    blob.CapturePart(nullptr, part);
    blob.pageId = root->GetPageId(root->CurPage);
    part->X = 99;
    blob.SwapPart(*root, Hub().UndoPart());
    ASSERT_EQ(root->Children.size(), 2u) << "rec and p";
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 7);
    blob.SwapPart(*root, Hub().UndoPart());
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 99) << "the refilled entry gives back the part it replaced";
}

// A part replaced in one user operation, as the conversions and editors report it: undo gives the
// part as it was, redo the part it became.
TEST_F(UndoTest, UndoOfAReplacedPartGivesThePartAsItWasAndRedoAsItBecame) {
    part->X = 7;
    part->Text = "typed";
    const auto before = std::make_unique<TObj>(nullptr, *part, false, -1);
    part->X = 99;
    part->Text = "converted";
    ++engine.SimTime;
    Hub().NotifyObjReplaced(before.get(), part, -1, nullptr);
    Hub().EndUndoStep();

    Step(true);
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 7);
    EXPECT_EQ(FindP(*root)->Text, "typed") << "one undo brings the old part back";
    EXPECT_NE(FindP(*root)->FindPlacement(root->CurPage), nullptr);
    Step(false);
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 99);
    EXPECT_EQ(FindP(*root)->Text, "converted");
}

TEST_F(UndoTest, UndoOfAnAddedPartRemovesItAndRedoAddsItAgain) {
    part->X = 42;
    ++engine.SimTime;
    Hub().NotifyObjReplaced(nullptr, part, -1, nullptr);
    Hub().EndUndoStep();
    Step(true);
    EXPECT_EQ(FindP(*root), nullptr);
    Step(false);
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 42);
}

// A picture painted into the board (the background drawing of a part, the eraser's clearing):
// undo gives the picture from before, redo the painted one again, as often as asked.
TEST_F(UndoTest, UndoAndRedoOfTheBoardsPictureGiveEachPictureBack) {
    struct ImageKind {
        ImageKind() { RegisterImageKind(); }
        ~ImageKind() {
            UnregisterKindData(KindImage);
            UnregisterKindData(KindImage8);
        }
    } imageKind;
    root->ChangeKind(KindImage, nullptr);
    root->SetSize(16, 8, nullptr);
    // The pictures are stored as JPEG: a colour comes back within a few steps of each channel.
    const auto picture = [](std::uint32_t colour) {
        TImg image(16, 8);
        image.Fill(colour);
        for (std::int32_t y = 0; y < 8; ++y) image.Row(y)[0] = 0xFF808080u;
        return image;
    };
    const auto shows = [this](std::uint32_t colour) {
        std::unique_ptr<TImg> page = root->KindData->ReadPageImage(0, root->Width, root->Height);
        if (!page) return false;
        const std::uint32_t p = page->Row(4)[10];
        for (const std::uint32_t shift : {0u, 8u, 16u, 24u})
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) >
                8)
                return false;
        return true;
    };
    constexpr std::uint32_t kBlank = 0xFFF0F0F0u, kPainted = 0xFF20A040u;
    root->KindData->SetPageImage(0, picture(kBlank), nullptr);
    ++engine.SimTime;
    const TImg before = picture(kBlank);
    root->KindData->SetPageImage(0, picture(kPainted), nullptr);
    Hub().NotifyObjImageChanged(*root, picture(kPainted), 0, nullptr, &before);
    Hub().EndUndoStep();
    ASSERT_TRUE(shows(kPainted));

    for (int round = 0; round < 2; ++round) {
        Step(true);
        EXPECT_TRUE(shows(kBlank)) << "undo, round " << round;
        Step(false);
        EXPECT_TRUE(shows(kPainted)) << "redo, round " << round;
    }
}

TEST_F(UndoTest, ASharedReplacementSendsThePartAsItBecame) {
    sharing.on = true;
    part->X = 7;
    const auto before = std::make_unique<TObj>(nullptr, *part, false, -1);
    part->X = 99;
    Hub().NotifyObjReplaced(before.get(), part, -1, nullptr);
    ASSERT_GT(SentCount(), 0u);
    // A peer whose board still holds the old part gets the new one from the sent entry.
    part->X = 7;
    Rec(*send).blobs.back()->ApplyPart(*root, root->GetPageId(root->CurPage), nullptr);
    ASSERT_NE(FindP(*root), nullptr);
    EXPECT_EQ(FindP(*root)->X, 99);
}

class StrokeUndoTest : public DrawingHubEnv {
protected:
    StrokeUndoTest() { sharing.on = false; }
};

TEST_F(StrokeUndoTest, UndoAndRedoOfAStroke) {
    DrawStroke(20);
    const std::vector<std::uint8_t> first = Layer(0);
    ASSERT_GT(Ink(first), 0);
    DrawStroke(50);
    ASSERT_GT(Ink(Layer(0)), Ink(first));
    EXPECT_TRUE(dm.CanUndo);
    Step(true);
    EXPECT_EQ(Layer(0), first);
    EXPECT_TRUE(dm.CanRedo);
    Step(true);
    EXPECT_EQ(Ink(Layer(0)), 0);
    EXPECT_FALSE(dm.CanUndo);
    Step(false);
    EXPECT_EQ(Layer(0), first);
}

// A slow machine runs fewer ticks: a second stroke may come before the next one.
TEST_F(StrokeUndoTest, StrokesOfOneTickAreStillUndoneOneAtATime) {
    DrawStroke(20);
    const std::vector<std::uint8_t> first = Layer(0);
    DrawStroke(50, true);
    ASSERT_GT(Ink(Layer(0)), Ink(first));
    Step(true);
    EXPECT_EQ(Layer(0), first) << "the first stroke went with the second";
    Step(true);
    EXPECT_EQ(Ink(Layer(0)), 0);
    Step(false);
    EXPECT_EQ(Layer(0), first) << "the redo brought more than the first stroke back";
}

TEST_F(StrokeUndoTest, StrokesAreUndoneOnThePagesTheyWereDrawnOn) {
    DrawStroke(20);
    ShowPage(1);
    DrawStroke(40);
    ASSERT_GT(Ink(Layer(1)), 0);
    ShowPage(0);
    ASSERT_GT(Ink(Layer(0)), 0);
    Step(true);
    Step(true);
    EXPECT_EQ(Ink(Layer(0)), 0);
    EXPECT_EQ(Ink(Layer(1)), 0);
}

TEST_F(StrokeUndoTest, AnExchangeSwapsTheBlobWithTheLayerAndFlipsItsHeaderBit) {
    DrawStroke(20);
    TRecObjData& h = History();
    ASSERT_EQ(h.blobs.size(), 1u);
    TRecArrayData& blob = *h.blobs[0];
    ASSERT_TRUE(blob.ranges && blob.ranges->size() >= 2);
    const std::int32_t header = (*blob.ranges)[1];
    // The blob holds the pixels from before the stroke: an exchange takes the stroke away and keeps
    // it in the blob, the next one puts it back.
    const std::vector<std::uint8_t> drawn = Layer(0);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ((*blob.ranges)[1], header ^ 0x200);
    EXPECT_EQ(Ink(Layer(0)), 0);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ((*blob.ranges)[1], header);
    EXPECT_EQ(Layer(0), drawn);
    // Applied, then exchanged twice: the layer is as the apply left it.
    ApplyLayerDiff(h, 0, blob);
    const std::vector<std::uint8_t> applied = Layer(0);
    EXPECT_EQ(Ink(applied), 0);
    ExchangeLayerDiff(h, 0, blob);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ(Layer(0), applied);
    EXPECT_EQ((*blob.ranges)[1], header);
}

// Inserting, moving and deleting pages that carry drawings: undo and redo give every page its
// own layer back, in the order and on the page the board had.
class PageListUndoTest : public StrokeUndoTest {
protected:
    PageListUndoTest() {
        while (root->PageCount() < 3) root->InsertPage(root->PageCount(), "", -1);
        root->AssignPageIds();
        for (std::int32_t page = 0; page < 3; ++page) {
            ShowPage(page);
            DrawStroke(10 + 20 * page);
        }
        ShowPage(1);
        Hub().ClearUndoHistory();
    }

    struct Board {
        std::vector<std::int32_t> ids;
        std::vector<std::vector<std::uint8_t>> layers;
        std::int32_t current = 0;
        bool operator==(const Board&) const = default;
        friend void PrintTo(const Board& b, std::ostream* os) {
            for (std::size_t i = 0; i < b.ids.size(); ++i)
                *os << b.ids[i] << ":"
                    << std::count_if(b.layers[i].begin(), b.layers[i].end(),
                                     [](std::uint8_t v) { return v >= 64; })
                    << " ";
            *os << "at " << b.current;
        }
    };
    Board Look() {
        Board b;
        dm.FlushLayers();
        for (std::int32_t page = 0; page < root->PageCount(); ++page) {
            b.ids.push_back(root->GetPageId(page));
            b.layers.push_back(Layer(page));
        }
        b.current = root->CurPage;
        // No layer stream is left behind past the last page.
        EXPECT_FALSE(root->PFile->HasFile("DrawData." + std::to_string(root->PageCount())));
        return b;
    }
};

TEST_F(PageListUndoTest, InsertMoveAndDeleteAreUndoneAndRedoneWithTheirLayers) {
    struct Case {
        const char* name;
        std::function<void()> operation;
        std::int32_t pagesAfter;
    };
    const Case cases[] = {
        {"insert a blank page after page 1", [this] { dm.InsertBoardPage(nullptr, false, true); }, 4},
        {"insert a copy of page 1", [this] { dm.InsertBoardPage(nullptr, true, false); }, 4},
        {"move page 1 to the end", [this] { dm.MoveBoardPage(true, 2); }, 3},
        {"move page 1 to the front", [this] { dm.MoveBoardPage(false, 0); }, 3},
        {"delete page 1", [this] { dm.RemoveBoardPage(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPage(1);
        const Board before = Look();
        ASSERT_EQ(before.ids.size(), 3u);
        for (const auto& layer : before.layers) ASSERT_GT(Ink(layer), 0);
        ++engine.SimTime;
        c.operation();
        const Board after = Look();
        ASSERT_EQ(root->PageCount(), c.pagesAfter);
        ASSERT_NE(after, before);
        Step(true);
        EXPECT_EQ(Look(), before);
        Step(false);
        EXPECT_EQ(Look(), after);
        Step(true);
        EXPECT_EQ(Look(), before);
        Hub().ClearUndoHistory();
    }
}

TEST_F(PageListUndoTest, ABlobThatDoesNotHoldAChangeLeavesThePagesAlone) {
    const Board before = Look();
    const std::string existing = std::to_string(before.ids[0]);
    const std::string current = std::to_string(before.ids[static_cast<std::size_t>(before.current)]);
    const struct {
        const char* name;
        std::string text;
        std::int32_t total;  // the first range word; 0: as written
    } cases[] = {
        {"two fields", "5,7", 0},
        {"an insertion of a page that is there", "1048575," + existing + "," + current + "," + existing, 0},
        {"ranges beyond the payload", "1048575,77,0", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecArrayData blob;
        blob.Clear();
        blob.kind = BlobPageList;
        blob.FinishWithText(c.text, 0, false);
        if (c.total) (*blob.ranges)[0] = c.total;
        blob.SwapPageList(*root, Hub().UndoPart(), true);
        EXPECT_EQ(Look(), before);
    }
}

TEST_F(PageListUndoTest, APeersBlobIsAppliedAsItStands) {
    // The order with page 2 first, as a peer that moved it would send it.
    TRecArrayData blob;
    const Board before = Look();
    ShowPage(2);
    dm.MoveBoardPage(false, 0);
    blob.CapturePageList(*root, before.ids[2], before.ids[0]);
    std::string text;
    ASSERT_TRUE(blob.TrailingText(text));
    Step(true);
    ASSERT_EQ(Look().ids, before.ids);
    blob.SwapPageList(*root, receive.get(), false);
    std::string after;
    ASSERT_TRUE(blob.TrailingText(after));
    EXPECT_EQ(after, text) << "a peer's blob is not refilled";
    const Board moved = Look();
    EXPECT_EQ(moved.ids, (std::vector<std::int32_t>{before.ids[2], before.ids[0], before.ids[1]}));
    EXPECT_EQ(moved.layers[0], before.layers[2]);
    EXPECT_EQ(moved.layers[1], before.layers[0]);
    EXPECT_EQ(moved.layers[2], before.layers[1]);
    EXPECT_EQ(moved.current, 0) << "the part turns to the page the blob names";
}

// A new order that puts another page where the shown one stood turns to that page in full: its
// parts take the values they have on it, not those of the page that was shown at that index.
TEST_F(PageListUndoTest, ThePageANewOrderShowsGivesItsPartsTheirValuesOnIt) {
    TObj* turned = new TObj(root.get(), "p", KindControl, 0);
    turned->PlaceOnAllPages();
    const auto angleOn = [&](std::int32_t id) { return 0.1 * (id + 1); };
    for (std::int32_t page = 0; page < root->PageCount(); ++page)
        for (const auto& placement : root->PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child == turned) placement->Angle = angleOn(root->GetPageId(page));
    const Board before = Look();
    root->ChangePagePos(nullptr, -1, 0);
    root->ChangePagePos(nullptr, -1, 1);
    ASSERT_DOUBLE_EQ(turned->Angle, angleOn(before.ids[1]));
    // Page 1 to the front, as a peer sends it; undone here, and page 0 shown at the front.
    dm.MoveBoardPage(false, 0);
    TRecArrayData blob;
    blob.CapturePageList(*root, before.ids[1], before.ids[0]);
    Step(true);
    ASSERT_EQ(Look().ids, before.ids);
    root->ChangePagePos(nullptr, -1, 0);
    ASSERT_DOUBLE_EQ(turned->Angle, angleOn(before.ids[0]));

    blob.SwapPageList(*root, receive.get(), false);
    EXPECT_EQ(root->GetPageId(root->CurPage), before.ids[1]);
    EXPECT_DOUBLE_EQ(turned->Angle, angleOn(before.ids[1]));
}

}  // namespace
}  // namespace tallisk::test
