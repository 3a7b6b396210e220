#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/headless/Headless.h"
#include "platform/qt/QtUi.h"

namespace tallisk::platform {
namespace {

MessageBoxRequest YesNo(const std::string& text) {
    MessageBoxRequest request;
    request.kind = MessageKind::Confirmation;
    request.text = text;
    request.buttons = {{"はい(&Y)", mrYes}, {"いいえ(&N)", mrNo}};
    request.defaultResult = mrYes;
    request.escapeResult = mrNo;
    return request;
}

TEST(HeadlessUi, RecordsBoxesAndAnswersFromTheScript) {
    HeadlessUi ui;
    ui.boxes.Answer(mrNo);
    EXPECT_EQ(Ui().messageBoxes->Show(YesNo("保存しますか？")), mrNo);
    EXPECT_EQ(Ui().messageBoxes->Show(YesNo("もう一度")), mrYes);  // script used up: default button
    EXPECT_EQ(ui.boxes.Texts(), (std::vector<std::string>{"保存しますか？", "もう一度"}));
}

TEST(HeadlessUi, TimersFireOnlyWhenTimeIsAdvanced) {
    HeadlessUi ui;
    auto timer = Ui().timers->CreateTimer();
    int fired = 0;
    timer->OnTimer = [&] { ++fired; };
    timer->SetInterval(10);
    ui.timers.Advance(100);
    EXPECT_EQ(fired, 0);  // created disabled
    timer->SetEnabled(true);
    const auto before = MsOfDay();
    ui.timers.Advance(35);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(MsOfDay() - before, 35);
    timer.reset();
    ui.timers.Advance(100);  // a destroyed timer is forgotten
    EXPECT_EQ(fired, 3);
}

TEST(HeadlessUi, ClockWrapsAtMidnightAndRestoresOnExit) {
    {
        HeadlessUi ui;
        ui.clock.SetMsOfDay(86'399'990);
        ui.clock.Advance(20);
        EXPECT_EQ(MsOfDay(), 10);
    }
    EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(QtUi, MessageBoxReturnsTheClickedButtonAndEscapeResult) {
    QtMessageBoxes boxes;
    // Press Escape on the box as soon as it is up.
    QTimer::singleShot(0, [] {
        if (auto* box = QApplication::activeModalWidget()) box->close();
    });
    EXPECT_EQ(boxes.Show(YesNo("閉じますか？")), mrNo);
}

// The box opens where its placement says, asked with the size the box has as it shows.
TEST(QtUi, MessageBoxOpensWhereItsPlacementPutsIt) {
    QtMessageBoxes boxes;
    MessageBoxRequest request = YesNo("置きますか？");
    int askedWidth = 0, askedHeight = 0;
    request.place = [&](int width, int height) {
        askedWidth = width, askedHeight = height;
        return std::pair{123, 45};
    };
    QPoint shownAt, sized;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shownAt = box->pos();
            sized = QPoint(box->frameGeometry().width(), box->frameGeometry().height());
            box->close();
        }
    });
    EXPECT_EQ(boxes.Show(request), mrNo);
    EXPECT_EQ(shownAt, QPoint(123, 45));
    EXPECT_GT(askedWidth, 0);
    EXPECT_EQ(QPoint(askedWidth, askedHeight), sized) << "placed with a size other than the box's";
}

// A question whose escape answer is none of its buttons (save and exit / exit without saving) is
// still dismissed by Escape and by its close box, answering the escape result.
TEST(QtUi, AQuestionWithoutACancelButtonIsDismissedByEscapeAndTheCloseBox) {
    QtMessageBoxes boxes;
    MessageBoxRequest request;
    request.kind = MessageKind::Confirmation;
    request.title = "終了";
    request.buttons = {{"保存して、終了", 1}, {"保存なしで、終了", 0}};
    request.defaultResult = 1;
    request.escapeResult = -1;
    const std::function<void(QWidget*)> dismissals[] = {
        [](QWidget* box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        },
        [](QWidget* box) { box->close(); },
    };
    for (const auto& dismiss : dismissals) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            shown = box != nullptr;
            if (box) dismiss(box);
        });
        // A box that ignored the dismissal would block here; this timer ends it with a choice.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->buttons().front()->click();
        });
        rescue.start(2000);
        EXPECT_EQ(boxes.Show(request), -1);
        EXPECT_TRUE(shown);
    }
}

TEST(QtUi, TimerRunsOnTheEventLoop) {
    QtTimers timers;
    auto timer = timers.CreateTimer();
    int fired = 0;
    timer->OnTimer = [&] { ++fired; };
    timer->SetInterval(1);
    timer->SetEnabled(true);
    EXPECT_TRUE(timer->Enabled());
    QtEventPump pump;
    for (int i = 0; i < 200 && fired == 0; ++i) {
        pump.ProcessPendingEvents();
        QThread::msleep(1);
    }
    EXPECT_GT(fired, 0);
}

}  // namespace
}  // namespace tallisk::platform
