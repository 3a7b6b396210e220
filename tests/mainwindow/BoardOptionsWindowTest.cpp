// The main window takes the open board's options and shows its caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "editors/AnimEdit.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/QzExeLink.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

// Records what the window reports to the change hub. For an image change it samples the pixel at
// row 1, column 1, so the images passed must be at least 2 x 2.
class HubSpy final : public TChangeHubNone {
public:
    void ClearUndoHistory() override { ++undoCleared; }
    void NotifyObjImageChanged(TObj& part, const TImg& image, std::int32_t page, TObj*,
                               const TImg* oldImage) override {
        imagePart = &part;
        imagePage = page;
        newPixel = image.Row(1)[1];
        // 0xDEAD marks a change reported without an old image, which keeps it apart from an old
        // pixel of 0.
        oldPixel = oldImage ? oldImage->Row(1)[1] : 0xDEADu;
    }
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj*, const void*, std::int32_t) override {
        properties.emplace_back(&part, code);
    }
    std::vector<std::pair<TObj*, std::int32_t>> properties;
    std::int32_t undoCleared = 0, imagePage = -1;
    TObj* imagePart = nullptr;
    std::uint32_t newPixel = 0xDEADu, oldPixel = 0xDEADu;
};

// Stands in for the engine: notes the board and size it is given and reports a zoom chosen by the
// test. With a view width of 300, a zoomWidth of 200 means 300 / 200 = 150%, and 0 means not
// zoomed.
class EngineSpy final : public TBoardWithoutToolsLink {
public:
    using TBoardWithoutToolsLink::TBoardWithoutToolsLink;
    void AttachBoard(TObj* board) override { attached = board; }
    void SetWindowSize(std::int32_t w, std::int32_t h) override {
        width = w;
        height = h;
    }
    bool IsZoomed() override { return zoomWidth > 0; }
    IntRect ViewRect() override { return {0, 0, zoomWidth, 10}; }
    std::int32_t ViewWidth() override { return 300; }
    TObj* attached = nullptr;
    std::int32_t width = 0, height = 0, zoomWidth = 0;
};

class FocusSpy final : public TSimMainServicesNone {
public:
    TObj* FocusPart() override { return focus; }
    TObj* focus = nullptr;
};

// Gives each test a window with a 200 x 100 board whose document is lesson.jpeg. DocumentPath and
// FastDraw are globals, so the destructor resets them for the tests that follow.
class BoardOptionsWindowTest : public ::testing::Test {
protected:
    BoardOptionsWindowTest() {
        window_.resize(200, 100);
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        // Header() and the NoWrite test go through PFile, so a board that came without one gets it
        // here.
        if (!board->PFile) board->PFile = std::make_unique<TPFile>(env_.Folder() + "/lesson.jpeg");
        window_.View().SetBoard(std::move(board));
        // Set after SetBoard, so the path in force is this one whatever setting the board does to
        // it.
        DocumentPath = env_.Folder() + "/lesson.jpeg";
    }
    ~BoardOptionsWindowTest() override {
        // Set while the window still exists, as members are destroyed only after this body has
        // run.
        window_.View().Closing = true;
        DocumentPath.clear();
        FastDraw = false;
    }
    TPFileHeader& Header() { return window_.BoardRoot()->PFile->Header; }
    std::string Caption() {
        // The title bar is read right after a rebuild, so the tests need not wait for the window
        // to refresh it by itself.
        window_.RebuildCaption();
        return window_.windowTitle().toStdString();
    }

    // Declared before window_, so it is set up first and outlives the window.
    test::WindowTestEnv env_;
    TMainForRunF window_;
};

