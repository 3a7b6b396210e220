#include "platform/Metafile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/Codec.h"

namespace tallisk::platform {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
constexpr std::size_t kMaxPalette = 256;

// Little-endian reads of a record's bytes; anything past the end reads as 0, so a record that is
// too short for what it claims draws nothing sensible but never reads outside the buffer.
class RecordBytes {
public:
    RecordBytes(const std::string& data, std::size_t begin, std::size_t end)
        : data_(data), begin_(begin), end_(end) {}
    std::size_t Size() const { return end_ - begin_; }
    std::uint32_t U8(std::size_t at) const {
        return at < Size() ? static_cast<unsigned char>(data_[begin_ + at]) : 0u;
    }
    std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::int32_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    double Float(std::size_t at) const { return std::bit_cast<float>(U32(at)); }
    // The colour of a COLORREF (red, green, blue, reserved bytes) as 0x00RRGGBB.
    std::uint32_t Colour(std::size_t at) const { return U8(at) << 16 | U8(at + 1) << 8 | U8(at + 2); }
    bool Has(std::size_t at, std::size_t count) const { return at <= Size() && count <= Size() - at; }
    // How many bytes the record holds from `at` on.
    std::size_t Rest(std::size_t at) const { return at < Size() ? Size() - at : 0; }

private:
    const std::string& data_;
    std::size_t begin_;
    std::size_t end_;
};

struct Pen {
    bool Null = false;
    std::uint32_t Colour = 0;
    double Width = 0;  // logical units; 0 is one pixel
    // The style's low bits: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 7 the lengths
    // below (logical units), 8 every other pixel.
    std::uint32_t Style = 0;
    std::vector<double> Lengths;
};
struct Brush {
    bool Null = false;
    std::uint32_t Colour = 0xFFFFFF;
    int Hatch = -1;
    std::shared_ptr<const MetafilePattern> Pattern;
};
struct Font {
    std::string Face;
    double Height = 0;  // logical units
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    double Escapement = 0;  // tenths of a degree, counter-clockwise
    std::uint32_t Charset = 0;
};
struct Object {
    enum class Kind { None, Pen, Brush, Font, Region } What = Kind::None;
    Pen ThePen;
    Brush TheBrush;
    Font TheFont;
    // A WMF region: its rectangles in logical units.
    std::vector<std::vector<MetafilePoint>> Rectangles;
};

// A brush of CREATEBRUSHINDIRECT (both formats): style 1 is none, 2 hatched with the hatch style.
Object BrushObject(std::uint32_t style, std::uint32_t colour, std::uint32_t hatch) {
    Object brush;
    brush.What = Object::Kind::Brush;
    brush.TheBrush.Null = style == 1;
    brush.TheBrush.Colour = colour;
    if (style == 2 && hatch <= 5) brush.TheBrush.Hatch = static_cast<int>(hatch);
    return brush;
}

// A pen of both formats' pen records: style 5 (in the low bits) draws nothing.
Object PenObject(std::uint32_t style, double width, std::uint32_t colour) {
    Object pen;
    pen.What = Object::Kind::Pen;
    pen.ThePen.Null = (style & 0x0F) == 5;
    pen.ThePen.Style = style;
    pen.ThePen.Width = width;
    pen.ThePen.Colour = colour;
    return pen;
}

// A font of both formats' logical fonts: the italic, underline, strike-out and character set bytes
// stand at `flags`.  Weights outside 1 to 1000 are the normal weight or the boldest.
Object FontObject(const RecordBytes& b, double height, double escapement, std::int32_t weight, std::size_t flags) {
    Object font;
    font.What = Object::Kind::Font;
    font.TheFont.Height = height;
    font.TheFont.Escapement = escapement;
    font.TheFont.Weight = weight > 0 ? int(std::min<std::int32_t>(weight, 1000)) : 400;
    font.TheFont.Italic = b.U8(flags) != 0;
    font.TheFont.Underline = b.U8(flags + 1) != 0;
    font.TheFont.StrikeOut = b.U8(flags + 2) != 0;
    font.TheFont.Charset = b.U8(flags + 3);
    return font;
}

// The words of an 8-bit text record in the font's character set: Shift-JIS for the Japanese and
// the system's set, Latin-1 for the others.
std::string EightBitText(const RecordBytes& b, std::size_t at, std::size_t count, std::uint32_t charset) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(b.U8(at + i));
    if (charset == 128 || charset == 1) return Cp932ToUtf8(bytes);
    std::u16string units;
    for (unsigned char c : bytes) units += char16_t(c);
    return Utf16ToUtf8(units);
}

// The spacing of a text record's `count` characters: 16 or 32-bit logical distances at `at`, each
// followed by a vertical one when `pairs`; none when the record does not hold them all.  8-bit
// words in Shift-JIS give one distance a byte: a character of two bytes moves by both.
std::vector<double> ReadAdvances(const RecordBytes& b, std::size_t at, std::size_t count, bool wide, bool pairs,
                                 const RecordBytes* bytes = nullptr, std::size_t bytesAt = 0,
                                 std::uint32_t charset = 0) {
    const std::size_t each = (wide ? 4 : 2) * (pairs ? 2 : 1);
    std::vector<double> advances;
    if (count == 0 || count > b.Size() / each || !b.Has(at, count * each)) return advances;
    const auto dx = [&](std::size_t i) { return double(wide ? b.S32(at + i * each) : b.S16(at + i * each)); };
    const bool shiftJis = bytes && (charset == 128 || charset == 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = shiftJis ? bytes->U8(bytesAt + i) : 0;
        if (shiftJis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < count) {
            advances.push_back(dx(i) + dx(i + 1));
            ++i;
            continue;
        }
        advances.push_back(dx(i));
    }
    return advances;
}

// The drawing state shared by both formats: the objects, the selected pen and brush, the current
// position and the mapping from logical units to target pixels.
class Player {
public:
    Player(std::size_t objects, std::vector<MetafileShape>& out) : objects_(objects), out_(out) {}

    double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
    bool Winding = false;
    bool Full = false;

    // The world transform (EMF): logical units through it to page units, row vectors as the
    // format has them (x' = x * M11 + y * M21 + Dx).
    struct Transform {
        double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
        // This one applied first, then `then`.
        Transform Then(const Transform& then) const {
            return {M11 * then.M11 + M12 * then.M21, M11 * then.M12 + M12 * then.M22,
                    M21 * then.M11 + M22 * then.M21, M21 * then.M12 + M22 * then.M22,
                    Dx * then.M11 + Dy * then.M21 + then.Dx, Dx * then.M12 + Dy * then.M22 + then.Dy};
        }
        bool Turns() const { return M12 != 0 || M21 != 0; }
    };
    Transform World;

    MetafilePoint Map(double x, double y) const {
        const double wx = x * World.M11 + y * World.M21 + World.Dx, wy = x * World.M12 + y * World.M22 + World.Dy;
        return {wx * ScaleX + OffsetX, wy * ScaleY + OffsetY};
    }

    // WMF: a new object takes the first free slot.
    void CreateInFreeSlot(const Object& object) {
        for (std::optional<Object>& slot : objects_) {
            if (!slot) {
                slot = object;
                return;
            }
        }
    }
    // EMF: the record names the slot.
    void CreateAt(std::uint32_t index, const Object& object) {
        if (index < objects_.size()) objects_[index] = object;
    }
    void Select(std::uint32_t index) {
        if (index >= objects_.size() || !objects_[index]) return;
        Select(*objects_[index]);
    }
    void Select(const Object& object) {
        if (object.What == Object::Kind::Pen) pen_ = object.ThePen;
        if (object.What == Object::Kind::Brush) brush_ = object.TheBrush;
        if (object.What == Object::Kind::Font) font_ = object.TheFont;
    }
    const Object* ObjectAt(std::uint32_t index) const {
        return index < objects_.size() && objects_[index] ? &*objects_[index] : nullptr;
    }
    void Delete(std::uint32_t index) {
        if (index < objects_.size()) objects_[index].reset();
    }

