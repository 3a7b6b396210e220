// The popup menu's part changes: scale, mirror, turn, transparency, stacking order, and baking the
// scale or the turn into the part's own size.
#include <cstdio>
#include <numbers>

#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

constexpr std::int32_t kBakeCode = 61, kResizeCode = 63;
constexpr std::int32_t kFrontIndex = 32000, kAllPages = -2, kCurrentPage = -1;

// The buffer fits the longest text: four numbers of at most 11 characters, three commas and the
// end mark make 48 of its 64 bytes.
std::string RectText(const IntRect& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return text;
}

// The turn of an item in radians, counter-clockwise positive; 0 for other items.
double TurnOf(std::int32_t item) {
    constexpr double pi = std::numbers::pi;
    switch (item) {
        case MenuLeft15:
            return pi / 12;
        case MenuLeft45:
            return pi / 4;
        case MenuLeft90:
            return pi / 2;
        case MenuLeft180:
            return pi;
        case MenuLeft360:
            return 2 * pi;
        case MenuRight15:
            return -pi / 12;
        case MenuRight45:
            return -pi / 4;
        case MenuRight90:
            return -pi / 2;
        case MenuRight180:
            return -pi;
        case MenuRight360:
            return -2 * pi;
        // ApplyChangeItem reads this 0 as no turn and leaves the part alone.
        default:
            return 0;
    }
}

}  // namespace

// The remembered MenuPart replaces the board just when nothing has the focus and the board still
// contains that part, so a part removed since then is not used.
TObj* TQzExeDM::MenuTargetPart() const {
    TObj* part = PageItemTarget();
    if (part == Board && !SimMainServices().FocusPart() && MenuPart && Board && Board->ContainsPart(MenuPart))
        part = MenuPart;
    return part;
}

// Sets the new values first, then reports each changed property through the matching From call
// with the value it had before. Transparency and stacking order return early, past the reports for
// scale and angle.
void TQzExeDM::ApplyChangeItem(TObj& part, std::int32_t item) {
    // Read before any change, because relative scaling, the turn and the reports at the end need
    // the old values.
    const double scaleX = part.GetScaleX(), scaleY = part.GetScaleY(), angle = part.Angle;
    const std::int32_t alpha = part.Alpha;
    bool reportX = false, reportY = false, reportAngle = false;
    // Relative factors multiply the signed scale and so keep a mirrored part mirrored: -1.5
    // doubled is -3. The absolute form replaces it, so MenuMag1 also undoes a mirror.
    const auto scale = [&](double fx, double fy, bool absolute) {
        part.SetScaleX(absolute ? fx : scaleX * fx);
        part.SetScaleY(absolute ? fy : scaleY * fy);
        reportX = reportY = true;
    };
    switch (item) {
        case MenuMag1:
            scale(1, 1, true);
            break;
        case MenuMag2:
            scale(2, 2, false);
            break;
        case MenuMag05:
            scale(0.5, 0.5, false);
            break;
        case MenuMagH:
            part.SetScaleX(-scaleX);
            reportX = true;
            break;
        case MenuMagV:
            part.SetScaleY(-scaleY);
            reportY = true;
            break;
        case MenuApplyMag:
            BakePart(part, true);
            reportX = reportY = true;
            break;
        case MenuMag1AndAngle0:
            part.SetAngle(0);
            scale(1, 1, true);
            reportAngle = true;
            break;
        case MenuAngle0:
            part.SetAngle(0);
            reportAngle = true;
            break;
        case MenuApplyMagAndAngle:
            // Two separate bakes, scale before turn, each announced as its own command.
            BakePart(part, true);
            BakePart(part, false);
            reportX = reportY = reportAngle = true;
            break;
        case MenuTr0:
        case MenuTr25:
        case MenuTr50:
        case MenuTr75:
        case MenuTr100: {
            // Indexed by the distance from MenuTr0, so the five transparency items must keep
            // consecutive ids in this order.
            static constexpr std::int32_t kAlpha[] = {0, 64, 128, 192, 255};
            part.SetAlpha(kAlpha[item - MenuTr0]);
            part.SetAlphaFrom(nullptr, &alpha);
            return;
        }
        case MenuZF:
            part.SetZOrder(kCurrentPage, part.GetZOrder(kCurrentPage) + 1, nullptr);
            return;
        case MenuZB:
            part.SetZOrder(kCurrentPage, part.GetZOrder(kCurrentPage) - 1, nullptr);
            return;
        case MenuZMF:
            part.SetZOrder(kCurrentPage, kFrontIndex, nullptr);
            return;
        case MenuZMB:
            part.SetZOrder(kCurrentPage, 0, nullptr);
            return;
        case MenuZMFAll:
            part.SetZOrder(kAllPages, kFrontIndex, nullptr);
            return;
        case MenuZMBAll:
            part.SetZOrder(kAllPages, 0, nullptr);
            return;
        default:
            if (TurnOf(item) == 0) return;
            // The angle keeps its full value: a whole turn matters to animations between angles.
            part.SetAngle(angle + TurnOf(item));
            reportAngle = true;
            break;
    }
    if (reportX) part.SetScaleXFrom(nullptr, &scaleX);
    if (reportY) part.SetScaleYFrom(nullptr, &scaleY);
    if (reportAngle) part.SetAngleFrom(nullptr, &angle);
}

// Item 0 bakes the scale just as MenuApplyMag does. Any other item outside the two bake items is
// handed on as a board command instead, and the busy hook is not entered for it.
void TQzExeDM::ApplyScaleCommand(std::int32_t item) {
    TObj* part = MenuTargetPart();
    if (!part) return;
    if (item != 0 && item != MenuApplyMag && item != MenuApplyMagAndAngle) {
        PostBoardCommand(27, part, MenuResizeUsedRect);
        return;
    }
    BusyHook(true);
    ApplyChangeItem(*part, item == MenuApplyMagAndAngle ? MenuApplyMagAndAngle : MenuApplyMag);
    BusyHook(false);
}

void TQzExeDM::ResizePart(TObj& part, const IntRect& rect) {
    BeginProgress("ｻｲｽﾞ変更 - " + part.Name, false);
    // The old rectangle must be read before SetBoundsRect. The new one is read back from the part,
    // so the command carries the bounds the part really took.
    const std::string before = RectText(part.GetLocalRect());
    part.SetBoundsRect(rect.left, rect.top, rect.right, rect.bottom, nullptr);
    ChangeHub().NotifyTextCommand(part, kResizeCode, RectText(part.GetLocalRect()), nullptr, -1, before);
    BeginProgress("", false);
}

// The command goes out before the part is baked, while ResizePart announces its change afterwards.
// Its text is "1" for the scale and "0" for the turn.
void BakePart(TObj& part, bool scale) {
    BeginProgress((scale ? "拡大縮小の適用 - " : "回転の適用 - ") + part.Name, false);
    ChangeHub().NotifyTextCommand(part, kBakeCode, scale ? "1" : "0", nullptr, -1, "");
    part.BakeScaleOrRotation(scale, nullptr);
    BeginProgress("", false);
}

}  // namespace tallisk
