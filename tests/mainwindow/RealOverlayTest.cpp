// The board as a translucent overlay over another program, in the real program under its own X
// server with a compositing manager: a click where nothing is drawn reaches the program below, a
// click on a drawn part does not, and saving freezes the desktop behind the page into the board.
// A drag that passes through the board across the selected part tears a copy of it off; zoomed,
// the board shows the desktop behind it magnified; a button's hint shows over the desktop and goes
// once the pointer has left for the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QDirIterator>
#include <QThread>
#include <cstring>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "dialogs/QzDialog.h"
#include "mainwindow/PageSnapshots.h"
#include "media/CameraProtocol.h"
#include "platform/CameraLink.h"

namespace tallisk {
namespace real_overlay_test {

constexpr std::uint32_t kProbeColour = 0x3060C0;
constexpr std::uint32_t kMarkColour = 0xD02020;
constexpr int kMarkLeft = 200, kMarkTop = 200, kMarkSide = 40;
constexpr std::uint32_t kOverlayAtStart = 1u << 21;
constexpr std::uint32_t kEveryHint = 5;

class RealOverlayTest : public test::RealWindowTest {
protected:
    ~RealOverlayTest() override {
        if (c_) xcb_disconnect(c_);
        if (compositor_.state() != QProcess::NotRunning) {
            compositor_.terminate();
            compositor_.waitForFinished(3000);
        }
    }
    // Starts the compositing manager on the test's display and waits until it owns the screen's
    // compositor selection.  Use under ASSERT_NO_FATAL_FAILURE.
    void StartCompositor() {
        const QString program = QStandardPaths::findExecutable("xcompmgr");
        ASSERT_FALSE(program.isEmpty()) << "xcompmgr is missing: run scripts/setup";
        compositor_.setProcessEnvironment(Environment());
        compositor_.start(program, {});
        c_ = xcb_connect(x_.Display().c_str(), nullptr);
        ASSERT_TRUE(compositor_.waitForStarted(5000)) << "xcompmgr did not start";
        ASSERT_FALSE(xcb_connection_has_error(c_)) << "no connection to the test's X server";
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const char* name = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t selection = atom ? atom->atom : 0;
        std::free(atom);
        ASSERT_TRUE(test::WaitFor(
            [&] {
                xcb_get_selection_owner_reply_t* owner =
                    xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
                const bool found = owner && owner->owner != XCB_WINDOW_NONE;
                std::free(owner);
                return found;
            },
            5000))
            << "xcompmgr runs but owns no compositor selection";
    }
    // Another program's window over the whole screen, below the board: it counts its clicks.
    void OpenProbe() {
        probe_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {kProbeColour, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, screen_->root, 0, 0, screen_->width_in_pixels,
                          screen_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, probe_);
        xcb_flush(c_);
    }
    // Clicks at a screen point; true when the probe got the press within a second.
    bool ProbeGetsClickAt(int x, int y) {
        while (xcb_generic_event_t* stale = xcb_poll_for_event(c_)) std::free(stale);
        if (!Xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"})) return false;
        bool pressed = false;
        test::WaitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                    pressed = pressed || (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
                    std::free(event);
                }
                return pressed;
            },
            1000);
        return pressed;
    }
    // Another program's window over the middle of the screen, above the board shown already.
    void OpenProbeOver(int x, int y, int width, int height) {
        probe_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {kProbeColour, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, screen_->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, probe_);
        xcb_flush(c_);
    }
    // A red square on the probe, at (x, y) of the screen.
    void MarkProbe(int x, int y, int side) {
        const xcb_window_t mark = xcb_generate_id(c_);
        const std::uint32_t values[] = {kMarkColour};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, mark, probe_, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(side),
                          static_cast<std::uint16_t>(side), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c_, mark);
        xcb_flush(c_);
    }
    // A transparent page with a green picture in its middle; the board asks for the overlay at start.
    // With `wheelZooms` its settings let the wheel zoom; with `hints` it shows every hint.
    // With `cameraPage` a second page shows the camera as its background.
    std::string MakeTransparentBoard(bool wheelZooms = false, bool cameraPage = false, bool hints = false) {
        const std::string path = env_.Folder() + "/overlay.jpeg";
        auto board = test::WindowTestEnv::NewBoard(1024, 768);
        board->Name = "overlay";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(200, 150, 0xFF20A040u), 0, 0);
        if (cameraPage) {
            board->InsertPage(1, "1", board->NewPageId());
            board->CurPage = 1;
            board->SetPageKind(kPageCamera);
            board->CurPage = 0;
        }
        board->SetPageKind(kPageTransparent);
        board->PFile->Header.SetBoardOptions(board->PFile->Header.BoardOptions() | kOverlayAtStart);
        if (hints) {
            TPFileHeader& header = board->PFile->Header;
            header.SetSaveOptions(header.SaveOptions() | kEveryHint << 20);
        }
        if (wheelZooms) {
            TQzExeDM settings;
            settings.ResetSettings(false, 0);
            settings.Settings.BoardSizeW = 1024;
            settings.Settings.BoardSizeH = 768;
            settings.WheelMode = 0;
            TVFile out(board->PFile.get(), TBoardSettings::StreamName);
            out.Clear();
            settings.WriteExeConfig(&out);
        }
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    // The probe window, and the program over it on the transparent board at `path` in `window`.
    void StartOverTheProbe(QProcess& program, std::string& path, std::string& window, bool wheelZooms = false,
                           bool cameraPage = false, bool hints = false) {
        OpenProbe();
        if (wheelZooms) MarkProbe(kMarkLeft, kMarkTop, kMarkSide);
        path = MakeTransparentBoard(wheelZooms, cameraPage, hints);
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^Tallisk$"));
    }

