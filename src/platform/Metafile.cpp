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

private:
    const std::string& data_;
    std::size_t begin_;
    std::size_t end_;
};

struct Pen {
    bool Null = false;
    std::uint32_t Colour = 0;
    double Width = 0;  // logical units; 0 is one pixel
};
struct Brush {
    bool Null = false;
    std::uint32_t Colour = 0xFFFFFF;
};
struct Font {
    std::string Face;
    double Height = 0;  // logical units
    int Weight = 400;
    bool Italic = false;
};
struct Object {
    enum class Kind { None, Pen, Brush, Font } What = Kind::None;
    Pen ThePen;
    Brush TheBrush;
    Font TheFont;
};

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

    // Clipping (EMF): each clip narrows the one in force; SaveDC and RestoreDC keep and bring
    // back the clip with the pen, brush, font, text colour and alignment, fill mode, arc direction
    // and world transform.
    void IntersectClip(std::vector<std::vector<MetafilePoint>> area) {
        auto clip = std::make_shared<MetafileClip>(clip_ ? *clip_ : MetafileClip{});
        clip->Areas.push_back(std::move(area));
        clip_ = std::move(clip);
    }
    void ResetClip() { clip_.reset(); }
    // SELECTCLIPPATH: the path replaces the clip (copy) or narrows it (and).
    void ClipToPath(std::uint32_t mode) {
        recording_ = false;
        std::vector<std::vector<MetafilePoint>> area;
        for (Figure& figure : path_) area.push_back(std::move(figure.Points));
        path_.clear();
        if (mode == 5) ResetClip();
        if (mode == 1 || mode == 5) IntersectClip(std::move(area));
    }
    void SaveState() {
        if (saved_.size() < Metafile::kMaxObjects) saved_.push_back({pen_, brush_, font_, TextColour, TextAlign, Winding, ClockwiseArcs, World, clip_});
    }
    // `which` below 0 counts back from the last saved state; above 0 is the state's number.
    void RestoreState(std::int32_t which) {
        const std::int64_t index = which < 0 ? std::int64_t(saved_.size()) + which : std::int64_t(which) - 1;
        if (index < 0 || index >= std::int64_t(saved_.size())) return;
        const Saved& state = saved_[static_cast<std::size_t>(index)];
        pen_ = state.ThePen, brush_ = state.TheBrush, font_ = state.TheFont, Winding = state.Winding;
        TextColour = state.TextColour, TextAlign = state.TextAlign;
        ClockwiseArcs = state.ClockwiseArcs, World = state.World, clip_ = state.Clip;
        saved_.resize(static_cast<std::size_t>(index));
    }

    // Text at (x, y) in logical units with the selected font, the text colour and alignment.
    std::uint32_t TextColour = 0;
    std::uint32_t TextAlign = 0;
    void Text(double x, double y, std::string text) {
        if (Full || text.empty() || recording_) return;
        if (out_.size() >= Metafile::kMaxShapes || !Spend(1)) {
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
        shape.PenColour = TextColour;
        shape.AlignX = (TextAlign & 6) == 6 ? 1 : (TextAlign & 6) == 2 ? 2 : 0;
        shape.AlignY = (TextAlign & 24) == 24 ? 1 : (TextAlign & 8) ? 2 : 0;
        shape.Clip = clip_;
        out_.push_back(std::move(shape));
    }

    // A picture stretched onto the logical box (x, y)-(x + w, y + h).
    void Image(double x, double y, double w, double h, std::int32_t width, std::int32_t height,
               std::vector<std::uint32_t> pixels) {
        if (Full || recording_ || pixels.empty()) return;
        if (out_.size() >= Metafile::kMaxShapes) {
            Full = true;
            return;
        }
        MetafileShape shape;
        shape.What = MetafileShape::Kind::Image;
        shape.Rings = {{Map(x, y), Map(x + w, y + h)}};
        shape.ImageWidth = width;
        shape.ImageHeight = height;
        shape.Pixels = std::move(pixels);
        shape.Clip = clip_;
        out_.push_back(std::move(shape));
    }
    // Pixels count against the same cap as points.
    bool SpendPixels(std::size_t count) { return Spend(count); }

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
        shape.Fill = filled && !brush_.Null;
        shape.FillColour = brush_.Colour;
        shape.Clip = clip_;
        if (!shape.Stroke && !shape.Fill) return;
        out_.push_back(std::move(shape));
    }

private:
    static constexpr std::size_t kCurveSteps = 16;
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
        bool Winding;
        bool ClockwiseArcs;
        Transform World;
        std::shared_ptr<const MetafileClip> Clip;
    };
    std::vector<Saved> saved_;
    bool Spend(std::size_t count) {
        if (count > Metafile::kMaxPoints - points_) {
            Full = true;
            return false;
        }
        points_ += count;
        return true;
    }

    std::vector<std::optional<Object>> objects_;
    std::vector<MetafileShape>& out_;
    Pen pen_;
    Brush brush_;
    Font font_;
    MetafilePoint position_;
    std::size_t points_ = 0;
};

