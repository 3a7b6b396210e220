// The real program under its own X server: a teacher records a lesson with the record button
// (draw, turn the page, draw, stop) and finds the recording file; and edits a table's data with
// Ctrl+Enter, which one undo takes back.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_board_recording_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kNextPageButton;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealBoardRecordingTest : public test::RealWindowTest {
protected:
    RealBoardRecordingTest() {
        RegisterRecordingKind();
        RegisterTableKind();
    }
    ~RealBoardRecordingTest() override {
        UnregisterKindData(KindTable);
        UnregisterRecordingKind();
    }
    // Opens the board at `path`, types `text` into the first cell of its table's data editor,
    // closes the editor, takes it back with the undo button when `undo` (the second opening of
    // the board, which starts with the scissors), and saves at closing.
    void EditFirstCell(const std::string& path, const QString& text, bool undo);
    // "ｸﾘｯｸ", which has the focus in the panel the end of a recording shows: each segment becomes a
    // record part played by a click.  Use under ASSERT_NO_FATAL_FAILURE.
    void PlaceRecordParts() {
        const std::string panel = AwaitWindow("^記録終了 - 2ﾍﾟｰｼﾞ ", 10000);
        ASSERT_FALSE(panel.empty()) << "the end of the recording asked nothing";
        ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));
        ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^記録終了 - ", 100).empty(); }, 5000));
    }
    // Makes a two-page board at `path`, opens it, presses the record button, draws on page 0,
    // turns the page, draws on page 1 and presses the record button again.
    void RecordTwoPages(QProcess& program, const std::string& path, std::string& window);
    // A pen stroke along row `y` of the window at (left, top); with `slowStrokes_` it takes a second
    // and more, as a hand draws it, and so does its playback.
    bool Stroke(const QString& id, int left, int top, int x0, int x1, int y) {
        if (!slowStrokes_) return Drag(id, x0, x1, y);
        QStringList steps = test::DragPress(left + x0, top + y);
        test::DragLeg(steps, left + x0, top + y, left + x1, top + y);
        steps << "mouseup"
              << "1";
        return Xdotool(steps, 30000).has_value();
    }
    bool slowStrokes_ = false;
    // The board records the pointer with the lesson.
    bool recordPointer_ = false;
    // The recording files under the folder for recordings (".\記録" of the program's base folder).
    QStringList Recordings() const {
        QStringList found;
        QDirIterator it(QString::fromStdString(env_.Folder() + "/documents"), {"*.qzr"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        return found;
    }
};

TEST_F(RealBoardRecordingTest, ALessonOnTwoPagesBecomesARecordingFileOfTwoPages) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(RecordTwoPages(program, path, window));
    // The record-end panel asks what to keep: "保存" (a recording file) lies seven buttons after
    // the focused "ｸﾘｯｸ".
    const std::string panel = AwaitWindow("^記録終了 - 2ﾍﾟｰｼﾞ ", 10000);
    ASSERT_FALSE(panel.empty()) << "the end of the recording asked nothing";
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Key(QString::fromStdString(panel), "Tab"));
    ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));
    // The file shows when its writing begins: wait until it opens whole.
    ASSERT_TRUE(test::WaitFor(
        [&] { return Recordings().size() == 1 && TObj(Recordings()[0].toStdString()).PageCount() > 0; },
        15000))
        << "no recording file was saved";

    const QStringList files = Recordings();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].contains("/Tallisk/記録/")) << files[0].toStdString();
    EXPECT_TRUE(files[0].section('/', -1).startsWith("lesson_")) << files[0].toStdString();
    TObj saved(files[0].toStdString());
    ASSERT_EQ(saved.PageCount(), 2);
    for (std::int32_t page = 0; page < 2; ++page) {
        TObj* segment = nullptr;
        for (const auto& child : saved.Children)
            if (child->Kind == KindRecording && child->FindPlacement(page)) segment = child.get();
        ASSERT_NE(segment, nullptr) << "no recording part on page " << page;
        EXPECT_EQ(segment->Name.rfind("$Rec" + std::to_string(page) + "_", 0), 0u) << segment->Name;
        const std::string& text = RecorderOf(*segment)->recordText;
        EXPECT_NE(text.find("+qz="), std::string::npos)
            << "the stroke of page " << page << " is not recorded";
    }
}

