/*
 * Puts a part on a board or into another part and gives it a fitting look there. AddPartToTarget
 * settles the real target from the code, then either shows the source again on its parent's page
 * or makes a copy, and after that sets scale, angle and position or stretches the part as a
 * background. The frame of a nested source is read before the copy is made, because the later
 * remapping depends on it. Preparation for a running simulation comes last, when the geometry is
 * final. KeptLook, which turns a matrix into scales and an angle, also serves the code that places
 * children on their own.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "board/BoardGeometry.h"
#include "board/LayerConversions.h"
#include "files/AddOrReplace.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// For these kinds a remap changes only the size of the scales: their signs and the angle stay as
// they were.
bool KeepsScaleSigns(const TObj& part) {
    return part.Kind == KindSound || part.Kind == KindMidi || part.Kind == KindRecording;
}

// A sign of zero counts as positive: (-2, 0) gives 2 and (2, -1) gives -2.
double WithSignOf(double magnitude, double sign) {
    return sign < 0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}

// Sound parts dropped on a recording part are named so that the recording's own "Sound",
// "Sound_0", ... stay apart.
void NameSoundInRecording(TObj& copy, TObj& recording) {
    // The copy is left out of the search, so its own present name does not count as taken.
    auto taken = [&recording, &copy](const std::string& name) {
        for (const auto& child : recording.Children)
            if (child.get() != &copy && child->Name == name) return true;
        return false;
    };
    std::string name = "Sound";
    const std::size_t tries = recording.Children.size();
    // One try per child is enough, since n children cannot occupy all of the n + 1 candidate
    // names. With "Sound" and "Sound_0" in use by others, the loop ends at "Sound_1".
    for (std::size_t i = 0; i < tries && taken(name); ++i) name = "Sound_" + std::to_string(i);
    copy.Rename(name, false);
}

// The part keeps its look when it leaves a nested place: its scales and angle are taken over from
// the frame it had relative to its board.
void RemapFromOldFrame(TObj& part, const TObjMatrix& old, std::int32_t alpha) {
    const TPartLook look = KeptLook(part, old, {part.ScaleX, part.ScaleY, part.Angle});
    // The lock is lifted only while the setters run and is then put back to its earlier state,
    // whether that was on or off.
    const bool lock = part.Lock;
    TObj::SetLockFlag(part, false);
    part.SetScaleX(look.ScaleX);
    part.SetScaleY(look.ScaleY);
    part.SetAngle(look.Angle);
    if (!KeepsScaleSigns(part) && part.Kind != KindControl) part.SetAlpha(alpha);
    TObj::SetLockFlag(part, lock);
}

// Carries a board-relative look into the frame of the part's new parent. It reads entries 0, 1, 3
// and 4 of the matrix, whereas KeptLook reads 6, 7, 9 and 10, so the two formulas cannot be
// exchanged.
void RemapIntoParent(TObj& part, TObj& board) {
    TObjMatrix m;
    part.Parent->GetBoundsRect(&board, 1.0, &m);
    const double r = (m.m[0] == 0 && m.m[3] == 0) ? 0 : std::atan2(m.m[3], m.m[0]);
    // sx is the length of the column (m[0], m[3]) and so is not negative: for (0, 2) the angle is
    // a quarter turn and sx is 2. A mirrored frame shows up as a negative sy.
    const double sx = std::cos(r) * m.m[0] + std::sin(r) * m.m[3];
    const double sy = -std::sin(r) * m.m[1] + std::cos(r) * m.m[4];
    const bool lock = part.Lock;
    TObj::SetLockFlag(part, false);
    if (KeepsScaleSigns(part)) {
        part.SetScaleX(std::fabs(sx) * part.GetScaleX());
        part.SetScaleY(std::fabs(sy) * part.GetScaleY());
    } else {
        part.SetScaleX(part.GetScaleX() * sx);
        part.SetScaleY(part.GetScaleY() * sy);
        if (part.Kind == KindControl)
            part.SetAngle(0);
        else if (std::fabs(r) > 1e-8)
            part.SetAngle(part.Angle - r);
    }
    TObj::SetLockFlag(part, lock);
}

// Scales a part larger than its board down until it fits and keeps it inside the board.
void FitOnBoard(TObj& part, double& px, double& py) {
    TObj& parent = *part.Parent;
    const IntRect b = part.GetTransformedBounds(&parent, 1.0, 1.0, nullptr);
    double k = 1.0;
    if (parent.Width < b.Width()) k = static_cast<double>(parent.Width) / static_cast<double>(b.Width());
    if (parent.Height < b.Height()) {
        const double ky = static_cast<double>(parent.Height) / static_cast<double>(b.Height());
        // The smaller ratio wins, so both directions shrink alike and the part is never enlarged:
        // bounds of 1600 x 900 on an 800 x 600 board give 0.5 and 0.67, and k is 0.5.
        if (ky < k) k = ky;
    }
    if (k != 1.0) {
        part.SetScaleX(part.GetScaleX() * k);
        part.SetScaleY(part.GetScaleY() * k);
    }
    // Read after the scales were set, so the limits use the reduced size. Positions count from the
    // middle of the board: with a width of 800 and hx 100, a px of 350 would reach 450, past 400,
    // and becomes 300.
    const double hx = part.GetScaleX() * part.Width * 0.5;
    const double hy = part.GetScaleY() * part.Height * 0.5;
    const double halfW = static_cast<double>(parent.Width / 2);
    const double halfH = static_cast<double>(parent.Height / 2);
    if (px - hx < -halfW) px = hx - halfW;
    if (px + hx > halfW) px = halfW - hx;
    if (py - hy < -halfH) py = hy - halfH;
    if (py + hy > halfH) py = halfH - hy;
}

// Puts the part directly above the backgrounds already on the target's current page. Those are
// renumbered from 0 in their present order, so with two of them the part gets 2. If the current
// page is out of range, only the drag mode is set.
void MakeBackground(TObj& part, TObj& target) {
    part.SetMouseDragMode(6, nullptr);
    if (target.CurPage < 0 || target.CurPage >= target.PageCount()) return;
    // Collected first, so that SetZOrder is not called while the page's placements are being
    // walked.
    std::vector<TObj*> order;
    for (const auto& placement : target.PageList[static_cast<std::size_t>(target.CurPage)].Placements)
        if (placement->Child && placement->Child != &part && IsBackgroundPart(*placement->Child))
            order.push_back(placement->Child);
    std::int32_t z = 0;
    for (TObj* background : order) {
        if (background->GetZOrder(target.CurPage) != z) background->SetZOrder(target.CurPage, z, nullptr);
        ++z;
    }
    if (part.GetZOrder(target.CurPage) != z) part.SetZOrder(target.CurPage, z, nullptr);
}

void StretchAsBackground(TObj& part, TObj& board) {
    ClearBoardBackground(board);
    if (part.Kind != KindImage && part.Kind != KindImage8) part.ChangeKind(KindImage, nullptr);
    part.SetMouseMode(0, nullptr);
    part.SetMouseParentMode(0, nullptr);
    TObj& parent = *part.Parent;
    const double sx = part.GetScaleX();
    const double sy = part.GetScaleY();
    // The old scale cancels out, sign included: a part 400 wide on a parent 800 wide gets 2
    // whether its scale was 1 or -1. The test keeps a zero size from being a divisor.
    if (sx * part.Width != 0) part.SetScaleX(sx * parent.Width / (sx * part.Width));
    if (sy * part.Height != 0) part.SetScaleY(sy * parent.Height / (sy * part.Height));
    part.SetAngle(0);
    part.SetX(0);
    part.SetY(0);
    ChangeHub().NotifyParentChildChanged(part, nullptr);
}

}  // namespace

// Splits a frame into scales and an angle. Apart from full turns, the returned angle is the
// negative of the frame's rotation r, whatever the base angle was: r 0.25 with base 0.5 gives a =
// 0.75 and returns -0.25. Sound-like kinds keep the base angle and signs, and controls get angle
// 0.
TPartLook KeptLook(const TObj& part, const TObjMatrix& frame, const TPartLook& base) {
    const double f0 = frame.m[6], f1 = frame.m[7], f3 = frame.m[9], f4 = frame.m[10];
    const double r = (f0 == 0 && f3 == 0) ? 0 : std::atan2(f3, f0);
    double a = r + base.Angle;
    // Wraps the sum into the range from -pi up to but not including pi, so a sum of whole turns
    // counts as zero in the test below.
    a -= 2 * std::numbers::pi * std::floor((a + std::numbers::pi) / (2 * std::numbers::pi));
    const double sx = std::cos(r) * f0 + std::sin(r) * f3;
    const double sy = -std::sin(r) * f1 + std::cos(r) * f4;
    if (KeepsScaleSigns(part)) return {WithSignOf(sx, base.ScaleX), WithSignOf(sy, base.ScaleY), base.Angle};
    if (part.Kind == KindControl) return {sx, sy, 0};
    return {sx, sy, std::fabs(a) > 1e-8 ? base.Angle - a : base.Angle};
}

// Returns the new copy. Null means either that nothing was added or that the source itself was
// shown again on its parent's page, so null alone does not tell a caller that the call had no
// effect.
TObj* AddPartToTarget(const TAddOrReplaceRequest& request, TObj& source, TObj* target, std::int32_t code,
                      std::int32_t x, std::int32_t y) {
    if (!target) target = request.Board;
    if (!target) return nullptr;
    TObj* board = request.Board ? request.Board : target->Root;
    if ((code == AddAndShowActions || code == AddAndEdit || code == AddAndAnimate) && board &&
        board->ContainsPart(&source))
        return nullptr;

    if (code == AddToBoard) target = target->Root;
    if (code == AddAsBackground && board) ClearBoardBackground(*board);
    // A launcher added as a link shows the shortcut mark on its icon.
    if (code == AddWithShortcutMark && source.Kind == KindExe)
        if (auto* exe = dynamic_cast<TExeObjData*>(source.KindData.get())) exe->AddShortcutMark(nullptr);
    // Tested after the target may have become its Root, so a part dropped on itself goes to its
    // parent instead.
    if (&source == target && target->Parent) target = target->Parent;

    if (source.Kind == KindPen || source.Kind == KindPaint) {
        std::vector<TObj*> same;
        if (target->CurPage >= 0 && target->CurPage < target->PageCount())
            for (const auto& placement :
                 target->PageList[static_cast<std::size_t>(target->CurPage)].Placements)
                if (placement->Child && placement->Child->Kind == source.Kind)
                    same.push_back(placement->Child);
        // The layers found are taken off before the new one arrives, so the page does not keep two
        // of the same kind. They were collected beforehand because removal changes the placements.
        for (auto it = same.rbegin(); it != same.rend(); ++it)
            (*it)->RemoveFromParent(target->CurPage, nullptr);
    }

    const bool nested = source.Parent && source.Parent != source.Root;
    TObjMatrix oldFrame;
    const std::int32_t oldAlpha = source.Alpha;
    if (nested) source.GetBoundsRect(source.Root, 1.0, &oldFrame);

    TObj* placed = nullptr;
    TObj* result = nullptr;
    // The source already belongs to the target but is absent from its current page, so it gets a
    // placement with its present values and no copy is made.
    if (target == source.Parent && !source.FindPlacement(target->CurPage)) {
        ChangeHub().RecordParentChildUndo(source, nullptr);
        if (target->PageList.empty()) target->PageList.emplace_back();
        auto placement = std::make_unique<TPlacement>();
        placement->Child = &source;
        placement->Alpha = static_cast<std::int16_t>(source.Alpha);
        placement->X = source.X;
        placement->Y = source.Y;
        placement->ScaleX = source.GetScaleX();
        placement->ScaleY = source.GetScaleY();
        placement->Angle = source.Angle;
        placement->PagePos = source.PagePos;
        // The list has at least one page by now, so the clamp has a valid upper end; a current
        // page of -1 becomes page 0.
        const auto page = static_cast<std::size_t>(std::clamp(target->CurPage, 0, target->PageCount() - 1));
        target->PageList[page].Placements.push_back(std::move(placement));
        placed = &source;
    } else {
        placed = new TObj(target, source, true, 0x8000);
        if (target->Kind == KindRecording && placed->Kind == KindSound)
            NameSoundInRecording(*placed, *target);
        ChangeHub().NotifyObjReplaced(nullptr, placed, -1, nullptr);
        // A board brought in whole keeps its handwriting as picture parts of its pages.
        if (!source.Parent) DrawDataToParts(source, placed, -1);
        ChangeHub().RecordParentChildUndo(*placed, nullptr);
        result = placed;
    }

    if (code == AddAsBackground) {
        if (board) StretchAsBackground(*placed, *board);
    } else {
        // The two remaps build on each other: the first gives the look relative to the source's
        // old board, the second takes that look into the new parent's frame.
        if (nested) RemapFromOldFrame(*placed, oldFrame, oldAlpha);
        if (board && placed->Parent && placed->Parent != board) RemapIntoParent(*placed, *board);
        // From view to board coordinates: x 300 with origin 100 and scale 2 gives 200.
        double px = (x + request.View.OriginX) / request.View.ScaleX;
        double py = (y + request.View.OriginY) / request.View.ScaleY;
        if (placed->Parent == target->Root) {
            FitOnBoard(*placed, px, py);
        } else {
            TObjMatrix m;
            placed->Parent->GetBoundsRect(target->Root, 1.0, &m);
            // Both results are worked out before px and py are overwritten, since each needs the
            // two board coordinates.
            const double qx = m.InverseX(px, py);
            const double qy = m.InverseY(px, py);
            px = qx;
            py = qy;
        }
        // Only a part inside another part is centred; one placed directly on the board keeps the
        // point worked out above.
        if (code == AddAtCentreAndSelect && placed->Parent != board) px = py = 0;
        placed->SetX(px);
        placed->SetY(-py);
        ChangeHub().NotifyParentChildChanged(*placed, nullptr);
        TObj::SetDirtyFlags(*placed, placed->DirtyFlags | DirtyAll);
        TObj::UpdateConnectorPositions(*placed, nullptr);
    }

    if (request.BackgroundFlags != 0) RemovePartBackground(*placed, request.BackgroundFlags, true);
    if (code == AddAsBackground) MakeBackground(*placed, *target);

    // Remembered because the run calls below can move the part to another page position; if they
    // did, the old values are put back afterwards.
    const double pagePos = placed->PagePos;
    const std::int32_t nextPage = placed->GetNextPage();
    if (SimMainF) SimMainF->PrepareObjectsForRun(*placed);
    SimMainServices().ChangeObjectPage(*placed, static_cast<std::int32_t>(placed->PagePos));
    if (SimMainF) SimMainF->ActivateObjectTree(placed);
    if (placed->PagePos != pagePos || placed->GetNextPage() != nextPage)
        placed->ChangePagePos(nullptr, nextPage, pagePos);
    TObj::SetDirtyFlags(*placed, placed->DirtyFlags | DirtyAll);
    return result;
}

}  // namespace tallisk
