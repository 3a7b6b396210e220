// The real program under its own X server: with the arrow, a drag that starts on the paper and
// ends on a text selects the text, and the text stays where it stood.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "RealTextBoard.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_arrow_select_test {

// The note: 120 x 60 in the upper middle of the 800 x 600 board, which the window shows at 1:1.
constexpr int kNoteLeft = 340, kNoteRight = 460, kNoteTop = 120, kNoteBottom = 180;

class RealArrowSelectTest : public test::RealTextBoardTest {
protected:
    std::string MakeBoard() {
        const std::string path = env_.Folder() + "/note.jpeg";
        auto board = test::WindowTestEnv::NewBoard(test::kTextBoardWidth, test::kTextBoardHeight);
        TObj* note = new TObj(board.get(), "note", KindText, 0);
        note->SetText("note");
        note->SetSize(kNoteRight - kNoteLeft, kNoteBottom - kNoteTop, nullptr);
        note->Y = test::kTextBoardHeight / 2 - (kNoteTop + kNoteBottom) / 2;
        note->ApplyY(false, nullptr);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // Pixels besides the paper's white in the band of 12 pixels just outside the note, where its
    // selection frame and handles show.
    static int MarkedAroundNote(const TImg& screen, int x, int y) {
        int marked = 0;
        for (int row = kNoteTop - 12; row < kNoteBottom + 12; ++row)
            for (int col = kNoteLeft - 12; col < kNoteRight + 12; ++col) {
                const bool outside = col < kNoteLeft - 2 || col >= kNoteRight + 2 || row < kNoteTop - 2 ||
                                     row >= kNoteBottom + 2;
                if (outside && (screen.Row(y + row)[x + col] & 0xFFFFFFu) != 0xFFFFFFu) ++marked;
            }
        return marked;
    }
};

TEST_F(RealArrowSelectTest, ADragFromThePaperOntoATextSelectsIt) {
    const std::string path = MakeBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, test::kArrowButton));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_EQ(shown.width, test::kTextBoardWidth);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    EXPECT_EQ(MarkedAroundNote(screen, shown.x, shown.y), 0) << "a frame before anything was selected";

    ASSERT_TRUE(Drag(id, 250, 400, 150));
    EXPECT_TRUE(test::WaitFor(
        [&] { return Screenshot(screen) && MarkedAroundNote(screen, shown.x, shown.y) > 40; }, 10000))
        << "the text the drag ended on shows no frame";
    KeepScreenshot("real-arrow-select.png");
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
}

}  // namespace real_arrow_select_test
}  // namespace tallisk
