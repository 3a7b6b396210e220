// The other machines' pointers: each pointer event of a peer moves its marker over the page it
// was made on; markers over another page are not drawn, and all hide when the peers' pointers
// have been still for three seconds.  A machine may send the look of its marker as a board.
#include <algorithm>
#include <cmath>

#include "board/QzExe.h"
#include "container/MemoryStream.h"
#include "imaging/Image.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "recording/RecArrayData.h"

namespace tallisk {
namespace {

constexpr std::int32_t kHiddenPointer = 9999;
constexpr std::int64_t kPointerHideMs = 3000;
constexpr std::int32_t kMarkerSize = 16;

// Marker colours by owner, so that two pupils' pointers are told apart.
IntRect Shrunk(const IntRect& r, std::int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

constexpr std::uint32_t kMarkerColours[] = {0xFFE03030u, 0xFF3060E0u, 0xFF30A040u,
                                            0xFFE0A020u, 0xFFA040C0u, 0xFF20A0A0u};

// A marker from another machine is drawn at most this many pixels on its longer side.
constexpr std::int32_t kMaxMarkerSide = 128;

// The parts of a marker board from another machine on a transparent ground; none when the bytes
// hold no board or the board no visible part.
std::shared_ptr<const TImg> MarkerPicture(const std::uint8_t* data, std::int32_t length) {
    const TMemoryStream stream(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
    const auto board = std::make_unique<TObj>(stream);
    if (board->Kind == 0 || !board->PFile || board->Children.empty()) return nullptr;
    IntRect bounds = board->GetBoundsWithChildren(board.get(), 1.0, 1.0, true, false);
    const std::int64_t longer = std::max<std::int64_t>(bounds.Width(), bounds.Height());
    if (longer <= 0) return nullptr;
    const double scale = longer > kMaxMarkerSide ? static_cast<double>(kMaxMarkerSide) / longer : 1.0;
    if (scale != 1.0) bounds = board->GetBoundsWithChildren(board.get(), scale, scale, true, false);
    if (bounds.IsEmpty()) return nullptr;
    auto picture = std::make_shared<TImg>(bounds);
    if (!picture->HasBuffer()) return nullptr;
    picture->Fill(0);
    board->RenderPage(board.get(), *picture, board->PagePos, scale, scale);
    return picture;
}

}  // namespace

std::optional<std::int32_t> RemotePointerToolCode(std::int32_t x) {
    if (x >= -15000) return std::nullopt;
    return -15001 - x;
}

bool TNetF::ViewZoom(IntRect& view, double& zx, double& zy) const {
    if (!board_ || !QzExeDM || !QzExeDM->ViewImage) return false;
    view = QzExeDM->ViewRect;
    const TImg& image = *QzExeDM->ViewImage;
    if (view.Width() <= 0 || view.Height() <= 0 || image.Width <= 0) return false;
    zx = static_cast<double>(image.Width) / view.Width();
    zy = static_cast<double>(image.Height) / view.Height();
    return true;
}

IntRect TNetF::PointerViewRect(std::int32_t x, std::int32_t y, const TImg* marker) const {
    IntRect view{};
    double zx = 0, zy = 0;
    if (!ViewZoom(view, zx, zy)) return {};
    // A peer's position may lie anywhere in 32 bits: the sums are taken in doubles and the centre
    // kept well inside the integers the rectangle is made of.
    const auto toView = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::round(v), -1e6, 1e6));
    };
    const std::int32_t cx = toView((static_cast<double>(x) + board_->Width / 2 - view.left) * zx);
    const std::int32_t cy = toView((static_cast<double>(board_->Height / 2) - y - view.top) * zy);
    const std::int32_t w = marker ? marker->Width : kMarkerSize, h = marker ? marker->Height : kMarkerSize;
    return {cx - w / 2 - 1, cy - h / 2 - 1, cx - w / 2 + w + 1, cy - h / 2 + h + 1};
}

TNetF::TRemotePointer& TNetF::PointerSlot(std::int32_t owner) {
    auto slot = std::find_if(pointers_.begin(), pointers_.end(),
                             [&](const TRemotePointer& p) { return p.owner == owner; });
    if (slot != pointers_.end()) return *slot;
    TRemotePointer added;
    added.owner = owner;
    return pointers_.emplace_back(std::move(added));
}

void TNetF::ApplyRemotePointer(std::int32_t x, std::int32_t y, const TRecArrayData* blob) {
    // A tool code of the other machine's drawing tools: this board's tools have no use for it.
    if (RemotePointerToolCode(x)) return;
    if (!blob || !board_) return;
    TRemotePointer* slot = &PointerSlot(blob->machine + 1);
    if (!slot->drawn.IsEmpty() && QzExeDM) QzExeDM->InvalidateBoardRect(slot->drawn);
    slot->x = x;
    slot->y = y;
    slot->drawn = {};
    const bool visible = x < kHiddenPointer && blob->pageId == board_->GetPageId(board_->CurPage);
    if (!visible) return;
    lastPointerTime_ = Now();
    slot->drawn = PointerViewRect(x, y, slot->marker.get());
    if (!slot->drawn.IsEmpty() && QzExeDM) QzExeDM->InvalidateBoardRect(slot->drawn);
}

void TNetF::UpdatePointerMarker(std::int32_t machine, std::int32_t first, std::int32_t second,
                                const std::uint8_t* data, std::int32_t length) {
    // The marker of a machine's pointer events is numbered one above the machine.
    TRemotePointer& slot = PointerSlot(machine + 1);
    slot.first = first;
    slot.second = second;
    if (!slot.drawn.IsEmpty() && QzExeDM) QzExeDM->InvalidateBoardRect(slot.drawn);
    slot.marker = data && length > 0 ? MarkerPicture(data, length) : nullptr;
    if (slot.drawn.IsEmpty()) return;
    // A shown pointer takes its new look where it is.
    slot.drawn = PointerViewRect(slot.x, slot.y, slot.marker.get());
    if (!slot.drawn.IsEmpty() && QzExeDM) QzExeDM->InvalidateBoardRect(slot.drawn);
}

void TNetF::HideRemotePointers() {
    for (TRemotePointer& p : pointers_) {
        p.x = p.y = kHiddenPointer;
        if (!p.drawn.IsEmpty() && QzExeDM) QzExeDM->InvalidateBoardRect(p.drawn);
        p.drawn = {};
    }
}

void TNetF::StepRemotePointers() {
    if (lastPointerTime_ != 0 && Now() - lastPointerTime_ >= kPointerHideMs) {
        HideRemotePointers();
        lastPointerTime_ = 0;
    }
}

void TNetF::DrawRemotePointers(TImg& image, const IntRect& clip) const {
    for (const TRemotePointer& p : pointers_) {
        if (p.drawn.IsEmpty()) continue;
        const IntRect marker = Shrunk(p.drawn, 1);
        if (std::max(marker.left, clip.left) >= std::min(marker.right, clip.right) ||
            std::max(marker.top, clip.top) >= std::min(marker.bottom, clip.bottom))
            continue;
        if (p.marker) {
            p.marker->DrawOnto(image, marker, 255);
            continue;
        }
        const std::uint32_t colour =
            kMarkerColours[static_cast<std::size_t>(p.owner) % std::size(kMarkerColours)];
        image.FillEllipse(marker, 0xFFFFFFFFu);
        image.FillEllipse(Shrunk(marker, 2), colour);
    }
}

}  // namespace tallisk
