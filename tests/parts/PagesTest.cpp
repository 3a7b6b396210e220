// Page lists, page ids, placements and the page operations.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// Checks the page list of a part: ids and names held in the entry text, the lists kept parallel to
// it, and the placements that tie children to pages. Tests build a part from entries such as
// "5\tfirst", run one page operation, then compare names, ids, times, jump pages and children,
// which have to stay in step. The fakes record the events, undo records and tool calls an
// operation causes. Probe kinds stand in for recordings and tables, and have to be registered
// before objects of that kind are created.
class Pages : public ::testing::Test {
protected:
    // A part with pages of the given names, each entry without an id yet.
    TObj* Paged(TObj& parent, const std::string& name, const std::vector<std::string>& pages) {
        TObj* part = new TObj(&parent, name, 5, 0);
        // Drops the page the new object starts with, so the list holds just the given entries.
        part->PageList.clear();
        for (const std::string& page : pages) part->PageList.push_back(TPageEntry{page, {}});
        return part;
    }
    static std::vector<std::string> Names(const TObj& part) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < part.PageCount(); ++i) names.push_back(part.GetPageName(i));
        return names;
    }
    // Adds a further placement without touching the child's own values, which makes it differ
    // between pages. The page must exist already.
    static void Place(TObj& parent, std::int32_t page, TObj* child, double x = 0) {
        auto placement = std::make_unique<TPlacement>();
        placement->Child = child;
        placement->X = x;
        parent.PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
    }

    PartsEnv env;
    Fakes fakes;
    // Declared last, so it is destroyed before the fakes and the environment its objects use.
    TObj root{nullptr, "R", 5, 0};
};

TEST_F(Pages, IdsComeFromTheEntriesAndFillTheGaps) {
    TObj* part = Paged(root, "p", {"5\tfirst", "\tsecond", "third"});
    part->AssignPageIds();
    // The valid 5 stays, and the entries with an empty or absent id get the lowest free numbers, 0
    // and 1.
    EXPECT_EQ(*part->PageIdList, (std::vector<std::int32_t>{5, 0, 1}));
    EXPECT_EQ(part->PageList[1].Text, "0\tsecond");
    EXPECT_EQ(part->PageList[2].Text, "1\tthird");
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(Pages, RefusedIdsAreReplaced) {
    TObj* part = Paged(root, "p", {"5\ta", "5\tb", "2000000\tc"});
    part->AssignPageIds();
    EXPECT_EQ(*part->PageIdList, (std::vector<std::int32_t>{5, 0, 1}));
    // The second 5 is a duplicate and is refused; the new id goes in front of the whole old text,
    // which is kept.
    EXPECT_EQ(part->PageList[1].Text, "0\t5\tb");
}

TEST_F(Pages, IdsAreBuiltOnFirstNeed) {
    TObj* part = Paged(root, "p", {"", "PLAY"});
    // AssignPageIds has not run, so the list does not exist until GetPageId asks for it.
    EXPECT_FALSE(part->PageIdList);
    EXPECT_EQ(part->GetPageId(1), 1);
    EXPECT_EQ(part->GetPageId(2), NoPage);
    EXPECT_EQ(part->FindPageById(1), 1);
    EXPECT_EQ(part->FindPageById(NoPage), NoPage);
    EXPECT_EQ(part->FindPageById(77), NoPage);
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"", "PLAY"}));
}

TEST_F(Pages, NewIdsCarryTheMachineNumber) {
    TObj* part = Paged(root, "p", {"0\ta", "1\tb", "2\tc"});
    fakes.net.machine = 2;
    // Machine 2 numbers from 2000, and with three pages the next id is 2003. The call also fills
    // PageIdList, which the direct writes below depend on.
    EXPECT_EQ(part->NewPageId(), 2003);
    (*part->PageIdList)[1] = 2003;
    (*part->PageIdList)[2] = 2004;
    // 2003 and 2004 are now taken, so the search goes on to 2005.
    EXPECT_EQ(part->NewPageId(), 2005);
    fakes.net.machine = 0;
    std::vector<std::string> many;
    for (int i = 0; i < 998; ++i) many.push_back(std::to_string(i) + "\t");
    TObj* big = Paged(root, "big", many);
    EXPECT_EQ(big->NewPageId(), 998);
    (*big->PageIdList)[0] = 998;
    (*big->PageIdList)[1] = 999;
    // 998 and 999 are in use and end the range of machine 0, so the search wraps round to 0, freed
    // by the write above.
    EXPECT_EQ(big->NewPageId(), 0);
}

