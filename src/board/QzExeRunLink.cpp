// The drawing engine's side of the run engine: "@Draw" stamps are blended into the page layer
// (not recorded, shared or undone), and the run engine's page switches and board gestures reach
// the engine's view.
#include "board/QzExeRunLink.h"

#include <algorithm>

#include "board/BoardGeometry.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"

namespace tallisk {

// Mixes stamp images into the one-byte-per-pixel page layer and passes the run engine's requests
// on to the drawing engine. A stamp is clipped to the layer, blended pixel by pixel, and the box
// of bytes that really changed then drives what is marked dirty and repainted; an export stamps
// into a separate layer and leaves the screen alone. The link keeps no state beyond its engine
// reference, so answers reflect the engine's fields at the time of the call. The page layer has to
// be selected before its size or pixels are read.
std::uint8_t BlendStampPixel(std::uint8_t layer, std::uint32_t pixel, std::int32_t h) {
    // The byte's levels on 0..255.
    const std::int32_t la = (layer >> 6) * 85;
    const std::int32_t c45 = ((layer >> 4) & 3) * 85;
    const std::int32_t c23 = ((layer >> 2) & 3) * 85;
    const std::int32_t c01 = (layer & 3) * 85;
    // The divisor below is never zero as long as h is at least 1, even over an empty byte;
    // StampIntoLayer skips h == 0 for that reason.
    const std::int32_t m = std::max(la, h);
    // The stamp's share of the colour is measured against the resulting alpha, so over an empty
    // byte w is 255 and a weak stamp keeps its full colour. With h 128 on byte 0 the colour is
    // taken whole and the alpha level becomes (3 * 128 + 127) / 255 = 2.
    const std::int32_t w = h * 255 / m;
    // Mixes on 0..255, then rounds to a level of 0..3. For colour 255 at w 255 this gives (765 +
    // 127) / 255 = 3.
    const auto level = [w](std::int32_t colour, std::int32_t under) {
        return ((colour * w + under * (255 - w)) * 3 / 255 + 127) / 255;
    };
    const auto p0 = static_cast<std::int32_t>(pixel & 0xFF);
    const auto p1 = static_cast<std::int32_t>((pixel >> 8) & 0xFF);
    const auto p2 = static_cast<std::int32_t>((pixel >> 16) & 0xFF);
    const std::int32_t alpha = (3 * m + 127) / 255;
    return static_cast<std::uint8_t>(alpha * 64 + level(p0, c45) * 16 + level(p1, c23) * 4 + level(p2, c01));
}

IntRect StampIntoLayer(std::uint8_t* layer, std::int32_t width, const TImg* image, const IntRect& rect,
                       std::int32_t imageX, std::int32_t imageY, std::int32_t alpha) {
    // Starts inside out, so the first noted pixel sets all four edges and an untouched box still
    // reads as empty.
    IntRect changed{rect.right, rect.bottom, rect.left, rect.top};
    const auto note = [&](std::int32_t x, std::int32_t y) {
        changed = {std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                   std::max(changed.bottom, y + 1)};
    };
    const std::int32_t strength = std::min(alpha, 255);
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        std::uint8_t* row = layer + std::int64_t{y} * width;
        // Alpha 0 clears the rectangle and needs no image; the other alphas do nothing without
        // one.
        if (alpha == 0) {
            // Whole empty rows are skipped.
            if (std::all_of(row + rect.left, row + rect.right, [](std::uint8_t b) { return b == 0; }))
                continue;
            for (std::int32_t x = rect.left; x < rect.right; ++x) {
                if (row[x] == 0) continue;
                row[x] = 0;
                note(x, y);
            }
            continue;
        }
        if (!image) continue;
        // Shifted so that the layer's x indexes the image row directly: with rect.left 10 and
        // imageX 3, source[10] is image pixel 3. The caller must pass a rectangle inside the layer
        // whose mapped pixels exist in the image, as nothing is checked here.
        const std::uint32_t* source = image->Row(imageY + (y - rect.top)) + (imageX - rect.left);
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            const std::uint32_t pixel = source[x];
            const auto a = static_cast<std::int32_t>(pixel >> 24);
            std::uint8_t next = row[x];
            // A negative alpha uses the image as an eraser: wherever it is not fully transparent,
            // a drawn byte becomes 0.
            if (alpha < 0) {
                if (a != 0 && row[x] >= kFirstDrawnByte) next = 0;
            } else if (const std::int32_t h = a * strength / 255; h != 0) {
                next = BlendStampPixel(row[x], pixel, h);
            }
            // Only real changes are noted, so stamping the same thing again returns an empty box
            // and causes no repaint.
            if (next == row[x]) continue;
            row[x] = next;
            note(x, y);
        }
    }
    return changed.IsEmpty() ? IntRect{} : changed;
}

