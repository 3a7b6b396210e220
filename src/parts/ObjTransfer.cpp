// Sharing a board: the transfer record of the part tree, the names data files are sent under, and
// the update block that carries a changed picture-like part.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjRecord.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// Three doubles: page id, ScaleX, ScaleY.
constexpr std::int64_t kParentEntrySize = 24;
// Seven doubles: page id, index into the name list, X, Y, ScaleX, ScaleY, Angle.
constexpr std::int64_t kChildEntrySize = 56;
// Five doubles: the byte lengths of the picture, text and parent sections, then the part's ScaleX
// and ScaleY.
constexpr std::int64_t kTrailerSize = 40;

void ForEachKindData(TObj& part, void (TKindData::*hook)()) {
    if (part.KindData) (part.KindData.get()->*hook)();
    for (const auto& child : part.Children) ForEachKindData(*child, hook);
}

// Takes every kind data object of the subtree out of its part (and gives them back), so that the
// tree writer writes the record without bringing the parts' files up to date first.
void DetachKindData(TObj& part, std::vector<std::pair<TObj*, std::unique_ptr<TKindData>>>& held) {
    if (part.KindData) held.emplace_back(&part, std::move(part.KindData));
    for (const auto& child : part.Children) DetachKindData(*child, held);
}

// Size of the part's pixels at four bytes each, or -1 when it does not fit 32 bits: 30000 by 30000
// would need 3,600,000,000 bytes. Callers take any value not above 0 as no raw size.
std::int32_t RawSize(const TObj& part) {
    const std::int64_t size = std::int64_t{part.Width} * 4 * part.Height;
    return size > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(size);
}

// A decimal page number; a text that is not one reads as 0.
std::int32_t PageNumber(const std::string& text) {
    // Nine digits always fit 32 bits, so the conversion below cannot overflow. "0012" gives 12,
    // "12a" gives 0.
    if (text.empty() || text.size() > 9) return 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
    }
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Reads the whole stream from its start, wherever its position was, and leaves the position moved.
std::string StreamBytes(TVFile& file) {
    std::string bytes(static_cast<std::size_t>(std::max(0, file.GetSize())), '\0');
    file.Seek(0);
    if (!bytes.empty()) file.ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

// With `n` at 0 the stream ends up empty.
void ReplaceStream(TVFile& file, const std::uint8_t* bytes, std::int64_t n) {
    file.Clear();
    file.Seek(0);
    if (n > 0) file.WriteBytes(bytes, static_cast<std::int32_t>(n));
}

// A section length from the trailer: whole, not negative, and small enough to be a byte count.
bool SectionLength(double v, std::int64_t& n) {
    // Written as a negated range so that NaN fails too; the upper bound is 2 to the 31st.
    if (!(v >= 0 && v < 2147483648.0)) return false;
    n = static_cast<std::int64_t>(v);
    return true;
}

// The first placement of the child on that page, or null when it is not placed there. The page
// index is not checked here; callers keep it within the page count.
TPlacement* PlacementOn(TObj& parent, std::int32_t page, const TObj* child) {
    for (const auto& placement : parent.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement->Child == child) return placement.get();
    }
    return nullptr;
}

}  // namespace

// The kind data first saves itself for the transfer, then is taken out while the record is
// written. It must go back on both ways out: left in `held`, it would be destroyed with the list
// and the parts would lose their contents.
void TObj::WriteForTransfer(TVFile& file) {
    std::vector<std::pair<TObj*, std::unique_ptr<TKindData>>> held;
    ForEachKindData(*this, &TKindData::SaveForTransfer);
    DetachKindData(*this, held);
    try {
        Write(file, false);
    } catch (...) {
        for (auto& [part, data] : held) part->KindData = std::move(data);
        throw;
    }
    for (auto& [part, data] : held) part->KindData = std::move(data);
}

