#include <memory>
#include <string>
#include <vector>

#include "FilesTestEnv.h"
#include "board/LayerConversions.h"
#include "board/LayerStream.h"
#include "common/FormServices.h"
#include "files/AddOrReplace.h"
#include "files/PageOperations.h"
#include "imaging/Image.h"

namespace tallisk::test {
namespace {

constexpr std::int32_t kLayerW = 40;
constexpr std::int32_t kLayerH = 30;

class PageOperationsTest : public FilesEnv {
protected:
    // A free image board of the size whose pages are named by `names`.
    static std::unique_ptr<TObj> ImageBoard(const std::string& name, std::int32_t w, std::int32_t h,
                                            const std::vector<std::string>& names) {
        auto board = std::make_unique<TObj>(nullptr, name, KindImage, 0);
        board->SetSize(w, h, nullptr);
        board->SetPageName(0, names.empty() ? "" : names[0]);
        for (std::size_t i = 1; i < names.size(); ++i)
            board->InsertPage(static_cast<std::int32_t>(i), names[i], -1);
        return board;
    }
    // A layer whose first pixel carries `ink` (a drawn byte, 64 or more) as page `page`'s stream.
    static void WriteMarkedLayer(TObj& board, std::int32_t page, std::uint8_t ink, std::int32_t w = kLayerW,
                                 std::int32_t h = kLayerH) {
        LayerBuffer layer = NewLayerBuffer(w, h, false);
        layer[0] = ink;
        WriteDrawData(board, page, w, h, layer.get());
    }
    // The ink of the first pixel of page `page`'s layer; 0 for an empty layer.
    static std::int32_t MarkOf(TObj& board, std::int32_t page) {
        std::int32_t w = 0, h = 0;
        LayerBuffer layer = ReadDrawData(board, page, w, h);
        return layer ? layer[0] : 0;
    }
    TAddOrReplaceRequest RequestFor(TObj& board) {
        TAddOrReplaceRequest request;
        request.Board = &board;
        return request;
    }
};

// The pages of a two-page board added after page 1 of a five-page board: new pages 2 and 3 with the
// source's layers, names and children; the former layers of pages 2, 3 and 4 move to 4, 5 and 6.
TEST_F(PageOperationsTest, TwoPagesInsertedAfterPageOneOfFive) {
    auto board = ImageBoard("board", 800, 600, {"p0", "p1", "p2", "p3", "p4"});
    ASSERT_NE(board->PFile, nullptr);
    for (std::int32_t k = 0; k < 5; ++k) WriteMarkedLayer(*board, k, static_cast<std::uint8_t>(100 + k));
    board->SetPagePos(1);
    ASSERT_EQ(board->CurPage, 1);

    auto source = ImageBoard("lesson", 800, 600, {"a", "b"});
    WriteMarkedLayer(*source, 0, 200);
    WriteMarkedLayer(*source, 1, 201);
    source->SetPagePos(1);
    TObj& star = NewPart(source.get(), "Star", KindControl, 20, 20);  // on the source's page 1
    star.SetX(50);
    source->SetPagePos(0);

    const TAddOrReplaceRequest request = RequestFor(*board);
    EXPECT_EQ(AddOrReplaceParts(request, source.get(), board.get(), 120, 0, 0), nullptr);

    ASSERT_EQ(board->PageCount(), 7);
    const std::vector<std::string> names = {"p0", "p1", "a", "b", "p2", "p3", "p4"};
    const std::vector<std::int32_t> marks = {100, 101, 200, 201, 102, 103, 104};
    for (std::int32_t k = 0; k < 7; ++k) {
        EXPECT_EQ(board->GetPageName(k), names[static_cast<std::size_t>(k)]) << "page " << k;
        EXPECT_EQ(MarkOf(*board, k), marks[static_cast<std::size_t>(k)]) << "layer of page " << k;
    }
    EXPECT_EQ(board->CurPage, 2);  // the first inserted page plus the source's page position
    TObj* copy = board->FindChildByPath("Star");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &star);
    EXPECT_EQ(copy->FindPlacement(2), nullptr);
    ASSERT_NE(copy->FindPlacement(3), nullptr);
    EXPECT_DOUBLE_EQ(copy->FindPlacement(3)->X, 50);
    EXPECT_EQ(source->PageCount(), 2);  // the source is not changed
    EXPECT_EQ(AddingOrReplacing, 0);
}

// A board whose ink is held in "$DrawImage" parts (as a board saved without layers keeps it): its
// pages added to the board bring that ink into the new pages' layers, not as parts, and the source
// keeps its parts.
TEST_F(PageOperationsTest, InkHeldAsPartsOfTheAddedPagesLandsInTheirLayers) {
    auto board = ImageBoard("board", kLayerW, kLayerH, {"p0"});
    auto source = ImageBoard("lesson", kLayerW, kLayerH, {"a", "b"});
    LayerBuffer ink = NewLayerBuffer(kLayerW, kLayerH, false);
    ink[std::size_t{10} * kLayerW + 5] = 0xC3;  // red at (5, 10)
    WriteDrawData(*source, 1, kLayerW, kLayerH, ink.get());
    ASSERT_NE(DrawDataToParts(*source, nullptr, -1), nullptr);
    ASSERT_EQ(MarkOf(*source, 1), 0) << "the source's layer did not go into a part";

    EXPECT_EQ(AddOrReplaceParts(RequestFor(*board), source.get(), board.get(), 120, 0, 0), nullptr);
    ASSERT_EQ(board->PageCount(), 3);
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(*board, 2, w, h);
    ASSERT_TRUE(layer) << "the added page has no ink";
    ASSERT_EQ(w, kLayerW);
    EXPECT_EQ(layer[std::size_t{10} * kLayerW + 5], 0xC3);
    EXPECT_EQ(layer[std::size_t{10} * kLayerW + 6], 0);
    for (const auto& child : board->Children) EXPECT_NE(child->Name.rfind("$DrawImage", 0), 0u) << child->Name;
    EXPECT_EQ(source->Children.size(), 1u) << "the source lost its ink part";
}

TEST_F(PageOperationsTest, CurrentPageOfAPartGoesAfterTheTargetsPageWithPageControls) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& holder = NewPart(board.get(), "Holder", KindImage, 100, 100);
    auto source = ImageBoard("big", 300, 200, {"x", "y"});
    source->SetPagePos(1);
    EXPECT_EQ(AddOrReplaceParts(RequestFor(*board), source.get(), &holder, 115, 0, 0), nullptr);
    ASSERT_EQ(holder.PageCount(), 2);
    EXPECT_EQ(holder.GetPageName(1), "y");
    EXPECT_EQ(holder.CurPage, 1);
    // The holder grows to hold the larger page.
    EXPECT_EQ(holder.Width, 300);
    EXPECT_EQ(holder.Height, 200);
}

