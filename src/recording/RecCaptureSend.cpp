// The network send recorder: every shared change is appended with the page id it belongs to in
// bits 8..27 of the code word, and the value read now.
#include <cmath>

#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecCaptureInternal.h"
#include "recording/RecModelGaps.h"

namespace tallisk {

namespace capture {

std::int32_t AddImageBlob(TRecObjData& r, TObj& part, const TImg& image, std::int32_t page) {
    auto blob = std::make_unique<TRecArrayData>();
    blob->CaptureImage(part, image, page);
    return AddBlob(r, std::move(blob));
}

std::int32_t AddStreamBlob(TRecObjData& r, TObj& part, const std::string& suffix, TVFile& file) {
    auto blob = std::make_unique<TRecArrayData>();
    blob->CaptureVirtualFile(part, suffix, file);
    return AddBlob(r, std::move(blob));
}

// The blob keeps the page id whole, whereas the code word has room for only its low 20 bits.
std::int32_t AddPartBlob(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId) {
    auto blob = std::make_unique<TRecArrayData>();
    blob->CapturePart(oldPart, newPart);
    blob->pageId = pageId;
    return AddBlob(r, std::move(blob));
}

std::int32_t AddReplacedPartBlob(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId) {
    auto blob = std::make_unique<TRecArrayData>();
    blob->CaptureReplacedPart(oldPart, newPart);
    blob->pageId = pageId;
    return AddBlob(r, std::move(blob));
}

// The order of from and to gives the direction of the change: the send recorder passes them as
// they are, the undo history swaps them.
std::int32_t AddPageListBlob(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to) {
    auto blob = std::make_unique<TRecArrayData>();
    blob->CapturePageList(board, from, to);
    return AddBlob(r, std::move(blob));
}

// Which pixels count is decided by the layer's flags even when the colours come from `pixels`, so
// that buffer must have the layer's size. Without a loaded layer the result is 0 and `area` stays
// unwritten.
std::int32_t AddLayerBlob(TRecObjData& r, const IntRect* rect, std::int32_t page, const std::uint8_t* pixels,
                          bool header, IntRect* area) {
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    TQzDrawDataCache* layer = engine ? engine->FindOrLoadLayer(page) : nullptr;
    if (!layer || !layer->Planes) return 0;
    const IntRect whole{0, 0, layer->Width, layer->Height};
    // A rectangle reaching over the edge is cut: -10, 0, 50, 40 on a layer of 800 by 600 becomes
    // 0, 0, 50, 40.
    const IntRect a = rect ? Intersect(*rect, whole) : whole;
    if (area) *area = a;
    if (!pixels) pixels = layer->LayerPixels();
    auto blob = std::make_unique<TRecArrayData>();
    // With no pixel marked the blob is dropped here, before it reaches the recording.
    if (blob->CaptureLayerChange(&r, layer->Width, layer->Height, a.left, a.top, a.right, a.bottom, pixels,
                                 layer->FlagPlane(), nullptr, header) == 0)
        return 0;
    return AddBlob(r, std::move(blob));
}

// For a part below A/B, the names Old and New give "A/B/Old,New". The undo history passes the two
// names the other way round, so its entry leads back to the old name.
std::string RenameText(TObj& part, const std::string& first, const std::string& second) {
    std::string ancestors = part.Parent ? part.Parent->GetPathPrefix() : std::string();
    return ancestors + first + "," + second;
}

}  // namespace capture

namespace {

using capture::Append;

// The code is not masked and must stay below 256, or it would run into the page id. Page id 3 with
// code 91 gives 0x35B.
std::int32_t CodeWord(std::int32_t pageId, std::int32_t code) { return (pageId & 0xFFFFF) << 8 | code; }

// A fractional position such as 2.5 means the parent stands between two pages; 2.0 shows one page
// alone.
bool ShowsWholePage(const TObj& parent) { return parent.PagePos == std::trunc(parent.PagePos); }

TPlacement* NextPagePlacement(TObj& part) { return part.Parent ? part.FindNextPlacement() : nullptr; }

}  // namespace

// Unlike RecordChange, this stores no ticks and leaves the clock alone. A variable event carries
// no page id either, and one whose value encodes to 0 is not sent.
void SendChange(TRecObjData& r, TObj* part, TValData* variable, std::int32_t flagOrCode, std::int32_t page) {
    if (variable) {
        const std::int32_t value =
            flagOrCode == 1 ? EncodeVariableChange(r, *variable) : EncodeVariable(r, *variable);
        if (value == 0) return;
        Append(r, r.VariableIndex(*variable), static_cast<std::int32_t>(RecVariableBit) | flagOrCode, value);
        return;
    }
    if (!part) return;
    std::int32_t code = flagOrCode;
    // Runs before the shift by 110 or 120 below, so 6 goes out as 117 or 127 and never as 116.
    if (code == 6 || code == 8) ++code;
    if (code == 51) code = 17;
    std::int32_t pageId = NoPage;
    TPlacement* next = nullptr;
    if (!part->Parent) {
        // A part without a parent has no placement on a page, so its code 1 goes out as 103 and
        // the page id stays NoPage unless the caller names a page.
        if (code == 1) code = 103;
    } else {
        pageId = capture::ParentPageId(*part);
        const bool whole = ShowsWholePage(*part->Parent);
        if (code == 131) {
            // 133 needs both a parent between two pages and a placement of the part on the next
            // one; otherwise the change goes out as 132.
            code = whole || !NextPagePlacement(*part) ? 132 : 133;
            if (code == 133) next = NextPagePlacement(*part);
        } else if (code >= 1 && code <= 9) {
            next = whole ? nullptr : NextPagePlacement(*part);
            // Code 2 becomes 112 when the parent shows a whole page or the part has no next
            // placement, and 122 when the next placement has to be sent along.
            code += next ? 120 : 110;
        }
    }
    // A page named by the caller wins over the parent's page and is looked up among the part's own
    // pages; -1 means none was named.
    if (page != -1) pageId = capture::PageIdOf(*part, page);
    const std::int32_t value = EncodeProperty(r, *part, code, next, nullptr);
    Append(r, r.PartIndex(*part), CodeWord(pageId, code), value);
}

void SendDrawing(TRecObjData& r, const IntRect* rect, std::int32_t page) {
    TQzExeDM* engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    if (!engine || !engine->Board) return;
    const std::int32_t value = capture::AddLayerBlob(r, rect, page, nullptr, false, nullptr);
    if (value == 0) return;
    Append(r, r.PartIndex(*engine->Board),
           CodeWord(capture::PageIdOf(*engine->Board, page), reccode::Drawing), value);
}

// The view belongs to the board as a whole, so the event has no page id; without a shown board
// nothing is sent.
void SendView(TRecObjData& r, const TViewFractions& view) {
    TObj* board = TCommToKXLinkF::ShownBoard();
    if (!board) return;
    Append(r, r.PartIndex(*board), CodeWord(NoPage, 52), r.EncodeDoubles(view.data(), 4));
}

void SendPointer(TRecObjData& r, TObj& board, std::int32_t x, std::int32_t y) {
    Append(r, r.PartIndex(board), CodeWord(capture::PageIdOf(board, board.CurPage), 55), RecPointWord(x, y));
}

// The page id is that of the part's own page holding the image, unlike settings and streams, which
// go under the page of the parent.
void SendImage(TRecObjData& r, TObj& part, const TImg& image, std::int32_t page) {
    Append(r, r.PartIndex(part), CodeWord(capture::PageIdOf(part, page), 91),
           capture::AddImageBlob(r, part, image, page));
}

void SendSettings(TRecObjData& r, TObj& part) {
    Append(r, r.PartIndex(part), CodeWord(capture::ParentPageId(part), 93), r.AddSettingsBlob(part));
}

void SendStream(TRecObjData& r, TObj& part, const std::string& suffix, TVFile& file) {
    Append(r, r.PartIndex(part), CodeWord(capture::ParentPageId(part), 92),
           capture::AddStreamBlob(r, part, suffix, file));
}

void SendTextCommand(TRecObjData& r, TObj& part, std::int32_t code, const std::string& text,
                     std::int32_t page) {
    std::int32_t pageId = NoPage;
    // A negative page means the one the parent shows now. A root part has no parent page and sends
    // NoPage.
    if (part.Parent) pageId = capture::PageIdOf(*part.Parent, page < 0 ? part.Parent->CurPage : page);
    // Empty text is sent as the value word 0 and takes no string entry.
    Append(r, r.PartIndex(part), CodeWord(pageId, code), text.empty() ? 0 : r.EncodeString(text));
}

// Call this after the rename, since part.Name is read as the new name. The event is aimed at the
// root, and the path in the text tells which part is meant.
void SendRename(TRecObjData& r, const std::string& oldName, TObj& part) {
    TObj* root = part.Root ? part.Root : &part;
    Append(r, r.PartIndex(*root), CodeWord(NoPage, 94),
           r.EncodeString(capture::RenameText(part, oldName, part.Name)));
}

void SendPartReplaced(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId) {
    TObj* board = TCommToKXLinkF::ShownBoard();
    if (!board) return;
    Append(r, r.PartIndex(*board), CodeWord(pageId, 90), capture::AddPartBlob(r, oldPart, newPart, pageId));
}

// The page id comes from the board's parent, so a board at the root sends NoPage.
void SendPageList(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to) {
    Append(r, r.PartIndex(board), CodeWord(capture::ParentPageId(board), 95),
           capture::AddPageListBlob(r, board, from, to));
}

void SendConnectors(TRecObjData& r, TObj& part) {
    Append(r, r.PartIndex(part), CodeWord(capture::ParentPageId(part), 104), r.AddConnectorBlob(part));
}

// Sends the placements as they are at the time of the call, so the change must already have been
// made.
void SendParentChild(TRecObjData& r, TObj& part) {
    Append(r, r.PartIndex(part), CodeWord(capture::ParentPageId(part), 105), r.AddPlacementBlob(part));
}

}  // namespace tallisk
