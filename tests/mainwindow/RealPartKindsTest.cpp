// The real program under its own X server: a person gives a text part a background picture from a
// file in its frame and background dialog and saves; opened again and saved again without any
// change, the board stores the same part records and the same files.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>
#include <map>
#include <string>
#include <vector>

#include "RealTextBoard.h"
#include "RealWindowEnv.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_part_kinds_test {

// In the frame and background dialog (client pixels at 100 % display scale): the background
// list and the OK button.
constexpr int kBackgroundListX = 132, kBackgroundListY = 52;
constexpr int kOkX = 533, kOkY = 336;
// The margin box (余白), which gives all four margins while 個別に設定 is unchecked.
constexpr int kMarginX = 131, kMarginY = 238;

// Every file of the saved board by name, with its bytes.
std::map<std::string, std::string> SavedFiles(const std::string& path) {
    std::map<std::string, std::string> files;
    TObj board(path);
    if (board.Kind == KindBare || !board.PFile) return files;
    for (const std::string& name : board.PFile->FileNames()) {
        TVFile file(board.PFile.get(), name);
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Seek(0);
        if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        files[name] = bytes;
    }
    return files;
}

class RealPartKindsTest : public test::RealTextBoardTest {
protected:
    // Opens the frame and background dialog of the text part "note" through its text editor; the
    // editor's window id goes to `editor`.
    std::string OpenFrameDialog(const test::ProgramWindow& shown, std::string& editor) {
        const QString id = QString::fromStdString(shown.window);
        const int partX = shown.width / 2, partY = shown.height / 2 - test::kNoteRise;
        if (!Xdotool({"mousemove", "--window", id, QString::number(partX), QString::number(partY), "click",
                      "--repeat", "2", "--delay", "80", "1"}))
            return {};
        editor = AwaitTitled(QStringLiteral("ﾃｷｽﾄ - note"));
        if (editor.empty() || !Key(QString::fromStdString(editor), "ctrl+w")) return {};
        return AwaitTitled(QStringLiteral("ﾃｷｽﾄ枠・背景 - note"));
    }
    std::string AwaitTitled(const QString& title) {
        const std::string id = AwaitWindow(title, 10000);
        if (id.empty()) KeepScreenshot("real-part-kinds-no-window.png");
        return id;
    }
};

TEST_F(RealPartKindsTest, ABackgroundPictureFromAFileIsStoredAsItReadsBack) {
    const std::string path = MakeTextBoard("Sky");
    const std::string picture = env_.Folder() + "/sky.png";
    ASSERT_TRUE(test::Solid(64, 16, 0xFF2040C0u).SavePngFile(picture, true));

    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
        std::string editor;
        const std::string frame = OpenFrameDialog(shown, editor);
        ASSERT_FALSE(frame.empty())
            << "the text editor's Ctrl+W did not open the frame and background dialog";
        const QString editorId = QString::fromStdString(editor);
        const QString frameId = QString::fromStdString(frame);
        QThread::msleep(500);
        // The list's last row, "(背景の読込み)", asks for a file.
        ASSERT_TRUE(Click(frameId, kBackgroundListX, kBackgroundListY));
        QThread::msleep(500);
        ASSERT_TRUE(Xdotool({"key", "End", "Return"}));
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^背景ﾌｧｲﾙの読込み$", picture));
        QThread::msleep(1000);
        KeepScreenshot("real-part-kinds-background.png");
        ASSERT_TRUE(Click(frameId, kOkX, kOkY));
        ASSERT_TRUE(test::WaitFor(
            [&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ枠・背景 - note"), 200).empty(); }, 5000))
            << "OK did not close the frame and background dialog";
        ASSERT_TRUE(Key(editorId, "ctrl+Return"));
        ASSERT_TRUE(
            test::WaitFor([&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 200).empty(); }, 5000))
            << "Ctrl+Enter did not close the editor";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    }
    const std::map<std::string, std::string> first = SavedFiles(path);
    {
        TObj saved(path);
        const TObj* note = saved.FindChildByPath("note");
        ASSERT_NE(note, nullptr);
        ASSERT_EQ(note->Children.size(), 1u) << "the background picture is not the part's child";
        EXPECT_EQ(note->Children[0]->Name, "sky");
    }

    // Opened again and saved again as it is.
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
        ASSERT_NO_FATAL_FAILURE(SaveWithKeys(QString::fromStdString(shown.window), path));
    }
    const std::map<std::string, std::string> second = SavedFiles(path);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [name, bytes] : first) {
        const auto again = second.find(name);
        ASSERT_NE(again, second.end()) << name << " is gone";
        // A picture part saved once carries a one-time format mark that reading clears; the part
        // records otherwise stay as they were.
        if (name == "/") {
            EXPECT_EQ(again->second.size(), bytes.size()) << "the part records changed";
        } else {
            EXPECT_EQ(again->second, bytes) << name << " changed";
        }
    }
}

// Margins of 20000 pixels around a small text part: the preview shows the
// part far smaller than its frame, with no memory error, and OK gives the part those margins.
TEST_F(RealPartKindsTest, WideMarginsPreviewWithoutAMemoryErrorAndReachThePart) {
    const std::string path = MakeTextBoard("Far");
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
        std::string editor;
        const std::string frame = OpenFrameDialog(shown, editor);
        ASSERT_FALSE(frame.empty())
            << "the text editor's Ctrl+W did not open the frame and background dialog";
        const QString frameId = QString::fromStdString(frame);
        QThread::msleep(500);
        // 指定色で塗る: a white background over the whole frame.
        ASSERT_TRUE(Click(frameId, kBackgroundListX, kBackgroundListY));
        QThread::msleep(500);
        ASSERT_TRUE(Xdotool({"key", "Home", "Down", "Return"}));
        QThread::msleep(300);
        ASSERT_TRUE(Click(frameId, kMarginX, kMarginY));
        ASSERT_TRUE(Xdotool({"key", "ctrl+a", "type", "20000"}));
        ASSERT_TRUE(Key(frameId, "Tab"));
        // The preview follows 100 ms after the last change.
        const bool error = !AwaitWindow(QStringLiteral("^エラー$"), 2000).empty();
        KeepScreenshot("real-part-kinds-wide-margins.png");
        ASSERT_FALSE(error) << "the preview of wide margins showed an error";
        ASSERT_TRUE(Click(frameId, kOkX, kOkY));
        ASSERT_TRUE(test::WaitFor(
            [&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ枠・背景 - note"), 200).empty(); }, 5000))
            << "OK did not close the frame and background dialog";
        ASSERT_TRUE(Key(QString::fromStdString(editor), "ctrl+Return"));
        ASSERT_TRUE(
            test::WaitFor([&] { return AwaitWindow(QStringLiteral("ﾃｷｽﾄ - note"), 200).empty(); }, 5000))
            << "Ctrl+Enter did not close the editor";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    }
    TObj saved(path);
    TObj* note = saved.FindChildByPath("note");
    ASSERT_NE(note, nullptr);
    const auto* text = dynamic_cast<const TTextObjData*>(note->KindData.get());
    ASSERT_TRUE(text && text->Page0Frame) << "OK kept no frame record";
    EXPECT_EQ(text->Page0Frame->BkType & 0xFFFF, 1);
    EXPECT_EQ(text->Page0Frame->FrameAddSizeL, 20000);
    EXPECT_EQ(text->Page0Frame->FrameAddSizeB, 20000);
}

}  // namespace real_part_kinds_test
}  // namespace tallisk
