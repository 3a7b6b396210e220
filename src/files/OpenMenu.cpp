/*
 * Turns the files of a folder into sorted text entries and lays these out as a paged menu board of
 * three by three cells. Each entry is a string of four lines (sort key, path, date, size), and
 * EntryLine picks a line back out wherever one is needed. PrepareOpenMenuBoard must run first: it
 * empties the board and gives it enough pages. BuildOpenMenuBoard then fills the current page, so
 * it is called again for each further page shown. Cells hold stacks of small buttons first and one
 * board tile each after that, and both lists are read from the back, greatest key first.
 */
#include "files/OpenMenu.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Cursor.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardSettings = "標準設定.qzs";
constexpr const char* kSettingsSubfolder = "設定";
constexpr std::uint32_t kMenuBackground = 0xCCCCCC;
constexpr std::uint32_t kShadow = 0xFF444444u;
// Outer sizes, shadow included: the drawn face is 250 by 190 on a tile and 250 by 45 on a small
// button. IsOpenMenuTile and IsOpenMenuSmallButton recognise parts by exactly these numbers.
constexpr std::int32_t kTileWidth = 255, kTileHeight = 195, kButtonHeight = 48;
constexpr std::int32_t kNavigationX = 385;

std::string Folder(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string FileName(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes, so "a.b.qzs" gives "a.b"; a name whose only dot comes first
    // stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string TwoDigits(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

// The fixed keys of the two preset settings files, which always sort newest.
std::string FixedKeyOf(const std::string& name) {
    if (name == "ヒント表示あり.qzs") return "9999/12/31";
    // Day 30 sorts below day 31, and the list is read from the back, so this file's button follows
    // the other one's.
    if (name == "簡単操作モード 道具の自動切替なし.qzs") return "9999/12/30";
    return {};
}

// --- building parts ---

// What one page's parts share: the white label frame and the colour change of the navigation.
struct TMenuLook {
    TEffect Effect;
};

// The effect is kept in the root's container file under a name made for the part. A part whose
// root has no such file gets none.
void WriteEffect(TObj& part, TEffect& effect) {
    if (!part.Root || !part.Root->PFile) return;
    TVFile file(part.Root->PFile.get(), KindFileName(part, "Effect"));
    file.Clear();
    effect.Write(file);
}

TTextObjData* TextData(TObj& part) { return dynamic_cast<TTextObjData*>(part.KindData.get()); }

// Applies the text at once, because MakeLabel reads the label's width straight after the call.
void SetLabelText(TObj& label, const std::string& text, std::int32_t size) {
    if (TTextObjData* data = TextData(label)) {
        data->SetText(platform::Utf8ToUtf16(text), size, nullptr);
        data->ApplyPendingText(nullptr);
    }
}

// The part shows page 1 while pressed or clicked, then page 0 again.
void AddPressedPage(TObj& part) {
    part.InsertPage(part.PageCount(), "", -1);
    part.AssignPageIds();
}

// Comes after AddPressedPage, because it sets the time of page 1, and after ExprSource is
// complete, because it compiles the part.
void SetClickAnimation(TObj& part) {
    part.SetAnimCount(1);
    part.SetPageTime(0, -1);
    part.SetPageTime(1, 200);
    ProgServices().CompileObject(part, true);
}

struct TNavigation {
    const char* Name;
    const char* Shown;
    const char* Hint;
    std::int32_t Y;
    std::int32_t ParentMode;
    std::int32_t JumpPage;
    std::int32_t R, G, B;
};

// The order matters: BuildOpenMenuBoard makes the first three rows only when there are several
// pages, and takes the exit button as row 3.
constexpr TNavigation kNavigation[] = {
    {"先頭ページ", "【 先頭ページ 】", "先頭ページに切り替えます。Homeｷｰでも切り替え可能です。", 210, 1, 0, 0,
     0, 0},
    {"前ページ", "【 前ページ 】",
     "前ページに切り替えます。先頭のページの場合は最後のページになります。PageUp,BackSpaceｷｰ,"
     "ﾏｳｽﾎｲｰﾙでも切り替え可能です。",
     60, 1, -2, 0, -100, -100},
    {"次ページ", "【 次ページ 】",
     "次ページに切り替えます。最後のページの場合は先頭のページになります。PageDown,ｽﾍﾟｰｽ,ｴﾝﾀｰｷｰ,"
     "ﾏｳｽﾎｲｰﾙでも切り替え可能です。",
     -80, 1, -1, -100, 0, -100},
    {"終了", "【 終了 】", "一覧を閉じて終了します。ウィンドウ右上の[X]やALT+F4ｷｰでも終了可能です。", -250, 0,
     -1, 0, 0, 0},
};

// Changes the shared effect in place, so it runs again before each navigation button.
void SetColourChange(TEffect& effect, const TNavigation& n) {
    effect.ChangeColor = true;
    effect.ColorType = 0;
    effect.ColorParam1 = 2;
    effect.ColorParam2 = n.R;
    effect.ColorParam3 = n.G;
    effect.ColorParam4 = n.B;
}

void MakeNavigationButton(TObj& board, TEffect& effect, const TNavigation& n) {
    TObj& part = *new TObj(&board, n.Name, KindText, 0x8000);
    WriteEffect(part, effect);
    // Set before the text, so that SetLabelText applies the text with the direction already in
    // place.
    if (TTextObjData* data = TextData(part)) data->Vertical = true;
    SetLabelText(part, n.Shown, 15);
    part.Memo = n.Hint;
    part.SetX(kNavigationX);
    part.SetY(n.Y);
    part.SetMouseDragMode(0, nullptr);
    part.SetMouseMode(2, nullptr);
    part.SetMouseParentMode(n.ParentMode, nullptr);
    part.SetMouseJumpPage(n.JumpPage, nullptr);
    AddPressedPage(part);
    part.ExprSource += "@R=(@P<1)?255:128;\r\n@MY=(@P<1)?1:0.96;\r\n";
    // Once the button has shown its pressed page, its return to page 0 ends the menu's run.
    if (std::string(n.Name) == "終了")
        part.ExprSource += "Push=0;\r\n(@P==1)?Push=1;\r\n((@P==0)&&(Push))?SimEnd();\r\n";
    SetClickAnimation(part);
}

// A label under a button or tile, shortened to `limit` pixels as the text part measures it.
TObj& MakeLabel(TObj& parent, const char* name, const std::string& text, std::int32_t limit,
                TEffect* effect) {
    TObj& label = *new TObj(&parent, name, KindText, 0x8000);
    label.SetMouseDragMode(0, nullptr);
    if (effect) WriteEffect(label, *effect);
    // Measures by really setting the candidate text on the label, so the label is changed by each
    // try.
    const auto measure = [&](const std::string& shown) {
        SetLabelText(label, shown, 16);
        return label.Width;
    };
    const std::string shown = ShortenOpenMenuLabel(text, limit, measure);
    label.SetText(Trim(shown));
    SetLabelText(label, shown, 16);
    return label;
}

// The pressed page doubles as the trigger: by the script's own heading, the part opens its command
// line while the page number is not 0.
void MakeLauncher(TObj& part, const std::string& commandLine) {
    AddPressedPage(part);
    part.ExprSource = OpenMenuLauncherScript(commandLine);
    part.SetMouseMode(3, nullptr);
    part.SetMouseParentMode(0, nullptr);
    SetClickAnimation(part);
}

void StoreImage(TObj& part, const TImg& image) {
    if (auto* data = dynamic_cast<TExeObjData*>(part.KindData.get())) data->SetImage(&image);
}

struct TFixedButton {
    const char* Name;
    const char* Hint;
};

// The row is the button number k in MakeSmallButtonCell, so these four fill the first cell, and
// the icon is chosen by the same number.
constexpr TFixedButton kFixedButtons[] = {
    {"新しいボード", "クリックで新しいボードを作成します。右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示されます。"},
    {"透明なボード",
     "クリックで透明なボードを作成します。透明の上に書き込みが出来ます。右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示さ"
     "れます。"},
    {"ファイルを開く",
     "クリックでファイルを開きます。ファイルを開くダイアログが表示されます。一覧の上にファイルをﾄﾞﾗｯｸﾞしても"
     "開くことが出来ます。"
     "右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示されます。"},
    {"設定の変更",
     "クリックで設定ﾀﾞｲｱﾛｸﾞを開きます。ﾀﾞｲｱﾛｸﾞのOKﾎﾞﾀﾝで設定が上書き保存されます。標準設定に戻したり設定の保"
     "存も可能です。"
     "右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示されます。"},
};

// Stacks up to four buttons in one cell. Numbers run on through the cells: 0 to 3 are the fixed
// buttons, 4 and up the settings from the end of the list. With 5 settings, cell 1 holds k 4 to 7
// and reads entries 4, 3, 2 and 1; cell 2 holds k 8, which is entry 0, and stops at k 9.
void MakeSmallButtonCell(TObj& board, const TOpenMenuLists& lists, std::int32_t cell, std::int32_t position) {
    const auto settings = static_cast<std::int32_t>(lists.Settings.size());
    TImg face(0, 0, kTileWidth, kButtonHeight);
    TImg icon(0, 0, 64, 64);
    for (std::int32_t j = 0; j < 4; ++j) {
        const std::int32_t k = 4 * cell + j;
        if (k >= settings + 4) break;
        std::string name, hint, text;
        if (k < 4) {
            name = kFixedButtons[k].Name;
            hint = kFixedButtons[k].Hint;
            // The mark IsOpenMenuFixedButton looks for; a settings button carries its file path
            // here instead.
            text = "?";
        } else {
            const std::string& entry = lists.Settings[static_cast<std::size_t>(settings - 1 - (k - 4))];
            text = EntryLine(entry, 1);
            name = WithoutExtension(FileName(text));
            hint = "クリックで\"" + name +
                   "\"設定の新しいボードを開きます。右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示されます。";
        }
        TObj& part = *new TObj(&board, name, KindExe, 0x8000);
        part.Memo = hint;
        part.SetText(text);
        part.SetMouseDragMode(0, nullptr);
        part.SetSize(kTileWidth, kButtonHeight, nullptr);
        // Columns lie at -271, -15 and 241. In the top row the four buttons get Y 271, 223, 175
        // and 127, centred on about the 198 of a tile there, so a stack takes the room of one
        // tile.
        part.SetX(256 * (position % 3) - 271);
        part.SetY(271 - 198 * (position / 3) - 48 * j);

        face.Fill(0);
        face.FillRect({5, 5, kTileWidth, kButtonHeight}, kShadow);
        face.FillRect({0, 0, 250, 45}, 0xFFFFFFFFu);
        face.FrameRect({0, 0, 250, 45}, 0xFF000000u);
        icon.Fill(0);
        // Without CursorDM these two get the plain drawn rectangle as well.
        if ((k == 2 || k == 3) && CursorDM) {
            CursorDM->DrawShareIcon2xKeyed(k == 2 ? 32 : 33, icon, -1);
        } else {
            icon.FillRect({15, 18, 49, 46}, k == 1 ? 0xFFD0FFFFu : 0xFFFFFFFFu);
            icon.FrameRect({15, 18, 49, 46}, 0xFF000000u);
            icon.FrameRect({14, 17, 50, 47}, 0x80000000u);
        }
        // The offset is nine icon rows plus six pixels: 9 * 64 + 6 = 582.
        icon.DrawRegionOnto(face, {0, 0, 48, 48}, 255, std::int64_t{9} * icon.Width + 6);
        StoreImage(part, face);

        TObj& label = MakeLabel(part, "名前", name, 207, nullptr);
        // Half the width is added so that the left edge stays at -83 for names of any length. The
        // limit of 207 then keeps the right edge at 124 or less, within the button's half width of
        // 127.
        label.SetX(label.Width / 2 - 83);
        label.SetY(0);
        // Settings buttons launch "?" too; their file path is found only in the part's Text.
        MakeLauncher(part, "?");
    }
}

// Number 0 is the last entry, so with 20 boards it reads entry 19. Numbers past the list make
// nothing, which leaves the end of the last page empty.
void MakeTile(TObj& board, const TOpenMenuLists& lists, TEffect& effect, TImg& tile, std::int32_t number,
              std::int32_t position) {
    const auto boards = static_cast<std::int32_t>(lists.Boards.size());
    if (number >= boards) return;
    const std::string& entry = lists.Boards[static_cast<std::size_t>(boards - 1 - number)];
    const std::string path = EntryLine(entry, 1);
    const std::string file = FileName(path);
    const std::string name = WithoutExtension(file);
    TObj& part = *new TObj(&board, name, KindExe, 0x8000);
    part.Memo = "クリックで\"" + file + "\"を開きます。ここにﾌｧｲﾙをﾄﾞﾗｯｸﾞして開くことも出来ます。" +
                "右ｸﾘｯｸか大きくﾄﾞﾗｯｸﾞでﾀﾞｲｱﾛｸﾞが表示されます。";
    // The whole entry is kept, not just the path as on a settings button, so the date and size can
    // still be read from the tile.
    part.SetText(entry);
    part.SetMouseDragMode(0, nullptr);
    part.SetSize(kTileWidth, kTileHeight, nullptr);
    part.SetX(256 * (position % 3) - 271);
    part.SetY(198 - 198 * (position / 3));
    // The placeholder until the thumbnail comes; the scale marks the tile as waiting for it.
    tile.FillRect({0, 0, 250, 190}, 0xFFEEEEEEu);
    part.SetScaleX(0.98);
    part.SetScaleY(0.98);
    tile.FrameRect({0, 0, 250, 190}, 0xFF000000u);
    StoreImage(part, tile);
    MakeLauncher(part, path);

    TObj& label = MakeLabel(part, "名前", name, 239, &effect);
    label.SetX(5);
    label.SetY(77);

    const std::string date = OpenMenuDateLabel(entry);
    TObj& dateLabel = *new TObj(&part, "更新日時", KindText, 0x8000);
    dateLabel.SetMouseDragMode(0, nullptr);
    WriteEffect(dateLabel, effect);
    dateLabel.SetText(Trim(date));
    SetLabelText(dateLabel, date, 16);
    dateLabel.SetX(10);
    dateLabel.SetY(-77);
}

}  // namespace

// The settings folder is that of the given file if the file exists, else the subfolder of the base
// folder, else the base folder itself, which is not checked. The standard file's name only gives
// Folder something to cut off; whether that file exists is not asked.
TOpenMenuFolders OpenMenuFolders(const std::string& baseFolder, const std::string& settingsFilePath) {
    std::string settings = settingsFilePath;
    if (settings.empty() || !platform::FileExists(settings))
        settings = baseFolder + "/" + kSettingsSubfolder + "/" + kStandardSettings;
    TOpenMenuFolders folders;
    folders.Settings = Folder(settings);
    if (!platform::DirectoryExists(folders.Settings)) {
        folders.Settings = baseFolder + "/" + kSettingsSubfolder;
        if (!platform::DirectoryExists(folders.Settings)) folders.Settings = baseFolder;
    }
    folders.Boards = baseFolder;
    return folders;
}

std::string OpenMenuEntry(const std::string& path, std::int64_t modifiedUnixSeconds, std::uint64_t size,
                          const std::string& fixedKey) {
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    const auto seconds = static_cast<std::time_t>(modifiedUnixSeconds);
    std::tm t{};
    localtime_r(&seconds, &t);
    const std::string year = std::to_string(t.tm_year + 1900);
    // Month to second are padded to two digits so that comparing keys as text orders them by time;
    // unpadded, 9 would sort after 10. A fixed key replaces the first line only, and the date line
    // still shows the real time.
    const std::string key = fixedKey.empty() ? year + "/" + TwoDigits(t.tm_mon + 1) + "/" +
                                                   TwoDigits(t.tm_mday) + " " + TwoDigits(t.tm_hour) + ":" +
                                                   TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec)
                                             : fixedKey;
    std::string entry = key + "\n" + path + "\n";
    entry += "更新日時 " + year + "年" + TwoDigits(t.tm_mon + 1) + "月" + TwoDigits(t.tm_mday) + "日(" +
             kWeekdays[t.tm_wday % 7] + ")" + std::to_string(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" +
             TwoDigits(t.tm_sec) + "\n";
    entry += "ﾌｧｲﾙｻｲｽﾞ " + FormatNumberByMask("#,##0", static_cast<double>(size)) + " ﾊﾞｲﾄ\n";
    return entry;
}

// The extension must be given in lower case with its dot, because only the file's side is lowered.
// Subfolders are not searched.
std::vector<std::string> ListOpenMenuEntries(const std::string& folder, const std::string& extension) {
    std::vector<std::string> entries;
    std::error_code error;
    // `error` belongs to the folder walk and ends it, keeping the entries found so far; a folder
    // that cannot be opened gives an empty list. Trouble with a single file goes into `e` and
    // skips just that file.
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code e;
        if (!it->is_regular_file(e) || e) continue;
        const std::string name = it->path().filename().string();
        // A name that is nothing but the extension is passed over, and so is the standard settings
        // file.
        if (name.size() <= extension.size() ||
            LowerAscii(name.substr(name.size() - extension.size())) != extension || name == kStandardSettings)
            continue;
        const auto size = it->file_size(e);
        if (e) continue;
        const auto written = it->last_write_time(e);
        if (e) continue;
        // file_clock has an epoch of its own, so the time goes through to_sys before its seconds
        // can count as Unix time.
        const auto unix = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::file_clock::to_sys(written).time_since_epoch())
                              .count();
        entries.push_back(
            OpenMenuEntry(folder + "/" + name, unix, size, extension == ".qzs" ? FixedKeyOf(name) : ""));
    }
    SortOpenMenuEntries(entries);
    return entries;
}