TEST_F(RealBoardRecordingTest, TypingIntoTheDataEditorIsSavedAndOneUndoTakesItBack) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/table.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "table";
        TObj* part = new TObj(board.get(), "Scores", KindTable, 0);
        part->SetSize(200, 100, nullptr);
        TableData(*part)->SetSize(2, 3, false);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    const auto savedCell = [&] {
        TObj saved(path);
        for (const auto& child : saved.Children)
            if (child->Kind == KindTable && !TableData(*child)->Cells.empty())
                return TableData(*child)->Cells[0];
        return std::string();
    };
    ASSERT_NO_FATAL_FAILURE(EditFirstCell(path, "42", false));
    EXPECT_EQ(savedCell(), "42");
    // The next lesson types over it and takes the whole editing back with one undo.
    ASSERT_NO_FATAL_FAILURE(EditFirstCell(path, "7", true));
    EXPECT_EQ(savedCell(), "42");
}

TEST_F(RealBoardRecordingTest, ALessonEndedWithTheClickChoiceLeavesARecordPartOnEachPage) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(RecordTwoPages(program, path, window));
    ASSERT_NO_FATAL_FAILURE(PlaceRecordParts());
    TImg screen(1, 1);
    if (Screenshot(screen))
        screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-board-recording-placed.png", false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    EXPECT_TRUE(Recordings().isEmpty()) << "placed segments leave no recording file";
    TObj saved(path);
    ASSERT_EQ(saved.PageCount(), 2);
    for (std::int32_t page = 0; page < 2; ++page) {
        TObj* placed = nullptr;
        for (const auto& child : saved.Children)
            if (child->Kind == KindRecording && child->Name.rfind("Rec", 0) == 0 &&
                child->Name.rfind("RecMovePage", 0) != 0 && child->FindPlacement(page))
                placed = child.get();
        ASSERT_NE(placed, nullptr) << "no record part on page " << page;
        EXPECT_NE(RecorderOf(*placed)->recordText.find("+qz="), std::string::npos)
            << "the stroke of page " << page << " is not in its record part";
    }
}

// The record parts placed at the end take the strokes off the pages (they draw them again when
// played); one undo takes the placing back and gives the pages their strokes again.
TEST_F(RealBoardRecordingTest, UndoAfterPlacingTheRecordPartsBringsBackTheStrokes) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(RecordTwoPages(program, path, window));
    ASSERT_NO_FATAL_FAILURE(PlaceRecordParts());
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, left, top, width, height));
    TImg screen(1, 1);
    const auto inked = [&](int row) {
        return Screenshot(screen) && (screen.Row(top + row)[left + width / 2] & 0xFFFFFFu) != 0xFFFFFFu;
    };
    // The board is back on the first page, without its stroke.
    ASSERT_TRUE(test::WaitFor([&] { return !inked(height / 4); }, 5000)) << "the first page keeps its stroke";
    ASSERT_TRUE(Click(QString::fromStdString(window), ButtonCentreX(width, test::kUndoButton),
                      height - kButtonSide / 2));
    const bool back = test::WaitFor([&] { return inked(height / 2); }, 5000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-board-recording-undone.png"));
    EXPECT_TRUE(back) << "the undo does not show the second page with its stroke";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_EQ(saved.PageCount(), 2);
    for (const auto& child : saved.Children)
        EXPECT_FALSE(child->Kind == KindRecording && child->Name.rfind("Rec", 0) == 0)
            << child->Name << " stayed on the board after the undo";
    const int rows[] = {kBoardHeight / 4, kBoardHeight / 2};
    for (std::int32_t page = 0; page < 2; ++page) {
        std::int32_t w = 0, h = 0;
        const LayerBuffer layer = ReadDrawData(saved, page, w, h);
        ASSERT_TRUE(layer) << "page " << page << " has no layer";
        const std::int32_t row = rows[page] * h / kBoardHeight;
        EXPECT_GT(test::InkAlong(layer, w, w * 2 / 5, w * 3 / 5, row), w / 10)
            << "page " << page << " lost its stroke";
    }
}

