// The built-in play button and page slider of a part with several pages.
#include <cmath>
#include <cstdlib>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The pictures and the parts that show them share this side length, so at scale 1 one picture
// pixel covers one unit of the part.
constexpr std::int32_t kControlSize = 64;
constexpr std::int32_t kOuterInset = kControlSize / 10;  // 6
constexpr std::int32_t kInnerInset = kControlSize / 7;   // 9
constexpr std::uint32_t kSymbolColour = 0x4000C000u;
// FindControl recognises the built-in controls by these exact names, so with a changed name the
// controls already in a part would no longer be found, updated or removed.
const char* const kPlayName = "$Play";
const char* const kSliderName = "$PageSlider";
const char* const kPlayScript = "BtnImage@P=@@e;";
const char* const kSliderHint =
    "ﾍﾟｰｼﾞｽﾗｲﾀﾞｰはﾄﾞﾗｯｸﾞで親のﾍﾟｰｼﾞを変更します。\n\n選択してﾄﾞﾗｯｸﾞでﾍﾟｰｼﾞごとに位置やサイズを設定可能です。";

// Pixel of the 64 x 64 picture at the centred coordinates (x, y), both from -32 to 31.
std::uint32_t& At(TImg& image, std::int32_t x, std::int32_t y) {
    // Adding 32 turns -32..31 into 0..63. There is no range check, so callers must keep both
    // coordinates inside the picture.
    return image.Row(y + kControlSize / 2)[x + kControlSize / 2];
}

// The square is centred and leaves a margin of `inset` pixels on all sides: with inset 6 both
// loops run from -26 to 25, which gives 52 x 52 pixels.
void FillSquare(TImg& image, std::int32_t inset, std::uint32_t colour) {
    const std::int32_t half = kControlSize / 2;
    for (std::int32_t y = -half + inset; y < half - inset; ++y)
        for (std::int32_t x = -half + inset; x < half - inset; ++x) At(image, x, y) = colour;
}

}  // namespace

namespace parts_internal {

TImg MakeButtonFace() {
    TImg image(kControlSize, kControlSize);
    image.Fill(0x40808080u);
    // The first fill stays visible as a frame 6 pixels wide around the lighter square.
    FillSquare(image, kOuterInset, 0x40E0E0E0u);
    return image;
}

TImg MakePlaySymbol() {
    TImg image(kControlSize, kControlSize);
    image.Fill(0);
    const std::int32_t left = -kControlSize / 2 + kInnerInset, right = kControlSize / 2 - kInnerInset;
    // A triangle pointing right: the left edge is fixed and the right one retreats two pixels per
    // row away from the middle. Row 0 covers -23..22, row 22 only -23 and -22, and row -23 is
    // empty.
    for (std::int32_t y = left; y < right; ++y)
        for (std::int32_t x = left; x < right - 2 * std::abs(y); ++x) At(image, x, y) = kSymbolColour;
    return image;
}

TImg MakePauseSymbol() {
    TImg image(kControlSize, kControlSize);
    image.Fill(0);
    // Two bars 12 pixels wide and 38 high, at x -16..-5 and 3..14, with a gap of 7 pixels between
    // them.
    for (const std::int32_t left : {-16, 3})
        for (std::int32_t y = -20; y < -20 + 38; ++y)
            for (std::int32_t x = left; x < left + 12; ++x) At(image, x, y) = kSymbolColour;
    return image;
}

TImg MakeSliderHandle() {
    TImg image(kControlSize, kControlSize);
    image.Fill(0xFF808080u);
    FillSquare(image, kOuterInset, 0xFFE0E0E0u);
    const std::int32_t left = -kControlSize / 2 + kInnerInset, right = kControlSize / 2 - kInnerInset;
    // A diamond: both ends move in by one pixel per row away from the middle, from 46 pixels in
    // row 0 to 2 pixels in row 22.
    for (std::int32_t y = left; y < right; ++y)
        for (std::int32_t x = left + std::abs(y); x < right - std::abs(y); ++x) At(image, x, y) = 0xFF00C000u;
    // The handle is drawn with 0xFF in the top byte. This pass puts 0x40 there, as in the button
    // face, and keeps the other 24 bits.
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x)
            image.Row(y)[x] = (image.Row(y)[x] & 0x00FFFFFFu) | 0x40000000u;
    return image;
}

}  // namespace parts_internal