// Fills this part from a transfer record. A root reads a leading count from the stream, while a
// part inside a tree has none and resolves ids through its root's container. A root that cannot
// start reading for want of a container or a place in the id table becomes KindBare.
bool TObj::ReadForTransfer(TVFile& file) {
    TObj* root = Parent ? Root : this;
    if (!root || !root->PFile) {
        if (!Parent) Kind = KindBare;
        return false;
    }
    const std::int32_t size = file.GetSize();
    std::int32_t storedCount = 0;
    if (!Parent) {
        if (size - file.GetPosition() < 4) return false;
        storedCount = file.ReadInt();
    }
    bool ok = false;
    try {
        TSerialIdTable ids(*root->PFile, storedCount, size);
        // The root takes id 0 before the record is read, so that references to it can be resolved.
        if (!Parent && !ids.PutRoot(0, this)) {
            Kind = KindBare;
            return false;
        }
        // A transferred tree keeps names with "~", and its failures are the sender's to report.
        TRecordLayout layout;
        layout.repairTilde = false;
        layout.quiet = true;
        ok = ReadRecord(file, ids, 0, layout);
        // Objects the table still holds are handed to the root, even when the record failed to
        // read, instead of being destroyed with the table. Those of an earlier read are kept and
        // the new ones added behind them.
        auto leftovers = std::make_unique<TSerialIdTable::Leftovers>(ids.TakeLeftovers());
        if (!leftovers->Empty()) {
            if (root->ReadLeftovers) {
                for (auto& p : leftovers->parts) root->ReadLeftovers->parts.push_back(std::move(p));
                for (auto& c : leftovers->connectors) root->ReadLeftovers->connectors.push_back(std::move(c));
                for (auto& v : leftovers->variables) root->ReadLeftovers->variables.push_back(std::move(v));
            } else {
                root->ReadLeftovers = std::move(leftovers);
            }
        }
    } catch (...) {
        ok = false;
    }
    // Runs only after the entire record has been read, when every part of the subtree is in place.
    if (ok) ForEachKindData(*this, &TKindData::CompleteAfterTransfer);
    return ok;
}

// Returns the name of the stream to send for a requested "path!suffix": the name unchanged when
// this kind has nothing to prepare, the stream's own name when its bytes can go as they are, or a
// scratch name beginning with "*" that holds an encoded picture. For images the page number is
// normalised, so "a!007" becomes "a!7".
std::string TObj::PrepareFileForTransfer(const std::string& name) {
    const std::size_t bang = name.find('!');
    if (bang == std::string::npos || !Root || !Root->PFile) return name;
    const std::string path = name.substr(0, bang);
    const std::string suffix = name.substr(bang + 1);
    std::string streamName;
    switch (Kind) {
        case KindImage:
        case KindImage8:
        case KindTool:
            streamName = path + "!" + std::to_string(PageNumber(suffix));
            break;
        case KindText:
            if (suffix != "1") return name;
            streamName = path + "!1";
            break;
        case KindExe:
        case KindShape:
            if (suffix != "0") return name;
            streamName = path + "!0";
            break;
        default:
            return name;
    }
    TVFile stream(Root->PFile.get(), streamName);
    const std::int32_t size = stream.GetSize();
    // For a part of 100 by 50 this is 20000. A stream of 20000 bytes, or of 1 to 4, is encoded
    // below; one of 5000 bytes is sent as it is.
    const std::int32_t raw = RawSize(*this);
    // Raw pixels (or one value for every pixel, at most 4 bytes) travel encoded.
    if (size <= 0 || (size > 4 && size != raw) || raw <= 0) return streamName;

    TImg picture(Width, Height);
    picture.ReadPixels(stream, picture.PlaceRect);
    // The encoded copy gets a stream of its own, so the part's own data stays raw. It is cleared
    // first because an earlier call may have left a longer picture there.
    const std::string scratchName = "*" + streamName;
    TVFile scratch(Root->PFile.get(), scratchName);
    scratch.Clear();
    picture.SaveStored(scratch, 100);
    return scratchName;
}

