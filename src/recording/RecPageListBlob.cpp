// The page-order blob: an insertion, a deletion or a new order of a part's pages, with the page a
// re-insertion needs.  The undo history applies it and keeps the reverse change in the same blob;
// a peer's blob is applied as it stands.  On the board the main window shows, every page keeps
// its own pen layer: the "DrawData." streams are renamed together with the pages.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/LayerStream.h"
#include "common/NumberText.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/CommToKXLink.h"
#include "recording/RecArrayData.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

namespace {

// A board holds at most this many pages; a blob from a peer never grows one beyond it.
constexpr std::int32_t kMaxPages = 1000;

// The page position as the id of its page plus the fraction.
std::string PositionText(TObj& part) {
    const double position = part.PagePos;
    const double whole = std::floor(position);
    return NumberText(part.GetPageId(static_cast<std::int32_t>(whole)) + (position - whole));
}

std::string PageIdsText(TObj& part) {
    std::string text;
    for (std::int32_t page = 0; page < part.PageCount(); ++page)
        text += "," + std::to_string(part.GetPageId(page));
    return text;
}

std::vector<std::uint8_t> SavedPage(TObj& part, std::int32_t page) {
    std::vector<std::uint8_t> bytes;
    if (std::unique_ptr<TObj> alone = part.ExtractPage(page)) {
        TMemoryStream stream;
        alone->SaveToStream(stream, 100);
        bytes.assign(stream.Data(), stream.Data() + stream.Size());
    }
    return bytes;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::int32_t IdOf(const std::string& field) { return TruncToInt32(TextToNumber(field)); }

// The stream `from` takes the name `to`; a page without a layer leaves none behind.
void RenameLayer(TPFile& file, const std::string& from, const std::string& to) {
    if (from == to) return;
    if (file.HasFile(from))
        file.RenameFile(from, to);
    else if (file.HasFile(to))
        file.DeleteFile(to);
}

// The layers of pages from..to move as MovePage(from, to) moves the pages.
void MoveLayers(TPFile& file, std::int32_t from, std::int32_t to) {
    const std::string parked = LayerStreamName(from) + "*";
    RenameLayer(file, LayerStreamName(from), parked);
    for (std::int32_t i = from; i < to; ++i) RenameLayer(file, LayerStreamName(i + 1), LayerStreamName(i));
    for (std::int32_t i = from; i > to; --i) RenameLayer(file, LayerStreamName(i - 1), LayerStreamName(i));
    RenameLayer(file, parked, LayerStreamName(to));
}

// The shown board's page layers are renamed with its pages; nothing else has layer streams.
TPFile* LayerFile(TObj& part) {
    return &part == TCommToKXLinkF::ShownBoard() && !part.Parent && part.PFile ? part.PFile.get() : nullptr;
}

// Where page `to` goes back: after the nearest page before it in the saved order that still
// exists, moved right over following pages of smaller id, but not up to the nearest existing page
// after it.
std::int32_t InsertIndex(TObj& part, const std::vector<std::int32_t>& saved, std::int32_t to) {
    const auto at = std::find(saved.begin(), saved.end(), to);
    if (at == saved.end()) return part.PageCount();
    std::int32_t before = -1, after = part.PageCount();
    for (auto it = at; it != saved.begin();) {
        const std::int32_t index = part.FindPageById(*--it);
        if (index >= 0 && index < part.PageCount()) {
            before = index;
            break;
        }
    }
    for (auto it = at + 1; it != saved.end(); ++it) {
        const std::int32_t index = part.FindPageById(*it);
        if (index >= 0 && index < part.PageCount()) {
            after = index;
            break;
        }
    }
    std::int32_t index = before + 1;
    while (index < after && index < part.PageCount() && part.GetPageId(index) <= to) ++index;
    return index == after ? before + 1 : index;
}

void InsertSavedPage(TObj& part, std::int32_t index, std::int32_t id, const std::vector<std::uint8_t>& page,
                     TObj* source, std::int32_t from) {
    std::unique_ptr<TObj> stored;
    if (!page.empty()) {
        stored = std::make_unique<TObj>(
            TMemoryStream(std::string_view(reinterpret_cast<const char*>(page.data()), page.size())));
        if (stored->Kind == 0 || stored->PageList.empty()) stored.reset();
    }
    const std::string name = stored ? stored->GetPageName(0) : std::string();
    TPFile* layers = LayerFile(part);
    if (layers) {
        BoardToolServices().DropLayerCaches(false);
        for (std::int32_t k = part.PageCount() - 1; k >= index; --k)
            RenameLayer(*layers, LayerStreamName(k), LayerStreamName(k + 1));
        if (layers->HasFile(LayerStreamName(index))) layers->DeleteFile(LayerStreamName(index));
    }
    part.InsertPage(index, name, id);
    if (layers) part.FirePageListChanged();
    if (stored) {
        part.InsertPageFrom(*stored, index);
        part.SetPageTime(index, stored->Settings.DefaultPageTime());
        part.SetPageAnimEffect(index, stored->Settings.DefaultEffect());
    }
    BoardToolServices().SelectPageLayer();
    TObj::SetDirtyFlags(part, DirtyAll);
    ChangeHub().NotifyPageListChanged(part, from, id, source);
}

void DeletePageOf(TObj& part, std::int32_t index, TObj* source) {
    TPFile* layers = LayerFile(part);
    if (layers) BoardToolServices().DropLayerCaches(false);
    // The part tree renames the shown board's layers with the page.
    part.DeletePage(index, source);
    if (!layers) return;
    part.FirePageListChanged();
    BoardToolServices().SelectPageLayer();
    TObj::SetDirtyFlags(part, DirtyAll);
}

// Moves the pages into the saved order; pages the order does not name stay behind the page before
// them.
void Reorder(TObj& part, const std::vector<std::int32_t>& saved, TObj* source) {
    struct Entry {
        std::int32_t id;
        std::ptrdiff_t rank;
    };
    std::vector<Entry> wanted;
    std::ptrdiff_t rank = -1;
    for (std::int32_t page = 0; page < part.PageCount(); ++page) {
        const std::int32_t id = part.GetPageId(page);
        const auto at = std::find(saved.begin(), saved.end(), id);
        if (at != saved.end()) rank = at - saved.begin();
        wanted.push_back({id, rank});
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    TPFile* layers = LayerFile(part);
    bool moved = false;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(wanted.size()) && i < part.PageCount(); ++i) {
        if (part.GetPageId(i) == wanted[static_cast<std::size_t>(i)].id) continue;
        const std::int32_t from = part.FindPageById(wanted[static_cast<std::size_t>(i)].id);
        if (from < 0 || from >= part.PageCount()) continue;
        if (layers && !moved) BoardToolServices().DropLayerCaches(false);
        moved = true;
        if (layers) MoveLayers(*layers, from, i);
        part.MovePage(from, i, source);
    }
    if (layers && moved) BoardToolServices().SelectPageLayer();
}

// The id of the page the part shows, or NoPage.
std::int32_t ShownPageId(TObj& part) {
    return part.CurPage >= 0 && part.CurPage < part.PageCount() ? part.GetPageId(part.CurPage) : NoPage;
}

// The page shown before pages went in or round it stays the one shown: its parts hold its values,
// so the page change that follows must start from it, not from whatever page now has its index.
void FollowShownPage(TObj& part, std::int32_t shownId) {
    if (shownId == NoPage) return;
    const std::int32_t index = part.FindPageById(shownId);
    if (index < 0 || index >= part.PageCount() || index == part.CurPage) return;
    part.SetPagePosQuiet(index + (part.PagePos - std::trunc(part.PagePos)));
    if (LayerFile(part)) BoardToolServices().SelectPageLayer();
}

}  // namespace

void TRecArrayData::CapturePageList(TObj& part, std::int32_t fromId, std::int32_t toId) {
    Clear();
    kind = BlobPageList;
    const std::string text =
        std::to_string(fromId) + "," + std::to_string(toId) + "," + PositionText(part) + PageIdsText(part);
    if (fromId == NoPage) {
        const std::int32_t page = part.FindPageById(toId);
        if (page >= 0 && page < part.PageCount()) data = SavedPage(part, page);
    }
    FinishWithText(text, 0, false);
}

void TRecArrayData::SwapPageList(TObj& part, TObj* source, bool keepReverse) {
    std::string text;
    if (!ranges || ranges->size() != 2 || !TrailingText(text)) return;
    const std::vector<std::string> fields = SplitAtCommas(text);
    if (fields.size() < 3) return;
    const std::int32_t from = IdOf(fields[0]);
    const std::int32_t to = IdOf(fields[1]);
    const double position = TextToNumber(fields[2]);
    std::vector<std::int32_t> saved;
    for (std::size_t i = 3; i < fields.size(); ++i) saved.push_back(IdOf(fields[i]));
    const std::vector<std::uint8_t> storedPage(data.begin(), data.begin() + ((*ranges)[0] - (*ranges)[1]));

    const std::string before = PositionText(part) + PageIdsText(part);
    std::vector<std::uint8_t> removedPage;
    const auto exists = [&part](std::int32_t id) {
        const std::int32_t index = part.FindPageById(id);
        return index >= 0 && index < part.PageCount() ? index : -1;
    };
    const std::int32_t shownId = ShownPageId(part);
    bool inserted = false;
    if (from == NoPage) {
        // A page id names one page: an insertion of a page that is there already changes nothing.
        if (to != NoPage && exists(to) < 0 && part.PageCount() < kMaxPages) {
            InsertSavedPage(part, InsertIndex(part, saved, to), to, storedPage, source, from);
            inserted = true;
        }
    } else if (to == NoPage) {
        if (const std::int32_t index = exists(from); index >= 0) {
            if (keepReverse) removedPage = SavedPage(part, index);
            DeletePageOf(part, index, source);
        }
    }
    Reorder(part, saved, source);
    FollowShownPage(part, shownId);

    const bool held =
        source && source == NetServices().ReceiveRecorder() && !part.Parent && RecordingNet().PageHold();
    const double whole = std::floor(position);
    if (const std::int32_t index = part.FindPageById(TruncToInt32(whole));
        !held && index >= 0 && index < part.PageCount())
        part.ChangePagePos(source, -1, index + (position - whole));

    if (keepReverse) {
        Clear();
        kind = BlobPageList;
        data = std::move(removedPage);
        FinishWithText(std::to_string(to) + "," + std::to_string(from) + "," + before, 0, false);
    } else if (inserted && saved.size() < static_cast<std::size_t>(part.PageCount())) {
        const std::int32_t first = part.GetPageId(0);
        ChangeHub().NotifyPageListChanged(part, first, first, nullptr);
    }
}

}  // namespace tallisk