TEST_F(BoardOptionsWindowTest, TheCaptionMarksAReadOnlyBoardAndShowsVolumeSpeedAndZoom) {
    window_.BoardRoot()->PFile->NoWrite = true;
    EXPECT_EQ(Caption(), "保存ﾌｧｲﾙ名なし (0/1) ");
    window_.BoardRoot()->PFile->NoWrite = false;

    // 100 is the normal value for both cells and shows nothing; 80 and 200 differ from it, so both
    // appear.
    window_.Keys().VolumeCell = 80;
    window_.Keys().SpeedCell = 200;
    EXPECT_EQ(Caption(), "lesson (0/1) 音量Ctrl↓[80%] 速度Ctrl←[200%] ");

    // The zoom shows only while the drawing tools are on.
    EngineSpy engine(window_.Presenter());
    // The window keeps a pointer to this local engine, so it is taken away again before the test
    // ends.
    window_.SetEngine(&engine);
    engine.zoomWidth = 200;
    window_.Keys().VolumeCell = window_.Keys().SpeedCell = 100;
    // The flag is a global, so its former value is put back afterwards.
    const bool toolsBefore = DrawingToolsOn;
    DrawingToolsOn = false;
    EXPECT_EQ(Caption(), "lesson (0/1) ");
    DrawingToolsOn = true;
    EXPECT_EQ(Caption(), "lesson (0/1) 拡大[150%] ");
    DrawingToolsOn = toolsBefore;
    window_.SetEngine(nullptr);
}

// The command line's speed is the run's, shown in the caption and told to the change hub as any
// speed change is.
TEST_F(BoardOptionsWindowTest, TheStartSpeedReachesTheRunAndTheChangeHub) {
    HubSpy hub;
    // The run is only constructed, not handed to the window; ApplyPageOptions still has to reach
    // it, as RequestedSpeed shows below.
    TSimMainF run;
    platform::ServiceInstallations services;
    services.Install<TChangeHub>(hub);
    // The quoted first word is the program's path; /S50 after it asks for speed 50.
    StartCommandLine = "\"/usr/bin/tallisk\" /S50";
    EXPECT_EQ(window_.ApplyPageOptions(*window_.BoardRoot()), -2);
    StartCommandLine.clear();
    EXPECT_EQ(window_.Keys().SpeedCell, 50);
    EXPECT_EQ(run.RequestedSpeed, 50);
    // Comparing the whole list also proves that the hub hears of the speed exactly once.
    EXPECT_EQ(hub.properties, (std::vector<std::pair<TObj*, std::int32_t>>{{window_.BoardRoot(), 150}}));
}

TEST_F(BoardOptionsWindowTest, TheRunsFocusPartAddsItsPathAndPagePosition) {
    FocusSpy run;
    platform::ServiceInstallations services;
    services.Install<TSimMainServices>(run);
    TObj* card = new TObj(window_.BoardRoot(), "card", KindImage, 0);
    card->InsertPage(1, "", -1);
    run.focus = card;
    // The expected "0:1/2" depends on both facts: two pages, and page 1 coming next after page 0.
    ASSERT_EQ(card->PageCount(), 2);
    ASSERT_EQ(card->GetNextPage(), 1);
    // The focus part's page is always given as a position, with the next page when it is one.
    EXPECT_EQ(Caption(), "lesson (0/1) card (0:1/2) ");
    // A part outside the board is no focus the caption describes.
    TObj stranger(nullptr, "stranger", KindImage, 0);
    run.focus = &stranger;
    EXPECT_EQ(Caption(), "lesson (0/1) ");
}

