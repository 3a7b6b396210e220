// The recorder dialog with a fake microphone: what is heard between "録音開始" and "録音終了" is
// inserted into the editor at its selection start; what came before is not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "MediaEnv.h"
#include "media/forms/RecSound.h"
#include "media/forms/SoundEdit.h"

namespace tallisk::test {
namespace {

// A space bar press and release, as the focused button receives it.
void PressSpace(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

TEST(RecorderDialog, OnlyWhatIsHeardWhileRecordingIsInserted) {
    MediaEnv env;
    TSoundEditF editor;
    editor.Edit.Format = SoundFormatOfIndex(4);  // 22,050 Hz, 16 bits, mono
    TRecSoundF recorder(&editor);
    recorder.show();
    QApplication::processEvents();
    ASSERT_TRUE(recorder.isVisible());
    ASSERT_TRUE(recorder.InputOpen());
    ASSERT_TRUE(recorder.focusWidget());
    EXPECT_EQ(recorder.focusWidget()->objectName().toStdString(), "StartRecBtn");
    auto deliver = [&](std::uint8_t value) {
        env.devices.lastInput->Deliver(std::vector<std::uint8_t>(TInputRing::BufferBytes, value));
    };
    deliver(1);  // before the button: not recorded
    PressSpace(recorder.focusWidget());
    EXPECT_TRUE(recorder.isVisible());
    EXPECT_EQ(recorder.windowTitle().toStdString(), "録音中 -     0.0秒");
    deliver(2);
    deliver(3);
    recorder.RecSoundTimerTimer();
    ASSERT_EQ(recorder.focusWidget(), recorder.StopRecBtn);
    PressSpace(recorder.focusWidget());
    EXPECT_FALSE(recorder.isVisible());
    ASSERT_EQ(editor.Edit.Data.size(), 2u * TInputRing::BufferBytes);
    EXPECT_EQ(editor.Edit.Data.front(), 2);
    EXPECT_EQ(editor.Edit.Data.back(), 3);
}

// Without a microphone the recorder says so and names where this desktop sets its input up.
TEST(RecorderDialog, WithoutAMicrophoneItSendsTheTeacherToTheDesktopsSoundSettings) {
    MediaEnv env;
    env.devices.hasInput = false;
    TSoundEditF editor;
    TRecSoundF recorder(&editor);
    recorder.show();
    QApplication::processEvents();
    EXPECT_FALSE(recorder.InputOpen());
    EXPECT_EQ(env.Ui().boxes.Texts(),
              std::vector<std::string>{"録音デバイスが開けません。録音なしで動作します。\r"
                                       "ﾃﾞｽｸﾄｯﾌﾟのｻｳﾝﾄﾞ設定等で録音可能かどうかを確認下さい。"});
}

}  // namespace
}  // namespace tallisk::test