void TQzExeRunLink::OnBoardPageSwitch(TObj& board, std::int32_t leftPage) {
    engine_.OnBoardPageChanged(&board, leftPage);
}

bool TQzExeRunLink::LayerSize(std::int32_t& width, std::int32_t& height) {
    // Selecting the page layer comes first because the size and pixel fields read below belong to
    // the selected layer.
    if (engine_.Board) engine_.SelectPageLayer();
    width = engine_.LayerWidth;
    height = engine_.LayerHeight;
    return engine_.LayerPixels != nullptr && width > 0 && height > 0;
}

void TQzExeRunLink::StampLayer(const TImg* image, const IntRect& rect, std::int32_t imageX,
                               std::int32_t imageY, std::int32_t alpha, TObj& root, bool exporting) {
    if (!engine_.Board) return;
    engine_.SelectPageLayer();
    const std::int32_t width = engine_.LayerWidth, height = engine_.LayerHeight;
    const IntRect area = Intersect(rect, IntRect{0, 0, width, height});
    if (area.IsEmpty() || !engine_.LayerPixels) return;
    std::uint8_t* target = engine_.LayerPixels;
    if (exporting) {
        // An export stamps into its own copy of the page layer.
        target = const_cast<std::uint8_t*>(engine_.GetPageLayerScaled(root, width, height, root.CurPage));
        if (!target) return;
    }
    // Clipping moves the image origin by the same amount as the corner: a rectangle starting at -5
    // is cut to 0 and reads the image from imageX + 5.
    const IntRect changed = StampIntoLayer(target, width, image, area, imageX + (area.left - rect.left),
                                           imageY + (area.top - rect.top), alpha);
    // What follows keeps the live layer's cache, snapshot and screen in step, so an export stops
    // here.
    if (changed.IsEmpty() || exporting) return;
    engine_.LayerDirty = true;
    if (engine_.LayerCache) engine_.LayerCache->Dirty = true;
    engine_.SnapshotStaleRect = UnionNonEmpty(engine_.SnapshotStaleRect, changed);
    if (!engine_.ViewImage) return;
    const std::int64_t vw = engine_.ViewWidth, vh = engine_.ViewHeight;
    const auto scaled = [](std::int64_t v, std::int64_t view, std::int64_t layer) {
        return static_cast<std::int32_t>(v * view / layer);
    };
    // Integer scaling rounds down, so the box is widened to cover neighbouring view pixels. With a
    // 1000 pixel layer in a 500 pixel view, 101..103 scales to 50..51 and is repainted as 49..53.
    IntRect view{scaled(changed.left, vw, width) - 1, scaled(changed.top, vh, height) - 1,
                 scaled(changed.right, vw, width) + 2, scaled(changed.bottom, vh, height) + 2};
    if (engine_.IsZoomed())
        view = engine_.BoardRectToView(view.left, view.top, view.right, view.bottom, false);
    engine_.InvalidateBoardRect(view);
}

void TQzExeRunLink::EndExportLayer() { engine_.DrawPageLayerTo(nullptr, nullptr, 0); }