// A click record part plays its stroke and, at its end, takes it off the page again; the screen
// follows, so the next page does not show the stroke either.
TEST_F(RealBoardRecordingTest, AClickRecordPartTakesItsStrokeOffTheScreenWhenItEnds) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    slowStrokes_ = true;
    ASSERT_NO_FATAL_FAILURE(RecordTwoPages(program, path, window));
    ASSERT_NO_FATAL_FAILURE(PlaceRecordParts());
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    const auto inked = [&](int row) {
        return Screenshot(screen) && (screen.Row(top + row)[left + width / 2] & 0xFFFFFFu) != 0xFFFFFFu;
    };
    ASSERT_TRUE(test::WaitFor([&] { return !inked(height / 4); }, 5000)) << "the first page keeps its stroke";
    // The first page's record part sits in the middle, a quarter of the board below its centre.
    ASSERT_TRUE(PressBarButton(window, width, height, test::kArrowButton));
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, width / 2, height * 3 / 4));
    ASSERT_TRUE(test::WaitFor([&] { return inked(height / 4); }, 10000)) << "the record part did not play";
    const bool gone = test::WaitFor([&] { return !inked(height / 4); }, 10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-board-recording-played.png"));
    EXPECT_TRUE(gone) << "the played stroke stays on the screen after the record part ended";
    ASSERT_TRUE(PressBarButton(window, width, height, kNextPageButton));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^lesson \\(1/2\\)", 100).size() > 0; }, 5000))
        << "the page did not turn";
    QThread::msleep(300);
    EXPECT_FALSE(inked(height / 4)) << "the second page shows the first page's stroke";
}

// A record part on the board, clicked to record, a stroke, clicked to stop: the stroke goes off the
// page, which the record part draws again when it plays.
TEST_F(RealBoardRecordingTest, ARecordPartThatRecordedAStrokeTakesItOffThePageWhenItStops) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/strokes.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "strokes";
        TObj* rec = new TObj(board.get(), "Rec", KindRecording, 0x8000);
        rec->Settings.DragByte() = 4;
        rec->X = 300;
        rec->Y = -200;
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    const auto inked = [&](int row) {
        return Screenshot(screen) && (screen.Row(top + row)[left + width / 2] & 0xFFFFFFu) != 0xFFFFFFu;
    };
    const int recX = width / 2 + 300, recY = height / 2 + 200;
    ASSERT_TRUE(Click(id, recX, recY));
    QThread::msleep(300);
    ASSERT_TRUE(PressBarButton(window, width, height, test::kPenButton));
    ASSERT_TRUE(Stroke(id, left, top, width / 5, width * 4 / 5, height / 4));
    ASSERT_TRUE(test::WaitFor([&] { return inked(height / 4); }, 5000)) << "the stroke is not on the screen";
    ASSERT_TRUE(PressBarButton(window, width, height, test::kArrowButton));
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, recX, recY));
    const bool gone = test::WaitFor([&] { return !inked(height / 4); }, 5000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-record-part-stopped.png"));
    EXPECT_TRUE(gone) << "the recorded stroke stays on the page after the recording stopped";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    TObj saved(path);
    TObj* rec = nullptr;
    for (const auto& child : saved.Children)
        if (child->Name == "Rec") rec = child.get();
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(RecorderOf(*rec)->recordText.find("+qz="), std::string::npos) << "the stroke was not recorded";
}

