// The real program under its own X server: a pupil types calculations onto the running board and
// presses Shift+Enter; the texts come alive as a display with an input, and as a range button.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_value_parts_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealValuePartsTest : public test::RealWindowTest {
protected:
    RealValuePartsTest() {
        RegisterTableKind();
        RegisterTextKind();
    }
    ~RealValuePartsTest() override {
        UnregisterKindData(KindText);
        UnregisterKindData(KindTable);
    }

    // Opens the board and waits for its buttons.  Use under ASSERT_NO_FATAL_FAILURE.
    void Open(QProcess& program, const std::string& path) {
        int width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window_, left_, top_, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        ASSERT_TRUE(AwaitButtons(screen_, left_, top_, width, height)) << "no board with its buttons";
    }
    // Waits until the screen inside the client rectangle around (x, y) differs from what it showed.
    bool AwaitChangeAround(int x, int y, int radius) { return AwaitChangeAround(x, y, radius, radius); }
    bool AwaitChangeAround(int x, int y, int rx, int ry) {
        TImg before(screen_);
        const auto differs = [&] {
            if (!Screenshot(screen_) || screen_.Width != before.Width || screen_.Height != before.Height)
                return false;
            for (int py = std::max(0, y - ry); py < std::min(kBoardHeight, y + ry); ++py)
                for (int px = std::max(0, x - rx); px < std::min(kBoardWidth, x + rx); ++px)
                    if (screen_.Row(top_ + py)[left_ + px] != before.Row(top_ + py)[left_ + px]) return true;
            return false;
        };
        return test::WaitFor(differs, 5000);
    }
    // Types the text at the client point and presses Shift+Enter.
    bool TypeAndCalculate(int x, int y, const QString& text) {
        const QString id = QString::fromStdString(window_);
        return Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y)}).has_value() &&
               Xdotool({"windowfocus", "--sync", id, "type", "--delay", "80", text}).has_value() &&
               AwaitChangeAround(x, y, 120) && Key(id, "shift+Return") && AwaitChangeAround(x, y, 200);
    }
    // Types the first line, a line break and the second line at the client point, then Shift+Enter.
    bool TypeTwoLinesAndCalculate(int x, int y, const QString& first, const QString& second) {
        const QString id = QString::fromStdString(window_);
        return Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y)}).has_value() &&
               Xdotool({"windowfocus", "--sync", id, "type", "--delay", "80", first}).has_value() &&
               Key(id, "Return") && TypeAndCalculate(x, y, second);
    }
    // The board's child of that name, and the names of all its children for a failure's message.
    static TObj* NamedChild(TObj& board, const std::string& name, std::string& names) {
        TObj* found = nullptr;
        for (auto& child : board.Children) {
            names += child->Name + " ";
            if (child->Name == name) found = child.get();
        }
        return found;
    }
    // A part's centre in client pixels (the board fills the window at scale 1).
    static int ClientX(const TObj& part) { return kBoardWidth / 2 + static_cast<int>(part.X); }
    static int ClientY(const TObj& part) { return kBoardHeight / 2 - static_cast<int>(part.Y); }
    static TObj* FindByScript(TObj& board, const std::string& script) {
        for (auto& child : board.Children)
            if (child->ExprSource == script) return child.get();
        return nullptr;
    }

    std::string window_;
    int left_ = 0, top_ = 0;
    TImg screen_{1, 1};
};

