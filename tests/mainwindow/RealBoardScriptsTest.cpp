// The real program runs a board whose parts' scripts start with the run: a stamp moves the paper
// under it through @Set and reads it back with @Get, two equations solve, a value crosses a
// connector into a text part, an @error handler takes a division by zero, a part turns the pages
// of a book and draws a line, a message text turns a page, a part climbs the z order and one
// samples the colour of what lies behind it, and a script replaces its own program, which is
// compiled and run on the next tick; the saved board holds every result.  With the message
// window's trace on, a click on a button writes one line per statement run, nested runs indented,
// each with its cause; and a run-time error shows with the runs that led to it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {
namespace real_board_scripts_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealBoardScriptsTest : public test::RealWindowTest {
protected:
    RealBoardScriptsTest() { RegisterTextKind(); }
    ~RealBoardScriptsTest() override { UnregisterKindData(KindText); }
};

// A variable's elements as texts, numbers by their shortest form; empty for a missing one.
std::vector<std::string> Values(TObj& part, const std::string& name) {
    std::vector<std::string> out;
    const int i = TProgF::LookupVariable(part, name);
    const TValData* v = i < 0 ? nullptr : part.VarList[static_cast<std::size_t>(i) + 1].Value;
    if (!v) return out;
    for (double d : v->Current.Doubles) out.push_back(QString::number(d, 'g', 15).toStdString());
    for (std::int32_t n : v->Current.Ints) out.push_back(std::to_string(n));
    for (const std::string& s : v->Current.Strings) out.push_back(s);
    return out;
}

TConnector& Port(TObj& part, double relX) {
    part.Connectors.push_back(std::make_unique<TConnector>());
    TConnector& c = *part.Connectors.back();
    c.Owner = &part;
    c.Radius = 8;
    c.RelX = relX;
    c.UpdateAbsolutePosition();
    return c;
}

using V = std::vector<std::string>;

