// The real program under its own X server: a running board whose picture has a key handler
// script; the person presses Right three times, A and "+" once, and saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QThread>
#include <optional>
#include <string>

#include "RealWindowEnv.h"
#include "WindowTestEnv.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"
#include "tables/TextToTable.h"

namespace tallisk {
namespace real_run_keys_test {

using test::ButtonsShown;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// The "+" key is the Japanese keyboard's shifted ";" key: a script hears it by that key's name.
constexpr const char* kKeyScript =
    "if(@keydown==\"RIGHT\"){@x=@x+10;}\nif(@keydown==\"A\"){@y=@y+100;}\nif(@keydown==\";\"){@x=@x+1;}\n";

// The same script on the program's engines without a window: the keys reach it by their names.
TEST(RunKeysProgram, KeyHandlerScriptsTakeKeysByName) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TObj board(nullptr, "Board", KindControl, -1);
    TObj& part = *new TObj(&board, "green", KindControl, -1);
    part.ExprSource = kKeyScript;
    RunShared().CurrentRoot = &board;
    ProgF->CompileObject(part, false);
    SimMainF->BeginRun(board);
    for (const std::int32_t key : {39, std::int32_t{'A'}, 39}) {
        std::int32_t k = key;
        SimMainF->RunKeyDown(&board, k, 0);
        EXPECT_EQ(k, 0) << key;
    }
    EXPECT_DOUBLE_EQ(part.X, 20);
    EXPECT_DOUBLE_EQ(part.Y, 100);
    SimMainF->ResetRun(true, true);
}

TEST(TextToTable, LineBreaksCountUpToTheFirstCalculationSign) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"ab", 0}, {"a,b\n1,2", 1}, {"a\nb\nc", 2}, {"a=b\nc", 0}, {"a\nb(1)", 0}, {"", 0},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(CountTableLines(text), lines) << text;
}

// Shift+Enter on a selected text part of several lines: the part becomes a table named "Table"
// with the text's cells and a caption "@D" just left of it; a single line becomes a value part.
TEST(TextToTable, ShiftEnterTurnsTheSelectedTextPartIntoATable) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TObj board(nullptr, "Board", KindControl, -1);
    auto text = [&](const std::string& name, const std::u16string& content) -> TObj& {
        TObj& part = *new TObj(&board, name, KindText, -1);
        dynamic_cast<TTextObjData&>(*part.KindData).SetText(content, 20, nullptr);
        return part;
    };
    TObj& single = text("One", u"x=1");
    TObj& memo = text("Memo", u"a,b\r\n1,2\r\n3,4\r\n");
    TObj& numbers = text("Numbers", u"1 2 3\r\n4 5 6\r\n");
    TObj& words = text("Words", u"Hello\r\ngood morning");
    SimMainF->BeginRun(board);
    const auto shiftEnter = [](TObj& part) {
        SimMainF->SelectedPart = &part;
        std::int32_t key = 13;
        SimMainF->RunKeyDown(part.Parent, key, 1);
        EXPECT_EQ(key, 0);
    };
    shiftEnter(single);
    EXPECT_EQ(single.Kind, KindTable) << "a single line becomes a value part";
    EXPECT_EQ(single.ExprSource.find("if(@d){ @@x=1; }"), 0u) << single.ExprSource;
    shiftEnter(memo);
    ASSERT_EQ(memo.Kind, KindTable);
    EXPECT_EQ(memo.Name, "Table");
    const auto& table = dynamic_cast<TTableObjData&>(*memo.KindData);
    EXPECT_EQ(table.colcount, 2);
    EXPECT_EQ(table.rowcount, 3);
    EXPECT_EQ(table.CellText(1, 2), "4");
    EXPECT_FLOAT_EQ(table.Settings.fontsize, 16);
    ASSERT_EQ(memo.Children.size(), 1u);
    const TObj& label = *memo.Children[0];
    EXPECT_EQ(label.Name, "Label");
    EXPECT_EQ(label.KindData->GetPlainText(), "@D");
    EXPECT_EQ(label.Settings.Bytes[6], 0);
    EXPECT_DOUBLE_EQ(label.X, -(memo.Width / 2) - label.Width * label.ScaleX / 2);
    // Two lines each closed by Enter are a table of two rows.
    shiftEnter(numbers);
    ASSERT_EQ(numbers.Kind, KindTable);
    const auto& rows = dynamic_cast<TTableObjData&>(*numbers.KindData);
    EXPECT_EQ(rows.colcount, 3);
    EXPECT_EQ(rows.rowcount, 2);
    EXPECT_EQ(rows.CellText(2, 1), "6");
    // A label line and an unfinished second line are a button labelled by the first line that
    // hands the second to the board.
    shiftEnter(words);
    ASSERT_EQ(words.Kind, KindTable);
    EXPECT_EQ(words.Name, "Hello");
    EXPECT_EQ(words.ExprSource, "if(@d){ @@set(\"Message\",\"good morning\"); }\r\n");
    SimMainF->ResetRun(true, true);
}