// On entry `*offset` is the room the caller wants at the front, left as zeros; on success it
// becomes the block's total length. On failure the result is empty and `*offset` stays as it was.
// After the front room come picture, text record, parent entries, length of the names, names,
// child entries and trailer. ApplyTransferUpdate takes the picture from byte 0, so it must be
// given the block without the front room.
std::vector<std::uint8_t> TObj::BuildTransferUpdate(std::int32_t* offset) {
    // A running board writes a text part's record only at the next save: the record read below
    // (and sent to the other machines) would still hold the text from before.
    if (KindData && Kind == KindText)
        KindData->SaveBeforeWrite(false);
    else if (KindData)
        KindData->RenderIfMarked();
    if (!offset || *offset < 0 || !Root || !Root->PFile || !FileM || !FileM->ScratchPFile()) return {};

    TVFile* pictureStream = KindData ? KindData->PictureStream() : nullptr;
    const std::int32_t raw = RawSize(*this);
    TImg picture(Width, Height);
    // A stream of exactly the raw size is taken as plain pixels. Failing that, the "!1" stream
    // serves, as pixels if its size matches and otherwise as a stored picture, and the kind data's
    // picture stream is then refreshed from it.
    if (pictureStream && raw > 0 && pictureStream->GetSize() == raw) {
        picture.ReadPixels(*pictureStream, picture.PlaceRect);
    } else {
        TVFile cache(Root->PFile.get(), GetStreamName("!1"));
        if (raw > 0 && cache.GetSize() == raw) {
            picture.ReadPixels(cache, picture.PlaceRect);
        } else {
            cache.Seek(0);
            picture.LoadStored(cache);
        }
        if (pictureStream) picture.WritePixels(*pictureStream, false);
    }
    TVFile stored(FileM->ScratchPFile(), "*TmpImageData");
    stored.Clear();
    picture.SaveStored(stored, 100);
    const std::string pictureBytes = StreamBytes(stored);
    std::string textRecord;
    if (Kind == KindText) {
        TVFile text(Root->PFile.get(), GetStreamName("!0"));
        textRecord = StreamBytes(text);
    }

    std::vector<std::uint8_t> parentEntries;
    // One entry for each page of the parent on which this part is placed. Pages are named by id,
    // not by position, so that the receiver can find them in its own order.
    if (Parent) {
        for (std::int32_t p = 0; p < Parent->PageCount(); ++p) {
            const TPlacement* placement = PlacementOn(*Parent, p, this);
            if (!placement) continue;
            std::uint8_t entry[kParentEntrySize];
            PutF64(entry, Parent->GetPageId(p));
            PutF64(entry + 8, placement->ScaleX);
            PutF64(entry + 16, placement->ScaleY);
            parentEntries.insert(parentEntries.end(), entry, entry + kParentEntrySize);
        }
    }
    // Every name ends with a comma: children A and B give "A,B,", 4 bytes. Child entries refer to
    // a name by its position in this list.
    std::string names;
    for (const auto& child : Children) names += child->Name + ",";
    std::vector<std::uint8_t> childEntries;
    for (std::int32_t p = 0; p < PageCount(); ++p) {
        for (const auto& placement : PageList[static_cast<std::size_t>(p)].Placements) {
            std::int32_t index = -1;
            for (std::size_t i = 0; i < Children.size(); ++i) {
                if (Children[i].get() == placement->Child) index = static_cast<std::int32_t>(i);
            }
            if (index < 0) continue;
            std::uint8_t entry[kChildEntrySize];
            PutF64(entry, GetPageId(p));
            PutF64(entry + 8, index);
            PutF64(entry + 16, placement->X);
            PutF64(entry + 24, placement->Y);
            PutF64(entry + 32, placement->ScaleX);
            PutF64(entry + 40, placement->ScaleY);
            PutF64(entry + 48, placement->Angle);
            childEntries.insert(childEntries.end(), entry, entry + kChildEntrySize);
        }
    }

    // Must add up to exactly what is put below. With 16 bytes of front room, a 1000 byte picture,
    // no text, one parent entry, the names "A,B," and two child entries it is 16 + 1000 + 0 + 24 +
    // 4 + 4 + 112 + 40 = 1200.
    const std::size_t total = static_cast<std::size_t>(*offset) + pictureBytes.size() + textRecord.size() +
                              parentEntries.size() + 4 + names.size() + childEntries.size() + kTrailerSize;
    std::vector<std::uint8_t> block(total, 0);
    std::size_t at = static_cast<std::size_t>(*offset);
    auto put = [&](const void* bytes, std::size_t n) {
        // An empty section may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (n > 0) std::memcpy(block.data() + at, bytes, n);
        at += n;
    };
    put(pictureBytes.data(), pictureBytes.size());
    put(textRecord.data(), textRecord.size());
    put(parentEntries.data(), parentEntries.size());
    PutI32(block.data() + at, static_cast<std::int32_t>(names.size()));
    at += 4;
    put(names.data(), names.size());
    put(childEntries.data(), childEntries.size());
    // The trailer comes last so that the receiver can find it from the end of the block and work
    // out the other sections from its lengths.
    PutF64(block.data() + at, static_cast<double>(pictureBytes.size()));
    PutF64(block.data() + at + 8, static_cast<double>(textRecord.size()));
    PutF64(block.data() + at + 16, static_cast<double>(parentEntries.size()));
    PutF64(block.data() + at + 24, ScaleX);
    PutF64(block.data() + at + 32, ScaleY);
    at += kTrailerSize;
    *offset = static_cast<std::int32_t>(at);
    return block;
}