    void MoveTo(double x, double y) { position_ = {x, y}; }
    void LineTo(double x, double y) {
        Add(MetafileShape::Kind::Polyline, {{Map(position_.X, position_.Y), Map(x, y)}}, false);
        position_ = {x, y};
    }
    void Box(MetafileShape::Kind kind, double left, double top, double right, double bottom) {
        if (kind == MetafileShape::Kind::Ellipse) {
            // A turned or sheared ellipse is no longer one in a box: it is drawn as its outline.
            if (World.Turns() || InPath()) {
                Add(MetafileShape::Kind::Polygon,
                    {Logical(Arc(left, top, right, bottom, right, (top + bottom) / 2, right, (top + bottom) / 2))},
                    true);
                return;
            }
            Add(kind, {{Map(left, top), Map(right, bottom)}}, true);
            return;
        }
        Add(kind, {{Map(left, top), Map(right, top), Map(right, bottom), Map(left, bottom)}}, true);
    }
    // Points are read by `point(i)` in logical units.
    template <class PointAt>
    std::vector<MetafilePoint> Points(std::size_t count, PointAt point) {
        std::vector<MetafilePoint> ring;
        if (!Spend(count)) return ring;
        ring.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const MetafilePoint p = point(i);
            ring.push_back(Map(p.X, p.Y));
        }
        return ring;
    }
    // Points already in logical units, as curves flatten into them.
    std::vector<MetafilePoint> Logical(const std::vector<MetafilePoint>& logical) {
        return Points(logical.size(), [&logical](std::size_t i) { return logical[i]; });
    }
    MetafilePoint Position() const { return position_; }
    bool ClockwiseArcs = false;

    // Cubic Bézier segments from `start` through the control points (three per segment; a short
    // tail is left out), flattened into a polyline in logical units.
    template <class PointAt>
    std::vector<MetafilePoint> Bezier(MetafilePoint start, std::size_t count, PointAt point) {
        std::vector<MetafilePoint> line;
        const std::size_t segments = count / 3;
        if (segments > (Metafile::kMaxPoints - 1) / kCurveSteps) {
            Full = true;
            return line;
        }
        line.reserve(1 + segments * kCurveSteps);
        line.push_back(start);
        for (std::size_t s = 0; s < segments; ++s) {
            const MetafilePoint p0 = line.back(), p1 = point(s * 3), p2 = point(s * 3 + 1), p3 = point(s * 3 + 2);
            for (std::size_t i = 1; i <= kCurveSteps; ++i) {
                const double t = double(i) / kCurveSteps, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                line.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
            }
        }
        return line;
    }

    // The part of the ellipse in the box from the ray through (x0, y0) to the ray through (x1, y1),
    // counter-clockwise on the screen unless the arc direction says otherwise; the whole ellipse
    // when both rays are the same.
    std::vector<MetafilePoint> Arc(double left, double top, double right, double bottom, double x0, double y0,
                                   double x1, double y1) const {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
        const auto angle = [&](double x, double y) {
            return std::atan2(-(y - cy) * (rx != 0 ? rx : 1), (x - cx) * (ry != 0 ? ry : 1));
        };
        constexpr double kTurn = 6.283185307179586;
        const double from = angle(x0, y0);
        double sweep = angle(x1, y1) - from;
        if (ClockwiseArcs) {
            if (sweep >= 0) sweep -= kTurn;
        } else if (sweep <= 0) {
            sweep += kTurn;
        }
        const std::size_t steps = std::max<std::size_t>(2, std::size_t(std::ceil(std::abs(sweep) / kTurn * 64)));
        std::vector<MetafilePoint> line;
        line.reserve(steps + 1);
        for (std::size_t i = 0; i <= steps; ++i) {
            const double t = from + sweep * double(i) / double(steps);
            line.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
        }
        return line;
    }

    // A rectangle whose corners are quarters of an ellipse `width` x `height`.
    std::vector<MetafilePoint> RoundRect(double left, double top, double right, double bottom, double width,
                                         double height) const {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        const double rx = std::min(std::abs(width), right - left) / 2, ry = std::min(std::abs(height), bottom - top) / 2;
        std::vector<MetafilePoint> ring;
        constexpr double kQuarter = 1.5707963267948966;
        const MetafilePoint centres[] = {{right - rx, top + ry}, {left + rx, top + ry}, {left + rx, bottom - ry},
                                         {right - rx, bottom - ry}};
        for (int corner = 0; corner < 4; ++corner) {
            for (std::size_t i = 0; i <= 16; ++i) {
                const double t = kQuarter * (corner + double(i) / 16);
                ring.push_back({centres[corner].X + rx * std::cos(t), centres[corner].Y - ry * std::sin(t)});
            }
        }
        return ring;
    }

    // ARC, CHORD and PIE of both formats: the open curve, closed by its chord, or by the centre.
    void ArcShape(int closing, double left, double top, double right, double bottom, double x0, double y0,
                  double x1, double y1) {
        std::vector<MetafilePoint> line = Arc(left, top, right, bottom, x0, y0, x1, y1);
        if (closing == 2) line.push_back({(left + right) / 2, (top + bottom) / 2});
        Add(closing == 0 ? MetafileShape::Kind::Polyline : MetafileShape::Kind::Polygon, {Logical(line)},
            closing != 0);
    }

    // Paths (EMF): between BeginPath and EndPath shapes draw nothing but add figures; lines that
    // go on from where the last figure ends extend it.  Filling or stroking the path draws them.
    bool InPath() const { return recording_; }
    void BeginPath() {
        path_.clear();
        recording_ = true;
    }
    void EndPath() { recording_ = false; }
    void AbortPath() {
        path_.clear();
        recording_ = false;
    }
    void CloseFigure() {
        if (!path_.empty()) path_.back().Closed = true;
    }
    void DrawPath(bool stroke, bool fill) {
        recording_ = false;
        std::vector<std::vector<MetafilePoint>> rings;
        for (Figure& figure : path_) {
            if (stroke && !figure.Closed) {
                Emit(MetafileShape::Kind::Polyline, {std::move(figure.Points)}, true, false);
                continue;
            }
            rings.push_back(std::move(figure.Points));
        }
        path_.clear();
        if (!rings.empty()) Emit(MetafileShape::Kind::Polygon, std::move(rings), stroke, fill);
    }

    // Clipping: each step combines an area (target pixels) with the clip in force; SaveDC and
    // RestoreDC keep and bring back the clip with the pen, brush, font, text colour and alignment,
    // background, fill mode, arc direction and world transform.
    void Clip(MetafileClip::Op how, std::vector<std::vector<MetafilePoint>> area) {
        auto clip = NextClip();
        if (!clip) return;
        clip->How = how;
        clip->Rings = std::move(area);
        clip_ = std::move(clip);
    }
    // A step after the clip in force; none (and the play ends) past the cap on steps.
    std::shared_ptr<MetafileClip> NextClip() {
        const std::size_t depth = clip_ ? clip_->Depth + 1 : 1;
        if (depth > Metafile::kMaxClipSteps) {
            Full = true;
            return nullptr;
        }
        auto clip = std::make_shared<MetafileClip>();
        clip->Before = clip_;
        clip->Depth = depth;
        return clip;
    }
    void ResetClip() { clip_.reset(); }
    // The region modes of both formats: 1 and, 2 or, 3 xor, 4 diff, 5 copy.
    void CombineClip(std::uint32_t mode, std::vector<std::vector<MetafilePoint>> area) {
        if (mode < 1 || mode > 5) return;
        if (mode == 5) ResetClip();
        static constexpr MetafileClip::Op kOps[] = {MetafileClip::Op::Intersect, MetafileClip::Op::Unite,
                                                    MetafileClip::Op::Xor, MetafileClip::Op::Exclude,
                                                    MetafileClip::Op::Intersect};
        Clip(kOps[mode - 1], std::move(area));
    }
    // A clip rectangle in logical units, kept (intersect) or cut out (exclude).
    void ClipRect(MetafileClip::Op how, double l, double t, double r, double b) {
        Clip(how, {Logical({{l, t}, {r, t}, {r, b}, {l, b}})});
    }
    // OFFSETCLIPRGN: the clip moves by a logical distance; without a clip there is nothing to move.
    void OffsetClip(double dx, double dy) {
        if (!clip_) return;
        const MetafilePoint from = Map(0, 0), to = Map(dx, dy);
        auto clip = NextClip();
        if (!clip) return;
        clip->How = MetafileClip::Op::Move;
        clip->Dx = to.X - from.X;
        clip->Dy = to.Y - from.Y;
        clip_ = std::move(clip);
    }
    // SELECTCLIPPATH: the path combined with the clip in the region mode.
    void ClipToPath(std::uint32_t mode) {
        recording_ = false;
        std::vector<std::vector<MetafilePoint>> area;
        for (Figure& figure : path_) area.push_back(std::move(figure.Points));
        path_.clear();
        CombineClip(mode, std::move(area));
    }
    // False when the state was not kept (too many kept already).
    bool SaveState() {
        if (saved_.size() >= Metafile::kMaxObjects) return false;
        saved_.push_back({pen_, brush_, font_, TextColour, TextAlign, BackOpaque, BackColour, Winding, ClockwiseArcs,
                          World, clip_});
        return true;
    }
    // `which` below 0 counts back from the last saved state; above 0 is the state's number.  The
    // number of the kept state brought back, from 0, for the formats' own parts of the state.
    std::optional<std::size_t> RestoreState(std::int32_t which) {
        const std::int64_t index = which < 0 ? std::int64_t(saved_.size()) + which : std::int64_t(which) - 1;
        if (index < 0 || index >= std::int64_t(saved_.size())) return std::nullopt;
        const Saved& state = saved_[static_cast<std::size_t>(index)];
        pen_ = state.ThePen, brush_ = state.TheBrush, font_ = state.TheFont, Winding = state.Winding;
        TextColour = state.TextColour, TextAlign = state.TextAlign;
        BackOpaque = state.BackOpaque, BackColour = state.BackColour;
        ClockwiseArcs = state.ClockwiseArcs, World = state.World, clip_ = state.Clip;
        saved_.resize(static_cast<std::size_t>(index));
        return static_cast<std::size_t>(index);
    }

    // Text at (x, y) in logical units with the selected font, the text colour and alignment.
    std::uint32_t TextColour = 0;
    std::uint32_t TextAlign = 0;
    // SETBKMODE and SETBKCOLOR: opaque white until the file says otherwise.
    bool BackOpaque = true;
    std::uint32_t BackColour = 0xFFFFFF;
    const Font& SelectedFont() const { return font_; }
    // `advances`: the file's spacing of the characters, logical units.
    void Text(double x, double y, std::string text, const std::vector<double>& advances = {}) {
        if (Full || text.empty() || recording_) return;
        if (out_.size() >= Metafile::kMaxShapes || !Spend(1 + advances.size())) {
            Full = true;
            return;
        }
        MetafileShape shape;
        shape.What = MetafileShape::Kind::Text;
        shape.Rings = {{Map(x, y)}};
        shape.Text = std::move(text);
        shape.Face = font_.Face;
        // A height of 0 asks for the usual size.
        shape.FontHeight = (font_.Height != 0 ? font_.Height : -12) * std::hypot(World.M21, World.M22) * std::abs(ScaleY);
        shape.Weight = font_.Weight;
        shape.Italic = font_.Italic;
        shape.Underline = font_.Underline;
        shape.StrikeOut = font_.StrikeOut;
        // The escapement turns the line on the screen; a turning world transform turns it further
        // (seen through the page's vertical direction).
        const double turned = std::atan2(-World.M12 * (ScaleY < 0 ? -1 : 1), World.M11) * 180 / kHalfTurn;
        shape.Angle = std::fmod(font_.Escapement / 10 + (std::isfinite(turned) ? turned : 0), 360);
        const double along = std::abs(ScaleX) * std::hypot(World.M11, World.M12);
        for (double advance : advances) shape.Advances.push_back(advance * along);
        shape.Opaque = BackOpaque;
        shape.BackColour = BackColour;
        shape.PenColour = TextColour;
        shape.AlignX = (TextAlign & 6) == 6 ? 1 : (TextAlign & 6) == 2 ? 2 : 0;
        shape.AlignY = (TextAlign & 24) == 24 ? 1 : (TextAlign & 8) ? 2 : 0;
        shape.Clip = clip_;
        out_.push_back(std::move(shape));
    }

    // A picture stretched onto the logical box (x, y)-(x + w, y + h).
    void Image(double x, double y, double w, double h, std::int32_t width, std::int32_t height,
               std::vector<std::uint32_t> pixels) {
        ImageAt(Map(x, y), Map(x + w, y + h), width, height, std::move(pixels));
    }
    // The same onto a box in target pixels.
    void ImageAt(MetafilePoint from, MetafilePoint to, std::int32_t width, std::int32_t height,
                 std::vector<std::uint32_t> pixels) {
        if (Full || recording_ || pixels.empty()) return;
        if (out_.size() >= Metafile::kMaxShapes) {
            Full = true;
            return;
        }
        MetafileShape shape;
        shape.What = MetafileShape::Kind::Image;
        shape.Rings = {{from, to}};
        shape.ImageWidth = width;
        shape.ImageHeight = height;
        shape.Pixels = std::move(pixels);
        shape.Clip = clip_;
        out_.push_back(std::move(shape));
    }
    // GRADIENTFILL's triangle: the corners' colours (0x00RRGGBB) blended across it, as pixels of
    // the picture (`width` x `height` target pixels) under the triangle's box.
    void GradientTriangle(const MetafilePoint (&corners)[3], const std::uint32_t (&colours)[3], std::int32_t width,
                          std::int32_t height) {
        MetafilePoint p[3];
        for (int i = 0; i < 3; ++i) p[i] = Map(corners[i].X, corners[i].Y);
        const double area = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
        if (!std::isfinite(area) || area == 0) return;
        const auto clampTo = [](double v, std::int32_t most) {
            return static_cast<std::int32_t>(std::clamp(v, 0.0, double(most)));
        };
        const std::int32_t left = clampTo(std::floor(std::min({p[0].X, p[1].X, p[2].X})), width),
                           right = clampTo(std::ceil(std::max({p[0].X, p[1].X, p[2].X})), width),
                           top = clampTo(std::floor(std::min({p[0].Y, p[1].Y, p[2].Y})), height),
                           bottom = clampTo(std::ceil(std::max({p[0].Y, p[1].Y, p[2].Y})), height);
        if (left >= right || top >= bottom || !Spend(std::size_t(right - left) * std::size_t(bottom - top))) return;
        std::vector<std::uint32_t> pixels;
        pixels.reserve(std::size_t(right - left) * std::size_t(bottom - top));
        for (std::int32_t y = top; y < bottom; ++y) {
            for (std::int32_t x = left; x < right; ++x) {
                // The pixel's middle in the corners' weights; outside the triangle it stays open.
                const double px = x + 0.5, py = y + 0.5;
                const double w1 = ((px - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (py - p[0].Y)) / area;
                const double w2 = ((p[1].X - p[0].X) * (py - p[0].Y) - (px - p[0].X) * (p[1].Y - p[0].Y)) / area;
                const double w0 = 1 - w1 - w2, slack = -1e-9;
                if (w0 < slack || w1 < slack || w2 < slack) {
                    pixels.push_back(0);
                    continue;
                }
                std::uint32_t pixel = 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const double v = w0 * (colours[0] >> shift & 0xFF) + w1 * (colours[1] >> shift & 0xFF) +
                                     w2 * (colours[2] >> shift & 0xFF);
                    pixel |= static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
                }
                pixels.push_back(pixel);
            }
        }
        ImageAt({double(left), double(top)}, {double(right), double(bottom)}, right - left, bottom - top,
                std::move(pixels));
    }

    // Text of the text-out records of both formats: with option 2 its box is first filled with the
    // background colour, with option 4 the words are clipped to the box (logical units).
    void TextInBox(double x, double y, std::string text, const std::vector<double>& advances, std::uint32_t options,
                   double left, double top, double right, double bottom) {
        if (options & 2) FillBox(left, top, right, bottom, Brush{false, BackColour, -1, nullptr});
        const std::shared_ptr<const MetafileClip> kept = clip_;
        if (options & 4) ClipRect(MetafileClip::Op::Intersect, left, top, right, bottom);
        Text(x, y, std::move(text), advances);
        clip_ = kept;
    }

    // The raster operations of the block transfers: the selected brush, black or white over the
    // logical box, or the picture copied onto it; other operations are not drawn.
    void Raster(std::uint32_t operation, double x, double y, double w, double h, std::int32_t width,
                std::int32_t height, std::vector<std::uint32_t> pixels) {
        if (operation == 0x00F00021) FillBox(x, y, x + w, y + h, brush_);         // PATCOPY
        if (operation == 0x00000042) FillBox(x, y, x + w, y + h, Brush{false, 0, -1, nullptr});  // BLACKNESS
        if (operation == 0x00FF0062) FillBox(x, y, x + w, y + h, Brush{false, 0xFFFFFF, -1, nullptr});  // WHITENESS
        if (operation == 0x00CC0020) Image(x, y, w, h, width, height, std::move(pixels));  // SRCCOPY
    }

    // POLYDRAW: points each with a type (6 move, 2 line, 4 one of three Bézier points; 1 added
    // closes the figure), from the current position.
    template <class PointAt, class TypeAt>
    void PolyDraw(std::size_t count, PointAt point, TypeAt type) {
        MetafilePoint start = position_;
        std::vector<MetafilePoint> line{position_};
        const auto flush = [&](bool closed) {
            if (line.size() >= 2)
                Add(closed ? MetafileShape::Kind::Polygon : MetafileShape::Kind::Polyline, {Logical(line)}, false);
        };
        for (std::size_t i = 0; i < count && !Full; ++i) {
            const std::uint32_t kind = type(i) & ~1u;
            if (kind == 6) {
                flush(false);
                line = {point(i)};
                start = line.back();
            } else if (kind == 2) {
                line.push_back(point(i));
            } else if (kind == 4 && i + 2 < count) {
                const std::vector<MetafilePoint> curve =
                    Bezier(line.back(), 3, [&](std::size_t k) { return point(i + k); });
                line.insert(line.end(), curve.begin() + (curve.empty() ? 0 : 1), curve.end());
                i += 2;
            } else {
                continue;
            }
            if (type(i) & 1) {
                flush(true);
                line = {start};
            }
        }
        flush(false);
        position_ = line.back();
    }

    // ANGLEARC: a line from the current position to the start of the arc of the circle, the arc
    // counter-clockwise by the sweep (degrees; negative turns the other way), and the position at its end.
    void AngleArc(double cx, double cy, double radius, double start, double sweep) {
        if (!std::isfinite(start) || !std::isfinite(sweep)) return;
        sweep = std::clamp(sweep, -360.0, 360.0);
        start = std::fmod(start, 360.0);
        const std::size_t steps = std::max<std::size_t>(2, std::size_t(std::ceil(std::abs(sweep) / 360 * 64)));
        std::vector<MetafilePoint> line{position_};
        for (std::size_t i = 0; i <= steps; ++i) {
            const double a = (start + sweep * double(i) / double(steps)) * kHalfTurn / 180;
            line.push_back({cx + radius * std::cos(a), cy - radius * std::sin(a)});
        }
        Add(MetafileShape::Kind::Polyline, {Logical(line)}, false);
        position_ = line.back();
    }

    // Points and pixels count against the one cap.
    bool Spend(std::size_t count) {
        if (count > Metafile::kMaxPoints - points_) {
            Full = true;
            return false;
        }
        points_ += count;
        return true;
    }

    void Add(MetafileShape::Kind kind, std::vector<std::vector<MetafilePoint>> rings, bool filled) {
        if (recording_) {
            for (std::vector<MetafilePoint>& ring : rings) {
                if (ring.empty()) continue;
                Figure* open = path_.empty() || path_.back().Closed ? nullptr : &path_.back();
                if (kind == MetafileShape::Kind::Polyline && open && open->Points.back().X == ring.front().X &&
                    open->Points.back().Y == ring.front().Y) {
                    open->Points.insert(open->Points.end(), ring.begin() + 1, ring.end());
                    continue;
                }
                path_.push_back({std::move(ring), kind != MetafileShape::Kind::Polyline});
            }
            return;
        }
        Emit(kind, std::move(rings), true, filled);
    }

    void Emit(MetafileShape::Kind kind, std::vector<std::vector<MetafilePoint>> rings, bool stroke, bool filled) {
        if (Full || rings.empty()) return;
        if (out_.size() >= Metafile::kMaxShapes) {
            Full = true;
            return;
        }
        MetafileShape shape;
        shape.What = kind;
        shape.Rings = std::move(rings);
        shape.Winding = Winding;
        shape.Stroke = stroke && !pen_.Null;
        shape.PenColour = pen_.Colour;
        shape.PenWidth = std::max(1.0, std::abs(pen_.Width * ScaleX));
        if (shape.Stroke) shape.Dashes = Dashes(shape.PenWidth);
        shape.Fill = filled && !brush_.Null;
        shape.FillColour = brush_.Colour;
        shape.Hatch = brush_.Hatch;
        shape.Pattern = brush_.Pattern;
        shape.Opaque = BackOpaque;
        shape.BackColour = BackColour;
        shape.Clip = clip_;
        if (!shape.Stroke && !shape.Fill) return;
        out_.push_back(std::move(shape));
    }

    // Fills a logical box with a colour of its own (no pen), as the raster operations do.
    void FillBox(double left, double top, double right, double bottom, const Brush& with) {
        const Brush kept = brush_;
        const Pen keptPen = pen_;
        brush_ = with;
        pen_.Null = true;
        Add(MetafileShape::Kind::Polygon, {Logical({{left, top}, {right, top}, {right, bottom}, {left, bottom}})},
            true);
        brush_ = kept;
        pen_ = keptPen;
    }

