// The record editor: the speed box and the angle that stores it, the build with Ctrl+Enter, the
// warnings that lead to their statement, the options written into the part, and an emptied
// recording that leaves the part as new.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "RecordingEnv.h"
#include "recording/RecEditRules.h"
#include "recording/forms/RecEdit.h"

namespace tallisk {
namespace {

// Checks the record editor on two levels: the free rules that turn speeds, warnings and text
// positions into numbers, and the window worked through its own widgets. The fixture hands the
// editor its part before showing it, because showing is when the stored speed and the font size
// reach the widgets. From there changes flow back into the part: the text through Ctrl+Enter, the
// speed through ApplySpeed and the options as their boxes are ticked. Angles are in radians, so a
// full turn is 2 * kPi.
constexpr double kPi = std::numbers::pi;

TEST(RecEditRules, SpeedsBecomeAnglesOutsideTheNormalTurn) {
    struct Case {
        std::int32_t percent;
        double before, angle;
    };
    // Slower speeds lie above a full turn and faster ones below minus a full turn. The slow rows
    // fit pi * (1 + 100 / percent): 75 gives 7/3 pi and 50 gives 3 pi. The fast rows fit -pi * (1
    // + percent / 100): 250 gives -3.5 pi. At 100 an angle within one turn stays as it was, and a
    // larger one is pulled back to the full turn of its sign, so 10 becomes 2 pi.
    const Case cases[] = {
        {75, 0, 2 * kPi + kPi / 3}, {250, 0, -3.5 * kPi}, {0, 0, -10000000000.0}, {100, 1, 1},
        {100, 10, 2 * kPi},         {100, -10, -2 * kPi}, {50, 0, 3 * kPi},       {200, 0, -3 * kPi},
    };
    // Doubles near 1e10 lie about 2e-6 apart, so for the 0 percent row this tolerance demands the
    // exact value.
    for (const Case& c : cases) EXPECT_NEAR(AngleForSpeed(c.percent, c.before), c.angle, 1e-9) << c.percent;
}

TEST(RecEditRules, TheSpeedBoxReadsItsLeadingNumber) {
    EXPECT_EQ(SpeedFromText("75:低速"), 75);
    EXPECT_EQ(SpeedFromText("250"), 250);
    EXPECT_EQ(SpeedFromText(""), 0);
    // Six digits do not pass through: the result stops at 99999.
    EXPECT_EQ(SpeedFromText("123456"), 99999);
    EXPECT_EQ(SpeedText(100), "100:標準");
    EXPECT_EQ(SpeedText(75), "75:低速");
    EXPECT_EQ(SpeedText(250), "250:高速");
}

TEST(RecEditRules, AWarningNamesItsStatementByLineAndColumn) {
    std::int32_t line = 0, column = 0;
    // The position is the pair in parentheses, line first; the text before and after it is
    // ignored.
    ASSERT_TRUE(WarningPosition("*未定義の部品 (2,5) abc", line, column));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 5);
    EXPECT_FALSE(WarningPosition("no position", line, column));
    // Carriage returns do not count; the third line begins after two line feeds.
    EXPECT_EQ(TextOffsetOf("ab\r\ncd\r\nefg", 3, 2), 7);
    EXPECT_EQ(TextOffsetOf("ab\ncd", 1, 1), 0);
    // Offsets count characters, not UTF-8 bytes: two letters and a line feed put the second line
    // at 3, where bytes would give 7.
    EXPECT_EQ(TextOffsetOf("あい\nう", 2, 1), 3);
}

class RecEditForm : public test::RecordingEnv {
protected:
    RecEditForm() {
        editor.Part = rec;
        editor.show();
    }
    // Hiding can still change the part, and here the base fixture with the part is still alive.
    ~RecEditForm() override { editor.hide(); }
    // sendEvent delivers the key before it returns, so a test can look at the result of the build
    // straight away. The event may live on the stack because sendEvent does not take ownership.
    void CtrlEnter() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QApplication::sendEvent(editor.Memo(), &press);
    }

    TRecEditF editor{nullptr};
};

TEST_F(RecEditForm, EveryCaptionReadsAsTheProgramSaysIt) {
    const std::pair<const char*, const char*> checks[] = {
        {"AutoRestoreCBox", "一時停止"},       {"LoopPlayCBox", "繰返し再生"},
        {"UseAutoPlayCBox", "表示で再生開始"}, {"LocalCBox", "表示なし(ﾛｰｶﾙ）"},
        {"NoMouseCBox", "ﾏｳｽ操作なし"},        {"NotRestoreCBox", "元に戻す"},
    };
    for (const auto& [name, caption] : checks) EXPECT_EQ(editor.Check(name)->text().toStdString(), caption);
    EXPECT_EQ(editor.findChild<QPushButton*>("ClrTextBtn")->text().toStdString(), "記録ｸﾘｱ");
    EXPECT_EQ(editor.findChild<QPushButton*>("CloseBtn")->text().toStdString(), "閉じる");
    QStringList items;
    for (int i = 0; i < editor.Speed()->count(); ++i) items << editor.Speed()->itemText(i);
    EXPECT_EQ(items.join(",").toStdString(),
              "200:高速,175:高速,150:高速,125:高速,100:標準,75:低速,50:低速,25:低速");
    QStringList menu;
    // Separators are left out because they would show up as empty entries in the joined text.
    for (QAction* a : editor.PopupMenu()->actions())
        if (!a->isSeparator()) menu << a->text();
    EXPECT_EQ(menu.join(",").toStdString(), "元に戻す(&U),切り取り(&T),コピー(&C),貼り付け(&P),全て選択(&L)");
    EXPECT_EQ(editor.windowTitle().toStdString(), "記録 - rec");
    EXPECT_EQ(editor.Messages()->item(0)->text().toStdString(),
              "--構築前のためﾒｯｾｰｼﾞはありません-- (Ctrl+Enterで構築)");
}

