// The sound editor window: keys it does not use reach the board's key routing (the volume keys
// work while it is open), its own keys stay with it, and the zoom labels follow their bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <vector>

#include "MediaEnv.h"
#include "media/Soundobjdata.h"
#include "media/forms/SoundEdit.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

TEST(SoundEditForm, KeysItDoesNotUseGoToTheBoardAndReturnStaysWithTheEditor) {
    MediaEnv env;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool consumedByBoard;
        bool forwarded;
        bool closesEditor;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Down, Qt::ControlModifier, true, true, false},  // the volume key
        {Qt::Key_F5, Qt::NoModifier, false, true, false},        // a key the board lets pass
        {Qt::Key_Escape, Qt::NoModifier, true, false, true},     // the editor's cancel
        {Qt::Key_Return, Qt::NoModifier, true, false, false},    // OK, refused without a part
    };
    for (const Case& c : cases) {
        TSoundEditF editor;
        std::vector<int> seen;
        editor.ForwardKeyDown = [&](const QKeyEvent& e) {
            seen.push_back(e.key());
            return c.consumedByBoard;
        };
        editor.show();
        QApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(&editor, &press);
        QApplication::processEvents();
        EXPECT_EQ(seen == std::vector<int>{c.key}, c.forwarded) << "key " << c.key;
        EXPECT_EQ(!editor.isVisible(), c.closesEditor) << "key " << c.key;
    }
}

TEST(SoundEditForm, ZoomLabelsShowTheFramesPerPixelOfTheirBars) {
    MediaEnv env;
    TSoundEditF editor;
    auto bars = editor.findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.StartZoomLabel->text().toStdString(), "表示倍率 (1/16)");
    bars[0]->setValue(63);
    bars[1]->setValue(1);
    EXPECT_EQ(editor.StartZoomLabel->text().toStdString(), "表示倍率 (1/1)");
    EXPECT_EQ(editor.EndZoomLabel->text().toStdString(), "表示倍率 (1/63)");
}


// "録音設定" of the settings dialog: the editor opens on an empty trial sound of the stored
// recording format; OK stores the format chosen there, a cancel keeps the old one, and the trial
// part leaves the board either way.
TEST(SoundEditForm, TheRecordingFormatIsTheTrialSoundsFormatAfterOk) {
    MediaEnv env;
    RegisterSoundKind();
    struct Case {
        const char* button;
        int formatIndex;
        std::int32_t stored;
    };
    // Format codes: channels in bits 28..31, bytes per sample in 24..27, the rate below.
    const std::int32_t start = 1 << 28 | 1 << 24 | 11025;
    const Case cases[] = {
        {"OkBtn", 11, 2 << 28 | 2 << 24 | 44100},
        {"CancelBtn", 11, start},
        {"OkBtn", 1, 1 << 28 | 1 << 24 | 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + std::to_string(c.formatIndex));
        TObj board(nullptr, "board", KindImage, 0);
        board.SetSize(320, 240, nullptr);
        std::int32_t format = start;
        bool shown = false, trialFormat = false;
        QTimer::singleShot(0, [&] {
            auto* editor = dynamic_cast<TSoundEditF*>(QApplication::activeModalWidget());
            if (!editor) return;
            shown = true;
            trialFormat = editor->SoundTypeComboBox->currentIndex() == 0;
            editor->SoundTypeComboBox->setCurrentIndex(c.formatIndex);
            if (auto* button = editor->findChild<QPushButton*>(c.button)) button->click();
            if (editor->isVisible()) editor->reject();
        });
        TSoundEditF::EditRecordingFormat(board, format);
        EXPECT_TRUE(shown) << "the editor did not open";
        EXPECT_TRUE(trialFormat) << "the trial sound does not have the stored format";
        EXPECT_EQ(format, c.stored);
        EXPECT_TRUE(board.Children.empty()) << "the trial part stayed on the board";
    }
    UnregisterSoundKind();
}

}  // namespace
}  // namespace tallisk::test
