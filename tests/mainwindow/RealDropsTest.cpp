// The real program under its own X server: another program drags a PNG picture and an icon onto
// the board (XDND, driven by XTest); with the settings adding dropped files without asking, both
// land where they were dropped, the icon with its transparent middle, and are saved with the board.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"

namespace tallisk {
namespace real_drops_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kBlue = 0xFF2040C0u;
constexpr std::uint32_t kRed = 0xFFD02020u;

void Put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 32 x 32 icon file with one 32-bit image: red, its middle 16 x 16 fully transparent.
std::string RedRingIcon() {
    std::string ico;
    Put(ico, 0, 2), Put(ico, 1, 2), Put(ico, 1, 2);
    Put(ico, 32, 1), Put(ico, 32, 1), Put(ico, 0, 2), Put(ico, 1, 2), Put(ico, 32, 2);
    Put(ico, 40 + 32 * 32 * 4 + 32 * 4, 4), Put(ico, 22, 4);
    Put(ico, 40, 4), Put(ico, 32, 4), Put(ico, 64, 4), Put(ico, 1, 2), Put(ico, 32, 2);
    for (int i = 0; i < 6; ++i) Put(ico, 0, 4);
    for (int row = 31; row >= 0; --row)
        for (int x = 0; x < 32; ++x) {
            const bool hole = row >= 8 && row < 24 && x >= 8 && x < 24;
            Put(ico, hole ? 0u : kRed, 4);
        }
    for (int row = 0; row < 32; ++row) Put(ico, 0, 4);
    return ico;
}

// Colours as the screen shows them: a placed part is selected, and the selection tints it.
int Channel(std::uint32_t p, int n) { return static_cast<int>((p >> (8 * n)) & 0xFF); }
// The helper program's "received <file> <size>" line, without its word, into `line`.
void AwaitReceived(QProcess& other, std::string& line) {
    std::string said;
    const bool received = test::WaitFor(
        [&] {
            other.waitForReadyRead(100);
            said += other.readAll().toStdString();
            return said.find("received ") != std::string::npos &&
                   said.find('\n', said.find("received ")) != std::string::npos;
        },
        10000);
    ASSERT_TRUE(received) << "the other program received nothing; it said:\n" << said;
    const std::size_t at = said.find("received ") + 9;
    line = said.substr(at, said.find('\n', at) - at);
}

bool Blue(std::uint32_t p) {
    return Channel(p, 0) > Channel(p, 2) + 60 && Channel(p, 0) > Channel(p, 1) + 40;
}
bool Red(std::uint32_t p) { return Channel(p, 2) > Channel(p, 1) + 60 && Channel(p, 2) > Channel(p, 0) + 60; }
bool Light(std::uint32_t p) { return Channel(p, 0) > 180 && Channel(p, 1) > 180 && Channel(p, 2) > 180; }

class RealDropsTest : public test::RealWindowTest {
protected:
    // The board, whose settings add files dropped from outside without the panel.
    std::string DropBoard() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        {
            TQzExeDM settings;
            settings.ResetSettings(false, 0);
            settings.Settings.BoardSizeW = kBoardWidth;
            settings.Settings.BoardSizeH = kBoardHeight;
            settings.MiscFlags &= ~(1 << 5);
            TVFile out(board->PFile.get(), TBoardSettings::StreamName);
            out.Clear();
            settings.WriteExeConfig(&out);
        }
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // A board with a blue frame on the right (client 460..700 x 250..430) and a green picture on the
    // left, saved at `path` and opened: a scissors tap selects the frame, then the arrow is taken to
    // drag the green picture.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenWithFrameSelected(test::ProgramWindow& shown, const std::string& path) {
        {
            auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
            board->Name = "lesson";
            test::WindowTestEnv::AddPicture(*board, "frame", test::Solid(240, 180, kBlue), 180, -40);
            test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), -250, 0);
            ASSERT_EQ(board->SaveAsImageBoard(path), 0);
        }
        ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown.program, path, test::kScissorsButton, shown.window,
                                                  shown.x, shown.y, shown.width, shown.height));
        const QString id = QString::fromStdString(shown.window);
        ASSERT_TRUE(Click(id, 580, 340));
        QThread::msleep(300);
        ASSERT_TRUE(PressBarButton(shown.window, shown.width, shown.height, test::kArrowButton));
        QThread::msleep(300);
    }
    // The board opened to the right of the drag source, which offers the files, with the source's
    // own window at the screen's corner: what the two programs said and where the board lies.
    struct DropScene {
        QProcess program, source;
        test::ProgramStop stop{program}, stopSource{source};
        std::string window, said;
        // How much of what the source said the test has gone past.
        std::size_t heard = 0;
        QString sourceId;
        int x = 0, y = 0, width = 0, height = 0;
        TImg screen{1, 1};
    };
    // Use under ASSERT_NO_FATAL_FAILURE.
    void OpenBesideSource(DropScene& scene, const std::string& path, const QStringList& files) {
        ASSERT_NO_FATAL_FAILURE(
            OpenBoard(scene.program, path, scene.window, scene.x, scene.y, scene.width, scene.height));
        const QString id = QString::fromStdString(scene.window);
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", id, "220", "0"}));
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", id});
        ASSERT_TRUE(geometry.has_value());
        std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &scene.x, &scene.y);
        ASSERT_TRUE(AwaitButtons(scene.screen, scene.x, scene.y, scene.width, scene.height))
            << "the board does not show";
        scene.source.setProcessEnvironment(Environment());
        scene.source.setProcessChannelMode(QProcess::MergedChannels);
        scene.source.start(TALLISK_DRAG_SOURCE, files);
        ASSERT_TRUE(scene.source.waitForStarted(5000));
        const std::string sourceWindow = AwaitWindow("^tallisk-drag-source$", 10000);
        ASSERT_FALSE(sourceWindow.empty()) << "the drag source's window did not appear";
        scene.sourceId = QString::fromStdString(sourceWindow);
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", scene.sourceId, "0", "0"}));
        ASSERT_TRUE(AwaitSaid(scene, "ready\n")) << "the drag source's window was never drawn";
    }
    // Waits until the source says `words` after what the test heard so far, and goes past it.
    static bool AwaitSaid(DropScene& scene, const std::string& words, int ms = 5000) {
        return test::WaitFor(
            [&] {
                scene.source.waitForReadyRead(50);
                scene.said += scene.source.readAll().toStdString();
                const std::size_t at = scene.said.find(words, scene.heard);
                if (at == std::string::npos) return false;
                scene.heard = at + words.size();
                return true;
            },
            ms);
    }
    // Drags the file out of the source to the screen point, each step once the one before has
    // happened: the source took the press, its drag started, the board under the pointer took the
    // drag.  The source tells the board no new place while it waits for the board's answer, and
    // the drop lands at the last place told: the last move, to the point, comes after the answer.
    // True when the source said it was dropped.
    bool DropFile(DropScene& scene, const std::string& file, int toX, int toY) {
        if (!Xdotool({"mousemove", "--window", scene.sourceId, "100", "100", "mousedown", "1"}) ||
            !AwaitSaid(scene, "pressed\n"))
            return false;
        if (!Xdotool({"mousemove", "--window", scene.sourceId, "112", "100"}) ||
            !AwaitSaid(scene, "drag " + file + "\n"))
            return false;
        QStringList steps;
        const int fromX = 112, fromY = 100, nearX = toX - 3;
        for (int i = 1; i <= 4; ++i)
            steps << "mousemove" << QString::number(fromX + (nearX - fromX) * i / 4)
                  << QString::number(fromY + (toY - fromY) * i / 4);
        if (!Xdotool(steps) || !AwaitSaid(scene, "action 1\n")) return false;
        return Xdotool({"mousemove", QString::number(toX), QString::number(toY), "mouseup", "1"}) &&
               AwaitSaid(scene, "dropped " + file + " 1\n");
    }
    static const TObj* Child(const TObj& board, const std::string& name) {
        for (const auto& child : board.Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
};

TEST_F(RealDropsTest, APictureAndAnIconDraggedFromAnotherProgramLandWhereTheyWereDropped) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = DropBoard();
    TImg photo(60, 40);
    photo.Fill(kBlue);
    const std::string png = env_.Folder() + "/photo.png";
    ASSERT_TRUE(photo.SavePngFile(png, true));
    const std::string ico = env_.Folder() + "/ring.ico";
    ASSERT_TRUE(platform::WriteFileAtomically(ico, RedRingIcon()));

    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(
        OpenBesideSource(scene, path, {QString::fromStdString(png), QString::fromStdString(ico)}));
    const int x = scene.x, y = scene.y;
    TImg& screen = scene.screen;
    std::string& said = scene.said;
    // The picture at client (200, 150), the icon at client (600, 150).
    ASSERT_TRUE(DropFile(scene, png, x + 200, y + 150))
        << "the picture's drag never ended; the source said:\n"
        << said;
    const bool photoShown =
        test::WaitFor([&] { return Screenshot(screen) && Blue(screen.Row(y + 150)[x + 200]); }, 10000);
    ASSERT_TRUE(DropFile(scene, ico, x + 600, y + 150)) << "the icon's drag never ended; the source said:\n"
                                                        << said;
    const bool iconShown = test::WaitFor(
        [&] {
            return Screenshot(screen) && Red(screen.Row(y + 150)[x + 600 - 12]) &&
                   Light(screen.Row(y + 150)[x + 600]);
        },
        10000);
    const QString kept = QString(TALLISK_SHOT_FOLDER) + "/real-drops.png";
    QFile::remove(kept);
    screen.SavePngFile(kept.toStdString(), false);
    ASSERT_TRUE(photoShown) << "the dropped picture does not show at the drop point; the source said:\n"
                            << said;
    ASSERT_TRUE(iconShown)
        << "the dropped icon does not show, with its hole, at the drop point; the source said:\n"
        << said;
    ASSERT_NO_FATAL_FAILURE(CloseSaving(scene.program, scene.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* picture = Child(saved, "photo");
    const TObj* icon = Child(saved, "ring");
    ASSERT_NE(picture, nullptr) << "the picture was not saved with the board";
    ASSERT_NE(icon, nullptr) << "the icon was not saved with the board";
    // Client points on the board shown whole: x from the middle, y up.
    EXPECT_NEAR(picture->X, 200 - kBoardWidth / 2, 2);
    EXPECT_NEAR(picture->Y, kBoardHeight / 2 - 150, 2);
    EXPECT_EQ(picture->Width, 60);
    EXPECT_NEAR(icon->X, 600 - kBoardWidth / 2, 2);
    EXPECT_NEAR(icon->Y, kBoardHeight / 2 - 150, 2);
    EXPECT_EQ(icon->Width, 32);
    EXPECT_TRUE(IsImageKind(icon->Kind));
}

// A metafile another program wrote (Inkscape's drawing: a red rectangle, a blue ellipse, a dashed
// line, a bitmap), dragged in from another program, lands as a metafile part that shows it.
TEST_F(RealDropsTest, AMetafileDraggedFromAnotherProgramShowsItsDrawing) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = DropBoard();
    const std::string emf = env_.Folder() + "/drawing.emf";
    ASSERT_TRUE(platform::WriteFileAtomically(
        emf, platform::ReadWholeFile(std::string(TALLISK_METAFILE_FIXTURES) + "/drawing.emf")));

    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(OpenBesideSource(scene, path, {QString::fromStdString(emf)}));
    const int x = scene.x, y = scene.y;
    TImg& screen = scene.screen;
    // The drawing (200 x 102) centred on client (300, 300): its rectangle round (240, 274), its
    // ellipse round (350, 274), the bitmap's blue quarter at (220, 334).
    ASSERT_TRUE(DropFile(scene, emf, x + 300, y + 300)) << "the drag never ended; the source said:\n" << scene.said;
    const bool shown = test::WaitFor(
        [&] {
            return Screenshot(screen) && Red(screen.Row(y + 274)[x + 240]) && Blue(screen.Row(y + 274)[x + 350]) &&
                   Blue(screen.Row(y + 334)[x + 220]) && Light(screen.Row(y + 274)[x + 300]);
        },
        10000);
    const QString kept = QString(TALLISK_SHOT_FOLDER) + "/real-drop-metafile.png";
    QFile::remove(kept);
    screen.SavePngFile(kept.toStdString(), false);
    ASSERT_TRUE(shown) << "the drawing does not show at the drop point; the source said:\n" << scene.said;
    ASSERT_NO_FATAL_FAILURE(CloseSaving(scene.program, scene.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* drawing = Child(saved, "drawing");
    ASSERT_NE(drawing, nullptr) << "the drawing was not saved with the board";
    EXPECT_EQ(drawing->Kind, KindWmf);
    EXPECT_EQ(drawing->Width, 200);
    EXPECT_NEAR(drawing->X, 300 - kBoardWidth / 2, 2);
}

// A GIF file that holds no picture, dragged in from another program, is reported and adds nothing;
// a picture dragged in after it still lands.
TEST_F(RealDropsTest, AGifThatHoldsNoPictureIsReportedAndAddsNothing) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = DropBoard();
    const std::string gif = env_.Folder() + "/cut.gif";
    ASSERT_TRUE(platform::WriteFileAtomically(gif, std::string("GIF89a\x20\x00\x20\x00", 10)));
    TImg photo(60, 40);
    photo.Fill(kBlue);
    const std::string png = env_.Folder() + "/photo.png";
    ASSERT_TRUE(photo.SavePngFile(png, true));

    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(
        OpenBesideSource(scene, path, {QString::fromStdString(gif), QString::fromStdString(png)}));
    const int x = scene.x, y = scene.y;
    TImg& screen = scene.screen;
    std::string& said = scene.said;

    ASSERT_TRUE(DropFile(scene, gif, x + 200, y + 150)) << "the GIF's drag never ended; the source said:\n"
                                                        << said;
    const std::string box = AwaitWindow("^エラー$", 10000);
    ASSERT_FALSE(box.empty()) << "the GIF that holds no picture was not reported";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(AwaitClosed("^エラー$"));
    ASSERT_TRUE(DropFile(scene, png, x + 600, y + 150))
        << "the picture's drag never ended; the source said:\n"
        << said;
    ASSERT_TRUE(
        test::WaitFor([&] { return Screenshot(screen) && Blue(screen.Row(y + 150)[x + 600]); }, 10000))
        << "the picture dropped after the GIF does not show";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(scene.program, scene.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    EXPECT_NE(Child(saved, "photo"), nullptr) << "the picture was not saved with the board";
    EXPECT_EQ(Child(saved, "cut"), nullptr) << "the GIF that holds no picture became a part";
}

// A part dragged with the arrow onto the window's edge and on over another program arrives there as
// a board file named after the part and the time, holding the part.
TEST_F(RealDropsTest, APartDraggedOutOfTheWindowArrivesInAnotherProgramAsABoardFile) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", id, "220", "0"}));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", id});
    ASSERT_TRUE(geometry.has_value());
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &x, &y);

    QProcess other;
    test::ProgramStop stopOther{other};
    other.setProcessEnvironment(Environment());
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(TALLISK_DRAG_SOURCE, QStringList{});
    ASSERT_TRUE(other.waitForStarted(5000));
    const std::string otherWindow = AwaitWindow("^tallisk-drag-source$", 10000);
    ASSERT_FALSE(otherWindow.empty());
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", QString::fromStdString(otherWindow), "0", "0"}));
    QThread::msleep(300);

    // From the green picture in the middle, left across the window's edge, onto the other program.
    const int fromX = x + width / 2, fromY = y + height / 2;
    QStringList steps = test::DragPress(fromX, fromY);
    for (int px = fromX - 20; px > x - 120; px -= 20)
        steps << "mousemove" << QString::number(px) << QString::number(fromY - (fromX - px) / 4) << "sleep"
              << "0.1";
    for (int i = 0; i < 4; ++i)
        steps << "mousemove" << QString::number(100 + i % 2) << "100"
              << "sleep"
              << "0.15";
    steps << "mouseup"
          << "1";
    ASSERT_TRUE(Xdotool(steps, 20000));
    std::string line;
    ASSERT_NO_FATAL_FAILURE(AwaitReceived(other, line));
    const std::string file = line.substr(0, line.rfind(' '));
    EXPECT_NE(file.find("/green_"), std::string::npos) << file;
    EXPECT_EQ(file.substr(file.size() - 5), ".jpeg");
    TObj board(file);
    ASSERT_NE(board.Kind, KindBare) << "the file is no board: " << line;
    EXPECT_EQ(board.Name, "green");
    EXPECT_EQ(board.Width, 80);
}

