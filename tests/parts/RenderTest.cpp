// Rendering a small board into an image through a test kind that fills its box with a colour,
// checked pixel by pixel against what the placements, alphas and flags say.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PartsTestSupport.h"
#include "common/Globals.h"
#include "imaging/Composite.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjHitTest.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

std::map<std::string, std::uint32_t> colours;

// Fills the pixels whose top-left corner maps into the part's box, like a picture drawn through
// its transform, with the part's registered colour at the given alpha.
struct FillData final : TKindData {
    explicit FillData(TObj& owner) : TKindData(owner) {}
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& t, std::int32_t alpha, double, double,
              TObj*) override {
        const std::uint32_t colour = colours[Owner().Name];
        const IntRect box = CentredRect(Owner().Width, Owner().Height);
        const IntRect area = Intersect(clip, image.PlaceRect);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const double lx = t.InverseX(x, y), ly = t.InverseY(x, y);
                if (lx < box.left || lx >= box.right || ly < box.top || ly >= box.bottom) continue;
                std::uint32_t& p = image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left];
                p = OverRounded(colour, p, static_cast<std::uint32_t>(alpha));
            }
    }
};

// Figure points for the handle drawing.
struct PointsData final : TKindData {
    explicit PointsData(TObj& owner) : TKindData(owner) {}
    std::int32_t PointCount() const override { return 1; }
    bool GetPoint(std::int32_t, std::uint8_t& kind, double& x, double& y) const override {
        kind = 2;
        x = 10.4;
        y = 20.6;
        return true;
    }
};

std::unique_ptr<TKindData> MakeFill(TObj& owner) { return std::make_unique<FillData>(owner); }
std::unique_ptr<TKindData> MakePoints(TObj& owner) { return std::make_unique<PointsData>(owner); }

constexpr std::uint32_t White = 0xFFFFFFFF, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00, Green = 0xFF00FF00,
                        Red = 0xFFFF0000, Magenta = 0xFFFF00FF, Cyan = 0xFF00FFFF;

using Pixels = std::vector<std::vector<std::uint32_t>>;

// A 20 x 10 board (a control part, which draws nothing itself) on two pages:
//   A  6 x 2 blue at (-5, 0); on page 1 at (5, 0) with alpha 128
//   K  4 x 2 yellow, child of A at (3, 0), clipped to A (half of it lies outside)
//   B  2 x 2 green at (0, 3) with alpha 128, page 0 only
//   H  2 x 2 red at (5, 3), Local: hidden, but its child
//   J  2 x 2 magenta at (0, -4) in H is drawn
//   L  2 x 2 cyan at (8, -3), Local and Clip: shown with the board as reference
class Render : public ::testing::Test {
protected:
    Render() {
        RegisterKindData(KindExe, &MakeFill);
        RegisterKindData(KindDraw, &MakePoints);
        colours = {{"A", Blue}, {"K", Yellow}, {"B", Green}, {"H", Red}, {"J", Magenta}, {"L", Cyan}};
        root.Width = 20;
        root.Height = 10;
        root.PageList.emplace_back();
        a = Part(root, "A", 6, 2, -5, 0);
        root.PageList[1].Placements.push_back(std::make_unique<TPlacement>(TPlacement{a, 128, -1, 5, 0}));
        k = Part(*a, "K", 4, 2, 3, 0);
        k->Clip = true;
        b = Part(root, "B", 2, 2, 0, 3);
        b->SetAlpha(128);
        h = Part(root, "H", 2, 2, 5, 3);
        h->Local = true;
        j = Part(*h, "J", 2, 2, 0, -4);
        l = Part(root, "L", 2, 2, 8, -3);
        l->Local = true;
        l->Clip = true;
    }
    ~Render() override {
        UnregisterKindData(KindExe);
        UnregisterKindData(KindDraw);
        BoardRunning = 0;
    }

    static TObj* Part(TObj& parent, const char* name, int w, int h, double x, double y) {
        TObj* part = new TObj(&parent, name, KindExe, 0);
        part->Width = w;
        part->Height = h;
        part->SetX(x);
        part->SetY(y);
        return part;
    }

