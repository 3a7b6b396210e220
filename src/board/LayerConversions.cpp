/*
 * Moves hand-drawn ink between a board's per-page layer bytes and "$DrawImage" picture parts, in
 * both directions. Going out, a page's drawn bytes are cropped to their bounding box, widened to
 * ARGB and placed as a scaled part. Coming back, parts are rendered into a clear picture and each
 * channel is rounded to four levels, either replacing the stored layer or mixing into it pixel by
 * pixel. Working on a page means making it current first, so each conversion notes the page
 * position at its start and puts it back at the end.
 */
#include "board/LayerConversions.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "board/CutParts.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

TObj* DrawDataToParts(TObj& board, TObj* target, std::int32_t page) {
    if (board.Parent) return nullptr;
    if (!target) target = &board;
    const double boardPos = board.PagePos, targetPos = target->PagePos;
    TObj* last = nullptr;
    const std::int32_t first = page < 0 ? 0 : page, end = page < 0 ? board.PageCount() : page + 1;
    for (std::int32_t k = first; k < end; ++k) {
        std::int32_t w = 0, h = 0;
        LayerBuffer layer = ReadDrawData(board, k, w, h);
        if (!layer || w <= 0 || h <= 0) continue;
        // Starts inside out so the first drawn byte sets all four sides. Right and bottom are the
        // last drawn column and row, not one past them, hence the + 1 in the sizes below.
        IntRect box{w, h, -1, -1};
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                if (IsDrawn(layer[static_cast<std::size_t>(y) * w + x])) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                }
        // Still inside out: the page has no drawn byte, so it gets no part and its stream is left
        // alone.
        if (box.right < box.left) continue;
        TImg ink(box.right - box.left + 1, box.bottom - box.top + 1);
        for (std::int32_t y = box.top; y <= box.bottom; ++y)
            for (std::int32_t x = box.left; x <= box.right; ++x)
                ink.Row(y - box.top)[x - box.left] =
                    LayerPixelToArgb(layer[static_cast<std::size_t>(y) * w + x]);
        layer.reset();
        // A target with fewer pages stays on its current page, and the part is made there.
        if (k < target->PageCount() && target->CurPage != k) target->SetPagePosQuiet(k);
        TObj& part = *new TObj(target, "$DrawImage", KindImage, 0x8000);
        MarkImagePageFirst(part);
        part.Settings.MouseByte() = 0;
        ProgServices().CompileObject(part, false);
        ProgServices().RecompileReferrers(part);
        part.SetSize(ink.Width, ink.Height, nullptr);
        if (part.KindData) part.KindData->SetPageImage(0, ink, nullptr);
        // The layer may have another resolution than the target: a layer 100 wide on a target 200
        // wide gives scale 2.
        const double scaleX = static_cast<double>(target->Width) / w,
                     scaleY = static_cast<double>(target->Height) / h;
        part.SetScaleX(scaleX);
        part.SetScaleY(scaleY);
        // Positions are of the box's centre, measured from the page's centre with y upwards. With
        // w and h 100, columns and rows 10 to 19 have their centre at 15, so X is -35 and Y is +35
        // before scaling.
        part.SetX(((box.left + box.right + 1) / 2.0 - w / 2.0) * scaleX);
        part.SetY((h / 2.0 - (box.top + box.bottom + 1) / 2.0) * scaleY);
        last = &part;
        // Only the pages converted here lose their ink.
        if (target == &board && board.PFile) TVFile(board.PFile.get(), LayerStreamName(k)).Clear();
    }
    if (target->PagePos != targetPos) target->SetPagePosQuiet(targetPos);
    if (board.PagePos != boardPos) board.SetPagePosQuiet(boardPos);
    return last;
}