TEST_F(RealValuePartsTest, TypedCalculationsComeAliveAndKeepTheirScripts) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    const std::string display = "@d,@d=@@b*2;\r\n";
    const std::string input = "@d=@@b;\r\n@@b=@d;\r\n@d=@@b;\r\n";
    const std::string range =
        "if(start){\r\n  @@x=loop;\r\n}\r\nif(@d){\r\n  loop=1,start=1;\r\n  (loop<(10))?loop#=loop+1:\r\n"
        "  ((@mx>0)?@d=0:loop#=1);\r\n}else{\r\n  start=0;\r\n}\r\n";
    // The parts typed come alive at once: the same run of the program types them and uses them.
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    ASSERT_TRUE(TypeAndCalculate(250, 80, "b*2")) << "the display did not appear";
    ASSERT_TRUE(TypeAndCalculate(120, 440, "x = 1, 10")) << "the range button did not appear";
    ASSERT_TRUE(TypeAndCalculate(620, 340, "x")) << "the display of x did not appear";
    // Where the new parts stand, from the board saved as it is.
    ASSERT_NO_FATAL_FAILURE(SaveWithKeys(id, path));
    int bx = 0, by = 0, boxX = 0, boxY = 0, shownX = 0, shownY = 0, xX = 0, xY = 0;
    {
        // The program keeps its board file to itself while it runs: the test reads a copy.
        const std::string copy = env_.Folder() + "/copy.jpeg";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(copy)));
        TObj saved(copy);
        ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
        TObj* shown = FindByScript(saved, display);
        TObj* b = FindByScript(saved, input);
        TObj* box = FindByScript(saved, range);
        ASSERT_NE(shown, nullptr) << "no display of b*2";
        ASSERT_NE(b, nullptr) << "no input part for b";
        ASSERT_NE(box, nullptr) << "no range button";
        EXPECT_EQ(b->Name, "b");
        EXPECT_LT(b->Y, shown->Y) << "the input stands below the display";
        TObj* x = FindByScript(saved, "@d=@@x;\r\n@@x=@d;\r\n@d=@@x;\r\n");
        ASSERT_NE(x, nullptr) << "no display of x";
        bx = ClientX(*b), by = ClientY(*b), boxX = ClientX(*box), boxY = ClientY(*box);
        xX = ClientX(*x), xY = ClientY(*x);
        shownX = ClientX(*shown), shownY = ClientY(*shown);
    }
    ASSERT_TRUE(Click(id, bx, by));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "3"}).has_value());
    ASSERT_TRUE(Key(id, "Return"));
    // The number stands at the cell's right end: the whole row of the display is watched.
    const bool changed = AwaitChangeAround(shownX, shownY, kBoardWidth, 30);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-value-parts.png";
    screen_.SavePngFile(shot.toStdString(), false);
    ASSERT_TRUE(changed) << "the display did not change";
    // The tick starts the count, one run step at a time; at its end the box clears its tick
    // again while x's display shows the last number.
    const TImg before(screen_);
    const auto region = [&](const TImg& image, int cx, int cy, int rx, int ry) {
        std::vector<std::uint32_t> pixels;
        for (int py = cy - ry; py < cy + ry; ++py)
            for (int px = cx - rx; px < cx + rx; ++px) pixels.push_back(image.Row(top_ + py)[left_ + px]);
        return pixels;
    };
    ASSERT_TRUE(Click(id, boxX, boxY));
    const bool ended = test::WaitFor(
        [&] {
            return Screenshot(screen_) &&
                   region(screen_, boxX, boxY, 15, 15) == region(before, boxX, boxY, 15, 15) &&
                   region(screen_, xX, xY, 150, 30) != region(before, xX, xY, 150, 30);
        },
        8000);
    screen_.SavePngFile((QString(TALLISK_SHOT_FOLDER) + "/real-value-parts-range.png").toStdString(), false);
    ASSERT_TRUE(ended) << "the count did not run to its end";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    TObj* shown = FindByScript(saved, display);
    TObj* b = FindByScript(saved, input);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TableData(*b)->CellText(0, 0), "3");
    EXPECT_EQ(TableData(*shown)->CellText(0, 0), "6");
    EXPECT_EQ(saved.GetVariableText("x"), "10");
    std::int32_t texts = 0;
    for (auto& child : saved.Children) texts += child->Kind == KindText;
    EXPECT_EQ(texts, 0) << "a click on a new part made a text part";
}

// Two lines of numbers, each closed by Enter, become a table of three columns and two rows.
TEST_F(RealValuePartsTest, TwoFinishedLinesOfNumbersBecomeATable) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "300", "150"}).has_value());
    for (const QString line : {"1 2 3", "4 5 6"}) {
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "80", line}).has_value());
        ASSERT_TRUE(AwaitChangeAround(300, 150, 150)) << "the typing did not show";
        ASSERT_TRUE(Key(id, "Return"));
    }
    ASSERT_TRUE(Key(id, "shift+Return"));
    ASSERT_TRUE(AwaitChangeAround(300, 150, 200)) << "the text did not change";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    std::string names;
    TObj* table = NamedChild(saved, "Table", names);
    ASSERT_NE(table, nullptr) << "no table among " << names;
    ASSERT_EQ(table->Kind, KindTable);
    EXPECT_EQ(TableData(*table)->colcount, 3);
    EXPECT_EQ(TableData(*table)->rowcount, 2);
    EXPECT_EQ(TableData(*table)->CellText(2, 1), "6");
}