// Applies a block from BuildTransferUpdate when `full` is set; otherwise the block is a picture
// whose last 16 bytes are read as the part's scales. Every return of false comes before the first
// change, so a refused block leaves the part as it was.
bool TObj::ApplyTransferUpdate(const std::uint8_t* block, std::int64_t length, std::int32_t width,
                               std::int32_t height, bool full) {
    if (!block || length < 0 || !Root || !Root->PFile) return false;
    // The sections are checked against the block before anything changes.
    std::int64_t a = 0, b = 0, p = 0, namesLength = 0, childBytes = 0;
    if (full) {
        if (length < kTrailerSize) return false;
        const std::uint8_t* trailer = block + length - kTrailerSize;
        if (!SectionLength(GetF64(trailer), a) || !SectionLength(GetF64(trailer + 8), b) ||
            !SectionLength(GetF64(trailer + 16), p))
            return false;
        const std::int64_t body = length - kTrailerSize;
        // Each length is compared with what the ones before it leave over, and 4 bytes must remain
        // for the length of the names. A block of 1184 bytes has a body of 1144; with a = 1000, b
        // = 0 and p = 24, 120 remain. Less the 4 byte length and 4 bytes of names, 112 are left
        // for two child entries.
        if (a > body || b > body - a || p > body - a - b || body - a - b - p < 4) return false;
        namesLength = GetI32(block + a + b + p);
        const std::int64_t afterLength = body - a - b - p - 4;
        if (namesLength < 0 || namesLength > afterLength) return false;
        childBytes = afterLength - namesLength;
    }
    // The upper limit keeps the raw picture at 400,000,000 bytes or fewer, well inside 32 bits.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000) return false;
    TObj* receiver = NetServices().ReceiveRecorder();

    // The new bounds are centred on the origin, an odd pixel going to the right or bottom: width
    // 101 runs from -50 to 51. This comes before the picture is decoded, since the image below is
    // made with the part's Width and Height.
    if (width != Width || height != Height) {
        const std::int32_t left = -(width / 2);
        const std::int32_t top = -(height / 2);
        SetBoundsRect(left, top, left + width, top + height, receiver);
    }
    TVFile cache(Root->PFile.get(), GetStreamName("!1"));
    cache.Clear();
    if (full) {
        ReplaceStream(cache, block, a);
        // Without a text section the present text record stays as it is, and nothing is reloaded.
        if (Kind == KindText && b > 0) {
            TVFile text(Root->PFile.get(), GetStreamName("!0"));
            ReplaceStream(text, block + a, b);
            if (KindData) KindData->Reload();
        }
    } else {
        ReplaceStream(cache, block, length);
    }
    TVFile* pictureStream = KindData ? KindData->PictureStream() : nullptr;
    // Only a picture stream that already has contents is refreshed; an empty one stays empty, and
    // the picture is then found in the "!1" stream alone.
    if (pictureStream && pictureStream->GetSize() > 0) {
        TImg picture(Width, Height);
        cache.Seek(0);
        picture.LoadStored(cache);
        picture.WritePixels(*pictureStream, false);
    }

    if (full) {
        const std::uint8_t* parentEntries = block + a + b;
        if (Parent) {
            for (std::int64_t i = 0; i + kParentEntrySize <= p; i += kParentEntrySize) {
                const double id = GetF64(parentEntries + i);
                // The negated test also drops NaN, and the range is checked before the conversion
                // because converting a double that does not fit an integer is undefined.
                if (!(id >= 0 && id < NoPage)) continue;
                const std::int32_t page = Parent->FindPageById(static_cast<std::int32_t>(id));
                if (page < 0 || page >= Parent->PageCount()) continue;
                // Only existing placements are changed; a page where this part is not placed is
                // passed over, none is created.
                if (TPlacement* placement = PlacementOn(*Parent, page, this)) {
                    placement->ScaleX = GetF64(parentEntries + i + 8);
                    placement->ScaleY = GetF64(parentEntries + i + 16);
                }
            }
        }
        const std::uint8_t* namesAt = block + a + b + p + 4;
        std::vector<std::string> names;
        std::string current;
        // Splits at the commas and drops them. A last name without a comma still counts.
        for (std::int64_t i = 0; i < namesLength; ++i) {
            if (namesAt[i] == ',') {
                names.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(static_cast<char>(namesAt[i]));
            }
        }
        if (!current.empty()) names.push_back(std::move(current));
        // Each name is looked up once; null when no child has it.
        std::vector<TObj*> found(names.size(), nullptr);
        std::vector<bool> looked(names.size(), false);
        std::vector<TObj*> moved;
        const std::uint8_t* entries = namesAt + namesLength;
        for (std::int64_t i = 0; i + kChildEntrySize <= childBytes; i += kChildEntrySize) {
            const std::uint8_t* e = entries + i;
            const double id = GetF64(e);
            const double index = GetF64(e + 8);
            if (!(id >= 0 && id < NoPage) || !(index >= 0 && index < static_cast<double>(names.size())))
                continue;
            const std::int32_t page = FindPageById(static_cast<std::int32_t>(id));
            if (page < 0 || page >= PageCount()) continue;
            const auto n = static_cast<std::size_t>(index);
            if (!looked[n]) {
                looked[n] = true;
                // The index in an entry counts the sender's children, so the child is found by
                // name here; of several with the same name the first is taken.
                for (const auto& child : Children) {
                    if (child->Name == names[n]) {
                        found[n] = child.get();
                        break;
                    }
                }
            }
            TObj* child = found[n];
            if (!child) continue;
            TPlacement* placement = PlacementOn(*this, page, child);
            if (!placement) continue;
            placement->X = GetF64(e + 16);
            placement->Y = GetF64(e + 24);
            placement->ScaleX = GetF64(e + 32);
            placement->ScaleY = GetF64(e + 40);
            placement->Angle = GetF64(e + 48);
            // A child placed on several pages has several entries but is listed once, so its
            // placement is applied once, after all its values are stored.
            if (std::find(moved.begin(), moved.end(), child) == moved.end()) moved.push_back(child);
        }
        // The children come before the part itself, and both only after every entry has been taken
        // over.
        for (TObj* child : moved) child->ApplyPlacement(receiver);
        ApplyPlacement(receiver);
    } else if (length >= 16) {
        // The scales are applied only when one of them differs, and then both together.
        const double sx = GetF64(block + length - 16);
        const double sy = GetF64(block + length - 8);
        if (sx != ScaleX || sy != ScaleY) {
            ScaleX = sx;
            ScaleY = sy;
            ApplyScaleX(true, receiver);
            ApplyScaleY(true, receiver);
        }
    }
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    return true;
}

}  // namespace tallisk
