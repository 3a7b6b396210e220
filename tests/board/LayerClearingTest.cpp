// The eraser's clearing actions, the board's picture cut into parts, and ink kept as parts going
// back into the layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/CutParts.h"
#include "board/LayerConversions.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "kinds/Kinds.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

class LayerClearingTest : public ::testing::Test {
protected:
    LayerClearingTest() {
        RegisterImageKind();
        // The board as a picture, as a scanned worksheet is.
        env.board->ChangeKind(KindImage, nullptr);
        env.board->SetSize(200, 150, nullptr);
    }
    ~LayerClearingTest() override {
        for (const std::int32_t kind : {KindImage, KindImage8}) UnregisterKindData(kind);
    }
    TObj& Part(const std::string& name, std::int32_t mouseMode, std::int32_t dragMode) {
        TObj& part = *new TObj(env.board.get(), name, KindImage, 0x8000);
        part.SetSize(10, 10, nullptr);
        TImg picture(10, 10);
        picture.Fill(0xFF0000FFu);
        part.KindData->SetPageImage(0, picture, nullptr);
        part.Settings.Bytes[5] = static_cast<std::uint8_t>(mouseMode);
        SetDragMode(part, dragMode);
        return part;
    }
    std::vector<std::string> PlacedNames() const {
        std::vector<std::string> names;
        for (TObj* part : PlacedOnCurrentPage(*env.board)) names.push_back(part->Name);
        return names;
    }
    // The board's current page picture with (x, y) in picture pixels from its top left set.
    void PaintBoard(const std::vector<std::pair<int, int>>& pixels, std::uint32_t colour) {
        TImg picture(200, 150);
        for (const auto& [x, y] : pixels) picture.Row(y)[x] = colour;
        env.board->KindData->SetPageImage(env.board->CurPage, picture, nullptr);
    }
    std::unique_ptr<TImg> BoardPicture() {
        return env.board->KindData->ReadPageImage(env.board->CurPage, 200, 150);
    }

    EngineEnv env{200, 150, 2};
    TQzExeDM& dm = env.engine;
    FocusFake focus;
};

// Mouse modes 5 and 6 mark background parts, 7 a page snapshot.
TEST_F(LayerClearingTest, EachClearingTypeTakesItsKindsOfParts) {
    struct Case {
        std::int32_t type;
        std::vector<std::string> kept;
        bool layerErased;
    };
    const Case cases[] = {
        {3, {}, true},
        {5, {"plain"}, false},
        {10, {"back6", "snapshot"}, true},
        {11, {"plain", "back5", "snapshot"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (TObj* part : PlacedOnCurrentPage(*env.board))
            part->RemoveFromParent(env.board->CurPage, nullptr);
        Part("plain", 0, 4);
        Part("back5", 5, 0);
        Part("back6", 6, 0);
        Part("snapshot", 7, 0);
        dm.LayerPixels[10 * dm.LayerWidth + 10] = 0xC0;
        dm.ClearFrontLayer(c.type);
        EXPECT_EQ(PlacedNames(), c.kept);
        EXPECT_EQ(dm.LayerPixels[10 * dm.LayerWidth + 10] == 0, c.layerErased);
    }
}

TEST_F(LayerClearingTest, ClearingThePageEmptiesItsBackgroundPicture) {
    PaintBoard({{5, 5}}, 0xFF102030u);
    dm.ClearFrontLayer(3);
    const std::unique_ptr<TImg> picture = BoardPicture();
    EXPECT_TRUE(!picture || picture->Row(5)[5] == 0);
}

// Front and back change places: the ink becomes the picture and the picture the ink.
TEST_F(LayerClearingTest, ExchangingFrontAndBackSwapsInkAndPicture) {
    PaintBoard({{20, 30}}, 0xFFFF0000u);             // opaque red
    dm.LayerPixels[40 * dm.LayerWidth + 50] = 0xF0;  // opaque blue ink
    dm.ClearFrontLayer(7);
    EXPECT_EQ(dm.LayerPixels[30 * dm.LayerWidth + 20], PackLayerPixel(3, 0, 0, 3))
        << "the red picture as ink";
    EXPECT_EQ(dm.LayerPixels[40 * dm.LayerWidth + 50], 0) << "the ink left the layer";
    const std::unique_ptr<TImg> picture = BoardPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Row(40)[50], 0xFF0000FFu) << "the ink as the picture";
    EXPECT_EQ(picture->Row(30)[20] >> 24, 0u);
}

TEST_F(LayerClearingTest, TheBoardPictureBecomesOneMovablePartPerBlob) {
    // Two blobs far apart and a background part that is burned in with the first.
    PaintBoard({{10, 10}, {11, 10}, {150, 100}}, 0xFF00FF00u);
    TObj& back = Part("back", 0, 5);
    back.SetX(-100 + 15);
    back.SetY(75 - 10);
    dm.BoardImageToParts();
    const std::vector<TObj*> parts = PlacedOnCurrentPage(*env.board);
    ASSERT_EQ(parts.size(), 2u);
    for (TObj* part : parts) {
        EXPECT_EQ(part->Name.rfind("Image", 0), 0u) << part->Name;
        EXPECT_EQ(DragModeOf(*part), 4);
    }
    // The stored picture may spread a lone pixel into its neighbours.
    EXPECT_LE(parts[1]->Width, 3);
    EXPECT_LE(parts[1]->Height, 3);
    EXPECT_NEAR(parts[1]->X, 150 - 100, 1);
    EXPECT_NEAR(parts[1]->Y, 75 - 100, 1);
    EXPECT_GE(parts[0]->Width, 10) << "the burned-in part came out with the first blob";
    EXPECT_EQ(focus.focus, parts[0]);
    const std::unique_ptr<TImg> picture = BoardPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Row(10)[10], 0u) << "the board's picture ends empty";
}