TEST_F(Pages, PageNames) {
    TObj* part = Paged(root, "p", {"3\told", "plain"});
    AddHandler(*part, 15, root);
    part->SetPageName(0, "new");
    part->SetPageName(1, "X");
    part->SetPageName(2, "ignored");
    EXPECT_EQ(part->PageList[0].Text, "3\tnew");
    // Text up to the tab is kept as the id; without a tab the whole text is kept and the new name
    // follows it.
    EXPECT_EQ(part->PageList[1].Text, "plainX");
    EXPECT_EQ(part->GetPageName(5), "");
    // Two events for three calls: the name for page 2, past the end, is ignored and raises none.
    EXPECT_EQ(fakes.machine.EventsOf(part), (std::vector<std::int32_t>{15, 15}));
}

TEST_F(Pages, MoveAndSwapRenumberJumpPages) {
    TObj* part = Paged(root, "p", {"0\tP", "1\tQ", "2\tR"});
    std::vector<TObj*> kids;
    // One child for each page it can jump to, plus -1, which is no page number and must stay as it
    // is.
    for (int jump : {0, 1, 2, -1}) {
        TObj* kid = new TObj(part, "k", 5, 0);
        kid->Settings.SetMouseJumpPage(static_cast<std::int16_t>(jump));
        kids.push_back(kid);
    }
    part->PageTimes = std::vector<std::int32_t>{10, 20, 30};
    AddHandler(*part, 11, root);
    part->MovePage(0, 2, nullptr);
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"Q", "R", "P"}));
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{20, 30, 10}));
    EXPECT_EQ(*part->PageIdList, (std::vector<std::int32_t>{1, 2, 0}));
    std::vector<std::int32_t> jumps;
    for (TObj* kid : kids) jumps.push_back(kid->Settings.MouseJumpPage());
    // The numbers follow the moved pages: P went from 0 to 2, Q from 1 to 0 and R from 2 to 1.
    EXPECT_EQ(jumps, (std::vector<std::int32_t>{2, 0, 1, -1}));
    EXPECT_EQ(fakes.machine.EventsOf(part), (std::vector<std::int32_t>{11}));
    const auto undo = fakes.hub.Named("pagesUndo");
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0].from, 0);
    EXPECT_EQ(undo[0].to, 2);
    EXPECT_EQ(fakes.hub.Named("pages").size(), 1u);

    TObj* other = Paged(root, "o", {"0\tP", "1\tQ", "2\tR"});
    other->SwapPages(0, 2, nullptr);
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"R", "Q", "P"}));
}

TEST_F(Pages, AdjustChildPageRefsOnInsertAndDelete) {
    TObj* part = Paged(root, "p", {"0\t", "1\t", "2\t", "3\t"});
    TObj* kid = new TObj(part, "k", 5, 0);
    struct Case {
        std::int32_t a, b, before, after;
    };
    // With a = -1 a page is inserted at b, with b = -1 page a is deleted, otherwise a moves to b.
    // Moving 3 to 1 turns 2 into 3 and 3 into 1, while 0 lies outside the range and stays. A
    // reference to the deleted page itself keeps its number, as in 2 to 2.
    for (const Case& c : {Case{-1, 1, 1, 2}, Case{-1, 1, 0, 0}, Case{2, -1, 2, 2}, Case{1, -1, 3, 2},
                          Case{3, 1, 2, 3}, Case{3, 1, 3, 1}, Case{3, 1, 0, 0}}) {
        kid->Settings.SetMouseJumpPage(static_cast<std::int16_t>(c.before));
        part->AdjustChildPageRefs(c.a, c.b);
        EXPECT_EQ(kid->Settings.MouseJumpPage(), c.after) << c.a << " " << c.b << " " << c.before;
    }
}

