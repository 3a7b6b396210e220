#pragma once
// One file brought onto the board as a part: pictures (a numbered series as one part of several
// pages), animated GIFs, texts and other boards; movies and sounds go to the media importer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/AddOrReplace.h"
#include "parts/Obj.h"

namespace tallisk {

class TObj;
class TImg;

// Movie and sound files, owned by the media subsystem.
class TMediaImportServicesNone;
class TMediaImportServices {
public:
    using None = TMediaImportServicesNone;
    virtual ~TMediaImportServices() = default;
    struct Result {
        std::unique_ptr<TObj> Part;  // null when nothing could be read or the import was cancelled
        bool HadStream = false;      // the file held a video or an audio stream
        bool Refused = false;        // the file is damaged and the user was told: nothing is added
    };
    virtual Result ImportMovie(const std::string& path) = 0;
    // ".wav" and ".mid": a sound or MIDI part read from the file; no part when the reader does not
    // take the file.
    virtual Result ImportSound(const std::string& path) = 0;
    virtual Result ImportMidi(const std::string& path) = 0;
};
class TMediaImportServicesNone : public TMediaImportServices {
public:
    Result ImportMovie(const std::string&) override { return {}; }
    Result ImportSound(const std::string&) override { return {}; }
    Result ImportMidi(const std::string&) override { return {}; }
};
TMediaImportServices& MediaImportServices();

// The main window's state that an import reads and changes.
struct TImportContext {
    TAddOrReplaceRequest Placement;
    // The main window's pre-loaded part: a load-only import leaves its part here, the next placing
    // import takes it instead of reading the file again.
    std::unique_ptr<TObj> Preloaded;
    // The series answer the start-up keeps when it loads the same file again (0: ask).
    std::int32_t RememberedSeriesCount = 0;
    // The name an OLE drop gave its item; the title of a link made from a dropped board.
    std::string DropName;
    // Makes the part the open board (code 130); the main window owns it from then on.
    std::function<void(std::unique_ptr<TObj>)> SetCurrentBoard;
    // The picture a drop from another program brought: the object of the drop list's "*2" entry.
    std::shared_ptr<TImg> DropPicture;
    // Where the pending drop goes, set by the drop itself; unset, the pointer's place when the
    // drop list is processed.
    struct TDropPlace {
        bool Set = false;
        // On the page list: `Page` is the page under the pointer (negative: none) and (X, Y) the
        // point in that page from its centre, y down.  Else (X, Y) is a point of the window.
        bool PageList = false;
        std::int32_t Page = -1;
        std::int32_t X = 0;
        std::int32_t Y = 0;
    } DropPlace;
};

// The board forbids being brought into another board (its container's option bit).
bool ForbidsImport(const TObj& board);

// Operation codes only the import knows.
enum : std::int32_t {
    ImportTakeDragMode = 1,
    ImportAsPage = 3,
    ImportAsNewBoard = 130,
};

// 0 after placing; in load-only mode 1, or 2 when the media importer found a stream.
std::int32_t ImportFileAsParts(TImportContext& context, const std::string& path, TObj* target,
                               std::int32_t code, std::int32_t x, std::int32_t y, bool loadOnly,
                               std::int32_t sequenceCount);

// The size of the link icon of a board of w x h: at most 256 on its longer side, with a one-pixel
// frame around the scaled page.
void LinkIconSize(std::int32_t w, std::int32_t h, std::int32_t& tw, std::int32_t& th);
// Code 118 with a board document: the placed board gives way to a launcher of the file whose icon
// is the board's page with the link mark.  The launcher.
TObj* MakeLinkIcon(TImportContext& context, TObj& placed, const std::string& path);

// A new image part named `name` with a page per frame of the GIF file; null after the error box when
// the file gives no frame.  A cancelled load keeps the frames read so far.
std::unique_ptr<TObj> NewGifPart(const std::string& name, const std::string& path);

// Fills `list` with the pictures to load (at least `path`); true when a series of more than one
// picture was chosen.
bool FindNumberedImageSequence(const TImportContext& context, const std::string& path,
                               std::vector<std::string>& list);

}  // namespace tallisk
