// Two copies of the program on one screen, each with its own settings and runtime folders, as two
// machines in a classroom: one serves its board with a typed code, the other joins it at
// 127.0.0.1:55089 and shows what is drawn on the first.  A wrong code changes nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "kinds/Kinds.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace {

using test::ButtonCentreX;
using test::kButtonSide;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// From the command dialog's first focused button to "共有", in its focus order (past "ｸﾞﾘｯﾄﾞ").
constexpr int kTabsToShare = 14;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr std::uint32_t kBlue = 0xFF2040E0u;
const QString kMainTitle = "^(Tallisk|.* \\([0-9]+/[0-9]+\\) .*)$";

bool Near(std::uint32_t pixel, std::uint32_t colour) {
    const auto channel = [](std::uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(pixel, shift) - channel(colour, shift)) > 40) return false;
    return true;
}

class RealSharingTest : public test::RealWindowTest {
protected:
    // A board with a picture of its own colour in the middle.
    std::string Board(const std::string& name, std::uint32_t colour) {
        const std::string path = env_.Folder() + "/" + name + ".jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = name;
        test::WindowTestEnv::AddPicture(*board, "picture", test::Solid(80, 60, colour), 0, 0);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // Starts a copy of the program as a machine of its own: its own settings and runtime folders.
    void StartMachine(QProcess& program, const std::string& name, const std::string& board) {
        QProcessEnvironment e = Environment();
        const std::string home = env_.Folder() + "/" + name;
        for (const char* sub : {"/config", "/runtime", "/documents"})
            QDir().mkpath(QString::fromStdString(home + sub));
        QFile::setPermissions(QString::fromStdString(home + "/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
        e.insert("XDG_RUNTIME_DIR", QString::fromStdString(home + "/runtime"));
        e.insert("XDG_DOCUMENTS_DIR", QString::fromStdString(home + "/documents"));
        // Discovery stays on this machine.
        e.insert("TALLISK_DISCOVERY_ADDRESS", "127.0.0.1");
        program.setProcessEnvironment(e);
        test::KeepProgramErrors(program, home);
        program.start(TALLISK_BINARY, {QString::fromStdString(board)});
        ASSERT_TRUE(program.waitForStarted(5000));
    }
    // The main window of the program with that process id, moved to (x, y).
    std::string MachineWindow(const QProcess& program, int x, int y) {
        std::string id;
        test::WaitFor(
            [&] {
                const auto found = Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                            QString::number(program.processId()), "--name", kMainTitle});
                if (found && !found->empty()) id = found->substr(0, found->find('\n'));
                return !id.empty();
            },
            15000);
        if (!id.empty())
            Xdotool(
                {"windowmove", "--sync", QString::fromStdString(id), QString::number(x), QString::number(y)});
        return id;
    }
    // A teacher's board (A, green) and a pupil's (B, blue), each a machine of its own, their windows
    // apart.  Use under ASSERT_NO_FATAL_FAILURE.
    void StartPair(QProcess& a, QProcess& b, QString& idA, QString& idB) {
        ASSERT_NO_FATAL_FAILURE(StartMachine(a, "a", Board("teacher", kGreen)));
        const std::string windowA = MachineWindow(a, 0, 0);
        ASSERT_FALSE(windowA.empty()) << "A's board did not show";
        ASSERT_NO_FATAL_FAILURE(StartMachine(b, "b", Board("pupil", kBlue)));
        const std::string windowB = MachineWindow(b, 200, 150);
        ASSERT_FALSE(windowB.empty()) << "B's board did not show";
        idA = QString::fromStdString(windowA);
        idB = QString::fromStdString(windowB);
    }
    // The board starts serving from its sharing window, with the typed code when one is given.  Use
    // under ASSERT_NO_FATAL_FAILURE.
    void Serve(const QString& board, const QString& code = {}) {
        int x = 0, y = 0;
        Raise(board, x, y);
        const std::string sharing = OpenSharing(board);
        ASSERT_FALSE(sharing.empty()) << "the sharing window did not open";
        if (!code.isEmpty()) {
            Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Tab"});
            TypeInto(sharing, code);
        }
        Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Return"});
        ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ネットワーク接続", 300).empty(); }, 5000));
    }
    // Brings a window to the front; where its client area lies on the screen.
    void Raise(const QString& id, int& x, int& y) {
        Xdotool({"windowraise", id});
        Xdotool({"windowfocus", "--sync", id});
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", id});
        if (geometry) std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &x, &y);
    }
    // Opens the sharing window from the command dialog's "共有"; its id.
    std::string OpenSharing(const QString& board) {
        Xdotool({"windowraise", board});
        Xdotool({"windowfocus", "--sync", board});
        Click(board, ButtonCentreX(kBoardWidth, test::kDialogButton), kBoardHeight - kButtonSide / 2);
        const std::string dialog = AwaitWindow("^Tallisk 13\\.2\\.8$", 5000);
        if (dialog.empty()) return {};
        QStringList keys = {"windowfocus", "--sync", QString::fromStdString(dialog), "key"};
        for (int i = 0; i < kTabsToShare; ++i) keys << "Tab";
        keys << "space";
        Xdotool(keys);
        return AwaitWindow("^ネットワーク接続", 5000);
    }
    void TypeInto(const std::string& window, const QString& text) {
        Xdotool({"windowfocus", "--sync", QString::fromStdString(window), "key", "ctrl+a", "type", "--delay",
                 "20", text});
    }
    // Whether the screen shows a colour over most of a square around (x, y).
    bool Shows(int x, int y, std::uint32_t colour) {
        TImg screen(1, 1);
        if (!Screenshot(screen) || x + 10 >= screen.Width || y + 10 >= screen.Height) return false;
        int hits = 0;
        for (int dy = -10; dy <= 10; dy += 5)
            for (int dx = -10; dx <= 10; dx += 5) hits += Near(screen.Row(y + dy)[x + dx], colour) ? 1 : 0;
        return hits >= 20;
    }
    // Dark pixels along a screen row between two columns.
    int InkOnScreen(int x0, int x1, int y) {
        TImg screen(1, 1);
        if (!Screenshot(screen)) return 0;
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = screen.Row(y + dy)[x];
                n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 200 ? 1 : 0;
            }
        return n;
    }
};