// The handwriting of a board brought in from outside comes along with its page into a part, as a
// picture part on the new page.
TEST_F(PageOperationsTest, InkOfAnOutsideBoardsPageComesIntoAPartAsAPicturePart) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& holder = NewPart(board.get(), "Holder", KindImage, 100, 100);
    auto source = ImageBoard("in", 300, 200, {"x"});
    WriteMarkedLayer(*source, 0, 150);
    EXPECT_EQ(AddOrReplaceParts(RequestFor(*board), source.get(), &holder, 115, 0, 0), nullptr);
    ASSERT_EQ(holder.PageCount(), 2);
    TObj* ink = nullptr;
    for (const auto& child : holder.Children)
        if (child->Name.rfind("$DrawImage", 0) == 0) ink = child.get();
    ASSERT_NE(ink, nullptr) << "the page's handwriting was lost";
    EXPECT_NE(ink->FindPlacement(1), nullptr);
    EXPECT_EQ(ink->FindPlacement(0), nullptr);
}

// A part's pages scaled into a smaller target: one uniform factor, the smaller of the two.
TEST_F(PageOperationsTest, ChildrenOfPagesFromALargerPartAreScaledUniformly) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& target = NewPart(board.get(), "Target", KindImage, 200, 300);
    auto source = ImageBoard("src", 400, 300, {"a", "b", "c"});
    TObj& dot = NewPart(source.get(), "Dot", KindControl, 10, 10);  // on pages 0 and 2
    dot.SetX(40);
    dot.SetY(20);
    source->PageList[2].Placements.push_back(std::make_unique<TPlacement>(*dot.FindPlacement(0)));
    InsertPagesFromPart(RequestFor(*board), target, *source, 0, 2, 0, false);
    ASSERT_EQ(target.PageCount(), 4);
    std::int32_t dots = 0;
    for (const auto& child : target.Children) dots += child->Name.rfind("Dot", 0) == 0 ? 1 : 0;
    EXPECT_EQ(dots, 1);  // copied once, placed on both new pages
    TObj* copy = target.FindChildByPath("Dot");
    ASSERT_NE(copy, nullptr);
    for (const std::int32_t page : {1, 3}) {
        const TPlacement* placement = copy->FindPlacement(page);
        ASSERT_NE(placement, nullptr) << "page " << page;
        EXPECT_DOUBLE_EQ(placement->X, 20);
        EXPECT_DOUBLE_EQ(placement->Y, 10);
        EXPECT_DOUBLE_EQ(placement->ScaleX, 0.5);
        EXPECT_DOUBLE_EQ(placement->ScaleY, 0.5);
    }
    EXPECT_EQ(copy->FindPlacement(2), nullptr);
}