    // StartOverTheProbe, then waits until the screenshot in `screen` shows the translucent board
    // over the probe.
    void ShowOverTheProbe(QProcess& program, std::string& path, std::string& window, TImg& screen,
                          bool cameraPage = false);
    // Moves the pointer to a screen point and holds it there: the run engine's periodic step runs
    // every 200 ms or so, so each point is held for a few steps.
    bool HoldAt(int x, int y, int ms) {
        return Xdotool({"mousemove", QString::number(x), QString::number(y), "sleep",
                        QString::number(ms / 1000.0, 'f', 2)})
            .has_value();
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    // The work area a desktop's panels leave, as the desktop announces it on the root window.
    void AnnounceWorkArea(int width, int height) {
        const std::uint32_t area[] = {0, 0, static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height)};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, Atom("_NET_WORKAREA"),
                            XCB_ATOM_CARDINAL, 32, 4, area);
        xcb_flush(c_);
    }

    // The command dialog from the bar along the bottom of the overlay, and its 通常: the board
    // comes back framed in its own window.  Use under ASSERT_NO_FATAL_FAILURE.
    void LeaveTheOverlayByTheDialogsNormal(test::ProgramWindow& shown) {
        ASSERT_TRUE(Xdotool({"mousemove", QString::number(test::ButtonCentreX(1024, test::kDialogButton)),
                             QString::number(768 - test::kButtonSide / 2), "click", "1"}));
        const std::string dialog = AwaitWindow("^Tallisk 1", 10000);
        ASSERT_FALSE(dialog.empty()) << "the bar's dialog button opened nothing over the overlay";
        {
            TQzDialogHostNone host;
            TQzDialogF layout(host);
            layout.show();
            QAbstractButton& normal = *layout.Button(NormalWindowBtn);
            const QPoint at = normal.mapTo(&layout, normal.rect().center());
            layout.hide();
            ASSERT_TRUE(Click(QString::fromStdString(dialog), at.x(), at.y()));
        }
        ASSERT_TRUE(test::WaitFor(
            [&] {
                return ReadWindowGeometry(shown.window, shown.x, shown.y, shown.width, shown.height) &&
                       shown.width < 1024;
            },
            10000))
            << "the board did not come back framed in its own window";
        ASSERT_TRUE(AwaitClosed("^Tallisk 1"));
    }
    // A framed board of 800 x 600 whose page is see-through, with a green picture in its middle.
    std::string MakeFramedSeeThroughBoard() {
        const std::string path = env_.Folder() + "/framed.jpeg";
        auto board = test::WindowTestEnv::NewBoard(800, 600);
        board->Name = "framed";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(200, 150, 0xFF20A040u), 0, 0);
        board->SetPageKind(kPageTransparent);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    QProcess compositor_;
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t probe_ = 0;
};

