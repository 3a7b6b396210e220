// The board's own page picture (a scanned worksheet, a camera picture) cut into one movable part per
// separate blob, the page's background parts burned in first.
#include <algorithm>
#include <array>

#include "board/CutParts.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Parts whose drag mode is this value or higher count as background: they are drawn into the
// picture and then taken off the page.
constexpr std::int32_t kBackgroundDragMode = 5;

}  // namespace

void TQzExeDM::BoardImageToParts() {
    // Only a board that is a picture has a page picture to cut.
    if (!Board || !IsImageKind(Board->Kind) || !Board->KindData || Board->Width <= 0 || Board->Height <= 0)
        return;
    TObj& board = *Board;
    const std::int32_t w = board.Width, h = board.Height;
    // The rectangle is centred on the origin, and an odd size puts the extra pixel on the positive
    // side: a width of 5 gives -2 to 3.
    const IntRect full{-(w / 2), -(h / 2), -(w / 2) + w, -(h / 2) + h};
    TImg picture(full);
    if (std::unique_ptr<TImg> stored = board.KindData->ReadPageImage(board.CurPage, w, h))
        stored->DrawOnto(picture, full, 255);
    // This copy is taken before anything is burned in, because the change notification at the end
    // needs the page as it was stored.
    const TImg old(picture);

    // Background parts become part of the picture.
    std::vector<TObj*> burned;
    for (TObj* part : PlacedOnCurrentPage(board)) {
        if (DragModeOf(*part) < kBackgroundDragMode) continue;
        const IntRect bounds = part->GetBoundsWithChildren(&board, 1.0, 1.0, false, false);
        if (!bounds.IsEmpty()) {
            TImg drawn(bounds);
            part->RenderPage(&board, drawn, board.PagePos, 1.0, 1.0);
            drawn.DrawOnto(picture, Intersect(bounds, full), 255);
        }
        // A part with empty bounds has nothing to draw but is still listed, so it leaves the page
        // with the others. Removal waits until the drawing loop is over.
        burned.push_back(part);
    }
    for (TObj* part : burned) part->RemoveFromParent(board.CurPage, nullptr);

    // A pixel reaches the cells of a rounded 5 x 5 kernel around its own.
    static constexpr std::array<std::int32_t, 3> reach{2, 2, 1};
    const auto opaque = [&](std::int32_t x, std::int32_t y) { return (picture.Row(y)[x] >> 24) != 0; };
    std::vector<std::int32_t> labels;
    const std::vector<IntRect> groups = PixelGroups(w, h, opaque, reach, labels);
    // Labels are kept per 4 x 4 pixel cell with a margin of two cells, so pixel x = 9 is looked up
    // in column 9 / 4 + 2 = 4. This row length must agree with the grid PixelGroups fills.
    const std::int32_t gw = w / 4 + 4;
    TObj* first = nullptr;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const IntRect& box = groups[g];
        if (box.IsEmpty()) continue;
        const auto label = static_cast<std::int32_t>(g) + 1;
        TImg piece(static_cast<std::int32_t>(box.Width()), static_cast<std::int32_t>(box.Height()));
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            for (std::int32_t x = box.left; x < box.right; ++x) {
                std::uint32_t& pixel = picture.Row(y)[x];
                // Boxes of different groups can overlap, so the label decides which pixels belong
                // to this piece. A taken pixel is cleared in the picture and cannot be copied into
                // a second piece.
                if ((pixel >> 24) == 0 ||
                    labels[static_cast<std::size_t>(y / 4 + 2) * gw + x / 4 + 2] != label)
                    continue;
                piece.Row(y - box.top)[x - box.left] = pixel;
                pixel = 0;
            }
        TObj& part = NewImagePart(board, "Image", piece);
        MarkImagePageFirst(part);
        part.Settings.DragByte() |= 4;
        const std::int32_t left = box.left, right = box.right - 1, top = box.top, bottom = box.bottom - 1;
        // Part positions count from the page centre with y pointing up. On a 100 x 100 page, a box
        // covering 10 to 19 both ways gives x = 14 - 50 = -36 and y = 50 - 14 = 36.
        part.SetX((left + right) / 2 - w / 2);
        part.SetY(h / 2 - (top + bottom) / 2);
        TakeIntoRun(part);
        ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr);
        if (!first) first = &part;
    }
    // What the pieces did not take is cleared too, so the page image stored next is blank and the
    // content lives on in the parts.
    picture.Fill(0);
    board.KindData->SetPageImage(board.CurPage, picture, nullptr);
    ChangeHub().NotifyObjImageChanged(board, picture, board.CurPage, nullptr, &old);
    TObj::SetDirtyFlags(board, static_cast<std::uint8_t>(board.DirtyFlags | DirtyAll));
    SimMainServices().SelectRunObject(first);
}

}  // namespace tallisk
