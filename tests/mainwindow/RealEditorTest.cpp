// The real program under its own X server: a person double-clicks a text part, types a line of
// Japanese and Latin text in its editor, makes a word bold and finishes with Ctrl+Enter; undo on
// the tool bar takes the edit back and redo brings it again; the saved board holds the new text
// with its bold word.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "RealTextBoard.h"
#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/RichTextRtf.h"

namespace tallisk {
namespace real_editor_test {

using test::ButtonCentreX;
using test::ButtonsShown;
using test::kButtonSide;
using test::kRedoButton;
using test::kUndoButton;


class RealEditorTest : public test::RealTextBoardTest {
protected:
    // The width of what the part's rectangle shows on a white board: the text's extent.
    static int InkWidth(const TImg& screen, int left, int top) {
        int first = -1, last = -1;
        for (int y = top; y < top + test::kNoteHeight; ++y)
            for (int x = left; x < left + test::kNoteWidth; ++x)
                if ((screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                    if (first < 0 || x < first) first = x;
                    last = std::max(last, x);
                }
        return first < 0 ? 0 : last - first + 1;
    }
    // The text reads the same when its extent differs by a few pixels of smoothing at most.
    static bool SameWidth(int a, int b) { return a > 0 && std::abs(a - b) <= 3; }
    bool Shot(TImg& screen, const QString& name) {
        if (!Screenshot(screen)) return false;
        screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER)
                               .append("/real-editor-")
                               .append(name.toStdString())
                               .append(".png"),
                           false);
        return true;
    }
};

TEST_F(RealEditorTest, TypedTextWithABoldWordReachesThePartUndoAndTheSavedBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeTextBoard("old");

    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, windowX, windowY, clientWidth, clientHeight));
    const QString id = QString::fromStdString(window);
    ASSERT_EQ(clientWidth, test::kTextBoardWidth);
    ASSERT_EQ(clientHeight, test::kTextBoardHeight);

    const int partX = clientWidth / 2, partY = clientHeight / 2 - test::kNoteRise;
    const int left = windowX + partX - test::kNoteWidth / 2, top = windowY + partY - test::kNoteHeight / 2;
    // The buttons and the part's text may reach the screen in different frames on a busy machine.
    TImg before(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Shot(before, "before") && before.Width >= windowX + clientWidth &&
                   before.Height >= windowY + clientHeight &&
                   ButtonsShown(before, windowX, windowY, clientWidth, clientHeight) &&
                   InkWidth(before, left, top) > 0;
        },
        10000))
        << "no board with its tool buttons and the part's text on the screen";

    // A double click on the part opens its editor beside it.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(partX), QString::number(partY), "click",
                         "--repeat", "2", "--delay", "80", "1"}));
    const std::string editor = AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 10000);
    ASSERT_FALSE(editor.empty()) << "the text editor did not open";
    const QString editorId = QString::fromStdString(editor);
    // The whole old text goes; a Japanese word, then a bold Latin word.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", editorId, "key", "ctrl+a", "BackSpace"}));
    // A character outside the keyboard gets a spare key for the moment it is typed; the window
    // learns the new key map only after a moment, so each goes on its own, held until it is known.
    for (const QString& c : {QStringLiteral("日"), QStringLiteral("本"), QStringLiteral("語")}) {
        ASSERT_TRUE(Xdotool({"type", "--delay", "300", c}));
        QThread::msleep(300);
    }
    ASSERT_TRUE(Xdotool({"type", " "}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+b"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "60", "Bold"}));
    TImg editing(1, 1);
    QThread::msleep(500);
    ASSERT_TRUE(Shot(editing, "editing"));
    ASSERT_TRUE(Xdotool({"key", "ctrl+Return"}));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 200).empty(); }, 5000))
        << "Ctrl+Enter did not close the editor";

    const int oldWidth = InkWidth(before, left, top);
    ASSERT_GT(oldWidth, 0) << "the part shows no text";
    TImg edited(1, 1);
    int newWidth = 0;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Shot(edited, "edited")) return false;
            newWidth = InkWidth(edited, left, top);
            return newWidth > oldWidth * 2;
        },
        5000))
        << "the part does not show the new, longer text: " << oldWidth << " then " << newWidth;

    // Undo takes the whole edit back in one step; redo brings it again.
    const int barY = clientHeight - kButtonSide / 2;
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kUndoButton), barY));
    TImg undone(1, 1);
    EXPECT_TRUE(test::WaitFor(
        [&] { return Shot(undone, "undone") && SameWidth(InkWidth(undone, left, top), oldWidth); }, 5000))
        << "undo did not bring the old text back";
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kRedoButton), barY));
    TImg redone(1, 1);
    EXPECT_TRUE(test::WaitFor(
        [&] { return Shot(redone, "redone") && SameWidth(InkWidth(redone, left, top), newWidth); }, 5000))
        << "redo did not bring the new text back";

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* note = nullptr;
    for (const std::unique_ptr<TObj>& child : saved.Children)
        if (child->Name == "note") note = child.get();
    ASSERT_NE(note, nullptr) << "the text part is gone from the saved board";
    EXPECT_EQ(note->Text, "日本語 Bold");
    auto* data = dynamic_cast<TTextObjData*>(note->KindData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetText(), u"日本語 Bold");
    platform::RichDocument doc;
    ASSERT_TRUE(platform::LoadRtf(data->Rtf, doc)) << "the saved text record holds no rich text";
    ASSERT_EQ(doc.Text(), u"日本語 Bold");
    EXPECT_FALSE(doc.FormatAt(0).Bold);
    EXPECT_FALSE(doc.FormatAt(2).Bold);
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(doc.FormatAt(i).Bold) << "character " << i;
}

}  // namespace real_editor_test
}  // namespace tallisk