bool Near(std::uint32_t pixel, std::uint32_t colour, int tolerance) {
    for (const int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The snapshot of the desktop frozen into the first page of a saved board, if any.
const TObj* PageSnapshotOf(const TObj& saved) {
    const TObj* still = nullptr;
    for (const auto& p : saved.PageList[0].Placements)
        if (p->Child && IsPageSnapshot(*p->Child)) still = p->Child;
    return still;
}

// The whole screen, the probe showing through at its top left and the board's green picture at
// its centre: the translucent board lies over the probe.
bool ShowsBoardOverProbe(const TImg& screen) {
    return screen.Width >= 1024 && screen.Height >= 768 && Near(screen.Row(100)[100], kProbeColour, 8) &&
           Near(screen.Row(384)[512], 0x20A040, 24);
}

void RealOverlayTest::ShowOverTheProbe(QProcess& program, std::string& path, std::string& window,
                                       TImg& screen, bool cameraPage) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheProbe(program, path, window, false, cameraPage));
    const bool shown =
        test::WaitFor([&] { return Screenshot(screen) && ShowsBoardOverProbe(screen); }, 15000);
    ASSERT_TRUE(shown) << "no translucent board over the probe: " << std::hex << screen.Row(100)[100] << " "
                       << screen.Row(384)[512];
}

TEST_F(RealOverlayTest, ClicksPassWhereNothingIsDrawnAndSavingFreezesTheDesktopBehind) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    // The overlay covers the screen: the probe shows through around the green picture.
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen));

    EXPECT_TRUE(ProbeGetsClickAt(100, 100))
        << "a click where nothing is drawn did not reach the window below";
    EXPECT_FALSE(ProbeGetsClickAt(512, 384)) << "a click on the drawn picture went through the board";

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* still = PageSnapshotOf(saved);
    ASSERT_NE(still, nullptr) << "no snapshot of the desktop on the saved page";
    EXPECT_EQ(still->Name.rfind("$TrImage", 0), 0u);
    EXPECT_EQ(saved.PageList[0].Placements.front()->Child, still);
    std::unique_ptr<TImg> picture = still->KindData->ReadPageImage(0, still->Width, still->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    EXPECT_TRUE(Near(picture->Row(100)[100], kProbeColour, 8)) << std::hex << picture->Row(100)[100];
}

// The "透明なボード" shortcut's command line, "**": a new board whose page shows the desktop.
TEST_F(RealOverlayTest, TheTransparentBoardShortcutStartsANewBoardThroughWhichTheDesktopShows) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    OpenProbe();
    QProcess program;
    const test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {"**"}));
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height));
    TImg screen(1, 1);
    const bool through = test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= 1024 && Near(screen.Row(100)[100], kProbeColour, 8);
        },
        15000);
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-overlay-transparent-shortcut.png", false);
    EXPECT_TRUE(through) << "the new board is not transparent: " << std::hex << screen.Row(100)[100];
}

// "透明" from the main command dialog on a white-board page that holds a snapshot of an earlier
// desktop: the old snapshot goes, and the page saved over the probe holds only the desktop frozen
// anew.
TEST_F(RealOverlayTest, TheTransparentButtonTakesThePagesOldSnapshotOff) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    OpenProbe();
    constexpr std::uint32_t kOldDesktop = 0xC020C0;
    const std::string path = env_.Folder() + "/snapshot.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(1024, 700);
        board->Name = "snapshot";
        TObj* old = test::WindowTestEnv::AddPicture(*board, "$TrImage",
                                                    test::Solid(300, 200, 0xFF000000u | kOldDesktop), 0, 0);
        MarkAsPageSnapshot(*old);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(QString::fromStdString(shown.window), shown.width, shown.height,
                                              test::kTabsToTransparentBackground));
    TImg screen(1, 1);
    const bool overlay = test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= 1024 && Near(screen.Row(100)[100], kProbeColour, 8);
        },
        15000);
    ASSERT_TRUE(overlay) << "the probe does not show through the board: " << std::hex << screen.Row(100)[100];

    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    EXPECT_EQ(saved.GetStoredPageKind(0), kPageTransparent);
    int snapshots = 0;
    for (const auto& p : saved.PageList[0].Placements)
        snapshots += p->Child && IsPageSnapshot(*p->Child) ? 1 : 0;
    EXPECT_EQ(snapshots, 1);
    const TObj* still = PageSnapshotOf(saved);
    ASSERT_NE(still, nullptr) << "no snapshot of the desktop on the saved page";
    std::unique_ptr<TImg> picture = still->KindData->ReadPageImage(0, still->Width, still->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    EXPECT_TRUE(Near(picture->Row(100)[100], kProbeColour, 8)) << std::hex << picture->Row(100)[100];
}