TEST_F(RealSharingTest, AStrokeOnTheServingBoardShowsOnTheBoardThatJoinedWithItsCode) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess a, b;
    test::ProgramStop stopA{a}, stopB{b};
    QString idA, idB;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, b, idA, idB));
    int ax = 0, ay = 0, bx = 0, by = 0;
    Raise(idB, bx, by);
    ASSERT_TRUE(
        test::WaitFor([&] { return Shows(bx + kBoardWidth / 2, by + kBoardHeight / 2, kBlue); }, 10000))
        << "B's own picture at " << bx << "," << by << " A " << idA.toStdString() << " B "
        << idB.toStdString();

    // A serves with the code the teacher typed.
    ASSERT_NO_FATAL_FAILURE(Serve(idA, "123456"));
    Raise(idA, ax, ay);
    std::string sharing;

    // B joins with a wrong code first: it is told so and its board stays its own.
    Raise(idB, bx, by);
    sharing = OpenSharing(idB);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on B";
    TypeInto(sharing, "127.0.0.1:55089");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Return"});
    std::string code = AwaitWindow("^接続コード$", 5000);
    ASSERT_FALSE(code.empty()) << "B was not asked for the code";
    TypeInto(code, "999999");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(code), "key", "Return"});
    const std::string refused = AwaitWindow("^情報$", 10000);
    ASSERT_FALSE(refused.empty()) << "a wrong code was not refused";
    Key(QString::fromStdString(refused), "Return");
    Raise(idB, bx, by);
    EXPECT_TRUE(
        test::WaitFor([&] { return Shows(bx + kBoardWidth / 2, by + kBoardHeight / 2, kBlue); }, 3000))
        << "B's board changed";

    // Then with the right code: B shows A's board.
    sharing = OpenSharing(idB);
    ASSERT_FALSE(sharing.empty());
    Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Return"});
    code = AwaitWindow("^接続コード$", 5000);
    ASSERT_FALSE(code.empty());
    TypeInto(code, "123456");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(code), "key", "Return"});
    Raise(idB, bx, by);
    ASSERT_TRUE(
        test::WaitFor([&] { return Shows(bx + kBoardWidth / 2, by + kBoardHeight / 2, kGreen); }, 15000))
        << "B did not get A's board";

    // A stroke across A's board, above the picture, shows on B.  The pen is the tool a board starts
    // with (pressing it again would open its panel).
    Raise(idA, ax, ay);
    const int row = kBoardHeight / 4, left = kBoardWidth / 5, right = kBoardWidth * 4 / 5;
    ASSERT_TRUE(Drag(idA, left, right, row));
    Raise(idB, bx, by);
    const int span = right - left;
    EXPECT_TRUE(test::WaitFor([&] { return InkOnScreen(bx + left, bx + right, by + row) > span / 2; }, 10000))
        << "the stroke drawn on A does not show on B";

    // B's pointer over an empty spot of its board shows as a marker at that spot on A.
    const int px = kBoardWidth / 4, py = kBoardHeight * 3 / 4;
    Raise(idA, ax, ay);
    TImg before(1, 1);
    ASSERT_TRUE(Screenshot(before));
    const std::uint32_t empty = before.Row(ay + py)[ax + px];
    Xdotool({"mousemove", "--window", idB, QString::number(px - 20), QString::number(py)});
    Xdotool({"mousemove", "--window", idB, QString::number(px), QString::number(py)});
    EXPECT_TRUE(test::WaitFor(
        [&] {
            TImg screen(1, 1);
            return Screenshot(screen) && !Near(screen.Row(ay + py)[ax + px], empty) &&
                   Near(screen.Row(ay + py)[ax + px + 40], before.Row(ay + py)[ax + px + 40]);
        },
        2500))
        << "B's pointer does not show on A";
}

