// The hint memo window "ヒント": the help item shows it, and while it is shown it takes the hints
// in place of the tips.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "dialogs/Progress.h"
#include "platform/headless/HeadlessScreen.h"

namespace tallisk {
namespace {

TEST(HintMemoWindow, TakesTheHintsOnlyWhileShown) {
    THintWinF window;
    EXPECT_FALSE(window.TakeHint("ﾍﾙﾌﾟ")) << "a hidden window leaves the hint to the tip";
    window.ShowHintWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.TakeHint("  上書保存\\n同じ名前で保存します。 "));
    EXPECT_EQ(window.Memo->toPlainText().toStdString(), "上書保存\n同じ名前で保存します。");
    window.hide();
    EXPECT_FALSE(window.TakeHint("設定"));
    EXPECT_EQ(window.Memo->toPlainText().toStdString(), "上書保存\n同じ名前で保存します。");
}

TEST(HintMemoWindow, TheTextSizeSetWhileItWasNeverShownHoldsOnceShown) {
    THintWinF window;
    window.SetMemoFontHeight(-19);
    window.SetMemoFontHeight(23);
    window.ShowHintWindow();
    ASSERT_NE(window.Memo, nullptr);
    EXPECT_EQ(window.Memo->font().pixelSize(), 23);
    window.SetMemoFontHeight(-17);
    EXPECT_EQ(window.Memo->font().pixelSize(), 17);
}

// Shown the first time, the window opens in the middle of the main window's monitor, wholly on
// the screen; where the user then puts it, it opens again.
TEST(HintMemoWindow, OpensInTheMiddleOfTheScreenThenWhereItWasLeft) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    THintWinF window;
    window.ShowHintWindow();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint((1920 - frame.width()) / 2, (1040 - frame.height()) / 2));
    window.move(100, 700);
    window.hide();
    window.ShowHintWindow();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(100, 700));
}

}  // namespace
}  // namespace tallisk