TEST_F(Pages, InsertMakesAnEmptyPageWithItsLists) {
    TObj* part = Paged(root, "p", {"0\ta", "1\tb"});
    part->Settings.SetDefaultPageTime(700);
    // An id of -1 asks for a new one: 0 and 1 are in use, so the page gets 2. The old pages also
    // get entries in the time and effect lists, so that both match the page count.
    part->InsertPage(1, "new", -1);
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"a", "new", "b"}));
    EXPECT_EQ(part->PageList[1].Text, "2\tnew");
    EXPECT_EQ(*part->PageIdList, (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{700, 700, 700}));
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0x40000, 0x40000, 0x40000}));
    EXPECT_TRUE(part->PageList[1].Placements.empty());
    // An index equal to the page count appends, and an id that is given is used as it is.
    part->InsertPage(3, "end", 40);
    EXPECT_EQ(part->GetPageId(3), 40);
    // Index 9 is beyond the end of four pages, so nothing is inserted.
    part->InsertPage(9, "beyond", -1);
    EXPECT_EQ(part->PageCount(), 4);
}

TEST_F(Pages, DeletingAPageBeforeTheCurrentKeepsItShown) {
    TObj* part = Paged(root, "p", {"0\ta", "1\tb", "2\tc"});
    TObj* onB = new TObj(part, "onB", 5, 1);
    TObj* onC = new TObj(part, "onC", 5, 2);
    part->SetPagePos(2);
    part->DeletePage(1, nullptr);
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"a", "c"}));
    // Page c was shown at index 2 and is now at 1, so the position moves down with it.
    EXPECT_EQ(part->CurPage, 1);
    EXPECT_EQ(part->PagePos, 1);
    // onB was placed on the deleted page alone and goes with it.
    EXPECT_EQ(part->Children.size(), 1u);
    EXPECT_EQ(part->Children[0].get(), onC);
    (void)onB;
    const auto undo = fakes.hub.Named("pagesUndo");
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0].from, 1);
    // NoPage as the target tells a deletion from a move in the undo record.
    EXPECT_EQ(undo[0].to, NoPage);
}

TEST_F(Pages, DeletingTheShownFirstPageShowsTheNextOne) {
    TObj* part = Paged(root, "p", {"0\ta", "1\tb"});
    TObj* kid = new TObj(part, "k", 5, 0);
    // The second placement is what keeps the child alive when page 0 goes.
    Place(*part, 1, kid, 40);
    part->DeletePage(0, nullptr);
    EXPECT_EQ(Names(*part), (std::vector<std::string>{"b"}));
    EXPECT_EQ(part->CurPage, 0);
    // The child stays (it is on the other page) and takes that page's placement.
    ASSERT_EQ(part->Children.size(), 1u);
    EXPECT_EQ(kid->X, 40);
}

TEST_F(Pages, DeletingTheOnlyPageEmptiesIt) {
    TObj* part = Paged(root, "p", {"7\tname"});
    new TObj(part, "k", 5, 0);
    part->PageTimes = std::vector<std::int32_t>{300};
    part->PageEffects = std::vector<std::int32_t>{0x10004};
    part->DeletePage(0, nullptr);
    EXPECT_EQ(part->PageCount(), 1);
    // A part keeps at least one page: the entry and its id 7 remain, while the name, the children
    // and the page time are reset.
    EXPECT_EQ(part->PageList[0].Text, "7\t");
    EXPECT_EQ(part->GetPageId(0), 7);
    EXPECT_TRUE(part->Children.empty());
    EXPECT_EQ(part->GetPageTime(0), 1000);
    EXPECT_EQ((*part->PageEffects)[0], 0x10004);
}

TEST_F(Pages, DeletingABoardPageShiftsItsLayers) {
    root.PageList.clear();
    for (int i = 0; i < 4; ++i) root.PageList.push_back(TPageEntry{std::to_string(i) + "\t", {}});
    // Makes root the board of the window, so that its DrawData files are handled along with the
    // page.
    fakes.window.board = &root;
    for (int i = 0; i < 4; ++i)
        WriteVirtualFile(*root.PFile, "DrawData." + std::to_string(i), "L" + std::to_string(i));
    root.DeletePage(1, nullptr);
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "DrawData.0"), "L0");
    // The files go by page position, not by id: the layer of old page 2 is now number 1, and the
    // last number is removed.
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "DrawData.1"), "L2");
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "DrawData.2"), "L3");
    EXPECT_FALSE(root.PFile->HasFile("DrawData.3"));
    EXPECT_EQ(fakes.tools.calls, (std::vector<std::string>{"drop-save", "clear-unsaved", "select"}));
    // Cleared because root is destroyed before the fakes, which would otherwise hold a pointer to
    // it.
    fakes.window.board = nullptr;
}

