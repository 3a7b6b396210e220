/*
 * Renders a shape part from its text. Render parses the text, builds a temporary figure with pen,
 * paint and dash picture, draws it into an oversized canvas and cuts that down to the inner size
 * plus a margin for line and arrow heads. The margin goes both into the Margin field and into the
 * part's text, from which the constructor reads it again. SetInnerSize renders, stores the picture
 * and then resizes the part, with Resizing set so that the resize hook leaves the new picture
 * alone. Drawing and other resizes go to the stored picture without calling Render.
 */
#include "kinds/ShapeObjData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/NumberText.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

constexpr double kPi = std::numbers::pi;
// Canvases beyond this side are not rendered: a part is at most 10000 pixels a side.
constexpr std::int64_t kMaxCanvasSide = 30000;

std::unique_ptr<TKindData> MakeShapeData(TObj& owner) { return std::make_unique<TShapeObjData>(owner); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A field's leading decimal integer (an optional sign, then digits), 0 without one.
std::int32_t FieldNumber(const std::string& field) {
    std::size_t at = 0;
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+')) negative = field[at++] == '-';
    std::int64_t value = 0;
    // The cap at 0x80000000 keeps long digit runs from overflowing and still lets -2147483648
    // through; a positive value at the cap becomes 2147483647 in the final clamp.
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (field[at] - '0'), 0x80000000LL);
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string BoundsText(const IntRect& r) {
    // Four numbers of up to 11 characters, three commas and the terminator need 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return text;
}

// A w x 32 pen picture: opaque blocks of the colour over the full height between the x ranges.
TImg DashPicture(std::int32_t width, std::initializer_list<std::pair<std::int32_t, std::int32_t>> blocks,
                 std::uint32_t colour) {
    TImg image(width, 32);
    for (const auto& [from, to] : blocks) image.FillRect(IntRect{from, -16, to, 16}, colour);
    return image;
}

}  // namespace

TShapeText TShapeText::Parse(const std::string& text) {
    TShapeText shape;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept, and an empty text still gives one empty field, so fields[0] exists
    // below.
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    shape.FieldCount = static_cast<std::int32_t>(fields.size());
    shape.Kind = fields[0];
    // The pointers follow the order of the fields in the text. Missing numbers stay 0; fields
    // after the sixth are counted in FieldCount but not stored, so Format drops them.
    std::int32_t* numbers[] = {&shape.Pattern, &shape.Fill, &shape.Width, &shape.Colour, &shape.Margin};
    for (std::size_t i = 1; i < fields.size() && i <= 5; ++i) *numbers[i - 1] = FieldNumber(fields[i]);
    return shape;
}

std::string TShapeText::Format() const {
    return Kind + "," + std::to_string(Pattern) + "," + std::to_string(Fill) + "," + std::to_string(Width) +
           "," + std::to_string(Colour) + "," + std::to_string(Margin);
}

void RegisterShapeKind() { RegisterKindData(KindShape, &MakeShapeData); }

TShapeObjData::TShapeObjData(TObj& owner) : TKindData(owner), Picture(owner, "0") {
    const TShapeText shape = TShapeText::Parse(owner.Text);
    Margin = shape.FieldCount >= 6 ? shape.Margin : 0;
}

TShapeObjData::~TShapeObjData() = default;

void TShapeObjData::Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
                         double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    Picture.Draw(image, clip, transform, alpha);
}

void TShapeObjData::Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           TObj* /*sender*/) {
    const IntRect box{left, top, right, bottom};
    // SetInnerSize has already stored a picture of the right size when it sets Resizing; refitting
    // here would alter it. A box equal to the present size needs no work either.
    if (Resizing || box == CentredRect(Owner().Width, Owner().Height)) return;
    Picture.Refit(box);
}

IntRect TShapeObjData::GetInnerRect() {
    const std::int64_t w = std::int64_t{Owner().Width} - 2 * std::int64_t{Margin};
    const std::int64_t h = std::int64_t{Owner().Height} - 2 * std::int64_t{Margin};
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The far edge is the near edge plus the full size, so odd sizes lose no pixel: an inner width
    // of 101 runs from -50 to 51.
    return {clamp(-(w / 2)), clamp(-(h / 2)), clamp(-(w / 2) + w), clamp(-(h / 2) + h)};
}