TEST_F(RealBoardScriptsTest, StartHandlersOfARunningBoardLeaveTheirResultsInTheSavedBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/scripts.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "scripts";
        TObj* calc =
            test::WindowTestEnv::AddPicture(*board, "Calc", test::Solid(40, 40, 0xFF2040C0u), -300, 200);
        calc->ExprSource =
            "double x, y; area = area_1 * area_2;\r\n"
            "if (@simstart) { x + y = 10; x - y = 2; r = area(3, 4);\r\n"
            "  s = StrH(255) !! \"-\" !! SubString(\"あいうえお\", 1, 2); }";
        // The stamp lies over the paper: its one-letter keywords reach the part under it.
        test::WindowTestEnv::AddPicture(*board, "Paper", test::Solid(200, 100, 0xFFC0C0C0u), 200, -150);
        TObj* stamp =
            test::WindowTestEnv::AddPicture(*board, "Stamp", test::Solid(20, 20, 0xFFC02020u), 200, -150);
        stamp->ExprSource = "if (@simstart) { @Set(\"x\", 250); px = @Get(\"x\"); }";
        TObj* source =
            test::WindowTestEnv::AddPicture(*board, "Source", test::Solid(40, 40, 0xFF20C020u), -200, -100);
        source->ExprSource = "if (@simstart) { out = 21; }";
        TObj* sink = new TObj(board.get(), "Sink", KindText, 0);
        sink->X = -160;
        sink->Y = -100;
        sink->ApplyX(false, nullptr);
        sink->ExprSource = "double v; @t = v * 2;";
        TObj* err = test::WindowTestEnv::AddPicture(*board, "Err", test::Solid(20, 20, 0xFF808080u), 0, 250);
        err->ExprSource = "err = @error; if (@simstart) { z = 5 / 0; after = 1; }";
        TObj* book =
            test::WindowTestEnv::AddPicture(*board, "Book", test::Solid(30, 30, 0xFF2020C0u), 300, 0);
        book->InsertPage(1, "two", -1);
        book->InsertPage(2, "three", -1);
        book->ExprSource = "if (@simstart) { @Goto(2); n = @pagecount; Line(100, 100); }";
        TObj* flip =
            test::WindowTestEnv::AddPicture(*board, "Flip", test::Solid(30, 30, 0xFF2020C0u), -300, 0);
        flip->InsertPage(1, "b", -1);
        flip->ExprSource =
            "if (@simstart) { @Set(\"message\", \"+1\"); @Set(\"posz\", 0); z = @Get(\"posz\"); }";
        // Blue lies behind the green sampler: behind it blue is full and green is none.
        test::WindowTestEnv::AddPicture(*board, "Under", test::Solid(60, 60, 0xFF0000FFu), 300, -200);
        TObj* look =
            test::WindowTestEnv::AddPicture(*board, "Look", test::Solid(40, 40, 0xFF00FF00u), 300, -200);
        look->ExprSource =
            "if (@simstart) { blue = @GetBackImage(8, 0, 0, 3); green = @GetBackImage(7, 0, 0, 3);"
            " seen = @GetViewImage(7, 0, 0, 3); }";
        // A flag that shows once the book has arrived at its last page.
        TObj* flag =
            test::WindowTestEnv::AddPicture(*board, "Flag", test::Solid(30, 30, 0xFFFF00FFu), -300, -200);
        flag->ExprSource = "@r = @Book@p >= 2 ? 255 : 0;";
        TObj* rewrite =
            test::WindowTestEnv::AddPicture(*board, "Rewrite", test::Solid(20, 20, 0xFF808080u), 100, 250);
        rewrite->ExprSource = "if (@simstart) { @Set(\"program\", \"q = 7;\"); }";
        TConnector& out = Port(*source, 20);
        TConnector& in = Port(*sink, -20);
        out.Links.push_back(&in);
        in.Links.push_back(&out);
        test::CompileBoard(*board);
        ASSERT_TRUE(board->MessageList.empty()) << board->MessageList.front().Text;
        out.BindVariableByName("out");
        in.BindVariableByName("v");
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
    TImg screen(1, 1);
    const auto flagShown = [&] {
        if (!Screenshot(screen) || screen.Width < x + width || screen.Height < y + height) return false;
        const std::uint32_t p = screen.Row(y + kBoardHeight / 2 + 200)[x + kBoardWidth / 2 - 300] & 0xFFFFFFu;
        return p == 0xFF00FFu;
    };
    EXPECT_TRUE(test::WaitFor(flagShown, 10000)) << "the book never arrived at its last page";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* calc = saved.FindChildByPath("Calc");
    TObj* paper = saved.FindChildByPath("Paper");
    TObj* stamp = saved.FindChildByPath("Stamp");
    TObj* sink = saved.FindChildByPath("Sink");
    TObj* err = saved.FindChildByPath("Err");
    TObj* book = saved.FindChildByPath("Book");
    TObj* rewrite = saved.FindChildByPath("Rewrite");
    TObj* flip = saved.FindChildByPath("Flip");
    TObj* look = saved.FindChildByPath("Look");
    ASSERT_TRUE(calc && paper && stamp && sink && err && book && rewrite && flip && look);
    EXPECT_EQ(Values(*calc, "x"), V{"6"});
    EXPECT_EQ(Values(*calc, "y"), V{"4"});
    EXPECT_EQ(Values(*calc, "r"), V{"12"});
    EXPECT_EQ(Values(*calc, "s"), V{"FF-いう"});
    EXPECT_DOUBLE_EQ(paper->X, 250) << "the start handler's @Set did not reach the part under it";
    EXPECT_EQ(Values(*stamp, "px"), V{"250"});
    EXPECT_EQ(sink->Text, "42");
    EXPECT_EQ(Values(*err, "err"), V{"1:ゼロ除算エラー"});
    EXPECT_EQ(Values(*err, "after"), V{"1"});
    EXPECT_DOUBLE_EQ(book->PagePos, 2);
    EXPECT_EQ(Values(*book, "n"), V{"3"});
    EXPECT_DOUBLE_EQ(flip->PagePos, 1);
    EXPECT_EQ(Values(*flip, "z"), V{"0"});
    ASSERT_FALSE(saved.PageList[0].Placements.empty());
    EXPECT_EQ(saved.PageList[0].Placements[0]->Child, flip) << "posz did not take the part to the bottom";
    EXPECT_EQ(Values(*look, "blue"), V{"255"});
    EXPECT_EQ(Values(*look, "green"), V{"0"});
    EXPECT_EQ(Values(*look, "seen"), V{"255"});
    EXPECT_EQ(rewrite->ExprSource, "q = 7;");
    EXPECT_EQ(Values(*rewrite, "q"), V{"7"});
    std::int32_t layerWidth = 0, layerHeight = 0;
    const LayerBuffer layer = ReadDrawData(saved, 0, layerWidth, layerHeight);
    ASSERT_TRUE(layer) << "the line left no page layer";
    int ink = 0;
    for (std::int32_t i = 0; i < layerWidth * layerHeight; ++i) ink += IsDrawn(layer[std::size_t(i)]) ? 1 : 0;
    EXPECT_GT(ink, 100) << "Line drew nothing";
}

