// Whole boards of image and text parts: rendering, saving and reopening, and the two-state look
// that a pressed part shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ImagePagesTestEnv.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjRender.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"
#include "platform/qt/QtRichText.h"

namespace tallisk {
namespace board_test {

// The three colours differ in their RGB bytes and all have alpha 255, so they can still be told
// apart after the alpha byte is masked off.
constexpr std::uint32_t kBackground = 0xFFFFFFFF;
constexpr std::uint32_t kPageZero = 0xFFC02010;
constexpr std::uint32_t kPageOne = 0xFF1030C0;

// The target is filled with the background first, so a pixel that no part touches still equals
// kBackground, alpha included.
TImg RenderFirstPage(TObj& board) {
    TImg page = test::Solid(board.Width, board.Height, kBackground);
    board.RenderPage(&board, page, 0.0, 1.0, 1.0);
    return page;
}

// Sizes are compared first because the loops index both images by the dimensions of a. The full
// 32-bit value counts, so a difference in alpha alone makes the images unequal.
bool SamePixels(const TImg& a, const TImg& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (std::int32_t y = 0; y < a.Height; ++y)
        for (std::int32_t x = 0; x < a.Width; ++x)
            if (a.Row(y)[x] != b.Row(y)[x]) return false;
    return true;
}

class BoardTest : public ::testing::Test {
protected:
    BoardTest() : rich_(&engine_) {
        // mkdtemp replaces the X characters inside the string it is given, so it gets writable
        // data and folder_ takes the result afterwards. The cache is built in the body because it
        // needs that folder.
        std::string pattern = platform::SystemTempFolder() + "/tallisk-board-XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        cache_ = std::make_unique<test::TempBlockCache>(folder_);
        RegisterImageKind();
        RegisterTextKind();
    }
    ~BoardTest() override {
        // A save leaves its progress task to the file command that asked for it.
        BeginProgress("", false);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        UnregisterKindData(KindText);
        // The cache must go before its folder is deleted. Left to the member destructors it would
        // outlive the folder, since members are destroyed after this body.
        cache_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // A 200 x 100 white board: an image part of 40 x 20 at (-50, 0) from the centre with two
    // pages of different colours, and a text part of 100 x 40 at (40, 0).
    std::unique_ptr<TObj> NewBoard() {
        auto root = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        root->Width = 200;
        root->Height = 100;
        root->PFile->Header.SetBackgroundColor(kBackground);
        root->PFile->Header.SetSaveOptions(0x80000000u);
        TObj* picture = new TObj(root.get(), "pic", KindImage, 0);
        picture->SetSize(40, 20, nullptr);
        while (picture->PageCount() < 2) picture->InsertPage(picture->PageCount(), "", -1);
        picture->KindData->SetPageImage(0, test::Solid(40, 20, kPageZero), nullptr);
        picture->KindData->SetPageImage(1, test::Solid(40, 20, kPageOne), nullptr);
        // X runs from the board's centre to the part's centre: 100 - 50 = 50, so a width of 40
        // covers x 30..69.
        picture->X = -50;
        TObj* text = new TObj(root.get(), "note", KindText, 0);
        text->SetSize(100, 40, nullptr);
        // The centre is 100 + 40 = 140 and the width 100, giving x 90..189, clear of the image
        // part. The ink count in the first test scans this range.
        text->X = 40;
        dynamic_cast<TTextObjData&>(*text->KindData).SetText(u"日本語 Text", 20, nullptr);
        return root;
    }

    platform::HeadlessUi ui_;
    // engine_ must stay above rich_: rich_ is constructed with its address and, as members are
    // destroyed in reverse order, goes away first.
    platform::QtRichText engine_;
    platform::ScopedRichText rich_;
    std::string folder_;
    std::unique_ptr<test::TempBlockCache> cache_;
};

// Renders the board before saving, after saving and after reopening it from the file; the three
// images must agree pixel for pixel.
TEST_F(BoardTest, FirstPageShowsPageZeroAndTheTextAndLooksTheSameAfterReopening) {
    if (!platform::CurrentRichText().Available()) GTEST_SKIP() << "no fonts to lay out text with";
    std::unique_ptr<TObj> board = NewBoard();
    const TImg before = RenderFirstPage(*board);

    // The image part covers x 30..69, y 40..59 of the page with page 0's colour, never page 1's.
    std::int32_t zero = 0, one = 0, ink = 0;
    for (std::int32_t y = 0; y < before.Height; ++y) {
        for (std::int32_t x = 0; x < before.Width; ++x) {
            // Alpha is masked off so that the counts depend on colour alone.
            const std::uint32_t pixel = before.Row(y)[x] & 0x00FFFFFF;
            if (pixel == (kPageZero & 0x00FFFFFF)) ++zero;
            if (pixel == (kPageOne & 0x00FFFFFF)) ++one;
            if (x >= 90 && x < 190 && pixel != (kBackground & 0x00FFFFFF)) ++ink;
        }
    }
    // An exact count of 800 leaves no room for blended edges or for the text part covering the
    // image part.
    EXPECT_EQ(zero, 40 * 20);
    EXPECT_EQ(one, 0);
    EXPECT_EQ(before.Row(50)[50] & 0x00FFFFFF, kPageZero & 0x00FFFFFF);
    EXPECT_EQ(before.Row(5)[5], kBackground);
    // Glyph shapes depend on the installed fonts, so the ink has a low floor instead of an exact
    // count.
    EXPECT_GT(ink, 50) << "the text part drew no text";

    const std::string path = folder_ + "/lesson.jpeg";
    ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    EXPECT_TRUE(SamePixels(RenderFirstPage(*board), before)) << "saving changed the look";
    // The live board is destroyed first, so the reopened one has to take its content from the
    // saved file.
    board.reset();

    TObj reopened(path);
    ASSERT_NE(reopened.Kind, 0);
    ASSERT_EQ(reopened.Children.size(), 2u);
    const TObj* picture = reopened.FindChildByPath("pic");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PageCount(), 2);
    EXPECT_TRUE(SamePixels(RenderFirstPage(reopened), before)) << "the reopened board looks different";
}

// The drawing module's page insertion as far as a part is concerned: a copy of the current page.
class PageCopyingModule : public TDrawingModuleServicesNone {
public:
    // Construction installs the module and destruction sets the services to null, not back to an
    // earlier module, so two must not overlap. The tests declare it before the board, which keeps
    // it installed until the board is gone.
    PageCopyingModule() { SetDrawingModuleServices(this); }
    ~PageCopyingModule() override { SetDrawingModuleServices(nullptr); }
    void InsertBoardPage(TObj* part, bool copy, bool /*switchTo*/) override {
        // A failed ASSERT returns from this function alone: no page is inserted and the calling
        // test carries on with its own checks.
        ASSERT_TRUE(copy);
        part->InsertPageCopy(part->CurPage + 1, "", -1);
    }
};

// Reads the centre pixel, (5, 5) for a 10 x 10 part. A missing image gives 0, which has no alpha
// and so matches none of the colours the tests expect.
std::uint32_t PagePixel(TObj& part, std::int32_t page) {
    std::unique_ptr<TImg> image = part.KindData->ReadPageImage(page, part.Width, part.Height);
    return image ? image->Row(part.Height / 2)[part.Width / 2] : 0;
}

TEST_F(BoardTest, FadeLookOfAnImagePartQuartersPageZerosAlphaAndShowsPageOne) {
    PageCopyingModule module;
    std::unique_ptr<TObj> board = NewBoard();
    TObj* picture = new TObj(board.get(), "single", KindImage, 0);
    picture->SetSize(10, 10, nullptr);
    while (picture->PageCount() < 1) picture->InsertPage(0, "", -1);
    picture->KindData->SetPageImage(0, test::Solid(10, 10, kPageZero), nullptr);
    picture->PrepareFadeLook();

    ASSERT_EQ(picture->PageCount(), 2);
    // In whole numbers 255 / 4 is 63, so 0xFFC02010 becomes 0x3FC02010 and the colour bytes stay.
    // A text part rounds and gets 64 instead.
    EXPECT_EQ(PagePixel(*picture, 0), (kPageZero & 0x00FFFFFFu) | 63u << 24);
    EXPECT_EQ(PagePixel(*picture, 1), kPageZero);
    EXPECT_EQ(picture->PagePos, 1.0);
    // The effect may be stored per page or as the part's default, so the first page entry is read
    // if there is one and the default otherwise.
    const std::int32_t effect = picture->PageEffects && !picture->PageEffects->empty()
                                    ? (*picture->PageEffects)[0]
                                    : picture->Settings.DefaultEffect();
    EXPECT_EQ(effect, 0x40000);

    // A part of two pages already has its two states.
    TObj* twoPages = board->FindChildByPath("pic");
    // A fade applied here would show twice: as a third page and as a page 0 with alpha 63.
    twoPages->PrepareFadeLook();
    EXPECT_EQ(twoPages->PageCount(), 2);
    EXPECT_EQ(PagePixel(*twoPages, 0), kPageZero);
}

TEST_F(BoardTest, FadeLookLeavesThePartAsItWasWhenNoSecondPageCameIntoBeing) {
    // No drawing module: nothing inserts the page.
    std::unique_ptr<TObj> board = NewBoard();
    TObj* picture = new TObj(board.get(), "single", KindImage, 0);
    picture->SetSize(10, 10, nullptr);
    picture->KindData->SetPageImage(0, test::Solid(10, 10, kPageZero), nullptr);
    TObj* child = new TObj(picture, "child", KindImage, 0);
    // An alpha of its own on a child shows that the call leaves the children alone too when it
    // cannot finish.
    child->SetAlpha(200);
    const std::int32_t effect = picture->Settings.DefaultEffect();
    picture->PrepareFadeLook();

    EXPECT_EQ(picture->PageCount(), 1);
    EXPECT_EQ(PagePixel(*picture, 0), kPageZero);
    EXPECT_EQ(child->Alpha, 200);
    EXPECT_EQ(picture->PagePos, 0.0);
    EXPECT_EQ(picture->Settings.DefaultEffect(), effect);
}

TEST_F(BoardTest, FadeLookOfATextPartMakesBothFrameRecordsAndQuartersPageZero) {
    PageCopyingModule module;
    std::unique_ptr<TObj> board = NewBoard();
    TObj* note = board->FindChildByPath("note");
    auto& text = dynamic_cast<TTextObjData&>(*note->KindData);
    ASSERT_EQ(text.Page0Frame, nullptr);
    note->PrepareFadeLook();

    ASSERT_NE(text.Page0Frame, nullptr);
    ASSERT_NE(text.OtherPageFrame, nullptr);
    // (255 + 2) / 4 = 64 over the defaults: opaque white background, text alpha 255.
    EXPECT_EQ(static_cast<std::uint32_t>(text.Page0Frame->BkColor), 0x40FFFFFFu);
    // The top byte of BkType holds the text alpha. The cast to unsigned comes before the shift
    // because a top byte of 255 makes the signed value negative, and shifting that would give -1
    // instead of 255.
    EXPECT_EQ(static_cast<std::uint32_t>(text.Page0Frame->BkType) >> 24, 64u);
    EXPECT_EQ(static_cast<std::uint32_t>(text.OtherPageFrame->BkColor), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(text.OtherPageFrame->BkType) >> 24, 255u);
    EXPECT_EQ(note->PageCount(), 2);
    EXPECT_EQ(note->PagePos, 1.0);
}

}  // namespace board_test
}  // namespace tallisk