private:
    static constexpr std::size_t kCurveSteps = 16;
    static constexpr double kHalfTurn = 3.141592653589793;

    // The selected pen's dashes in target pixels for a line `width` pixels wide: a thin pen's
    // dashes are whole pixels, a wide pen's grow with it; the file's own lengths are logical units
    // (none shorter than a pixel, so that a line never breaks into more dashes than pixels).
    std::vector<double> Dashes(double width) const {
        static const std::vector<double> kThin[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        static const std::vector<double> kWide[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
        const std::uint32_t style = pen_.Style & 0x0F;
        std::vector<double> dashes;
        if (style >= 1 && style <= 4) {
            const bool thin = width <= 1;
            for (double d : (thin ? kThin : kWide)[style]) dashes.push_back(thin ? d : d * width);
        } else if (style == 8) {
            dashes = {1, 1};
        } else if (style == 7) {
            const double scale = std::abs(ScaleX) * std::hypot(World.M11, World.M12);
            bool any = false;
            for (double length : pen_.Lengths) {
                const double d = std::abs(length) * scale;
                any = any || d > 0;
                dashes.push_back(std::clamp(d, 1.0, double(Metafile::kMaxSize)));
            }
            if (!any) dashes.clear();
        }
        return dashes;
    }
    struct Figure {
        std::vector<MetafilePoint> Points;
        bool Closed = false;
    };
    bool recording_ = false;
    std::vector<Figure> path_;
    std::shared_ptr<const MetafileClip> clip_;
    struct Saved {
        Pen ThePen;
        Brush TheBrush;
        Font TheFont;
        std::uint32_t TextColour;
        std::uint32_t TextAlign;
        bool BackOpaque;
        std::uint32_t BackColour;
        bool Winding;
        bool ClockwiseArcs;
        Transform World;
        std::shared_ptr<const MetafileClip> Clip;
    };
    std::vector<Saved> saved_;

    std::vector<std::optional<Object>> objects_;
    std::vector<MetafileShape>& out_;
    Pen pen_;
    Brush brush_;
    Font font_;
    MetafilePoint position_;
    std::size_t points_ = 0;
};

// A format's own part of the drawing state (the WMF window, the EMF page), saved and restored
// together with the player's.
template <class Own>
class SavedStates {
public:
    SavedStates(Player& player, Own& own) : player_(player), own_(own) {}
    void Save() {
        if (player_.SaveState()) kept_.push_back(own_);
    }
    // True when a state was brought back.
    bool Restore(std::int32_t which) {
        const std::optional<std::size_t> index = player_.RestoreState(which);
        if (!index) return false;
        own_ = kept_[*index];
        kept_.resize(*index);
        return true;
    }

private:
    Player& player_;
    Own& own_;
    std::vector<Own> kept_;
};

// The colour indices of a run-length compressed bitmap (8 or 4 bits a pixel), rows from the
// bottom; pixels the runs skip stay at -1.  The runs come from outside: every one is checked
// against the bitmap and the bytes.
std::vector<std::int32_t> ReadRunLengths(const RecordBytes& b, std::size_t at, std::size_t size, std::int64_t width,
                                         std::int64_t height, std::uint32_t depth) {
    std::vector<std::int32_t> indices(static_cast<std::size_t>(width * height), -1);
    std::int64_t x = 0, y = 0;
    const std::size_t end = at + size;
    const auto put = [&](std::uint32_t index) {
        if (x < width && y < height) indices[static_cast<std::size_t>(y * width + x)] = std::int32_t(index);
        ++x;
    };
    // In 4-bit runs each byte holds two indices, the high nibble first.
    const auto nibble = [depth](std::uint32_t byte, std::size_t i) {
        return depth == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    while (at + 2 <= end && y < height) {
        const std::uint32_t count = b.U8(at), value = b.U8(at + 1);
        at += 2;
        if (count > 0) {  // a run of one byte's indices
            for (std::size_t i = 0; i < count; ++i) put(nibble(value, i));
        } else if (value == 0) {  // end of the row
            x = 0, ++y;
        } else if (value == 1) {  // end of the bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (at + 2 > end) break;
            x += b.U8(at), y += b.U8(at + 1);
            at += 2;
        } else {  // `value` indices as they stand, padded to a 16-bit boundary
            const std::size_t bytes = depth == 8 ? value : (value + 1) / 2;
            if (at + bytes > end) break;
            for (std::size_t i = 0; i < value; ++i) put(nibble(b.U8(at + (depth == 8 ? i : i / 2)), i));
            at += (bytes + 1) / 2 * 2;
        }
    }
    return indices;
}

// The part (x, y, w, h) of a device-independent bitmap (y from the bottom of a picture stored
// bottom row first, as the formats count it, else from the top): its header
// at `info` (`infoSize` bytes) and its rows at `bits` (`bitsSize` bytes), in the record.
// Uncompressed 1, 4, 8, 24 and 32-bit pictures and run-length compressed 4 and 8-bit ones are read;
// others, and parts outside the picture, give nothing.  `withAlpha`: a 32-bit picture's fourth
// byte is its alpha, its colours premultiplied by it.
std::vector<std::uint32_t> ReadDib(const RecordBytes& b, std::size_t info, std::size_t infoSize, std::size_t bits,
                                   std::size_t bitsSize, std::int64_t x, std::int64_t y, std::int64_t w,
                                   std::int64_t h, Player& player, bool withAlpha = false) {
    if (!b.Has(info, infoSize) || !b.Has(bits, bitsSize) || infoSize < 40) return {};
    const std::uint32_t headerSize = b.U32(info);
    const std::int64_t width = b.S32(info + 4), signedHeight = b.S32(info + 8);
    const std::uint32_t depth = b.U16(info + 14), compression = b.U32(info + 16), used = b.U32(info + 32);
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    const bool runs = (compression == 1 && depth == 8) || (compression == 2 && depth == 4);
    if (headerSize < 40 || headerSize > infoSize || width <= 0 || height <= 0 || width > Metafile::kMaxSize ||
        height > Metafile::kMaxSize || (compression != 0 && !runs) ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32))
        return {};
    if (signedHeight > 0) y = height - y - h;
    // Compressed pictures are always stored from the bottom.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height || (runs && signedHeight < 0))
        return {};
    const std::size_t stride = static_cast<std::size_t>((width * depth + 31) / 32 * 4);
    if (!runs && stride > bitsSize / static_cast<std::size_t>(height)) return {};
    std::vector<std::uint32_t> colours;
    if (depth <= 8) {
        const std::size_t entries = used != 0 && used < (1u << depth) ? used : (1u << depth);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t at = info + headerSize + i * 4;
            colours.push_back(at + 4 <= info + infoSize ? (b.U8(at + 2) << 16 | b.U8(at + 1) << 8 | b.U8(at)) : 0);
        }
    }
    const std::size_t decoded = runs ? static_cast<std::size_t>(width * height) : 0;
    if (!player.Spend(static_cast<std::size_t>(w * h) + decoded)) return {};
    const std::vector<std::int32_t> indices =
        runs ? ReadRunLengths(b, bits, bitsSize, width, height, depth) : std::vector<std::int32_t>{};
    const auto colour = [&colours](std::int64_t index) {
        return index >= 0 && std::size_t(index) < colours.size() ? 0xFF000000u | colours[std::size_t(index)]
                                                                 : index < 0 ? 0u : 0xFF000000u;
    };
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w * h));
    for (std::int64_t row = y; row < y + h; ++row) {
        // Rows are stored from the bottom unless the height is negative.
        const std::size_t stored = static_cast<std::size_t>(signedHeight > 0 ? height - 1 - row : row);
        const std::size_t line = bits + stored * stride;
        for (std::int64_t column = x; column < x + w; ++column) {
            const std::size_t c = static_cast<std::size_t>(column);
            if (runs) {
                pixels.push_back(colour(indices[stored * static_cast<std::size_t>(width) + c]));
            } else if (depth == 32 && withAlpha) {
                const std::size_t at = line + c * 4;
                const std::uint32_t alpha = b.U8(at + 3);
                const auto straight = [alpha](std::uint32_t v) {
                    return alpha == 0 ? 0u : std::min<std::uint32_t>(255, v * 255 / alpha);
                };
                pixels.push_back(alpha << 24 | straight(b.U8(at + 2)) << 16 | straight(b.U8(at + 1)) << 8 |
                                 straight(b.U8(at)));
            } else if (depth == 24 || depth == 32) {
                const std::size_t at = line + c * (depth / 8);
                pixels.push_back(0xFF000000u | b.U8(at + 2) << 16 | b.U8(at + 1) << 8 | b.U8(at));
            } else {
                const std::size_t bit = c * depth;
                pixels.push_back(colour((b.U8(line + bit / 8) >> (8 - depth - bit % 8)) & ((1u << depth) - 1)));
            }
        }
    }
    return pixels;
}

