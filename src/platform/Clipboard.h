#pragma once
// The system clipboard as the board uses it: a copy puts a picture, the program's own marker and
// the text at once; a paste reads what is there.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// Pictures larger than this on either side, or of more pixels, are not taken from the clipboard.
inline constexpr std::int32_t kClipboardImageSideLimit = 16384;
inline constexpr std::int64_t kClipboardImagePixelLimit = std::int64_t{8192} * 8192;

struct ClipboardData {
    // A 32-bit picture (Width 0: none).  On copy it goes out opaque as PNG.
    Bitmap Image;
    // The program's own marker (the private type), UTF-8; empty when absent.
    std::string Marker;
    // UTF-8 text; empty when absent.
    std::string Text;
    // Local files named by a URI list, as paths.
    std::vector<std::string> LocalFiles;
    // An http or https address, when the clipboard offers one as a link.
    std::string Url;
};

class ClipboardNone;

class Clipboard {
public:
    using None = ClipboardNone;
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with what `data` holds.  False when it could not be set.
    virtual bool Put(const ClipboardData& data) = 0;
    // What the clipboard holds now.
    virtual ClipboardData Take() = 0;
    // Something the board could paste is offered.
    virtual bool HasPasteable() = 0;
};

class ClipboardNone : public Clipboard {
public:
    bool Put(const ClipboardData&) override { return false; }
    ClipboardData Take() override { return {}; }
    bool HasPasteable() override { return false; }
};

inline Clipboard& CurrentClipboard() { return SlotOf<Clipboard>().Get(); }

// The clipboard of the headless platform: in memory, for tests and a program without a display.
class MemoryClipboard : public Clipboard {
public:
    bool Put(const ClipboardData& data) override {
        content = data;
        return true;
    }
    ClipboardData Take() override { return content; }
    bool HasPasteable() override {
        return content.Image.Width > 0 || !content.Text.empty() || !content.Url.empty() ||
               !content.LocalFiles.empty() || !content.Marker.empty();
    }
    ClipboardData content;
};

}  // namespace tallisk::platform