namespace {

// Looks at direct children only, compares names exactly and gives null when there is no such
// control.
TObj* FindControl(TObj& part, const char* name) {
    for (const auto& child : part.Children)
        if (child->Name == name) return child.get();
    return nullptr;
}

// A new image part under `parent` with its picture as page 0; the name is set as given, since
// the usual name check would drop the "$" that marks the built-in controls.
TObj* MakeControl(TObj& parent, const char* name, const TImg& picture, TObj* sender) {
    auto* control = new TObj(&parent, name, KindImage, parent.CurPage);
    control->Name = name;
    parent.SortChildren();
    control->Width = kControlSize;
    control->Height = kControlSize;
    if (control->KindData) control->KindData->SetPageImage(0, picture, sender);
    return control;
}

// Finds the child's placement on the page or appends a new one. The list holds pointers to the
// placements, so a returned reference stays valid when later calls append more. The page must
// exist, as the index is not checked.
TPlacement& PlacementOn(TObj& part, std::int32_t page, TObj* child) {
    auto& list = part.PageList[static_cast<std::size_t>(page)].Placements;
    for (auto& placement : list)
        if (placement->Child == child) return *placement;
    auto& added = list.emplace_back(std::make_unique<TPlacement>());
    added->Child = child;
    return *added;
}

// The position comes separately because the slider gets a different one on each page, while the
// other values are the control's own.
void StorePlacement(TPlacement& placement, const TObj& control, double x, double y) {
    placement.Alpha = static_cast<std::int16_t>(control.Alpha);
    placement.Angle = control.Angle;
    placement.ScaleX = control.GetScaleX();
    placement.ScaleY = control.GetScaleY();
    placement.X = x;
    placement.Y = y;
    placement.PagePos = control.PagePos;
}

// Keeps a control the same size on screen whatever the part's scale.
void FitToScreen(TObj& control, const TObj& part) {
    // The control's scale cancels that of the part: a part at scale 2 gives 0.5, and the product
    // is 1. The part's scale must not be zero.
    control.SetScaleX(1.0 / std::fabs(part.GetScaleX()));
    control.SetScaleY(1.0 / std::fabs(part.GetScaleY()));
    control.SetAngle(0);
    control.SetAlpha(255);
}

// The time list may be missing or shorter than the page list; the part's default time then counts.
std::int64_t PageTimeOf(const TObj& part, std::int32_t page) {
    if (part.PageTimes && static_cast<std::size_t>(page) < part.PageTimes->size())
        return (*part.PageTimes)[static_cast<std::size_t>(page)];
    return part.Settings.DefaultPageTime();
}

}  // namespace

// Chooses between removing, creating and refreshing the controls. A part with at most one page
// loses them whatever the flags say, and clickMode wins over withControls. With both flags false
// the mouse mode stays as it is and only an existing slider is laid out again.
void TObj::ConfigurePageControls(TObj& part, bool clickMode, bool withControls, TObj* sender) {
    if (part.PageCount() <= 1) {
        UpdatePageControls(part, false, true, sender);
        return;
    }
    if (!part.Parent) return;
    if (clickMode) {
        part.SetMouseMode(1, sender);
        UpdatePageControls(part, false, true, sender);
    } else if (withControls) {
        part.SetMouseMode(0, sender);
        UpdatePageControls(part, true, false, sender);
    } else {
        UpdatePageControls(part, false, false, sender);
    }
}