// The part (x, y, w, h) of a device-independent bitmap: its header at `info` (`infoSize` bytes) and
// its rows at `bits` (`bitsSize` bytes), in the record.  Uncompressed 1, 4, 8, 24 and 32-bit
// pictures are read; others, and parts outside the picture, give nothing.
std::vector<std::uint32_t> ReadDib(const RecordBytes& b, std::size_t info, std::size_t infoSize, std::size_t bits,
                                   std::size_t bitsSize, std::int64_t x, std::int64_t y, std::int64_t w,
                                   std::int64_t h, Player& player) {
    if (!b.Has(info, infoSize) || !b.Has(bits, bitsSize) || infoSize < 40) return {};
    const std::uint32_t headerSize = b.U32(info);
    const std::int64_t width = b.S32(info + 4), signedHeight = b.S32(info + 8);
    const std::uint32_t depth = b.U16(info + 14), compression = b.U32(info + 16), used = b.U32(info + 32);
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (headerSize < 40 || headerSize > infoSize || width <= 0 || height <= 0 || width > Metafile::kMaxSize ||
        height > Metafile::kMaxSize || compression != 0 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32))
        return {};
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) return {};
    const std::size_t stride = static_cast<std::size_t>((width * depth + 31) / 32 * 4);
    if (stride > bitsSize / static_cast<std::size_t>(height)) return {};
    std::vector<std::uint32_t> colours;
    if (depth <= 8) {
        const std::size_t entries = used != 0 && used < (1u << depth) ? used : (1u << depth);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t at = info + headerSize + i * 4;
            colours.push_back(at + 4 <= info + infoSize ? (b.U8(at + 2) << 16 | b.U8(at + 1) << 8 | b.U8(at)) : 0);
        }
    }
    if (!player.SpendPixels(static_cast<std::size_t>(w * h))) return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w * h));
    for (std::int64_t row = y; row < y + h; ++row) {
        // Rows are stored from the bottom unless the height is negative.
        const std::size_t stored = static_cast<std::size_t>(signedHeight > 0 ? height - 1 - row : row);
        const std::size_t line = bits + stored * stride;
        for (std::int64_t column = x; column < x + w; ++column) {
            const std::size_t c = static_cast<std::size_t>(column);
            std::uint32_t rgb = 0;
            if (depth == 24 || depth == 32) {
                const std::size_t at = line + c * (depth / 8);
                rgb = b.U8(at + 2) << 16 | b.U8(at + 1) << 8 | b.U8(at);
            } else {
                const std::size_t bit = c * depth;
                const std::uint32_t index = (b.U8(line + bit / 8) >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                rgb = index < colours.size() ? colours[index] : 0;
            }
            pixels.push_back(0xFF000000u | rgb);
        }
    }
    return pixels;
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

void PlayWmf(const std::string& data, const WmfLayout& layout, std::int32_t width, std::int32_t height,
             std::vector<MetafileShape>& out) {
    Player player(layout.Objects, out);
    double orgX = layout.BoxLeft, orgY = layout.BoxTop;
    double extX = layout.BoxRight - layout.BoxLeft, extY = layout.BoxBottom - layout.BoxTop;
    const auto remap = [&] {
        player.ScaleX = extX != 0 ? width / extX : 1;
        player.ScaleY = extY != 0 ? height / extY : 1;
        player.OffsetX = -orgX * player.ScaleX;
        player.OffsetY = -orgY * player.ScaleY;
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
                orgY = b.S16(0), orgX = b.S16(2);
                remap();
                break;
            case 0x020C:  // SETWINDOWEXT: y, x
                extY = b.S16(0), extX = b.S16(2);
                remap();
                break;
            case 0x0106:  // SETPOLYFILLMODE
                player.Winding = b.U16(0) == 2;
                break;
            case 0x02FA: {  // CREATEPENINDIRECT: style, width (x, y), colour
                Object pen;
                pen.What = Object::Kind::Pen;
                pen.ThePen.Null = (b.U16(0) & 0x0F) == 5;
                pen.ThePen.Width = b.S16(2);
                pen.ThePen.Colour = b.Colour(6);
                player.CreateInFreeSlot(pen);
                break;
            }
            case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
                Object brush;
                brush.What = Object::Kind::Brush;
                brush.TheBrush.Null = b.U16(0) == 1;
                brush.TheBrush.Colour = b.Colour(2);
                player.CreateInFreeSlot(brush);
                break;
            }
            case 0x00F7:  // CREATEPALETTE
            case 0x02FB:  // CREATEFONTINDIRECT
            case 0x01F9:  // CREATEPATTERNBRUSH
            case 0x0142:  // DIBCREATEPATTERNBRUSH
            case 0x06FF:  // CREATEREGION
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
                const std::size_t count =
                    std::min<std::size_t>(b.U16(0), (b.Size() - std::min<std::size_t>(b.Size(), 2)) / 4);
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
    std::uint32_t mapMode = 1;
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1, vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    const auto remap = [&] {
        // Logical to device (the window onto the viewport in the scaled modes), then device to target.
        double sx = 1, sy = 1;
        if ((mapMode == 7 || mapMode == 8) && winExtX != 0 && winExtY != 0)
            sx = vpExtX / winExtX, sy = vpExtY / winExtY;
        if (mapMode == 7) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -s : s, sy = sy < 0 ? -s : s;
        }
        player.ScaleX = sx * toX;
        player.ScaleY = sy * toY;
        player.OffsetX = ((vpOrgX - winOrgX * sx) - left) * toX;
        player.OffsetY = ((vpOrgY - winOrgY * sy) - top) * toY;
    };
    remap();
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
                winExtX = b.S32(0), winExtY = b.S32(4), remap();
                break;
            case 10:
                winOrgX = b.S32(0), winOrgY = b.S32(4), remap();
                break;
            case 11:
                vpExtX = b.S32(0), vpExtY = b.S32(4), remap();
                break;
            case 12:
                vpOrgX = b.S32(0), vpOrgY = b.S32(4), remap();
                break;
            case 17:
                mapMode = b.U32(0), remap();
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
                const std::size_t count =
                    std::min<std::size_t>(b.U32(16), (b.Size() - std::min<std::size_t>(b.Size(), 20)) / each);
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
                const std::size_t count =
                    std::min<std::size_t>(b.U32(16), (b.Size() - std::min<std::size_t>(b.Size(), 20)) / each);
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
                const std::size_t count =
                    std::min<std::size_t>(b.U32(16), (b.Size() - std::min<std::size_t>(b.Size(), 20)) / each);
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
            case 30: {  // INTERSECTCLIPRECT
                const double l = b.S32(0), t = b.S32(4), r = b.S32(8), bo = b.S32(12);
                player.IntersectClip({player.Logical({{l, t}, {r, t}, {r, bo}, {l, bo}})});
                break;
            }
            case 75:  // EXTSELECTCLIPREGION: no region with the copy mode is the whole picture again
                if (b.U32(0) == 0 && b.U32(4) == 5) player.ResetClip();
                break;
            case 67:
                player.ClipToPath(b.U32(0));
                break;
            case 33:
                player.SaveState();
                break;
            case 34:
                player.RestoreState(b.S32(0));
                break;
            case 82: {  // EXTCREATEFONTINDIRECTW: index, height, width, two angles, weight, italic, ..., face
                Object font;
                font.What = Object::Kind::Font;
                font.TheFont.Height = b.S32(4);
                font.TheFont.Weight = b.S32(20) > 0 ? int(std::min<std::int32_t>(b.S32(20), 1000)) : 400;
                font.TheFont.Italic = b.U8(24) != 0;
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
            case 84: {  // EXTTEXTOUTW: bounds, mode, scales, reference, count, offset of the words, ...
                const std::size_t count = b.U32(36), offset = b.U32(40);
                if (offset < 8 || count > b.Size() / 2 || !b.Has(offset - 8, count * 2)) break;
                std::u16string units;
                for (std::size_t i = 0; i < count; ++i) units += char16_t(b.U16(offset - 8 + i * 2));
                player.Text(b.S32(28), b.S32(32), Utf16ToUtf8(units));
                break;
            }
            case 81: {  // STRETCHDIBITS: bounds, destination, source, header and bits, usage, operation, size
                const std::uint32_t offInfo = b.U32(40), infoSize = b.U32(44), offBits = b.U32(48),
                                    bitsSize = b.U32(52);
                if (offInfo < 8 || offBits < 8 || b.U32(56) != 0) break;
                std::vector<std::uint32_t> pixels = ReadDib(b, offInfo - 8, infoSize, offBits - 8, bitsSize, b.S32(24),
                                                            b.S32(28), b.S32(32), b.S32(36), player);
                player.Image(b.S32(16), b.S32(20), b.S32(64), b.S32(68), b.S32(32), b.S32(36), std::move(pixels));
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
            case 8:
            case 91: {  // POLYPOLYGON, POLYPOLYGON16: bounds, polygons, total, counts, points
                const bool wide = type == 8;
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
                player.Add(MetafileShape::Kind::Polygon, std::move(rings), true);
                break;
            }
            case 38: {  // CREATEPEN: index, style, width (x, y), colour
                Object pen;
                pen.What = Object::Kind::Pen;
                pen.ThePen.Null = (b.U32(4) & 0x0F) == 5;
                pen.ThePen.Width = b.S32(8);
                pen.ThePen.Colour = b.Colour(16);
                player.CreateAt(b.U32(0), pen);
                break;
            }
            case 95: {  // EXTCREATEPEN: index, four bitmap fields, style, width, brush style, colour
                Object pen;
                pen.What = Object::Kind::Pen;
                pen.ThePen.Null = (b.U32(20) & 0x0F) == 5 || b.U32(28) == 1;
                pen.ThePen.Width = b.U32(24);
                pen.ThePen.Colour = b.Colour(32);
                player.CreateAt(b.U32(0), pen);
                break;
            }
            case 39: {  // CREATEBRUSHINDIRECT: index, style, colour, hatch
                Object brush;
                brush.What = Object::Kind::Brush;
                brush.TheBrush.Null = b.U32(4) == 1;
                brush.TheBrush.Colour = b.Colour(8);
                player.CreateAt(b.U32(0), brush);
                break;
            }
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
