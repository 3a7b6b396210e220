// The board list: its listing entries, the generated board, the tiles' pictures and what its
// commands do with the listed files.
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "FilesTestEnv.h"
#include "common/TextHelpers.h"
#include "files/OpenMenu.h"
#include "files/OpenMenuCommands.h"
#include "files/OpenMenuThumbnails.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "kinds/ExeObjData.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Launch.h"

namespace tallisk::test {
namespace {

namespace fs = std::filesystem;

// Checks the board list from the text of one entry up to the commands on its buttons and tiles. An
// entry is a four-line string, and that string is what passes from the listing to the board, where
// a tile keeps it as its text and the script, date label and command target are taken from it. The
// board tests first prepare a board for a pair of lists, which empties it, then build a page, and
// only then let the thumbnail object replace the tiles' pictures. Dates are made from local
// calendar time, so the expected texts hold in whatever time zone the tests run.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2017 and 5 become 117 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date. A fixed 0
    // would move summer dates by an hour in zones that have it, and the expected texts would no
    // longer match.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// Creates or overwrites the file and then sets its modification time. The order matters: writing
// sets the time to now, and the temporary stream is closed at the end of its statement, before the
// time is changed.
void Touch(const std::string& path, std::int64_t unixSeconds, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
    const auto now = std::chrono::system_clock::now();
    const auto wanted = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(unixSeconds));
    // The file clock may count from another epoch than the system clock, so the distance from now
    // is carried over instead of the value. The file clock is read second, so the stored time errs
    // to the late side of the wanted second and does not slip into the one before.
    fs::last_write_time(path, fs::file_time_type::clock::now() + (wanted - now));
}

void WriteJpeg(const std::string& path, std::int32_t width, std::int32_t height, std::uint32_t colour) {
    TImg picture(width, height);
    picture.Fill(colour);
    std::vector<std::uint8_t> bytes;
    // A failed ASSERT leaves only this helper, not the calling test, and needs a function
    // returning void. The caller would go on without the file.
    ASSERT_TRUE(EncodeJpeg(picture, 90, bytes));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(OpenMenuListing, AnEntryHoldsTheFourLinesOfTheFile) {
    const std::int64_t monday = LocalSeconds(2017, 5, 1, 12, 34, 56);
    EXPECT_EQ(OpenMenuEntry("/home/u/授業.jpeg", monday, 123456),
              "2017/05/01 12:34:56\n/home/u/授業.jpeg\n更新日時 2017年05月01日(月)12:34:56\nﾌｧｲﾙｻｲｽﾞ 123,456 "
              "ﾊﾞｲﾄ\n");
    // The long time format has a one-digit hour; the size is the whole 64-bit size.
    EXPECT_EQ(
        OpenMenuEntry("/b.jpeg", LocalSeconds(2017, 3, 5, 9, 5, 7), 5'000'000'000ull),
        "2017/03/05 09:05:07\n/b.jpeg\n更新日時 2017年03月05日(日)9:05:07\nﾌｧｲﾙｻｲｽﾞ 5,000,000,000 ﾊﾞｲﾄ\n");
    // The optional last argument replaces the whole first line, time included: ten characters of
    // date and the line break make the 11 compared here.
    EXPECT_EQ(OpenMenuEntry("/s.qzs", monday, 0, "9999/12/31").substr(0, 11), "9999/12/31\n");
}

TEST(OpenMenuListing, TheDateLabelDropsYearSecondsAndALeadingZero) {
    EXPECT_EQ(OpenMenuDateLabel(OpenMenuEntry("/a.jpeg", LocalSeconds(2017, 5, 1, 12, 34, 56), 1)),
              "5月01日(月)12:34");
    // November has no leading zero to lose, so 11 stays whole, while the day keeps its zero (03).
    // The hour 9 has one digit, as in the entry's long date line.
    EXPECT_EQ(OpenMenuDateLabel(OpenMenuEntry("/a.jpeg", LocalSeconds(2017, 11, 3, 9, 5, 7), 1)),
              "11月03日(金)9:05");
}

TEST_F(FilesEnv, TheListingSortsNewestLastAndNeverListsTheStandardSettings) {
    const std::string settings = folder + "/設定";
    fs::create_directories(settings);
    const std::int64_t t = LocalSeconds(2020, 1, 2, 3, 4, 5);
    // The newest settings file of all, so its absence from the list below cannot come from its
    // time.
    Touch(settings + "/標準設定.qzs", t + 500);
    Touch(settings + "/ヒント表示あり.qzs", t - 500);
    Touch(settings + "/簡単操作モード 道具の自動切替なし.qzs", t - 400);
    Touch(settings + "/理科.qzs", t + 100);
    Touch(settings + "/算数.qzs", t);
    Touch(folder + "/b.jpeg", t);
    Touch(folder + "/A.jpeg", t);
    Touch(folder + "/c.jpeg", t + 1);
    // Newer than the boards beside it, but its extension is not the one asked for, so it must not
    // appear among them.
    Touch(folder + "/note.txt", t + 9);

    // The standard settings file is the current one: the folder is its folder, itself unlisted.
    const TOpenMenuFolders folders = OpenMenuFolders(folder, settings + "/標準設定.qzs");
    // The folder comes from the path of the current settings file, not from the base folder given
    // first.
    EXPECT_EQ(folders.Settings, settings);
    EXPECT_EQ(folders.Boards, folder);
    std::vector<std::string> names;
    for (const std::string& entry : ListOpenMenuEntries(folders.Settings, ".qzs"))
        names.push_back(fs::path(EntryLine(entry, 1)).filename().string());
    // The last two names have fixed places at the end whatever their times: they are the oldest
    // files here (t - 400 and t - 500) and by time alone would come first, in the opposite order.
    // The other two follow their times, t and then t + 100.
    EXPECT_EQ(names,
              (std::vector<std::string>{"算数.qzs", "理科.qzs", "簡単操作モード 道具の自動切替なし.qzs",
                                        "ヒント表示あり.qzs"}));
    // Boards of the same second by path without regard to case.
    names.clear();
    for (const std::string& entry : ListOpenMenuEntries(folders.Boards, ".jpeg"))
        names.push_back(fs::path(EntryLine(entry, 1)).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A.jpeg", "b.jpeg", "c.jpeg"}));

    // Without a settings folder the base folder holds the settings files.
    EXPECT_EQ(OpenMenuFolders(folder + "/none", "").Settings, folder + "/none");
}

// The expected numbers follow from one cell for the fixed buttons, one more for each started group
// of four settings files, and nine cells to a page, with one cell for each board. For 30 settings
// and 100 boards that is 1 + 8 = 9 button cells, 109 cells in all and so 13 pages; 1 and 16 give
// exactly 18 cells and 2 pages, and one more board starts the third.
TEST(OpenMenuLayout, CellsAndPagesFollowTheCounts) {
    const struct {
        std::int32_t settings, boards, cells, pages;
    } cases[] = {{0, 0, 1, 1}, {1, 0, 2, 1},  {4, 0, 2, 1},  {5, 0, 3, 1},    {0, 8, 1, 1},
                 {0, 9, 1, 2}, {1, 16, 2, 2}, {1, 17, 2, 3}, {30, 100, 9, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << " settings, " << c.boards << " boards");
        EXPECT_EQ(SmallButtonCells(c.settings), c.cells);
        EXPECT_EQ(OpenMenuPageCount(c.settings, c.boards), c.pages);
    }
}

TEST(OpenMenuLayout, ALabelTooWideEndsInTwoDots) {
    // Ten pixels a character.
    const auto width = [](const std::string& s) {
        // Counts UTF-16 units, not bytes, so a kana of three UTF-8 bytes would measure as one
        // character.
        return static_cast<std::int32_t>(platform::Utf8ToUtf16(s).size()) * 10;
    };
    // The dots count towards the width. At limit 207, 20 characters (200) fit unchanged; 21 (210)
    // do not, and 18 plus two dots come to 200 again. At limit 239 the same sum gives 23
    // unchanged, and 21 plus the dots for anything longer.
    const struct {
        std::size_t length;
        std::int32_t limit;
        std::size_t kept;  // characters before ".."; 0 = unchanged
    } cases[] = {{20, 207, 0},
                 {21, 207, 18},
                 {30, 207, 18},
                 {23, 239, 0},
                 {24, 239, 21},
                 // Far too wide: halved first, then a character at a time.
                 {100, 207, 18},
                 {100, 239, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters, limit " << c.limit);
        const std::string name(c.length, 'a');
        const std::string shown = ShortenOpenMenuLabel(name, c.limit, width);
        EXPECT_EQ(shown, c.kept == 0 ? name : std::string(c.kept, 'a') + "..");
    }
}

TEST(OpenMenuLayout, TheLauncherScriptIsTheListsOwn) {
    // The file name holds a quotation mark, which has to be escaped or it would end the script's
    // string early. The expected text calls EscapeText itself, so this checks that the path is
    // escaped, not what the escape looks like.
    EXPECT_EQ(OpenMenuLauncherScript("/home/u/a\"b.jpeg"),
              "//\r\n"
              "// 実行部品は、ページ番号が０以外の場合に\r\n"
              "// _CommandLine$変数のﾌｧｲﾙを開きます。\r\n"
              "// 最初に現在のﾌｫﾙﾀﾞ内のﾌｧｲﾙやﾌｫﾙﾀﾞを検索します。\r\n"
              "//\r\n"
              "_CommandLine$ = \"/home/u/a" +
                  EscapeText("\"") +
                  "b.jpeg\";\r\n"
                  "_CommandArg$ = \"\";\r\n"
                  "@R=(@P<1)?255:128;\r\n");
}

class OpenMenuBoard : public FilesEnv {
protected:
    // Makes entries one second apart, oldest first, so a higher number means a newer file. Board
    // files are written only when the colour is not 0; layout tests pass 0 and work with paths
    // that do not exist. The settings files are never written.
    TOpenMenuLists Lists(std::int32_t settings, std::int32_t boards, std::uint32_t colour = 0xFF2040C0u) {
        TOpenMenuLists lists;
        const std::int64_t t = LocalSeconds(2017, 5, 1, 12, 34, 56);
        for (std::int32_t i = 0; i < settings; ++i)
            lists.Settings.push_back(OpenMenuEntry(folder + "/設定" + std::to_string(i) + ".qzs", t + i, 10));
        for (std::int32_t i = 0; i < boards; ++i) {
            const std::string path = folder + "/board" + std::to_string(i) + ".jpeg";
            if (colour != 0) WriteJpeg(path, 640, 480, colour);
            lists.Boards.push_back(OpenMenuEntry(path, t + i, 10));
        }
        return lists;
    }
    // Only page 0 is built here. Further pages exist in the page count but stay without placements
    // until they are built themselves.
    std::unique_ptr<TObj> MenuBoard(const TOpenMenuLists& lists) {
        auto board = std::make_unique<TObj>(nullptr, kOpenMenuBoardName, KindImage, 0);
        PrepareOpenMenuBoard(*board, lists);
        BuildOpenMenuBoard(*board, lists, 0);
        return board;
    }
    // Looks at direct children only and returns null when none has the name. The board owns the
    // part, so the pointer must not be used after the board has been prepared again, which empties
    // it.
    static TObj* Child(TObj& board, const std::string& name) {
        for (auto& child : board.Children)
            if (child->Name == name) return child.get();
        return nullptr;
    }
};

TEST_F(OpenMenuBoard, ThePageHoldsTheButtonsThenTheNewestBoards) {
    const TOpenMenuLists lists = Lists(1, 3, 0);
    auto board = MenuBoard(lists);
    EXPECT_EQ(board->Width, 800);
    EXPECT_EQ(board->Height, 600);
    EXPECT_EQ(board->PageCount(), 1);
    // One page: no page buttons, only "終了".
    EXPECT_EQ(Child(*board, "次ページ"), nullptr);
    ASSERT_NE(Child(*board, "終了"), nullptr);
    EXPECT_EQ(Child(*board, "終了")->X, 385);
    // Cell 0: the four fixed buttons; cell 1: the settings file in its first slot.
    const struct {
        const char* name;
        // Positions are measured from the middle of the board. The three columns stand 256 apart
        // at -271, -15 and 241, and the four slots of a button cell go down in steps of 48: 271,
        // 223, 175, 127.
        double x, y;
    } buttons[] = {{"新しいボード", -271, 271},
                   {"透明なボード", -271, 223},
                   {"ファイルを開く", -271, 175},
                   {"設定の変更", -271, 127},
                   {"設定0", -15, 271}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        TObj* part = Child(*board, b.name);
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(IsOpenMenuSmallButton(*part));
        EXPECT_EQ(part->X, b.x);
        EXPECT_EQ(part->Y, b.y);
        EXPECT_EQ(part->PageCount(), 2);
    }
    EXPECT_TRUE(IsOpenMenuFixedButton(*Child(*board, "設定の変更")));
    EXPECT_FALSE(IsOpenMenuFixedButton(*Child(*board, "設定0")));
    // Cells 2..4: the boards newest first, waiting for their pictures.
    const struct {
        const char* name;
        // The two button cells take the first two places of the top row, so the newest board gets
        // the third column there (241, 198) and the next ones start the middle row at y 0.
        double x, y;
    } tiles[] = {{"board2", 241, 198}, {"board1", -271, 0}, {"board0", -15, 0}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.name);
        TObj* tile = Child(*board, t.name);
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(IsOpenMenuTile(*tile));
        EXPECT_EQ(tile->X, t.x);
        EXPECT_EQ(tile->Y, t.y);
        // 0.98 is the scale of a tile still waiting for its picture; it becomes 1.0 once the
        // picture is in. The thumbnail tests tell the two states apart by this value.
        EXPECT_EQ(tile->ScaleX, 0.98);
        EXPECT_EQ(tile->ExprSource, OpenMenuLauncherScript(EntryLine(tile->Text, 1)));
        ASSERT_NE(Child(*tile, "更新日時"), nullptr);
        EXPECT_EQ(Child(*tile, "更新日時")->Text, "5月01日(月)12:34");
    }
    // Building the same page again adds nothing.
    const std::size_t parts = board->Children.size();
    BuildOpenMenuBoard(*board, lists, 0);
    EXPECT_EQ(board->Children.size(), parts);
}

TEST_F(OpenMenuBoard, MorePagesBringThePageButtonsAndLaterPagesWaitUntilShown) {
    // One button cell and nine boards make ten cells, one more than a page holds.
    const TOpenMenuLists lists = Lists(0, 9, 0);
    auto board = MenuBoard(lists);
    ASSERT_EQ(board->PageCount(), 2);
    for (const char* name : {"先頭ページ", "前ページ", "次ページ", "終了"})
        EXPECT_NE(Child(*board, name), nullptr) << name;
    EXPECT_EQ(board->PageList[1].Placements.size(), 0u);
    // Reading the folders again empties the board.
    PrepareOpenMenuBoard(*board, Lists(0, 0, 0));
    EXPECT_TRUE(board->Children.empty());
    // Even empty lists leave one page, since the fixed buttons still need their cell.
    EXPECT_EQ(board->PageCount(), 1);
}

// A clock that moves 100 ms every time it is read.
class SteppingClock final : public platform::Clock {
public:
    // Only this read moves the clock: MonotonicMs returns the last value unchanged, and sleeping
    // passes no time.
    std::int32_t MsOfDay() const override { return now_ += 100; }
    std::int64_t UnixMs() const override { return 0; }
    std::int64_t MonotonicMs() const override { return now_; }
    void SleepMs(int) override {}
    void IdleMs(int) override {}

private:
    // Mutable because the clock's read methods are const and one of them has to advance it.
    mutable std::int32_t now_ = 1000;
};

TEST_F(OpenMenuBoard, TilesGetThePicturesOnceAndKeepThePlaceholderForAnUnreadableBoard) {
    // Both boards are written as real pictures first; the older one is then overwritten with text,
    // so exactly one decode must fail.
    TOpenMenuLists lists = Lists(0, 2);
    // The oldest entry names a file that is no JPEG.
    std::ofstream(EntryLine(lists.Boards[0], 1), std::ios::binary) << "no picture";
    auto board = MenuBoard(lists);
    TOpenMenuThumbnails thumbnails;
    EXPECT_FALSE(thumbnails.Update(*board));
    // Failed attempts count as well: one decode for the good board and one for the unreadable one.
    EXPECT_EQ(thumbnails.Decodes, 2);
    TObj& good = *Child(*board, "board1");
    TObj& bad = *Child(*board, "board0");
    EXPECT_EQ(good.ScaleX, 1.0);
    EXPECT_EQ(bad.ScaleX, 0.98);
    // The page is complete: a second call decodes nothing.
    EXPECT_EQ(board->GetPageName(0), std::to_string(board->PageList[0].Placements.size()));
    EXPECT_FALSE(thumbnails.Update(*board));
    EXPECT_EQ(thumbnails.Decodes, 2);

    // A rebuilt list finds the picture again without decoding.
    PrepareOpenMenuBoard(*board, lists);
    BuildOpenMenuBoard(*board, lists, 0);
    thumbnails.Update(*board);
    // The count goes from 2 to 3: the good picture was kept under its entry, while a failed decode
    // leaves nothing behind to find.
    EXPECT_EQ(thumbnails.Decodes, 3) << "only the unreadable board is tried again";
    // Looked up afresh because preparing the board removed its former tiles, so `good` and `bad`
    // must not be used any more.
    EXPECT_EQ(Child(*board, "board1")->ScaleX, 1.0);
}

// A board of kept thumbnails in the settings folder gives its pictures to the tiles of the entries
// it names (without regard to case); the others are decoded.  A file that is no board gives none.
TEST_F(OpenMenuBoard, TheThumbnailCacheFileGivesItsPicturesWithoutDecoding) {
    const TOpenMenuLists lists = Lists(0, 2);
    auto board = MenuBoard(lists);
    const std::string cacheFile = folder + "/サムネイル.jpeg";
    {
        TObj cache(nullptr, "サムネイル", KindImage, 0);
        cache.SetSize(255, 195, nullptr);
        TImg blue(255, 195);
        blue.Fill(0xFF0000FFu);
        cache.KindData->SetPageImage(0, blue, nullptr);
        // The key is the tile's whole entry, dates and size included, not just the path. A file
        // changed since its picture was kept would therefore have a different key.
        std::string key = Child(*board, "board1")->Text;
        // The cast to unsigned char is needed because the entry holds Japanese text: its UTF-8
        // bytes can be negative as char, and toupper is undefined for such values.
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        cache.PageList[0].Text = key;
        ASSERT_EQ(cache.SaveAsImageBoard(cacheFile), 0);
    }
    TOpenMenuThumbnails thumbnails(cacheFile);
    EXPECT_FALSE(thumbnails.Update(*board));
    EXPECT_EQ(thumbnails.Decodes, 1) << "only the board the cache does not name is decoded";
    // Counts the picture taken from the file and the one just decoded.
    EXPECT_EQ(thumbnails.CachedCount(), 2u);
    EXPECT_EQ(Child(*board, "board1")->ScaleX, 1.0);
    EXPECT_EQ(Child(*board, "board0")->ScaleX, 1.0);

    ASSERT_TRUE(platform::WriteFileAtomically(cacheFile, "no board"));
    auto again = MenuBoard(lists);
    // A new object is needed, since `thumbnails` already holds both pictures in memory and would
    // decode nothing whatever the file contains.
    TOpenMenuThumbnails fresh(cacheFile);
    EXPECT_FALSE(fresh.Update(*again));
    EXPECT_EQ(fresh.Decodes, 2);
}

TEST_F(OpenMenuBoard, ASliceThatRunsOutOfTimeResumesAtTheNextTile) {
    const TOpenMenuLists lists = Lists(0, 3);
    auto board = MenuBoard(lists);
    SteppingClock clock;
    platform::InstallClock(&clock);
    TOpenMenuThumbnails thumbnails;
    // Cleared first so that the true value checked below can only come from the update.
    BoardUpdatePending = false;
    // True means that tiles are still waiting. With 100 ms passing at each read, the time is used
    // up after one tile, the newest board's.
    EXPECT_TRUE(thumbnails.Update(*board));
    EXPECT_EQ(thumbnails.Decodes, 1);
    EXPECT_TRUE(BoardUpdatePending);
    EXPECT_EQ(Child(*board, "board2")->ScaleX, 1.0);
    EXPECT_EQ(Child(*board, "board1")->ScaleX, 0.98);
    EXPECT_TRUE(thumbnails.Update(*board));
    EXPECT_EQ(Child(*board, "board1")->ScaleX, 1.0);
    // The third call handles the last tile and returns false, as nothing is left to do.
    EXPECT_FALSE(thumbnails.Update(*board));
    EXPECT_EQ(thumbnails.Decodes, 3);
    // The clock is a local object, so it has to be uninstalled before it goes out of scope. The
    // checks above are all EXPECTs, which do not leave the test early, so this line is reached
    // even when one fails.
    platform::InstallClock(nullptr);
}

TEST(OpenMenuCommands, ARenameAnswerLosesTheCharactersNamesMayNotHold) {
    // Dots go too, so an answer cannot bring in an extension of its own: "a.b:c" becomes "abc".
    // Outer spaces are trimmed, and an answer with nothing left becomes "_" so that the name is
    // never empty.
    const struct {
        const char* answer;
        const char* name;
    } cases[] = {{"a.b:c", "abc"}, {"  授業 ", "授業"}, {".?\"\\:*/<>|", "_"}, {"", "_"}, {"x|y<z>", "xyz"}};
    for (const auto& c : cases) EXPECT_EQ(CleanRenameAnswer(c.answer), c.name) << c.answer;
}

TEST_F(FilesEnv, RenamingKeepsTheExtensionAvoidsTakenNamesAndDatesTheFileNow) {
    const std::int64_t old = LocalSeconds(2017, 5, 1, 12, 34, 56);
    const std::string target = folder + "/授業.jpeg";
    Touch(target, old);
    std::string error;
    // An unchanged name only makes the file newest.
    EXPECT_EQ(RenameListedFile(target, "授業", error), target);
    // Both times come from the file clock, so they can be subtracted directly. The file was dated
    // 2017 before the call, so an age under a minute shows that renaming set the time.
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(target);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(age).count(), 60);
    // A taken name gets "_0", then "_1".
    Touch(folder + "/abc.jpeg", old);
    // The answer is cleaned to "abc" before the search for a free name, and abc.jpeg exists, so
    // "_0" is added before the extension.
    EXPECT_EQ(RenameListedFile(target, "a.b:c", error), folder + "/abc_0.jpeg");
    EXPECT_TRUE(fs::exists(folder + "/abc.jpeg"));
    // Nothing is left of this answer after cleaning, so the name is "_", with the old extension
    // kept.
    EXPECT_EQ(RenameListedFile(folder + "/abc_0.jpeg", "/:*", error), folder + "/_.jpeg");
    // A file that is not there cannot be renamed: the box names both paths.
    EXPECT_EQ(RenameListedFile(folder + "/gone.jpeg", "x", error), "");
    // An empty result signals the failure. The message separates its lines with a carriage return
    // alone, and the second path is the one the file would have got.
    EXPECT_EQ(error, "ﾌｧｲﾙ名の変更に失敗しました。\r" + folder + "/gone.jpeg\r" + folder + "/x.jpeg");
}

TEST_F(OpenMenuBoard, TheSettingsButtonOffersNoFileCommands) {
    const TOpenMenuLists lists = Lists(1, 1, 0);
    auto board = MenuBoard(lists);
    const struct {
        const char* part;
        bool open, newWindow, shortcut, deleteRename;
        const char* target;
    } cases[] = {{"新しいボード", true, true, true, false, "*"},
                 {"透明なボード", true, true, true, false, "**"},
                 {"ファイルを開く", true, true, true, false, "?"},
                 {"設定の変更", true, false, false, false, "settings"},
                 {"設定0", true, true, true, true, ""},
                 {"board0", true, true, true, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        TObj* part = Child(*board, c.part);
        ASSERT_NE(part, nullptr);
        const TOpenMenuEnabling e = OpenMenuEnabling(part);
        EXPECT_EQ(e.Open, c.open);
        EXPECT_EQ(e.OpenNewWindow, c.newWindow);
        EXPECT_EQ(e.Shortcut, c.shortcut);
        EXPECT_EQ(e.DeleteAndRename, c.deleteRename);
        // An empty target marks the two parts that stand for files. Their paths depend on the
        // test's folder, which this constant table cannot hold, so they are checked after the
        // loop.
        if (*c.target) {
            EXPECT_EQ(OpenMenuTargetOf(*part), c.target);
        }
    }
    EXPECT_EQ(OpenMenuTargetOf(*Child(*board, "設定0")), folder + "/設定0.qzs");
    EXPECT_EQ(OpenMenuTargetOf(*Child(*board, "board0")), folder + "/board0.jpeg");
    // With no part under the pointer there is nothing to open, and null must be accepted.
    EXPECT_FALSE(OpenMenuEnabling(nullptr).Open);
}

TEST(OpenMenuCommands, ShortcutsStartTheProgramOnTheTarget) {
    const struct {
        const char* target;
        // The current settings file goes in quotes before the target's own argument and adds its
        // name to the link, but only for the "*" and "?" targets shown with one. A settings file
        // as target takes its place and is followed by "***", and a board is passed alone.
        const char* settings;
        const char* linkTarget;
        const char* arguments;
        const char* description;
        // The link name drops the board's extension, while the description keeps it.
        const char* link;
    } cases[] = {
        {"*", "", "/bin/tallisk", "*", "新しいボードへのショートカット", "新しいボード"},
        {"*", "/s/理科.qzs", "/bin/tallisk", "\"/s/理科.qzs\" *", "新しいボード_理科へのショートカット",
         "新しいボード_理科"},
        {"**", "", "/bin/tallisk", "**", "透明なボードへのショートカット", "透明なボード"},
        {"?", "", "/bin/tallisk", "--open-menu", "Tallisk へのショートカット", "Tallisk"},
        {"?", "/s/理科.qzs", "/bin/tallisk", "\"/s/理科.qzs\" --open-menu", "Tallisk_理科へのショートカット",
         "Tallisk_理科"},
        {"/s/算数.qzs", "/s/理科.qzs", "/bin/tallisk", "\"/s/算数.qzs\" ***", "算数ボードへのショートカット",
         "算数ボード"},
        // A desktop entry starts programs, not pictures: the board's entry starts the program on it.
        {"/d/授業 第1回.jpeg", "/s/理科.qzs", "/bin/tallisk", "\"/d/授業 第1回.jpeg\"",
         "授業 第1回.jpeg へのショートカット", "授業 第1回"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.settings);
        const TOpenMenuShortcut s = OpenMenuShortcutFor(c.target, c.settings, "/bin/tallisk");
        EXPECT_EQ(s.Info.Target, c.linkTarget);
        EXPECT_EQ(s.Info.Arguments, c.arguments);
        EXPECT_EQ(s.Info.Description, c.description);
        EXPECT_EQ(s.LinkName, c.link);
    }
}

TEST(OpenMenuCommands, TheShortcutOfABoardWithSpacesStartsTheProgramWithTheWholePath) {
    const std::string folder = ::testing::TempDir() + "/openmenu_shortcut";
    std::filesystem::create_directories(folder);
    const std::string board = folder + "/授業 第1回.jpeg";
    TOpenMenuShortcut s = OpenMenuShortcutFor(board, "", "/bin/tallisk");
    const std::string link = folder + "/" + s.LinkName + ".desktop";
    ASSERT_TRUE(WriteShortcut(s.Info, link, false));
    TShortcutInfo read;
    ASSERT_TRUE(ReadShortcut(read, link));
    EXPECT_EQ(read.Target, "/bin/tallisk");
    // The path contains a space, so without quotes it would split into two arguments. Reading the
    // link back and splitting it must give exactly one, equal to the full path.
    EXPECT_EQ(platform::SplitArguments(read.Arguments), std::vector<std::string>{board});
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tallisk::test
