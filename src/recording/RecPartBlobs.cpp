// Value blobs of whole objects: a part's image of one page, one of its virtual files, a whole part
// saved as a board, and a page-order change.  They name their part by its path from the board root
// and come from peers as well: a path only ever walks down the board, and a file name is only ever
// one of the named part's own streams.
#include <cmath>
#include <cstring>
#include <string>

#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/RecArrayData.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

namespace {

constexpr const char* kImageScratch = "*TempImgRecObj";

// The whole stream from its start.
std::vector<std::uint8_t> StreamBytes(TVFile& file) {
    const std::int32_t size = std::max(file.GetSize(), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.Seek(0);
    if (size > 0) file.Read(bytes.data(), size);
    return bytes;
}

// A suffix names one of a part's own streams: "!" and letters or digits, nothing that could
// reach another part's names.
bool IsStreamSuffix(const std::string& suffix) {
    if (suffix.size() < 2 || suffix.size() > 16 || suffix[0] != '!') return false;
    for (std::size_t i = 1; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

}  // namespace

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
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return part;
}

bool TRecArrayData::TrailingText(std::string& text) const {
    if (!ranges || ranges->size() < 2) return false;
    const std::int32_t total = (*ranges)[0];
    const std::int32_t length = (*ranges)[1];
    if (length < 0 || total < length || static_cast<std::size_t>(total) > data.size()) return false;
    text.assign(data.begin() + (total - length), data.begin() + total);
    return true;
}

void TRecArrayData::FinishWithText(const std::string& text, std::int32_t extraWord, bool withExtra) {
    data.insert(data.end(), text.begin(), text.end());
    *ranges = {static_cast<std::int32_t>(data.size()), static_cast<std::int32_t>(text.size())};
    if (withExtra) ranges->push_back(extraWord);
}

void TRecArrayData::CaptureImage(TObj& part, const TImg& image, std::int32_t page) {
    Clear();
    kind = BlobImage;
    {
        TVFile scratch(FileM->ScratchPFile(), kImageScratch);
        scratch.Clear();
        TImg copy(image);
        copy.SaveStored(scratch, 100);
        data = StreamBytes(scratch);
        scratch.Clear();
    }
    FinishWithText(part.GetPathPrefix(), page, true);
}

void TRecArrayData::ApplyImage(TObj& start, std::int32_t targetPageId, TObj* source) {
    std::string path;
    if (!ranges || ranges->size() != 3 || !TrailingText(path)) return;
    TObj* found = FindByBlobPath(start, path);
    if (!found) return;
    TObj& part = *found;
    const std::int32_t page = part.FindPageById(targetPageId);
    if (page < 0 || page >= part.PageCount()) return;
    // The decoder gives the stored size; the part shows it at its own.
    TImg decoded(1, 1);
    decoded.LoadStoredFromMemory(data.data(), (*ranges)[0] - (*ranges)[1]);
    const TImg image(part.Width, part.Height, decoded);
    if (part.KindData) part.KindData->SetPageImage(page, image, source);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjImageChanged(part, image, page, source, nullptr);
}

void TRecArrayData::CaptureVirtualFile(TObj& part, const std::string& suffix, TVFile& file) {
    Clear();
    kind = BlobFile;
    data = StreamBytes(file);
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

void TRecArrayData::CapturePart(TObj* oldPart, TObj* newPart) {
    Clear();
    kind = BlobPart;
    TObj* shown = MainWindowServices().OpenBoard();
    std::string path;
    if (newPart && shown && newPart->Root == shown)
        path = newPart->GetPathPrefix();
    else if (oldPart && shown && oldPart->Root == shown)
        path = oldPart->GetPathPrefix();
    if (newPart) {
        RecordingNet().UnqueueObjForSend(*newPart);
        TMemoryStream stream;
        if (newPart->Parent) {
            TObj copy(nullptr, *newPart, false, 0);
            copy.SaveToStream(stream, 100);
        } else {
            newPart->SaveToStream(stream, 100);
        }
        data.assign(stream.Data(), stream.Data() + stream.Size());
    }
    FinishWithText(path, 0, false);
}

void TRecArrayData::CapturePageList(TObj& part, std::int32_t fromId, std::int32_t toId) {
    Clear();
    kind = BlobPageList;
    const double position = part.PagePos;
    const double whole = std::floor(position);
    std::string text = std::to_string(fromId) + "," + std::to_string(toId) + "," +
                       NumberText(part.GetPageId(static_cast<std::int32_t>(whole)) + (position - whole));
    for (std::int32_t page = 0; page < part.PageCount(); ++page)
        text += "," + std::to_string(part.GetPageId(page));
    if (fromId == 0xFFFFF) {
        const std::int32_t page = part.FindPageById(toId);
        if (page >= 0 && page < part.PageCount()) {
            if (std::unique_ptr<TObj> alone = part.ExtractPage(page)) {
                TMemoryStream stream;
                alone->SaveToStream(stream, 100);
                data.assign(stream.Data(), stream.Data() + stream.Size());
            }
        }
    }
    FinishWithText(text, 0, false);
}

}  // namespace tallisk