TEST_F(BoardOptionsWindowTest, ANewBoardTakesThePlaceOfTheOldOne) {
    HubSpy hub;
    platform::ServiceInstallations services;
    services.Install<TChangeHub>(hub);
    EngineSpy engine(window_.Presenter());
    window_.SetEngine(&engine);

    // The board starts as a text part on purpose: SetCurrentBoard must turn it into an image kind,
    // which is checked below.
    auto next = std::make_unique<TObj>(nullptr, "next", KindText, 0);
    next->SetSize(320, 240, nullptr);
    next->PFile = std::make_unique<TPFile>(env_.Folder() + "/missing.jpeg");
    // Kept because `next` is empty once it has been moved into the window.
    TObj* added = next.get();
    // The animation window shows a part of the old board; it lets go before that board goes.
    TPartEditorsLink editors;
    TAnimEditF& anim = editors.Editors().AnimWindow();
    // The editor holds a plain pointer to the old board. It has to be cleared during the swap, or
    // it would point to a destroyed object.
    anim.SetObj(window_.BoardRoot());
    ASSERT_NE(anim.GetObj(), nullptr);
    window_.SetCurrentBoard(std::move(next), false);

    EXPECT_EQ(anim.GetObj(), nullptr);
    EXPECT_EQ(window_.BoardRoot(), added);
    EXPECT_EQ(window_.ShownPart(), added);
    EXPECT_TRUE(IsImageKind(added->Kind));
    EXPECT_EQ(engine.attached, added);
    EXPECT_EQ(engine.width, 320);
    EXPECT_EQ(engine.height, 240);
    // The undo history belongs to the old board's parts, so the swap clears it, and does so once.
    EXPECT_EQ(hub.undoCleared, 1);
    // A container that opened no file gives the board no path: saving asks for one.
    EXPECT_TRUE(DocumentPath.empty());
    EXPECT_EQ(window_.ApplicationTitle(), "新規作成 - Tallisk");
    window_.SetEngine(nullptr);
}

// Asked to restore the window, the new board's window is laid out anew as a framed window is: the
// board's size, in the middle of the work area, wherever the old window stood.
TEST_F(BoardOptionsWindowTest, ARestoredWindowIsPlacedAnewForTheNewBoard) {
    // Moves the window well away from the middle, so a window left where it stood would not pass.
    window_.move(3, 5);
    window_.SetCurrentBoard(test::WindowTestEnv::NewBoard(320, 240), true);
    EXPECT_FALSE(window_.isMaximized());
    const QRect work = window_.screen()->availableGeometry();
    const QRect outer = window_.frameGeometry();
    // size() leaves the frame out, so the client area matches the board, while the centring below
    // is measured with the frame.
    EXPECT_EQ(window_.size(), QSize(320, 240));
    // Halving an odd difference can put the centre off by one pixel.
    EXPECT_LE(std::abs(outer.center().x() - work.center().x()), 1) << outer.x() << " in " << work.width();
    EXPECT_LE(std::abs(outer.center().y() - work.center().y()), 1) << outer.y() << " in " << work.height();
}

// A client area of no width is given one column back before the view follows it; below 100
// pixels the title bar keeps only the system menu's buttons, from 100 on it has them all again.
TEST_F(BoardOptionsWindowTest, AResizeKeepsTheClientAreaAndTheTitleButtonsFitting) {
    // Qt holds back the resize event of a hidden widget until it is shown, so the event is sent by
    // hand to run the handler at once.
    const auto resized = [&](int width) {
        window_.resize(width, 100);
        QResizeEvent event(window_.size(), QSize());
        QApplication::sendEvent(&window_, &event);
    };
    resized(250);
    resized(0);
    // The window widens itself to 1, but the view still remembers 250: it does not follow until
    // the next resize event arrives with a usable width.
    EXPECT_EQ(window_.width(), 1);
    EXPECT_EQ(window_.View().KeptClientWidth, 250) << "the view took a client area of no width";
    // The resize that follows.
    resized(window_.width());
    EXPECT_EQ(window_.View().KeptClientWidth, 1);

    // 99 and 100 lie on either side of the limit. Going from 60 to 40 checks that narrow stays
    // narrow, and 250 that the buttons come back.
    const struct {
        int width;
        bool minMax;
    } cases[] = {{99, false}, {100, true}, {60, false}, {40, false}, {250, true}};
    for (const auto& c : cases) {
        resized(c.width);
        const Qt::WindowFlags flags = window_.windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.minMax) << c.width;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minMax) << c.width;
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << c.width;
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << c.width;
        EXPECT_EQ(window_.View().KeptClientWidth, c.width);
    }
}

