// Value blobs of whole objects: a part's image of one page, one of its virtual files, a whole part
// saved as a board, and a page-order change.  They name their part by its path from the board root
// and come from peers as well: a path only ever walks down the board, and a file name is only ever
// one of the named part's own streams.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/RecArrayData.h"
#include "recording/RecordingNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Packs an image, a stream or a whole part into bytes and puts it back onto a board. A capture
// clears the blob, sets its kind, fills data with the payload and ends in FinishWithText, which
// appends the path text and sets the range words. An apply goes the other way: TrailingText checks
// those words and cuts the text off, FindByBlobPath walks from the start part to the target, and
// the bytes before the text are the payload. In an undo step the picture and whole-part applies
// also refill the same blob with what they replaced.
constexpr const char* kImageScratch = "*TempImgRecObj";

// The whole stream from its start.
std::vector<std::uint8_t> StreamBytes(TVFile& file) {
    // A negative size counts as empty. The rewind matters because a stream that has just been
    // written stands at its end.
    const std::int32_t size = std::max(file.GetSize(), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.Seek(0);
    if (size > 0) file.Read(bytes.data(), size);
    return bytes;
}

// A suffix names one of a part's own streams: "!" and letters or digits, nothing that could
// reach another part's names.
bool IsStreamSuffix(const std::string& suffix) {
    // "!a1" passes; "!", "a1" and "!a/b" do not. The length limit counts the "!", so at most 15
    // characters follow it.
    if (suffix.size() < 2 || suffix.size() > 16 || suffix[0] != '!') return false;
    for (std::size_t i = 1; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

}  // namespace

// Takes one name off the front per round, so "a/b/" goes to child a, then to its child b, and the
// closing slash leaves an empty rest that ends the walk. An empty path returns start itself; a
// name without a matching child gives null.
TObj* FindByBlobPath(TObj& start, std::string_view path) {
    TObj* part = &start;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        TObj* child = nullptr;
        for (const auto& c : part->Children)
            if (c->Name == name) {
                child = c.get();
                break;
            }
        if (!child) return nullptr;
        part = child;
        // Without the npos case, slash + 1 would wrap to 0 and the last name would be looked up
        // again below the child just found.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return part;
}

// The first range word is the payload and text together, the second the text alone: {104, 4} means
// text in bytes 100 to 103. After a true result the difference of the two words is neither
// negative nor larger than data, and the callers rely on this when they use it as the payload
// length.
bool TRecArrayData::TrailingText(std::string& text) const {
    if (!ranges || ranges->size() < 2) return false;
    const std::int32_t total = (*ranges)[0];
    const std::int32_t length = (*ranges)[1];
    if (length < 0 || total < length || static_cast<std::size_t>(total) > data.size()) return false;
    text.assign(data.begin() + (total - length), data.begin() + total);
    return true;
}

// Must run last, when data already holds the whole payload, since the total is taken after the
// text is appended. The optional third word sets an image blob apart: ApplyImage wants three
// words, the other readers here want two.
void TRecArrayData::FinishWithText(const std::string& text, std::int32_t extraWord, bool withExtra) {
    data.insert(data.end(), text.begin(), text.end());
    *ranges = {static_cast<std::int32_t>(data.size()), static_cast<std::int32_t>(text.size())};
    if (withExtra) ranges->push_back(extraWord);
}

void TRecArrayData::CaptureImage(TObj& part, const TImg& image, std::int32_t page) {
    Clear();
    kind = BlobImage;
    {
        // The scratch stream has a fixed name, so it is cleared before use, lest older bytes end
        // up in the blob, and again afterwards.
        TVFile scratch(FileM->ScratchPFile(), kImageScratch);
        scratch.Clear();
        TImg copy(image);
        copy.SaveStored(scratch, 100);
        data = StreamBytes(scratch);
        scratch.Clear();
    }
    FinishWithText(part.GetPathPrefix(), page, true);
}

// The target page comes from targetPageId; the third range word is merely carried over into the
// reverse blob. The stored picture has to be decoded before CaptureImage runs, because that clears
// data, and the old picture has to be read before SetPageImage replaces it.
void TRecArrayData::ApplyImage(TObj& start, std::int32_t targetPageId, TObj* source) {
    std::string path;
    if (!ranges || ranges->size() != 3 || !TrailingText(path)) return;
    TObj* found = FindByBlobPath(start, path);
    if (!found) return;
    TObj& part = *found;
    const std::int32_t page = part.FindPageById(targetPageId);
    if (page < 0 || page >= part.PageCount()) return;
    // The stored form keeps no size: the picture was taken at the part's size and is read at it.
    TImg image(part.Width, part.Height);
    image.LoadStoredFromMemory(data.data(), (*ranges)[0] - (*ranges)[1]);
    // A step of the undo history exchanges the pictures: the entry keeps the one it replaces, so
    // that the step back again restores it.
    std::unique_ptr<TImg> replaced;
    if (source && source == ChangeHub().UndoPart() && part.KindData) {
        replaced = part.KindData->ReadPageImage(page, part.Width, part.Height);
        // A page without a picture is kept as a blank one of the part's size, so the undo entry
        // still has something to exchange.
        if (!replaced) replaced = std::make_unique<TImg>(part.Width, part.Height);
    }
    if (part.KindData) part.KindData->SetPageImage(page, image, source);
    if (replaced) CaptureImage(part, *replaced, (*ranges)[2]);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjImageChanged(part, image, page, source, nullptr);
}

void TRecArrayData::CaptureVirtualFile(TObj& part, const std::string& suffix, TVFile& file) {
    Clear();
    kind = BlobFile;
    data = StreamBytes(file);
    // The text reads like "a/b/,!x": ApplyVirtualFile cuts at the first comma, walks "a/b/" and
    // uses "!x" as the suffix.
    FinishWithText(part.GetPathPrefix() + "," + suffix, 0, false);
}

bool TRecArrayData::ApplyVirtualFile(TObj& start, TObj* /*source*/) {
    std::string text;
    if (!ranges || ranges->size() != 2 || !TrailingText(text)) return false;
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string suffix = text.substr(comma + 1);
    TObj* part = FindByBlobPath(start, std::string_view(text).substr(0, comma));
    TPFile* container = start.Root ? start.Root->PFile.get() : nullptr;
    // Everything is checked before the stream is opened, so a refused blob leaves the existing
    // bytes alone.
    if (!part || !container || !IsStreamSuffix(suffix)) return false;
    const std::string name = part->GetPath() + suffix;
    {
        TVFile file(container, name);
        file.Clear();
        const std::int32_t bytes = (*ranges)[0] - (*ranges)[1];
        if (bytes > 0) file.Write(data.data(), bytes);
    }
    part->ReloadKindData(name, nullptr);
    TObj::FireEvent(*part, 10);
    TObj::FireEvent(*part, 14);
    return true;
}

// With newPart null the payload stays empty while the path can still name oldPart; ApplyWholePart
// takes that as a removal.
void TRecArrayData::CapturePart(TObj* oldPart, TObj* newPart) {
    if (newPart) RecordingNet().UnqueueObjForSend(*newPart);
    CaptureWholePart(oldPart, newPart, newPart);
}

void TRecArrayData::CaptureReplacedPart(TObj* oldPart, TObj* newPart) {
    CaptureWholePart(oldPart, newPart, oldPart);
}

void TRecArrayData::CaptureWholePart(TObj* oldPart, TObj* newPart, TObj* saved) {
    Clear();
    kind = BlobPart;
    // A path is written just for a part under the open board, the new part's first. Otherwise the
    // text stays empty.
    TObj* shown = MainWindowServices().OpenBoard();
    std::string path;
    if (newPart && shown && newPart->Root == shown)
        path = newPart->GetPathPrefix();
    else if (oldPart && shown && oldPart->Root == shown)
        path = oldPart->GetPathPrefix();
    if (saved) {
        TMemoryStream stream;
        // A part inside another is saved through a parentless copy, so it is stored as a root of
        // its own.
        if (saved->Parent) {
            TObj copy(nullptr, *saved, false, 0);
            copy.SaveToStream(stream, 100);
        } else {
            saved->SaveToStream(stream, 100);
        }
        data.assign(stream.Data(), stream.Data() + stream.Size());
    }
    FinishWithText(path, 0, false);
}

void TRecArrayData::ApplyPart(TObj& start, std::int32_t targetPageId, TObj* source) {
    ApplyWholePart(start, targetPageId, source, false);
}

std::int32_t TRecArrayData::SwapPart(TObj& start, TObj* source) {
    ApplyWholePart(start, pageId, source, true);
    return 1;
}

// Payload and target together decide what happens. A payload with an existing part replaces it, a
// payload without one creates a part if the page is valid, and no payload removes the existing
// part. With swap the blob then becomes the reverse of that step.
void TRecArrayData::ApplyWholePart(TObj& start, std::int32_t targetPageId, TObj* source, bool swap) {
    std::string path;
    if (!ranges || ranges->size() != 2 || !TrailingText(path)) return;
    // "a/b/" names b under a: the parent is what the path reaches before its last name.
    std::string_view walk(path);
    if (!walk.empty() && walk.back() == '/') walk.remove_suffix(1);
    const std::size_t slash = walk.rfind('/');
    const std::string_view lastName = slash == std::string_view::npos ? walk : walk.substr(slash + 1);
    TObj* parent =
        FindByBlobPath(start, slash == std::string_view::npos ? std::string_view() : walk.substr(0, slash));
    TObj* existing = nullptr;
    if (parent && !lastName.empty())
        for (const auto& c : parent->Children)
            if (c->Name == lastName && c.get() != &start) existing = c.get();
    std::int32_t page = parent ? parent->FindPageById(targetPageId) : -1;
    if (!parent || page < 0 || page >= parent->PageCount()) page = -1;

    std::unique_ptr<TObj> kept;
    std::string keptPath;
    // The copy and its path are taken before the tree changes, as the old part may be gone
    // afterwards.
    if (swap && existing) {
        keptPath = existing->GetPathPrefix();
        kept = std::make_unique<TObj>(nullptr, *existing, false, 0);
    }
    TObj* result = nullptr;
    const std::int32_t bytes = (*ranges)[0] - (*ranges)[1];
    if (bytes > 0) {
        const TMemoryStream stream(
            std::string_view(reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(bytes)));
        auto loaded = std::make_unique<TObj>(stream);
        if (loaded->Kind != 0) {
            if (existing) {
                result = existing->ReplaceWithCopy(*loaded, false, source);
                // The placement on the named page takes over the new part's own values, so the two
                // agree.
                if (TPlacement* placement = page != -1 ? result->FindPlacement(page) : nullptr) {
                    placement->Alpha = static_cast<std::int16_t>(result->Alpha);
                    placement->X = result->X;
                    placement->Y = result->Y;
                    placement->ScaleX = result->ScaleX;
                    placement->ScaleY = result->ScaleY;
                    placement->Angle = result->Angle;
                    placement->PagePos = result->PagePos;
                }
            } else if (parent && page != -1) {
                result = new TObj(parent, *loaded, true, page);
                if (result->Name != loaded->Name) ChangeHub().NotifyObjRenamed(loaded->Name, *result, source);
            }
            if (result) {
                TObj::UpdateConnectorPositions(*result, source);
                if (SimMainF) {
                    SimMainF->PrepareObjectsForRun(*result);
                    SimMainF->ChangeObjectPage(result,
                                               static_cast<std::int32_t>(std::trunc(result->PagePos)));
                    if (result->Parent && result->FindPlacement(result->Parent->CurPage))
                        SimMainF->MarkObjectTreeActive(result);
                }
                TObj::SetDirtyFlags(*result, DirtyAll);
                // A part from a peer changes the look of its page in the page list.
                if (!swap && PageListServices().Exists()) PageListServices().OnObjImageChanged(*result, -1);
            }
            if (swap && (!existing || page != -1))
                ChangeHub().NotifyObjReplaced(kept.get(), result, page, source);
        }
    } else if (existing) {
        existing->RemoveFromParent(page, source);
    }
    if (!swap) return;
    // pageId is put back after Clear because SwapPart reads it again on the step back.
    const std::int32_t keepPageId = pageId;
    Clear();
    kind = BlobPart;
    pageId = keepPageId;
    // The refilled blob undoes the step. After a creation it has no payload and the new part's
    // path, so the next swap removes the part; after a removal it has the old bytes and keptPath,
    // so the next swap creates it again.
    if (kept) {
        TMemoryStream stream;
        kept->SaveToStream(stream, 100);
        data.assign(stream.Data(), stream.Data() + stream.Size());
    }
    FinishWithText(result ? result->GetPathPrefix() : keptPath, 0, false);
}

}  // namespace tallisk