// The same drag released on another running board's window: that board fetches the part itself
// (not the picture file) and places it where it was released.
TEST_F(RealDropsTest, APartDraggedOntoAnotherBoardsWindowArrivesThereWhole) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string source = MakeBoard(kBoardWidth, kBoardHeight);
    const std::string target = env_.Folder() + "/target.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(400, 300);
        board->Name = "target";
        ASSERT_EQ(board->SaveAsImageBoard(target), 0);
    }
    QProcess a;
    test::ProgramStop stopA{a};
    std::string windowA;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(a, source, test::kArrowButton, windowA, ax, ay, aw, ah));
    QProcess b;
    test::ProgramStop stopB{b};
    std::string windowB;
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_NO_FATAL_FAILURE(StartProgram(b, {QString::fromStdString(target)}));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(windowB, bx, by, bw, bh, "^target \\("));
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", QString::fromStdString(windowA), "0", "0"}));
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", QString::fromStdString(windowB), "560", "0"}));
    QThread::msleep(500);

    // From the green picture in the middle of the first board, across its right edge, onto the
    // upper right of the second, which shows its board whole.
    ASSERT_EQ(bw, 400);
    ASSERT_EQ(bh, 300);
    const int fromX = aw / 2, fromY = ah / 2, toX = 560 + 300, toY = 100;
    QStringList steps = test::DragPress(fromX, fromY);
    for (int px = fromX + 20; px < toX; px += 20)
        steps << "mousemove" << QString::number(px)
              << QString::number(fromY + (toY - fromY) * (px - fromX) / (toX - fromX)) << "sleep"
              << "0.1";
    test::DragSettle(steps, toX, toY);
    steps << "mouseup"
          << "1";
    ASSERT_TRUE(Xdotool(steps, 30000));
    // Saved once the second board shows the part where it was let go (a selected part is tinted).
    TImg screen(1, 1);
    const auto green = [](std::uint32_t p) {
        return Channel(p, 1) > Channel(p, 0) + 40 && Channel(p, 1) > Channel(p, 2) + 40;
    };
    EXPECT_TRUE(test::WaitFor([&] { return Screenshot(screen) && green(screen.Row(toY)[toX]); }, 10000))
        << "the second board does not show the part where it was let go";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(b, windowB));

    TObj saved(target);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* arrived = Child(saved, "green");
    ASSERT_NE(arrived, nullptr) << "the part did not arrive in the other board";
    EXPECT_EQ(arrived->Width, 80);
    EXPECT_TRUE(IsImageKind(arrived->Kind));
    // It lands where it was let go: 100 right of the board's middle and 50 above it (Y up).
    EXPECT_NEAR(arrived->X, 100, 3);
    EXPECT_NEAR(arrived->Y, 50, 3);
}

