// The sound editor window: keys it does not use reach the board's key routing (the volume keys
// work while it is open), its own keys stay with it, and the zoom labels follow their bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <vector>

#include "MediaEnv.h"
#include "media/forms/SoundEdit.h"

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

}  // namespace
}  // namespace tallisk::test