// A bitmap as WMF records carry it: header, colour table and rows in one block of `size` bytes.
// The size of its header and colour table; 0 when they do not fit.
std::size_t PackedDibInfoSize(const RecordBytes& b, std::size_t at, std::size_t size) {
    if (!b.Has(at, size) || size < 40) return 0;
    const std::uint32_t headerSize = b.U32(at), depth = b.U16(at + 14), used = b.U32(at + 32);
    if (headerSize < 40 || headerSize > size) return 0;
    const std::size_t entries = depth <= 8 ? (used != 0 && used < (1u << depth) ? used : (1u << depth)) : 0;
    const std::size_t table = headerSize + entries * 4;
    return table <= size ? table : 0;
}
// The bitmap at `at` runs to the end of its record.
std::vector<std::uint32_t> ReadPackedDib(const RecordBytes& b, std::size_t at, std::int64_t x, std::int64_t y,
                                         std::int64_t w, std::int64_t h, Player& player) {
    const std::size_t size = b.Rest(at), table = PackedDibInfoSize(b, at, size);
    if (table == 0) return {};
    return ReadDib(b, at, table, at + table, size - table, x, y, w, h, player);
}

// ---- WMF ------------------------------------------------------------------------------------

struct WmfLayout {
    std::size_t RecordsAt = 0;
    std::size_t Objects = 0;
    bool Placeable = false;
    std::int32_t BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0, Inch = 0;
};

