// The real program under its own X server: text typed on the board becomes a selected text part;
// Ctrl+C copies it, and another program reading the clipboard as plain text gets the text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <optional>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace real_clipboard_text_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

bool Dark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

class RealClipboardTextTest : public test::RealWindowTest {};

// The plain text of the text part that typing made on the board saved at `path`; a note of what
// is missing when there is none.
std::string SavedTypedText(const std::string& path) {
    TObj saved(path);
    if (saved.Kind == KindBare) return "(the saved board does not open)";
    for (const auto& child : saved.Children)
        if (child->Kind == KindText && child->KindData) return child->KindData->GetPlainText();
    return "(the typing made no text part)";
}

TEST_F(RealClipboardTextTest, ACopiedTextPartPastesAsTextIntoAnotherProgram) {
    test::ProgramWindow shown;
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);

    // Typing on the board makes a text part under the pointer, selected.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "200", "150"}));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "60", "Hello"}));
    TImg screen(1, 1);
    const auto written = [&] {
        if (!Screenshot(screen)) return false;
        for (int y = shown.y + 120; y < shown.y + 180; ++y)
            for (int x = shown.x + 150; x < shown.x + 300; ++x)
                if (Dark(screen.Row(y)[x])) return true;
        return false;
    };
    const bool typed = test::WaitFor(written, 10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-clipboard-text.png"));
    ASSERT_TRUE(typed) << "the typed text does not show";

    // Another program asks for plain text (the window system's UTF-8 text target).
    std::optional<std::string> text;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Key(id, "ctrl+c")) return false;
            text = Run("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, 2000);
            return text && !text->empty();
        },
        10000))
        << "the clipboard offers no text: " << Run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}, 2000)
                                                     .value_or("(xclip failed)");
    EXPECT_EQ(*text, "Hello");
}

// Japanese typed on the board, half-width katakana and a character beyond the first 65536 among
// it, is kept character for character in the text part it makes.
TEST_F(RealClipboardTextTest, JapaneseTypedOnTheBoardIsKeptWholeInItsTextPart) {
    RegisterTextKind();
    test::ProgramWindow shown;
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    const std::string typed = "かなｶﾅ漢字𠮷の";
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "200", "150"}));
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", id, "type", "--delay", "100", QString::fromStdString(typed)}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    EXPECT_EQ(SavedTypedText(path), typed);
    UnregisterKindData(KindText);
}

// Alt+Enter while typing on the board switches full screen and leaves the text as it was typed:
// no line break.
TEST_F(RealClipboardTextTest, AltEnterWhileTypingBreaksNoLine) {
    RegisterTextKind();
    test::ProgramWindow shown;
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "200", "150"}));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "80", "xyz"}));
    QThread::msleep(300);
    ASSERT_TRUE(Key(id, "alt+Return"));
    QThread::msleep(800);
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "w"}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    EXPECT_EQ(SavedTypedText(path), "xyzw");
    UnregisterKindData(KindText);
}

}  // namespace real_clipboard_text_test
}  // namespace tallisk
