/*
 * Carries a clip's choices between the container header and memory and turns them into an area and
 * an output size. Read and Write walk the same nine 32-bit fields from Offset on, so a change to
 * one must be matched in the other. Update works on the copy in memory, and its results reach the
 * header through a later Write.
 */
#include "media/SaveClipCore.h"

#include "container/PFile.h"
#include "media/ExportBoard.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

TPFileHeader* HeaderOf(TObj& part) {
    // The header belongs to the root's container; a part without a Root counts as its own root.
    TObj* root = part.Root ? part.Root : &part;
    return root->PFile ? &root->PFile->Header : nullptr;
}

}  // namespace

TClipSettings TClipSettings::Read(TObj& part) {
    TClipSettings c;
    const TPFileHeader* h = HeaderOf(part);
    if (!h) return c;
    c.AreaMode = h->I32(Offset);
    c.Area = {h->I32(Offset + 4), h->I32(Offset + 8), h->I32(Offset + 12), h->I32(Offset + 16)};
    c.Options = h->U32(Offset + 20);
    c.SizeChoice = h->I32(Offset + 24);
    c.Width = h->I32(Offset + 28);
    c.Height = h->I32(Offset + 32);
    return c;
}

void TClipSettings::Write(TObj& part) const {
    TPFileHeader* h = HeaderOf(part);
    if (!h) return;
    h->SetI32(Offset, AreaMode);
    h->SetI32(Offset + 4, Area.left);
    h->SetI32(Offset + 8, Area.top);
    h->SetI32(Offset + 12, Area.right);
    h->SetI32(Offset + 16, Area.bottom);
    h->SetU32(Offset + 20, Options);
    h->SetI32(Offset + 24, SizeChoice);
    h->SetI32(Offset + 28, Width);
    h->SetI32(Offset + 32, Height);
}

const std::vector<std::string>& ClipSizeEntries() {
    static const std::vector<std::string> entries = {"x 1",     "x 2",     "x 1/2",   "160x120", "320x240",
                                                     "640x480", "800x600", "480x270", "960x540", "1920x1080"};
    return entries;
}

void TClipSettings::Update(std::int32_t width, std::int32_t height) {
    if (AreaMode == 0) Area = {0, 0, width, height};
    // Halves are truncated before they are added: a width of 101 gives left 25 and right 75.
    if (AreaMode == 1) Area = {width / 4, height / 4, width / 4 + width / 2, height / 4 + height / 2};
    std::int64_t w = Area.Width(), h = Area.Height();
    const auto& entries = ClipSizeEntries();
    if (SizeChoice == 1) {
        w *= 2;
        h *= 2;
    } else if (SizeChoice == 2) {
        w /= 2;
        h /= 2;
    } else if (SizeChoice >= 3 && static_cast<std::size_t>(SizeChoice) < entries.size()) {
        const std::string& entry = entries[static_cast<std::size_t>(SizeChoice)];
        const std::size_t x = entry.find('x');
        w = LeadingNumber(entry.substr(0, x));
        h = LeadingNumber(entry.substr(x + 1));
    }
    // The fixed sizes are exempt. A 1920x1080 area at "x 1" becomes 853x480; the width is scaled
    // first, while h still holds the old height.
    if (Limit480() && SizeChoice < 3 && h > 480) {
        w = w * 480 / h;
        h = 480;
    }
    Width = static_cast<std::int32_t>(std::clamp<std::int64_t>(w, 0, INT32_MAX));
    Height = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, 0, INT32_MAX));
    // Stores the 10 fps that Fps() assumes for a zero field.
    if ((Options >> 8 & 0xFF) == 0) Options |= 10u << 8;
}

}  // namespace tallisk
