// The built-in icons, drawn with a handful of pixel primitives on a white 32 × 32 sheet.  White is
// the background every icon keeps at its edges: the keyed copies turn it transparent.
#include "imaging/ShareIconArt.h"

#include <array>
#include <cmath>
#include <numbers>

#include "imaging/ArtCanvas.h"

namespace tallisk {
namespace {

constexpr int N = ShareIconArtSize;
// The coordinates below are written for a 32-pixel sheet, so a canvas of another size must stop
// the build.
static_assert(N == art::N);

// Paint in this value cannot be told from the background afterwards, inside a shape as much as at
// the edges.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kDark = 0x404040;
constexpr std::uint32_t kGrey = 0x808080;
// The sound and MIDI parts recolour exactly this grey and black while they animate.
constexpr std::uint32_t kLight = 0xC6C6C6;
constexpr std::uint32_t kRed = 0xE03030;
constexpr std::uint32_t kGreen = 0x30A040;
constexpr std::uint32_t kBoardGreen = 0x205830;
constexpr std::uint32_t kBlue = 0x3060D0;
constexpr std::uint32_t kSky = 0x90C8F0;
constexpr std::uint32_t kYellow = 0xF0C820;
constexpr std::uint32_t kOrange = 0xF08020;
constexpr std::uint32_t kBrown = 0x905828;
constexpr std::uint32_t kPink = 0xF0A0B0;

using art::Canvas;
using art::Point;

// Shared pieces.

void Sheet(Canvas& c) {
    // Fill first, outline second: the same points serve both, and the fill would otherwise cover
    // the inner side of the line. The other filled shapes keep this order too.
    c.Polygon({{6, 2}, {20, 2}, {26, 8}, {26, 29}, {6, 29}}, kWhite);
    c.Outline({{6, 2}, {20, 2}, {26, 8}, {26, 29}, {6, 29}}, kDark);
    c.Lines({{20, 2}, {20, 8}, {26, 8}}, kDark);
}

void Folder(Canvas& c) {
    c.Polygon({{2, 8}, {11, 8}, {13, 11}, {29, 11}, {29, 27}, {2, 27}}, kYellow);
    c.Outline({{2, 8}, {11, 8}, {13, 11}, {29, 11}, {29, 27}, {2, 27}}, kBrown);
}

// Both sound icons draw this same piece, so the speaker stays put when a part changes between
// stopped and playing.
void Speaker(Canvas& c) {
    c.Box(4, 13, 7, 19, kBlack);
    c.Polygon({{7, 13}, {13, 7}, {13, 26}, {7, 19}}, kBlack);
}

void Keyboard(Canvas& c) {
    c.FramedBox(2, 8, 29, 27, kLight, kBlack);
    c.FramedBox(3, 14, 28, 26, kWhite, kBlack);
    // Dividers between the white keys stand at x = 6, 10, 14, 18, 22 and 26.
    for (int x = 6; x < 28; x += 4) c.Box(x, 15, x, 25, kBlack);
    // Each black key is three pixels wide and starts one pixel left of a divider, so 5 to 7
    // straddles 6. The divider at 14 gets none, which parts the keys into a group of two and a
    // group of three.
    for (int x : {5, 9, 17, 21, 25}) c.Box(x, 15, x + 2, 21, kBlack);
}

// (x, y) is the centre of the head; the stem rises 8 pixels from it, so y must be at least 8 to
// stay on the sheet.
void Note(Canvas& c, int x, int y) {
    c.Disc(x, y, 2.3, kBlack);
    c.Box(x + 2, y - 8, x + 2, y, kBlack);
    c.Line(x + 2, y - 8, x + 5, y - 5, kBlack);
}

// (x, y) is the top left corner. With its stand the piece takes 12 × 12 pixels, up to x + 11 and y
// + 11, so neither coordinate may exceed 20.
void Monitor(Canvas& c, int x, int y) {
    c.FramedBox(x, y, x + 11, y + 8, kSky, kDark);
    c.Box(x + 5, y + 9, x + 6, y + 10, kDark);
    c.Box(x + 3, y + 11, x + 8, y + 11, kDark);
}

// The pointer pictures put the pointer's point at (8, 8), where the pointer part shows the pointer.
void Arrow(Canvas& c) {
    // The first point is the pointer's tip. Moving it would shift the picture against the spot it
    // points at; the pen, eraser and scissors below start from the same point.
    c.Polygon({{8, 8}, {8, 26}, {12, 22}, {15, 29}, {18, 28}, {15, 21}, {21, 21}}, kWhite);
    c.Outline({{8, 8}, {8, 26}, {12, 22}, {15, 29}, {18, 28}, {15, 21}, {21, 21}}, kBlack);
}

void Pen(Canvas& c) {
    c.Polygon({{8, 8}, {14, 10}, {27, 23}, {23, 27}, {10, 14}}, kBlue);
    c.Outline({{8, 8}, {14, 10}, {27, 23}, {23, 27}, {10, 14}}, kBlack);
    // The tip is blackened last, over the blue body that already fills this corner.
    c.Polygon({{8, 8}, {12, 9}, {9, 12}}, kBlack);
}

// Icons by index.

void Board(Canvas& c) {
    c.FramedBox(2, 4, 29, 23, kBoardGreen, kBrown);
    // A second frame one pixel further in makes the border two pixels thick.
    c.Frame(3, 5, 28, 22, kBrown);
    c.Lines({{7, 17}, {11, 10}, {14, 15}, {18, 9}, {23, 16}}, kWhite);
    c.Lines({{8, 24}, {5, 29}}, kBrown, 2);
    c.Lines({{23, 24}, {26, 29}}, kBrown, 2);
}

void Picture(Canvas& c) {
    c.FramedBox(3, 5, 28, 26, kSky, kDark);
    c.Disc(21, 11, 3, kYellow);
    c.Polygon({{4, 26}, {11, 14}, {17, 22}, {21, 17}, {28, 26}}, kGreen);
    // The hills reach down to row 26 and across to column 28, over the frame, so the frame is
    // drawn again on top.
    c.Frame(3, 5, 28, 26, kDark);
}

void Strokes(Canvas& c) {
    c.Lines({{3, 20}, {7, 14}, {11, 13}, {13, 18}, {16, 22}, {20, 21}, {23, 15}, {28, 10}}, kBlack, 2);
    c.Lines({{4, 27}, {10, 25}, {16, 27}, {22, 25}, {28, 27}}, kBlue, 2);
}

void Bucket(Canvas& c) {
    c.Polygon({{6, 12}, {22, 12}, {20, 28}, {8, 28}}, kGrey);
    c.Outline({{6, 12}, {22, 12}, {20, 28}, {8, 28}}, kDark);
    c.Ring(14, 12, 8, 7, kDark);
    c.Box(7, 12, 21, 14, kBlue);
    c.Polygon({{22, 13}, {27, 20}, {25, 24}, {22, 21}}, kBlue);
    c.Disc(26, 26, 1.6, kBlue);
}

void Figures(Canvas& c) {
    c.Frame(3, 12, 18, 27, kRed);
    c.Frame(4, 13, 17, 26, kRed);
    // The first point comes again at the end to close the triangle, as Lines draws an open path.
    c.Lines({{19, 4}, {28, 23}, {10, 23}, {19, 4}}, kBlue, 2);
}

void Eraser(Canvas& c) {
    c.Polygon({{4, 20}, {16, 8}, {27, 19}, {15, 31}}, kPink);
    // The second colour ends on the first one's edges: (9, 15) and (20, 26) lie on its two long
    // sides, so the band crosses the full width without sticking out.
    c.Polygon({{4, 20}, {9, 15}, {20, 26}, {15, 31}}, kSky);
    c.Outline({{4, 20}, {16, 8}, {27, 19}, {15, 30}}, kDark);
}

void Recording(Canvas& c) {
    // 15.5 is the middle of pixels 0 to 31. The red disc covers all but a dark rim 4 pixels wide.
    c.Disc(15.5, 15.5, 12, kDark);
    c.Disc(15.5, 15.5, 8, kRed);
}

void Letter(Canvas& c) {
    c.Lines({{6, 26}, {15, 4}, {16, 4}, {25, 26}}, kBlack, 3);
    c.Line(10, 18, 21, 18, kBlack, 2);
    c.Box(3, 29, 28, 29, kBlue);
}

void Film(Canvas& c) {
    c.Box(6, 1, 25, 30, kBlack);
    // Six holes on each side, at y = 3, 8, 13, 18, 23 and 28, each two pixels high.
    for (int y = 3; y < 30; y += 5) {
        c.Box(7, y, 8, y + 1, kWhite);
        c.Box(23, y, 24, y + 1, kWhite);
    }
    c.Box(11, 3, 20, 13, kSky);
    c.Box(11, 17, 20, 27, kYellow);
}

void SoundStopped(Canvas& c) { Speaker(c); }

void SoundPlaying(Canvas& c) {
    Speaker(c);
    // The arcs are centred on the speaker's mouth: x = 13 is its right edge and 16.5 the middle of
    // rows 7 to 26. Each is 1.5 wide, and the largest reaches x = 28.5, still on the sheet.
    c.RightArc(13, 16.5, 6.5, 5, kBlack);
    c.RightArc(13, 16.5, 11, 9.5, kBlack);
    c.RightArc(13, 16.5, 15.5, 14, kBlack);
}

void MidiStopped(Canvas& c) { Keyboard(c); }

void MidiPlaying(Canvas& c) {
    Keyboard(c);
    // Wipes the upper part of the keyboard's case to make room for the notes, so it must come
    // after Keyboard and before them. The keys start at row 14 and stay whole.
    c.Box(2, 2, 29, 12, kWhite);
    Note(c, 9, 10);
    Note(c, 20, 9);
}

void Table(Canvas& c) {
    c.FramedBox(3, 5, 28, 26, kWhite, kDark);
    c.Box(4, 6, 27, 10, kSky);
    // Rules come after the coloured heading, so the column lines run through it. Rows 11, 16 and
    // 21 continue in steps of 5 to the frame's bottom at 26.
    for (int y : {11, 16, 21}) c.Box(3, y, 28, y, kDark);
    for (int x : {11, 20}) c.Box(x, 5, x, 26, kDark);
}

void Chart(Canvas& c) {
    c.Box(4, 3, 4, 27, kBlack);
    c.Box(4, 27, 29, 27, kBlack);
    // Bars stop at row 26, one above the axis, so the axis stays unbroken.
    c.Box(8, 16, 11, 26, kRed);
    c.Box(15, 8, 18, 26, kGreen);
    c.Box(22, 12, 25, 26, kBlue);
}

void Program(Canvas& c) {
    c.FramedBox(2, 5, 29, 26, kWhite, kDark);
    c.Box(3, 6, 28, 9, kBlue);
    c.Box(25, 7, 27, 8, kWhite);
    c.Polygon({{12, 13}, {21, 17}, {12, 22}}, kGreen);
}

void Camera(Canvas& c) {
    c.FramedBox(3, 10, 28, 26, kDark, kBlack);
    // Overlaps the body's black top edge at row 10 and so joins the hump to the body without a
    // line between them.
    c.Box(9, 7, 15, 10, kDark);
    c.Ring(15.5, 18, 6.5, 4.5, kLight);
    c.Disc(15.5, 18, 3, kSky);
    c.Box(23, 12, 26, 14, kYellow);
}

void Illustration(Canvas& c) {
    // Outer and inner corners alternate, starting with the top one. The outline repeats the list
    // and the loop below repeats its outer corners, so a changed corner must be changed in each.
    c.Polygon(
        {{16, 3}, {19, 12}, {28, 12}, {21, 18}, {24, 27}, {16, 21}, {8, 27}, {11, 18}, {4, 12}, {13, 12}},
        kYellow);
    c.Outline(
        {{16, 3}, {19, 12}, {28, 12}, {21, 18}, {24, 27}, {16, 21}, {8, 27}, {11, 18}, {4, 12}, {13, 12}},
        kOrange);
    for (const Point& p : {Point{16, 3}, Point{28, 12}, Point{24, 27}, Point{8, 27}, Point{4, 12}})
        c.FramedBox(p.x - 1, p.y - 1, p.x + 1, p.y + 1, kWhite, kBlue);
}

void Hammer(Canvas& c) {
    // The handle goes first so that the head covers its upper end.
    c.Line(9, 27, 20, 12, kBrown, 3);
    c.Polygon({{13, 8}, {21, 2}, {29, 12}, {21, 17}}, kGrey);
    c.Outline({{13, 8}, {21, 2}, {29, 12}, {21, 17}}, kDark);
}

void Shapes(Canvas& c) {
    c.FramedBox(3, 3, 17, 17, kOrange, kBrown);
    c.Disc(19.5, 19.5, 9, kGreen);
}

void Connector(Canvas& c) {
    c.FramedBox(2, 4, 11, 13, kSky, kDark);
    c.FramedBox(20, 18, 29, 27, kSky, kDark);
    c.Lines({{11, 9}, {16, 9}, {16, 22}, {20, 22}}, kRed, 2);
    c.Disc(11, 9, 2, kRed);
    c.Disc(20, 22, 2, kRed);
}

void Variable(Canvas& c) {
    c.FramedBox(4, 4, 27, 27, kWhite, kBlue);
    c.Frame(5, 5, 26, 26, kBlue);
    c.Line(10, 10, 21, 21, kBlack, 3);
    c.Line(21, 10, 10, 21, kBlack, 3);
}

void Equation(Canvas& c) {
    c.Line(3, 9, 11, 19, kBlack, 2);
    c.Line(11, 9, 3, 19, kBlack, 2);
    c.Box(15, 10, 28, 11, kBlack);
    c.Box(15, 16, 28, 17, kBlack);
    c.Box(3, 24, 28, 25, kBlue);
}

void Button(Canvas& c) {
    c.Box(3, 9, 28, 23, kLight);
    // Light edges at the top and left, grey ones at the bottom and right, make the button look
    // raised. The grey starts one pixel in, at x = 4 and y = 10, which leaves the corners (3, 23)
    // and (28, 9) white.
    c.Box(3, 9, 28, 9, kWhite);
    c.Box(3, 9, 3, 23, kWhite);
    c.Box(4, 23, 28, 23, kGrey);
    c.Box(28, 10, 28, 23, kGrey);
    c.Frame(2, 8, 29, 24, kBlack);
    c.Box(10, 15, 21, 17, kDark);
}

void Network(Canvas& c) {
    Monitor(c, 2, 3);
    Monitor(c, 18, 16);
    // The cable starts at row 15, just below the first monitor's stand, and ends at column 17,
    // just left of the second monitor.
    c.Lines({{8, 15}, {8, 22}, {17, 22}}, kRed, 2);
}

void PointerArrow(Canvas& c) { Arrow(c); }

void PointerPen(Canvas& c) { Pen(c); }

void PointerEraser(Canvas& c) {
    c.Polygon({{8, 8}, {15, 4}, {27, 16}, {20, 22}}, kPink);
    c.Polygon({{8, 8}, {11, 6}, {23, 18}, {20, 22}}, kSky);
    c.Outline({{8, 8}, {15, 4}, {27, 16}, {20, 22}}, kDark);
}

void PointerScissors(Canvas& c) {
    c.Line(8, 8, 19, 25, kGrey, 2);
    c.Line(8, 8, 25, 19, kGrey, 2);
    c.Ring(21, 26, 3.5, 2, kRed);
    c.Ring(26, 21, 3.5, 2, kRed);
    c.Disc(13, 13, 1.2, kBlack);
}

void FolderClosed(Canvas& c) { Folder(c); }

void MissingFile(Canvas& c) {
    Sheet(c);
    c.Lines({{11, 12}, {12, 9}, {15, 7}, {18, 8}, {20, 11}, {19, 14}, {16, 17}, {16, 20}}, kRed, 2);
    c.Box(15, 23, 17, 25, kRed);
}

void Clapper(Canvas& c) {
    c.Box(3, 12, 28, 28, kBlack);
    c.Box(3, 5, 28, 10, kBlack);
    // Four slanted stripes, from x = 7 to 25; the last one's upper corner, 25 + 3 = 28, just meets
    // the bar's right end.
    for (int x = 7; x < 28; x += 6) c.Polygon({{x, 6}, {x + 3, 6}, {x + 1, 10}, {x - 2, 10}}, kWhite);
    // Painted again so that the top row stays solid whatever the stripes cover.
    c.Box(3, 5, 28, 5, kBlack);
    c.Box(6, 16, 25, 17, kWhite);
    c.Box(6, 21, 18, 22, kWhite);
}

void OpenFile(Canvas& c) {
    Folder(c);
    // The front flap lies over the closed folder and shares its lower left corner (2, 27); the
    // arrow comes last, ending at the folder's top edge in row 11.
    c.Polygon({{8, 14}, {30, 14}, {26, 27}, {2, 27}}, kOrange);
    c.Outline({{8, 14}, {30, 14}, {26, 27}, {2, 27}}, kBrown);
    c.Polygon({{20, 1}, {25, 6}, {22, 6}, {22, 11}, {18, 11}, {18, 6}, {15, 6}}, kGreen);
}

void Settings(Canvas& c) {
    const double cx = 15.5;
    const double cy = 15.5;
    // Eight teeth, 45 degrees apart, from radius 8 to 12. For k = 1 the cosine is about 0.707, so
    // x runs from 15.5 + 5.66, rounded to 21, to 15.5 + 8.49, rounded to 24.
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        const double s = std::sin(a);
        const double co = std::cos(a);
        const Point tip{static_cast<int>(std::lround(cx + 12 * co)),
                        static_cast<int>(std::lround(cy + 12 * s))};
        c.Line(static_cast<int>(std::lround(cx + 8 * co)), static_cast<int>(std::lround(cy + 8 * s)), tip.x,
               tip.y, kGrey, 4);
    }
    // The body's radius of 9 hides the teeth's inner ends at radius 8; the white hole and its dark
    // rim must follow it, or it would cover them.
    c.Disc(cx, cy, 9, kGrey);
    c.Disc(cx, cy, 4, kWhite);
    c.Ring(cx, cy, 4.9, 4, kDark);
}

using Art = void (*)(Canvas&);

// By index.  Users rely on these: 9 and 10 a sound part stopped and playing, 11 and 12 a MIDI part
// stopped and playing, 25 to 28 the pointer looks of a board recording (arrow, pen, eraser,
// scissors: the cursor kinds 0 to 3), 30 a launcher whose file is missing, 32 and 33 the open-file
// and settings buttons of the open menu.

const std::array<Art, ShareIconArtCount> kArt = {
    Board,           Picture,      Strokes,      Bucket,       Figures,      Eraser,      Recording,
    Letter,          Film,         SoundStopped, SoundPlaying, MidiStopped,  MidiPlaying, Table,
    Chart,           Program,      Camera,       Illustration, Hammer,       Shapes,      Connector,
    Variable,        Equation,     Button,       Network,      PointerArrow, PointerPen,  PointerEraser,
    PointerScissors, FolderClosed, MissingFile,  Clapper,      OpenFile,     Settings,
};

}  // namespace

bool DrawShareIconArt(int index, std::uint32_t* pixels) {
    // A null buffer is refused as well. Its length is not passed, so the caller must provide all
    // 32 * 32 = 1024 words.
    if (index < 0 || index >= ShareIconArtCount || !pixels) return false;
    Canvas canvas(pixels);
    // The table's size is fixed at ShareIconArtCount: with fewer entries than that it would still
    // compile, and the last slots would be null pointers called here. Raise the count and add the
    // painter together.
    kArt[static_cast<std::size_t>(index)](canvas);
    return true;
}

}  // namespace tallisk
