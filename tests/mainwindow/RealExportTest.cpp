// The real program under its own X server: a person has a three-page board open under a picture's
// name, saves it, and the picture export dialog writes one numbered PNG per page in the colours of
// the pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

using test::ButtonCentreX;
using test::kButtonSide;

constexpr int kBoardWidth = 400;
constexpr int kBoardHeight = 300;
constexpr int kDialogButton = 0;
constexpr std::uint32_t kPageColours[] = {0xFFE02020u, 0xFF20C040u, 0xFF2040E0u};

class RealExportTest : public test::RealWindowTest {
protected:
    // A board of three pages, each covered by a picture of its colour, stored under `name`; its
    // remembered export choices say one file per page and no folder to open afterwards.
    std::string MakePagedBoard(const std::string& name) {
        const std::string path = env_.Folder() + "/" + name;
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        for (int page = 1; page < 3; ++page) board->InsertPage(page, std::to_string(page), -1);
        for (int page = 0; page < 3; ++page) {
            auto* part = new TObj(board.get(), "page" + std::to_string(page), KindImage, page);
            part->SetSize(kBoardWidth, kBoardHeight, nullptr);
            part->KindData->SetPageImage(0, test::Solid(kBoardWidth, kBoardHeight, kPageColours[page]),
                                         nullptr);
        }
        board->PFile->Header.SetU32(2568, 6u | 1u << 16 | 1u << 19);
        EXPECT_EQ(board->SaveDocument(path, false, 100), 0);
        return path;
    }
    static bool Near(std::uint32_t got, std::uint32_t want) {
        for (int ch = 0; ch < 3; ++ch)
            if (std::abs(static_cast<int>(got >> (8 * ch) & 0xFF) -
                         static_cast<int>(want >> (8 * ch) & 0xFF)) > 6)
                return false;
        return true;
    }
};

TEST_F(RealExportTest, SavingAPictureNamedBoardWritesEveryPageAsAPng) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakePagedBoard("lesson.png");
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, lesson, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, x, y, width, height)) << "no board with its tool buttons on the screen";

    // The main command dialog opens with its save button in focus: a space presses it.
    ASSERT_TRUE(Click(id, ButtonCentreX(width, kDialogButton), height - kButtonSide / 2));
    const std::string dialog = AwaitWindow("^Tallisk 13\\.2\\.8$", 5000);
    ASSERT_FALSE(dialog.empty()) << "the main command dialog did not show";
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "space"));

    const std::string exportDialog = AwaitWindow("^保存 lesson\\.png$", 10000);
    Screenshot(screen);
    ASSERT_FALSE(exportDialog.empty()) << "the picture export dialog did not show";
    ASSERT_TRUE(Key(QString::fromStdString(exportDialog), "Return"));

    for (int page = 0; page < 3; ++page) {
        const std::string file = env_.Folder() + "/lesson_00" + std::to_string(page) + ".png";
        ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(file)); }, 15000))
            << file << " was not written";
    }
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^保存 lesson\\.png$", 200).empty(); }, 10000))
        << "the export dialog stayed open";
    for (int page = 0; page < 3; ++page) {
        TImg picture(1, 1);
        const std::string file = env_.Folder() + "/lesson_00" + std::to_string(page) + ".png";
        ASSERT_TRUE(picture.LoadPngFile(file)) << file;
        EXPECT_EQ(picture.Width, kBoardWidth);
        EXPECT_EQ(picture.Height, kBoardHeight);
        EXPECT_TRUE(Near(picture.Row(kBoardHeight / 2)[kBoardWidth / 2], kPageColours[page]))
            << file << " does not show its page";
    }
}

}  // namespace
}  // namespace tallisk
