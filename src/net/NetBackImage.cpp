// The picture behind the page on shared boards.  The serving board watches the picture behind its
// shown page (a camera page's camera, a transparent page's desktop) in eight horizontal bands,
// one band a scan, and sends each peer that shows the page and asked for it the rectangle of what
// changed since it was last sent; after a cycle of eight bands the peer asks again.  A joined board
// keeps the server's picture in a part of its own, drawn behind the page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "common/FormServices.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Bands.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "net/Net.h"
#include "net/NetTransfer.h"
#include "parts/Obj.h"
#include "parts/ObjRender.h"
#include "parts/PageSnapshotParts.h"
#include "parts/Services.h"

namespace tallisk {
namespace {

constexpr std::int32_t kBands = 8;
constexpr std::int32_t kPageTransparent = 1;
constexpr std::int32_t kPageLinkedProgram = 2;
constexpr std::int32_t kPageCamera = 3;
constexpr std::int32_t kLastBandFlag = 1;
constexpr std::int32_t kStretchFlag = 2;
// A picture from a peer is taken up to this size: a large screen, not what a forged header asks.
constexpr std::int32_t kMaxSide = 8192;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
constexpr char kScratchStream[] = "ServerBackImage";

// A band still owed whole to a peer.
constexpr IntRect kWholeBand{0, 0, -1, -1};
bool IsWholeBand(const IntRect& r) { return r.right < r.left; }
bool IsOwed(const IntRect& r) { return IsWholeBand(r) || !r.IsEmpty(); }

IntRect Unite(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

struct TBackSource {
    const TImg* image = nullptr;
    bool stretch = false;
};

// What the serving board shows behind its shown page: the camera part's picture on a camera page,
// the desktop behind the overlay window on a transparent page or a linked program's page
// (stretched over the board); nothing on a page frozen into its snapshot.
TBackSource BackImageSource(TObj& board) {
    const std::int32_t page = board.CurPage;
    const std::int32_t kind = board.GetPageKind(page);
    if (RemovePageSnapshots(board, page, false) != 0) return {};
    TPageKindServices& kinds = PageKindServices();
    if (kind == kPageCamera) {
        TObj* camera = kinds.PageBackgroundPart(page);
        auto* exe = camera ? dynamic_cast<TExeObjData*>(camera->KindData.get()) : nullptr;
        if (exe && exe->WorkingImage && exe->WorkingImage->HasBuffer()) return {exe->WorkingImage.get(), false};
        return {};
    }
    // A linked program runs behind the overlay window: its window is in the desktop capture.
    if ((kind == kPageTransparent && kinds.IsDesktopPageShown(page)) ||
        (kind == kPageLinkedProgram && kinds.LinkedProgramShown(page))) {
        const TImg* desktop = kinds.DesktopImage();
        if (desktop && desktop->HasBuffer()) return {desktop, true};
    }
    return {};
}

// Copies the pixels of `rows` of the source that differ from the band copy into it; answers the
// bounding rectangle of what changed (band coordinates), empty when nothing did or when every
// change lies in one column.
IntRect TakeChangedBandPixels(const TImg& source, std::int32_t firstRow, TImg& copy) {
    std::int32_t minX = copy.Width, maxX = -1, minY = copy.Height, maxY = -1;
    const auto rowBytes = static_cast<std::size_t>(copy.Width) * 4;
    for (std::int32_t y = 0; y < copy.Height; ++y) {
        const std::uint32_t* from = source.Row(firstRow + y);
        std::uint32_t* to = copy.Row(y);
        if (std::memcmp(from, to, rowBytes) == 0) continue;
        for (std::int32_t x = 0; x < copy.Width; ++x) {
            if (from[x] == to[x]) continue;
            to[x] = from[x];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (minX >= maxX) return {};
    return {minX, minY, maxX + 1, maxY + 1};
}

// The rectangle cut out of a band copy, in the stored-image form.
std::string StoredCut(TObj& board, const TImg& copy, const IntRect& r) {
    TImg cut(IntRect{0, 0, r.right - r.left, r.bottom - r.top});
    if (!cut.HasBuffer() || !board.PFile) return {};
    for (std::int32_t y = 0; y < cut.Height; ++y)
        std::memcpy(cut.Row(y), copy.Row(r.top + y) + r.left, static_cast<std::size_t>(cut.Width) * 4);
    std::string bytes;
    {
        TVFile stream(board.PFile.get(), kScratchStream);
        cut.SaveStored(stream, 100);
        bytes = StreamBytes(stream);
        stream.Clear();
    }
    board.PFile->DeleteFile(kScratchStream);
    return bytes;
}

}  // namespace

void TNetF::ScanBackImageBand() {
    const std::int64_t now = Now();
    if (now - lastBackScan_ < std::max(settings_.NetSendBackInterval, 0) / kBands) return;
    lastBackScan_ = now;
    if (!board_ || board_->PageCount() <= 0) return;
    // A dialog of the serving board's own is in front of the picture: the scan waits for it.
    if (Forms().OpenModalDialog()) return;
    const std::int32_t pageId = board_->GetPageId(board_->CurPage);
    const auto showsPage = [&](const std::unique_ptr<TNetClientData>& p) {
        return p && p->connected && p->proven && !p->closing && p->pageId == pageId;
    };
    if (std::none_of(peers_.begin(), peers_.end(), showsPage)) return;

    const TBackSource source = BackImageSource(*board_);
    // Without a picture the peers are sent a single transparent pixel, which hides theirs.
    static const TImg kNoPicture(IntRect{0, 0, 1, 1});
    const TImg& image = source.image ? *source.image : kNoPicture;
    const std::int32_t band = backBand_;
    backBand_ = (backBand_ + 1) % kBands;
    const std::int32_t w = image.Width, h = image.Height;
    const TBandRows rows = CaptureBandRows(h, band);

    IntRect changed{};
    std::unique_ptr<TImg>& copy = backCopies_[static_cast<std::size_t>(band)];
    if (rows.Count > 0) {
        if (!copy || copy->Width != w || copy->Height != rows.Count)
            copy = std::make_unique<TImg>(IntRect{0, 0, w, rows.Count});
        if (copy->HasBuffer()) changed = TakeChangedBandPixels(image, rows.First, *copy);
    } else {
        copy.reset();
    }

    const bool present = source.image != nullptr;
    if (present != backSourcePresent_) {
        backSourcePresent_ = present;
        for (auto& p : peers_)
            if (showsPage(p)) {
                p->backReportPending = true;
                p->backBands.fill(kWholeBand);
            }
    }

    // One cut serves every peer owed the same rectangle.
    std::vector<std::pair<IntRect, std::string>> cuts;
    const auto index = static_cast<std::size_t>(band);
    for (auto& p : peers_) {
        if (!showsPage(p)) continue;
        IntRect& owed = p->backBands[index];
        if (IsWholeBand(owed))
            owed = {0, 0, w, rows.Count};
        else if (!changed.IsEmpty())
            owed = owed.IsEmpty() ? changed : Unite(owed, changed);
        if (p->backWaiting) continue;

        IntRect sent{};
        std::string stored;
        if (!owed.IsEmpty() && copy && copy->HasBuffer()) {
            sent = Intersect(owed, IntRect{0, 0, w, rows.Count});
            auto it = std::find_if(cuts.begin(), cuts.end(), [&](const auto& c) { return c.first == sent; });
            if (it == cuts.end()) it = cuts.insert(cuts.end(), {sent, StoredCut(*board_, *copy, sent)});
            stored = it->second;
            p->backReportPending = true;
        } else if (band != kBands - 1 || !p->backReportPending) {
            owed = {};
            continue;
        }
        owed = {};
        std::int32_t flags = source.stretch ? kStretchFlag : 0;
        if (band == kBands - 1) {
            flags |= kLastBandFlag;
            p->backWaiting = true;
            p->backReportPending = false;
            if (std::any_of(p->backBands.begin(), p->backBands.end(), IsOwed)) {
                p->backWaiting = false;
                p->backReportPending = true;
            }
        }
        const std::int32_t left = std::min(sent.left, w - 1), right = std::min(sent.right, w);
        const std::int32_t top = std::min(sent.top + rows.First, h), bottom = std::min(sent.bottom + rows.First, h);
        const std::string text = MakeBackImageText({pageId, flags, w, h, left, top, right, bottom});
        p->Queue(MakeBuffer(MakeStoredData(static_cast<std::uint32_t>(w), h, text, stored)));
    }
}

void TNetF::RequestBackImageOnPageChange() {
    if (!board_ || machine_ <= 0 || board_->PageCount() <= 0) return;
    const std::int32_t pageId = board_->GetPageId(board_->CurPage);
    if (pageId == backRequestedPage_) return;
    if (backImagePart_) {
        auto* exe = dynamic_cast<TExeObjData*>(backImagePart_->KindData.get());
        if (exe && exe->WorkingImage && exe->WorkingImage->HasBuffer()) {
            exe->WorkingImage->FillRect(exe->WorkingImage->PlaceRect, 0);
            MainWindowServices().UpdateBoardIfRunning();
        }
    }
    QueueToServer(MakeTextLines(kBackImagePrefix + std::to_string(pageId)));
    backRequestedPage_ = pageId;
}

void TNetF::ApplyBackImageMessage(const std::string& text, const std::uint8_t* data, std::int32_t length,
                                  std::int32_t w, std::int32_t h) {
    // Another machine's pointer look; the two values travel where the picture's size does.
    if (const std::optional<std::int32_t> machine = ParsePointerDataText(text)) {
        UpdatePointerMarker(*machine, w, h, data, length);
        return;
    }
    const std::optional<TBackImageText> t = ParseBackImageText(text);
    if (!t || !board_) return;
    const std::int32_t pageId = t->pageId, flags = t->flags;
    const std::int32_t v[8] = {t->pageId, t->flags, t->width, t->height, t->left, t->top, t->right, t->bottom};
    if (pageId != backRequestedPage_ || backRequestedPage_ < 0) return;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || std::int64_t{w} * h > kMaxPixels) return;

    if (!backImagePart_) {
        backImagePart_ = std::make_unique<TObj>(nullptr, "BackImage", KindExe, 0);
        backImagePart_->Root = board_;
    }
    TObj& part = *backImagePart_;
    auto* exe = dynamic_cast<TExeObjData*>(part.KindData.get());
    if (!exe) return;
    part.Root = board_;
    const bool resized = part.Width != w || part.Height != h;
    if (resized) {
        part.Width = w;
        part.Height = h;
        // The single pixel that stands for "no picture" hides the part.
        part.Alpha = w == 1 && h == 1 ? 0 : 255;
    }
    if (!exe->WorkingImage || exe->WorkingImage->Width != w || exe->WorkingImage->Height != h)
        exe->WorkingImage = std::make_unique<TImg>(IntRect{0, 0, w, h});
    TImg& back = *exe->WorkingImage;
    if (!back.HasBuffer()) return;

    const IntRect r = Intersect({v[4], v[5], v[6], v[7]}, IntRect{0, 0, w, h});
    if (data && length > 0 && v[6] > v[4] && v[7] > v[5] && !r.IsEmpty()) {
        // The rectangle as sent, clipped to the picture: its pixels start at the sent corner.
        const std::int64_t sentW = std::int64_t{v[6]} - v[4], sentH = std::int64_t{v[7]} - v[5];
        if (sentW <= kMaxSide && sentH <= kMaxSide && sentW * sentH <= kMaxPixels) {
            TImg piece(IntRect{0, 0, static_cast<std::int32_t>(sentW), static_cast<std::int32_t>(sentH)});
            if (piece.HasBuffer()) {
                piece.LoadStoredFromMemory(data, length);
                if (piece.Width == sentW && piece.Height == sentH)
                    for (std::int32_t y = r.top; y < r.bottom; ++y)
                        std::memcpy(back.Row(y) + r.left, piece.Row(y - v[5]) + (r.left - v[4]),
                                    static_cast<std::size_t>(r.right - r.left) * 4);
            }
        }
    }

    if (pageId == board_->GetPageId(board_->CurPage)) {
        part.Lock = (flags & kStretchFlag) != 0;
        if (resized) {
            TObj::SetDirtyFlags(*board_, 0x73);
            MainWindowServices().UpdateBoardIfRunning();
        } else if (!r.IsEmpty()) {
            InvalidateBackImageRect(r);
        }
    }
    if (flags & kLastBandFlag) QueueToServer(MakeTextLines(kBackImagePrefix + std::to_string(backRequestedPage_)));
}

IntRect TNetF::ViewRectOfBoardArea(double left, double top, double right, double bottom) const {
    IntRect view{};
    double zx = 0, zy = 0;
    if (!ViewZoom(view, zx, zy)) return {};
    return {static_cast<std::int32_t>(std::floor((left - view.left) * zx)),
            static_cast<std::int32_t>(std::floor((top - view.top) * zy)),
            static_cast<std::int32_t>(std::ceil((right - view.left) * zx)),
            static_cast<std::int32_t>(std::ceil((bottom - view.top) * zy))};
}

void TNetF::InvalidateBackImageRect(const IntRect& r) {
    if (!backImagePart_ || !board_ || !QzExeDM) return;
    const TObj& part = *backImagePart_;
    const double rx = static_cast<double>(board_->Width) / part.Width;
    const double ry = static_cast<double>(board_->Height) / part.Height;
    const double sx = part.Lock ? rx : std::min(rx, ry), sy = part.Lock ? ry : std::min(rx, ry);
    // Picture pixels about its centre, which sits on the board's centre.
    const auto boardX = [&](double x) { return (x - part.Width / 2) * sx + board_->Width / 2.0; };
    const auto boardY = [&](double y) { return (y - part.Height / 2) * sy + board_->Height / 2.0; };
    const IntRect view = ViewRectOfBoardArea(boardX(r.left - 1), boardY(r.top - 1), boardX(r.right + 1),
                                             boardY(r.bottom + 1));
    if (!view.IsEmpty()) QzExeDM->InvalidateBoardRect(view);
}

TObj* TNetF::BackImagePart() const {
    if (!backImagePart_) return nullptr;
    const auto* exe = dynamic_cast<const TExeObjData*>(backImagePart_->KindData.get());
    return exe && exe->WorkingImage ? backImagePart_.get() : nullptr;
}

void TNetF::DropBackImage() {
    backImagePart_.reset();
    backRequestedPage_ = -1;
    for (auto& copy : backCopies_) copy.reset();
    backSourcePresent_ = false;
    backBand_ = 0;
}

}  // namespace tallisk
