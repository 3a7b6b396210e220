// New boards at start-up: their size from the monitor and from the "*****" request.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "container/PFile.h"
#include "files/Folders.h"
#include "mainwindow/StartupChoice.h"

namespace tallisk {
namespace {

// One row of the size table: the monitor's width and height go in, and the board size that must
// come out stands behind them.
struct SizeCase {
    std::int32_t monitorWidth, monitorHeight, width, height;
};

// Both sides are divided by the same whole number, the smallest that makes the board fit, and
// fractions are dropped. 5120 x 2880 halved is 2560 x 1440, still too wide, so it is divided by 3:
// 1706 x 960. A width of 2048 is kept while 2049 is already halved to 1024, which fixes the limit
// exactly. A monitor of 0 x 0 gives 800 x 600 instead of an empty board.
TEST(StartupChoice, ANewBoardTakesTheMonitorSizeDividedUntilItFits) {
    const SizeCase cases[] = {
        {1920, 1080, 1920, 1080}, {3840, 2160, 1920, 1080}, {5120, 2880, 1706, 960},
        {2048, 2048, 2048, 2048}, {2049, 600, 1024, 300},   {0, 0, 800, 600},
    };
    for (const SizeCase& c : cases) {
        std::int32_t w = 0, h = 0;
        NewBoardSizeFor(c.monitorWidth, c.monitorHeight, w, h);
        EXPECT_EQ(w, c.width) << c.monitorWidth << " x " << c.monitorHeight;
        EXPECT_EQ(h, c.height) << c.monitorWidth << " x " << c.monitorHeight;
    }
}

// The request is found in the whole command line, behind the quoted program path. The title is
// everything after the second number, so its own blank stays in it.
TEST(StartupChoice, TheNewBoardRequestCarriesSizeAndTitle) {
    TNewBoardRequest r = ParseNewBoardRequest("\"/opt/tallisk\" ***** 1024 768 算数 第2回");
    EXPECT_EQ(r.Width, 1024);
    EXPECT_EQ(r.Height, 768);
    EXPECT_EQ(r.Title, "算数 第2回");

    r = ParseNewBoardRequest("\"/opt/tallisk\" ***** 1024");
    EXPECT_EQ(r.Width, 0) << "one number alone gives no size";
    EXPECT_EQ(r.Height, 0);

    // Four asterisks without numbers are still a request, but one with size 0 and no title. Three
    // asterisks are an ordinary argument.
    r = ParseNewBoardRequest("\"/opt/tallisk\" ****");
    EXPECT_EQ(r.Width, 0);
    EXPECT_EQ(r.Title, "");
    EXPECT_TRUE(IsNewBoardToken("****"));
    EXPECT_TRUE(IsNewBoardToken("*****"));
    EXPECT_FALSE(IsNewBoardToken("***"));
}

TEST(StartupChoice, HelperInstancesAreKnownByTheirFirstOption) {
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /*1"), 1);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /*2 camera 5"), 2);
    EXPECT_EQ(HelperInstanceKind("tallisk /*"), 0);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /home/u/lesson.jpeg /*1"), -1);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\""), -1);
    // Only the first argument counts.
    EXPECT_EQ(HelperInstanceKind("tallisk /W2 /*1"), -1);
    // The camera server reads the text behind its mark.
    EXPECT_EQ(HelperInstanceText("\"/opt/tallisk/tallisk\" /*2 \"77,0,640,480,10\""), " \"77,0,640,480,10\"");
    // The text is empty both when nothing follows the mark and when the mark is not the first
    // argument. Only HelperInstanceKind tells the two apart. Where there is text, its leading
    // blank and its quotes are kept for the reader to handle.
    EXPECT_EQ(HelperInstanceText("\"/opt/tallisk/tallisk\" /*2"), "");
    EXPECT_EQ(HelperInstanceText("\"/opt/tallisk/tallisk\" lesson.jpeg /*2 1,0,1,1,10"), "");
}

// A number behind the last colon of the part path is the asking window, and the colons before it
// belong to the name: "Start:C:77" ends the name at "Start:C" and gives 77. "Board/A:B" has no
// number there, so the name stays whole and the parent is 0. Colons inside the quoted file path do
// not count.
TEST(StartupChoice, ALinkEditNamesThePartAndTheAskingWindow) {
    struct Case {
        const char* line;
        const char* name;
        std::int64_t parent;
    };
    const Case cases[] = {
        {"tallisk a.bhn /EditLink*Board/Link1:123456", "Board/Link1", 123456},
        {"tallisk /EditLink*Part", "Part", 0},
        // A part path holding colons and blanks, then the quoted part file.
        {"tallisk /EditLink*Lesson/12:30 Start:C:77 \"/tmp/x:y.bhn\"", "Lesson/12:30 Start:C", 77},
        {"tallisk /EditLink*Board/A:B \"/tmp/a.bhn\"", "Board/A:B", 0},
    };
    for (const Case& c : cases) {
        const auto request = ParseLinkEditRequest(c.line);
        // The result is optional and is read through a pointer below, so a line that does not
        // parse must end the test here.
        ASSERT_TRUE(request) << c.line;
        EXPECT_EQ(request->Name, c.name) << c.line;
        EXPECT_EQ(request->Parent, c.parent) << c.line;
    }
    // Without the asterisk and a name there is no request at all, rather than one with an empty
    // name.
    EXPECT_FALSE(ParseLinkEditRequest("tallisk a.bhn /EditLink"));
}

// The first two paths go in, the last two must come out. The file's kind decides which of the two
// it ends up in.
struct PathCase {
    const char* document;
    const char* settings;
    const char* target;  // what the shortcut points at; null when it cannot be read
    const char* resultDocument;
    const char* resultSettings;
};

// A shortcut is followed from either path, whatever the case of its ending, and its target is
// sorted by what it is. In the second row the document points at a .qzs file, so the settings path
// takes it and the document becomes empty; the third row goes the other way. A shortcut that
// cannot be read stays as it was.
TEST(StartupChoice, ShortcutsAndSharedPageFilesChooseTheStartPaths) {
    const PathCase cases[] = {
        {"/d/lesson.lnk", "", "/d/lesson.jpeg", "/d/lesson.jpeg", ""},
        {"/d/mode.LNK", "", "/s/設定/mode.qzs", "", "/s/設定/mode.qzs"},
        {"", "/d/x.lnk", "/d/board.jpeg", "/d/board.jpeg", ""},
        {"/d/broken.lnk", "", nullptr, "/d/broken.lnk", ""},
        {"/d/page.qzn", "/s/a.qzs", nullptr, "/d/page.qzn", "/s/a.qzs"},
        {"/d/page.qzn", "", nullptr, "/d/page.qzn", ""},
        {"/d/lesson.jpeg", "", nullptr, "/d/lesson.jpeg", ""},
    };
    for (const PathCase& c : cases) {
        TStartPaths paths{c.document, c.settings};
        // Takes the place of reading a real shortcut file. It ignores the path it is asked for and
        // gives the row's target. The null check comes first because a std::string must not be
        // built from a null pointer.
        ResolveStartPaths(paths, [&](const std::string&) -> std::optional<std::string> {
            if (!c.target) return std::nullopt;
            return std::string(c.target);
        });
        EXPECT_EQ(paths.Document, c.resultDocument) << c.document << " | " << c.settings;
        EXPECT_EQ(paths.Settings, c.resultSettings) << c.document << " | " << c.settings;
    }
}

// Without a settings file the base is the Tallisk folder under the documents. A settings file
// inside a 設定 folder gives the folder above it, and one anywhere else gives the folder it lies in.
TEST(StartupChoice, TheDocumentsFolderFollowsTheSettingsFile) {
    EXPECT_EQ(ProgramBaseFolder("", "/home/u/Documents"), "/home/u/Documents/Tallisk");
    EXPECT_EQ(ProgramBaseFolder("/w/Tallisk/設定/標準設定.qzs", "/home/u/Documents"), "/w/Tallisk");
    EXPECT_EQ(ProgramBaseFolder("/w/mine/a.qzs", "/home/u/Documents"), "/w/mine");
}

// The stored edges are parts of 65536. On an 800 x 600 view 16384 is a quarter, giving left 200
// and top 150, and 49152 is three quarters, giving right 600 and bottom 450. The full rectangle is
// no zoom and gives nothing, as does a view without width.
TEST(StartupChoice, AStoredZoomIsTheFractionsOfTheViewImage) {
    EXPECT_FALSE(StoredZoomRect({0, 0, 65536, 65536}, 800, 600));
    const auto half = StoredZoomRect({16384, 16384, 49152, 49152}, 800, 600);
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, (IntRect{200, 150, 600, 450}));
    EXPECT_FALSE(StoredZoomRect({16384, 16384, 49152, 49152}, 0, 600));
}

constexpr std::uint32_t kRuntimeOnly = 1u << 27;

struct ModesCase {
    const char* what;
    std::uint32_t options;
    const char* program;
    TStartModes modes;
};

// A board saved as a program runs runtime-only with option bit 27 and with its drawing tools
// otherwise; the program's name decides for boards it did not carry.
TEST(StartupChoice, TheModesFollowTheProgramBoardsOptionAndTheProgramsName) {
    // The modes come from the board's option first and are then adjusted to the program's name.
    // The third row sets every bit except the runtime-only one, to show that no other option has
    // an influence. The last row shows that the runtime-only result holds under the editing
    // program's name too.
    const ModesCase cases[] = {
        {"program board", 0, "/w/lesson.exe", {true, true, false}},
        {"runtime-only program board", kRuntimeOnly, "/w/lesson.exe", {false, false, true}},
        {"other options alone", ~kRuntimeOnly, "/w/Lesson.EXE", {true, true, false}},
        {"program board in the editing program", kRuntimeOnly, "/opt/tallisk/TALLISK", {false, false, true}},
    };
    for (const ModesCase& c : cases)
        EXPECT_EQ(ModesUnderProgramName(ModesForProgramBoard(c.options), IsEditingProgram(c.program)),
                  c.modes)
            << c.what;

    const TStartModes editing{};
    EXPECT_EQ(ModesUnderProgramName(editing, true), (TStartModes{true, false, false}));
    EXPECT_EQ(ModesUnderProgramName(editing, false), (TStartModes{true, true, false}))
        << "a board opened by a program of another name";
    // Under another name the first flag decides which one is added: when it is set the second is
    // turned on, as above, and when it is clear the third is.
    EXPECT_EQ(ModesUnderProgramName({false, false, false}, false), (TStartModes{false, false, true}));
    EXPECT_TRUE(IsEditingProgram("/opt/tallisk/tallisk"));
    // The whole file name has to match: a longer name or an added ending makes it another program.
    EXPECT_FALSE(IsEditingProgram("/opt/tallisk/tallisk-player"));
    EXPECT_FALSE(IsEditingProgram("/home/u/tallisk.exe"));
}

// The first argument says that the file could only be read, the second that the board is the
// program's own. A file that is not held back keeps its path; otherwise the own board and the
// standalone modes must come together.
TEST(StartupChoice, OnlyAStandaloneProgramsOwnBoardKeepsAFileThatCouldOnlyBeRead) {
    const TStartModes standalone{true, true, false};
    const TStartModes runtimeOnly{false, false, true};
    EXPECT_TRUE(KeepsDocumentPath(false, false, TStartModes{}));
    EXPECT_FALSE(KeepsDocumentPath(true, false, TStartModes{})) << "another program's board opened as a file";
    EXPECT_FALSE(KeepsDocumentPath(true, false, standalone)) << "a held board in a standalone program";
    EXPECT_TRUE(KeepsDocumentPath(true, true, standalone)) << "its saves go to the update board";
    EXPECT_FALSE(KeepsDocumentPath(true, true, runtimeOnly));
}

// The version is spelled out in both captions, so a changed version number has to be changed here
// as well.
TEST(StartupChoice, TheMainDialogsCaptionNamesAStandaloneProgram) {
    EXPECT_EQ(MainDialogCaption(false), "Tallisk 13.2.8");
    EXPECT_EQ(MainDialogCaption(true), "Tallisk 13.2.8 (実行形式)");
}

// What lies at the update board's path before the start: no file, a board that opens, or a file
// without a board in it.
enum class UpdateFile { None, Board, Unreadable };

struct ProgramBoardCase {
    const char* what;
    std::uint32_t options;
    UpdateFile update;
    const char* startsWith;  // the name of the board that runs
    TStartModes modes;
    bool skipped;  // the unreadable update board was reported
};

// The update board is looked for beside the program, under the program's name without its ending
// plus "_update.jpeg": lesson.exe leads to lesson_update.jpeg.
TEST(StartupChoice, AStandaloneProgramStartsWithItsUpdateBoardWhenThatOpens) {
    const ProgramBoardCase cases[] = {
        {"no update board", 0, UpdateFile::None, "own", {true, true, false}, false},
        {"update board", 0, UpdateFile::Board, "update", {true, true, false}, false},
        {"unreadable update board", 0, UpdateFile::Unreadable, "own", {true, true, false}, true},
        {"runtime-only board ignores it",
         kRuntimeOnly,
         UpdateFile::Board,
         "own",
         {false, false, true},
         false},
    };
    for (const ProgramBoardCase& c : cases) {
        // Each case has its own environment, so messages of an earlier case cannot be taken for
        // its own. It is declared before the boards and is therefore destroyed after them.
        test::WindowTestEnv env;
        const std::string program = env.Folder() + "/lesson.exe";
        const std::string update = env.Folder() + "/lesson_update.jpeg";
        if (c.update == UpdateFile::Board) {
            auto saved = test::WindowTestEnv::NewBoard(40, 30);
            // The two boards differ by name, which is how the test sees later which of them was
            // started.
            saved->Name = "update";
            ASSERT_EQ(saved->SaveAsImageBoard(update), 0) << c.what;
        } else if (c.update == UpdateFile::Unreadable) {
            ASSERT_TRUE(platform::WriteFileAtomically(update, "no board in here")) << c.what;
        }
        auto own = test::WindowTestEnv::NewBoard(40, 30);
        own->Name = "own";
        // The options are set on the carried board only, before it is handed over, since they
        // decide whether an update board is considered at all.
        own->PFile->Header.SetBoardOptions(c.options);

        TStartModes modes{};
        // The carried board is given away here and must not be used afterwards. The caller owns
        // whichever board comes back, and the modes are filled in through the last argument.
        const std::unique_ptr<TObj> started = StartProgramBoard(std::move(own), program, modes);
        ASSERT_NE(started, nullptr) << c.what;
        EXPECT_EQ(started->Name, c.startsWith) << c.what;
        EXPECT_EQ(modes, c.modes) << c.what;
        const std::vector<std::string> texts = env.ui.boxes.Texts();
        const std::string skipped = "部品ファイルの読込が出来ません。読込をスキップします。\r\r" + update;
        // Comparing with the expected flag checks both directions: the message must appear for the
        // unreadable file and must not appear in the other cases. The empty check guards the call
        // of back().
        EXPECT_EQ(!texts.empty() && texts.back() == skipped, c.skipped) << c.what;
        // Starting never removes the update file, not even one that could not be read.
        EXPECT_TRUE(platform::FileExists(update) || c.update == UpdateFile::None) << c.what;
    }
}

}  // namespace
}  // namespace tallisk
