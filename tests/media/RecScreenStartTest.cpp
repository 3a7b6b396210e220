// The recording start dialog: the remembered choices go into its controls and come back out, and
// its controls give the recording's settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "media/forms/RecScreenStart.h"

namespace tallisk {
namespace {

TEST(RecScreenStartDialog, RememberedChoicesRoundTripAndBecomeSettings) {
    TRecScreenStartF dialog(nullptr);
    for (const char* item : {"なし", "ﾏｳｽ", "ﾏｳｽ（音入り）", "ﾏｳｽ大", "ﾏｳｽ大（音入り）"})
        dialog.MouseBhnComboBox->addItem(QString::fromUtf8(item));
    // NumLock stop without PrintScreen, start on a mouse button, 2x cursor, 44.1 kHz 16-bit stereo.
    TRecScreenChoices choices;
    choices.StopCode = 1 | 4;
    choices.StartCode = 2;
    choices.CursorSize = 1;
    choices.SoundIndex = 12;
    choices.SpeedIndex = 0;
    dialog.Restore(choices);
    dialog.MouseBhnComboBox->setCurrentIndex(3);
    EXPECT_TRUE(dialog.StopNumLockKeyRBtn->isChecked());
    EXPECT_FALSE(dialog.StopPrKeyCBox->isChecked());
    EXPECT_TRUE(dialog.StartAfterMouseRBtn->isChecked());
    EXPECT_TRUE(dialog.StartPrKeyCBox->isChecked());
    const TRecSettings s = dialog.Settings();
    EXPECT_EQ(s.Stop, TRecStop::NumLock);
    EXPECT_FALSE(s.StopOnPrintScreen);
    EXPECT_EQ(s.Start, TRecStart::OnMouseButton);
    EXPECT_EQ(s.CursorDisplay, 2);
    EXPECT_EQ(s.SoundIndex, 12);
    EXPECT_EQ(s.SpeedIndex, 0);
    EXPECT_EQ(s.MousePart, 3);
    TRecScreenChoices back;
    dialog.Remember(back);
    EXPECT_EQ(back.StopCode, 5);
    EXPECT_EQ(back.StartCode, 2);
    EXPECT_EQ(back.CursorSize, 1);
    EXPECT_EQ(back.SoundIndex, 12);
    EXPECT_EQ(back.MousePartName, "ﾏｳｽ大");
    // "なし" is remembered as no name; a sound index of -1 shows the first format.
    dialog.MouseBhnComboBox->setCurrentIndex(0);
    dialog.Remember(back);
    EXPECT_EQ(back.MousePartName, "");
    choices.SoundIndex = -1;
    dialog.Restore(choices);
    EXPECT_EQ(dialog.RecSoundComboBox->currentText().toStdString(), "11.025KHz,8bits (電話)");
}

TEST(RecScreenStartDialog, TheStartButtonMarksTheStartAndCancelDoesNot) {
    TRecScreenStartF dialog(nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.StartChosen());
    dialog.RecStartBtnClick();
    EXPECT_TRUE(dialog.StartChosen());
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    dialog.CancelBtn->click();
    EXPECT_FALSE(dialog.StartChosen());
}

}  // namespace
}  // namespace tallisk
