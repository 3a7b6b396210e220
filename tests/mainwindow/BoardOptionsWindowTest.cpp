// The main window takes the open board's options and shows its caption.
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"

namespace tallisk {
namespace {

class BoardOptionsWindowTest : public ::testing::Test {
protected:
    BoardOptionsWindowTest() {
        window_.resize(200, 100);
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        if (!board->PFile) board->PFile = std::make_unique<TPFile>(env_.Folder() + "/lesson.jpeg");
        window_.View().SetBoard(std::move(board));
        DocumentPath = env_.Folder() + "/lesson.jpeg";
    }
    ~BoardOptionsWindowTest() override {
        window_.View().Closing = true;
        DocumentPath.clear();
        FastDraw = false;
    }
    TPFileHeader& Header() { return window_.BoardRoot()->PFile->Header; }

    test::WindowTestEnv env_;
    TMainForRunF window_;
};

TEST_F(BoardOptionsWindowTest, TheBoardsOptionWordsBecomeWindowState) {
    Header().SetBoardOptions((1u << 16) | (1u << 21) | (1u << 28) | (1u << 29));
    Header().SetSaveOptions(3u << 20);
    Header().SetEditorFontSize(0);
    window_.ApplyBoardOptions();
    EXPECT_TRUE(FastDraw);
    EXPECT_TRUE(window_.ConfirmQuit);
    EXPECT_TRUE(window_.View().OverlayMode);
    EXPECT_FALSE(window_.FileDropAllowed());
    EXPECT_EQ(window_.BoardOptions().HintLevel, 3);
    EXPECT_TRUE(window_.BoardOptions().HideArithmeticErrors);
    EXPECT_EQ(window_.EditorFontSize(), 15);

    Header().SetBoardOptions(1u << 31);
    Header().SetEditorFontSize(12);
    window_.ApplyBoardOptions();
    EXPECT_FALSE(FastDraw);
    EXPECT_FALSE(window_.ConfirmQuit);
    EXPECT_FALSE(window_.View().OverlayMode);
    EXPECT_TRUE(window_.FileDropAllowed());
    EXPECT_FALSE(window_.BoardOptions().HideArithmeticErrors);
    EXPECT_EQ(window_.EditorFontSize(), 12);
}

TEST_F(BoardOptionsWindowTest, WithoutABoardNothingChanges) {
    TMainForRunF bare;
    bare.ConfirmQuit = true;
    const QString before = bare.windowTitle();
    bare.ApplyBoardOptions();
    EXPECT_TRUE(bare.ConfirmQuit);
    bare.RebuildCaption();
    EXPECT_EQ(bare.windowTitle(), before);
    EXPECT_TRUE(bare.ApplicationTitle().empty());
    bare.View().Closing = true;
}

TEST_F(BoardOptionsWindowTest, TheCaptionNamesTheBoardAndItsPage) {
    window_.View().CaptionDirty = true;
    window_.RebuildCaption();
    EXPECT_FALSE(window_.CaptionDirty());
    EXPECT_EQ(window_.ApplicationTitle(), "lesson - Tallisk");
    EXPECT_EQ(window_.windowTitle().toStdString(), "lesson (0/1) ");
}

TEST_F(BoardOptionsWindowTest, ThePenTouchFlagKeepsWhatItIsGiven) {
    EXPECT_FALSE(window_.PenTouchFlag());
    window_.SetPenTouchFlag(true);
    EXPECT_TRUE(window_.PenTouchFlag());
    window_.SetPenTouchFlag(false);
    EXPECT_FALSE(window_.PenTouchFlag());
}

TEST_F(BoardOptionsWindowTest, AnEmptyTextMaskMeasuresOneBlank) {
    std::int32_t blankWidth = 0, blankHeight = 0;
    const auto blank = RenderTextMask(" ", 20, blankWidth, blankHeight);
    std::int32_t width = 0, height = 0;
    const std::uint32_t* mask = window_.MakeTextMask("", 20, width, height);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(width, blankWidth);
    EXPECT_EQ(height, blankHeight);
    EXPECT_GT(width, 0);
    for (std::int32_t i = 0; i < width * height; ++i) EXPECT_EQ(mask[i], 0u);
}

TEST_F(BoardOptionsWindowTest, ATextMaskIsInkOnlyAndFullCoverageIs254) {
    std::int32_t width = 0, height = 0;
    const std::uint32_t* mask = window_.MakeTextMask("■W", 24, width, height);
    ASSERT_NE(mask, nullptr);
    ASSERT_GT(width, 0);
    std::uint32_t most = 0;
    for (std::int32_t i = 0; i < width * height; ++i) {
        EXPECT_EQ(mask[i] & 0xFFFFFFu, 0u);
        most = std::max(most, mask[i] >> 24);
    }
    EXPECT_EQ(most, 254u);
}

}  // namespace
}  // namespace tallisk
