// The editor font size: the header's byte reaches the message window, the part information window
// and the hint window, scaled by the display percentage.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "run/forms/PrintF.h"

namespace tallisk {
namespace {

TEST(EditorFontSize, HeightsScaleByThePercentageAndTruncateTowardZero) {
    struct Case {
        std::int32_t size, percent;
        TEditorFontHeights expected;
    };
    // Sizes 0 and -4 both come out as 15. The font heights fit size * percent / 100, negated;
    // InfoItem and HintFont fit the same sum with 2 added to the size first: 20 at 125 percent
    // gives 25, while 22 * 1.25 = 27.5 is cut to 27.
    const Case cases[] = {
        {0, 150, {15, -22, 25, -22, -25}},
        {-4, 100, {15, -15, 17, -15, -17}},
        {12, 100, {12, -12, 14, -12, -14}},
        {20, 125, {20, -25, 27, -25, -27}},
    };
    for (const Case& c : cases) {
        const TEditorFontHeights h = EditorFontHeights(c.size, c.percent);
        SCOPED_TRACE(c.size);
        EXPECT_EQ(h.Size, c.expected.Size);
        EXPECT_EQ(h.InfoFont, c.expected.InfoFont);
        EXPECT_EQ(h.InfoItem, c.expected.InfoItem);
        EXPECT_EQ(h.MessageFont, c.expected.MessageFont);
        EXPECT_EQ(h.HintFont, c.expected.HintFont);
    }
}

// The two windows that are not built yet are reached through their interfaces.
class InfoWindowSpy final : public TPartInfoWindowFontNone {
public:
    void SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) override {
        font = fontHeight;
        item = itemHeight;
    }
    // Both start at 0, a value no check expects, so a call that does not arrive fails the test.
    std::int32_t font = 0, item = 0;
};
class HintWindowSpy final : public THintWindowFontNone {
public:
    void SetMemoFontHeight(std::int32_t fontHeight) override { font = fontHeight; }
    std::int32_t font = 0;
};

class EditorFontInProgram : public ::testing::Test {
protected:
    // The board gets its PFile here because Header() reaches through it unchecked. The slots hold
    // plain pointers to the spies, so they have to be emptied again.
    EditorFontInProgram() {
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        board->PFile = std::make_unique<TPFile>(env.Folder() + "/lesson.jpeg");
        window.View().SetBoard(std::move(board));
        platform::SlotOf<TPartInfoWindowFont>().installed = &info;
        platform::SlotOf<THintWindowFont>().installed = &hint;
    }
    // This body runs before the members are destroyed, so the slots are emptied while both spies
    // still exist. DisplayPercent is global and would otherwise carry a changed value into later
    // tests.
    ~EditorFontInProgram() override {
        platform::SlotOf<THintWindowFont>().installed = nullptr;
        platform::SlotOf<TPartInfoWindowFont>().installed = nullptr;
        DisplayPercent = 100;
    }
    TPFileHeader& Header() { return window.BoardRoot()->PFile->Header; }
    // Qt reports a pixel size as a positive number, so a message height of -30 reads as 30 here.
    int MessagePixels() { return engines.PrintF()->Memo()->font().pixelSize(); }

    // Members are destroyed in reverse order, so env outlives the engines and the window.
    test::WindowTestEnv env{test::TBlockCache::FromStartUp};
    TProgramStartup engines;
    TMainForRunF window;
    InfoWindowSpy info;
    HintWindowSpy hint;
};

TEST_F(EditorFontInProgram, TheHeadersSizeReachesTheMessageWindow) {
    DisplayPercent = 150;
    Header().SetEditorFontSize(20);
    window.ApplyBoardOptions();
    EXPECT_EQ(window.EditorFontSize(), 20);
    EXPECT_EQ(MessagePixels(), 30);
    EXPECT_EQ(info.font, -30);
    // (20 + 2) * 150 / 100 = 33.
    EXPECT_EQ(info.item, 33);
    EXPECT_EQ(hint.font, -33);

    // A byte of 0 stands for 15.
    DisplayPercent = 100;
    Header().SetEditorFontSize(0);
    window.ApplyBoardOptions();
    EXPECT_EQ(window.EditorFontSize(), 15);
    EXPECT_EQ(MessagePixels(), 15);
    EXPECT_EQ(hint.font, -17);
}

}  // namespace
}  // namespace tallisk