// The page list stays open over the translucent board while the board is saved: the desktop frozen
// into the page shows what lies behind the list, not the list.
TEST_F(RealOverlayTest, TheProgramsOwnWindowsStayOutOfTheFrozenDesktop) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    ASSERT_NO_FATAL_FAILURE(StartOverTheProbe(program, path, window));
    // The overlay's button bar lies along the bottom edge of the 1024 x 768 screen.
    constexpr int kBarRow = 768 - test::kButtonSide / 2;
    const int pageButton = test::ButtonCentreX(1024, test::kPrevPageButton + 1) - 8;
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= 1024 && screen.Height >= 768 &&
                   Near(screen.Row(100)[100], kProbeColour, 8) &&
                   !Near(screen.Row(kBarRow)[pageButton], kProbeColour, 8);
        },
        15000))
        << "no translucent board with its buttons over the probe";
    // The page number button between the page buttons opens the page list.
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(pageButton), QString::number(kBarRow), "click", "1"}));
    const std::string list = AwaitWindow("^ページ一覧", 10000);
    ASSERT_FALSE(list.empty()) << "the page number button showed no page list";
    int lx = 0, ly = 0, lw = 0, lh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(list, lx, ly, lw, lh));
    // A point of the list where the board draws nothing: the probe lies behind it.
    int px = -1, py = -1;
    for (int sy = std::max(ly + 5, 0); sy < std::min(ly + lh - 5, 768) && px < 0; sy += 7)
        for (int sx = std::max(lx + 5, 0); sx < std::min(lx + lw - 5, 1024) && px < 0; sx += 7)
            if ((sx < 400 || sx > 624 || sy < 297 || sy > 471) && sy < 700) {
                px = sx;
                py = sy;
            }
    ASSERT_GE(px, 0) << "the page list lies nowhere over the empty board";
    ASSERT_TRUE(
        test::WaitFor([&] { return Screenshot(screen) && !Near(screen.Row(py)[px], kProbeColour, 8); }, 5000))
        << "the page list does not show at " << px << "," << py;

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    const TObj* still = PageSnapshotOf(saved);
    ASSERT_NE(still, nullptr) << "no snapshot of the desktop on the saved page";
    std::unique_ptr<TImg> picture = still->KindData->ReadPageImage(0, still->Width, still->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    ASSERT_GT(picture->Width, px);
    ASSERT_GT(picture->Height, py);
    EXPECT_TRUE(Near(picture->Row(py)[px], kProbeColour, 8))
        << "the page list was frozen into the page: " << std::hex << picture->Row(py)[px];
}

