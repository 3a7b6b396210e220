// The colour dialog on a part: the targets a part offers, live changes, and Cancel or OK.
#include <gtest/gtest.h>

#include <memory>

#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "editors/ColorPartEdit.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/Kinds.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

// Counts a replacement only when both the old and the new part are given, so a part merely added
// or removed does not pass for one.
class UndoSteps final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t /*page*/, TObj* /*source*/) override {
        if (oldPart && newPart) ++replaced;
    }
    void EndUndoStep() override { ++steps; }
    int replaced = 0, steps = 0;
};

// The pixel holds alpha in its top byte, then red, green and blue: 0xFFFF0000 is opaque red.
TImg Solid(std::int32_t w, std::int32_t h, std::uint32_t pixel) {
    TImg image(w, h);
    image.Fill(pixel);
    return image;
}

class ColorPartEditTest : public ::testing::Test {
protected:
    ColorPartEditTest() {
        // The kinds are registered before any part is made, because a part gets its KindData from
        // its registered kind.
        RegisterImageKind();
        RegisterDrawnKinds();
        RegisterTableKind();
        platform::SlotOf<TChangeHub>().installed = &hub;
        board = std::make_unique<TObj>(nullptr, "Board", KindControl, 0);
        DrawingToolsOn = true;
    }
    ~ColorPartEditTest() override {
        // The board goes first: its parts hold data made by the kinds, which are unregistered
        // below. DrawingToolsOn is a global and goes back to false for later tests.
        board.reset();
        DrawingToolsOn = false;
        platform::SlotOf<TChangeHub>().installed = nullptr;
        UnregisterDrawnKinds();
        UnregisterKindData(KindTable);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }

    // An image part of 4 x 2 whose pages are solid colours.
    TObj& Image(const std::vector<std::uint32_t>& pages) {
        auto* part = new TObj(board.get(), "pic", KindImage, 0);
        part->SetSize(4, 2, nullptr);
        // A new part already has page 0, so only the pages from 1 on are inserted. The images
        // follow when all pages exist.
        for (std::size_t i = 1; i < pages.size(); ++i) part->InsertPage(static_cast<std::int32_t>(i), "", -1);
        for (std::size_t i = 0; i < pages.size(); ++i)
            part->KindData->SetPageImage(static_cast<std::int32_t>(i), Solid(4, 2, pages[i]), nullptr);
        return *part;
    }
    // One pixel is enough since the pages are solid. A page without an image gives 0, the same as
    // a fully transparent black pixel, so tests should expect colours other than 0.
    std::uint32_t PagePixel(TObj& part, std::int32_t page) {
        const std::unique_ptr<TImg> image = part.KindData->ReadPageImage(page, part.Width, part.Height);
        return image && image->HasBuffer() ? image->Pixels[0] : 0;
    }
    // The names come in the order of Targets(), and a name's place in the list is the index
    // SwitchTo takes.
    std::vector<std::string> Names(const TColorPartEdit& edit) {
        std::vector<std::string> names;
        for (std::int32_t t : edit.Targets()) names.emplace_back(ColorTargetName(t));
        return names;
    }

    test::TempBlockCache cache{platform::SystemTempFolder() + "/tallisk-editors-colour-test"};
    UndoSteps hub;
    std::unique_ptr<TObj> board;
};