std::unique_ptr<TImg> TShapeObjData::Render(std::int32_t innerWidth, std::int32_t innerHeight) {
    TObj& owner = Owner();
    // A mirrored size counts by its absolute value, and 0 becomes 1.
    const std::int64_t b = innerWidth == 0 ? 1 : std::abs(std::int64_t{innerWidth});
    const std::int64_t c = innerHeight == 0 ? 1 : std::abs(std::int64_t{innerHeight});
    TShapeText shape = TShapeText::Parse(owner.Text);
    const std::int64_t lw = shape.Width;
    // Room on each side of the shape, cut away again after drawing. For an inner size of 100 x 50
    // and line width 4, o is (100 + 8 + 64) / 2 = 86, the canvas is 272 x 222, and the shape's box
    // runs from -50 to 50 and from -25 to 25. The canvas sides are rounded up to even numbers so
    // that the origin lies exactly in the middle.
    const std::int64_t o = (std::max(b, c) + 2 * lw + 64) / 2;
    const std::int64_t wide = (b + 2 * o + 1) / 2 * 2, high = (c + 2 * o + 1) / 2 * 2;
    // This exit and the one for a canvas without a buffer come before Margin and the text are
    // changed, so a failed render leaves the part as it was.
    if (wide <= 0 || high <= 0 || wide > kMaxCanvasSide || high > kMaxCanvasSide)
        return std::make_unique<TImg>(0, 0);
    const auto w = static_cast<std::int32_t>(wide), h = static_cast<std::int32_t>(high);
    const std::int32_t hw = w / 2, hh = h / 2;
    auto canvas = std::make_unique<TImg>(w, h);
    if (!canvas->HasBuffer()) return canvas;
    const double left = static_cast<double>(o - hw), right = static_cast<double>(hw - o);
    const double top = static_cast<double>(o - hh), bottom = static_cast<double>(hh - o);
    {
        // The temporary figure lives on a board of its own: the live board sees none of its
        // parts, their events or their change notices.
        TObj scratch(nullptr, "Shape", KindControl, 0);
        scratch.Width = w;
        scratch.Height = h;
        // The parts made with new belong to their parents and go with scratch at the end of the
        // block. Their KindData is used at once, so the draw, pen, paint and image kinds must be
        // registered before a shape is rendered.
        auto* figure = new TObj(&scratch, "DrawObj", KindDraw, 0);
        figure->Width = w;
        figure->Height = h;
        auto& points = dynamic_cast<TDrawObjData&>(*figure->KindData);
        const std::uint32_t colour = static_cast<std::uint32_t>(shape.Colour) | 0xFF000000u;
        auto* pen = new TObj(figure, "Pen", KindPen, 0);
        auto& penData = dynamic_cast<TPenObjData&>(*pen->KindData);
        // The line width is the pen's displayed height, so the scale is the wanted width over the
        // pen's own height.
        pen->ScaleY = static_cast<double>(lw) / pen->Height;
        pen->ScaleX = 1;
        penData.Color = colour;
        const bool lineLike = StartsWith(shape.Kind, "Line") || StartsWith(shape.Kind, "Arrow");
        std::int32_t pattern = shape.Pattern;
        if (shape.Fill != 0) {
            auto* paint = new TObj(figure, "Paint", KindPaint, 0);
            dynamic_cast<TPaintObjData&>(*paint->KindData).Color1 = colour;
            // A filled closed shape gets a solid outline; lines and arrows keep their dashes.
            if (!lineLike) pattern = 0;
        }
        penData.TipShape = 1;
        if (pattern == 1 || pattern == 2) {
            auto* picture = new TObj(pen, "PenImage", KindImage, 0);
            // Dash length out of a 32 pixel period: half at line width 1, three quarters
            // otherwise. The dash and dot picture has a 24 pixel dash and an 8 pixel dot, each
            // followed by a gap of 8.
            const std::int32_t d = lw == 1 ? 16 : 24;
            const TImg dashes = pattern == 1 ? DashPicture(32, {{-16, -16 + d}}, colour)
                                             : DashPicture(48, {{-24, 0}, {8, 16}}, colour);
            picture->KindData->SetPageImage(-1, dashes, &owner);
            picture->ScaleX = static_cast<double>(pen->Width) / std::max(picture->Width, 1);
            picture->ScaleY = static_cast<double>(pen->Height) / std::max(picture->Height, 1);
            penData.TipShape = 3;
            // One period is 4 or 6 line widths long, which keeps the picture's proportions. At
            // width 5, pattern 1 repeats every 20 pixels with a dash of 15, and pattern 2 every 30
            // pixels with dash 15, gap 5, dot 5, gap 5.
            pen->ScaleX = static_cast<double>(lw) * (pattern == 1 ? 4 : 6) / pen->Width;
        }
        const auto add = [&](std::uint8_t kind, double x, double y) {
            points.SetPoint(points.PointCount(), kind, x, y);
        };
        // n includes the repeated first corner that closes the outline, hence 6 for the pentagon
        // and 7 for the hexagon. Cosine and sine are scaled by half the width and half the height,
        // so the polygon stretches with the box. Y grows downwards, so a start of 3 pi / 2 puts
        // the first corner at the top.
        const auto polygon = [&](int n, double step, double start) {
            for (int i = 0; i < n; ++i) {
                const double a = i * step + start;
                add(1, std::trunc(std::cos(a) * (hw - o)), std::trunc(std::sin(a) * (hh - o)));
            }
        };
        if (shape.Kind == "Rect") {
            for (const auto& [x, y] :
                 {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}})
                add(1, x, y);
        } else if (shape.Kind == "Ellipse") {
            // The points span the longer axis and the figure's scale squeezes the other one: a 100
            // x 50 box gives ScaleY 0.5.
            if (w >= h) {
                figure->ScaleY = (bottom - top) / (right - left);
                add(0, left, 0);
                add(2, right, 0);
                add(0, left, 0);
            } else {
                figure->ScaleX = (right - left) / (bottom - top);
                add(0, 0, top);
                add(2, 0, bottom);
                add(0, 0, top);
            }
        } else if (shape.Kind == "Triangle") {
            for (const auto& [x, y] : {std::pair{left, bottom}, {0.0, top}, {right, bottom}, {left, bottom}})
                add(1, x, y);
        } else if (shape.Kind == "Pentagon") {
            polygon(6, 2 * kPi * 0.2, 3 * kPi / 2);
        } else if (shape.Kind == "Hexagon") {
            polygon(7, 2 * kPi / 6, 0);
        } else if (StartsWith(shape.Kind, "ArrowTwo")) {
            // Tested before the plain arrow, whose prefix matches this kind too.
            add(1, left - 1, 0);
            add(1, right - 1, 0);
        } else if (StartsWith(shape.Kind, "Arrow")) {
            add(1, left, 0);
            add(1, right - 1, 0);
        } else {
            // Lines end up here, and so does any kind name not matched above.
            add(1, left, 0);
            add(1, right, 0);
        }
        // The body is drawn before the heads because they need other pen settings; a dashed tip
        // has to be on the canvas before the pen turns solid.
        scratch.RenderTreeSkipping(&scratch, *canvas, -1, 1, 1);
        if (StartsWith(shape.Kind, "Arrow")) {
            // The heads are drawn solid and fixed in size, whatever the line.
            penData.TipShape = 0;
            pen->ScaleX = 1;
            points.SetPoint(-1, 15, 0, 0);
            // Half the head's breadth at 30 degrees: tan gives 18.47, cut to 18, so a head is 32
            // long and 36 across.
            const double s = std::trunc(std::tan(kPi / 6) * 32);
            add(1, right - 32, s);
            add(1, right, 0);
            add(1, right - 32, -s);
            if (StartsWith(shape.Kind, "ArrowTwo")) {
                add(0, left + 32, s);
                add(1, left, 0);
                add(1, left + 32, -s);
            }
            scratch.RenderTreeSkipping(&scratch, *canvas, -1, 1, 1);
        }
    }
    const IntRect ink = canvas->OpaqueBounds();
    const std::int64_t hb = b / 2, hc = c / 2;
    // The largest overhang of the ink on any side is used on all four, which keeps the shape
    // centred. For an inner size of 100 x 50 and ink from -52 to 54 and -27 to 27 the overhangs
    // are 2, 4, 2 and 2, so the margin is 4 and the picture 108 x 58. The 0 keeps ink smaller than
    // the inner size from giving a negative margin.
    const std::int64_t margin = std::max<std::int64_t>(
        {0, -hb - ink.left, std::int64_t{ink.right} - hb, -hc - ink.top, std::int64_t{ink.bottom} - hc});
    canvas->ResizeCanvas(static_cast<std::int32_t>(b + 2 * margin),
                         static_cast<std::int32_t>(c + 2 * margin));
    Margin = static_cast<std::int32_t>(margin);
    // The pattern written back is the one from the text, not the local copy that a fill may have
    // set to 0. With its alpha set, the colour prints as a negative number: 0x0000FF becomes
    // -16776961.
    shape.Colour = static_cast<std::int32_t>(static_cast<std::uint32_t>(shape.Colour) | 0xFF000000u);
    shape.Margin = Margin;
    owner.SetText(shape.Format());
    return canvas;
}

void TShapeObjData::SetInnerSize(std::int32_t innerWidth, std::int32_t innerHeight, TObj* sender) {
    TObj& owner = Owner();
    // Compares inner sizes, so a call with the present size renders nothing, even if the text has
    // changed since.
    if (std::int64_t{innerWidth} == std::int64_t{owner.Width} - 2 * std::int64_t{Margin} &&
        std::int64_t{innerHeight} == std::int64_t{owner.Height} - 2 * std::int64_t{Margin})
        return;
    // Taken before the part is resized, since the notice at the end reports both old and new
    // bounds.
    const std::string before = BoundsText(owner.GetLocalRect());
    const std::unique_ptr<TImg> image = Render(innerWidth, innerHeight);
    if (!image->HasBuffer()) return;
    Picture.WriteRaw(*image);
    if (owner.Width != image->Width || owner.Height != image->Height) {
        Resizing = true;
        owner.SetSize(image->Width, image->Height, &owner);
        Resizing = false;
    }
    // Sent even when the outer size stayed the same, because the picture has been replaced.
    ChangeHub().NotifyTextCommand(owner, 63, BoundsText(owner.GetLocalRect()), sender,
                                  owner.Parent ? owner.Parent->CurPage : -1, before);
}

}  // namespace tallisk