// A lesson recorded with the record button over the desktop and saved as a recording file keeps
// the desktop that showed behind the page: the recording's page holds it, frozen, under its
// record part.
TEST_F(RealOverlayTest, ALessonRecordedOverTheDesktopKeepsTheDesktopBehindItsPage) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen));
    constexpr int kBarRow = 768 - test::kButtonSide / 2;
    const auto press = [&](int button) {
        return Xdotool({"mousemove", QString::number(test::ButtonCentreX(1024, button)), QString::number(kBarRow),
                        "click", "1"})
            .has_value();
    };
    ASSERT_TRUE(press(test::kRecordButton));
    ASSERT_TRUE(press(test::kPenButton));
    // The first stroke starts the recording.
    QStringList steps = test::DragPress(200, 600);
    test::DragLeg(steps, 200, 600, 400, 620);
    steps << "mouseup"
          << "1";
    ASSERT_TRUE(Xdotool(steps, 30000).has_value());
    QThread::msleep(300);
    ASSERT_TRUE(press(test::kRecordButton));
    // "保存" of the record-end panel lies seven buttons after the focused "ｸﾘｯｸ".
    const std::string panel = AwaitWindow("^記録終了 - 1ﾍﾟｰｼﾞ ", 10000);
    if (panel.empty()) KeepScreenshot("real-overlay-recording.png");
    ASSERT_FALSE(panel.empty()) << "the end of the recording asked nothing";
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Key(QString::fromStdString(panel), "Tab"));
    ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));
    const auto recordings = [&] {
        QStringList found;
        QDirIterator it(QString::fromStdString(env_.Folder() + "/documents"), {"*.qzr"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        return found;
    };
    ASSERT_TRUE(test::WaitFor(
        [&] { return recordings().size() == 1 && TObj(recordings()[0].toStdString()).PageCount() > 0; }, 15000))
        << "no recording file was saved";
    TObj saved(recordings()[0].toStdString());
    const TObj* still = PageSnapshotOf(saved);
    ASSERT_NE(still, nullptr) << "the recording keeps nothing of the desktop behind its page";
    EXPECT_EQ(saved.PageList[0].Placements.front()->Child, still) << "the desktop lies under the recording";
    std::unique_ptr<TImg> picture = still->KindData->ReadPageImage(0, still->Width, still->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    EXPECT_TRUE(Near(picture->Row(100)[100], kProbeColour, 8)) << std::hex << picture->Row(100)[100];
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
}

// The pixels of the screenshot near `colour`.
int CountNear(const TImg& screen, std::uint32_t colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < screen.Height; ++y)
        for (int x = 0; x < screen.Width; ++x) n += Near(screen.Row(y)[x], colour, tolerance) ? 1 : 0;
    return n;
}

// The selected picture, a press on the desktop beside it and a slow drag across it and away: a
// copy of the picture comes off and lands where the button is let go.  The board sees none of the
// drag (the desktop below has the pointer) and follows it by asking where the pointer is.
TEST_F(RealOverlayTest, ADragFromTheDesktopAcrossTheSelectedPartTearsACopyOff) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    // The overlay covers the screen: the probe shows through around the green picture.
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen));
    // Where the board lies on the screen: the 200 x 150 picture at its centre shows it.
    int left = screen.Width, right = -1, top = screen.Height, bottom = -1;
    for (int y = 0; y < screen.Height; ++y)
        for (int x = 0; x < screen.Width; ++x)
            if (Near(screen.Row(y)[x], 0x20A040, 24)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_GT(right, left);
    const double centreX = (left + right) / 2.0, centreY = (top + bottom) / 2.0;
    const double scaleX = (right - left) / 200.0, scaleY = (bottom - top) / 150.0;
    // A right click on the picture selects it.
    ASSERT_TRUE(Xdotool({"mousemove", "512", "384", "click", "3"}));
    QThread::msleep(600);
    ASSERT_TRUE(HoldAt(300, 384, 300));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(HoldAt(340, 384, 700));
    ASSERT_TRUE(HoldAt(512, 384, 900));   // over the selected picture
    ASSERT_TRUE(HoldAt(700, 384, 1200));  // off it: the copy comes off
    ASSERT_TRUE(HoldAt(800, 550, 1200));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    QThread::msleep(700);
    KeepScreenshot("real-overlay-tear-off.png");

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    std::vector<TObj*> pictures;
    for (const auto& p : saved.PageList[0].Placements)
        if (p->Child && IsImageKind(p->Child->Kind) && !IsPageSnapshot(*p->Child))
            pictures.push_back(p->Child);
    ASSERT_EQ(pictures.size(), 2u) << "no copy was torn off the selected picture";
    const TObj* original = pictures[0]->X == 0 && pictures[0]->Y == 0 ? pictures[0] : pictures[1];
    const TObj* copy = original == pictures[0] ? pictures[1] : pictures[0];
    EXPECT_EQ(original->X, 0);
    EXPECT_EQ(original->Y, 0);
    // The copy's centre lies where the button was let go, in the board's coordinates (Y upward).
    EXPECT_NEAR(copy->X, (800 - centreX) / scaleX, 4);
    EXPECT_NEAR(copy->Y, -(550 - centreY) / scaleY, 4);
    EXPECT_EQ(copy->Width, original->Width);
}