// A lesson recorded with its pointer shows the pointer again when its record part plays: the pen's
// blue picture moves along the stroke.
TEST_F(RealBoardRecordingTest, APlayedRecordPartShowsTheRecordedPointer) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    slowStrokes_ = true;
    recordPointer_ = true;
    ASSERT_NO_FATAL_FAILURE(RecordTwoPages(program, path, window));
    ASSERT_NO_FATAL_FAILURE(PlaceRecordParts());
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    // Blue, as only the pen's picture is on this board above the tool bar.
    const auto pointerShown = [&] {
        if (!Screenshot(screen)) return false;
        for (int y = 0; y < height - 2 * kButtonSide; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = screen.Row(top + y)[left + x];
                if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80) return true;
            }
        return false;
    };
    ASSERT_TRUE(PressBarButton(window, width, height, test::kArrowButton));
    ASSERT_FALSE(pointerShown()) << "a pointer shows before the playback";
    ASSERT_TRUE(Click(id, width / 2, height * 3 / 4));
    // The stroke's ink in the middle of its row tells that the record part plays.
    bool played = false;
    const bool shown = test::WaitFor(
        [&] {
            const bool seen = pointerShown();
            played = played || (screen.Row(top + height / 4)[left + width / 2] & 0xFFFFFFu) != 0xFFFFFFu;
            return seen;
        },
        10000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-board-recording-pointer.png"));
    ASSERT_TRUE(played || shown) << "the record part did not play";
    EXPECT_TRUE(shown) << "the recorded pointer did not show in the playback";
}

void RealBoardRecordingTest::RecordTwoPages(QProcess& program, const std::string& path, std::string& window) {
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        board->InsertPage(1, "", -1);
        if (recordPointer_)
            test::WriteBoardSettings(*board, kBoardWidth, kBoardHeight,
                                     [](TQzExeDM& settings) { settings.Settings.RecPointer = true; });
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    const int barY = height - kButtonSide / 2;

    ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kRecordButton), barY));
    ASSERT_TRUE(Stroke(id, left, top, width / 5, width * 4 / 5, height / 4));
    // The stroke on the screen: the recording clock has moved since the segment began, so the
    // page turn ends the segment (a turn in the segment's first tick would not).
    const auto inked = [&](int row) {
        return Screenshot(screen) && (screen.Row(top + row)[left + width / 2] & 0xFFFFFFu) != 0xFFFFFFu;
    };
    ASSERT_TRUE(test::WaitFor([&] { return inked(height / 4); }, 5000))
        << "the first stroke is not on the screen";
    ASSERT_TRUE(Click(id, ButtonCentreX(width, kNextPageButton), barY));
    ASSERT_TRUE(test::WaitFor([&] { return !inked(height / 4); }, 5000)) << "the page did not turn";
    ASSERT_TRUE(Stroke(id, left, top, width / 5, width * 4 / 5, height / 2));
    ASSERT_TRUE(test::WaitFor([&] { return inked(height / 2); }, 5000))
        << "the second stroke is not on the screen";
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-board-recording.png", false);
    ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kRecordButton), barY));
}

void RealBoardRecordingTest::EditFirstCell(const std::string& path, const QString& text, bool undo) {
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, undo ? test::kPenButton : test::kScissorsButton,
                                              window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    // A scissors tap selects the table (a board saved with the scissors chosen starts with them:
    // a click on the chosen tool would open its panel); Ctrl+Enter opens its data editor on the
    // first cell.
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    const std::string editor = AwaitWindow("^表ｸﾞﾗﾌ - Scores", 10000);
    if (editor.empty()) {
        TImg shot(1, 1);
        if (Screenshot(shot))
            shot.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-table-no-editor.png", false);
    }
    ASSERT_FALSE(editor.empty()) << "the data editor did not open";
    const QString editorId = QString::fromStdString(editor);
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", editorId, "type", text}).has_value());
    ASSERT_TRUE(Key(editorId, "Return"));
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-table-edit.png", false);
    ASSERT_TRUE(Key(editorId, "Escape"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^表ｸﾞﾗﾌ - Scores", 100).empty(); }, 5000))
        << "the data editor did not close";
    if (undo) {
        ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kUndoButton), height - kButtonSide / 2));
    }
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
}

}  // namespace real_board_recording_test
}  // namespace tallisk