void PartsToDrawData(TObj& holder, TObj& board) {
    const std::int32_t w = board.Width, h = board.Height;
    if (w <= 0 || h <= 0) return;
    const double holderPos = holder.PagePos;
    // Made at the first page with ink parts: most boards have none, and a board-sized picture and
    // layer cost a fresh allocation and a clear each.
    std::optional<TImg> drawn;
    std::vector<std::uint8_t> layer;
    // The nearest level of each channel over an empty byte.
    const auto level = [](std::uint32_t v) { return (3 * v + 127) / 255; };
    for (std::int32_t page = 0; page < holder.PageCount(); ++page) {
        // Gathered before anything is removed, so the removal below does not run while the
        // placements are being walked.
        std::vector<TObj*> ink;
        for (const auto& placement : holder.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child && placement->Child->Name.starts_with("$DrawImage"))
                ink.push_back(placement->Child);
        // A page without ink parts keeps its stored layer.
        if (ink.empty()) continue;
        if (holder.CurPage != page) holder.SetPagePosQuiet(page);
        if (!drawn) {
            drawn.emplace(w, h);
            layer.resize(static_cast<std::size_t>(w) * h);
        }
        TImg& image = *drawn;
        // The picture is shared by all pages, so the previous page's ink must go. The layer needs
        // no clearing because every byte is assigned below.
        image.Fill(0);
        for (TObj* part : ink) part->RenderPage(&holder, image, part->PagePos, 1.0, 1.0);
        for (TObj* part : ink) part->RemoveFromParent(page, nullptr);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t pixel = image.Row(y)[x];
                // A faint pixel of alpha 1 to 42 rounds to level 0; its byte stays below 64 and
                // counts as empty.
                const std::uint32_t alpha = level(pixel >> 24);
                layer[static_cast<std::size_t>(y) * w + x] =
                    (pixel >> 24) == 0
                        ? 0
                        : PackLayerPixel(alpha, level(pixel & 0xFFu), level((pixel >> 8) & 0xFFu),
                                         level((pixel >> 16) & 0xFFu));
            }
        WriteDrawData(board, page, w, h, layer.data());
    }
    if (holder.PagePos != holderPos) holder.SetPagePosQuiet(holderPos);
}

std::uint8_t BurnPixelIntoLayer(std::uint8_t layer, std::uint32_t pixel) {
    const std::uint32_t a = AlphaLevel(layer) * 85, alpha = pixel >> 24;
    const std::uint32_t f = std::max(a, alpha);
    // Neither side has ink; this also keeps the division below from dividing by zero.
    if (f == 0) return layer;
    // The old ink's share out of 255. Old ink at least as strong as the picture gets 255 and the
    // byte comes back unchanged; an empty byte gets 0 and takes the picture's colour alone.
    const std::uint32_t g = a * 255 / f;
    const auto level = [&](std::uint32_t old, std::uint32_t now) {
        // Old alpha level 1 under an opaque pixel gives g = 85; old red level 3 against red 0 then
        // gives 85 x 255 x 3 / 255 = 255, and (255 + 127) / 255 = level 1.
        return ((g * old * 85 + (255 - g) * now) * 3 / 255 + 127) / 255;
    };
    return PackLayerPixel((3 * f + 127) / 255, level(BlueLevel(layer), pixel & 0xFFu),
                          level(GreenLevel(layer), (pixel >> 8) & 0xFFu), level(RedLevel(layer), (pixel >> 16) & 0xFFu));
}

void PartsToDrawDataRange(TObj& holder, TObj& board, std::int32_t first, std::int32_t last,
                          std::int32_t targetFirst) {
    if (holder.Width <= 0 || holder.Height <= 0 || board.Width <= 0 || board.Height <= 0) return;
    const double holderPos = holder.PagePos;
    for (std::int32_t page = std::max(first, 0); page <= last && page < holder.PageCount(); ++page) {
        TObj* ink = nullptr;
        for (const auto& placement : holder.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child && placement->Child->Name.starts_with("$DrawImage")) {
                ink = placement->Child;
                break;
            }
        if (!ink) continue;
        // Counted from the caller's first even when that is negative: with first -2, holder page 0
        // goes to targetFirst + 2.
        const std::int32_t target = targetFirst + page - first;
        std::int32_t w = 0, h = 0;
        LayerBuffer layer = ReadDrawData(board, target, w, h);
        // A stored layer keeps its own size; the board's size is used only when there is none to
        // burn into.
        if (!layer || w <= 0 || h <= 0) {
            w = board.Width;
            h = board.Height;
            layer = NewLayerBuffer(w, h, false);
            if (!layer) continue;
        }
        if (holder.CurPage != page) holder.SetPagePosQuiet(page);
        // The holder's page spread over the whole layer.
        TImg drawn(w, h);
        drawn.Fill(0);
        ink->RenderPage(&holder, drawn, ink->PagePos, static_cast<double>(w) / holder.Width,
                        static_cast<double>(h) / holder.Height);
        bool burnt = false;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t pixel = drawn.Row(y)[x];
                if ((pixel >> 24) == 0) continue;
                std::uint8_t& byte = layer[static_cast<std::size_t>(y) * w + x];
                byte = BurnPixelIntoLayer(byte, pixel);
                burnt = true;
            }
        // A picture that leaves no visible pixel writes nothing, so it does not create a layer on
        // a page that had none.
        if (burnt) WriteDrawData(board, target, w, h, layer.get());
    }
    if (holder.PagePos != holderPos) holder.SetPagePosQuiet(holderPos);
}

}  // namespace tallisk
