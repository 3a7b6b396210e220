// Snapshots of one aspect of a part in a value blob, found again by the part's path: its
// placements on its parent's pages, its connectors and its settings record.
#include <algorithm>
#include <cstring>

#include "container/File.h"
#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/RecObjData.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

namespace {

// Turns a part's placements, connectors or settings record into bytes and writes them back later.
// A Snapshot method fills the blob and ends it with the part's path, and the matching Add method
// stores such a blob in the recording's list and returns a value word with its index. An Apply
// method finds the part by that path and copies the payload aside; if the sender is the undo
// history it refills the blob with the present state, and then it puts the stored state in place.
// That order lets one blob serve undo and redo in turn. ApplyReceivedBlob picks the apply by the
// blob's kind.
constexpr std::size_t kPlacementRecord = 60;

// Appends the value's bytes as they lie in memory. Callers name T outright, which fixes the width
// that the reading side must match.
template <class T>
void Put(std::vector<std::uint8_t>& out, T v) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), bytes, bytes + sizeof v);
}

// Copies byte by byte because the position need not be aligned for T, and moves the caller's
// pointer on. It checks no end: ApplyPlacements counts whole records beforehand and PayloadReader
// tests the rest first.
template <class T>
T Get(const std::uint8_t*& at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

// The payload before the path, or false for a blob whose words do not describe its bytes.
bool SnapshotBody(const TRecArrayData& blob, std::size_t& bodyBytes) {
    std::string path;
    if (!blob.ranges || blob.ranges->size() != 2 || !blob.TrailingText(path)) return false;
    bodyBytes = static_cast<std::size_t>((*blob.ranges)[0]) - path.size();
    return true;
}

// Ends a snapshot payload with the part's path and sets the two range words.
void FinishWithPath(TRecArrayData& blob, const TObj& part) {
    blob.FinishWithText(part.GetPathPrefix(), 0, false);
}

// The payload before the path, copied aside (an undo apply refills the blob before using it).
std::vector<std::uint8_t> StoredBody(const TRecArrayData& blob) {
    // If SnapshotBody refuses the blob, body stays 0 and the result is empty.
    std::size_t body = 0;
    SnapshotBody(blob, body);
    return {blob.data.begin(), blob.data.begin() + static_cast<std::ptrdiff_t>(body)};
}

// Child is not compared, as both sides stand for the same part.
bool SamePlacement(const TPlacement& a, const TPlacement& b) {
    return a.Alpha == b.Alpha && a.TargetPage == b.TargetPage && a.X == b.X && a.Y == b.Y &&
           a.ScaleX == b.ScaleX && a.ScaleY == b.ScaleY && a.Angle == b.Angle && a.PagePos == b.PagePos;
}

// A null sender does not count as the undo history, even if UndoPart() is null too.
bool FromUndoHistory(TObj* sender) { return sender && sender == ChangeHub().UndoPart(); }

// The result is the part's place in the page's placement list, or -1 if it is not on that page.
std::int32_t IndexOn(const TPageEntry& page, const TObj& part) {
    for (std::size_t i = 0; i < page.Placements.size(); ++i)
        if (page.Placements[i]->Child == &part) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace

TObj* TRecObjData::FindSnapshotPart(const TRecArrayData& blob, TObj& root) {
    std::string path;
    if (!blob.ranges || blob.ranges->size() != 2 || !blob.TrailingText(path)) return nullptr;
    return FindByBlobPath(root, path);
}

void TRecObjData::SnapshotPlacements(TRecArrayData& blob, TObj& part) {
    blob.Clear();
    blob.kind = BlobPlacements;
    // Without a parent there are no placements, and the blob is left without a path as well.
    if (!part.Parent) return;
    TObj& parent = *part.Parent;
    for (std::int32_t page = 0; page < parent.PageCount(); ++page) {
        const TPageEntry& entry = parent.PageList[static_cast<std::size_t>(page)];
        const std::int32_t index = IndexOn(entry, part);
        if (index < 0) continue;
        const TPlacement& p = *entry.Placements[static_cast<std::size_t>(index)];
        // A record takes 4 + 4 + 2 + 2 + 6 * 8 = 60 bytes, which is kPlacementRecord, and
        // ApplyPlacements reads the fields in this same order. It holds the page's id, not its
        // index, so it still finds the page after a reorder. A page without the part gets no
        // record, and that absence is information too.
        Put<std::int32_t>(blob.data, parent.GetPageId(page));
        Put<std::int32_t>(blob.data, index);
        Put<std::int16_t>(blob.data, p.Alpha);
        Put<std::int16_t>(blob.data, p.TargetPage);
        for (double v : {p.X, p.Y, p.ScaleX, p.ScaleY, p.Angle, p.PagePos}) Put<double>(blob.data, v);
    }
    FinishWithPath(blob, part);
}

std::int32_t TRecObjData::AddPlacementBlob(TObj& part) {
    auto blob = std::make_unique<TRecArrayData>();
    SnapshotPlacements(*blob, part);
    blobs.push_back(std::move(blob));
    // The blob was pushed just before, so its index is the size less one.
    return RecValueWord(RecBlob, static_cast<std::int32_t>(blobs.size() - 1));
}

void TRecObjData::ApplyPlacements(TRecArrayData& blob, TObj& root, TObj* sender) {
    TObj* found = FindSnapshotPart(blob, root);
    if (!found || !found->Parent) return;
    TObj& part = *found;
    TObj& parent = *part.Parent;
    // The copy has to come first: SnapshotPlacements clears the blob, and the stored records would
    // be lost with it.
    const std::vector<std::uint8_t> stored = StoredBody(blob);
    if (FromUndoHistory(sender)) SnapshotPlacements(blob, part);

    std::vector<bool> present(static_cast<std::size_t>(parent.PageCount()), false);
    std::vector<bool> changed(present.size(), false);
    const std::uint8_t* at = stored.data();
    // The division drops an incomplete tail: 130 bytes give two records, and the last 10 are not
    // read.
    for (std::size_t n = stored.size() / kPlacementRecord; n > 0; --n) {
        const auto id = Get<std::int32_t>(at);
        const auto index = Get<std::int32_t>(at);
        TPlacement fields;
        fields.Alpha = Get<std::int16_t>(at);
        fields.TargetPage = Get<std::int16_t>(at);
        for (double* v :
             {&fields.X, &fields.Y, &fields.ScaleX, &fields.ScaleY, &fields.Angle, &fields.PagePos})
            *v = Get<double>(at);
        const std::int32_t page = parent.FindPageById(id);
        // The page is looked up after the whole record has been read, so skipping an unknown page
        // leaves the pointer at the next record.
        if (page < 0 || page >= parent.PageCount()) continue;
        present[static_cast<std::size_t>(page)] = true;
        // The whole struct is assigned to the list entry at the end of the round, so Child must be
        // set here or that assignment would overwrite the entry's link to the part.
        fields.Child = &part;
        auto& list = parent.PageList[static_cast<std::size_t>(page)].Placements;
        const std::int32_t last = static_cast<std::int32_t>(list.size());
        std::int32_t current = IndexOn(parent.PageList[static_cast<std::size_t>(page)], part);
        if (current < 0) {
            auto made = std::make_unique<TPlacement>();
            made->Child = &part;
            // A stored index outside the list appends the placement instead.
            const std::int32_t to = index >= 0 && index <= last ? index : last;
            list.insert(list.begin() + to, std::move(made));
            current = to;
            changed[static_cast<std::size_t>(page)] = true;
        } else if (current != index) {
            // The erase below shortens the list by one, so last - 1 is its new end. In a list of 4
            // a stored index of 9 becomes 3, and the placement goes behind the 3 that remain.
            const std::int32_t to = std::clamp(index, 0, last - 1);
            auto moved = std::move(list[static_cast<std::size_t>(current)]);
            list.erase(list.begin() + current);
            list.insert(list.begin() + to, std::move(moved));
            current = to;
            changed[static_cast<std::size_t>(page)] = true;
        } else if (!SamePlacement(*list[static_cast<std::size_t>(current)], fields)) {
            changed[static_cast<std::size_t>(page)] = true;
        }
        *list[static_cast<std::size_t>(current)] = fields;
    }
    // A page no record named loses the part's placement, so an empty payload takes the part off
    // its parent's pages.
    for (std::size_t page = 0; page < present.size(); ++page) {
        if (present[page]) continue;
        auto& list = parent.PageList[page].Placements;
        const std::int32_t index = IndexOn(parent.PageList[page], part);
        if (index < 0) continue;
        list.erase(list.begin() + index);
        changed[page] = true;
    }
    // The part's first settings byte tells whether it shows on the board's page now.
    TObj* board = MainWindowServices().OpenBoard();
    if (board && board->ShowsAtPagePos(&part, board->PagePos))
        part.Settings.RunFlags() |= 0x10;
    else
        part.Settings.RunFlags() &= static_cast<std::uint8_t>(~0x10);
    if (TPageListServices& pages = PageListServices(); pages.Exists()) {
        // Page indexes in changed belong to the parent, so they fit the page list just when the
        // parent is the open board. There the touched pages alone are invalidated; a part deeper
        // down is reported as a changed object.
        if (&parent != board) {
            pages.OnObjChanged(part, -1);
        } else {
            for (std::size_t page = 0; page < changed.size(); ++page)
                if (changed[page]) pages.InvalidatePage(static_cast<std::int32_t>(page));
        }
    }
    ChangeHub().NotifyParentChildChanged(part, sender);
    part.ApplyPlacement(sender);
}

// --- connectors ---

namespace {

// The connector kind as bits of the stored word.
constexpr std::int32_t kKindBits[] = {0, 0x01000000, 0x05000000, 0x09000000, 0x08000000, 0x04000000};
// Lies outside the masks in KindOfWord, so a bound connector yields the same kind as an unbound
// one. The low 16 bits of the word hold the radius.
constexpr std::int32_t kBoundBit = 0x02000000;

// The two tests with the wider mask must come before the switch, which does not look at
// 0x08000000: there 0x08000000 would pass for ConnectAuto and 0x09000000 for Deform.
std::uint8_t KindOfWord(std::int32_t word) {
    if ((word & 0x0D000000) == 0x08000000) return FixOutput;
    if ((word & 0x0D000000) == 0x09000000) return DeformRotate;
    switch (word & 0x05000000) {
        case 0x05000000:
            return FixInput;
        case 0:
            return ConnectAuto;
        case 0x04000000:
            return ConnectFixed;
        default:
            return Deform;
    }
}

// The length goes first and no terminator follows, which is the form PayloadReader::Text reads.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    Put<std::int32_t>(out, static_cast<std::int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads a snapshot payload without ever passing its end: a read beyond it fails and stays failed.
class PayloadReader {
public:
    PayloadReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return at_ >= end_; }
    template <class T>
    T Read() {
        // The position never passes the end, so the difference is not negative before the cast.
        // After a failure callers get zero values and must ask Ok before using them.
        if (!ok_ || static_cast<std::size_t>(end_ - at_) < sizeof(T)) {
            ok_ = false;
            return T{};
        }
        return Get<T>(at_);
    }
    std::string Text() {
        const auto n = Read<std::int32_t>();
        if (!ok_ || n < 0 || static_cast<std::size_t>(n) > static_cast<std::size_t>(end_ - at_)) {
            ok_ = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(at_), static_cast<std::size_t>(n));
        at_ += n;
        return text;
    }
    // A count of entries of at least `unit` bytes each that the rest can hold.
    std::int32_t Count(std::size_t unit) {
        // Dividing the rest avoids an overflow that multiplying n could cause. With 50 bytes left
        // and a unit of 20, a count of 2 passes and 3 fails; a failed count returns 0, so the
        // caller's loop does not run.
        const auto n = Read<std::int32_t>();
        if (!ok_ || n < 0 || static_cast<std::size_t>(n) > static_cast<std::size_t>(end_ - at_) / unit) {
            ok_ = false;
            return 0;
        }
        return n;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

}  // namespace

void TRecObjData::SnapshotConnectors(TRecArrayData& blob, TObj& part) {
    blob.Clear();
    blob.kind = BlobConnectors;
    // The payload has two passes, first the connectors themselves and then their links, so that
    // when links are read the part's own connectors already exist. A part without connectors gives
    // an empty payload.
    if (!part.Connectors.empty()) {
        Put<std::int32_t>(blob.data, static_cast<std::int32_t>(part.Connectors.size()));
        for (const auto& c : part.Connectors) {
            Put<double>(blob.data, c->RelX);
            Put<double>(blob.data, c->RelY);
            const std::string name = c->BoundVariable() ? c->GetVariableName() : std::string();
            std::int32_t word = (c->Radius & 0xFFFF) | (c->Kind <= ConnectFixed ? kKindBits[c->Kind] : 0);
            if (!name.empty()) word |= kBoundBit;
            Put<std::int32_t>(blob.data, word);
            // The name is present just when kBoundBit is set; the reader decides by that bit
            // whether to read a text here.
            if (!name.empty()) PutText(blob.data, name);
        }
        Put<std::int32_t>(blob.data, static_cast<std::int32_t>(part.Connectors.size()));
        for (const auto& c : part.Connectors) {
            Put<std::int32_t>(blob.data, static_cast<std::int32_t>(c->Links.size()));
            for (const TConnector* link : c->Links) {
                // A link is stored as its owner's name and an index there, since pointers mean
                // nothing later. A link without an owner still writes an empty name, which keeps
                // the record's shape.
                PutText(blob.data, link->Owner ? link->Owner->Name : std::string());
                Put<std::int32_t>(blob.data, link->IndexInOwner());
            }
        }
    }
    FinishWithPath(blob, part);
}

std::int32_t TRecObjData::AddConnectorBlob(TObj& part) {
    auto blob = std::make_unique<TRecArrayData>();
    SnapshotConnectors(*blob, part);
    blobs.push_back(std::move(blob));
    return RecValueWord(RecBlob, static_cast<std::int32_t>(blobs.size() - 1));
}

void TRecObjData::ApplyConnectors(TRecArrayData& blob, TObj& root, TObj* sender) {
    TObj* found = FindSnapshotPart(blob, root);
    if (!found) return;
    TObj& part = *found;
    const std::vector<std::uint8_t> stored = StoredBody(blob);
    if (FromUndoHistory(sender)) SnapshotConnectors(blob, part);
    // Comes after the undo snapshot, which would otherwise miss the connectors deleted here.
    TObj::DeleteConnectors(part, -1, sender);

    PayloadReader in(stored.data(), stored.size());
    if (!in.AtEnd()) {
        // Every connector takes at least its two doubles and its word.
        const std::int32_t count = in.Count(20);
        for (std::int32_t i = 0; i < count && in.Ok(); ++i) {
            auto c = std::make_unique<TConnector>();
            c->Owner = &part;
            c->RelX = in.Read<double>();
            c->RelY = in.Read<double>();
            const auto word = in.Read<std::int32_t>();
            c->Radius = word & 0xFFFF;
            c->Kind = KindOfWord(word);
            const std::string name = (word & kBoundBit) != 0 ? in.Text() : std::string();
            // A connector cut short is dropped, while the ones read before it stay.
            if (!in.Ok()) break;
            part.Connectors.push_back(std::move(c));
            if (!name.empty()) part.Connectors.back()->BindVariableByName(name);
            part.Connectors.back()->UpdateAbsolutePosition();
        }
    }
    if (in.Ok() && !in.AtEnd() && !part.Connectors.empty()) {
        const std::int32_t count = in.Count(4);
        // Link entry i belongs to connector i, so the links are used when the repeated count
        // equals the connectors really made.
        if (in.Ok() && count == static_cast<std::int32_t>(part.Connectors.size())) {
            for (std::int32_t i = 0; i < count && in.Ok(); ++i) {
                // A link takes at least 8 bytes, 4 for the length of its name and 4 for its index.
                const std::int32_t links = in.Count(8);
                for (std::int32_t k = 0; k < links && in.Ok(); ++k) {
                    const std::string name = in.Text();
                    const auto index = in.Read<std::int32_t>();
                    if (!in.Ok() || !part.Parent) break;
                    // Link targets are looked up among the children of the part's parent. The
                    // first child with the name decides; if it lacks that connector, or no child
                    // has the name, the link is left out.
                    for (const auto& sibling : part.Parent->Children) {
                        if (sibling->Name != name) continue;
                        if (index >= 0 && index < static_cast<std::int32_t>(sibling->Connectors.size()) &&
                            i < static_cast<std::int32_t>(part.Connectors.size()))
                            part.Connectors[static_cast<std::size_t>(i)]->LinkTo(
                                *sibling->Connectors[static_cast<std::size_t>(index)], sender);
                        break;
                    }
                }
            }
        }
    }
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// --- settings ---

void TRecObjData::SnapshotSettings(TRecArrayData& blob, TObj& part) {
    blob.Clear();
    blob.kind = BlobSettings;
    TVFile scratch(FileM->ScratchPFile(), "SetChangeObjInfo2");
    scratch.Clear();
    // The header is written to a stream, so it goes through a cleared scratch stream and is read
    // back from its start.
    part.WriteHeader(scratch);
    const std::int32_t size = scratch.GetSize();
    blob.data.resize(static_cast<std::size_t>(std::max(size, 0)));
    scratch.Seek(0);
    if (size > 0) scratch.Read(blob.data.data(), size);
    scratch.Clear();
    FinishWithPath(blob, part);
}

std::int32_t TRecObjData::AddSettingsBlob(TObj& part) {
    auto blob = std::make_unique<TRecArrayData>();
    SnapshotSettings(*blob, part);
    blobs.push_back(std::move(blob));
    return RecValueWord(RecBlob, static_cast<std::int32_t>(blobs.size() - 1));
}

void TRecObjData::ApplySettings(TRecArrayData& blob, TObj& root, TObj* sender) {
    TObj* found = FindSnapshotPart(blob, root);
    if (!found) return;
    TObj& part = *found;
    const std::vector<std::uint8_t> stored = StoredBody(blob);
    if (FromUndoHistory(sender)) SnapshotSettings(blob, part);
    TVFile scratch(FileM->ScratchPFile(), "SetChangeObjInfo1");
    scratch.Clear();
    if (!stored.empty()) scratch.Write(stored.data(), static_cast<std::int32_t>(stored.size()));
    // Writing left the position behind the bytes, and ReadHeader has to start at the first one.
    scratch.Seek(0);
    part.ReadHeader(scratch);
    scratch.Clear();
    ChangeHub().NotifyObjInfoChanged(part, sender);
    RecordingEditors().SettingsApplied(part);
}

// True says that the kind is one handled here, not that something changed: a path that leads
// nowhere also ends in true, and the result of ApplyVirtualFile is not passed on. Whole parts go
// through ApplyPart, which leaves the blob as it is, unlike SwapPart.
bool TRecObjData::ApplyReceivedBlob(TRecArrayData& blob, TObj& board, TObj* sender) {
    switch (blob.kind) {
        case BlobPart:
            blob.ApplyPart(board, blob.pageId, sender);
            return true;
        case BlobImage:
            blob.ApplyImage(board, blob.pageId, sender);
            return true;
        case BlobFile:
            blob.ApplyVirtualFile(board, sender);
            return true;
        case BlobConnectors:
            ApplyConnectors(blob, board, sender);
            return true;
        case BlobPlacements:
            ApplyPlacements(blob, board, sender);
            return true;
        case BlobSettings:
            ApplySettings(blob, board, sender);
            return true;
        default:
            return false;
    }
}

}  // namespace tallisk