// The record text tabs every two "A" widths of its font.
TEST_F(RecEditForm, TheRecordTextTabsEveryTwoLettersA) {
    const QPlainTextEdit& memo = *editor.Memo();
    const double twoA = QFontMetricsF(memo.font()).horizontalAdvance(QStringLiteral("AA"));
    // The tolerance is one point in pixels, 96 / 72 = 1.33 at 96 dpi, plus a little for rounding.
    EXPECT_NEAR(memo.tabStopDistance(), twoA, memo.logicalDpiX() / 72.0 + 0.01);
}

// The text and the message list follow the board's editor font size each time the window shows,
// and the list's time of day keeps two places for the hour, as its other numbers do.
TEST_F(RecEditForm, TheTextAndTheMessagesFollowTheEditorFontSize) {
    // This is 9:05:03 in milliseconds since midnight. The one-digit hour shows the padding: the
    // expected message has two blanks before the 9.
    platform::FakeClock clock((9 * 3600 + 5 * 60 + 3) * 1000);
    platform::InstallClock(&clock);
    for (const std::int32_t size : {15, 24}) {
        SCOPED_TRACE(size);
        editor.hide();
        editor.EditorFontSize = size;
        editor.show();
        editor.Memo()->setPlainText("#5;");
        CtrlEnter();
        // Sizes 15 and 24 become fonts of 24 and 33 pixels; a message row is two pixels higher
        // than its font.
        EXPECT_EQ(editor.Memo()->font().pixelSize(), size + 9);
        EXPECT_EQ(editor.Messages()->font().pixelSize(), size + 9);
        const QPlainTextEdit& memo = *editor.Memo();
        EXPECT_NEAR(memo.tabStopDistance(), QFontMetricsF(memo.font()).horizontalAdvance(QStringLiteral("AA")),
                    memo.logicalDpiX() / 72.0 + 0.01);
        // item(0) is null for an empty list, so the test has to stop here rather than go on.
        ASSERT_GT(editor.Messages()->count(), 0);
        EXPECT_EQ(editor.Messages()->item(0)->sizeHint().height(), size + 11);
        EXPECT_EQ(editor.Messages()->item(0)->text().toStdString(),
                  "--記録内容に警告はありません --  9:05:03 (Ctrl+Enterで構築)");
    }
    platform::InstallClock(nullptr);
}

TEST_F(RecEditForm, ChoosingASpeedStoresItsAngleAndShowsItAgain) {
    editor.Speed()->setCurrentText("75:低速");
    editor.ApplySpeed();
    EXPECT_NEAR(rec->Angle, 2 * kPi + kPi / 3, 1e-9);
    editor.hide();
    // The box is blanked while hidden, so the text found after showing can only come from the
    // angle stored in the part.
    editor.Speed()->setCurrentText("");
    editor.show();
    EXPECT_EQ(editor.Speed()->currentText().toStdString(), "75:低速");
}

TEST_F(RecEditForm, CtrlEnterBuildsWithoutALineBreak) {
    editor.Memo()->setPlainText("#5;");
    editor.Memo()->moveCursor(QTextCursor::End);
    CtrlEnter();
    EXPECT_FALSE(editor.Memo()->toPlainText().contains("\n\n"));
    EXPECT_FALSE(Rec().events.empty());
    EXPECT_TRUE(editor.Messages()->item(0)->text().startsWith("--記録内容に"));
}

TEST_F(RecEditForm, OptionsGoIntoThePartAndTheMouseModeComesBack) {
    // Mode 3 sits in the low four bits. Ticking the box sets them to 0, so the form must remember
    // the 3 to put it back when the box is cleared.
    rec->Settings.MouseByte() = 3;
    editor.Check("LoopPlayCBox")->setChecked(true);
    // Looping has no field of its own here: it is the negative sign of the horizontal scale.
    EXPECT_LT(rec->GetScaleX(), 0);
    editor.Check("NoMouseCBox")->setChecked(true);
    EXPECT_EQ(rec->Settings.MouseByte() & 0x0F, 0);
    editor.Check("NoMouseCBox")->setChecked(false);
    EXPECT_EQ(rec->Settings.MouseByte() & 0x0F, 3);
    editor.Check("LocalCBox")->setChecked(true);
    EXPECT_TRUE(rec->Local);
}

TEST_F(RecEditForm, AnEmptiedRecordingResetsThePart) {
    editor.Memo()->setPlainText("#5;");
    CtrlEnter();
    // The build has left events behind, and clearing the memo alone is no new build. The recorder
    // must nevertheless be empty once the window is hidden.
    Rec().SetState(RecStopped);
    editor.Memo()->clear();
    editor.hide();
    EXPECT_EQ(Rec().state, RecEmpty);
}

}  // namespace
}  // namespace tallisk
