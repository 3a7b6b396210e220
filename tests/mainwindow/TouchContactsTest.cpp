// Touch on the real main window of a running board: the first finger drives the pointer road, the
// second is a contact of its own, so two fingers drag two parts at once; when the window system
// calls the touches off, both parts go back to where their drags began.
#include <QtTest/qtesttouch.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTouchEvent>
#include <memory>
#include <utility>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class TouchContacts : public ::testing::Test {
protected:
    TouchContacts() {
        window_.resize(kWidth, kHeight);
        auto board = test::WindowTestEnv::NewBoard(kWidth, kHeight);
        // Two movable pictures left and right of the centre (board Y upward).
        left_ = test::WindowTestEnv::AddPicture(*board, "left", test::Solid(60, 60, 0xFF2040C0u), -100, 0);
        right_ = test::WindowTestEnv::AddPicture(*board, "right", test::Solid(60, 60, 0xFFC04020u), 100, 0);
        left_->Settings.DragByte() = right_->Settings.DragByte() = 1;
        window_.SetCurrentBoard(std::move(board), false);
        window_.show();
        window_.View().RunUpdateCycle();
    }
    ~TouchContacts() override { window_.View().Closing = true; }

    // One touch event, delivered at once.  The event loop stays still meanwhile: the window would
    // otherwise hear of a pointer that left it, or replay a move at the system cursor, which the
    // fingers of the test never move.
    void Send() { touches_.commit(false); }
    // Two fingers (ids `first` and first + 1) down on the two parts, then each moves by its own
    // distance, in turns, as the window system delivers them.
    void DragBoth(int first, QPoint leftBy, QPoint rightBy) {
        const QPoint a(kWidth / 2 + static_cast<int>(left_->X), kHeight / 2 - static_cast<int>(left_->Y));
        const QPoint b(kWidth / 2 + static_cast<int>(right_->X), kHeight / 2 - static_cast<int>(right_->Y));
        touches_.press(first, a);
        Send();
        touches_.stationary(first).press(first + 1, b);
        Send();
        for (int step = 1; step <= 4; ++step) {
            touches_.move(first, a + leftBy * step / 4).stationary(first + 1);
            Send();
            touches_.stationary(first).move(first + 1, b + rightBy * step / 4);
            Send();
        }
        at_ = {a + leftBy, b + rightBy};
    }
    void LiftBoth(int first) {
        touches_.release(first, at_.first).release(first + 1, at_.second);
        Send();
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window_;
    // The test owns the touch screen it makes.
    std::unique_ptr<QPointingDevice> device_{QTest::createTouchDevice()};
    QTest::QTouchEventWidgetSequence touches_ = QTest::touchEvent(&window_, device_.get(), false);
    std::pair<QPoint, QPoint> at_;
    TObj* left_ = nullptr;
    TObj* right_ = nullptr;
};

TEST_F(TouchContacts, TwoFingersDragTwoPartsEachByItsOwnDistance) {
    ASSERT_TRUE(engines_.Ready());
    ASSERT_TRUE(BoardRunning);
    DragBoth(1, QPoint(40, 0), QPoint(0, 60));
    LiftBoth(1);
    EXPECT_DOUBLE_EQ(left_->X, -60);
    EXPECT_DOUBLE_EQ(left_->Y, 0);
    EXPECT_DOUBLE_EQ(right_->X, 100);
    EXPECT_DOUBLE_EQ(right_->Y, -60);
    // The second finger had its own contact; the first drove the pointer with the engine's own.
    const TTouchData* finger = window_.Contacts().Find(2);
    ASSERT_NE(finger, nullptr);
    EXPECT_FALSE(finger->Pressed);
    EXPECT_EQ(window_.Contacts().Find(1), nullptr);
    EXPECT_EQ(SimMainF->GetCurrentContact().Id, -1);
}

TEST_F(TouchContacts, CancelledTouchesPutBothPartsBack) {
    ASSERT_TRUE(engines_.Ready());
    DragBoth(1, QPoint(-50, 0), QPoint(30, 30));
    ASSERT_DOUBLE_EQ(left_->X, -150);
    ASSERT_DOUBLE_EQ(right_->Y, -30);
    // The window system's cancel names no points.
    QTouchEvent cancel(QEvent::TouchCancel);
    QCoreApplication::sendEvent(&window_, &cancel);
    EXPECT_DOUBLE_EQ(left_->X, -100);
    EXPECT_DOUBLE_EQ(right_->X, 100);
    EXPECT_DOUBLE_EQ(right_->Y, 0);
    EXPECT_FALSE(window_.Contacts().AnyLive());
    EXPECT_FALSE(SimMainF->GetCurrentContact().Pressed);
    // New fingers touch afresh: the parts follow the new drags.
    DragBoth(3, QPoint(20, 0), QPoint(-20, 0));
    LiftBoth(3);
    EXPECT_DOUBLE_EQ(left_->X, -80);
    EXPECT_DOUBLE_EQ(right_->X, 80);
}

}  // namespace
}  // namespace tallisk