TEST_F(BoardOptionsWindowTest, ClearingThePageForAReplacementIsOneUndoableImageChange) {
    HubSpy hub;
    platform::ServiceInstallations services;
    services.Install<TChangeHub>(hub);
    TObj& board = *window_.BoardRoot();
    TImg picture(200, 100);
    // A known fill, so the pixel reported as old can be told from the cleared one.
    picture.Fill(0xFF112233u);
    board.KindData->SetPageImage(0, picture, nullptr);
    TImg small(10, 10);
    TObj* snapshot = test::WindowTestEnv::AddPicture(board, "snap", small, 0, 0);
    // The two pictures differ only in name and this byte: the one with 7 leaves the page, the one
    // with 4 stays on it.
    snapshot->Settings.DragByte() = 7;
    TObj* movable = test::WindowTestEnv::AddPicture(board, "movable", small, 0, 0);
    movable->Settings.DragByte() = 4;
    // The setup may have marked the board already, so the flags start from zero and what is found
    // later comes from the clearing.
    board.DirtyFlags = 0;

    window_.ClearBoardPageForReplace();

    const auto onPage = [&](const TObj* part) {
        for (const auto& placement : board.PageList[0].Placements)
            if (placement && placement->Child == part) return true;
        return false;
    };
    EXPECT_FALSE(onPage(snapshot));
    EXPECT_TRUE(onPage(movable));
    EXPECT_EQ(hub.imagePart, &board);
    EXPECT_EQ(hub.imagePage, 0);
    EXPECT_EQ(hub.newPixel, 0u);
    // The hub receives the old picture along with the new one; undo needs it to bring the page
    // back.
    EXPECT_EQ(hub.oldPixel, 0xFF112233u);
    // Reads the page back from the board, since the hub's copy alone would not prove that the
    // stored image changed.
    const auto now = board.KindData->ReadPageImage(0, 200, 100);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->Row(1)[1], 0u);
    EXPECT_EQ(board.DirtyFlags, DirtyAll);
}

TEST_F(BoardOptionsWindowTest, TheBoardsOptionWordsBecomeWindowState) {
    // Bit 16 is fast drawing, 21 overlay, 28 no file drop and 29 the question on quitting. Bit 31
    // stays clear, so arithmetic errors are hidden.
    Header().SetBoardOptions((1u << 16) | (1u << 21) | (1u << 28) | (1u << 29));
    // Bits 20 to 23 of this word carry the hint level, here 3.
    Header().SetSaveOptions(3u << 20);
    Header().SetEditorFontSize(0);
    window_.ApplyBoardOptions();
    EXPECT_TRUE(FastDraw);
    EXPECT_TRUE(window_.ConfirmQuit);
    EXPECT_TRUE(window_.View().OverlayMode);
    EXPECT_FALSE(window_.FileDropAllowed());
    EXPECT_EQ(window_.BoardOptions().HintLevel, 3);
    EXPECT_TRUE(window_.BoardOptions().HideArithmeticErrors);
    EXPECT_EQ(window_.EditorFontSize(), 15);

    // The second round clears what the first one set. Applying must overwrite each setting and not
    // merely add to it, or a new board would inherit the options of the last.
    Header().SetBoardOptions(1u << 31);
    Header().SetEditorFontSize(12);
    window_.ApplyBoardOptions();
    EXPECT_FALSE(FastDraw);
    EXPECT_FALSE(window_.ConfirmQuit);
    EXPECT_FALSE(window_.View().OverlayMode);
    EXPECT_TRUE(window_.FileDropAllowed());
    EXPECT_FALSE(window_.BoardOptions().HideArithmeticErrors);
    EXPECT_EQ(window_.EditorFontSize(), 12);
}

TEST_F(BoardOptionsWindowTest, WithoutABoardNothingChanges) {
    TMainForRunF bare;
    // Decoding an empty option word would turn this off, so finding it still on shows that nothing
    // was applied.
    bare.ConfirmQuit = true;
    const QString before = bare.windowTitle();
    bare.ApplyBoardOptions();
    EXPECT_TRUE(bare.ConfirmQuit);
    bare.RebuildCaption();
    EXPECT_EQ(bare.windowTitle(), before);
    EXPECT_TRUE(bare.ApplicationTitle().empty());
    // The fixture's destructor does this only for window_, so the extra window needs it set here.
    bare.View().Closing = true;
}