// With `remove` set both controls go and `create` is ignored. Otherwise missing controls are made
// if asked for, every page gets a placement for each control, and the change is announced at the
// end.
void TObj::UpdatePageControls(TObj& part, bool create, bool remove, TObj* sender) {
    using namespace parts_internal;
    TObj* slider = FindControl(part, kSliderName);
    TObj* play = FindControl(part, kPlayName);
    if (remove) {
        if (slider) slider->RemoveFromParent(-1, sender);
        if (play) play->RemoveFromParent(-1, sender);
        return;
    }
    // The slider decides whether there is anything to refresh: without it and without `create`,
    // even an existing play button is left alone.
    if (!create && !slider) return;
    if (part.PageCount() < 1) return;
    // A part standing between two pages is first brought to its current page, before the undo
    // record is taken and placements are stored.
    if (part.CurPage != part.PagePos) part.ChangePagePos(sender, -1, part.CurPage);
    ChangeHub().RecordObjInfoUndo(part, sender);

    const double partW = part.Width, partH = part.Height;
    // Part coordinates have their origin in the middle, so a width of 101 gives edges at -50 and
    // 50.
    const double left = -TruncToInt32(partW / 2), right = TruncToInt32(partW / 2);
    TObj* madePlay = nullptr;
    if (create && !play) {
        play = madePlay = MakeControl(part, kPlayName, MakeButtonFace(), sender);
        play->Settings.Bytes[5] = 0x30;
        play->Settings.Bytes[6] = 0;
        auto* button = new TObj(play, "BtnImage", KindImage, 0);
        button->Width = kControlSize;
        button->Height = kControlSize;
        button->Settings.Bytes[5] = 0;
        button->Settings.Bytes[6] = 0;
        // This gives the button a page for each symbol. The pictures are set afterwards, when the
        // page numbers are final.
        button->InsertPage(0, "", button->NewPageId());
        if (button->KindData) {
            button->KindData->SetPageImage(0, MakePlaySymbol(), sender);
            button->KindData->SetPageImage(1, MakePauseSymbol(), sender);
        }
        // The script refers to BtnImage, so that child is made before the script is compiled.
        play->ExprSource = kPlayScript;
        ProgServices().CompileObject(*play, false);
        FitToScreen(*play, part);
        const double sx = play->GetScaleX(), sy = play->GetScaleY();
        // The button sits flush with the left edge, 2 units above the top. For a 400 x 300 part at
        // scale 1 its centre is at -200 + 32 = -168 and -150 - 32 - 2 = -184.
        play->SetX(TruncToInt32(left + sx * play->Width / 2));
        play->SetY(TruncToInt32(-TruncToInt32(partH / 2) - sy * play->Height / 2 - 2));
    }
    if (play) {
        // The play button has the same place on all pages, including those added since the last
        // call.
        for (std::int32_t p = 0; p < part.PageCount(); ++p)
            StorePlacement(PlacementOn(part, p, play), *play, play->X, play->Y);
    }

    TObj* madeSlider = nullptr;
    if (create && !slider) {
        slider = madeSlider = MakeControl(part, kSliderName, MakeSliderHandle(), sender);
        slider->Memo = kSliderHint;
        slider->Settings.Bytes[5] = 0x50;
        slider->Settings.Bytes[6] = 0;
        slider->Settings.SetMouseJumpPage(-5);
        FitToScreen(*slider, part);
    }
    if (slider) {
        const double sx = slider->GetScaleX(), sy = slider->GetScaleY();
        const std::int32_t w = slider->Width, h = slider->Height;
        const std::int32_t pages = part.PageCount();
        std::int64_t total = 0;
        // The last page's time is left out because the slider reaches its right end when that page
        // begins.
        for (std::int32_t i = 0; i + 1 < pages; ++i) total += PageTimeOf(part, i);
        // Keeps the division below from dividing by zero when there is one page or all the times
        // are zero.
        if (total < 1) total = 1;
        // The slider starts one control width to the right of the play button. For the 400 wide
        // part xl is -168 + 64 = -104 and xr is 200 - 32 = 168.
        const std::int64_t xl = TruncToInt32(TruncToInt32(left + sx * w / 2) + sx * w);
        const std::int64_t xr = TruncToInt32(right - sx * w / 2);
        const double y = TruncToInt32(-TruncToInt32(partH / 2) - sy * h / 2 - 2);
        slider->SetX(static_cast<double>(xl));
        slider->SetY(y);
        std::int64_t before = 0;
        for (std::int32_t i = 0; i < pages; ++i) {
            // The distance follows the time that passes before the page. With times 1000, 3000 and
            // 500, and xl -104 and xr 168, the pages get -104, -104 + 272 * 1000 / 4000 = -36, and
            // 168. Multiplying before dividing keeps the integer division from losing the
            // fraction.
            const std::int64_t x = i == pages - 1 ? xr : xl + (xr - xl) * before / total;
            StorePlacement(PlacementOn(part, i, slider), *slider, static_cast<double>(x), y);
            before += PageTimeOf(part, i);
        }
        const std::int32_t first = std::min(std::max(part.CurPage, 0), pages - 1);
        const std::int32_t second = first + 1 < pages ? first + 1 : first;
        const TPlacement& a = PlacementOn(part, first, slider);
        const TPlacement& b = PlacementOn(part, second, slider);
        // Between two pages the slider stands proportionally between their placements: at PagePos
        // 1.25 it takes 0.75 of page 1 and 0.25 of page 2. On the last page both placements are
        // the same one.
        const double f = part.PagePos - std::floor(part.PagePos);
        slider->SetX((1 - f) * a.X + f * b.X);
        slider->SetY((1 - f) * a.Y + f * b.Y);
    }

    // New controls are announced only now, when their positions and placements are complete.
    if (madePlay) ChangeHub().NotifyObjReplaced(nullptr, madePlay, part.CurPage, sender);
    if (madeSlider) ChangeHub().NotifyObjReplaced(nullptr, madeSlider, part.CurPage, sender);
    ChangeHub().NotifyObjInfoChanged(part, sender);
}

}  // namespace tallisk
