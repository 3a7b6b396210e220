// The zoom of the board view: one rectangle of unzoomed view pixels that fills the window.  Steps
// in and out are powers of 1.5 around a point; a change from or back to 1:1 applies at once, any
// other waits for the update cycle, which also keeps further wheel steps out meanwhile.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

constexpr double kLog15 = 0.1760913;                   // log10 1.5
constexpr double kStepsPerDecade = 5.678872266829764;  // 1 / log10 1.5
constexpr double kLargestZoom = 26;

std::int32_t Even(std::int32_t v) { return v & 1 ? v - 1 : v; }

// Keeps a rectangle of the size inside 0..width, 0..height, moving it right edge first.
IntRect PushInside(IntRect r, std::int32_t width, std::int32_t height) {
    // With a width of 1000, 900..1100 becomes 800..1000. The left edge is checked after the right,
    // so a rectangle wider than the area starts at 0 and overhangs on the right.
    if (r.right > width) r = {r.left - (r.right - width), r.top, width, r.bottom};
    if (r.bottom > height) r = {r.left, r.top - (r.bottom - height), r.right, height};
    if (r.left < 0) r = {0, r.top, r.right - r.left, r.bottom};
    if (r.top < 0) r = {r.left, 0, r.right, r.bottom - r.top};
    return r;
}

}  // namespace

double TQzExeDM::Magnification() const {
    if (ViewRect.Width() <= 0 || ViewWidth <= 0) return 1.0;
    return static_cast<double>(ViewWidth) / static_cast<double>(ViewRect.Width());
}

void TQzExeDM::ApplyViewRect(const IntRect& rect, TObj* source) {
    if (!ViewImage) return;
    // Copied before the overwrite, since the notification hands on both the old and the new
    // rectangle.
    const IntRect old = ViewRect;
    ViewRect = rect;
    NoteZoomState();
    ChangeHub().NotifyViewChanged(ViewRect, ViewWidth, ViewHeight, source, old);
    LayoutToolButtons();
    InvalidateBoardRect(ViewImage->PlaceRect);
}

// The overlay picture is refreshed once on entering the zoom; returning to 1:1 clears the flag, so
// the next zoom refreshes it again.
void TQzExeDM::NoteZoomState() {
    if (!IsZoomed()) {
        ZoomHintShown = false;
    } else if (!ZoomHintShown) {
        BoardWindowModes().RefreshOverlayPicture();
        ZoomHintShown = true;
    }
}

bool TQzExeDM::ApplyPendingZoom() {
    if (!ZoomPending) return false;
    // Both fields are cleared before the rectangle is applied, so a call back into here during
    // ApplyViewRect does not apply it twice.
    ZoomPending = false;
    const IntRect target = ZoomTargetRect;
    ZoomTargetRect = {};
    ApplyViewRect(target, ZoomSource);
    return true;
}