// With the part information window open, the window follows the typed text as it becomes a
// display; clicking away from the display must not take its new script from it again.
TEST_F(RealValuePartsTest, TheInformationWindowLeavesTheDisplaysScript) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        const QString id = QString::fromStdString(window_);
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "600", "450"}));
        ASSERT_TRUE(Key(id, "F2"));
        const std::string info = AwaitWindow("^部品情報", 10000);
        ASSERT_FALSE(info.empty()) << "F2 did not open the part information window";
        // Below the board, so that the board stays in sight.
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", QString::fromStdString(info), "0",
                             QString::number(top_ + kBoardHeight + 20)}));
        ASSERT_TRUE(TypeAndCalculate(250, 80, "b*2")) << "the display did not appear";
        ASSERT_TRUE(Click(id, 650, 500));
        QThread::msleep(600);
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    // Leaving the memo may take the script's last line break, as it does for any script shown there.
    const TObj* shown = nullptr;
    std::string scripts;
    for (auto& child : saved.Children) {
        std::string script = child->ExprSource;
        while (!script.empty() && (script.back() == '\r' || script.back() == '\n')) script.pop_back();
        if (script == "@d,@d=@@b*2;") shown = child.get();
        scripts += child->Name + ": " + child->ExprSource + " | ";
    }
    EXPECT_NE(shown, nullptr) << "the display lost its script: " << scripts;
}

TEST_F(RealValuePartsTest, OneUndoBringsTheTypedTextBack) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        const QString id = QString::fromStdString(window_);
        ASSERT_TRUE(TypeAndCalculate(300, 200, "y")) << "the display of y did not appear";
        ASSERT_TRUE(Click(id, test::ButtonCentreX(kBoardWidth, test::kUndoButton),
                          kBoardHeight - test::kButtonSide / 2));
        const bool undone = AwaitChangeAround(300, 200, 200);
        screen_.SavePngFile((QString(TALLISK_SHOT_FOLDER) + "/real-value-parts-undone.png").toStdString(),
                            false);
        ASSERT_TRUE(undone) << "undo changed nothing where the display stood";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    EXPECT_EQ(FindByScript(saved, "@d=@@y;\r\n@@y=@d;\r\n@d=@@y;\r\n"), nullptr)
        << "the display is still there";
    TObj* typed = nullptr;
    for (auto& child : saved.Children)
        if (child->Kind == KindText) typed = child.get();
    ASSERT_NE(typed, nullptr) << "the typed text part did not come back";
    auto* text = dynamic_cast<TTextObjData*>(typed->KindData.get());
    ASSERT_NE(text, nullptr);
    std::string content = text->GetPlainText();
    while (!content.empty() && (content.back() == '\r' || content.back() == '\n')) content.pop_back();
    EXPECT_EQ(content, "y");
}

// A new text part written in the text window and ended with its calculation button stays on the
// board as the part it became.
TEST_F(RealValuePartsTest, TheTextWindowsCalculationKeepsThePartItMade) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        const QString id = QString::fromStdString(window_);
        ASSERT_NO_FATAL_FAILURE(PressNewAddButton(id, kBoardWidth, kBoardHeight, test::kNewAddTabsToText));
        const std::string editor = AwaitWindow("^ ﾃｷｽﾄ - ", 5000);
        ASSERT_FALSE(editor.empty()) << "the text window did not open";
        const QString text = QString::fromStdString(editor);
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", text, "type", "--delay", "80", "a=3+4"}).has_value());
        ASSERT_TRUE(AwaitChangeAround(kBoardWidth / 2, kBoardHeight / 2, 150)) << "the typing did not show";
        ASSERT_TRUE(Key(text, "shift+Return"));
        ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ ﾃｷｽﾄ - ", 200).empty(); }, 5000))
            << "the text window stayed open";
        QThread::msleep(500);
        Screenshot(screen_);
        screen_.SavePngFile(
            (QString(TALLISK_SHOT_FOLDER) + "/real-value-parts-text-window.png").toStdString(), false);
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    // The assignment became a tick box that sets a when pressed.
    TObj* box = nullptr;
    std::string kinds;
    for (auto& child : saved.Children) {
        kinds += child->Name + ":" + std::to_string(child->Kind) + " ";
        if (child->Kind == KindTable) box = child.get();
    }
    ASSERT_NE(box, nullptr) << "no table part among " << kinds;
    EXPECT_NE(box->ExprSource.find("@@a"), std::string::npos) << box->ExprSource;
}