// Another program's window lying over the board: a part dragged onto it leaves the board at once,
// without reaching the window's edge, and arrives there as a board file.
TEST_F(RealDropsTest, APartDraggedOntoAnotherProgramOverTheBoardArrivesThere) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);

    QProcess other;
    test::ProgramStop stopOther{other};
    other.setProcessEnvironment(Environment());
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(TALLISK_DRAG_SOURCE, QStringList{});
    ASSERT_TRUE(other.waitForStarted(5000));
    const std::string otherWindow = AwaitWindow("^tallisk-drag-source$", 10000);
    ASSERT_FALSE(otherWindow.empty());
    const QString otherId = QString::fromStdString(otherWindow);
    // Over the right part of the board, well inside its edges.
    const int ox = x + width / 2 + 150, oy = y + height / 2 - 60;
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", otherId, "160", "120"}));
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", otherId, QString::number(ox), QString::number(oy)}));
    // The board comes to the front when pressed while not active: press it first, then bring the
    // other window back over it.
    ASSERT_TRUE(Click(id, 100, 100));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"windowraise", otherId}));
    QThread::msleep(500);

    // From the green picture in the middle, right onto the other window.
    const int fromX = x + width / 2, fromY = y + height / 2, toX = ox + 60, toY = oy + 60;
    ASSERT_LT(toX, x + width - 20) << "the drop point is not inside the board's window";
    QStringList steps = test::DragPress(fromX, fromY);
    for (int px = fromX + 20; px < toX; px += 20)
        steps << "mousemove" << QString::number(px)
              << QString::number(fromY + (toY - fromY) * (px - fromX) / (toX - fromX)) << "sleep"
              << "0.1";
    test::DragSettle(steps, toX, toY);
    ASSERT_TRUE(Xdotool(steps, 30000));
    TImg screen(1, 1);
    if (Screenshot(screen)) {
        const QString kept = QString(TALLISK_SHOT_FOLDER) + "/real-drag-onto-window-over-board.png";
        QFile::remove(kept);
        screen.SavePngFile(kept.toStdString(), false);
    }
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    std::string line;
    ASSERT_NO_FATAL_FAILURE(AwaitReceived(other, line));
    const std::string file = line.substr(0, line.rfind(' '));
    EXPECT_NE(file.find("/green_"), std::string::npos) << file;
    TObj board(file);
    ASSERT_NE(board.Kind, KindBare) << "the file is no board: " << line;
    EXPECT_EQ(board.Name, "green");
}