TEST_F(Pages, PlacementLookupSurvivesReordering) {
    TObj* a = new TObj(&root, "a", 5, 0);
    TObj* b = new TObj(&root, "b", 5, 0);
    ASSERT_EQ(a->FindPlacement(0), root.PageList[0].Placements[0].get());
    // Both objects stay but change places in the list, so a lookup has to match the child and
    // cannot rely on an earlier position.
    std::swap(root.PageList[0].Placements[0], root.PageList[0].Placements[1]);
    EXPECT_EQ(a->FindPlacement(0)->Child, a);
    EXPECT_EQ(b->FindPlacement(0)->Child, b);
    EXPECT_EQ(a->FindPlacement(1), nullptr);
    EXPECT_EQ(a->FindPlacement(-1), nullptr);
}

TEST_F(Pages, NextPlacementsFollowTheTarget) {
    TObj* part = Paged(root, "p", {"0\t", "1\t", "2\t"});
    TObj* kid = new TObj(part, "k", 5, 0);
    // Each X equals its page number, so the X that is found tells which page was chosen.
    Place(*part, 1, kid, 1);
    Place(*part, 2, kid, 2);
    EXPECT_EQ(kid->FindNextPlacement()->X, 1);
    // A target page takes priority over the page that simply comes next; -1 clears it again.
    part->SetTargetPage(2);
    EXPECT_EQ(kid->FindNextPlacement()->X, 2);
    part->SetTargetPage(-1);
    part->CurPage = 2;
    // After the last page the search goes round to page 0.
    EXPECT_EQ(kid->FindNextPlacement()->X, 0);
    part->CurPage = 0;
    kid->CurPage = 0;
    EXPECT_EQ(kid->FindPlacementAfter(0.5)->X, 1);
    EXPECT_EQ(kid->FindPlacementAfter(2.5)->X, 0);
}

TEST_F(Pages, StoringAndPlacingOnAllPages) {
    TObj* part = Paged(root, "p", {"0\t", "1\t", "2\t"});
    TObj* kid = new TObj(part, "k", 5, 0);
    // Written straight to the fields, so the placement on page 0 does not change until the
    // children are stored.
    kid->X = 5;
    kid->Alpha = 100;
    kid->PagePos = 0;
    EXPECT_EQ(part->StoreChildrenIntoPage(0), 1);
    EXPECT_EQ(kid->FindPlacement(0)->X, 5);
    EXPECT_EQ(kid->FindPlacement(0)->Alpha, 100);
    // The child has no placement on page 1, so nothing is stored there.
    EXPECT_EQ(part->StoreChildrenIntoPage(1), 0);
    EXPECT_EQ(part->StoreChildrenIntoPage(3), 3);
    kid->PlaceOnAllPages();
    for (std::int32_t page = 0; page < 3; ++page) {
        ASSERT_NE(kid->FindPlacement(page), nullptr);
        EXPECT_EQ(kid->FindPlacement(page)->X, 5);
        // Page 0 already had a placement, which must be updated and not doubled.
        EXPECT_EQ(part->PageList[static_cast<std::size_t>(page)].Placements.size(), 1u);
    }
}

// Stands in for a recording: the test sets its duration and counts how often it is stopped.
struct RecordingProbe final : TKindData {
    explicit RecordingProbe(TObj& owner) : TKindData(owner) {}
    std::int32_t GetDuration() const override { return duration; }
    void Stop() override { ++stops; }
    std::int32_t duration = 0;
    int stops = 0;
};