    TImg Board() {
        TImg img(20, 10);
        img.Fill(White);
        return img;
    }

    // A white board image with rectangles (place coordinates, right and bottom exclusive) set.
    static Pixels Expected(const std::vector<std::pair<IntRect, std::uint32_t>>& fills) {
        Pixels px(10, std::vector<std::uint32_t>(20, White));
        for (const auto& [r, v] : fills)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) px[y + 5][x + 10] = v;
        return px;
    }
    static Pixels Read(const TImg& img) {
        Pixels px(10, std::vector<std::uint32_t>(20));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) px[y][x] = img.Row(y)[x];
        return px;
    }

    PartsEnv env;
    TObj root{nullptr, "Board", KindControl, 0};
    TObj *a, *k, *b, *h, *j, *l;
};

TEST_F(Render, EditModePage) {
    TImg img = Board();
    root.RenderPage(&root, img, -1, 1, 1);
    const Pixels expected = Expected({
        {{-8, -1, -4, 1}, Blue},
        {{-4, -1, -1, 1}, Yellow},      // over A, and one column past A's box (its edge is inside)
        {{-1, -1, 0, 1}, 0xFFFFFF80},   // outside A: half alpha over white
        {{-1, -4, 1, -2}, 0xFF7FFF7F},  // alpha 128 over white, rounded
        {{4, 0, 6, 2}, 0xFFFF80FF},     // below a Local parent: half alpha
        {{7, 2, 9, 4}, Cyan},
    });
    EXPECT_EQ(Read(img), expected);
}

TEST_F(Render, RunModeCutsClipPartsAtTheParent) {
    BoardRunning = 1;
    TImg img = Board();
    root.RenderPage(&root, img, -1, 1, 1);
    const Pixels expected = Expected({
        {{-8, -1, -4, 1}, Blue},
        {{-4, -1, -2, 1}, Yellow},
        {{-1, -4, 1, -2}, 0xFF7FFF7F},
        {{4, 0, 6, 2}, Magenta},
        {{7, 2, 9, 4}, Cyan},
    });
    EXPECT_EQ(Read(img), expected);
}

TEST_F(Render, AnotherPageMovesPartsForTheDrawOnly) {
    TImg img = Board();
    root.RenderPage(&root, img, 1, 1, 1);
    // A at (5, 0) with alpha 128; K at alpha 128 over it, past A's box, and halved beyond its edge.
    const Pixels expected = Expected({
        {{2, -1, 6, 1}, 0xFF7F7FFF},
        {{6, -1, 8, 1}, 0xFFBFBF7F},
        {{8, -1, 9, 1}, 0xFFFFFF7F},
        {{9, -1, 10, 1}, 0xFFFFFFBF},
    });
    EXPECT_EQ(Read(img), expected);
    EXPECT_EQ(a->X, -5);
    EXPECT_EQ(a->Alpha, 255);
    EXPECT_EQ(root.PagePos, 0);
    EXPECT_EQ(root.CurPage, 0);
    EXPECT_EQ(RenderNesting, 0);
}

TEST_F(Render, BetweenPagesAPartMissingFromTheNextKeepsItsPlacement) {
    TImg img = Board();
    root.RenderPage(&root, img, 0.5, 1, 1);
    EXPECT_EQ(img.PixelAt(0, -3), 0xFF7FFF7Fu);  // B as on page 0, not faded
    // A half way, at (0, 0), alpha trunc(255 / 2 + 128 / 2) = 191.
    EXPECT_EQ(img.PixelAt(-3, 0), 0xFF4040FFu);
    EXPECT_EQ(img.PixelAt(-4, 0), White);
    EXPECT_EQ(a->X, -5);
    EXPECT_EQ(root.PagePos, 0);
}