// With a big picture selected, the small one dragged with the arrow onto it leaves the board's drag
// as soon as it comes near, and let go over the selected picture the add/replace panel asks what is
// to happen with the two; its first choice, "子部品として追加", moves the picture into the frame.
TEST_F(RealDropsTest, APartLetGoOnTheSelectedPartAsksWhatToDoWithBoth) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenWithFrameSelected(shown, path));
    const int x = shown.x, y = shown.y;

    const int fromX = x + 150, fromY = y + 300, toX = x + 580, toY = y + 340;
    QStringList steps = test::DragPress(fromX, fromY);
    test::DragLeg(steps, fromX, fromY, toX, toY);
    test::DragSettle(steps, toX, toY);
    ASSERT_TRUE(Xdotool(steps, 30000));
    KeepScreenshot("real-drag-onto-selected-part.png");
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    // The panel is named after the picture and where it goes.
    const std::string panel = AwaitWindow("^green->frame$", 10000);
    if (panel.empty()) KeepScreenshot("real-drag-onto-selected-part-no-panel.png");
    ASSERT_FALSE(panel.empty()) << "letting go on the selected picture asked nothing";
    KeepScreenshot("real-drag-onto-selected-part-panel.png");
    ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^green->frame$", 200).empty(); }, 10000))
        << "the panel stayed open";
    QThread::msleep(300);
    KeepScreenshot("real-drag-onto-selected-part-done.png");
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* frame = Child(saved, "frame");
    ASSERT_NE(frame, nullptr);
    std::vector<std::string> inside;
    for (const auto& child : frame->Children) inside.push_back(child->Name);
    EXPECT_EQ(inside, (std::vector<std::string>{"green"})) << "the picture did not go into the frame";
    EXPECT_EQ(Child(saved, "green"), nullptr) << "the picture stayed on the board besides";
}