TEST_F(RealBoardScriptsTest, TheTraceListsEachStatementRunWithItsCause) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/trace.jpeg";
    const std::string file = env_.Folder() + "/print.txt";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "trace";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -150, 0);
        button->Settings.MouseByte() = 1;
        // The trace print at the start opens the message window.
        button->ExprSource = "if (@mouseclick) { n = n + 1; }\r\nif (@simstart) { ??1; }";
        TObj* counter = new TObj(board.get(), "Counter", KindText, 0);
        counter->X = 150;
        counter->ApplyX(false, nullptr);
        counter->ExprSource = "@t = @Button@n;";
        test::CompileBoard(*board);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    // The message window opens over the tool buttons.
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    const std::string messages = AwaitWindow("^メッセージ$", 10000);
    ASSERT_FALSE(messages.empty()) << "the trace print did not open the message window";
    int mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(messages, mx, my, mw, mh));
    // The text's n-th line (from 0) shows ink.
    TImg screen(1, 1);
    const auto lineShown = [&](int n) {
        return test::WaitFor(
            [&] {
                if (!Screenshot(screen)) return false;
                const int top = my + 45 + n * 17;
                for (int row = top; row < std::min(top + 12, screen.Height); ++row)
                    for (int column = mx + 20; column < std::min(mx + mw - 20, screen.Width); ++column)
                        if ((screen.Row(row)[column] & 0xFFu) < 0x60) return true;
                return false;
            },
            10000);
    };
    ASSERT_TRUE(lineShown(0)) << "the message window shows no line";
    // The row of buttons: ﾄﾚｰｽ, 一時停止, the speed box, クリア, 音量調整, 保存, リセット.
    const QString id = QString::fromStdString(messages);
    ASSERT_TRUE(Click(id, mw * 80 / 1000, 21));
    ASSERT_TRUE(Click(QString::fromStdString(window), kBoardWidth / 2 - 150, kBoardHeight / 2));
    ASSERT_TRUE(lineShown(3)) << "the click wrote no trace lines";
    ASSERT_TRUE(Click(id, mw * 778 / 1000, 21));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^名前を付けて保存$", file));
    EXPECT_EQ(opener.AwaitArgument(), file);
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "the message window wrote no file";
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "trace/Button(2) > 1");
    EXPECT_EQ(lines[1].toStdString(), "|-trace/Button(1) (@mouseclick) << ｼｽﾃﾑ変数 @mouseclick による実行");
    EXPECT_EQ(lines[2].toStdString(),
              "|-|-trace/Button(1) if((@mouseclick)){n = n + 1; } << If変数 (@mouseclick) による実行");
    EXPECT_EQ(lines[3].toStdString(), "|-|-|-trace/Counter(1) @t = @Button@n << 変数 @Button@n による実行");
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
}

TEST_F(RealBoardScriptsTest, ARunTimeErrorShowsWithTheRunsThatLedToIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/fault.jpeg";
    const std::string file = env_.Folder() + "/print.txt";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "fault";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -150, 0);
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { z = Sqrt(-1); }";
        test::CompileBoard(*board);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
    ASSERT_TRUE(Click(QString::fromStdString(window), kBoardWidth / 2 - 150, kBoardHeight / 2));
    // The lines of one report reach the window together, as it opens.
    const std::string messages = AwaitWindow("^メッセージ$", 10000);
    ASSERT_FALSE(messages.empty()) << "the error did not open the message window";
    int mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(messages, mx, my, mw, mh));
    ASSERT_TRUE(Click(QString::fromStdString(messages), mw * 778 / 1000, 21));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^名前を付けて保存$", file));
    EXPECT_EQ(opener.AwaitArgument(), file);
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "the message window wrote no file";
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    std::vector<std::string> texts;
    for (const QString& line : lines) texts.push_back(line.toStdString());
    // The last statement of the script reads to the source's last byte, its ";" included.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "? fault/Button(1) (@mouseclick) << ｼｽﾃﾑ変数 @mouseclick による実行",
                  "? - fault/Button(1) z = Sqrt(-1); << RunTime Err >> << If変数 (@mouseclick) による実行",
                  "fault/Button >> sqrt 定義域外エラー",
              }));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
}

}  // namespace real_board_scripts_test
}  // namespace tallisk