std::optional<WmfLayout> ReadWmfHeader(const std::string& data) {
    WmfLayout layout;
    const RecordBytes all(data, 0, data.size());
    std::size_t at = 0;
    if (all.U32(0) == kPlaceableKey) {
        if (!all.Has(0, 22)) return std::nullopt;
        layout.Placeable = true;
        layout.BoxLeft = all.S16(6);
        layout.BoxTop = all.S16(8);
        layout.BoxRight = all.S16(10);
        layout.BoxBottom = all.S16(12);
        layout.Inch = static_cast<std::int32_t>(all.U16(14));
        at = 22;
    }
    if (!all.Has(at, 18)) return std::nullopt;
    const std::uint32_t type = all.U16(at), headerWords = all.U16(at + 2), version = all.U16(at + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return std::nullopt;
    layout.Objects = std::min<std::size_t>(all.U16(at + 10), Metafile::kMaxObjects);
    layout.RecordsAt = at + 18;
    return layout;
}

// Calls `record(function, bytes of the parameters)` for each record up to the end record.
template <class Visit>
void ForEachWmfRecord(const std::string& data, std::size_t at, Visit record) {
    while (at + 6 <= data.size()) {
        const RecordBytes head(data, at, data.size());
        const std::uint64_t size = std::uint64_t{head.U32(0)} * 2;
        const std::uint32_t function = head.U16(4);
        if (function == 0 || size < 6 || size > data.size() - at) return;
        if (!record(function, RecordBytes(data, at + 6, at + static_cast<std::size_t>(size)))) return;
        at += static_cast<std::size_t>(size);
    }
}

void ReadPaletteEntries(const RecordBytes& b, std::size_t at, std::size_t count,
                        std::vector<std::uint32_t>& palette) {
    for (std::size_t i = 0; i < count && b.Has(at + i * 4, 4) && palette.size() < kMaxPalette; ++i)
        palette.push_back(b.Colour(at + i * 4));
}

// A pattern brush of a whole bitmap (header, table and rows as ReadDib takes them); a bitmap that
// cannot be read makes a brush that paints nothing.
Object PatternBrush(const RecordBytes& b, std::size_t info, std::size_t infoSize, std::size_t bits,
                    std::size_t bitsSize, Player& player) {
    Object brush = BrushObject(1, 0, 0);
    const std::int32_t width = b.S32(info + 4), height = b.S32(info + 8) < 0 ? -b.S32(info + 8) : b.S32(info + 8);
    std::vector<std::uint32_t> pixels = ReadDib(b, info, infoSize, bits, bitsSize, 0, 0, width, height, player);
    if (pixels.empty()) return brush;
    brush.TheBrush.Null = false;
    brush.TheBrush.Pattern = std::make_shared<MetafilePattern>(MetafilePattern{width, height, std::move(pixels)});
    return brush;
}

// CREATEREGION: a header, the bounding box, then scans of a top, a bottom and pairs of left and
// right edges, each scan framed by its count of edges.  The corners count against the point cap.
Object WmfRegion(const RecordBytes& b, Player& player) {
    Object region;
    region.What = Object::Kind::Region;
    const std::size_t scans = b.U16(10);
    std::size_t at = 22;
    for (std::size_t scan = 0; scan < scans && b.Has(at, 6); ++scan) {
        const std::size_t edges = b.U16(at);
        const double top = b.S16(at + 2), bottom = b.S16(at + 4);
        if (!b.Has(at + 6, edges * 2 + 2)) break;
        for (std::size_t i = 0; i + 1 < edges && player.Spend(4); i += 2) {
            const double left = b.S16(at + 6 + i * 2), right = b.S16(at + 8 + i * 2);
            region.Rectangles.push_back({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
        }
        at += 6 + edges * 2 + 2;
    }
    return region;
}

void PlayWmf(const std::string& data, const WmfLayout& layout, std::int32_t width, std::int32_t height,
             std::vector<MetafileShape>& out) {
    Player player(layout.Objects, out);
    // The window, kept with the drawing state by SaveDC.
    struct Window {
        double OrgX, OrgY, ExtX, ExtY;
    } window{double(layout.BoxLeft), double(layout.BoxTop), double(layout.BoxRight - layout.BoxLeft),
             double(layout.BoxBottom - layout.BoxTop)};
    SavedStates<Window> states(player, window);
    const auto remap = [&] {
        player.ScaleX = window.ExtX != 0 ? width / window.ExtX : 1;
        player.ScaleY = window.ExtY != 0 ? height / window.ExtY : 1;
        player.OffsetX = -window.OrgX * player.ScaleX;
        player.OffsetY = -window.OrgY * player.ScaleY;
    };
    remap();
    ForEachWmfRecord(data, layout.RecordsAt, [&](std::uint32_t function, const RecordBytes& b) {
        const auto point = [&b](std::size_t at) {
            return [&b, at](std::size_t i) {
                return MetafilePoint{double(b.S16(at + i * 4)), double(b.S16(at + i * 4 + 2))};
            };
        };
        switch (function) {
            case 0x020B:  // SETWINDOWORG: y, x
                window.OrgY = b.S16(0), window.OrgX = b.S16(2);
                remap();
                break;
            case 0x020C:  // SETWINDOWEXT: y, x
                window.ExtY = b.S16(0), window.ExtX = b.S16(2);
                remap();
                break;
            case 0x001E:  // SAVEDC
                states.Save();
                break;
            case 0x0127:  // RESTOREDC: which
                if (states.Restore(b.S16(0))) remap();
                break;
            case 0x0209:  // SETTEXTCOLOR
                player.TextColour = b.Colour(0);
                break;
            case 0x012E:  // SETTEXTALIGN
                player.TextAlign = b.U16(0);
                break;
            case 0x0102:  // SETBKMODE: 1 transparent, 2 opaque
                player.BackOpaque = b.U16(0) != 1;
                break;
            case 0x0201:  // SETBKCOLOR
                player.BackColour = b.Colour(0);
                break;
            case 0x02FB: {  // CREATEFONTINDIRECT: height, width, escapement, orientation, weight, flags, face
                Object font = FontObject(b, b.S16(0), b.S16(4), b.S16(8), 10);
                std::size_t length = 0;
                while (length < 32 && b.U8(18 + length) != 0) ++length;
                font.TheFont.Face = EightBitText(b, 18, length, font.TheFont.Charset);
                player.CreateInFreeSlot(font);
                break;
            }
            case 0x0521: {  // TEXTOUT: length, the bytes (padded to a word), y, x
                const std::size_t length = b.U16(0), at = 2 + (length + 1) / 2 * 2;
                if (!b.Has(2, length)) break;
                player.Text(b.S16(at + 2), b.S16(at), EightBitText(b, 2, length, player.SelectedFont().Charset));
                break;
            }
            case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, the box with options 2 or 4, the bytes
                const std::size_t length = b.U16(4);
                const std::uint32_t options = b.U16(6);
                const std::size_t at = options & 6 ? 16 : 8;
                if (!b.Has(at, length)) break;
                // The spacing follows the bytes, padded to a word.
                const std::uint32_t charset = player.SelectedFont().Charset;
                player.TextInBox(b.S16(2), b.S16(0), EightBitText(b, at, length, charset),
                                 ReadAdvances(b, at + (length + 1) / 2 * 2, length, false, false, &b, at, charset),
                                 options, b.S16(8), b.S16(10), b.S16(12), b.S16(14));
                break;
            }
            case 0x0416:  // INTERSECTCLIPRECT: bottom, right, top, left
            case 0x0415:  // EXCLUDECLIPRECT
                player.ClipRect(function == 0x0416 ? MetafileClip::Op::Intersect : MetafileClip::Op::Exclude,
                                b.S16(6), b.S16(4), b.S16(2), b.S16(0));
                break;
            case 0x0220:  // OFFSETCLIPRGN: y, x
                player.OffsetClip(b.S16(2), b.S16(0));
                break;
            case 0x012C: {  // SELECTCLIPREGION: the region object becomes the clip
                const Object* region = player.ObjectAt(b.U16(0));
                if (region && region->What == Object::Kind::Region) {
                    std::vector<std::vector<MetafilePoint>> area;
                    for (const std::vector<MetafilePoint>& box : region->Rectangles) area.push_back(player.Logical(box));
                    player.CombineClip(5, std::move(area));
                }
                break;
            }
            case 0x06FF:  // CREATEREGION
                player.CreateInFreeSlot(WmfRegion(b, player));
                break;
            case 0x061D:  // PATBLT: operation, height, width, y, x
                player.Raster(b.U32(0), b.S16(10), b.S16(8), b.S16(6), b.S16(4), 0, 0, {});
                break;
            case 0x0940:    // DIBBITBLT: operation, source y, x, size, destination, bitmap
            case 0x0B41: {  // DIBSTRETCHBLT: operation, source size, y, x, destination size, y, x, bitmap
                const bool stretch = function == 0x0B41;
                // Without a bitmap the record is as long as its function says, with a reserved word
                // in front of the destination.
                const bool bitmap = b.Size() + 6 != ((function >> 8) + 3) * 2;
                const std::size_t source = stretch ? 8 : 4, dest = (stretch ? 12 : 8) + (bitmap ? 0 : 2);
                const std::int32_t w = b.S16(dest + 2), h = b.S16(dest);
                const std::int32_t srcW = stretch ? b.S16(6) : w, srcH = stretch ? b.S16(4) : h;
                const std::size_t dib = stretch ? 20 : 16;
                std::vector<std::uint32_t> pixels;
                if (bitmap)
                    pixels = ReadPackedDib(b, dib, b.S16(source + 2), b.S16(source), srcW, srcH, player);
                player.Raster(b.U32(0), b.S16(dest + 6), b.S16(dest + 4), w, h, srcW, srcH, std::move(pixels));
                break;
            }
            case 0x0F43: {  // STRETCHDIB: operation, usage, source height, width, y, x, size, destination, bitmap
                std::vector<std::uint32_t> pixels =
                    ReadPackedDib(b, 22, b.S16(12), b.S16(10), b.S16(8), b.S16(6), player);
                player.Raster(b.U32(0), b.S16(20), b.S16(18), b.S16(16), b.S16(14), b.S16(8), b.S16(6),
                              std::move(pixels));
                break;
            }
            case 0x0D33: {  // SETDIBITSTODEVICE: usage, scans, first scan, source y, x, height, width, destination
                std::vector<std::uint32_t> pixels =
                    ReadPackedDib(b, 18, b.S16(8), b.S16(6), b.S16(12), b.S16(10), player);
                player.Image(b.S16(16), b.S16(14), b.S16(12), b.S16(10), b.S16(12), b.S16(10), std::move(pixels));
                break;
            }
            case 0x0106:  // SETPOLYFILLMODE
                player.Winding = b.U16(0) == 2;
                break;
            case 0x02FA:  // CREATEPENINDIRECT: style, width (x, y), colour
                player.CreateInFreeSlot(PenObject(b.U16(0), b.S16(2), b.Colour(6)));
                break;
            case 0x02FC:  // CREATEBRUSHINDIRECT: style, colour, hatch
                player.CreateInFreeSlot(BrushObject(b.U16(0), b.Colour(2), b.U16(6)));
                break;
            case 0x0142: {  // DIBCREATEPATTERNBRUSH: style, usage, the bitmap (a device bitmap with style 3)
                const std::size_t size = b.Rest(4);
                const std::size_t table = PackedDibInfoSize(b, 4, size);
                player.CreateInFreeSlot(b.U16(0) == 3 || b.U16(2) != 0 || table == 0
                                            ? BrushObject(1, 0, 0)
                                            : PatternBrush(b, 4, table, 4 + table, size - table, player));
                break;
            }
            case 0x00F7:  // CREATEPALETTE
            case 0x01F9:  // CREATEPATTERNBRUSH
                // Objects this player does not draw with still take their slot.
                player.CreateInFreeSlot(Object{});
                break;
            case 0x012D:  // SELECTOBJECT
                player.Select(b.U16(0));
                break;
            case 0x01F0:  // DELETEOBJECT
                player.Delete(b.U16(0));
                break;
            case 0x0214:  // MOVETO: y, x
                player.MoveTo(b.S16(2), b.S16(0));
                break;
            case 0x0213:  // LINETO: y, x
                player.LineTo(b.S16(2), b.S16(0));
                break;
            case 0x041B:  // RECTANGLE: bottom, right, top, left
            case 0x0418:  // ELLIPSE
                player.Box(function == 0x0418 ? MetafileShape::Kind::Ellipse : MetafileShape::Kind::Polygon,
                           b.S16(6), b.S16(4), b.S16(2), b.S16(0));
                break;
            case 0x061C: {  // ROUNDRECT: height, width, bottom, right, top, left
                player.Add(MetafileShape::Kind::Polygon,
                           {player.Logical(player.RoundRect(b.S16(10), b.S16(8), b.S16(6), b.S16(4), b.S16(2),
                                                            b.S16(0)))},
                           true);
                break;
            }
            case 0x0817:  // ARC, CHORD, PIE: end y, x, start y, x, bottom, right, top, left
            case 0x0830:
            case 0x081A:
                player.ArcShape(function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2, b.S16(14), b.S16(12),
                                b.S16(10), b.S16(8), b.S16(6), b.S16(4), b.S16(2), b.S16(0));
                break;
            case 0x0324:    // POLYGON: count, points
            case 0x0325: {  // POLYLINE
                const std::size_t count = std::min<std::size_t>(b.U16(0), b.Rest(2) / 4);
                const bool polygon = function == 0x0324;
                player.Add(polygon ? MetafileShape::Kind::Polygon : MetafileShape::Kind::Polyline,
                           {player.Points(count, point(2))}, polygon);
                break;
            }
            case 0x0538: {  // POLYPOLYGON: polygons, counts, points
                const std::size_t polygons = b.U16(0);
                if (!b.Has(2, polygons * 2)) break;
                std::size_t at = 2 + polygons * 2;
                std::vector<std::vector<MetafilePoint>> rings;
                for (std::size_t i = 0; i < polygons; ++i) {
                    const std::size_t count = b.U16(2 + i * 2);
                    if (!b.Has(at, count * 4)) break;
                    rings.push_back(player.Points(count, point(at)));
                    at += count * 4;
                }
                player.Add(MetafileShape::Kind::Polygon, std::move(rings), true);
                break;
            }
            default:
                break;
        }
        return !player.Full;
    });
}

// ---- EMF ------------------------------------------------------------------------------------

struct EmfLayout {
    std::int32_t BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;
    std::int32_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
    std::int32_t DeviceX = 0, DeviceY = 0, MillimetresX = 0, MillimetresY = 0;
    std::size_t Objects = 0;
};

std::optional<EmfLayout> ReadEmfHeader(const std::string& data) {
    const RecordBytes all(data, 0, data.size());
    if (!all.Has(0, 88) || all.U32(0) != 1 || all.U32(40) != kEmfSignature) return std::nullopt;
    const std::uint32_t size = all.U32(4);
    if (size < 88 || size > data.size()) return std::nullopt;
    EmfLayout layout;
    layout.BoundsLeft = all.S32(8), layout.BoundsTop = all.S32(12);
    layout.BoundsRight = all.S32(16), layout.BoundsBottom = all.S32(20);
    layout.FrameLeft = all.S32(24), layout.FrameTop = all.S32(28);
    layout.FrameRight = all.S32(32), layout.FrameBottom = all.S32(36);
    layout.Objects = std::min<std::size_t>(all.U16(56), Metafile::kMaxObjects);
    layout.DeviceX = all.S32(72), layout.DeviceY = all.S32(76);
    layout.MillimetresX = all.S32(80), layout.MillimetresY = all.S32(84);
    return layout;
}

template <class Visit>
void ForEachEmfRecord(const std::string& data, Visit record) {
    std::size_t at = 0;
    while (at + 8 <= data.size()) {
        const RecordBytes head(data, at, data.size());
        const std::uint32_t type = head.U32(0), size = head.U32(4);
        if (size < 8 || size % 4 != 0 || size > data.size() - at) return;
        if (!record(type, RecordBytes(data, at + 8, at + size))) return;
        if (type == 14) return;  // EOF
        at += size;
    }
}

// The picture's rectangle in device pixels: the frame (hundredths of a millimetre) at the
// reference device's resolution, else the bounds.
void EmfPictureRect(const EmfLayout& h, double& left, double& top, double& right, double& bottom) {
    if (h.DeviceX > 0 && h.DeviceY > 0 && h.MillimetresX > 0 && h.MillimetresY > 0 &&
        h.FrameRight > h.FrameLeft && h.FrameBottom > h.FrameTop) {
        const double sx = double(h.DeviceX) / (h.MillimetresX * 100.0);
        const double sy = double(h.DeviceY) / (h.MillimetresY * 100.0);
        left = h.FrameLeft * sx, top = h.FrameTop * sy, right = h.FrameRight * sx,
        bottom = h.FrameBottom * sy;
        return;
    }
    left = h.BoundsLeft, top = h.BoundsTop, right = h.BoundsRight + 1.0, bottom = h.BoundsBottom + 1.0;
}

Object StockObject(std::uint32_t index) {
    Object object;
    switch (index & 0x7FFFFFFFu) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            static constexpr std::uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            object.What = Object::Kind::Brush;
            object.TheBrush.Colour = kGreys[index & 7];
            break;
        }
        case 5:
            object.What = Object::Kind::Brush;
            object.TheBrush.Null = true;
            break;
        case 6:
        case 7:
        case 8:
            object.What = Object::Kind::Pen;
            object.ThePen.Colour = (index & 0xFF) == 6 ? 0xFFFFFF : 0;
            object.ThePen.Null = (index & 0xFF) == 8;
            break;
        default:
            break;
    }
    return object;
}

