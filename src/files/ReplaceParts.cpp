/*
 * Changes parts that are already on a board: swapping one for a copy, redrawing its picture from
 * another part, renaming it or flipping its Local flag. The operations are independent and work on
 * the live tree. The picture and flag changes report themselves to the change hub and mark the
 * part dirty, while a swap hands back a new object that callers must use instead of the old
 * target.
 */
#include "files/ReplaceParts.h"

#include <memory>

#include "board/LayerConversions.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/SimMain.h"

namespace tallisk {

TObj* ReplacePart(const TAddOrReplaceRequest& request, TObj& source, TObj& target) {
    // A part without a parent is the root and has no place to be taken over, and a part cannot
    // replace itself.
    if (!target.Parent || &source == &target) return nullptr;
    SimMainServices().DeactivateObjectTree(target);
    TObj* replacement = target.ReplaceWithCopy(source, true, nullptr);
    if (!replacement || replacement == &target) return nullptr;
    TObj::UpdateConnectorPositions(*replacement, nullptr);
    // A board brought in from outside keeps its handwriting as picture parts of the replacement.
    if (!source.Parent && &source != request.Board) DrawDataToParts(source, replacement, -1);
    // Its own box is no limit: the replacement shrinks to what it shows.
    if (request.BackgroundFlags != 0) RemovePartBackground(*replacement, request.BackgroundFlags, false);
    RefreshPartForRun(*replacement);
    return replacement;
}

void ReplacePicture(const TAddOrReplaceRequest& request, TObj& source, TObj& target) {
    if (!target.IsImageLike()) target.ChangeKind(KindImage, nullptr);
    if (&target == request.Board) ClearBoardBackground(target);
    if (!target.KindData) return;
    target.KindData->DropPixelCache();
    const IntRect bounds = source.GetBoundsWithChildren(&source, 1.0, 1.0, false, false);
    if (bounds.IsEmpty() || target.Width <= 0 || target.Height <= 0) return;
    const double sx = static_cast<double>(target.Width) / bounds.Width();
    const double sy = static_cast<double>(target.Height) / bounds.Height();
    // Example: bounds from -50 to 150 on a target 100 wide give sx 0.5 and left -25, so the
    // picture spans -25 to 75. The far edge is left plus the width, which keeps the exact target
    // size despite truncation.
    const auto left = static_cast<std::int32_t>(bounds.left * sx);
    const auto top = static_cast<std::int32_t>(bounds.top * sy);
    TImg picture(IntRect{left, top, left + target.Width, top + target.Height});
    const std::int32_t page = static_cast<std::int32_t>(target.PagePos);
    // Read before the new picture is stored, because the change notice below needs the former one.
    std::unique_ptr<TImg> old = target.KindData->ReadPageImage(page, target.Width, target.Height);
    picture.Fill(0);
    source.RenderPage(&source, picture, -1.0, sx, sy);
    if (request.BackgroundFlags != 0) {
        const TObj* board = source.Root ? source.Root : &source;
        picture.RemoveBackground(request.BackgroundFlags,
                                 board->PFile ? board->PFile->Header.BackgroundColor() : 0xFFFFFF);
    }
    if (auto* exe = dynamic_cast<TExeObjData*>(target.KindData.get()))
        exe->SetImage(&picture);
    else
        target.KindData->SetPageImage(page, picture, nullptr);
    ChangeHub().NotifyObjImageChanged(target, picture, target.CurPage, nullptr, old.get());
    TObj::SetDirtyFlags(target, target.DirtyFlags | DirtyAll);
}

void RenameAfterText(TObj& source, TObj& target) {
    std::string name = platform::Utf16ToUtf8(source.GetFirstTextLine());
    if (name.empty()) name = source.Name;
    target.Rename(name, false);
}

void ToggleLocal(TObj& part) {
    // Recorded before the flip, so that undo holds the former value.
    ChangeHub().RecordObjInfoUndo(part, nullptr);
    part.Local = !part.Local;
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjInfoChanged(part, nullptr);
}

}  // namespace tallisk