TEST_F(LayerClearingTest, InkKeptAsPartsGoesBackIntoTheLayersOfItsPages) {
    TObj& board = *env.board;
    dm.SaveCurrentLayer();
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(200) * 150, 0);
    ink[75 * 200 + 100] = 0xC0;
    WriteDrawData(board, 0, 200, 150, ink.data());
    ink[75 * 200 + 100] = 0;
    ink[20 * 200 + 30] = PackLayerPixel(3, 1, 2, 3);
    WriteDrawData(board, 1, 200, 150, ink.data());
    ASSERT_NE(DrawDataToParts(board, nullptr, -1), nullptr);
    PartsToDrawData(board, board);
    for (std::int32_t page = 0; page < 2; ++page)
        for (const auto& placement : board.PageList[static_cast<std::size_t>(page)].Placements)
            EXPECT_NE(placement->Child->Name.rfind("$DrawImage", 0), 0u) << "page " << page;
    std::int32_t w = 0, h = 0;
    LayerBuffer first = ReadDrawData(board, 0, w, h);
    ASSERT_TRUE(first);
    EXPECT_EQ(first[75 * 200 + 100], 0xC0);
    LayerBuffer second = ReadDrawData(board, 1, w, h);
    ASSERT_TRUE(second);
    EXPECT_EQ(second[20 * 200 + 30], PackLayerPixel(3, 1, 2, 3));
    EXPECT_EQ(second[75 * 200 + 100], 0);
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// A part burnt into the shown layer lands at the layer's place of the part, behind the ink there,
// with its pixels marked and the page reported; a part off the board burns and reports nothing.
TEST_F(LayerClearingTest, APartBurntIntoTheLayerGoesBehindItsInkAndIsReported) {
    TObj& part = Part("dot", 0, 0);  // blue, 10 x 10 at the centre: layer 95..104 x 70..79
    const std::uint8_t ink = ColorToLayerPixel(0x00FF0000);
    dm.LayerPixels[75 * 200 + 96] = ink;
    env.hub.layers.clear();
    ASSERT_TRUE(dm.BurnPartIntoLayer(part, 0, -1));
    EXPECT_EQ(env.Pixel(100, 75), ColorToLayerPixel(0x000000FF));
    EXPECT_EQ(env.Pixel(96, 75), ink) << "the ink went behind the part";
    EXPECT_EQ(env.Pixel(94, 75), 0);
    EXPECT_EQ(env.Pixel(105, 75), 0);
    EXPECT_EQ(env.Pixel(100, 69), 0);
    EXPECT_EQ(dm.LayerPixels[dm.FlagPlaneOffset + 75 * 200 + 100], 1);
    ASSERT_EQ(env.hub.layers.size(), 1u);
    EXPECT_TRUE(env.hub.layers[0].whole);
    EXPECT_EQ(env.hub.layers[0].page, env.board->CurPage);

    part.SetX(400);
    env.hub.layers.clear();
    const std::int64_t before = env.InkCount();
    EXPECT_FALSE(dm.BurnPartIntoLayer(part, 0, -1));
    EXPECT_EQ(env.InkCount(), before);
    EXPECT_TRUE(env.hub.layers.empty()) << "a part off the board was reported";
}

// A picture burnt into the layer: over nothing it takes the nearest levels, opaque ink stays in
// front, faint ink keeps its share and the picture gives the rest.
TEST(BurnPixelTest, ThePictureGoesBehindTheInkByTheInksShare) {
    struct Case {
        std::uint8_t layer;
        std::uint32_t pixel;
        std::uint8_t burnt;
    };
    for (const Case& c : {Case{0x00, 0xFFFF0000u, 0xC3}, Case{0xF0, 0xFFFF0000u, 0xF0},
                          Case{0x70, 0xFFFF0000u, 0xD2}, Case{0x00, 0x80FFFFFFu, 0xBF},
                          Case{0x00, 0x00FFFFFFu, 0x00}})
        EXPECT_EQ(BurnPixelIntoLayer(c.layer, c.pixel), c.burnt)
            << std::hex << int{c.layer} << " with " << c.pixel;
}

}  // namespace
}  // namespace tallisk
