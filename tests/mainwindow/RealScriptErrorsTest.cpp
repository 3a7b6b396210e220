// The real program under its own X server: a teacher types a wrong script with Japanese text into
// the part information window, builds it and clicks the compile message, which must select the
// token it names; reads the board's expressions back from a file that a text editor saved, and
// writes them all into one file that opens for reading; and finds a compile error once in the
// message window's saved lines.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_script_errors_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

bool IsRed(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 170 && g < 90 && b < 90;
}
// The selection's highlight (white text on blue).
bool IsHighlight(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    return b > 150 && r < 120 && b > r + 60;
}
bool IsGreen(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g > 100 && r < 80 && b < 80;
}
bool IsInk(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r < 110 && g < 110 && b < 110;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    void Add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

class RealScriptErrorsTest : public test::RealWindowTest {
protected:
    // Opens the board, opens the information window of the green picture with F2 and clicks into
    // its expression memo.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenInfoWindow(QProcess& program) {
        path_ = MakeBoard(kBoardWidth, kBoardHeight);
        int width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(
            OpenBoardWithTool(program, path_, test::kArrowButton, window_, bx_, by_, width, height));
        const QString id = QString::fromStdString(window_);
        ASSERT_TRUE(
            Xdotool({"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 2)}));
        ASSERT_TRUE(Key(id, "F2"));
        info_ = AwaitWindow("^部品情報", 10000);
        ASSERT_FALSE(info_.empty()) << "F2 did not open the part information window";
        // Clear of the message window, which opens in the lower right corner of the screen with the
        // first error.
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", Info(), "0", "0"}));
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(info_, ix_, iy_, iw_, ih_));
        // The expression memo fills the upper right of the window, the message list the lower right.
        ASSERT_TRUE(Click(Info(), iw_ * 3 / 4, ih_ / 5));
    }
    QString Info() const { return QString::fromStdString(info_); }
    int ListLeft() const { return ix_ + iw_ * 55 / 100; }
    int MemoBottom() const { return iy_ + ih_ / 2; }
    // The topmost screen row of the message list with a pixel of the colour, once one shows; -1
    // when none does.
    int AwaitListRow(bool (*colour)(std::uint32_t)) {
        int row = -1;
        test::WaitFor(
            [&] {
                if (!Screenshot(screen_)) return false;
                for (int y = MemoBottom(); y < std::min(iy_ + ih_, screen_.Height) && row < 0; ++y)
                    for (int x = ListLeft(); x < std::min(ix_ + iw_, screen_.Width); ++x)
                        if (colour(screen_.Row(y)[x])) {
                            row = y;
                            break;
                        }
                return row >= 0;
            },
            10000);
        return row;
    }
    // The selection's highlight in the memo, once it differs from `before`; empty when it does not.
    Box AwaitHighlight(const Box& before) {
        Box highlight;
        test::WaitFor(
            [&] {
                if (!Screenshot(screen_)) return false;
                highlight = Box();
                for (int y = iy_; y < MemoBottom(); ++y)
                    for (int x = ListLeft(); x < std::min(ix_ + iw_, screen_.Width) - 20; ++x)
                        if (IsHighlight(screen_.Row(y)[x])) highlight.Add(x, y);
                return !highlight.Empty() && (highlight.left != before.left || highlight.top != before.top);
            },
            5000);
        return highlight;
    }
    const TObj* Green(const TObj& board) {
        for (const auto& child : board.Children)
            if (child && child->Name == "green") return child.get();
        return nullptr;
    }

    std::string path_, window_, info_;
    int bx_ = 0, by_ = 0, ix_ = 0, iy_ = 0, iw_ = 0, ih_ = 0;
    TImg screen_{1, 1};
};

TEST_F(RealScriptErrorsTest, AClickedCompileMessageSelectsItsTokenBehindJapaneseText) {
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenInfoWindow(program));
    // The closing parenthesis is missing: the message names the ";" at the line's end, behind
    // characters of two and three bytes.
    ASSERT_TRUE(Xdotool({"type", "--window", Info(), "s = \"日本語ｶﾀ①\" !! (1;"}));
    ASSERT_TRUE(Key(Info(), "ctrl+Return"));
    // The message appears in red in the list below the memo.
    const int redRow = AwaitListRow(IsRed);
    ASSERT_GE(redRow, 0) << "no compile message in the list";
    ASSERT_TRUE(Click(Info(), iw_ * 3 / 4, redRow - iy_ + 5));
    // The token is selected in the memo: a highlight of one character, with no text to its right.
    const Box highlight = AwaitHighlight(Box());
    screen_.SavePngFile(ShotPath("real-script-errors-selection.png").toStdString(), false);
    ASSERT_FALSE(highlight.Empty()) << "clicking the message selected nothing in the memo";
    EXPECT_LT(highlight.right - highlight.left, 25) << "more than the one-character token is selected";
    int inkRight = -1;
    for (int y = highlight.top; y <= highlight.bottom; ++y)
        for (int x = ListLeft(); x < std::min(ix_ + iw_, screen_.Width) - 20; ++x)
            if (IsInk(screen_.Row(y)[x])) inkRight = std::max(inkRight, x);
    EXPECT_GT(inkRight, ListLeft()) << "the selection is not on the script's line";
    EXPECT_LT(inkRight, highlight.left) << "the selection is not on the line's last token, the \";\"";
}

// A variable's line in the list selects the variable in the script, and selecting it again the
// next place where the script uses it.
TEST_F(RealScriptErrorsTest, AVariableLineWalksThroughTheNamesOccurrences) {
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenInfoWindow(program));
    ASSERT_TRUE(Xdotool({"type", "--window", Info(), "abc = 1;"}));
    ASSERT_TRUE(Key(Info(), "Return"));
    ASSERT_TRUE(Xdotool({"type", "--window", Info(), "yy = abc + 2;"}));
    ASSERT_TRUE(Key(Info(), "ctrl+Return"));
    // The list's green header line, then the variables in the order of their names: abc first.
    const int header = AwaitListRow(IsGreen);
    ASSERT_GE(header, 0) << "no message list";
    ASSERT_TRUE(Click(Info(), iw_ * 3 / 4, header - iy_ + 5));
    ASSERT_TRUE(Key(Info(), "Down"));
    const Box first = AwaitHighlight(Box());
    ASSERT_FALSE(first.Empty()) << "the variable's line selected nothing in the memo";
    // Space on the same line goes on to the next use of abc, on the second line of the script.
    ASSERT_TRUE(Key(Info(), "space"));
    const Box second = AwaitHighlight(first);
    screen_.SavePngFile(ShotPath("real-script-errors-variable.png").toStdString(), false);
    ASSERT_FALSE(second.Empty()) << "the variable's line did not go on to the name's next use";
    EXPECT_GT(second.top, first.bottom) << "the next use of abc is on the second line";
    EXPECT_GT(second.left, first.left) << "the next use of abc stands behind yy =";
}

