// The program as its start-up makes it: a board whose page layer was written byte by byte from
// the stream layout renders with the layer over its parts, keeps the layer through a save, and a
// JPEG board saved from it shows the layer in its picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/ObjData.h"
#include "parts/ObjRender.h"
#include "run/RunKeys.h"
#include "run/RunNeighbours.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::ByteWriter;

constexpr std::int32_t kWidth = 120, kHeight = 90;
constexpr std::uint32_t kPaper = 0xFFFFFFFFu, kPicture = 0xFF808000u;
// Layer bytes from the layout: alpha in bits 7-6, blue 5-4, green 3-2, red 1-0.
constexpr std::uint8_t kRed = 0xC3, kBlue = 0xF0, kHalfGreen = 0x8C;

// The test's layer: a blue frame round the page, a red stroke across row 45, and a green disc of
// radius 10 at (60, 20) with alpha level 2.
std::vector<std::uint8_t> TestLayer() {
    std::vector<std::uint8_t> layer(kWidth * kHeight, 0);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t& p = layer[static_cast<std::size_t>(y * kWidth + x)];
            if (x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3)
                p = kBlue;
            else if (y >= 44 && y <= 46 && x >= 10 && x < 110)
                p = kRed;
            else if ((x - 60) * (x - 60) + (y - 20) * (y - 20) <= 100)
                p = kHalfGreen;
        }
    }
    return layer;
}

// The stream written from the layout by hand: the size, then every run as token 63 with a 4-byte
// count (high byte first) and the value: valid code, though not the shortest.
std::string StreamOf(const std::vector<std::uint8_t>& layer) {
    ByteWriter out;
    out.I32(kWidth).I32(kHeight);
    for (std::size_t i = 0; i < layer.size();) {
        std::size_t j = i;
        while (j < layer.size() && layer[j] == layer[i]) ++j;
        const std::uint32_t n = static_cast<std::uint32_t>(j - i - 1);
        out.U8(63).U8(n >> 24).U8((n >> 16) & 0xFF).U8((n >> 8) & 0xFF).U8(n & 0xFF).U8(layer[i]);
        i = j;
    }
    return out.Bytes();
}

bool Near(std::uint32_t pixel, std::uint32_t expect, std::int32_t tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::int32_t a = (pixel >> shift) & 0xFF, b = (expect >> shift) & 0xFF;
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest() { DrawingToolsOn = true; }
    ~StartupTest() override { DrawingToolsOn = false; }

    // A white board with a picture part of 40 x 30 in its middle and the test layer on page 0.
    std::unique_ptr<TObj> NewBoard() {
        auto board = BoardEnv::NewBoard(kWidth, kHeight);
        board->PFile->Header.SetBackgroundColor(kPaper);
        TObj* picture = new TObj(board.get(), "pic", KindImage, 0);
        picture->SetSize(40, 30, nullptr);
        while (picture->PageCount() < 1) picture->InsertPage(0, "", -1);
        TImg fill(40, 30);
        fill.Fill(kPicture);
        picture->KindData->SetPageImage(0, fill, nullptr);
        BoardEnv::WriteStream(*board, "DrawData.0", StreamOf(TestLayer()));
        return board;
    }
    static void ExpectLayerOverParts(const TImg& page, std::int32_t tolerance) {
        EXPECT_TRUE(Near(page.Row(1)[1], 0xFF0000FF, tolerance)) << std::hex << page.Row(1)[1];
        EXPECT_TRUE(Near(page.Row(45)[20], 0xFFFF0000, tolerance)) << std::hex << page.Row(45)[20];
        EXPECT_TRUE(Near(page.Row(45)[60], 0xFFFF0000, tolerance)) << "the stroke lies over the picture";
        EXPECT_TRUE(Near(page.Row(55)[60], kPicture, tolerance)) << std::hex << page.Row(55)[60];
        // Alpha 170 green over white: each channel (255 x 86 + new x 170) >> 8.
        const std::uint32_t disc = 0xFF000000u | ((255u * 86) >> 8) << 16 |
                                   ((255u * 86 + 255u * 170) >> 8) << 8 | ((255u * 86) >> 8);
        EXPECT_TRUE(Near(page.Row(20)[60], disc, tolerance)) << std::hex << page.Row(20)[60];
        EXPECT_TRUE(Near(page.Row(10)[30], kPaper, tolerance));
    }

    BoardEnv env{false};
    TProgramStartup engines;
};