TEST_F(RealSharingTest, TheSharingWindowsCaptionTellsWhatTheLinkNameTakesWhileItIsEdited) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess a;
    test::ProgramStop stopA{a};
    ASSERT_NO_FATAL_FAILURE(StartMachine(a, "a", Board("teacher", kGreen)));
    const std::string board = MachineWindow(a, 0, 0);
    ASSERT_FALSE(board.empty()) << "the board did not show";
    const std::string sharing = OpenSharing(QString::fromStdString(board));
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open";
    const QString id = QString::fromStdString(sharing);
    const auto caption = [&] {
        const auto name = Xdotool({"getwindowname", id});
        return name ? name->substr(0, name->find('\n')) : std::string();
    };
    // The link name has the focus as the window opens; Tab leaves it for the code, Shift+Tab comes back.
    const char* const onName = "ネットワーク接続 接続名にIPアドレス:ポート番号を指定して直接接続も可能です。";
    const char* const offName =
        "ネットワーク接続 同じアクセスポイント(同じIPグループ)に接続中のボードの共有が出来ます。";
    const struct {
        const char* key;  // none: the window as it opened
        const char* caption;
    } steps[] = {
        {nullptr, onName},
        {"Tab", offName},
        {"shift+Tab", onName},
        {"Tab", offName},
    };
    for (const auto& step : steps) {
        if (step.key) {
            ASSERT_TRUE(Key(id, step.key));
        }
        std::string shown;
        EXPECT_TRUE(test::WaitFor(
            [&] {
                shown = caption();
                return shown == step.caption;
            },
            3000))
            << "after " << (step.key ? step.key : "the opening") << ": " << shown;
    }
    Key(id, "Escape");
}

TEST_F(RealSharingTest, TheSharingWindowOpensAgainAfterAJoinToAListedBoardWasRefused) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess a, b;
    test::ProgramStop stopA{a}, stopB{b};
    QString idA, idB;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, b, idA, idB));
    ASSERT_NO_FATAL_FAILURE(Serve(idA, "123456"));

    // B's list shows A below B's own row; B picks it and gives a wrong code.
    int bx = 0, by = 0;
    Raise(idB, bx, by);
    std::string sharing = OpenSharing(idB);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on B";
    const QString list = QString::fromStdString(sharing);
    int sx = 0, sy = 0;
    Raise(list, sx, sy);
    // The second row of the machine list, in the window's client pixels.
    const int rowX = 170, rowY = 195;
    ASSERT_TRUE(test::WaitFor([&] { return InkOnScreen(sx + 80, sx + 560, sy + rowY) > 20; }, 8000))
        << "A does not appear in B's list";
    Click(list, rowX, rowY);
    // The start button beside the link name, which now names A.
    Click(list, 525, 42);
    std::string code = AwaitWindow("^接続コード$", 5000);
    ASSERT_FALSE(code.empty()) << "B was not asked for the code";
    TypeInto(code, "999999");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(code), "key", "Return"});
    const std::string refused = AwaitWindow("^情報$", 10000);
    ASSERT_FALSE(refused.empty()) << "a wrong code was not refused";
    Key(QString::fromStdString(refused), "Return");

    // The window opens again on B, which is still running.
    Raise(idB, bx, by);
    sharing = OpenSharing(idB);
    EXPECT_FALSE(sharing.empty()) << "the sharing window did not open again";
    EXPECT_EQ(b.state(), QProcess::Running) << "B ended when its sharing window opened again";
}