// Two typed lines become a push button that runs its second line once for each press, as a hand
// presses it: held down for a moment, then let go; quickly twice, too.
TEST_F(RealValuePartsTest, APushButtonRunsItsLineOnceForEachPress) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        ASSERT_TRUE(TypeTwoLinesAndCalculate(200, 100, "Go", "k=k+1")) << "the button did not appear";
        ASSERT_TRUE(TypeAndCalculate(500, 300, "k")) << "the display of k did not appear";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    int goX = 0, goY = 0, kX = 0, kY = 0;
    {
        TObj saved(path);
        ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
        std::string names;
        TObj* go = NamedChild(saved, "Go", names);
        ASSERT_NE(go, nullptr) << "no push button among " << names;
        ASSERT_EQ(go->Kind, KindTable);
        TObj* k = FindByScript(saved, "@d=@@k;\r\n@@k=@d;\r\n@d=@@k;\r\n");
        ASSERT_NE(k, nullptr) << "no display of k";
        goX = ClientX(*go), goY = ClientY(*go), kX = ClientX(*k), kY = ClientY(*k);
    }
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        const QString id = QString::fromStdString(window_);
        const QStringList press{"mousedown", "1", "sleep", "0.15", "mouseup", "1"};
        ASSERT_TRUE(
            Xdotool(QStringList{"mousemove", "--window", id, QString::number(goX), QString::number(goY)} +
                    press)
                .has_value());
        ASSERT_TRUE(AwaitChangeAround(kX, kY, 160, 30)) << "the first press changed no display";
        // Two quick presses make a double click, which is two presses of the button, not an edit
        // of its label.
        ASSERT_TRUE(Xdotool(press + QStringList{"sleep", "0.05"} + press).has_value());
        ASSERT_TRUE(AwaitChangeAround(kX, kY, 160, 30)) << "the double press changed no display";
        QThread::msleep(300);
        screen_.SavePngFile((QString(TALLISK_SHOT_FOLDER) + "/real-value-parts-button.png").toStdString(),
                            false);
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    EXPECT_EQ(saved.GetVariableText("k"), "3");
    std::string names;
    TObj* go = NamedChild(saved, "Go", names);
    ASSERT_NE(go, nullptr) << "no push button among " << names;
    EXPECT_EQ(TableData(*go)->CellText(0, 0), "") << "the button stays down";
}

// Two typed lines of words become a push button labelled by the first line that hands the second
// to the board: "+1" turns the board to the next page when the button is pressed.
TEST_F(RealValuePartsTest, AButtonOfTwoLinesOfWordsHandsItsLineToTheBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/pages.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "pages";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        board->InsertPage(1, "", board->NewPageId());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));
        ASSERT_TRUE(TypeTwoLinesAndCalculate(200, 100, "Next", "+1")) << "the typed lines did not change";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }
    int nextX = 0, nextY = 0;
    {
        TObj saved(path);
        ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
        std::string names;
        TObj* next = NamedChild(saved, "Next", names);
        ASSERT_NE(next, nullptr) << "no push button among " << names;
        ASSERT_EQ(next->Kind, KindTable);
        EXPECT_EQ(next->ExprSource, "if(@d){ @@set(\"Message\",\"+1\"); }\r\n");
        nextX = ClientX(*next), nextY = ClientY(*next);
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    const auto title = [&] { return Xdotool({"getwindowname", id}).value_or(""); };
    ASSERT_NE(title().find("(0/2)"), std::string::npos) << title();
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(nextX), QString::number(nextY),
                         "mousedown", "1", "sleep", "0.15", "mouseup", "1"})
                    .has_value());
    EXPECT_TRUE(test::WaitFor([&] { return title().find("(1/2)") != std::string::npos; }, 5000))
        << "the button did not turn the page: " << title();
}

}  // namespace real_value_parts_test
}  // namespace tallisk
