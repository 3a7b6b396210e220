#pragma once
// Real-window tests on a lesson board with one text part: the board, the part's place on it, and
// the text kind registered for as long as the test runs.
#include <string>

#include "RealWindowEnv.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk::test {

constexpr int kTextBoardWidth = 800;
constexpr int kTextBoardHeight = 600;
// The text part "note": centred 150 pixels above the board's centre.
constexpr int kNoteWidth = 300;
constexpr int kNoteHeight = 80;
constexpr int kNoteRise = 150;

class RealTextBoardTest : public RealWindowTest {
protected:
    RealTextBoardTest() { RegisterTextKind(); }
    ~RealTextBoardTest() override { UnregisterKindData(KindText); }

    // The lesson board, saved as lesson.jpeg in the test's folder, whose text part "note" reads
    // `text`.
    std::string MakeTextBoard(const std::string& text) {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = WindowTestEnv::NewBoard(kTextBoardWidth, kTextBoardHeight);
        board->Name = "lesson";
        TObj* note = new TObj(board.get(), "note", KindText, 0);
        note->SetText(text);
        note->SetSize(kNoteWidth, kNoteHeight, nullptr);
        note->Y = kNoteRise;
        note->ApplyY(false, nullptr);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
};

}  // namespace tallisk::test
