#pragma once
// Saving the open board: over its own file, under a new name by save type, and as a standalone
// program.  The writers themselves are the container's; this decides which runs, with which file
// name, after which question, and what changes afterwards.
#include <cstdint>
#include <functional>
#include <string>

namespace tallisk {

class TObj;

// Pictures, animated GIFs and movies of the board are written by the media subsystem's export
// dialog; NotAvailable when this program cannot write them, and the save says so.
class TMediaExportServicesNone;
class TMediaExportServices {
public:
    using None = TMediaExportServicesNone;
    virtual ~TMediaExportServices() = default;
    enum class Result { Saved, Cancelled, NotAvailable };
    // Writes `part` to `path` as pictures (image mode) or as a movie, animated GIF or recording.
    virtual Result Export(const std::string& path, TObj& part, bool movie) = 0;
    // Writes the board as a GIF of `width` × `height` without asking: animated (the page playback)
    // or still, with the transparency, frame rate and loop count given.  False after an error,
    // which was shown.
    virtual bool ExportGif(const std::string& path, TObj& board, bool animated, std::int32_t width,
                           std::int32_t height, bool transparent, std::int32_t fps, std::int32_t loops) = 0;
};
class TMediaExportServicesNone : public TMediaExportServices {
public:
    Result Export(const std::string&, TObj&, bool) override { return Result::NotAvailable; }
    bool ExportGif(const std::string&, TObj&, bool, std::int32_t, std::int32_t, bool, std::int32_t,
                   std::int32_t) override {
        return false;
    }
};
TMediaExportServices& MediaExportServices();

// What a save reads and changes of the main window.
struct TSaveContext {
    TObj* Board = nullptr;      // the open board
    std::string* DocumentPath;  // its file; a save under a new name of the open board changes it
    // Set while this window edits a part of another window's board: the part's path there and that
    // window.  An overwrite save then hands the part back.
    std::string LinkEditName;
    std::uint64_t LinkEditParent = 0;
    // Called once the open board was written whole to a file: what it holds now is saved.
    std::function<void()> Saved;
};

enum : std::int32_t {
    SaveTypeBoard = 1,
    SaveTypeImages = 2,
    SaveTypeProgram = 3,
    SaveTypeMovie = 7,
    SaveTypeDocument = 10,
    // The save command's value for "save, then end the run when a file was written" (exit).
    SaveAndEndRun = -1,
};

// Over the board's own file; the path written, or empty when nothing was saved.
std::string SaveBoard(TSaveContext& context);
// Under a name the user chooses; the chosen path, or empty when the dialog was cancelled.
std::string SaveBoardAs(TSaveContext& context, std::int32_t type, TObj* part);
// The open board as a standalone program at `path` without its ending (programs carry none here).
std::int32_t SaveStandaloneExe(TSaveContext& context, const std::string& path);

// The board a standalone program saves and starts with in place of the one it carries: beside
// the program, its name without the extension followed by "_update.jpeg".
std::string UpdateBoardPath(const std::string& programPath);

// A copy of a board whose blocks could not all be written goes beside it under the first free name
// of "<name>_error.jpeg", "<name>_error1.jpeg", ...; an existing file is never overwritten.
std::string ErrorCopyName(const std::string& path);
// The extension (with its dot) of entry `index` (1-based) of a filter "name|pattern|name|pattern";
// empty when the entry's pattern has none.
std::string DefaultExtensionForFilter(const std::string& filter, std::int32_t index);

}  // namespace tallisk