TEST_F(StartupTest, StartUpInstallsTheDrawingEngine) {
    ASSERT_TRUE(engines.Ready());
    ASSERT_NE(QzExeDM, nullptr);
    EXPECT_TRUE(DrawingModuleServices().Exists());
    EXPECT_EQ(BoardToolServices().ActiveTool(), QzExeDM->ActiveTool);
}

TEST_F(StartupTest, PageZeroShowsTheLayerOverThePartsAttachedOrNot) {
    ASSERT_TRUE(engines.Ready());
    std::unique_ptr<TObj> board = NewBoard();
    TImg page(kWidth, kHeight);
    page.Fill(kPaper);
    board->RenderPage(board.get(), page, 0, 1, 1);
    ExpectLayerOverParts(page, 0);

    QzExeDM->AttachBoard(board.get());
    QzExeDM->SelectPageLayer();
    TImg attached(kWidth, kHeight);
    attached.Fill(kPaper);
    board->RenderPage(board.get(), attached, 0, 1, 1);
    ExpectLayerOverParts(attached, 0);
    QzExeDM->AttachBoard(nullptr);
}

TEST_F(StartupTest, JpegBoardCarriesTheLayerInItsPictureAndItsStream) {
    ASSERT_TRUE(engines.Ready());
    std::unique_ptr<TObj> board = NewBoard();
    QzExeDM->AttachBoard(board.get());
    QzExeDM->FineDrawing = false;
    QzExeDM->SelectPageLayer();
    // A stroke drawn now lives in the cache until the save flushes it.
    QzExeDM->LayerPixels[80 * kWidth + 60] = kRed;
    QzExeDM->LayerDirty = true;
    const std::string path = env.folder + "/lesson.jpeg";
    ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    QzExeDM->AttachBoard(nullptr);

    TImg picture(1, 1);
    ASSERT_TRUE(picture.LoadJpegFile(path));
    ASSERT_EQ(picture.Width, kWidth);
    ExpectLayerOverParts(picture, 40);

    board.reset();
    TObj reopened(path);
    ASSERT_NE(reopened.PFile, nullptr);
    std::int32_t w = 0, h = 0;
    const LayerBuffer layer = ReadDrawData(reopened, 0, w, h);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(w, kWidth);
    std::vector<std::uint8_t> expected = TestLayer();
    expected[80 * kWidth + 60] = kRed;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), layer.get()));
}

TEST_F(StartupTest, KeysTypedOnTheBoardReachTheEngineThroughTheRunEngine) {
    ASSERT_TRUE(engines.Ready());
    std::unique_ptr<TObj> board = BoardEnv::NewBoard(kWidth, kHeight);
    QzExeDM->AttachBoard(board.get());
    auto* latin = new TObj(board.get(), "latin", KindText, 0);
    latin->Text = "abc";
    latin->ScaleX = 2;
    EXPECT_EQ(DrawingModuleServices().FindTextStyleSource(board.get(), 1, nullptr), latin);

    RunKeyBoard().KeyCharToTextPart(*board, 'z');
    ASSERT_NE(QzExeDM->TextPart, nullptr);
    EXPECT_EQ(QzExeDM->TextPart->Parent, board.get());
    EXPECT_EQ(QzExeDM->TextPart->Name, "Text");
    EXPECT_EQ(QzExeDM->TextPart->ScaleX, 2);

    QzExeDM->GridStyle = 3;
    QzExeDM->GridStep = 16;
    QzExeDM->GridAlpha = 60;
    EXPECT_EQ(RunBoard().GridSpacing(), 16);
    QzExeDM->GridStyle = -1;
    QzExeDM->AttachBoard(nullptr);
}

}  // namespace
}  // namespace tallisk