// With nothing selected, a press on the desktop that moves onto a part and is let go there selects
// the part (its frame shows round it); a press that does not move selects nothing.
TEST_F(RealOverlayTest, ADragFromTheDesktopReleasedOverAPartSelectsIt) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    // The overlay covers the screen: the probe shows through around the green picture.
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen));
    int left = screen.Width;
    for (int x = 0; x < screen.Width; ++x)
        if (Near(screen.Row(384)[x], 0x20A040, 24)) left = std::min(left, x);
    // Just left of the picture, where the selection frame shows.
    const int frameX = left - 8;
    ASSERT_GT(frameX, 300);
    ASSERT_TRUE(HoldAt(300, 384, 300));
    ASSERT_TRUE(Xdotool({"mousedown", "1", "sleep", "0.7", "mouseup", "1", "sleep", "0.7"}));
    ASSERT_TRUE(Screenshot(screen));
    EXPECT_TRUE(Near(screen.Row(384)[frameX], kProbeColour, 8)) << "a click without a move selected the part";

    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(HoldAt(340, 384, 700));
    ASSERT_TRUE(HoldAt(512, 384, 900));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    const bool framed = test::WaitFor(
        [&] { return Screenshot(screen) && !Near(screen.Row(384)[frameX], kProbeColour, 8); }, 3000);
    KeepScreenshot("real-overlay-select.png");
    EXPECT_TRUE(framed) << "the part under the release shows no selection frame: " << std::hex
                        << screen.Row(384)[frameX];
}

// Zoomed, the board shows the desktop it captured behind it, magnified as the board is.
TEST_F(RealOverlayTest, TheZoomedBoardShowsTheDesktopBehindItMagnified) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    ASSERT_NO_FATAL_FAILURE(StartOverTheProbe(program, path, window, true));
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && ShowsBoardOverProbe(screen) &&
                   Near(screen.Row(kMarkTop + 5)[kMarkLeft + 5], kMarkColour, 24);
        },
        15000))
        << "no translucent board over the marked probe";
    const int before = CountNear(screen, kMarkColour, 40);
    EXPECT_NEAR(before, kMarkSide * kMarkSide, kMarkSide * 4);
    // Let the board capture the desktop behind it, then zoom one step (1.5) with the wheel over the picture.
    QThread::msleep(1500);
    ASSERT_TRUE(Xdotool({"mousemove", "512", "384", "click", "4"}));
    const int magnified = kMarkSide * 3 / 2;
    const bool zoomed = test::WaitFor(
        [&] {
            return Screenshot(screen) &&
                   std::abs(CountNear(screen, kMarkColour, 40) - magnified * magnified) < magnified * 4;
        },
        10000);
    KeepScreenshot("real-overlay-zoomed.png");
    EXPECT_TRUE(zoomed) << "the red mark of the desktop shows " << CountNear(screen, kMarkColour, 40)
                        << " pixels, not about " << magnified * magnified;
    // The mark moved away from the zoom's centre with the magnification.
    EXPECT_FALSE(Near(screen.Row(kMarkTop + kMarkSide - 3)[kMarkLeft + kMarkSide - 3], kMarkColour, 40));
}