// The same drag, carried over the selected frame and off it again onto the empty board: the drag
// out turns back into the board's own drag of the selection, which tears a copy of the frame off
// and drops it where the button is let go; nothing is asked.
TEST_F(RealDropsTest, APartDraggedOverTheSelectedPartAndOffItTurnsBackIntoTheBoardsDrag) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenWithFrameSelected(shown, path));
    const int x = shown.x, y = shown.y;

    // Onto the frame's middle, then up and away to the board's top left.
    const int fromX = x + 150, fromY = y + 300, overX = x + 580, overY = y + 340, toX = x + 200,
              toY = y + 100;
    QStringList steps = test::DragPress(fromX, fromY);
    test::DragLeg(steps, fromX, fromY, overX, overY);
    test::DragLeg(steps, overX, overY, toX, toY);
    ASSERT_TRUE(Xdotool(steps, 30000));
    KeepScreenshot("real-drag-turned-back.png");
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    QThread::msleep(800);
    KeepScreenshot("real-drag-turned-back-done.png");
    EXPECT_TRUE(AwaitWindow("->frame$", 500).empty()) << "the turned-back drag asked";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    std::vector<std::string> names;
    for (const auto& child : saved.Children) names.push_back(child->Name);
    ASSERT_EQ(names.size(), 3u) << "no copy torn off the frame";
    EXPECT_NE(Child(saved, "green"), nullptr) << "the dragged picture was lost";
    const TObj* frame = Child(saved, "frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_DOUBLE_EQ(frame->X, 180) << "the frame itself moved";
    // The copy lies where the button was let go: client (200, 100), the board's centre at (400, 300).
    for (const auto& child : saved.Children) {
        if (child->Name == "frame" || child->Name == "green") continue;
        EXPECT_NEAR(child->X, -200, 12) << child->Name;
        EXPECT_NEAR(child->Y, 200, 12) << child->Name;
    }
}

}  // namespace real_drops_test
}  // namespace tallisk
