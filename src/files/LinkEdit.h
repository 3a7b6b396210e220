#pragma once
// Editing a part of the open board as a board of its own in a second program window.  The first
// window writes a copy of the part into a part file of its temporary folder and starts the program
// on it with "/EditLink*<part path>:<window>"; every overwrite save in the second window writes the
// file and tells the first one, which puts the file's content in the part's place.  The first window
// takes back only files it handed out, each for the part it was handed out for.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tallisk {

class TObj;

inline constexpr const char* LinkEditMarker = "EditLink*";

// The text a second window sends after a save: "EditLink*" + part path + "*" + file path.
std::string LinkEditText(const std::string& partPath, const std::string& filePath);
struct TLinkEditTextParts {
    std::string PartPath;
    std::string FilePath;
};
// The part path and file of such a text (after the first "EditLink*"); none without the marker or
// the "*" that ends the part path.
std::optional<TLinkEditTextParts> ParseLinkEditText(const std::string& text);

// The launch error box's text, with the system's reason.
std::string LinkEditLaunchErrorText(const std::string& reason);

// The files this window handed out, by their canonical paths, with the part path each was for.
class TLinkEditLaunches {
public:
    // Writes the part file of `part` (a part of `board` or the board itself) and starts the second
    // window on it.  False after a failure, which was shown.
    bool Launch(TObj& board, TObj& part, std::uint64_t ownWindow);
    // Remembers a file handed out for a part.
    void HandOut(const std::string& path, const std::string& partPath);
    // The part path a hand-back may replace with this file; none for a file not handed out by this
    // window or handed out for another part.
    std::optional<std::string> HandedOutFor(const std::string& path, const std::string& partPath) const;

private:
    std::map<std::string, std::string> files_;
};

// The copy of `part` that a part file holds: a root document whose box fits its content; the open
// board's pen drawing travels as picture parts.
std::unique_ptr<TObj> LinkEditCopy(TObj& board, TObj& part);

// Puts a copy of the edited document in the place of the part at `partPath` below the board, with
// the part's place, scale, angle and flags; the content keeps its old centre unless it moved by one
// pixel or less.  The new part, or null when no part has that path.
TObj* ApplyEditedPart(TObj& board, const std::string& partPath, TObj& edited);

// The second window's save: asks the first window whether it can take the part now (a busy window
// gets nothing and nothing is saved), writes the document and sends the link-edit text.  The path
// written, or empty.
std::string ReturnEditedPartToParent(TObj& board, const std::string& documentPath,
                                     const std::string& partPath, std::uint64_t parentWindow);

}  // namespace tallisk
