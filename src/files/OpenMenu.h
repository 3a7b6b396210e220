#pragma once
// The board list: the user's boards and settings files listed newest first, and the generated
// board that shows them as tiles and buttons, nine cells to a page.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

// The two folders the list reads.
struct TOpenMenuFolders {
    std::string Settings;
    std::string Boards;
};

// The settings folder is the folder of the current settings file (else of "設定/標準設定.qzs" under
// the base folder), falling back to "設定" and then to the base folder itself.
TOpenMenuFolders OpenMenuFolders(const std::string& baseFolder, const std::string& settingsFilePath);

// One listing entry, four lines each ending in a line feed: the sort key
// ("yyyy/mm/dd hh:mm:ss" of the local modification time, or `fixedKey` when given), the full
// path, "更新日時 " with the date, weekday and "H:mm:ss" time, and "ﾌｧｲﾙｻｲｽﾞ " with the size.
std::string OpenMenuEntry(const std::string& path, std::int64_t modifiedUnixSeconds, std::uint64_t size,
                          const std::string& fixedKey = {});
// The entries of the folder's files with the extension (".qzs", ".jpeg"), sorted oldest first:
// "標準設定.qzs" is never listed, and the two preset settings files sort after every dated one.
std::vector<std::string> ListOpenMenuEntries(const std::string& folder, const std::string& extension);
// Ascending, without regard to case: the newest entry comes last.
void SortOpenMenuEntries(std::vector<std::string>& entries);
// Line `index` (0-based) of an entry, without its line feed; empty past the last line.
std::string EntryLine(const std::string& entry, std::int32_t index);

// Cells of small buttons (four fixed buttons and the settings files, four to a cell) and pages.
std::int32_t SmallButtonCells(std::int32_t settings);
std::int32_t OpenMenuPageCount(std::int32_t settings, std::int32_t boards);

// The tile's date label: the entry's third line without its prefix, its seconds and its year, and
// without a leading "0" ("5月01日(月)12:34").
std::string OpenMenuDateLabel(const std::string& entry);
// The script of a button or tile that opens `commandLine` once its click animation returns.
std::string OpenMenuLauncherScript(const std::string& commandLine);
// The label text that fits `limit` pixels as `width` measures it: the name itself, or the name
// cut (by halves while far too wide, then a character at a time) followed by "..".
std::string ShortenOpenMenuLabel(const std::string& name, std::int32_t limit,
                                 const std::function<std::int32_t(const std::string&)>& width);

// The lists the menu shows, oldest first.
struct TOpenMenuLists {
    std::vector<std::string> Settings;
    std::vector<std::string> Boards;
};

// The name of the generated board.
inline constexpr const char* kOpenMenuBoardName = "一覧（更新日時順）";

// Empties `board` (children, pages) and gives it the menu's size, colour and page count.
void PrepareOpenMenuBoard(TObj& board, const TOpenMenuLists& lists);
// Fills page `page` of the menu board with its parts; nothing for a page that holds parts already.
void BuildOpenMenuBoard(TObj& board, const TOpenMenuLists& lists, std::int32_t page);

// The kinds of menu parts, told by size and text.
bool IsOpenMenuTile(const TObj& part);
bool IsOpenMenuSmallButton(const TObj& part);
bool IsOpenMenuFixedButton(const TObj& part);

}  // namespace tallisk
