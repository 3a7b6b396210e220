#pragma once
// The pending drop list of the main window: files dropped on the board, pasted, or chosen in the
// add-files dialog, imported one by one into the drop target with the operation the user chose in
// the add/replace panel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/Import.h"

namespace tallisk {

class TObj;
class TImg;
struct TOpenContext;

// Entries of the drop list besides file paths: a picture (the context's drop picture) and a text
// ("*2" followed by the text), and a link ("*1" followed by the URL).
inline constexpr const char* kDropPictureEntry = "*2";
inline constexpr const char* kDropTextPrefix = "*2";
inline constexpr const char* kDropUrlPrefix = "*1";

// What another program dropped, as the board takes it: the first of a picture, a link and a text.
struct TForeignDrop {
    std::shared_ptr<TImg> Picture;
    std::string Url;
    std::string Text;
    // The file name that came with the drop; names the picture or the link part.
    std::string Name;
};
// Replaces the pending drop list by the drop's one entry and asks the window to process it
// (command 11); false when the drop carries nothing the board takes.
bool QueueForeignDrop(TImportContext& import, TOpenContext& open, TForeignDrop drop);

// A dropped link as a part: an http picture (or a board in a JPEG) downloaded and read; null for
// anything else, after the information box for https.
std::unique_ptr<TObj> ImportUrl(const std::string& url);
// The name a part made from a link gets: the URL's last path piece without its extension
// ("file" without any), the query cut off.
std::string UrlPartName(const std::string& url);

// Imports the entries into `target` (null: the open board) at the window point (x, y).  A dropped
// presentation or settings file is handled on its own and ends the drop.  The first entry is loaded
// first: when it yields no part nothing of the drop is imported; a single picture may start a
// numbered series, several never do.  The add/replace panel then chooses the operation when the
// settings ask for it or the target is the selected part; otherwise every file is added.  `open`
// opens the last file as the board when the user chooses to replace everything.
void ProcessDroppedFiles(TImportContext& context, TOpenContext* open, const std::vector<std::string>& entries,
                         TObj* target, std::int32_t x, std::int32_t y);

// The file a part dragged out of the board becomes: the board's document name (the part's own name
// for any other part, or a board without a document) followed by "_MMDD_HHMMSS.jpeg".
std::string DragOutFileName(const TObj& part, const std::string& documentPath, std::int32_t month,
                            std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second);

// Imports the entries onto page `page` of the open board (the page list's page under the pointer),
// at (x, y) from the page centre with y down.  Pages are added up to a page past the last; a
// negative page takes nothing.
void ProcessPageListDrop(TImportContext& context, const std::vector<std::string>& entries, std::int32_t page,
                         std::int32_t x, std::int32_t y);

// A part of the open board (or the board itself, standing for its shown page) dragged out of the
// window and let go over the board again, on `target` (the board, or the selected part under the
// pointer) at window point (x, y).  Onto another part the add/replace panel asks what happens (a
// new part made for the dragged one takes its place: the dragged part leaves its old one); onto
// the board itself nothing is placed and `miniPanel` says that the part panel is to show.  The part
// made, if any.
TObj* DropDraggedPart(TImportContext& context, TObj& dragged, TObj* target, std::int32_t x, std::int32_t y,
                      bool& miniPanel);
// The same part let go over page `page` of the page list at (x, y) from the page's centre (y down).
// The board stands for its shown page, which is copied there; a part of the board not yet on that
// page is placed on it as itself, any other part as a copy.  Pages are added up to a page past the
// last; a negative page takes nothing.
void DropDraggedPartOnPage(TImportContext& context, TObj& dragged, std::int32_t page, std::int32_t x,
                           std::int32_t y);

// The presentation extensions (".ppt", ".pptx", ".pps" ... in lower case with the dot).
bool IsPresentationExt(const std::string& ext);

// The target of a shortcut file (".lnk", or a desktop entry ".desktop"); empty when the path is no
// shortcut or cannot be read.
std::string ShortcutTarget(const std::string& path);

// Page-adding codes refused once the target has 1000 pages or more (after the message); the code to
// run otherwise.
std::int32_t CheckPageLimit(std::int32_t code, const TObj& target);

}  // namespace tallisk
