// The size dialog: the doubled rectangle, sizes typed in kept within 1..4096 and spread evenly.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWindow>


#include "TempBlockCache.h"
#include "common/FormServices.h"
#include "dialogs/ResizeDlg.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

// Checks the arithmetic that resizes a rectangle about its centre, then the dialog that uses sizes
// chosen by button or typed in. The fixture builds a 400 by 300 board holding a 100 by 60 part; a
// test sets ChangeMode and TargetPart before show(), works the widgets, and reads OkPressed and
// ResultRect afterwards. The last test swaps in a main window that reports itself as stay-on-top
// or not and watches the dialog's own topmost flag.
TEST(ResizedEvenly, GrowsAndShrinksAboutTheCentreWithTheOddPixelRightAndDown) {
    // Width 10 to 13 adds 3 pixels: 1 goes left (-5 to -6) and 2 go right (5 to 7). Width 100 to
    // 99 takes its one pixel from the right (50 to 49). Sizes are clamped first, so 0 and -4
    // become 1 by 1, and 5000 becomes 4096, which is -2048 to 2048.
    const struct {
        IntRect rect;
        std::int32_t w, h;
        IntRect result;
    } cases[] = {
        {{-5, -5, 5, 5}, 13, 10, {-6, -5, 7, 5}},
        {{-50, -30, 50, 30}, 0, -4, {-1, -1, 0, 0}},
        {{-50, -30, 50, 30}, 5000, 60, {-2048, -30, 2048, 30}},
        {{-50, -30, 50, 30}, 100, 60, {-50, -30, 50, 30}},
        {{-50, -30, 50, 30}, 99, 61, {-50, -30, 49, 31}},
    };
    for (const auto& c : cases) {
        const IntRect r = ResizedEvenly(c.rect, c.w, c.h);
        EXPECT_EQ(r.left, c.result.left) << c.w << " x " << c.h;
        EXPECT_EQ(r.top, c.result.top) << c.w << " x " << c.h;
        EXPECT_EQ(r.right, c.result.right) << c.w << " x " << c.h;
        EXPECT_EQ(r.bottom, c.result.bottom) << c.w << " x " << c.h;
    }
}

class ResizeDialog : public ::testing::Test {
protected:
    // cache_ is declared before board_, so it exists before the board is built and outlives it on
    // teardown.
    ResizeDialog() : cache_(platform::SystemTempFolder()) {
        board_ = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board_->SetSize(400, 300, nullptr);
        // Created under the board and held here as a plain pointer; the fixture never deletes it
        // itself.
        part_ = new TObj(board_.get(), "Card", KindImage, 0);
        part_->SetSize(100, 60, nullptr);
    }
    test::TempBlockCache cache_;
    std::unique_ptr<TObj> board_;
    TObj* part_ = nullptr;
};

TEST_F(ResizeDialog, DoublingAPartOf100By60GivesMinus100Minus60To100And60) {
    TChangeObjF dialog;
    dialog.ChangeMode = 1;
    dialog.TargetPart = part_;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ｻｲｽﾞ調整・透明削除 - Card");
    EXPECT_TRUE(dialog.ResizeRBtn[1]->isChecked());
    // The doubling choice fixes the size, so the width box is locked and shows the computed 200.
    // The result is 200 by 120 centred on zero, hence -100, -60 to 100, 60.
    dialog.ResizeRBtn[2]->click();
    EXPECT_FALSE(dialog.WidthEdit->isEnabled());
    EXPECT_EQ(dialog.WidthEdit->text().toStdString(), "200");
    dialog.OkBtn2->click();
    ASSERT_TRUE(dialog.OkPressed);
    EXPECT_EQ(dialog.ResultRect.left, -100);
    EXPECT_EQ(dialog.ResultRect.top, -60);
    EXPECT_EQ(dialog.ResultRect.right, 100);
    EXPECT_EQ(dialog.ResultRect.bottom, 60);
}

TEST_F(ResizeDialog, TheBoardIsSizedByTypingAndCancelLeavesOkUnpressed) {
    TChangeObjF dialog;
    dialog.ChangeMode = 2;
    dialog.TargetPart = board_.get();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "画面ｻｲｽﾞ調整");
    EXPECT_TRUE(dialog.ResizeRBtn[3]->isChecked());
    EXPECT_FALSE(dialog.ResizeRBtn[0]->isEnabled());
    EXPECT_FALSE(dialog.ResizeRBtn[1]->isEnabled());
    EXPECT_EQ(dialog.WidthEdit->text().toStdString(), "400");
    EXPECT_EQ(dialog.HeightEdit->text().toStdString(), "300");
    // Both values are out of range on purpose; the rectangle after OK is 4096 wide and 1 high.
    dialog.WidthEdit->setText("5000");
    dialog.HeightEdit->setText("0");
    dialog.OkBtn2->click();
    EXPECT_EQ(dialog.ResultRect.right - dialog.ResultRect.left, 4096);
    EXPECT_EQ(dialog.ResultRect.bottom - dialog.ResultRect.top, 1);

    TChangeObjF cancelled;
    cancelled.ChangeMode = 2;
    cancelled.TargetPart = board_.get();
    cancelled.show();
    // Cancel also drops the dialog's TargetPart, so a caller must not expect to find the part
    // there afterwards.
    cancelled.ImgSizeCancelBtn->click();
    EXPECT_FALSE(cancelled.OkPressed);
    EXPECT_EQ(cancelled.TargetPart, nullptr);
}

// The main window's stacking as the forms layer reports it.
struct StackedMainForm final : FormServicesNone {
    bool MainFormStayOnTop() override { return onTop; }
    bool onTop = false;
};

TEST_F(ResizeDialog, ShowsTopmostAndLeavesTheBandOnceActiveOnlyAboveAStayOnTopBoard) {
    for (const bool mainOnTop : {false, true}) {
        StackedMainForm forms;
        forms.onTop = mainOnTop;
        // Declared after forms and before the dialog, so the dialog is destroyed first, then the
        // installation, and the service object last.
        platform::ServiceInstallations installed;
        installed.Install<FormServices>(forms);
        TChangeObjF dialog;
        dialog.TargetPart = part_;
        dialog.show();
        ASSERT_NE(dialog.windowHandle(), nullptr);
        EXPECT_TRUE(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint) << mainOnTop;
        dialog.activateWindow();
        // Activation arrives through the event loop, so events are pumped in slices of up to 20
        // ms. The 5 second limit turns a window that never activates into a failed assertion
        // instead of a hang.
        for (QDeadlineTimer limit(5000); !dialog.isActiveWindow() && !limit.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(dialog.isActiveWindow());
        // Above an ordinary main window the flag stays after activation; above a stay-on-top one
        // it is gone.
        EXPECT_EQ(bool(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint), !mainOnTop)
            << "main window stay-on-top: " << mainOnTop;
    }
}

}  // namespace
}  // namespace tallisk
