// "@Draw" stamps: scripts print a part onto the current page's drawing layer.  The requests of a
// run step wait in a short list and are applied at its end; the rendered pictures of stamped parts
// stay cached until the part is marked for redraw.  A stamp is not reported to the change hub: it
// enters neither the undo history nor the shared board.
#include <algorithm>
#include <cmath>

#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// The rectangle of the same size centred on (0, 0), as pictures of the size constructor lie.
IntRect Centred(const IntRect& r) {
    const auto w = static_cast<std::int32_t>(r.Width());
    const auto h = static_cast<std::int32_t>(r.Height());
    return {-(w / 2), -(h / 2), w - w / 2, h - h / 2};
}

IntRect Moved(const IntRect& r, std::int32_t dx, std::int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

std::int32_t TruncClamped(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -1e9, 1e9));
}

}  // namespace

void TSimMainF::AddDrawStamp(TObj& part, double x, double y, std::int32_t alpha) {
    const auto first = std::find_if(DrawStamps.begin(), DrawStamps.end(),
                                    [&](const TDrawStamp& s) { return s.Part == &part; });
    // The same stamp again within one step paints once.
    if (first != DrawStamps.end() && first->X == x && first->Y == y && first->Alpha == alpha) return;
    if (DrawStamps.size() >= kMaxDrawStamps) return;
    DrawStamps.push_back(TDrawStamp{&part, x, y, alpha});
}

void TSimMainF::DropStampImage(const TObj& part) {
    std::erase_if(StampImages, [&](const TStampImage& s) { return s.Part == &part; });
}

void TSimMainF::ForgetStampsOf(const TObj& part) {
    DropStampImage(part);
    for (TDrawStamp& stamp : DrawStamps)
        if (stamp.Part == &part) stamp.Part = nullptr;
}

void TSimMainF::ApplyDrawStamps() {
    for (std::size_t i = 0; i < DrawStamps.size(); ++i) ApplyDrawStamp(i);
    DrawStamps.clear();
}

void TSimMainF::ApplyDrawStamp(std::size_t index) {
    if (index >= DrawStamps.size()) return;
    const TDrawStamp stamp = DrawStamps[index];
    TObj* part = stamp.Part;
    TObj* root = Root;
    // A part that left the board is not drawn (the entry stays in place, so that the later ones
    // are applied as queued; the list is emptied after them).
    if (!part || !root || !root->ContainsPart(part)) {
        if (part) DropStampImage(*part);
        return;
    }
    std::int32_t layerWidth = 0, layerHeight = 0;
    if (!RunBoard().LayerSize(layerWidth, layerHeight) || root->Width <= 0 || root->Height <= 0) return;
    double x = stamp.X, y = stamp.Y;
    if (part->Parent && part->Parent != root) {
        // From the parent's frame (Y up) into the root's through the parent's forward transform.
        TObjMatrix m;
        part->Parent->GetTransformedBounds(root, 1, 1, &m);
        x = m.ForwardX(stamp.X, -stamp.Y);
        y = -m.ForwardY(stamp.X, -stamp.Y);
    }
    const double sx = static_cast<double>(layerWidth) / root->Width;
    const double sy = static_cast<double>(layerHeight) / root->Height;

    const TImg* image = nullptr;
    IntRect rect;
    if (stamp.Alpha != 0) {
        auto cached = std::find_if(StampImages.begin(), StampImages.end(),
                                   [&](const TStampImage& s) { return s.Part == part; });
        if (cached == StampImages.end()) {
            // With every slot taken, the most recently added one is reused.
            if (StampImages.size() >= kMaxStampImages) StampImages.pop_back();
            const IntRect bounds = part->GetTransformedBounds(root, sx, sy, nullptr);
            auto picture = std::make_unique<TImg>(bounds);
            const bool local = part->Local;
            part->Local = false;
            part->RenderSelfOnly(root, *picture, -1, sx, sy);
            part->Local = local;
            picture->PlaceRect = Centred(bounds);
            picture->FullRect = picture->PlaceRect;
            StampImages.push_back(TStampImage{part, std::move(picture)});
            cached = std::prev(StampImages.end());
        }
        image = cached->Image.get();
        rect = image->PlaceRect;
    } else {
        rect = Centred(part->GetTransformedBounds(root, sx, sy, nullptr));
    }
    // The centre of the part's box lands on the requested position.
    const IntRect placed = Moved(rect, TruncClamped(sx * x), TruncClamped(-sy * y));
    const IntRect layer = Centred(IntRect{0, 0, layerWidth, layerHeight});
    const IntRect area = Intersect(placed, layer);
    if (area.IsEmpty()) return;
    const std::int32_t halfWidth = layerWidth / 2, halfHeight = layerHeight / 2;
    RunBoard().StampLayer(image, Moved(area, halfWidth, halfHeight), area.left - placed.left,
                          area.top - placed.top, stamp.Alpha, *root, ExportRunning);
}

}  // namespace tallisk