TEST_F(Pages, RecordingsOnAPage) {
    // Comes before the objects are made, because the test casts their KindData to the probe right
    // after construction.
    RegisterKindData(KindRecording, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<RecordingProbe>(owner);
    });
    TObj* first = new TObj(&root, "r", KindRecording, 0);
    TObj* group = new TObj(&root, "g", 5, 0);
    TObj* inner = new TObj(group, "r", KindRecording, 0);
    static_cast<RecordingProbe&>(*first->KindData).duration = 2500;
    static_cast<RecordingProbe&>(*inner->KindData).duration = 4000;
    // Counts the recording inside the group too, so the search goes below the direct children.
    EXPECT_EQ(root.ResetRecordingsOnPage(false), 2);
    EXPECT_EQ(static_cast<RecordingProbe&>(*first->KindData).stops, 1);
    EXPECT_EQ(static_cast<RecordingProbe&>(*inner->KindData).stops, 1);
    // Reset so that the flags checked next come from the second call alone.
    first->DirtyFlags = 0;
    root.ResetRecordingsOnPage(true);
    EXPECT_EQ(first->DirtyFlags, 0x73);

    root.FitPageTimeToRecordings(0);
    EXPECT_EQ(root.GetPageTime(0), 1000);  // no recording that plays when shown
    first->Settings.DispAnim() = 1;
    root.FitPageTimeToRecordings(0);
    // Only first has DispAnim set, so its 2500 is taken and the 4000 of inner is not.
    EXPECT_EQ(root.GetPageTime(0), 2500);
    UnregisterKindData(KindRecording);
}

TEST_F(Pages, ExtractAndInsertAPage) {
    TObj* part = Paged(root, "p", {"0\ta", "4\tb", "2\tc"});
    part->PageTimes = std::vector<std::int32_t>{100, 200, 300};
    TObj* kid = new TObj(part, "k", 5, 1);
    kid->FindPlacement(1)->X = 12;
    std::unique_ptr<TObj> document = part->ExtractPage(1);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Parent, nullptr);
    EXPECT_EQ(document->PageList[0].Text, "4\tb");
    // The time of the extracted page becomes the default page time of the document, so it is not
    // lost.
    EXPECT_EQ(document->Settings.DefaultPageTime(), 200);
    ASSERT_EQ(document->Children.size(), 1u);
    EXPECT_EQ(document->Children[0]->FindPlacement(0)->X, 12);
    // An index past the end takes the last page.
    EXPECT_EQ(part->ExtractPage(7)->PageList[0].Text, "2\tc");

    // Extracting left the three pages in place, so index 3 appends an empty page for
    // InsertPageFrom to fill.
    part->InsertPage(3, "", -1);
    part->InsertPageFrom(*document, 3);
    EXPECT_EQ(part->GetPageName(3), "b");
    // The child of the same name is reused, not copied.
    EXPECT_EQ(part->Children.size(), 1u);
    ASSERT_NE(kid->FindPlacement(3), nullptr);
    EXPECT_EQ(kid->FindPlacement(3)->X, 12);
}

// Gives a fixed data text, so the expected page text does not depend on a real table.
struct TableProbe final : TKindData {
    explicit TableProbe(TObj& owner) : TKindData(owner) {}
    std::string GetDataText() const override { return "1,2"; }
};

TEST_F(Pages, PageTextInReadingOrder) {
    RegisterKindData(KindTable, [](TObj& owner) -> std::unique_ptr<TKindData> {
        return std::make_unique<TableProbe>(owner);
    });
    // Created in the wrong order on purpose: the text must be sorted by position, not by creation.
    TObj* lower = new TObj(&root, "lower", KindText, 0);
    lower->Text = "second";
    lower->SetX(-100);
    TObj* upper = new TObj(&root, "upper", KindText, 0);
    upper->Text = "first";
    // The upper text is further right, which shows that the higher Y counts before X.
    upper->SetX(100);
    upper->SetY(50);
    TObj* table = new TObj(&root, "table", KindTable, 0);
    table->SetY(-80);
    TObj* label = new TObj(table, "label", KindText, 0);
    label->Text = "label";
    // The table comes last at Y -80, with the text of its label in front of its data on the same
    // line.
    EXPECT_EQ(root.GetPageText(), u"first\r\nsecond\r\nlabel  : 1,2\r\n");
    UnregisterKindData(KindTable);
}

}  // namespace
}  // namespace tallisk::test