TEST_F(RealSharingTest, APageSentToAListedBoardIsAddedThereOnceItsUserAgrees) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess a, b;
    test::ProgramStop stopA{a}, stopB{b};
    QString idA, idB;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, b, idA, idB));
    // B serves, so that A's list shows it.
    ASSERT_NO_FATAL_FAILURE(Serve(idB));

    int ax = 0, ay = 0;
    Raise(idA, ax, ay);
    const std::string sharing = OpenSharing(idA);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on A";
    const QString list = QString::fromStdString(sharing);
    int sx = 0, sy = 0;
    Raise(list, sx, sy);
    ASSERT_TRUE(test::WaitFor([&] { return InkOnScreen(sx + 80, sx + 560, sy + 195) > 20; }, 8000))
        << "B does not appear in A's list";
    Click(list, 170, 195);
    // "１ページ送信", held down as long as a hand holds a button: the list refreshes meanwhile.
    Xdotool({"mousemove", "--window", list, "50", "341", "mousedown", "1", "sleep", "0.3", "mouseup", "1"});
    const std::string ask = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(ask.empty()) << "B was not asked about the page";
    Key(QString::fromStdString(ask), "alt+y");
    // B's title counts two pages now.
    EXPECT_FALSE(AwaitWindow("^pupil \\([0-9]+/2\\)", 10000).empty()) << "the page was not added on B";
}

TEST_F(RealSharingTest, ABoardAskedToShareAllPagesShowsTheReplyButtonAsTheAskingBoardDoes) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess a, b;
    test::ProgramStop stopA{a}, stopB{b};
    QString idA, idB;
    ASSERT_NO_FATAL_FAILURE(StartPair(a, b, idA, idB));
    ASSERT_NO_FATAL_FAILURE(Serve(idB));

    // A's send panel: B ticked, "全ページ共有", and yes on both boards.
    int ax = 0, ay = 0;
    Raise(idA, ax, ay);
    std::string sharing = OpenSharing(idA);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on A";
    Click(QString::fromStdString(sharing), 308, 341);
    const std::string panel = AwaitWindow("^送受信$", 5000);
    ASSERT_FALSE(panel.empty()) << "the send panel did not show";
    const QString send = QString::fromStdString(panel);
    int px = 0, py = 0;
    Raise(send, px, py);
    ASSERT_TRUE(test::WaitFor([&] { return InkOnScreen(px + 40, px + 300, py + 39) > 10; }, 8000))
        << "B does not appear in A's send list";
    Click(send, 22, 39);
    Click(send, 308, 302);
    std::string ask = AwaitWindow("^確認$", 5000);
    ASSERT_FALSE(ask.empty()) << "A did not ask before replacing B's pages";
    Key(QString::fromStdString(ask), "alt+y");
    // B's own question, not A's that is just closing.
    ask.clear();
    test::WaitFor(
        [&] {
            const auto found = Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                        QString::number(b.processId()), "--name", "^確認$"});
            if (found && !found->empty()) ask = found->substr(0, found->find('\n'));
            return !ask.empty();
        },
        10000);
    ASSERT_FALSE(ask.empty()) << "B was not asked to join";
    Key(QString::fromStdString(ask), "alt+y");
    int bx = 0, by = 0;
    Raise(idB, bx, by);
    const bool got =
        test::WaitFor([&] { return Shows(bx + kBoardWidth / 2, by + kBoardHeight / 2, kGreen); }, 15000);
    if (!got) KeepScreenshot("sharing-asked-board");
    ASSERT_TRUE(got) << "B did not get A's board (see sharing-asked-board)";
    const std::string progress = AwaitWindow("^送信終了", 5000);
    if (!progress.empty()) Key(QString::fromStdString(progress), "Escape");

    // The reply button sits at the bottom right, above the tool bar: B shows what A shows.
    const int left = kBoardWidth - 300, top = kBoardHeight - 160, right = kBoardWidth - 5,
              bottom = kBoardHeight - kButtonSide - 2;
    TImg shownA(1, 1), shownB(1, 1);
    Raise(idA, ax, ay);
    ASSERT_TRUE(test::WaitFor([&] { return Screenshot(shownA); }, 3000));
    Raise(idB, bx, by);
    int differing = 0, inkA = 0;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            if (!Screenshot(shownB)) return false;
            differing = inkA = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const std::uint32_t pa = shownA.Row(ay + y)[ax + x], pb = shownB.Row(by + y)[bx + x];
                    inkA += ((pa >> 16 & 0xFF) + (pa >> 8 & 0xFF) + (pa & 0xFF)) < 200 ? 1 : 0;
                    differing += Near(pa, pb) ? 0 : 1;
                }
            return inkA > 50 && differing < 50;
        },
        5000))
        << differing << " pixels of the reply button differ, " << inkA << " dark on A";
}