// The one-letter neighbour keywords of "@Set" and "@Get" find their parts among the window's shown
// parts once the program started.
TEST(RunKeysProgram, NeighbourKeywordsFindPartsInTheWindow) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    TMainForRunF window;
    window.resize(300, 200);
    window.View().SetBoard(test::WindowTestEnv::NewBoard(300, 200));
    TObj& board = *window.BoardRoot();
    TObj* big = test::WindowTestEnv::AddPicture(board, "big", test::Solid(160, 160, 0xFF00FF00u), 0, 0);
    TObj* small = test::WindowTestEnv::AddPicture(board, "small", test::Solid(10, 10, 0xFF0000FFu), 50, 0);
    window.View().RunUpdateCycle();
    EXPECT_EQ(CommandMainWindow().FindPartAboveOrBelow(*big, true), small);
    EXPECT_EQ(CommandMainWindow().FindPartAboveOrBelow(*small, false), big);
    EXPECT_EQ(CommandMainWindow().FindPartAboveOrBelow(*big, false), nullptr);
}

class RealRunKeysTest : public test::RealWindowTest {
protected:
    // The board of MakeBoard whose picture moves 10 to the right on each Right key and 100 up on A,
    // or whose picture runs `script`.
    std::string MakeKeyBoard(const std::string& script = kKeyScript) {
        const std::string path = env_.Folder() + "/keys.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "keys";
        TObj* picture =
            test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        picture->ExprSource = script;
        // Boards carry their compiled code.  The engines stay for reading the saved board back.
        engines_.emplace();
        EXPECT_TRUE(engines_->Ready());
        RunShared().CurrentRoot = board.get();
        ProgF->CompileObject(*picture, false);
        RunShared().CurrentRoot = nullptr;
        EXPECT_FALSE(picture->Referrers.empty());
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    std::optional<TProgramStartup> engines_;
};

TEST_F(RealRunKeysTest, KeyHandlerScriptMovesItsPartByKeyName) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeKeyBoard();

    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);

    // The pointer rests on the empty board, away from the picture and the tool bar.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "100", "100"}).has_value());
    for (const char* key : {"Right", "Right", "Right", "a", "plus"}) {
        ASSERT_TRUE(Key(id, key));
        QThread::msleep(200);
    }
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* picture = nullptr;
    for (const auto& child : saved.Children)
        if (child->Name == "green") picture = child.get();
    ASSERT_NE(picture, nullptr);
    // Each key ran the handler with its name and once more with "-1", which moves nothing.
    EXPECT_DOUBLE_EQ(picture->X, 31) << "a shifted symbol key did not reach the handler";
    EXPECT_DOUBLE_EQ(picture->Y, 100);
}

// A script's Load of a board by its full path, elsewhere than the board's folder, offers to open
// that very board (the question's default, No, opens nothing).
TEST_F(RealRunKeysTest, AScriptLoadsABoardByItsFullPath) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string other = env_.Folder() + "/lessons/run.jpeg";
    QDir().mkpath(QString::fromStdString(env_.Folder() + "/lessons"));
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "run";
        ASSERT_EQ(board->SaveAsImageBoard(other), 0);
    }
    const std::string path = MakeKeyBoard("if(@keydown==\"L\"){Load(\"" + other + "\",\"\");}\n");
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "100", "100"}).has_value());
    ASSERT_TRUE(Key(id, "l"));
    const std::string question = AwaitWindow("^確認$", 10000);
    if (question.empty()) KeepScreenshot("real-run-keys-load.png");
    ASSERT_FALSE(question.empty()) << "the board named by its full path was not offered";
    ASSERT_TRUE(Key(QString::fromStdString(question), "Return"));
    ASSERT_TRUE(AwaitClosed("^確認$"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
}

}  // namespace real_run_keys_test
}  // namespace tallisk