void PlayEmf(const std::string& data, const EmfLayout& layout, std::int32_t width, std::int32_t height,
             std::vector<MetafileShape>& out) {
    Player player(layout.Objects, out);
    double left, top, right, bottom;
    EmfPictureRect(layout, left, top, right, bottom);
    const double toX = right > left ? width / (right - left) : 1,
                 toY = bottom > top ? height / (bottom - top) : 1;
    // The mapping mode, window and viewport, kept with the drawing state by SaveDC.
    struct Page {
        std::uint32_t MapMode = 1;
        double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1, VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    } page;
    SavedStates<Page> states(player, page);
    // Device pixels per millimetre of the reference device, for the metric and English modes.
    const double perMmX = layout.MillimetresX > 0 && layout.DeviceX > 0 ? double(layout.DeviceX) / layout.MillimetresX
                                                                         : 96 / 25.4;
    const double perMmY = layout.MillimetresY > 0 && layout.DeviceY > 0 ? double(layout.DeviceY) / layout.MillimetresY
                                                                         : 96 / 25.4;
    const auto remap = [&] {
        // Logical to device (the window onto the viewport in the scaled modes, fixed units with y
        // upwards in the metric and English ones), then device to target.
        static constexpr double kMillimetres[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        double sx = 1, sy = 1;
        if (page.MapMode >= 2 && page.MapMode <= 6) {
            sx = kMillimetres[page.MapMode - 2] * perMmX, sy = -kMillimetres[page.MapMode - 2] * perMmY;
        } else if ((page.MapMode == 7 || page.MapMode == 8) && page.WinExtX != 0 && page.WinExtY != 0) {
            sx = page.VpExtX / page.WinExtX, sy = page.VpExtY / page.WinExtY;
        }
        if (page.MapMode == 7) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -s : s, sy = sy < 0 ? -s : s;
        }
        player.ScaleX = sx * toX;
        player.ScaleY = sy * toY;
        player.OffsetX = ((page.VpOrgX - page.WinOrgX * sx) - left) * toX;
        player.OffsetY = ((page.VpOrgY - page.WinOrgY * sy) - top) * toY;
    };
    remap();
    // Regions are given in device pixels.
    const auto deviceBox = [&](double l, double t, double r, double bo) {
        return std::vector<MetafilePoint>{{(l - left) * toX, (t - top) * toY},
                                          {(r - left) * toX, (t - top) * toY},
                                          {(r - left) * toX, (bo - top) * toY},
                                          {(l - left) * toX, (bo - top) * toY}};
    };
    ForEachEmfRecord(data, [&](std::uint32_t type, const RecordBytes& b) {
        const auto points32 = [&b](std::size_t at) {
            return [&b, at](std::size_t i) {
                return MetafilePoint{double(b.S32(at + i * 8)), double(b.S32(at + i * 8 + 4))};
            };
        };
        const auto points16 = [&b](std::size_t at) {
            return [&b, at](std::size_t i) {
                return MetafilePoint{double(b.S16(at + i * 4)), double(b.S16(at + i * 4 + 2))};
            };
        };
        switch (type) {
            case 9:
                page.WinExtX = b.S32(0), page.WinExtY = b.S32(4), remap();
                break;
            case 10:
                page.WinOrgX = b.S32(0), page.WinOrgY = b.S32(4), remap();
                break;
            case 11:
                page.VpExtX = b.S32(0), page.VpExtY = b.S32(4), remap();
                break;
            case 12:
                page.VpOrgX = b.S32(0), page.VpOrgY = b.S32(4), remap();
                break;
            case 17:
                page.MapMode = b.U32(0), remap();
                break;
            case 18:  // SETBKMODE: 1 transparent, 2 opaque
                player.BackOpaque = b.U32(0) != 1;
                break;
            case 25:  // SETBKCOLOR
                player.BackColour = b.Colour(0);
                break;
            case 19:
                player.Winding = b.U32(0) == 2;
                break;
            case 27:
                player.MoveTo(b.S32(0), b.S32(4));
                break;
            case 54:
                player.LineTo(b.S32(0), b.S32(4));
                break;
            case 42:  // ELLIPSE
            case 43:  // RECTANGLE
                player.Box(type == 42 ? MetafileShape::Kind::Ellipse : MetafileShape::Kind::Polygon, b.S32(0),
                           b.S32(4), b.S32(8), b.S32(12));
                break;
            case 3:
            case 4:
            case 86:
            case 87: {  // POLYGON, POLYLINE and their 16-bit forms
                const bool wide = type == 3 || type == 4;
                const std::size_t each = wide ? 8 : 4;
                const std::size_t count = std::min<std::size_t>(b.U32(16), b.Rest(20) / each);
                const bool polygon = type == 3 || type == 86;
                std::vector<MetafilePoint> ring =
                    wide ? player.Points(count, points32(20)) : player.Points(count, points16(20));
                player.Add(polygon ? MetafileShape::Kind::Polygon : MetafileShape::Kind::Polyline,
                           {std::move(ring)}, polygon);
                break;
            }
            case 2:
            case 5:
            case 85:
            case 88: {  // POLYBEZIER, POLYBEZIERTO and their 16-bit forms: bounds, count, points
                const bool wide = type == 2 || type == 5;
                const bool from = type == 5 || type == 88;
                const std::size_t each = wide ? 8 : 4;
                const std::size_t count = std::min<std::size_t>(b.U32(16), b.Rest(20) / each);
                const auto at = [&](std::size_t i) { return wide ? points32(20)(i) : points16(20)(i); };
                if (count == 0 || (!from && count < 4)) break;
                const MetafilePoint start = from ? player.Position() : at(0);
                const std::size_t skip = from ? 0 : 1;
                const std::vector<MetafilePoint> line =
                    player.Bezier(start, count - skip, [&](std::size_t i) { return at(i + skip); });
                if (line.empty()) break;
                player.Add(MetafileShape::Kind::Polyline, {player.Logical(line)}, false);
                if (from) player.MoveTo(line.back().X, line.back().Y);
                break;
            }
            case 6:
            case 89: {  // POLYLINETO, POLYLINETO16: from the current position
                const bool wide = type == 6;
                const std::size_t each = wide ? 8 : 4;
                const std::size_t count = std::min<std::size_t>(b.U32(16), b.Rest(20) / each);
                if (count == 0) break;
                std::vector<MetafilePoint> line{player.Position()};
                for (std::size_t i = 0; i < count; ++i) line.push_back(wide ? points32(20)(i) : points16(20)(i));
                player.Add(MetafileShape::Kind::Polyline, {player.Logical(line)}, false);
                player.MoveTo(line.back().X, line.back().Y);
                break;
            }
            case 44:  // ROUNDRECT: box, corner size
                player.Add(MetafileShape::Kind::Polygon,
                           {player.Logical(player.RoundRect(b.S32(0), b.S32(4), b.S32(8), b.S32(12), b.S32(16),
                                                            b.S32(20)))},
                           true);
                break;
            case 45:  // ARC, CHORD, PIE: box, start, end
            case 46:
            case 47:
                player.ArcShape(type - 45, b.S32(0), b.S32(4), b.S32(8), b.S32(12), b.S32(16), b.S32(20),
                                b.S32(24), b.S32(28));
                break;
            case 55: {  // ARCTO: a line to the arc's start, the arc, and the position at its end
                std::vector<MetafilePoint> line{player.Position()};
                for (const MetafilePoint& p : player.Arc(b.S32(0), b.S32(4), b.S32(8), b.S32(12), b.S32(16),
                                                         b.S32(20), b.S32(24), b.S32(28)))
                    line.push_back(p);
                player.Add(MetafileShape::Kind::Polyline, {player.Logical(line)}, false);
                player.MoveTo(line.back().X, line.back().Y);
                break;
            }
            case 35:    // SETWORLDTRANSFORM: M11, M12, M21, M22, Dx, Dy as floats
            case 36: {  // MODIFYWORLDTRANSFORM: the same and how to combine it
                const Player::Transform given{b.Float(0), b.Float(4), b.Float(8), b.Float(12), b.Float(16), b.Float(20)};
                for (double v : {given.M11, given.M12, given.M21, given.M22, given.Dx, given.Dy})
                    if (!std::isfinite(v)) return !player.Full;
                const std::uint32_t mode = type == 35 ? 4 : b.U32(24);
                if (mode == 1) player.World = Player::Transform{};
                if (mode == 2) player.World = given.Then(player.World);
                if (mode == 3) player.World = player.World.Then(given);
                if (mode == 4) player.World = given;
                break;
            }
            case 30:  // INTERSECTCLIPRECT
            case 29:  // EXCLUDECLIPRECT
                player.ClipRect(type == 30 ? MetafileClip::Op::Intersect : MetafileClip::Op::Exclude, b.S32(0),
                                b.S32(4), b.S32(8), b.S32(12));
                break;
            case 26:  // OFFSETCLIPRGN
                player.OffsetClip(b.S32(0), b.S32(4));
                break;
            case 75: {  // EXTSELECTCLIPRGN: size, mode, the region's header (size, type, count, ...) and boxes
                const std::size_t size = b.U32(0), count = b.U32(16);
                if (size == 0) {
                    // No region with the copy mode is the whole picture again.
                    if (b.U32(4) == 5) player.ResetClip();
                    break;
                }
                if (size < 32 || !b.Has(8, size) || count > (size - 32) / 16 || !player.Spend(count * 4)) break;
                std::vector<std::vector<MetafilePoint>> area;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t at = 40 + i * 16;
                    area.push_back(deviceBox(b.S32(at), b.S32(at + 4), b.S32(at + 8), b.S32(at + 12)));
                }
                player.CombineClip(b.U32(4), std::move(area));
                break;
            }
            case 67:
                player.ClipToPath(b.U32(0));
                break;
            case 33:
                states.Save();
                break;
            case 34:
                if (states.Restore(b.S32(0))) remap();
                break;
            case 82: {  // EXTCREATEFONTINDIRECTW: index, height, width, two angles, weight, italic, ..., face
                Object font = FontObject(b, b.S32(4), b.S32(12), b.S32(20), 24);
                std::u16string face;
                for (std::size_t i = 0; i < 32 && b.U16(32 + i * 2) != 0; ++i) face += char16_t(b.U16(32 + i * 2));
                font.TheFont.Face = Utf16ToUtf8(face);
                player.CreateAt(b.U32(0), font);
                break;
            }
            case 24:  // SETTEXTCOLOR
                player.TextColour = b.Colour(0);
                break;
            case 22:  // SETTEXTALIGN
                player.TextAlign = b.U32(0);
                break;
            case 83:    // EXTTEXTOUTA: bounds, mode, scales, reference, count, offset of the bytes, options, box
            case 84: {  // EXTTEXTOUTW: the same with 16-bit words
                const std::size_t count = b.U32(36), offset = b.U32(40), each = type == 84 ? 2 : 1;
                if (offset < 8 || count > b.Size() / each || !b.Has(offset - 8, count * each)) break;
                std::string text;
                const std::uint32_t charset = player.SelectedFont().Charset, options = b.U32(44);
                if (type == 84) {
                    std::u16string units;
                    for (std::size_t i = 0; i < count; ++i) units += char16_t(b.U16(offset - 8 + i * 2));
                    text = Utf16ToUtf8(units);
                } else {
                    text = EightBitText(b, offset - 8, count, charset);
                }
                // The spacing at its offset, with vertical distances too under option 0x2000.
                const std::size_t offDx = b.U32(64);
                std::vector<double> advances;
                if (offDx >= 8)
                    advances = ReadAdvances(b, offDx - 8, count, true, options & 0x2000, type == 83 ? &b : nullptr,
                                            offset - 8, charset);
                player.TextInBox(b.S32(28), b.S32(32), std::move(text), advances, options, b.S32(48), b.S32(52),
                                 b.S32(56), b.S32(60));
                break;
            }
            case 76:    // BITBLT: bounds, destination box, operation, source, its transform and colour,
            case 77: {  // STRETCHBLT   usage, header and bits (none for the brush operations), source size
                const std::int32_t w = b.S32(24), h = b.S32(28);
                const std::int32_t srcW = type == 77 ? b.S32(92) : w, srcH = type == 77 ? b.S32(96) : h;
                const std::uint32_t offInfo = b.U32(76), infoSize = b.U32(80), offBits = b.U32(84),
                                    bitsSize = b.U32(88);
                std::vector<std::uint32_t> pixels;
                if (infoSize != 0 && offInfo >= 8 && offBits >= 8)
                    pixels = ReadDib(b, offInfo - 8, infoSize, offBits - 8, bitsSize, b.S32(36), b.S32(40), srcW,
                                     srcH, player);
                player.Raster(b.U32(32), b.S32(16), b.S32(20), w, h, srcW, srcH, std::move(pixels));
                break;
            }
            case 56:
            case 92: {  // POLYDRAW, POLYDRAW16: bounds, count, points, then a type byte per point
                const bool wide = type == 56;
                const std::size_t each = wide ? 8 : 4;
                const std::size_t count = std::min<std::size_t>(b.U32(16), b.Rest(20) / (each + 1));
                const std::size_t types = 20 + count * each;
                if (wide)
                    player.PolyDraw(count, points32(20), [&](std::size_t i) { return b.U8(types + i); });
                else
                    player.PolyDraw(count, points16(20), [&](std::size_t i) { return b.U8(types + i); });
                break;
            }
            case 41:  // ANGLEARC: centre, radius, start and sweep angles (floats, degrees)
                player.AngleArc(b.S32(0), b.S32(4), b.U32(8), b.Float(12), b.Float(16));
                break;
            case 81: {  // STRETCHDIBITS: bounds, destination, source, header and bits, usage, operation, size
                const std::uint32_t offInfo = b.U32(40), infoSize = b.U32(44), offBits = b.U32(48),
                                    bitsSize = b.U32(52);
                if (offInfo < 8 || offBits < 8 || b.U32(56) != 0) break;
                std::vector<std::uint32_t> pixels = ReadDib(b, offInfo - 8, infoSize, offBits - 8, bitsSize, b.S32(24),
                                                            b.S32(28), b.S32(32), b.S32(36), player);
                player.Image(b.S32(16), b.S32(20), b.S32(64), b.S32(68), b.S32(32), b.S32(36), std::move(pixels));
                break;
            }
            case 80: {  // SETDIBITSTODEVICE: bounds, destination, source, header and bits, usage, scans
                const std::uint32_t offInfo = b.U32(40), offBits = b.U32(48);
                if (offInfo < 8 || offBits < 8 || b.U32(56) != 0) break;
                std::vector<std::uint32_t> pixels = ReadDib(b, offInfo - 8, b.U32(44), offBits - 8, b.U32(52), b.S32(24),
                                                            b.S32(28), b.S32(32), b.S32(36), player);
                player.Image(b.S32(16), b.S32(20), b.S32(32), b.S32(36), b.S32(32), b.S32(36), std::move(pixels));
                break;
            }
            case 114: {  // ALPHABLEND: as STRETCHBLT, with the blend (constant alpha, per-pixel alpha)
                         // where the raster operation stands
                const std::int32_t srcW = b.S32(92), srcH = b.S32(96);
                const std::uint32_t offInfo = b.U32(76), offBits = b.U32(84), constant = b.U8(34);
                if (offInfo < 8 || offBits < 8 || b.U32(72) != 0) break;
                std::vector<std::uint32_t> pixels = ReadDib(b, offInfo - 8, b.U32(80), offBits - 8, b.U32(88), b.S32(36),
                                                            b.S32(40), srcW, srcH, player, b.U8(35) == 1);
                for (std::uint32_t& pixel : pixels) pixel = ((pixel >> 24) * constant / 255) << 24 | (pixel & 0xFFFFFF);
                player.Image(b.S32(16), b.S32(20), b.S32(24), b.S32(28), srcW, srcH, std::move(pixels));
                break;
            }
            case 118: {  // GRADIENTFILL: bounds, vertices, pieces, mode, vertices (x, y, 16-bit red, green,
                         // blue, alpha), pieces (two corners of a rectangle or three of a triangle)
                const std::size_t vertices = b.U32(16), pieces = b.U32(20), mode = b.U32(24);
                if (mode > 2 || vertices > b.Size() / 16 || !b.Has(28, vertices * 16)) break;
                const std::size_t each = mode == 2 ? 12 : 8, at = 28 + vertices * 16;
                const auto corner = [&](std::size_t i) { return MetafilePoint{double(b.S32(28 + i * 16)), double(b.S32(32 + i * 16))}; };
                const auto colour = [&](std::size_t i) {
                    return (b.U16(36 + i * 16) >> 8) << 16 | (b.U16(38 + i * 16) >> 8) << 8 | b.U16(40 + i * 16) >> 8;
                };
                for (std::size_t piece = 0; piece < pieces && b.Has(at + piece * each, each) && !player.Full; ++piece) {
                    std::size_t index[3];
                    for (std::size_t k = 0; k < each / 4; ++k) index[k] = b.U32(at + piece * each + k * 4);
                    if (index[0] >= vertices || index[1] >= vertices || (mode == 2 && index[2] >= vertices)) continue;
                    if (mode == 2) {
                        player.GradientTriangle({corner(index[0]), corner(index[1]), corner(index[2])},
                                                {colour(index[0]), colour(index[1]), colour(index[2])}, width, height);
                        continue;
                    }
                    // A rectangle is two triangles whose colours change only across (mode 0) or down (mode 1).
                    const MetafilePoint a = corner(index[0]), d = corner(index[1]);
                    const MetafilePoint topRight{d.X, a.Y}, bottomLeft{a.X, d.Y};
                    const std::uint32_t from = colour(index[0]), to = colour(index[1]);
                    const std::uint32_t atTopRight = mode == 0 ? to : from, atBottomLeft = mode == 0 ? from : to;
                    player.GradientTriangle({a, topRight, d}, {from, atTopRight, to}, width, height);
                    player.GradientTriangle({a, d, bottomLeft}, {from, to, atBottomLeft}, width, height);
                }
                break;
            }
            case 59:
                player.BeginPath();
                break;
            case 60:
                player.EndPath();
                break;
            case 61:
                player.CloseFigure();
                break;
            case 68:
                player.AbortPath();
                break;
            case 62:  // FILLPATH, STROKEANDFILLPATH, STROKEPATH
            case 63:
            case 64:
                player.DrawPath(type != 62, type != 64);
                break;
            case 57:  // SETARCDIRECTION
                player.ClockwiseArcs = b.U32(0) == 2;
                break;
            case 7:
            case 8:
            case 90:
            case 91: {  // POLYPOLYLINE, POLYPOLYGON and their 16-bit forms: bounds, figures, total, counts, points
                const bool wide = type == 7 || type == 8, lines = type == 7 || type == 90;
                const std::size_t each = wide ? 8 : 4;
                const std::size_t polygons = b.U32(16);
                if (!b.Has(24, polygons * 4)) break;
                std::size_t at = 24 + polygons * 4;
                std::vector<std::vector<MetafilePoint>> rings;
                for (std::size_t i = 0; i < polygons; ++i) {
                    const std::size_t count = b.U32(24 + i * 4);
                    if (count > b.Size() / each || !b.Has(at, count * each)) break;
                    rings.push_back(wide ? player.Points(count, points32(at))
                                         : player.Points(count, points16(at)));
                    at += count * each;
                }
                if (!lines) {
                    player.Add(MetafileShape::Kind::Polygon, std::move(rings), true);
                    break;
                }
                for (std::vector<MetafilePoint>& ring : rings)
                    player.Add(MetafileShape::Kind::Polyline, {std::move(ring)}, false);
                break;
            }
            case 38:  // CREATEPEN: index, style, width (x, y), colour
                player.CreateAt(b.U32(0), PenObject(b.U32(4), b.S32(8), b.Colour(16)));
                break;
            case 95: {  // EXTCREATEPEN: index, four bitmap fields, style, width, brush style, colour,
                        // hatch, the count of the style's own lengths and the lengths
                Object pen = PenObject(b.U32(20), b.U32(24), b.Colour(32));
                // A pen whose brush is none draws nothing either.
                pen.ThePen.Null = pen.ThePen.Null || b.U32(28) == 1;
                const std::size_t lengths = std::min<std::size_t>(b.U32(40), 16);
                for (std::size_t i = 0; i < lengths && b.Has(44 + i * 4, 4); ++i)
                    pen.ThePen.Lengths.push_back(b.U32(44 + i * 4));
                player.CreateAt(b.U32(0), pen);
                break;
            }
            case 94:  // CREATEDIBPATTERNBRUSHPT: index, usage, header and bits
                if (b.U32(4) == 0 && b.U32(8) >= 8 && b.U32(16) >= 8)
                    player.CreateAt(b.U32(0), PatternBrush(b, b.U32(8) - 8, b.U32(12), b.U32(16) - 8, b.U32(20), player));
                break;
            case 39:  // CREATEBRUSHINDIRECT: index, style, colour, hatch
                player.CreateAt(b.U32(0), BrushObject(b.U32(4), b.Colour(8), b.U32(12)));
                break;
            case 37: {  // SELECTOBJECT
                const std::uint32_t index = b.U32(0);
                if (index & 0x80000000u)
                    player.Select(StockObject(index));
                else
                    player.Select(index);
                break;
            }
            case 40:
                player.Delete(b.U32(0));
                break;
            default:
                break;
        }
        return !player.Full;
    });
}