// Pixels of the stand-in camera's pure bars (yellow, cyan, magenta) inside a screen rectangle.
int BarPixels(const TImg& screen, int left, int top, int right, int bottom) {
    int yellow = 0, cyan = 0, magenta = 0;
    for (std::int32_t y = std::max(top, 0); y < std::min(bottom, screen.Height); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(right, screen.Width); ++x) {
            const std::uint32_t p = screen.Row(y)[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
            if (r > 120 && g > 120 && bl < 40) ++yellow;
            if (r < 40 && g > 120 && bl > 120) ++cyan;
            if (r > 120 && g < 40 && bl > 120) ++magenta;
        }
    return std::min({yellow, cyan, magenta});
}

TEST_F(RealSharingTest, TheCameraBehindTheServingBoardsPageShowsBehindThePageOfTheBoardThatJoined) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    // A's board shows its camera behind its first page; B has no camera of its own.
    RegisterExeKind();
    std::string pathA;
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "camera";
        board->SetPageKind(3);
        pathA = env_.Folder() + "/camera.jpeg";
        ASSERT_EQ(board->SaveAsImageBoard(pathA), 0);
    }
    UnregisterKindData(KindExe);
    const std::string pathB = Board("pupil", kBlue);
    QProcess a, b;
    test::ProgramStop stopA{a}, stopB{b};
    {
        test::ScopedEnv cameras("TALLISK_TEST_CAMERAS", "1");
        ASSERT_NO_FATAL_FAILURE(StartMachine(a, "a", pathA));
    }
    const std::string windowA = MachineWindow(a, 0, 0);
    ASSERT_FALSE(windowA.empty()) << "the serving board did not show";
    const QString idA = QString::fromStdString(windowA);
    int ax = 0, ay = 0, bx = 0, by = 0;
    Raise(idA, ax, ay);
    TImg screen(1, 1);
    if (!test::WaitFor(
            [&] {
                return Screenshot(screen) &&
                       BarPixels(screen, ax, ay, ax + kBoardWidth, ay + kBoardHeight) > 1500;
            },
            20000)) {
        KeepScreenshot("sharing-camera-page-on-a");
        FAIL() << "the serving board's camera page shows no camera picture (see sharing-camera-page-on-a)";
    }
    std::string sharing = OpenSharing(idA);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on A";
    Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Tab"});
    TypeInto(sharing, "123456");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Return"});
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ネットワーク接続", 300).empty(); }, 5000));

    ASSERT_NO_FATAL_FAILURE(StartMachine(b, "b", pathB));
    const std::string windowB = MachineWindow(b, 200, 150);
    ASSERT_FALSE(windowB.empty()) << "the joining board did not show";
    const QString idB = QString::fromStdString(windowB);
    Raise(idB, bx, by);
    const auto barsOnB = [&] {
        return Screenshot(screen) ? BarPixels(screen, bx, by, bx + kBoardWidth, by + kBoardHeight) : 0;
    };
    EXPECT_LT(barsOnB(), 100) << "B shows bars before it joined";
    sharing = OpenSharing(idB);
    ASSERT_FALSE(sharing.empty()) << "the sharing window did not open on B";
    TypeInto(sharing, "127.0.0.1:55089");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(sharing), "key", "Return"});
    const std::string code = AwaitWindow("^接続コード$", 5000);
    ASSERT_FALSE(code.empty()) << "B was not asked for the code";
    TypeInto(code, "123456");
    Xdotool({"windowfocus", "--sync", QString::fromStdString(code), "key", "Return"});
    Raise(idB, bx, by);
    EXPECT_TRUE(test::WaitFor([&] { return barsOnB() > 1500; }, 20000))
        << "A's camera does not show behind B's page: " << barsOnB() << " bar pixels";
    KeepScreenshot("sharing-camera-behind-page");
}

}  // namespace
}  // namespace tallisk
