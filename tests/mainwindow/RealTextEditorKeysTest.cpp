// The real program under its own X server: the text editor stays open while the person works on the
// board.  Ctrl+Enter typed into one of its number boxes finishes nothing, and undo on the tool bar
// then takes the edited part away under the open window: the window must let go of it, so that the
// next edit reaches the part on the board and the board keeps its text part.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <memory>
#include <string>

#include "RealTextBoard.h"
#include "RealWindowEnv.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_text_editor_keys_test {

using test::ButtonCentreX;
using test::kArrowButton;
using test::kButtonSide;
using test::kUndoButton;

// The character-spacing box of the editor window at 100 %: 40 x 22 at (322, 3) of its client area.
constexpr int kCharSpaceX = 340;
constexpr int kCharSpaceY = 14;
const QString kEditorTitle = QStringLiteral("ﾃｷｽﾄ - note");

class RealTextEditorKeysTest : public test::RealTextBoardTest {
protected:
    // A double click on the part opens its editor: the editor's window id.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void OpenEditor(const test::ProgramWindow& shown, QString& editor) {
        ASSERT_TRUE(Xdotool({"mousemove", "--window", QString::fromStdString(shown.window),
                             QString::number(shown.width / 2), QString::number(shown.height / 2 - test::kNoteRise),
                             "click", "--repeat", "2", "--delay", "80", "1"}));
        editor = QString::fromStdString(AwaitWindow(kEditorTitle, 10000));
        ASSERT_FALSE(editor.isEmpty()) << "the text editor did not open";
    }
};

TEST_F(RealTextEditorKeysTest, UndoUnderTheOpenEditorClosesItAndTheNextEditReachesThePart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeTextBoard("-15");
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, kArrowButton));
    ASSERT_EQ(shown.width, test::kTextBoardWidth);
    const QString id = QString::fromStdString(shown.window);

    // A first edit, finished: it is what the undo button takes back.
    QString editor;
    ASSERT_NO_FATAL_FAILURE(OpenEditor(shown, editor));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", editor, "type", "--delay", "60", "x"}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+Return"}));
    ASSERT_TRUE(AwaitClosed(kEditorTitle)) << "Ctrl+Enter in the text did not close the editor";

    // The editor again; Ctrl+Enter in the character-spacing box leaves it open.
    ASSERT_NO_FATAL_FAILURE(OpenEditor(shown, editor));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", editor, QString::number(kCharSpaceX),
                         QString::number(kCharSpaceY), "click", "1"}));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"key", "ctrl+Return"}));
    QThread::msleep(500);
    ASSERT_FALSE(AwaitWindow(kEditorTitle, 500).empty()) << "Ctrl+Enter in the box closed the editor";

    // Undo brings the part back as it was before the first edit: a new part in place of the
    // edited one, which the open editor must not go on editing.
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ButtonCentreX(shown.width, kUndoButton), shown.height - kButtonSide / 2));
    EXPECT_TRUE(AwaitClosed(kEditorTitle)) << "the editor stayed open on the part undo took away";

    // The next edit reaches the part on the board, and the saved board keeps it.
    ASSERT_NO_FATAL_FAILURE(OpenEditor(shown, editor));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", editor, "type", "--delay", "60", "y"}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+Return"}));
    ASSERT_TRUE(AwaitClosed(kEditorTitle)) << "Ctrl+Enter in the text did not close the editor";
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(saved.Children.size(), 1u) << "the board holds more than its one text part";
    const TObj* note = nullptr;
    for (const std::unique_ptr<TObj>& child : saved.Children)
        if (child->Name == "note") note = child.get();
    ASSERT_NE(note, nullptr) << "the text part is gone from the saved board";
    EXPECT_EQ(note->Kind, KindText);
    EXPECT_EQ(note->Text, "-15y");
    EXPECT_TRUE(note->Children.empty());
}

}  // namespace real_text_editor_keys_test
}  // namespace tallisk