// The capture server of a camera that comes into sight is a second program; once it answers, the
// translucent board comes back above whatever window lay over it meanwhile.
TEST_F(RealOverlayTest, TheBoardComesAboveOtherWindowsOnceItsCameraServerAnswers) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    const std::string runtime = env_.Folder() + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    const test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.c_str());
    const test::ScopedEnv cameras("TALLISK_TEST_CAMERAS", "1");
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen, true));

    // A window of another program comes over the middle of the board, where the camera will show.
    constexpr int kCoverLeft = 312, kCoverTop = 234, kCoverWidth = 400, kCoverHeight = 300;
    OpenProbeOver(kCoverLeft, kCoverTop, kCoverWidth, kCoverHeight);
    // How many sample points of the board's middle show the other window; the camera page hides them
    // once the board lies above it.
    const auto covered = [&] {
        int n = 0;
        for (int y = 384 - 110; y < 384 + 110; y += 4)
            for (int x = 512 - 150; x < 512 + 150; x += 4)
                n += Near(screen.Row(y)[x], kProbeColour, 8) ? 1 : 0;
        return n;
    };
    constexpr int kPoints = 55 * 75;
    ASSERT_TRUE(test::WaitFor([&] { return Screenshot(screen) && covered() > kPoints * 9 / 10; }, 5000))
        << "the other window does not cover the board's middle";
    ASSERT_FALSE(platform::DatagramSocketBound(CameraServerSocketName(0)))
        << "a camera server before the camera";

    // The next page is the camera's: its server starts and answers.
    constexpr int kBarRow = 768 - test::kButtonSide / 2;
    const int next = test::ButtonCentreX(1024, test::kNextPageButton);
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(next), QString::number(kBarRow), "click", "1"}));
    ASSERT_TRUE(
        test::WaitFor([&] { return platform::DatagramSocketBound(CameraServerSocketName(0)); }, 20000))
        << "no capture server started for the camera on the next page";
    const bool above = test::WaitFor([&] { return Screenshot(screen) && covered() < kPoints / 10; }, 15000);
    KeepScreenshot("real-overlay-camera-front.png");
    EXPECT_TRUE(above) << "the board stayed behind the other window after its camera server answered: "
                       << covered() << " of its pixels in sight";
}

// A framed window on a transparent page: the part information beside it goes out of sight when
// Alt+Enter puts the board over the whole screen, and once the board is framed again the command
// dialog opens above it.
TEST_F(RealOverlayTest, TheOverlayHidesTheEditingWindowsAndTheDialogOpensAboveTheBoardAfterIt) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    const std::string path = MakeFramedSeeThroughBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Key(id, "F2"));
    ASSERT_FALSE(AwaitWindow("^部品情報", 5000).empty()) << "F2 showed no part information";
    ASSERT_TRUE(Key(id, "alt+Return"));
    EXPECT_TRUE(AwaitClosed("^部品情報")) << "the part information stayed over the overlay";

    ASSERT_NO_FATAL_FAILURE(LeaveTheOverlayByTheDialogsNormal(shown));
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, shown.width, shown.height, test::kDialogButton, "^Tallisk 1", dialog));
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(dialog, dx, dy, dw, dh));
    // The dialog's own face shows where it lies, not the board's white page.
    TImg screen(1, 1);
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && dx + 4 < screen.Width && dy + 4 < screen.Height &&
                   (screen.Row(dy + 4)[dx + 4] & 0xFFFFFFu) != 0xFFFFFFu;
        },
        5000))
        << "the command dialog opened under the board";
    KeepScreenshot("real-overlay-dialog-after.png");
}