void TQzExeDM::ZoomAtPoint(bool in, std::int32_t x, std::int32_t y, bool isExplicit) {
    if (!DrawingToolsOn || !ViewImage || ZoomBusy || ViewWidth <= 0 || ViewHeight <= 0) return;
    ZoomBusy = true;
    // The destructor clears the flag on each of the returns below; until then a nested call is
    // turned away at the top.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{ZoomBusy};
    if (!isExplicit && WheelMode == 2) {
        // The wheel turns pages instead.
        if (!Board) return;
        // From page position 2.5, in goes to 2 and out to 3; from 2 they go to 1 and 3.
        if (in && Board->PagePos > 0)
            Board->ChangePagePos(nullptr, -1, std::ceil(Board->PagePos) - 1);
        else if (!in && Board->CurPage < Board->PageCount() - 1)
            Board->ChangePagePos(nullptr, -1, std::floor(Board->PagePos) + 1);
        return;
    }
    if ((!isExplicit && WheelMode != 0) || ZoomPending) return;
    const double m0 = Magnification();
    const double zl = ViewRect.left, zt = ViewRect.top;
    // The unzoomed point under the pointer: with 500 of 1000 pixels visible from 100, x = 400
    // gives 300.
    const double cx = zl + x * static_cast<double>(ViewRect.Width()) / ViewWidth;
    const double cy = zt + y * static_cast<double>(ViewRect.Height()) / ViewHeight;
    // Rounds to the nearest step, so a zoom of 2 counts as step 2 (2.25) and the next step in is
    // 3.375. The limit of 26 allows eight steps, about 25.6.
    const double k = std::floor(std::log10(m0) * kStepsPerDecade + 0.5);
    double m = std::pow(10.0, kLog15 * (in ? k + 1 : k - 1));
    if (in && m > kLargestZoom) return;
    const bool zoomed = IsZoomed();
    if (!in && m < 1) {
        if (!zoomed) return;
        m = 1;
    }
    IntRect r = ViewImage->PlaceRect;
    if (m != 1) {
        const std::int32_t w = Even(TruncInt(std::floor(ViewWidth / m + 0.5)));
        const std::int32_t h = Even(TruncInt(std::floor(ViewHeight / m + 0.5)));
        // Places the rectangle so that the same point stays under the pointer: 300 - 400 * 296 /
        // 1000 rounds to 182. Clamping at the edges may shift it.
        std::int32_t left = TruncInt(std::floor(cx - x * static_cast<double>(w) / ViewWidth + 0.5));
        std::int32_t top = TruncInt(std::floor(cy - y * static_cast<double>(h) / ViewHeight + 0.5));
        left = std::clamp(left, 0, std::max(ViewWidth - w, 0));
        top = std::clamp(top, 0, std::max(ViewHeight - h, 0));
        r = {left, top, left + w, top + h};
    }
    if ((in && !zoomed) || m == 1) {
        ApplyViewRect(r, nullptr);
    } else {
        ZoomTargetRect = r;
        ZoomSource = nullptr;
        ZoomPending = true;
        BoardWindowServices().RequestRepaint();
    }
    InvalidateBoardRect(ViewImage->PlaceRect);
}

void TQzExeDM::ResetZoom() {
    if (!ViewImage || !IsZoomed()) return;
    ApplyViewRect(ViewImage->PlaceRect, nullptr);
}

// A pending zoom is applied first so that -1 reports the current magnification; all other calls
// return 1.0. A factor of 1, 0 or below, except -1, shows the whole view.
double TQzExeDM::ScriptZoom(double factor, std::int32_t x, std::int32_t y, double bx, double by) {
    ApplyPendingZoom();
    const double current = ViewRect.Width() > 0 ? Magnification() : 1.0;
    if (factor == -1) return current;
    if (!ViewImage || ViewWidth <= 0 || ViewHeight <= 0 || !Board || Board->Width <= 0 || Board->Height <= 0)
        return 1.0;
    IntRect r = ViewImage->PlaceRect;
    double m = 1;
    if (factor != 1 && factor > 0) {
        const std::int32_t w = std::max(Even(TruncInt(ViewWidth / factor + 0.5)), 2);
        // Recomputed from the rounded width so the height keeps the proportions: a width of 1000
        // at factor 3 gives 332, not 333.3, and m about 3.012.
        m = static_cast<double>(ViewWidth) / w;
        const std::int32_t h = std::max(Even(TruncInt(ViewHeight / m + 0.5)), 2);
        const double u = static_cast<double>(ViewWidth) / Board->Width * m;
        const double v = static_cast<double>(ViewHeight) / Board->Height * m;
        // bx and by count from the centre of the board; the rectangle's centre is chosen so that
        // this board point lands at window point x, y.
        const double cx = (ViewWidth / 2.0 + bx * u - x) / m + ViewWidth / 2.0;
        const double cy = (ViewHeight / 2.0 + by * v - y) / m + ViewHeight / 2.0;
        const std::int32_t left = TruncInt(cx - w / 2.0), top = TruncInt(cy - h / 2.0);
        r = PushInside({left, top, left + w, top + h}, ViewWidth, ViewHeight);
    }
    if (r == ViewRect) return 1.0;
    const bool now = factor >= current ? current == 1 : m == 1;
    if (now) {
        ApplyViewRect(r, nullptr);
    } else {
        ZoomTargetRect = r;
        ZoomSource = nullptr;
        ZoomPending = true;
    }
    InvalidateBoardRect(ViewImage->PlaceRect);
    return 1.0;
}

}  // namespace tallisk
