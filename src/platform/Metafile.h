#pragma once
// Windows metafiles (WMF, with or without the placeable header, and EMF) as boards carry them.
// The reader turns the records into a list of shapes in the pixels of a target picture; a drawing
// service paints the list.  The bytes come from outside: every record is checked against what is
// left, and the shapes and points one file may produce are capped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

struct MetafilePoint {
    double X = 0;
    double Y = 0;
};

// Where shapes may paint: a chain of steps, each combining an area (a set of rings filled
// even-odd) with the clip before it, or moving that clip.  Before the first step the whole picture
// is open.  Shapes drawn under the same clip share its last step.
struct MetafileClip {
    enum class Op { Intersect, Unite, Xor, Exclude, Move };
    std::shared_ptr<const MetafileClip> Before;
    // The steps of the chain up to this one.
    std::size_t Depth = 1;
    Op How = Op::Intersect;
    std::vector<std::vector<MetafilePoint>> Rings;
    double Dx = 0, Dy = 0;  // Move: by how many target pixels
};

// The tile of a pattern brush: 0xAARRGGBB pixels, rows from the top.
struct MetafilePattern {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// One thing to paint, in target pixels.  Colours are 0x00RRGGBB.
struct MetafileShape {
    enum class Kind { Polygon, Polyline, Ellipse, Text, Image };
    Kind What = Kind::Polygon;
    // Polygons: one ring per sub-polygon; polylines: one ring; ellipses: the two corners of the box.
    std::vector<std::vector<MetafilePoint>> Rings;
    // Polygons: the winding fill rule instead of alternate (even-odd).
    bool Winding = false;
    bool Stroke = false;
    std::uint32_t PenColour = 0;
    double PenWidth = 1;
    // A dashed pen: lengths in target pixels (none below one), on and off in turn; empty for a
    // solid line.
    std::vector<double> Dashes;
    bool Fill = false;
    std::uint32_t FillColour = 0;
    // A hatched brush: 0 horizontal, 1 vertical, 2 down to the right, 3 up to the right, 4 cross,
    // 5 diagonal cross lines, 8 pixels apart, in the fill colour; -1 for a solid fill.
    int Hatch = -1;
    // A pattern brush: its tile repeats from the picture's corner in place of the fill colour.
    std::shared_ptr<const MetafilePattern> Pattern;
    // The background the gaps of dashes and hatches and the cells of text are painted in, when
    // opaque (else they let through what is under them).
    bool Opaque = false;
    std::uint32_t BackColour = 0xFFFFFF;
    // Text: the words (UTF-8) in the pen colour, their reference point as the only ring's point,
    // the font's face, height in pixels (the em when negative, the cell when positive), weight
    // (400 normal, 700 bold), slant, and where the reference point lies: 0 left, 1 centre, 2
    // right; 0 top, 1 baseline, 2 bottom.  The line of text is turned by `Angle` degrees
    // counter-clockwise about the reference point.
    std::string Text;
    std::string Face;
    double FontHeight = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    double Angle = 0;
    // How far each character (UTF-16 unit) moves the next along the line, in target pixels, as the
    // file spaced them; empty for the font's own spacing.
    std::vector<double> Advances;
    int AlignX = 0;
    int AlignY = 0;
    // Images: 0xAARRGGBB pixels (not premultiplied: opaque but where a compressed bitmap skips
    // pixels or a blended one is see-through), rows from the top, stretched onto the box of the
    // only ring's two corners.
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::vector<std::uint32_t> Pixels;
    // Null when the shape may paint anywhere; shared by the shapes drawn under the same clip.
    std::shared_ptr<const MetafileClip> Clip;
};

class Metafile {
public:
    // Caps on what one file may produce; larger files fail to load.
    static constexpr std::size_t kMaxShapes = 200000;
    static constexpr std::size_t kMaxPoints = 4000000;
    static constexpr std::size_t kMaxObjects = 65535;
    static constexpr std::int32_t kMaxSize = 100000;
    // Steps of one clip (the painter combines each with the ones before): files clip afresh or
    // restore a saved clip long before this.
    static constexpr std::size_t kMaxClipSteps = 256;

    // Reads the bytes; false when they are no metafile this reader knows or break its caps.
    bool Load(const std::string& bytes);
    bool Empty() const { return bytes_.empty(); }
    // The bytes as loaded, to be kept with the board.
    const std::string& Bytes() const { return bytes_; }
    bool Enhanced() const { return enhanced_; }
    // The picture's own size in screen pixels (96 per inch).
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The entries of the palettes the file creates, 0x00RRGGBB, at most 256.
    const std::vector<std::uint32_t>& Palette() const { return palette_; }
    // The shapes of the whole picture stretched to width x height pixels.
    std::vector<MetafileShape> Play(std::int32_t width, std::int32_t height) const;

private:
    std::string bytes_;
    bool enhanced_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> palette_;
};

class MetafileServiceNone;
// The window system's side of metafiles: painting shapes and the clipboard's vector picture.
// Start-up installs the window system's implementation; without it nothing paints and the
// clipboard has no metafile.
class MetafileService {
public:
    using None = MetafileServiceNone;
    virtual ~MetafileService() = default;
    // Paints shapes onto a 32-bit bitmap (blue, green, red, alpha bytes, not premultiplied) with
    // anti-aliasing, over what is there.  False when nothing can paint here.
    virtual bool Paint(Bitmap& /*target*/, const std::vector<MetafileShape>& /*shapes*/) = 0;
    // The clipboard's vector picture as WMF or EMF bytes; empty when it offers none.
    virtual std::string ClipboardMetafile() = 0;
};

// MetafileService's quiet answer: does nothing and answers "none".
class MetafileServiceNone : public MetafileService {
public:
    bool Paint(Bitmap& /*target*/, const std::vector<MetafileShape>& /*shapes*/) override { return false; }
    std::string ClipboardMetafile() override { return {}; }
};

inline MetafileService& CurrentMetafileService() { return SlotOf<MetafileService>().Get(); }

}  // namespace tallisk::platform
