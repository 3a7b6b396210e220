// The real program started on a document it cannot open as a board: a file that is not there, a
// picture, a damaged board.  The person is told what went wrong, a picture becomes the board, and
// the program keeps running with a board of the file's name, never another board in its place.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "common/CommandLine.h"
#include "imaging/Image.h"

namespace tallisk {
namespace real_start_document_test {

using test::ProgramStop;
using test::RealWindowTest;
using test::WaitFor;

void WriteBytes(const std::string& path, const std::string& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST_F(RealWindowTest, ADocumentThatCannotBeReadIsReportedAndTheProgramGoesOn) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string folder = env_.Folder();
    // A board saved before, which must not open in place of the one asked for.
    const std::string lesson = MakeBoard(320, 240);
    {
        const test::ScopedEnv config("XDG_CONFIG_HOME", (folder + "/config").c_str());
        StoreLastSaveFileName(lesson);
        ASSERT_EQ(LoadLastSaveFileName(), lesson);
    }
    struct Case {
        const char* file;
        std::function<void(const std::string&)> make;
        bool errorBox;
        const char* caption;  // the window's caption: the document's name, none for a new board
    };
    const Case cases[] = {
        {"gone.jpeg", [](const std::string&) {}, true, "ﾌｧｲﾙ名なし"},
        {"empty.jpeg", [](const std::string& p) { WriteBytes(p, ""); }, true, "ﾌｧｲﾙ名なし"},
        {"words.jpeg", [](const std::string& p) { WriteBytes(p, "not a board, only words\n"); }, true,
         "ﾌｧｲﾙ名なし"},
        {"picture.png",
         [](const std::string& p) { ASSERT_TRUE(test::Solid(120, 90, 0xFF3060C0u).SavePngFile(p, false)); },
         false, "picture\\.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder + "/" + c.file;
        ASSERT_NO_FATAL_FAILURE(c.make(path));
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
        ProgramStop stop{program};
        if (c.errorBox) {
            const std::string box = AwaitWindow("^エラー$", 15000);
            ASSERT_FALSE(box.empty()) << "no error box for the document";
            ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
        }
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(
            AwaitProgramWindow(window, x, y, width, height, QString("^%1 \\(").arg(c.caption)));
        QThread::msleep(300);
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended";
        if (std::string(c.file) == "picture.png") {
            // The picture is the board, shown whole in the window.
            TImg screen(1, 1);
            ASSERT_TRUE(WaitFor(
                [&] {
                    return Screenshot(screen) && screen.Width > x + width / 2 &&
                           screen.Height > y + height / 2 &&
                           (screen.Row(y + height / 3)[x + width / 2] & 0xFFFFFFu) == 0x3060C0u;
                },
                10000))
                << "the picture is not the board on the screen";
        }
    }
}

}  // namespace real_start_document_test
}  // namespace tallisk