struct BoardScaleCase {
    std::int32_t w, h;
    double sx, sy;
};

class ReceivedBoardScale : public PageOperationsTest, public ::testing::WithParamInterface<BoardScaleCase> {};

// Pages of a received board are fitted to the open board's width and height each on its own; the
// page picture is carried by a background part "Image" with those scales.
TEST_P(ReceivedBoardScale, ImagePartCarriesTheTwoFactors) {
    auto board = ImageBoard("board", 800, 600, {""});
    auto received = ImageBoard("in", GetParam().w, GetParam().h, {""});
    TImg red(IntRect{-(GetParam().w / 2), -(GetParam().h / 2), GetParam().w - GetParam().w / 2,
                     GetParam().h - GetParam().h / 2});
    red.Fill(0xFFFF0000u);
    received->KindData->SetPageImage(0, red, nullptr);
    WriteMarkedLayer(*received, 0, 150);
    InsertPagesFromBoard(RequestFor(*board), *board, *received);
    ASSERT_EQ(board->PageCount(), 2);
    EXPECT_EQ(board->CurPage, 1);
    EXPECT_EQ(MarkOf(*board, 1), 150);
    TObj* image = board->FindChildByPath("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->FindPlacement(1), nullptr);
    EXPECT_DOUBLE_EQ(image->GetScaleX(), GetParam().sx);
    EXPECT_DOUBLE_EQ(image->GetScaleY(), GetParam().sy);
    EXPECT_EQ(image->Settings.DragByte(), 7);  // a background part
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceivedBoardScale,
                         ::testing::Values(BoardScaleCase{1600, 1200, 0.5, 0.5},
                                           BoardScaleCase{800, 400, 1.0, 1.5}));

TEST_F(PageOperationsTest, TransparentPageAddsNoImagePartAndAMissingLayerLeavesAnEmptyOne) {
    auto board = ImageBoard("board", 800, 600, {"", ""});
    WriteMarkedLayer(*board, 1, 120);
    auto received = ImageBoard("in", 800, 600, {""});
    InsertPagesFromBoard(RequestFor(*board), *board, *received);
    ASSERT_EQ(board->PageCount(), 3);
    EXPECT_EQ(board->FindChildByPath("Image"), nullptr);
    EXPECT_EQ(MarkOf(*board, 1), 0);
    EXPECT_EQ(MarkOf(*board, 2), 120);
}

struct HidingCase {
    std::int32_t code;
    std::uint32_t colour;
};

class HidingPage : public PageOperationsTest, public ::testing::WithParamInterface<HidingCase> {};

TEST_P(HidingPage, OnePagePartGetsACoverPageInFront) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& part = NewPart(board.get(), "Card", KindImage, 40, 20);
    AddOrReplaceParts(RequestFor(*board), &part, nullptr, GetParam().code, 0, 0);
    ASSERT_EQ(part.PageCount(), 2);
    EXPECT_EQ(part.CurPage, 0);
    EXPECT_EQ(part.GetPageTime(0), 1000);
    EXPECT_EQ(part.GetPageTime(1), 1000);
    std::unique_ptr<TImg> cover = part.KindData->ReadPageImage(0, 40, 20);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->Row(10)[20], GetParam().colour);
    EXPECT_EQ(hub.log.back(), "replaced Card Card");
}

INSTANTIATE_TEST_SUITE_P(Codes, HidingPage,
                         ::testing::Values(HidingCase{112, 0xFFC0C0C0u}, HidingCase{135, 0u}));

TEST_F(PageOperationsTest, NewPageWithThePartLeavesBothFlagsClear) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& holder = NewPart(board.get(), "Holder", KindImage, 200, 200);
    auto source = std::make_unique<TObj>(nullptr, "Pic", KindControl, 0);
    source->Width = source->Height = 10;
    TObj* copy = AddOrReplaceParts(RequestFor(*board), source.get(), &holder, 131, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent, &holder);
    EXPECT_EQ(holder.PageCount(), 2);
    EXPECT_EQ(holder.CurPage, 1);
    EXPECT_NE(copy->FindPlacement(1), nullptr);
    EXPECT_EQ(copy->Settings.DragByte() & 0x0F, 0);
    EXPECT_EQ(AddingOrReplacing, 0);
    EXPECT_EQ(SuppressLayerOverlay, 0);
}