TEST_F(Render, DrawListOrderAndRestore) {
    std::vector<TDrawEntry> list;
    root.BuildDrawList(&root, 1, 1, 1, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Part, &root);
    EXPECT_EQ(list[1].Part, a);
    EXPECT_EQ(list[2].Part, k);
    EXPECT_EQ(a->X, 5);  // held at page 1 until restored
    EXPECT_EQ(list[1].Bounds, (IntRect{2, -1, 8, 1}));
    for (const TDrawEntry& e : list) TObj::RestoreFromDrawEntry(e);
    EXPECT_EQ(a->X, -5);
    EXPECT_EQ(root.CurPage, 0);

    list.clear();
    root.BuildDrawList(&root, -1, 1, 1, list);
    std::vector<TObj*> order;
    for (const TDrawEntry& e : list) order.push_back(e.Part);
    EXPECT_EQ(order, (std::vector<TObj*>{&root, a, k, b, j, l}));
    EXPECT_EQ(list[3].ZIndex, 1);
}

TEST_F(Render, PartsBelowStopAtTheStopPart) {
    TImg img = Board();
    root.RenderPartsBelow(img, b);
    EXPECT_EQ(img.PixelAt(-6, 0), Blue);
    EXPECT_EQ(img.PixelAt(0, -3), White);
    EXPECT_EQ(img.PixelAt(7, 2), White);
}

struct BackgroundWindow final : TMainWindowServicesNone, TPageKindServicesNone, TSelectionFrameServicesNone {
    TObj* board = nullptr;
    TObj* background = nullptr;
    TObj* OpenBoard() override { return board; }
    TObj* PageBackgroundPart(std::int32_t) override { return background; }
    bool FramesPageBackground(const TObj& part) override { return framed && &part == background; }
    // The tool colour of the board tools' styles.
    TFrameLook GridFrameLook(std::int32_t) override { return {0xFFFF0000u, 0xFFFF0000u, 255}; }
    bool framed = false;
};

TEST_F(Render, PageBackgroundOfTheShownBoardIsFittedUnderTheParts) {
    TObj background(nullptr, "G", KindExe, 0);
    background.Width = 4;
    background.Height = 2;
    colours["G"] = 0xFF808080;
    BackgroundWindow window;
    window.board = &root;
    window.background = &background;
    TImg img = Board();
    {
        platform::ServiceInstallations installed;
        installed.Install<TMainWindowServices>(window);
        installed.Install<TPageKindServices>(window);
        root.RenderPage(&root, img, -1, 1, 1);
    }
    EXPECT_EQ(img.PixelAt(-10, -5), 0xFF808080u);
    EXPECT_EQ(img.PixelAt(9, 4), 0xFF808080u);
    EXPECT_EQ(img.PixelAt(-6, 0), Blue);
    EXPECT_EQ(background.Parent, nullptr);
    EXPECT_EQ(background.ScaleX, 5);
}

// A camera capturing behind the page is framed in the tool colour; the parts still lie above.
TEST_F(Render, AFramedPageBackgroundIsDrawnWithItsFrame) {
    TObj background(nullptr, "G", KindExe, 0);
    background.Width = 4;
    background.Height = 2;
    colours["G"] = 0xFF808080;
    for (const bool framed : {false, true}) {
        BackgroundWindow window;
        window.board = &root;
        window.background = &background;
        window.framed = framed;
        TImg img = Board();
        {
            platform::ServiceInstallations installed;
            installed.Install<TMainWindowServices>(window);
            installed.Install<TPageKindServices>(window);
            installed.Install<TSelectionFrameServices>(window);
            root.RenderPage(&root, img, -1, 1, 1);
        }
        EXPECT_EQ(img.PixelAt(-10, -5) == 0xFF808080u, !framed) << framed;
        EXPECT_EQ(img.PixelAt(9, 4) == 0xFF808080u, !framed) << framed;
        EXPECT_EQ(img.PixelAt(-6, 0), Blue) << framed;
        EXPECT_EQ(background.Parent, nullptr);
    }
}

