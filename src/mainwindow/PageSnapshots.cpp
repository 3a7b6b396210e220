#include "mainwindow/PageSnapshots.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/MsgBox.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The snapshot is kept as the camera or screen gave it.
constexpr std::int32_t kSnapshotQuality = 100;
// Looking for an equal picture among the target's parts gives up after this many that differ.
constexpr std::int32_t kMostComparedCandidates = 1000;

// The snapshot on the target's page `page`, searched from the top of the page down.
TObj* SnapshotOnPage(TObj& part, std::int32_t page) {
    if (page < 0 || page >= part.PageCount()) return nullptr;
    const auto& placements = part.PageList[static_cast<std::size_t>(page)].Placements;
    for (auto it = placements.rbegin(); it != placements.rend(); ++it)
        if ((*it)->Child && IsPageSnapshot(*(*it)->Child)) return (*it)->Child;
    return nullptr;
}

std::unique_ptr<TImg> RenderedPart(TObj& part) {
    if (part.Width <= 0 || part.Height <= 0) return nullptr;
    auto picture = std::make_unique<TImg>(part.Width, part.Height);
    if (!picture->HasBuffer()) return nullptr;
    part.RenderPage(&part, *picture, part.PagePos, 1.0, 1.0);
    return picture;
}

std::unique_ptr<TImg> CopyOf(const TImg& image) {
    auto picture = std::make_unique<TImg>(image.Width, image.Height);
    if (!picture->HasBuffer() || !image.HasBuffer()) return nullptr;
    for (std::int32_t y = 0; y < image.Height; ++y)
        std::memcpy(picture->Row(y), image.Row(y), static_cast<std::size_t>(image.Width) * 4);
    return picture;
}

// A part of the target that already holds the same picture as `made`, other than `made`.
TObj* SamePictureAmong(TObj& target, TObj& made) {
    auto* mine = dynamic_cast<TImageObjData*>(made.KindData.get());
    if (!mine) return nullptr;
    std::int32_t compared = 0;
    for (auto it = target.Children.rbegin(); it != target.Children.rend(); ++it) {
        TObj* other = it->get();
        if (other == &made || !IsImageKind(other->Kind) || !IsPageSnapshot(*other)) continue;
        auto* theirs = dynamic_cast<TImageObjData*>(other->KindData.get());
        if (theirs && theirs->SameFirstPage(*mine)) return other;
        if (++compared > kMostComparedCandidates) break;
    }
    return nullptr;
}

}  // namespace

TObj* MakePageSnapshotPart(TObj& board, std::int32_t page, TObj& target, const TSnapshotSource& source) {
    if (page < 0 || page >= board.PageCount()) return nullptr;
    const std::int32_t tp = &target == &board ? page : target.CurPage;
    if (tp < 0 || tp >= target.PageCount() || SnapshotOnPage(target, tp)) return nullptr;
    // A part's page takes the picture of the board page's own snapshot when there is one.
    TObj* boardSnapshot = &target == &board ? nullptr : SnapshotOnPage(board, page);
    const bool desktop = !boardSnapshot && source.Desktop && source.Desktop->HasBuffer();

    SuppressMessagePump();
    struct Resume {
        ~Resume() { ResumeMessagePump(); }
    } resume;
    std::unique_ptr<TImg> picture;
    if (boardSnapshot)
        picture = RenderedPart(*boardSnapshot);
    else if (desktop)
        picture = CopyOf(*source.Desktop);
    else if (source.Camera)
        picture = RenderedPart(*source.Camera);
    if (!picture) return nullptr;
    if (!boardSnapshot && board.KindData) {
        // What the board's own page picture shows lies over what was behind it.
        if (std::unique_ptr<TImg> stored = board.KindData->ReadPageImage(page, board.Width, board.Height);
            stored && stored->HasBuffer()) {
            const TImg scaled(picture->Width, picture->Height, *stored);
            scaled.DrawOnto(*picture, picture->PlaceRect, 255);
        }
    }

    TObj* made = new TObj(&target, "$TrImage", KindImage, tp);
    ProgServices().CompileObject(*made, false);
    made->SetSize(picture->Width, picture->Height, nullptr);
    if (made->KindData) {
        made->KindData->SetPageImage(0, *picture, nullptr);
        made->KindData->Recompress(kSnapshotQuality);
    }
    MarkAsPageSnapshot(*made);
    double scaleX, scaleY;
    if (desktop) {
        scaleX = static_cast<double>(board.Width) / made->Width;
        scaleY = static_cast<double>(board.Height) / made->Height;
    } else {
        scaleX = scaleY = std::min(static_cast<double>(target.Width) / picture->Width,
                                   static_cast<double>(target.Height) / picture->Height);
    }
    made->SetScaleX(scaleX);
    made->SetScaleY(scaleY);

    TObj* snapshot = SamePictureAmong(target, *made);
    if (snapshot) {
        // Never announced: it goes without a trace.
        made->RemoveFromParent(-3, nullptr);
    } else {
        snapshot = made;
        snapshot->SetZOrder(tp, 0, nullptr);
        // A board of its own (a board recording's) is no change of the board others see and undo.
        if (target.Root == board.Root) ChangeHub().NotifyObjReplaced(nullptr, snapshot, tp, nullptr);
    }
    auto& placements = target.PageList[static_cast<std::size_t>(tp)].Placements;
    const bool placed = std::any_of(placements.begin(), placements.end(),
                                    [&](const auto& p) { return p->Child == snapshot; });
    if (!placed) {
        // Drawn first, under everything else of the page.
        auto placement = std::make_unique<TPlacement>();
        placement->Child = snapshot;
        placement->ScaleX = snapshot->GetScaleX();
        placement->ScaleY = snapshot->GetScaleY();
        placements.insert(placements.begin(), std::move(placement));
    }
    MarkAsPageSnapshot(*snapshot);
    if (target.Root == board.Root) ChangeHub().NotifyParentChildChanged(target, nullptr);
    return snapshot;
}

}  // namespace tallisk