// A panel that takes the bottom of the screen while the board lies over the desktop (the work area
// shrinks): the overlay is made anew around the change, and the tool bar comes up above the panel,
// the desktop still showing through the board.
TEST_F(RealOverlayTest, AShrunkWorkAreaBringsTheToolBarAboveThePanelAndKeepsTheOverlay) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    test::ProgramStop stop{program};
    std::string path, window;
    TImg screen(1, 1);
    ASSERT_NO_FATAL_FAILURE(ShowOverTheProbe(program, path, window, screen));
    // The tool bar lies over the desktop below the board's picture: its lowest row.
    const auto barBottom = [&] {
        for (int y = screen.Height - 1; y > 450; --y) {
            int drawn = 0;
            for (int x = 150; x < 870; ++x) drawn += Near(screen.Row(y)[x], kProbeColour, 24) ? 0 : 1;
            if (drawn > 200) return y;
        }
        return -1;
    };
    const auto barShownAbove = [&](int limit) {
        return test::WaitFor([&] { return Screenshot(screen) && barBottom() > 450 && barBottom() < limit; },
                             10000);
    };
    ASSERT_TRUE(barShownAbove(768)) << "no tool bar along the bottom of the screen";
    const int before = barBottom();
    // The board fills the screen under the overlay, not the framed window's size it started in.
    EXPECT_GT(before, 768 - 10) << "the tool bar is not at the bottom of the screen";

    constexpr int kPanel = 60;
    AnnounceWorkArea(1024, 768 - kPanel);
    EXPECT_TRUE(barShownAbove(768 - kPanel))
        << "the tool bar did not come up above the panel: " << barBottom() << " (was " << before << ")";
    KeepScreenshot("real-overlay-work-area.png");
    EXPECT_TRUE(ShowsBoardOverProbe(screen)) << "the board no longer lies over the desktop: " << std::hex
                                             << screen.Row(100)[100] << " " << screen.Row(384)[512];
}

// The hints are on: resting on a button of the bar that lies over the desktop shows its hint; the
// pointer leaving for the desktop, where the board hears no moves, takes it away; resting on the
// button again shows it again.
TEST_F(RealOverlayTest, AButtonsHintShowsOverTheDesktopAndGoesWhenThePointerLeavesForIt) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    QProcess program;
    const test::ProgramStop stop{program};
    std::string path, window;
    ASSERT_NO_FATAL_FAILURE(StartOverTheProbe(program, path, window, false, false, true));
    constexpr int kBarRow = 768 - test::kButtonSide / 2;
    const int next = test::ButtonCentreX(1024, test::kNextPageButton);
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= 1024 && screen.Height >= 768 &&
                   Near(screen.Row(100)[100], kProbeColour, 8) && !Near(screen.Row(kBarRow)[next], kProbeColour, 8);
        },
        15000))
        << "no translucent board with its buttons over the probe";
    const auto hintShown = [&] {
        const auto found = Xdotool({"search", "--onlyvisible", "--name", "^Tallisk hint$"}, 2000);
        return found && !found->empty();
    };
    ASSERT_TRUE(HoldAt(next - 20, kBarRow, 300));
    ASSERT_TRUE(HoldAt(next, kBarRow, 100));
    ASSERT_TRUE(test::WaitFor(hintShown, 6000)) << "no hint over the next-page button";
    KeepScreenshot("real-overlay-hint.png");

    ASSERT_TRUE(HoldAt(100, 100, 100));
    EXPECT_TRUE(test::WaitFor([&] { return !hintShown(); }, 3000)) << "the hint stayed after the pointer left";

    ASSERT_TRUE(HoldAt(next + 3, kBarRow, 100));
    EXPECT_TRUE(test::WaitFor(hintShown, 6000)) << "no hint over the next-page button once back";
}

// Under a window manager: the see-through page over the whole screen keeps the board above the
// other programs, and 通常 brings the board back framed, in the window it had, no longer kept
// above them.
TEST_F(RealOverlayTest, UnderAWindowManagerTheBoardComesBackFromTheOverlayAsTheSameOrdinaryWindow) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, MakeFramedSeeThroughBoard()));
    const auto keptAbove = [&] {
        const auto state = Run("xprop", {"-id", QString::fromStdString(shown.window), "_NET_WM_STATE"}, 3000);
        return state && state->find("_NET_WM_STATE_ABOVE") != std::string::npos;
    };
    ASSERT_TRUE(Key(QString::fromStdString(shown.window), "alt+Return"));
    ASSERT_FALSE(AwaitWindow("^Tallisk$", 10000).empty()) << "Alt+Enter showed no overlay";
    KeepScreenshot("real-overlay-under-openbox.png");

    ASSERT_NO_FATAL_FAILURE(LeaveTheOverlayByTheDialogsNormal(shown));
    EXPECT_TRUE(test::WaitFor([&] { return !keptAbove(); }, 5000)) << "the framed board is still kept above";
    EXPECT_TRUE(AwaitClosed("^Tallisk$")) << "the overlay stayed";
}

}  // namespace real_overlay_test
}  // namespace tallisk
