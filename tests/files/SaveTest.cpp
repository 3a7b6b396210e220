/*
 * Saves boards through SaveBoard, SaveBoardAs and SaveStandaloneExe and checks where the result
 * lands. A test sets documentPath, queues the dialog and message box answers it needs, makes the
 * call, then compares the returned path, documentPath and the files on disk, often by opening the
 * written board again. The save context points at the fixture's board and documentPath, so
 * changing those steers the next save. Answers have to be queued before the call, since a dialog
 * without one counts as cancelled. Media exporters and the program writer are swapped in by
 * objects that register themselves while they live.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "FilesTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "files/Import.h"
#include "files/Save.h"
#include "platform/headless/HeadlessFileDialogs.h"

namespace tallisk::test {
namespace {

class SaveTest : public FilesEnv {
protected:
    SaveTest() {
        // The discarded pointer is not a leak: the parent board keeps the part, which is how
        // FindChildByPath finds it later.
        new TObj(board.get(), "Inner", KindControl, 0x8000);
        context.Board = board.get();
        context.DocumentPath = &documentPath;
    }
    std::string Bytes(const std::string& path) { return platform::ReadWholeFile(path); }
    // The board stored at `path`, opened by the product's own opener, holds the part "Inner".
    static bool OpensWithInner(const std::string& path) {
        TObj opened(path);
        // Kind stays 0 when the file could not be opened as a board, so it is tested before the
        // search. `opened` closes its file on return.
        return opened.Kind != 0 && opened.FindChildByPath("Inner") != nullptr;
    }

    std::unique_ptr<TObj> board = NewBoard(64, 48);
    std::string documentPath;
    TSaveContext context;
    platform::HeadlessFileDialogs dialogs;
};

// The unnumbered name and 1 to 5 are taken, so 6 is next. Filling up to 99 shows that the number
// may grow to three digits.
TEST_F(SaveTest, ErrorCopyTakesTheNextFreeNameAndNeverOverwrites) {
    const std::string path = folder + "/x.jpeg";
    ASSERT_TRUE(platform::WriteFileAtomically(folder + "/x_error.jpeg", "0"));
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(platform::WriteFileAtomically(folder + "/x_error" + std::to_string(n) + ".jpeg", "n"));
    EXPECT_EQ(ErrorCopyName(path), folder + "/x_error6.jpeg");
    for (int n = 6; n <= 99; ++n)
        ASSERT_TRUE(platform::WriteFileAtomically(folder + "/x_error" + std::to_string(n) + ".jpeg", "n"));
    EXPECT_EQ(ErrorCopyName(path), folder + "/x_error100.jpeg");
}

struct FilterCase {
    const char* filter;
    // Counted from 1, as the cases below show.
    std::int32_t index;
    const char* extension;
};
class DefaultExtension : public ::testing::TestWithParam<FilterCase> {};
TEST_P(DefaultExtension, IsThePatternsFirstExtension) {
    EXPECT_EQ(DefaultExtensionForFilter(GetParam().filter, GetParam().index), GetParam().extension);
}
constexpr const char* BoardFilter =
    "JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|PNG画像ﾌｧｲﾙ(*.png)|*.png|古いバージョン用(12.10)用JPEG部品ﾌｧｲﾙ "
    "(*.jpeg)|*.jpeg|";
// The text is split at the bars into label and pattern pairs. Index 3 therefore takes the sixth
// piece, "*.jpeg", although its label also contains dots, as in "(12.10)". Index 4 lies past the
// last pair and gives an empty string, as does "*", which has no extension; "*.gif;*.bmp" gives
// its first one.
INSTANTIATE_TEST_SUITE_P(
    Filters, DefaultExtension,
    ::testing::Values(FilterCase{BoardFilter, 1, ".jpeg"}, FilterCase{BoardFilter, 2, ".png"},
                      FilterCase{BoardFilter, 3, ".jpeg"}, FilterCase{BoardFilter, 4, ""},
                      FilterCase{"画像|*.gif;*.bmp", 1, ".gif"}, FilterCase{"すべて|*", 1, ""}));

TEST_F(SaveTest, RecordFileIsSavedOverItselfWithoutADialog) {
    documentPath = folder + "/rec.qzr";
    EXPECT_EQ(SaveBoard(context), documentPath);
    EXPECT_TRUE(dialogs.asked.empty());
    board.reset();  // the saved board keeps its file open and locked until it is closed
    EXPECT_TRUE(OpensWithInner(documentPath));
}

TEST_F(SaveTest, FailedRecordFileWriteIsNotReportedAsSaved) {
    // The folder "missing" is not created, so the write must fail, and an empty string is how
    // SaveBoard reports that.
    documentPath = folder + "/missing/rec.qzr";
    EXPECT_EQ(SaveBoard(context), "");
}

TEST_F(SaveTest, BoardWithoutAFileAsksForANameAndTakesIt) {
    // The answer has no extension, so the save has to add ".jpeg" itself.
    dialogs.answers.push_back({folder + "/lesson"});
    const std::string saved = SaveBoard(context);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Title, "保存");
    EXPECT_EQ(dialogs.asked[0].FileName.rfind("board_", 0), 0u);
    EXPECT_EQ(saved, folder + "/lesson.jpeg");
    EXPECT_EQ(documentPath, saved);
    const std::string bytes = Bytes(saved);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xD8", 2));  // a picture viewer sees a JPEG
    EXPECT_TRUE(OpensWithInner(saved));
}

// A board that keeps the name every new board has ("_0") is offered under its file's name, or as
// "新規作成" without a file, as the window's title calls it.
TEST_F(SaveTest, TheNameOfferedForABoardWithoutANameOfItsOwnIsItsFilesName) {
    struct Case {
        const char* boardName;
        std::string documentPath;
        const char* offered;  // the start of the name offered
    };
    // The character after each name belongs to the check: "photo " with its space fails if
    // "photo.png" is offered with its extension. The last row shows that a board's own name wins
    // over its file's name.
    const Case cases[] = {
        {"_0", "", "新規作成_"},
        {"", "", "新規作成_"},
        {"_0", folder + "/photo.png", "photo "},
        {"授業", folder + "/photo.png", "授業 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        board->Name = c.boardName;
        documentPath = c.documentPath;
        dialogs.asked.clear();
        // A board without a file makes SaveBoard ask by itself. With a .png document SaveBoard
        // would go straight to the image export without a dialog, so SaveBoardAs is used to get
        // one. No answers are queued, so each round is cancelled and writes nothing.
        if (documentPath.empty())
            SaveBoard(context);
        else
            SaveBoardAs(context, SaveTypeBoard, nullptr);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].FileName.rfind(c.offered, 0), 0u) << dialogs.asked[0].FileName;
    }
}

TEST_F(SaveTest, CancelledDialogSavesNothing) {
    EXPECT_EQ(SaveBoard(context), "");
    EXPECT_EQ(documentPath, "");
}

TEST_F(SaveTest, SaveAsWithAnotherExtensionWritesAJpegBoard) {
    // The foreign extension is replaced, not added to: "a.bmp" becomes "a.jpeg", not "a.bmp.jpeg".
    dialogs.answers.push_back({folder + "/a.bmp"});
    EXPECT_EQ(SaveBoardAs(context, SaveTypeBoard, nullptr), folder + "/a.jpeg");
    EXPECT_EQ(documentPath, folder + "/a.jpeg");
    EXPECT_TRUE(OpensWithInner(folder + "/a.jpeg"));
    EXPECT_FALSE(platform::FileExists(folder + "/a.bmp"));
}

// The board's file is deleted or renamed while the board is open (another window of the desktop's
// file browser, a tidying script).  Saving must put the board at its path again, not into the
// file that is gone from there.
TEST_F(SaveTest, ABoardWhoseFileWentAwayWhileOpenIsSavedAtItsPathAgain) {
    const std::string path = folder + "/lesson.jpeg";
    const std::string moved = folder + "/moved.jpeg";
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renamed" : "deleted");
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
        auto opened = std::make_unique<TObj>(path);
        ASSERT_NE(opened->Kind, 0);
        // Taken before the file is moved, to prove at the end that the moved file was left as it
        // was.
        const std::string before = Bytes(path);
        // This part exists just in the open board, so finding it in the file later proves that the
        // new save arrived there.
        new TObj(opened.get(), "Added", KindControl, 0x8000);
        if (rename) {
            // On POSIX systems an open handle follows the renamed file, so a save that wrote
            // through it would change moved.jpeg and leave nothing at the board's path.
            ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
        } else {
            ASSERT_TRUE(platform::RemoveFile(path));
        }
        context.Board = opened.get();
        documentPath = path;
        EXPECT_EQ(SaveBoard(context), path);
        // The open board holds its file locked, so it has to be closed before the path is opened
        // again.
        opened.reset();
        TObj saved(path);
        ASSERT_NE(saved.Kind, 0) << "nothing that opens is at the board's path";
        EXPECT_NE(saved.FindChildByPath("Added"), nullptr) << "the change did not reach the board's path";
        if (rename) {
            EXPECT_EQ(Bytes(moved), before) << "the renamed file was written instead";
        }
        // `opened` is gone by now; without this the context would keep a dangling pointer.
        context.Board = board.get();
    }
}

// Save under a new name onto a file that cannot be written: the board keeps its former name, so
// that the next overwrite save does not go to the file chosen (another copy's board, say).
TEST_F(SaveTest, AFailedSaveAsLeavesTheBoardUnderItsFormerName) {
    const std::string former = folder + "/former.jpeg";
    const std::string held = folder + "/held.jpeg";
    ASSERT_EQ(board->SaveAsImageBoard(held), 0);
    const std::string heldBytes = Bytes(held);
    // Another running copy has that board open for writing.
    const platform::File holder = platform::File::Open(
        held, platform::Access::ReadWrite, platform::ShareMode::Read, platform::Disposition::OpenExisting);
    ASSERT_TRUE(holder.IsOpen());
    // Three ways to fail: a locked file, and a folder that does not exist for both a JPEG board
    // and a record file.
    for (const std::string& chosen : {held, folder + "/gone/new.jpeg", folder + "/gone/new.qzr"}) {
        SCOPED_TRACE(chosen);
        documentPath = former;
        dialogs.answers.push_back({chosen});
        SaveBoardAs(context, SaveTypeBoard, nullptr);
        EXPECT_EQ(documentPath, former);
    }
    EXPECT_EQ(Bytes(held), heldBytes);
}

TEST_F(SaveTest, OlderLayoutEntryWritesABoardTheOpenerStillReads) {
    dialogs.answers.push_back({folder + "/old.jpeg"});
    // Picks the dialog's file type entry, counted from 1.
    dialogs.filterAnswers.push_back(3);
    EXPECT_EQ(SaveBoardAs(context, SaveTypeBoard, nullptr), folder + "/old.jpeg");
    EXPECT_TRUE(OpensWithInner(folder + "/old.jpeg"));
    EXPECT_EQ(Bytes(folder + "/old.jpeg").substr(0, 2), std::string("\xFF\xD8", 2));
}

TEST_F(SaveTest, SaveAsPngWritesThePageOnly) {
    dialogs.answers.push_back({folder + "/page"});
    // The second entry is PNG, and as the answer has no extension, the chosen entry supplies
    // ".png".
    dialogs.filterAnswers.push_back(2);
    EXPECT_EQ(SaveBoardAs(context, SaveTypeBoard, nullptr), folder + "/page.png");
    // A PNG file starts with the byte 0x89, and the three letters follow it.
    EXPECT_EQ(Bytes(folder + "/page.png").substr(1, 3), "PNG");
    // A picture of the page is not the board's file, so the document path stays empty.
    EXPECT_EQ(documentPath, "");
}

TEST_F(SaveTest, PartSavedAsItsOwnBoardLeavesTheDocumentPath) {
    documentPath = folder + "/main.jpeg";
    dialogs.answers.push_back({folder + "/part.jpeg"});
    TObj* inner = board->FindChildByPath("Inner");
    // The part becomes the board of the new file, so what was "Inner/Deep" here is found there as
    // plain "Deep".
    new TObj(inner, "Deep", KindControl, 0x8000);
    EXPECT_EQ(SaveBoardAs(context, SaveTypeBoard, inner), folder + "/part.jpeg");
    EXPECT_EQ(documentPath, folder + "/main.jpeg");
    EXPECT_EQ(dialogs.asked[0].Title, "部品保存");
    TObj opened(folder + "/part.jpeg");
    EXPECT_NE(opened.FindChildByPath("Deep"), nullptr);
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// Puts itself into the export slot when built and empties the slot when destroyed, so its scope
// decides from which line on an exporter is available. It notes each request as path, kind and
// part name, and reports success without writing a file. Two at once would not work: the first one
// destroyed clears the slot for both.
class RecordedExports final : public TMediaExportServicesNone {
public:
    RecordedExports() { platform::SlotOf<TMediaExportServices>().installed = this; }
    ~RecordedExports() override { platform::SlotOf<TMediaExportServices>().installed = nullptr; }
    Result Export(const std::string& path, TObj& part, bool movie) override {
        asked.push_back(path + (movie ? " movie " : " images ") + part.Name);
        return Result::Saved;
    }
    std::vector<std::string> asked;
};

// SaveTest already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second test base.
class PictureSave : public SaveTest, public ::testing::WithParamInterface<std::int32_t> {};

// Pictures and movies go to the media subsystem's export with the chosen name; without that
// subsystem the user is told that nothing was written.
TEST_P(PictureSave, GoesToTheExportOrSaysItIsNotAvailable) {
    const bool movie = GetParam() == SaveTypeMovie;
    const std::string path = folder + (movie ? "/clip.avi" : "/page.gif");
    dialogs.answers.push_back({path});
    // No exporter is installed yet. The chosen path is returned all the same, so the message box
    // and the absent file are what show that nothing was written.
    EXPECT_EQ(SaveBoardAs(context, GetParam(), board.get()), path);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].text, std::string(movie ? "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ" : "画像ﾌｧｲﾙ") +
                                            "の保存は、この環境ではまだ使用出来ません。\r" + path);
    EXPECT_EQ(dialogs.asked.back().Title.rfind(movie ? "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ保存 - " : "画像保存 - ", 0),
              0u);
    EXPECT_FALSE(platform::FileExists(path));

    RecordedExports exports;
    dialogs.answers.push_back({path});
    SaveBoardAs(context, GetParam(), board.get());
    EXPECT_EQ(exports.asked, std::vector<std::string>{path + (movie ? " movie " : " images ") + "board"});
    // Still the one box from the first half: with an exporter installed no further message
    // appears.
    EXPECT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_TRUE(documentPath.empty());  // the board keeps its own file
}
INSTANTIATE_TEST_SUITE_P(Types, PictureSave, ::testing::Values(SaveTypeImages, SaveTypeMovie));

// "WMVﾌｧｲﾙで動画保存" decides which movie file the save dialog offers.
TEST_F(SaveTest, TheMovieSaveOffersWmvOrAviAsTheSettingSays) {
    // The engine is not passed to the save, which has to find its Settings by itself, so it must
    // exist before SaveBoardAs is called.
    TQzExeDM engine;
    RecordedExports exports;
    for (const bool avi : {false, true}) {
        // The two values differ in bit 0x20 alone (0x30 = 0x10 + 0x20): set, the dialog offers
        // AVI; clear, WMV.
        engine.Settings.MediaFlags = static_cast<std::uint8_t>(avi ? 0x30 : 0x10);
        dialogs.answers.push_back({folder + "/clip"});
        SaveBoardAs(context, SaveTypeMovie, board.get());
        const std::string& filter = dialogs.asked.back().Filter;
        // Compares just the start of the filter, so entries after the first two may change freely.
        EXPECT_EQ(filter.rfind(avi ? "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ (*.avi,*.gif,*.qzr)|*.avi;*.gif;*.qzr|動画ﾌｧｲﾙ (*.avi)|*.avi|"
                                   : "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ (*.wmv,*.gif,*.qzr)|*.wmv;*.gif;*.qzr|動画ﾌｧｲﾙ (*.wmv)|*.wmv|",
                              0),
                  0u)
            << filter;
    }
}

// The document's .png extension alone sends an overwrite save to the exporter as "images", without
// a dialog.
TEST_F(SaveTest, OverwriteSaveOfAPictureDocumentGoesToTheImageExport) {
    documentPath = folder + "/page.png";
    RecordedExports exports;
    EXPECT_EQ(SaveBoard(context), documentPath);
    EXPECT_EQ(exports.asked, std::vector<std::string>{documentPath + " images board"});
    EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// Bit 27 of the board options: set on the board in the last test and expected to be missing from
// the written program.
constexpr std::uint32_t kRuntimeOnly = 1u << 27;

// A board saved as a standalone program: the program it copies is a small stand-in in the test's
// folder, so the written file is that stand-in followed by the board.
class StandaloneSave : public SaveTest {
protected:
    // While installed, it names a small script in the test's folder as the running program, so a
    // save copies that and not the test binary. It has to outlive the saves that use it.
    class StandInPlayer final : public TProgramWriterServicesNone {
    public:
        explicit StandInPlayer(std::string folder) : folder_(std::move(folder)) {
            InstallProgramWriterServices(this);
        }
        ~StandInPlayer() override { InstallProgramWriterServices(nullptr); }
        std::string RunningProgramPath() override { return folder_ + "/" + FullProgramName; }
        std::string ProgramFolder() override { return folder_; }

    private:
        std::string folder_;
    };

    StandaloneSave() {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow. The player is already installed here, but the script is
        // needed only once a save runs.
        EXPECT_TRUE(platform::WriteFileAtomically(folder + "/" + FullProgramName, "#!/bin/false\n"));
    }
    // The mode is a global, so it is reset here even when a failed ASSERT leaves a test early;
    // otherwise later tests would run as a standalone program.
    ~StandaloneSave() override { StandaloneProgramMode = false; }

    // Built from the base fixture's folder, which exists by then, and destroyed before it.
    StandInPlayer player{folder};
};

struct OverwriteCase {
    const char* what;
    const char* document;  // beside the test's folder; empty for a board without a file
    const char* written;   // empty: refused
    // The default lets rows that need no file beforehand leave this out.
    enum { None, Program, Plain } made = None;  // what lies at the document beforehand
};

// A standalone program never writes over a JPEG board nor over its own program: the program's
// board goes to the update board beside it, and every other document is refused.
TEST_F(StandaloneSave, OverwriteSaveGoesOnlyToTheProgramsUpdateBoard) {
    // "/lesson" and "/notes" both lack an ending, so what the file holds must decide: the real
    // program gets an update board, the plain text is refused. "/lesson.exe" is accepted by its
    // ending, as no such file exists.
    const OverwriteCase cases[] = {
        {"the program's own board", "/lesson.exe", "/lesson_update.jpeg"},
        {"the program's own board, named without an ending", "/lesson", "/lesson_update.jpeg",
         OverwriteCase::Program},
        {"a file without an ending that is no program", "/notes", "", OverwriteCase::Plain},
        {"a JPEG board", "/lesson.jpeg", ""},
        {"a JPG board", "/old.jpg", ""},
        {"a part file", "/part.bhn", ""},
        {"a board never saved", "", ""},
    };
    for (const OverwriteCase& c : cases) {
        // The mode is off while the program is prepared and goes on just before the save under
        // test.
        StandaloneProgramMode = false;
        if (c.made == OverwriteCase::Program) {
            ASSERT_EQ(SaveStandaloneExe(context, folder + c.document), 0) << c.what;
        } else if (c.made == OverwriteCase::Plain) {
            ASSERT_TRUE(platform::WriteFileAtomically(folder + c.document, "notes\n")) << c.what;
        }
        StandaloneProgramMode = true;
        // Removes the update board of an earlier row, so the check below opens what this row
        // wrote. The result is ignored because there may be none.
        platform::RemoveFile(folder + "/lesson_update.jpeg");
        documentPath = *c.document ? folder + c.document : std::string();
        const std::string before = documentPath;
        const std::string saved = SaveBoard(context);
        EXPECT_EQ(saved, *c.written ? folder + c.written : std::string()) << c.what;
        EXPECT_EQ(documentPath, before) << c.what;
        if (*c.document) {
            // The save must not create the document: after the first row "/lesson.exe" is still
            // absent, while "/lesson" and "/notes", made beforehand, are still there.
            EXPECT_EQ(platform::FileExists(folder + c.document), c.made != OverwriteCase::None) << c.what;
        }
        if (*c.written) {
            EXPECT_TRUE(OpensWithInner(saved)) << c.what;
        }
    }
    EXPECT_TRUE(dialogs.asked.empty()) << "a standalone program asks for no name";
}

// The path is the same as in the first row above, but with the mode off the save asks for a name
// instead of writing an update board. The dialog has no answer queued, so nothing is saved.
TEST_F(StandaloneSave, OutsideAStandaloneProgramAProgramDocumentAsksForAName) {
    documentPath = folder + "/lesson.exe";
    EXPECT_EQ(SaveBoard(context), "");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Title, "保存");
    EXPECT_FALSE(platform::FileExists(folder + "/lesson_update.jpeg"));
}

struct UpdateQuestionCase {
    const char* what;
    bool updateExists;
    bool updateIsTheDocument;
    int answer;  // -1: not asked
    // Whether the file exists afterwards, so it is also false where there was none to begin with.
    bool updateKept;
};

TEST_F(StandaloneSave, AnUpdateBoardBesideTheNewProgramIsDeletedOnlyWhenTheUserSaysSo) {
    const UpdateQuestionCase cases[] = {
        {"yes deletes it", true, false, 1, false},
        {"no keeps it", true, false, 0, true},
        {"the open document is never asked about", true, true, -1, true},
        {"no update board, no question", false, false, -1, false},
    };
    const std::string update = folder + "/prog_update.jpeg";
    for (const UpdateQuestionCase& c : cases) {
        ui.boxes.Clear();
        platform::RemoveFile(update);
        if (c.updateExists) {
            // The content need not be a board, as just the file's presence is checked.
            ASSERT_TRUE(platform::WriteFileAtomically(update, "kept")) << c.what;
        }
        documentPath = c.updateIsTheDocument ? update : folder + "/main.jpeg";
        if (c.answer >= 0) ui.boxes.Answer(c.answer ? platform::mrYes : platform::mrNo);
        // The ending is dropped: "/prog.jpeg" is written as "/prog", and the update board looked
        // for is "prog_update.jpeg".
        EXPECT_EQ(SaveStandaloneExe(context, folder + "/prog.jpeg"), 0) << c.what;
        const std::vector<std::string> texts = ui.boxes.Texts();
        const std::string question = "先頭が同じ名前で最後が_update.jpegの更新用ファイル\n " + update +
                                     " があります。\n削除してよろしいですか？";
        EXPECT_EQ(std::count(texts.begin(), texts.end(), question), c.answer >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(platform::FileExists(update), c.updateKept) << c.what;
        // The program is written under the name without its ending, as programs are named here.
        TObj program(folder + "/prog");
        EXPECT_NE(program.FindChildByPath("Inner"), nullptr) << c.what;
    }
}

// A program dropped on a board brings its board's parts, named as programs are here or with the
// ending older ones had.
TEST_F(StandaloneSave, AProgramDroppedOnABoardBringsItsParts) {
    for (const char* name : {"/prog", "/old.exe"}) {
        const std::string path = folder + name;
        ASSERT_EQ(board->SaveAsExe(path), 0) << name;
        auto target = NewBoard(800, 600);
        TImportContext import;
        // ImportFileAsParts is not given the target board, so this has to come first: the import
        // learns through Placement where the parts go.
        ShowWhole(import.Placement, *target);
        EXPECT_EQ(ImportFileAsParts(import, path, nullptr, AddCopy, 400, 300, false, 1), 0) << name;
        // The program's board arrives as one part, with "Inner" beneath it.
        ASSERT_EQ(target->Children.size(), 1u) << name;
        EXPECT_NE(target->Children[0]->FindChildByPath("Inner"), nullptr) << name;
    }
}

TEST_F(StandaloneSave, AProgramIsNeverSavedRuntimeOnlyAndTheBoardKeepsItsOption) {
    // Bit 0 is set along with the runtime-only bit to show that just the latter is dropped: the
    // board keeps both, while the program's header reads 1.
    board->PFile->Header.SetBoardOptions(kRuntimeOnly | 1u);
    dialogs.answers.push_back({folder + "/prog"});
    EXPECT_EQ(SaveBoardAs(context, SaveTypeProgram, nullptr), folder + "/prog");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Filter, "実行ﾌｧｲﾙ (*)|*");
    EXPECT_EQ(board->PFile->Header.BoardOptions(), kRuntimeOnly | 1u);
    EXPECT_FALSE(platform::FileExists(folder + "/prog.exe")) << "a Windows ending forced on the program";
    const std::string bytes = Bytes(folder + "/prog");
    // 13 is the length of the script including its line break, so the program must start with the
    // whole of it.
    EXPECT_EQ(bytes.substr(0, 13), "#!/bin/false\n") << "the program in front of the board";
    EXPECT_TRUE(IsProgramFile(folder + "/prog"));
    TObj program(folder + "/prog");
    ASSERT_NE(program.PFile, nullptr);
    EXPECT_EQ(program.PFile->Header.BoardOptions(), 1u);
    EXPECT_NE(program.FindChildByPath("Inner"), nullptr);
}

}  // namespace
}  // namespace tallisk::test