double TQzExeRunLink::ScriptZoom(double factor, double viewX, double viewY, double boardX, double boardY) {
    return engine_.ScriptZoom(factor, TruncInt(viewX), TruncInt(viewY), boardX, boardY);
}

IntRect TQzExeRunLink::ZoomRect() { return engine_.ViewRect; }

void TQzExeRunLink::RestoreZoomRect(const IntRect& rect) {
    if (!engine_.ViewImage) return;
    const IntRect whole{0, 0, engine_.ViewImage->Width, engine_.ViewImage->Height};
    // An empty rectangle stands for no zoom and selects the whole view image.
    const IntRect wanted = rect.IsEmpty() ? whole : rect;
    // An unchanged rectangle returns early and so avoids repainting the whole view.
    if (wanted == engine_.ViewRect) return;
    engine_.ViewRect = wanted;
    engine_.InvalidateBoardRect(engine_.ViewImage->PlaceRect);
}

void TQzExeRunLink::EndPageDrag(bool flag) { engine_.EndPageDrag(flag); }

double TQzExeRunLink::GridSpacing() {
    // The grid as last drawn: a style without size or alpha draws nothing.
    if (engine_.GridStyle < 0 || engine_.GridStep < 1 || engine_.GridAlpha == 0) return 0;
    return engine_.GridStep;
}

void TQzExeRunLink::KeyCharToTextPart(TObj& part, std::int32_t character) {
    engine_.KeyCharToTextPart(part, character);
}

bool TQzExeRunLink::KeyPagingEnabled() { return !engine_.Settings.NoKeyPaging; }

void TQzExeRunLink::ZoomMenu(ZoomItem item) {
    if (item == Zoom100) {
        engine_.ResetZoom();
        return;
    }
    // Any item other than Zoom100 and ZoomIn zooms out; the pointer position held by the engine is
    // the fixed argument for both directions.
    engine_.ZoomAtPoint(item == ZoomIn, static_cast<std::int32_t>(engine_.PointerX),
                        static_cast<std::int32_t>(engine_.PointerY), true);
}

void TQzExeRunLink::RefreshDialogButton() { engine_.RefreshDialogButton(); }

bool TQzExeRunLink::PinchZoomEnabled() { return engine_.Settings.PinchZoom; }

bool TQzExeRunLink::SelectByPointer() { return engine_.SelectByPen; }

bool TQzExeRunLink::PenDrawsOverParts() {
    if (!IsPenSlot(engine_.ActiveTool)) return false;
    // The pen arrays are indexed from ToolEraser, so the IsPenSlot test above must come first to
    // keep the index in range.
    const auto slot = static_cast<std::size_t>(engine_.ActiveTool - ToolEraser);
    const std::int32_t kind = engine_.PenKind[slot];
    return (kind == PenKindPen || kind == PenKindBucket) && (engine_.PenOptions[slot] & 0x10) != 0;
}

bool TQzExeRunLink::ToolHoldsDrag() {
    // Only while the tools are in use: without them a board's parts drag whatever tool was last
    // chosen.
    return tallisk::DrawingToolsOn && (engine_.ActiveTool == ToolEraser || IsPenSlot(engine_.ActiveTool));
}

// The namespace prefix is needed: inside the class the bare name means this method, not the global
// flag.
bool TQzExeRunLink::DrawingToolsOn() { return tallisk::DrawingToolsOn; }

void TQzExeRunLink::ClosePanels() {
    engine_.CloseMiniPanel();
    engine_.KeypadKind = 0;
}

void TQzExeRunLink::ForgetWorkingPartsBut(TObj* part) {
    // Passing null forgets both parts, since whatever is held is then either different or already
    // null.
    if (engine_.MenuPart != part) engine_.MenuPart = nullptr;
    if (engine_.TextPart != part) engine_.TextPart = nullptr;
}

}  // namespace tallisk
