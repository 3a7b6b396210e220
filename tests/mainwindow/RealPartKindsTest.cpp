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
        const QString id = QString::fromStdString(shown.window);
        const int partX = shown.width / 2, partY = shown.height / 2 - test::kNoteRise;
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(partX), QString::number(partY),
                             "click", "--repeat", "2", "--delay", "80", "1"}));
        const std::string editor = AwaitTitled(QStringLiteral("ﾃｷｽﾄ - note"));
        ASSERT_FALSE(editor.empty()) << "the text editor did not open";
        const QString editorId = QString::fromStdString(editor);
        ASSERT_TRUE(Key(editorId, "ctrl+w"));
        const std::string frame = AwaitTitled(QStringLiteral("ﾃｷｽﾄ枠・背景 - note"));
        ASSERT_FALSE(frame.empty()) << "Ctrl+W did not open the frame and background dialog";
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

}  // namespace real_part_kinds_test
}  // namespace tallisk