TEST_F(BoardOptionsWindowTest, TheCaptionNamesTheBoardAndItsPage) {
    // Marks the caption as out of date, so the check below can see the rebuild take the mark away.
    window_.View().CaptionDirty = true;
    window_.RebuildCaption();
    EXPECT_FALSE(window_.CaptionDirty());
    EXPECT_EQ(window_.ApplicationTitle(), "lesson - Tallisk");
    EXPECT_EQ(window_.windowTitle().toStdString(), "lesson (0/1) ");
}

TEST_F(BoardOptionsWindowTest, ThePenTouchFlagKeepsWhatItIsGiven) {
    EXPECT_FALSE(window_.PenTouchFlag());
    window_.SetPenTouchFlag(true);
    EXPECT_TRUE(window_.PenTouchFlag());
    window_.SetPenTouchFlag(false);
    EXPECT_FALSE(window_.PenTouchFlag());
}

TEST_F(BoardOptionsWindowTest, AnEmptyTextMaskMeasuresOneBlank) {
    std::int32_t blankWidth = 0, blankHeight = 0;
    // The size of a blank depends on the font, so it is measured here rather than written as a
    // number.
    const auto blank = RenderTextMask(" ", 20, blankWidth, blankHeight);
    std::int32_t width = 0, height = 0;
    const std::uint32_t* mask = window_.MakeTextMask("", 20, width, height);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(width, blankWidth);
    EXPECT_EQ(height, blankHeight);
    EXPECT_GT(width, 0);
    // A blank leaves no ink, so the mask has a size but each of its pixels is zero.
    for (std::int32_t i = 0; i < width * height; ++i) EXPECT_EQ(mask[i], 0u);
}

TEST_F(BoardOptionsWindowTest, ATextMaskIsInkOnlyAndFullCoverageIs254) {
    std::int32_t width = 0, height = 0;
    // The solid square is there to give fully covered pixels; thin strokes alone might not reach
    // the top value.
    const std::uint32_t* mask = window_.MakeTextMask("■W", 24, width, height);
    ASSERT_NE(mask, nullptr);
    ASSERT_GT(width, 0);
    std::uint32_t most = 0;
    for (std::int32_t i = 0; i < width * height; ++i) {
        // The coverage lies in the top byte alone; the colour bits stay empty.
        EXPECT_EQ(mask[i] & 0xFFFFFFu, 0u);
        most = std::max(most, mask[i] >> 24);
    }
    // Each of the two source rows adds at most 510 >> 2 = 127, so full coverage is 254.
    EXPECT_EQ(most, 254u);
}

// A board's option word 1 names the error display and the password for the engine's settings.
TEST_F(BoardOptionsWindowTest, TheBoardsOptionsReachTheEnginesSettings) {
    TQzExeDM engine;
    TQzExeLink link(engine);
    // Bit 30 hides run errors and bit 24 asks for the password. Bit 31 is clear, which hides
    // calculation errors as well.
    link.TakeBoardOptions((1u << 30) | (1u << 24), 3);
    EXPECT_TRUE(engine.Settings.HideRunErrors);
    EXPECT_TRUE(engine.Settings.HideCalcErrors);
    EXPECT_TRUE(engine.Settings.UsePassword);
    EXPECT_EQ(engine.Settings.HintLevel, 3);

    // With only bit 31 set, everything the first call turned on goes off again, so the link
    // replaces the settings on each call.
    link.TakeBoardOptions(1u << 31, 0);
    EXPECT_FALSE(engine.Settings.HideRunErrors);
    EXPECT_FALSE(engine.Settings.HideCalcErrors);
    EXPECT_FALSE(engine.Settings.UsePassword);
    EXPECT_EQ(engine.Settings.HintLevel, 0);
}

}  // namespace
}  // namespace tallisk
