// The program's hint window: which hints a level shows, where a hint is cut and wrapped, where its
// window goes beside the pointer, and what closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>
#include <optional>
#include <string>

#include "board/BoardWindow.h"
#include "mainwindow/HintLayout.h"
#include "mainwindow/HintSwitch.h"
#include "mainwindow/HintWindow.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

TEST(HintLevels, EachLevelShowsItsKindsOfHints) {
    const std::string plain = "ボタンの説明";
    // The leading byte 8 marks a hint with a title and is not part of the shown text. Levels 1 and
    // 4 drop the title line, level 2 keeps it.
    const std::string titled =
        "\x08"
        "題名\n説明の行";
    // The leading byte 7 marks a hint that appears at levels 2 and 5 but not at 1, 3 or 4.
    const std::string untitled =
        "\x07"
        "部品 (1/1)";
    // Checked at level 5, where the hint marked with 7 does show, so it is the mark that keeps
    // this one hidden.
    const std::string never =
        "\x0C"
        "出さない";
    const struct {
        const std::string& hint;
        std::int32_t level;
        // No value means that no hint is shown at all, which is different from an empty text.
        std::optional<std::string> shown;
    } cases[] = {
        {plain, 0, std::nullopt},    {titled, 0, std::nullopt},   {titled, 1, "説明の行"},
        {untitled, 1, std::nullopt}, {plain, 1, std::nullopt},    {titled, 2, "題名\n説明の行"},
        {untitled, 2, "部品 (1/1)"}, {plain, 2, std::nullopt},    {plain, 3, plain},
        {untitled, 3, std::nullopt}, {plain, 4, plain},           {titled, 4, "説明の行"},
        {untitled, 4, std::nullopt}, {untitled, 5, "部品 (1/1)"}, {plain, 7, plain},
        {plain, 8, std::nullopt},    {never, 5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintTextForLevel(c.hint, c.level), c.shown) << "level " << c.level << ": " << c.hint;
}

TEST(HintCut, AnEmptyLineEndsTheHint) {
    // A line of spaces counts as empty, and spaces before the cut are dropped. A backslash
    // followed by n counts as a line feed. A single line feed at the very start does not cut.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"一行目\n\n二行目", "一行目"},   {"一行目  \n   \n二行目", "一行目"},
        {"一行目\\n\\n二行目", "一行目"}, {"一行目\n二行目", "一行目\n二行目"},
        {"\n先頭の改行", "\n先頭の改行"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutAtEmptyLine(c.text), c.shown) << c.text;
}

// Ten pixels per character, whatever its bytes.
std::int32_t TenPerCharacter(const std::string& text) {
    std::int32_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the three bytes of "あ"
    // count as one character, 10 pixels.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return 10 * n;
}

TEST(HintLines, LinesBreakAtLineFeedsAndWrapAtTheCharacterCrossing320) {
    // 35 characters are 350 pixels. The first 32 make exactly 320 and still fit; the 33rd would
    // cross the limit and starts the next line.
    const std::string run(35, 'a');
    THintLines lines = LayOutHint(run, TenPerCharacter);
    ASSERT_EQ(lines.Lines.size(), 2u);
    EXPECT_EQ(lines.Lines[0], std::string(32, 'a'));
    EXPECT_EQ(lines.Lines[1], "aaa");
    EXPECT_EQ(lines.Width, 320);

    std::string kana;
    // 99 bytes but 33 characters, 330 pixels: the wrap has to count characters, and exactly one
    // moves to the second line.
    for (int i = 0; i < 33; ++i) kana += "あ";
    lines = LayOutHint(kana, TenPerCharacter);
    ASSERT_EQ(lines.Lines.size(), 2u);
    EXPECT_EQ(lines.Lines[1], "あ") << "a character is never split";

    // The written-out \\n breaks the line, the tab becomes a space, and the line feed at the end
    // adds no empty line. The wider line has five characters, hence the width of 50.
    lines = LayOutHint("題\\n本文\tです\n", TenPerCharacter);
    EXPECT_EQ(lines.Lines, (std::vector<std::string>{"題", "本文 です"}));
    EXPECT_EQ(lines.Width, 50);
}

TEST(HintPlacement, BelowThePointerOrToItsLeftNearTheCorner) {
    const QRect work(0, 0, 1000, 800);
    // An empty last rectangle stands for no main window to stay inside. The hint keeps the
    // pointer's x and goes 28 pixels below it.
    EXPECT_EQ(PlaceHint(QSize(100, 40), QPoint(100, 100), work, QRect()), QRect(100, 128, 100, 40));
    // The x fits 990 - 100 - 8 = 882, and the y fits 800 - 40 = 760, flush with the bottom of the
    // work area.
    EXPECT_EQ(PlaceHint(QSize(100, 40), QPoint(990, 790), work, QRect()), QRect(882, 760, 100, 40))
        << "near the bottom right corner the hint goes to the pointer's left";
    EXPECT_EQ(PlaceHint(QSize(100, 40), QPoint(100, 100), work, QRect(300, 300, 400, 300)),
              QRect(364, 364, 100, 40))
        << "the hint stays 64 pixels inside the main window";
}

TEST(HintClosing, AJitterKeepsTheHintOnceAndARealMoveClosesIt) {
    // Offsets from (50, 50): 3 and 4 pixels are forgiven once, after which one more pixel closes
    // the hint; 5 pixels close it at once. An event at the unchanged point does not use up the one
    // forgiven move, as the second row shows.
    const struct {
        QPoint first, second;
        bool firstCloses, secondCloses;
    } cases[] = {
        {{53, 52}, {53, 53}, false, true},
        {{50, 50}, {51, 50}, false, false},
        {{55, 50}, {55, 50}, true, true},
        {{46, 50}, {46, 51}, false, true},
    };
    for (const auto& c : cases) {
        THintTracker tracker;
        ASSERT_TRUE(tracker.LaidOutAt({50, 50}));
        EXPECT_FALSE(tracker.LaidOutAt({50, 50})) << "laid out twice at one point";
        const bool first = tracker.PointerMoved(c.first);
        EXPECT_EQ(first, c.firstCloses);
        if (!first) {
            EXPECT_EQ(tracker.PointerMoved(c.second), c.secondCloses);
        }
    }
}

// The window's level comes from the window modes.
class TLevelFive final : public TBoardWindowModesNone {
public:
    // Reads the member at each call, so a test can change the level after the modes are installed.
    std::int32_t HintLevel() override { return level; }
    std::int32_t level = 5;
};

class HintWindowTest : public ::testing::Test {
protected:
    HintWindowTest() {
        services_.Install<TBoardWindowModes>(modes_);
        hints_.UseHintWindow(&window_);
        label_.setToolTip(QString::fromUtf8("ボタン\nこのボタンの説明です。"));
        label_.show();
    }
    // Takes a global point, since the event needs both the label's own coordinates and the global
    // ones. The event is handled before this returns; the hint itself waits for the timers.
    void Hover(QPoint at) {
        QHelpEvent event(QEvent::ToolTip, label_.mapFromGlobal(at), at);
        QApplication::sendEvent(&label_, &event);
    }

    platform::HeadlessUi ui_;
    TLevelFive modes_;
    // Declared after modes_, so it is destroyed before the object it was given; hints_ and window_
    // stand in the same order for the same reason.
    platform::ServiceInstallations services_;
    TMyHintWindow window_;
    THintSwitch hints_;
    QLabel label_{QStringLiteral("ヒント付き")};
};

// The hint waits for the delay (the settings' 1000 ms, 200 of which the tip event took), then
// shows the widget's hint; a key closes it.
TEST_F(HintWindowTest, TheHintShowsAfterTheDelayAndAKeyClosesIt) {
    const QPoint at = label_.mapToGlobal(QPoint(3, 3));
    Hover(at);
    EXPECT_FALSE(window_.isVisible());
    // 1000 - 200 leaves 800 ms: at 799 the hint must still be hidden, and the next millisecond
    // shows it.
    ui_.timers.Advance(799);
    EXPECT_FALSE(window_.isVisible());
    ui_.timers.Advance(1);
    ASSERT_TRUE(window_.isVisible());
    EXPECT_EQ(window_.Lines(), (std::vector<std::string>{"ボタン", "このボタンの説明です。"}));
    EXPECT_EQ(window_.HintPoint(), at);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The key goes to the label, not to the hint window, and must close the hint all the same.
    QApplication::sendEvent(&label_, &key);
    EXPECT_FALSE(window_.isVisible());
    // An x of -1000 is what a closed hint leaves as its point.
    EXPECT_EQ(window_.HintPoint().x(), -1000);
}

// Level 0 shows no hint, and no standard tip either.
TEST_F(HintWindowTest, LevelZeroShowsNothing) {
    modes_.level = 0;
    Hover(label_.mapToGlobal(QPoint(3, 3)));
    ui_.timers.Advance(1000);
    EXPECT_FALSE(window_.isVisible());
    // The switch must also keep Qt's own tip from appearing in place of the hint.
    EXPECT_FALSE(QToolTip::isVisible());
}

// In overlay mode the main window's step moves the hint along: 4 pixels keep it, 5 in either
// direction close it.
TEST_F(HintWindowTest, TheStepClosesAShownHintFivePixelsAway) {
    // Each round rests on its own point: a hint is laid out once per point.
    for (const auto& [rest, away] :
         {std::pair{QPoint(3, 3), QPoint(5, 0)}, std::pair{QPoint(9, 4), QPoint(0, -5)}}) {
        const QPoint at = label_.mapToGlobal(rest);
        Hover(at);
        ui_.timers.Advance(1000);
        ASSERT_TRUE(window_.isVisible());
        EXPECT_EQ(HintWindowF, &window_);
        // Each axis counts by itself: 4 pixels on both are about 5.7 in a straight line, yet the
        // hint stays.
        EXPECT_FALSE(window_.FollowPointer(at + QPoint(4, -4)));
        EXPECT_TRUE(window_.isVisible()) << "4 pixels keep it";
        // The distance is taken from the point where the hint was laid out, not from the last
        // pointer position: from (4, -4) to (5, 0) neither axis changes by more than 4.
        EXPECT_TRUE(window_.FollowPointer(at + away));
        EXPECT_FALSE(window_.isVisible());
        // 10 pixels away, but the hint is already closed, so there is nothing left to report.
        EXPECT_FALSE(window_.FollowPointer(at + away + away)) << "closed twice";
        EXPECT_EQ(window_.HintPoint().x(), -1000);
    }
}

}  // namespace
}  // namespace tallisk