TEST_F(Render, TiledCellsSitOnMultiplesOfThePartSize) {
    TObj* tile = Part(root, "T", 4, 2, 0, 0);
    colours["T"] = Blue;
    Part(*tile, "M", 1, 1, -2, 1);  // the tile's top-left pixel
    colours["M"] = Red;
    TImg img(IntRect{-6, -4, 6, 4});
    tile->RenderTiled(img, IntRect{-5, -3, 7, 5}, 0);
    for (int x : {-2, 2})
        for (int y : {-3, -1, 1, 3}) EXPECT_EQ(img.PixelAt(x, y), Red) << x << "," << y;
    EXPECT_EQ(img.PixelAt(-5, -3), Blue);
    EXPECT_EQ(img.PixelAt(-1, -1), Blue);
    EXPECT_EQ(img.PixelAt(-6, 0), 0u);  // outside the rectangle
    EXPECT_EQ(img.PixelAt(0, -4), 0u);
}

TEST_F(Render, IconsUseTheUserIconOrRenderAndCacheOne) {
    TPFile& container = *root.PFile;
    std::string raw;
    for (int i = 0; i < 1024; ++i) raw += std::string("\x56\x34\x12\xFF", 4);
    WriteVirtualFile(container, a->GetPath() + "!UserIcon", raw);
    TImg icon(32, 32);
    EXPECT_TRUE(a->RenderIcon(icon, false));
    EXPECT_EQ(icon.PixelAt(0, 0), 0xFF123456u);
    EXPECT_EQ(ReadVirtualFile(container, a->GetPath() + "!Icon"), "");

    b->DirtyFlags = DirtyIcon;
    TImg drawn(32, 32);
    EXPECT_FALSE(b->RenderIcon(drawn, false));
    // B fitted to 32 x 32 and seen from itself: its own alpha does not apply.
    EXPECT_EQ(drawn.PixelAt(-16, -16), Green);
    EXPECT_EQ(drawn.PixelAt(15, 15), Green);
    std::string cached;
    for (int i = 0; i < 1024; ++i) cached += std::string("\x00\xFF\x00\xFF", 4);
    EXPECT_EQ(ReadVirtualFile(container, b->GetPath() + "!Icon"), cached);
    EXPECT_EQ(b->DirtyFlags & DirtyIcon, 0);
    EXPECT_NE(b->DirtyFlags & DirtyData, 0);
    TImg again(32, 32);
    EXPECT_TRUE(b->RenderIcon(again, false));

    b->ClearIconCache();
    EXPECT_EQ(ReadVirtualFile(container, b->GetPath() + "!Icon"), "");
}

TEST_F(Render, FigurePointHandle) {
    TObj* figure = new TObj(&root, "F", KindDraw, 0);
    TImg img(IntRect{0, 0, 30, 30});
    const IntRect r = figure->DrawFigurePointHandle(&img, 0, TObjMatrix::Identity());
    EXPECT_EQ(r, (IntRect{8, 19, 13, 24}));
    EXPECT_EQ(img.PixelAt(8, 19), 0xFF000000u);
    EXPECT_EQ(img.PixelAt(12, 23), 0xFF000000u);
    EXPECT_EQ(img.PixelAt(10, 21), 0xFF00FF00u);
    EXPECT_EQ(img.PixelAt(9, 22), 0xFF00FF00u);
    EXPECT_EQ(img.PixelAt(13, 21), 0u);
    EXPECT_EQ(figure->DrawFigurePointHandle(nullptr, 0, TObjMatrix::Identity()), r);
    EXPECT_TRUE(figure->DrawFigurePointHandle(&img, 1, TObjMatrix::Identity()).IsEmpty());
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// A hidden (Local) part is invisible while the board runs, yet hit tests must find it by its pixels.
TEST_F(Render, HitTestDrawUsesThePartsOwnAlpha) {
    BoardRunning = 1;
    TObjMatrix m;
    h->GetTransformedBounds(&root, 1, 1, &m);
    TImg drawn = Board(), probe = Board();
    h->Draw(drawn, drawn.PlaceRect, m, &root, 1, 1);
    h->DrawForHitTest(probe, probe.PlaceRect, m, &root, 1, 1);
    EXPECT_EQ(Read(drawn), Expected({}));
    EXPECT_EQ(Read(probe), Expected({{IntRect{4, -4, 6, -2}, Red}}));
}

}  // namespace
}  // namespace tallisk::test
