// The system clipboard through the toolkit: what a copy offers other programs, and what a paste
// reads back.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/QtClipboard.h"

namespace tallisk::platform {
namespace qt_clipboard_test {

// A copied part's text is offered as plain text, the type other programs ask for (the window
// system's text targets come from it), and a paste reads it back.
TEST(QtClipboardTest, CopiedTextIsOfferedAsPlainTextToOtherPrograms) {
    QtClipboard clipboard;
    ClipboardData data;
    data.Text = "Hello 日本";
    data.Marker = "TLSK7";
    ASSERT_TRUE(clipboard.Put(data));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("text/plain")) << mime->formats().join(' ').toStdString();
    EXPECT_EQ(mime->text().toStdString(), "Hello 日本");
    const ClipboardData back = clipboard.Take();
    EXPECT_EQ(back.Text, "Hello 日本");
    EXPECT_EQ(back.Marker, "TLSK7");
}

}  // namespace qt_clipboard_test
}  // namespace tallisk::platform
