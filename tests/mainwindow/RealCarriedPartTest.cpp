// The real program under its own X server: a teacher selects a text with a scissors tap, turns
// the page by a fast drag across the paper, clicks the paper and turns back and forth.  The
// selected text goes along to the page turned to, and stays on its own page whatever turns follow.
#include <gtest/gtest.h>

#include <QString>
#include <QThread>
#include <string>

#include "RealTextBoard.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_carried_part_test {

using test::ButtonCentreX;
using test::kButtonSide;

// The note: 120 x 60 in the upper middle of the 800 x 600 board, which the window shows at 1:1.
constexpr int kNoteX = 400, kNoteY = 150;

class RealCarriedPartTest : public test::RealTextBoardTest {
protected:
    std::string MakeBoard() {
        const std::string path = env_.Folder() + "/pages.jpeg";
        auto board = test::WindowTestEnv::NewBoard(test::kTextBoardWidth, test::kTextBoardHeight);
        board->Name = "pages";
        for (std::int32_t page = 1; page < 3; ++page) board->InsertPage(page, "", board->NewPageId());
        TObj* note = new TObj(board.get(), "note", KindText, 0);
        note->SetText("note");
        note->SetSize(120, 60, nullptr);
        note->Y = test::kTextBoardHeight / 2 - kNoteY;
        note->ApplyY(false, nullptr);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
};

TEST_F(RealCarriedPartTest, APageTurnWithASelectionKeepsThePartOnItsOwnPage) {
    const std::string path = MakeBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, test::kScissorsButton));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_EQ(shown.width, test::kTextBoardWidth);

    // A tap on the note with the scissors selects it; the arrow keeps the selection.
    ASSERT_TRUE(Click(id, kNoteX, kNoteY));
    QThread::msleep(400);
    ASSERT_TRUE(PressBarButton(shown.window, shown.width, shown.height, test::kArrowButton));
    QThread::msleep(400);
    KeepScreenshot("real-carried-part-selected.png");
    // A fast drag across the empty paper below turns to page 2.
    ASSERT_TRUE(Drag(id, 700, 100, 420));
    QThread::msleep(400);
    KeepScreenshot("real-carried-part-turned.png");
    // A click on the paper lets the note go; back to page 1 and on to page 2 again.
    ASSERT_TRUE(Click(id, 150, 300));
    QThread::msleep(300);
    const int barY = shown.height - kButtonSide / 2;
    for (const int button : {test::kPrevPageButton, test::kNextPageButton}) {
        ASSERT_TRUE(Click(id, ButtonCentreX(shown.width, button), barY));
        QThread::msleep(400);
    }
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* note = nullptr;
    for (const auto& child : saved.Children)
        if (child->Name == "note") note = child.get();
    ASSERT_NE(note, nullptr) << "the note is gone from the board";
    EXPECT_NE(note->FindPlacement(0), nullptr) << "the note left its own page";
    EXPECT_NE(note->FindPlacement(1), nullptr) << "the selected note did not go along to the page turned to";
}

}  // namespace real_carried_part_test
}  // namespace tallisk