TEST_F(ColorPartEditTest, AThreePagePictureOffersThePartAndEachPageAndCancelRestoresThemAll) {
    TObj& part = Image({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    TColorPartEdit edit(part);
    EXPECT_EQ(Names(edit), (std::vector<std::string>{"部品", "０ページ", "１ページ", "２ページ"}));
    // The edit opens on the page being shown and not on the part as a whole, although the part is
    // listed first.
    EXPECT_EQ(edit.Current(), TargetPage0);
    // The copy is taken before the first change, so that Restore has the untouched pages to go
    // back to.
    edit.TakeUndoCopy();
    edit.Write(0x00FF00);
    // The mask drops the alpha byte, since only the colour is checked here.
    EXPECT_EQ(PagePixel(part, 0) & 0xFFFFFF, 0x00FF00u);
    // Index 3 is the third page, because index 0 is the part itself.
    edit.SwitchTo(3);
    EXPECT_EQ(part.CurPage, 2);  // the page shows
    EXPECT_EQ(edit.Read().colour, 0x0000FFu);
    edit.SetTransparency(100);
    // The value is stored as the page's alpha on the scale of 0 to 255, not as a percentage.
    EXPECT_EQ(PagePixel(part, 2) >> 24, 100u);
    edit.Restore();
    EXPECT_EQ(PagePixel(part, 0), 0xFFFF0000u);
    EXPECT_EQ(PagePixel(part, 2), 0xFF0000FFu);
    EXPECT_EQ(part.CurPage, 2);  // and stays shown
    // A cancelled edit must leave nothing for the user to undo.
    EXPECT_EQ(hub.steps, 0);
}

TEST_F(ColorPartEditTest, OkWithThePartTargetRecoloursThePagesNotShownAsOneUndoStep) {
    TObj& part = Image({0xFFFF0000, 0xFFFF0000});
    TColorPartEdit edit(part);
    edit.SwitchTo(0);
    ASSERT_EQ(edit.Current(), TargetPart);
    edit.TakeUndoCopy();
    edit.Write(0x0000FF);
    edit.Confirm();
    EXPECT_EQ(PagePixel(part, 0) & 0xFFFFFF, 0x0000FFu);
    // Page 1 was not on show while the colour was written; after Confirm it has the new colour as
    // well. Both pages go into one replacement and one step.
    EXPECT_EQ(PagePixel(part, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(hub.replaced, 1);
    EXPECT_EQ(hub.steps, 1);
    edit.Restore();  // after OK nothing goes back
    EXPECT_EQ(PagePixel(part, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ColorPartEditTest, ABareFigureGetsAPenAndABucketForTheEditThatCancelTakesAway) {
    auto* figure = new TObj(board.get(), "fig", KindDraw, 0);
    {
        TColorPartEdit edit(*figure);
        EXPECT_EQ(Names(edit), (std::vector<std::string>{"部品", "ﾍﾟﾝ", "ﾊﾞｹﾂ"}));
        ASSERT_EQ(figure->Children.size(), 2u);
        // The order of the two new children is not fixed by the test, so each is looked up by its
        // kind.
        TObj* penPart =
            figure->Children[0]->Kind == KindPen ? figure->Children[0].get() : figure->Children[1].get();
        TObj* bucketPart =
            figure->Children[0]->Kind == KindPaint ? figure->Children[0].get() : figure->Children[1].get();
        EXPECT_EQ(penPart->Name, "Pen");
        EXPECT_EQ(bucketPart->Name, "Paint");
        EXPECT_TRUE(penPart->Local);
        EXPECT_TRUE(edit.Read().transparentTicked);  // a new pen draws nothing yet
        edit.Write(0x00FF00);
        auto* pen = dynamic_cast<TPenObjData*>(penPart->KindData.get());
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->Color & 0xFFFFFF, 0x00FF00u);
        // Writing a colour also moves the pen off type 3, so the line shows and the transparent
        // box no longer holds.
        EXPECT_NE(pen->PenType, 3);
        EXPECT_FALSE(edit.Read().secondTicked);  // the pen is the figure's own now
        edit.Restore();
    }
    // Either outcome will do: the helper parts are gone, or they are no longer placed on the
    // figure's page.
    EXPECT_TRUE(figure->Children.empty() || figure->PageList[0].Placements.empty());
}

TEST_F(ColorPartEditTest, SoundPartsChooseTheirMouseModeFromTheTwoBoxes) {
    struct Case {
        double scaleX;
        bool run, transparent;
        std::int32_t mouseMode;
        std::int32_t time0, time1;
    };
    // Each row gives the scale, the two boxes, the mouse mode they lead to and the times of both
    // pages. In the second row, run without transparent gives mode 3, page 0 waiting at -1 and
    // page 1 lasting 200 ms. In the third, a mirrored part with only transparent ticked gives mode
    // 1 and 1000 ms on both pages.
    const Case cases[] = {
        {1.0, true, true, 0, 0, 0},
        {1.0, true, false, 3, -1, 200},
        {-1.0, false, true, 1, 1000, 1000},
    };
    for (const Case& c : cases) {
        auto* sound = new TObj(board.get(), "snd", KindSound, 0);
        sound->InsertPage(1, "", -1);
        sound->ScaleX = c.scaleX;
        // A mirrored part that waited for ever pages on a beat; another one waits on page 0.
        sound->SetPageTime(0, c.scaleX < 0 ? -1 : 1000);
        TColorPartEdit edit(*sound);
        ASSERT_EQ(edit.Current(), TargetSound);
        edit.TickSecond(c.run);
        edit.TickTransparent(c.transparent);
        EXPECT_EQ(sound->GetMouseMode(), c.mouseMode) << c.scaleX << c.run << c.transparent;
        // The first row leads to mode 0, for which the page times are not checked.
        if (c.mouseMode != 0) {
            EXPECT_EQ(sound->GetPageTime(0), c.time0);
            EXPECT_EQ(sound->GetPageTime(1), c.time1);
        }
        edit.Restore();
        // Whatever the boxes did, Restore leaves the animation switched off, as it was on the new
        // part.
        EXPECT_EQ(sound->Settings.DispAnim(), 0);
    }
}

TEST_F(ColorPartEditTest, ATableOrGraphOffersTheColoursItsDisplayShowsAndCancelPutsThemBack) {
    // The display type decides which colours are offered, and whether the box for one colour per
    // series can be used: here that is so for types 7 and 1.
    const struct {
        const char* type;
        std::vector<std::string> names;
        bool seriesBox;
    } cases[] = {
        {"0", {"部品", "文字", "背面", "目盛り", "ｸﾞﾗﾌ面", "ｸﾞﾗﾌ面(2)"}, false},
        {"4", {"部品", "背面", "ｸﾞﾗﾌ線", "ｸﾞﾗﾌ線(2)", "ｸﾞﾗﾌ面", "ｸﾞﾗﾌ面(2)"}, false},
        {"7", {"部品", "背面", "ｸﾞﾗﾌ面", "ｸﾞﾗﾌ面(2)"}, true},
        {"1", {"部品", "背面", "目盛り", "ｸﾞﾗﾌ線", "ｸﾞﾗﾌ線(2)", "ｸﾞﾗﾌ面", "ｸﾞﾗﾌ面(2)"}, true},
    };
    for (const auto& c : cases) {
        auto* part = new TObj(board.get(), std::string("t") + c.type, KindTable, 0);
        part->SetSize(200, 100, nullptr);
        auto* table = dynamic_cast<TTableObjData*>(part->KindData.get());
        ASSERT_TRUE(table && !table->Displays.empty());
        // The type is set before the edit is made, since the list of targets depends on it.
        table->SetProperty("disptype", 0, c.type, false);
        TTableDisplay& display = *table->Displays.front();
        // Both colours are noted with their top byte, so the check after Restore covers the whole
        // stored value and not just the visible colour.
        const std::uint32_t wall = display.wallcolor1, face = display.imgcolors;
        TColorPartEdit edit(*part);
        EXPECT_EQ(Names(edit), c.names) << "type " << c.type;
        // The wall is the first colour shown.
        EXPECT_STREQ(ColorTargetName(edit.Current()), "背面");
        const TColorTargetView view = edit.Read();
        EXPECT_EQ(view.colour, wall & 0xFFFFFF);
        EXPECT_EQ(view.secondCaption, "一色");
        EXPECT_EQ(view.secondHint,
                  "グラフの項目（系列、まとまり）ごとに同じ色を使用します。折れ線グラフでは線ごとに線や点が同じ色になります。");
        EXPECT_EQ(view.secondEnabled, c.seriesBox) << "type " << c.type;
        edit.Write(0x123456);
        EXPECT_EQ(display.wallcolor1 & 0xFFFFFF, 0x123456u);
        // The face: its colour and whether it shows at all.
        const auto at = std::find(c.names.begin(), c.names.end(), "ｸﾞﾗﾌ面");
        // The face stands at a different index in each row, so its place is looked up by name:
        // index 4 for type 0, but 2 for type 7.
        edit.SwitchTo(static_cast<std::int32_t>(at - c.names.begin()));
        edit.Write(0x00FF00);
        edit.TickTransparent(true);
        EXPECT_EQ(display.imgcolors & 0xFFFFFF, 0x00FF00u);
        // Ticking transparent switches the face off through imgtype and leaves its colour alone,
        // so the colour is still there if the face is shown again.
        EXPECT_EQ(display.imgtype, 0);
        EXPECT_TRUE(edit.Read().transparentTicked);
        edit.Restore();
        // The display is fetched again and not read through the earlier reference, which would be
        // left hanging if Restore put new displays in the list.
        EXPECT_EQ(table->Displays.front()->wallcolor1, wall) << "type " << c.type;
        EXPECT_EQ(table->Displays.front()->imgcolors, face) << "type " << c.type;
    }
}

TEST_F(ColorPartEditTest, TheBoardOpensOnItsBackgroundAndCancelGivesTheOldOneBack) {
    board->PFile->Header.SetBackgroundColor(0x336699);
    TColorPartEdit edit(*board);
    EXPECT_EQ(edit.Current(), TargetBackground);
    EXPECT_EQ(edit.Read().colour, 0x336699u);
    edit.TickTransparent(true);
    // The board's background has no transparent state of its own: the tick stores white, and
    // Restore brings 0x336699 back.
    EXPECT_EQ(board->PFile->Header.BackgroundColor(), 0xFFFFFFu);
    edit.Restore();
    EXPECT_EQ(board->PFile->Header.BackgroundColor(), 0x336699u);
}

}  // namespace
}  // namespace tallisk