TEST_F(PageOperationsTest, PartCopiedOnItsOwnPageKeepsTheSameChildren) {
    auto board = ImageBoard("board", 800, 600, {""});
    TObj& book = NewPart(board.get(), "Book", KindImage, 100, 100);
    TObj& leaf = NewPart(&book, "Leaf", KindControl, 10, 10);
    AddOrReplaceParts(RequestFor(*board), &book, nullptr, 117, 0, 0);
    ASSERT_EQ(book.PageCount(), 2);
    EXPECT_NE(leaf.FindPlacement(1), nullptr);  // the same child, placed again
    EXPECT_EQ(book.Children.size(), 1u);
    EXPECT_EQ(book.Settings.MouseByte() & 0x0F, 1);
}

// A part's own pages copied after its current page: the pages come as they were before the first
// insertion, not the copies already made.
TEST_F(PageOperationsTest, ASelfInsertCopiesTheRangeAsItWas) {
    auto part = ImageBoard("book", 200, 100, {"p0", "p1", "p2", "p3", "p4"});
    part->SetPagePos(1);
    InsertPagesFromPart(RequestFor(*part), *part, *part, 1, 3, 0, false);
    const std::vector<std::string> names = {"p0", "p1", "p1", "p2", "p3", "p2", "p3", "p4"};
    ASSERT_EQ(part->PageCount(), 8);
    for (std::int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(part->GetPageName(k), names[static_cast<std::size_t>(k)]) << k;
}

// The progress display whose cancel button is pressed during the `at`-th update.
class CancellingProgress final : public ProgressDialog, public TCommonDialogsNone {
public:
    explicit CancellingProgress(int at) : at_(at) { platform::SlotOf<TCommonDialogs>().installed = this; }
    ~CancellingProgress() override { platform::SlotOf<TCommonDialogs>().installed = nullptr; }
    ProgressDialog* Progress() override { return this; }
    FormHandle Handle() const override { return nullptr; }
    FormHandle CancelButton() const override { return nullptr; }
    bool Visible() const override { return true; }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const std::string&) override {}
    std::string LabelText() const override { return label_; }
    void SetLabelText(const std::string& text) override { label_ = text; }
    void RepaintLabel() override {}
    void SetBarPosition(int) override { ++updates_; }
    void RepaintBar() override {}
    bool CancelVisible() const override { return true; }
    void SetCancelVisible(bool) override {}
    bool CancelEnabled() const override { return updates_ < at_; }
    void SetCancelEnabled(bool) override {}
    void SetHeight(int) override {}

private:
    int at_;
    int updates_ = 0;
    std::string label_;
};

// A received board of three pages cancelled after its first page: each page keeps its own layer,
// and no layer is left past the last page.
TEST_F(PageOperationsTest, ACancelledBoardInsertKeepsEachPagesLayerWithIt) {
    auto board = ImageBoard("board", 800, 600, {"p0", "p1", "p2", "p3", "p4"});
    for (std::int32_t k = 0; k < 5; ++k) WriteMarkedLayer(*board, k, static_cast<std::uint8_t>(100 + k));
    board->SetPagePos(1);
    auto received = ImageBoard("lesson", 800, 600, {"a", "b", "c"});
    for (std::int32_t k = 0; k < 3; ++k) WriteMarkedLayer(*received, k, static_cast<std::uint8_t>(200 + k));
    {
        CancellingProgress cancel(2);
        InsertPagesFromBoard(RequestFor(*board), *board, *received);
    }
    const std::vector<std::string> names = {"p0", "p1", "a", "p2", "p3", "p4"};
    const std::vector<std::int32_t> marks = {100, 101, 200, 102, 103, 104};
    ASSERT_EQ(board->PageCount(), 6);
    for (std::int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(board->GetPageName(k), names[static_cast<std::size_t>(k)]) << "page " << k;
        EXPECT_EQ(MarkOf(*board, k), marks[static_cast<std::size_t>(k)]) << "layer of page " << k;
    }
    for (std::int32_t k = 6; k < 8; ++k) EXPECT_FALSE(board->PFile->HasFile(LayerStreamName(k))) << k;
}

}  // namespace
}  // namespace tallisk::test