std::int32_t ClampSize(double v) {
    if (!(v > 0)) return 0;
    return static_cast<std::int32_t>(std::min(std::lround(v), long{Metafile::kMaxSize}));
}

}  // namespace

bool Metafile::Load(const std::string& bytes) {
    *this = Metafile();
    std::vector<std::uint32_t> palette;
    if (const std::optional<EmfLayout> emf = ReadEmfHeader(bytes)) {
        double left, top, right, bottom;
        EmfPictureRect(*emf, left, top, right, bottom);
        // The frame in hundredths of a millimetre at 96 pixels per inch.
        const bool frame = emf->FrameRight > emf->FrameLeft && emf->FrameBottom > emf->FrameTop;
        width_ = frame ? ClampSize((static_cast<double>(emf->FrameRight) - emf->FrameLeft) * 96.0 / 2540.0)
                       : ClampSize(right - left);
        height_ = frame ? ClampSize((static_cast<double>(emf->FrameBottom) - emf->FrameTop) * 96.0 / 2540.0)
                        : ClampSize(bottom - top);
        ForEachEmfRecord(bytes, [&](std::uint32_t type, const RecordBytes& b) {
            if (type == 49) ReadPaletteEntries(b, 8, b.U16(6), palette);  // CREATEPALETTE
            if (type == 14)
                ReadPaletteEntries(b, b.U32(4) >= 8 ? b.U32(4) - 8 : b.Size(), b.U32(0), palette);  // EOF
            return true;
        });
        enhanced_ = true;
    } else if (const std::optional<WmfLayout> wmf = ReadWmfHeader(bytes)) {
        if (wmf->Placeable && wmf->Inch > 0) {
            width_ = ClampSize(std::abs(wmf->BoxRight - wmf->BoxLeft) * 96.0 / wmf->Inch);
            height_ = ClampSize(std::abs(wmf->BoxBottom - wmf->BoxTop) * 96.0 / wmf->Inch);
        }
        ForEachWmfRecord(bytes, wmf->RecordsAt, [&](std::uint32_t function, const RecordBytes& b) {
            if (function == 0x00F7) ReadPaletteEntries(b, 4, b.U16(2), palette);
            if (function == 0x020C && !wmf->Placeable && width_ == 0) {
                width_ = ClampSize(std::abs(b.S16(2)));
                height_ = ClampSize(std::abs(b.S16(0)));
            }
            return true;
        });
    } else {
        return false;
    }
    bytes_ = bytes;
    palette_ = std::move(palette);
    return true;
}

std::vector<MetafileShape> Metafile::Play(std::int32_t width, std::int32_t height) const {
    std::vector<MetafileShape> shapes;
    if (width <= 0 || height <= 0) return shapes;
    if (enhanced_) {
        if (const std::optional<EmfLayout> emf = ReadEmfHeader(bytes_))
            PlayEmf(bytes_, *emf, width, height, shapes);
    } else if (const std::optional<WmfLayout> wmf = ReadWmfHeader(bytes_)) {
        WmfLayout layout = *wmf;
        if (!layout.Placeable) {
            // Without a bounding box the picture is its window, as the file sets it.
            layout.BoxRight = width_;
            layout.BoxBottom = height_;
        }
        PlayWmf(bytes_, layout, width, height, shapes);
    }
    return shapes;
}

}  // namespace tallisk::platform