TEST_F(RealScriptErrorsTest, ExpressionsReadBackFromAFileSavedInUtf8KeepTheirJapanese) {
    const std::string file = env_.Folder() + "/expressions.txt";
    {
        // A hand-edited file, as an editor saves it: UTF-8 without a byte-order mark.
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("::::::::::\"[ lesson/green ]\"::::\r\ns = \"日本語ｶﾅ①\";\r\n\r\n");
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenInfoWindow(program));
    // Ctrl+R in the memo reads the expressions from a file.
    ASSERT_TRUE(Key(Info(), "ctrl+r"));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("関係式の読込み", file));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path_);
    const TObj* green = Green(saved);
    ASSERT_NE(green, nullptr);
    // The memo keeps the script without its final line break when the window closes.
    EXPECT_EQ(green->ExprSource.substr(0, green->ExprSource.find_last_not_of("\r\n") + 1),
              "s = \"日本語ｶﾅ①\";");
    EXPECT_EQ(green->GetVariableText("s"), "日本語ｶﾅ①");
}

// Ctrl+W writes every expression of the board into one text file, which then opens in the
// desktop's program for it.
TEST_F(RealScriptErrorsTest, AllExpressionsGoIntoOneFileThatOpensForReading) {
    const std::string file = env_.Folder() + "/all.txt";
    test::StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenInfoWindow(program));
    ASSERT_TRUE(Xdotool({"type", "--window", Info(), "w = 2;"}));
    ASSERT_TRUE(Key(Info(), "ctrl+Return"));
    ASSERT_TRUE(Key(Info(), "ctrl+w"));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^全関係式の保存 - ", file));
    EXPECT_EQ(opener.AwaitArgument(), file) << "the written file was not opened for reading";
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no file written";
    const std::string text = in.readAll().toStdString();
    EXPECT_EQ(text.rfind(std::string(70, ':') + "\r\n::\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("::    lesson (1Page) "), std::string::npos) << text;
    EXPECT_NE(
        text.find("::::::::::\"[ lesson ]\"::::\r\n\r\n::::::::::\"[ lesson/green ]\"::::\r\nw = 2;\r\n\r\n"),
        std::string::npos)
        << text;
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
}

// A script that declares a variable it already used: the message window shows the compile error
// once, as its 保存 button writes it into a file.
TEST_F(RealScriptErrorsTest, ACompileErrorShowsOnceInTheMessageWindow) {
    const std::string file = env_.Folder() + "/print.txt";
    test::StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(OpenInfoWindow(program));
    ASSERT_TRUE(Xdotool({"type", "--window", Info(), "x = 1; int x;"}));
    ASSERT_TRUE(Key(Info(), "ctrl+Return"));
    const std::string messages = AwaitWindow("^メッセージ$", 10000);
    ASSERT_FALSE(messages.empty()) << "the error did not open the message window";
    int mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(messages, mx, my, mw, mh));
    // The window's timer moves queued lines into its text: wait for the text's ink below the
    // button row.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            if (!Screenshot(screen_)) return false;
            for (int y = my + 45; y < std::min(my + 80, screen_.Height); ++y)
                for (int x = mx + 20; x < std::min(mx + mw - 20, screen_.Width); ++x)
                    if (IsInk(screen_.Row(y)[x])) return true;
            return false;
        },
        10000))
        << "the message window shows no line";
    // The row of buttons: ﾄﾚｰｽ, 一時停止, the speed box, クリア, 音量調整, 保存, リセット.
    ASSERT_TRUE(Click(QString::fromStdString(messages), mw * 778 / 1000, 21));
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^名前を付けて保存$", file));
    EXPECT_EQ(opener.AwaitArgument(), file);
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "the message window wrote no file";
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        "** ｴﾗｰ ** lesson/green (1,12) \"x\" << 変数が２回以上か使用後に定義されています。"))
        << lines[0].toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
}

}  // namespace real_script_errors_test
}  // namespace tallisk