// Ascending, so the newest entry ends up last, where the button and tile makers start reading. The
// key leads the text, and entries with equal keys are ordered by path, ignoring ASCII case.
void SortOpenMenuEntries(std::vector<std::string>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
}

// The index counts from 0: key, path, date line, size line. An index past the end gives an empty
// string.
std::string EntryLine(const std::string& entry, std::int32_t index) {
    std::size_t at = 0;
    for (std::int32_t i = 0; i < index; ++i) {
        at = entry.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = entry.find('\n', at);
    return entry.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The four fixed buttons plus the settings, divided by four and rounded up: 0 settings need 1
// cell, 1 to 4 need 2, and 5 need 3.
std::int32_t SmallButtonCells(std::int32_t settings) { return (settings + 7) / 4; }

// Nine cells to a page, rounded up. With 5 settings (3 cells), 6 boards still fit on one page and
// a seventh starts the second. Empty lists give one page, for the fixed buttons.
std::int32_t OpenMenuPageCount(std::int32_t settings, std::int32_t boards) {
    return (SmallButtonCells(settings) + boards + 8) / 9;
}

// Cuts the date line down to month, day and time: what follows the year, "03月05日(火)9:07:02",
// becomes "3月05日(火)9:07".
std::string OpenMenuDateLabel(const std::string& entry) {
    std::string date = EntryLine(entry, 2);
    const std::string prefix = "更新日時 ";
    if (date.compare(0, prefix.size(), prefix) == 0) date.erase(0, prefix.size());
    // The seconds and their colon are three ASCII bytes, so no multibyte character is split; min
    // covers a line shorter than that.
    date.erase(date.size() - std::min<std::size_t>(3, date.size()));
    const std::size_t year = date.find("年");
    if (year != std::string::npos) date.erase(0, year + std::string("年").size());
    if (!date.empty() && date[0] == '0') date.erase(0, 1);
    return date;
}

std::string OpenMenuLauncherScript(const std::string& commandLine) {
    return "//\r\n"
           "// 実行部品は、ページ番号が０以外の場合に\r\n"
           "// _CommandLine$変数のﾌｧｲﾙを開きます。\r\n"
           "// 最初に現在のﾌｫﾙﾀﾞ内のﾌｧｲﾙやﾌｫﾙﾀﾞを検索します。\r\n"
           "//\r\n"
           "_CommandLine$ = \"" +
           EscapeText(commandLine) +
           "\";\r\n"
           "_CommandArg$ = \"\";\r\n"
           "@R=(@P<1)?255:128;\r\n";
}

// A name that fits comes back unchanged. Otherwise characters are dropped from the end and ".." is
// added, and the dots are measured too, so they count towards the limit.
std::string ShortenOpenMenuLabel(const std::string& name, std::int32_t limit,
                                 const std::function<std::int32_t(const std::string&)>& width) {
    // Cutting is done in UTF-16 so that one step removes a whole kana, not one byte of its UTF-8
    // form.
    std::u16string s = platform::Utf8ToUtf16(name);
    std::string shown = name;
    std::int32_t w = width(shown);
    while (w > limit && !s.empty()) {
        // Far too wide a text loses its second half in one step, which saves many measurements:
        // with limit 207 this applies above 622 pixels.
        if (w > 3 * limit + 1)
            s.erase(s.size() - s.size() / 2);
        else
            s.pop_back();
        shown = platform::Utf16ToUtf8(s) + "..";
        w = width(shown);
    }
    return shown;
}

// BuildOpenMenuBoard has to be given the same lists afterwards, since the page count is worked out
// from their sizes here.
void PrepareOpenMenuBoard(TObj& board, const TOpenMenuLists& lists) {
    while (!board.Children.empty()) board.Children.back()->RemoveFromParent(-1, nullptr);
    while (board.PageCount() > 1) board.DeletePage(0, nullptr);
    board.SetPageName(0, "");
    board.Memo.clear();
    board.Settings.SetDefaultPageTime(-1);
    if (board.Width != 800 || board.Height != 600) board.SetSize(800, 600, nullptr);
    if (board.PFile) board.PFile->Header.SetBackgroundColor(kMenuBackground);
    const std::int32_t pages = OpenMenuPageCount(static_cast<std::int32_t>(lists.Settings.size()),
                                                 static_cast<std::int32_t>(lists.Boards.size()));
    // Page 0 is kept from the old board, so counting starts at 1. The kind data gets its page in
    // the same step to stay level with the board.
    for (std::int32_t p = 1; p < pages; ++p) {
        board.InsertPage(board.PageCount(), "", -1);
        if (board.KindData) board.KindData->InsertPage(0, 0);
    }
    board.AssignPageIds();
}

void BuildOpenMenuBoard(TObj& board, const TOpenMenuLists& lists, std::int32_t page) {
    // Parts are made on the board's current page, so only the shown page is built.
    if (page != board.CurPage || page < 0 || page >= board.PageCount() ||
        !board.PageList[static_cast<std::size_t>(page)].Placements.empty())
        return;
    const auto settings = static_cast<std::int32_t>(lists.Settings.size());
    const std::int32_t m = SmallButtonCells(settings);
    // One picture serves all tiles of the page: the shadow is painted once here, and MakeTile
    // repaints only the face.
    TImg tile(0, 0, kTileWidth, kTileHeight);
    tile.Fill(0);
    tile.FillRect({5, 5, kTileWidth, kTileHeight}, kShadow);
    TEffect effect;
    effect.SetDefaults();
    effect.Frame = true;
    effect.FrameOutWidth = 2;
    effect.FrameInWidth = 0;
    effect.FrameColorOn = true;
    effect.FrameColor = static_cast<std::int32_t>(0xFFFFFFFFu);
    // Every picture of the new parts at full quality.
    const bool fast = FastDraw;
    FastDraw = false;
    // A single page has nothing to turn to, so it gets the exit button alone.
    if (board.PageCount() > 1)
        for (std::size_t i = 0; i < 3; ++i) {
            SetColourChange(effect, kNavigation[i]);
            MakeNavigationButton(board, effect, kNavigation[i]);
        }
    SetColourChange(effect, kNavigation[3]);
    MakeNavigationButton(board, effect, kNavigation[3]);
    // The tile labels share this effect but want only its frame, not the last button's colours.
    effect.ChangeColor = false;
    // Cells are numbered across pages: page 1 covers 9 to 17. With m = 3, cell 9 shows board
    // number 6.
    for (std::int32_t i = 9 * page; i < 9 * page + 9; ++i) {
        if (i < m)
            MakeSmallButtonCell(board, lists, i, i - 9 * page);
        else
            MakeTile(board, lists, effect, tile, i - m, i - 9 * page);
    }
    // FastDraw is global, so a return added between the change and this line would have to restore
    // it too.
    FastDraw = fast;
}

bool IsOpenMenuTile(const TObj& part) { return part.Width == kTileWidth && part.Height == kTileHeight; }

// True for fixed and settings buttons alike; a part that has been resized is no longer recognised.
bool IsOpenMenuSmallButton(const TObj& part) {
    return part.Width == kTileWidth && part.Height == kButtonHeight;
}

// The size alone would also match settings buttons, and the mark alone could match a label.
bool IsOpenMenuFixedButton(const TObj& part) {
    return IsOpenMenuSmallButton(part) && part.Text.find('?') != std::string::npos;
}

}  // namespace tallisk
