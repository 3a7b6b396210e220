/*
 * Registers the program's cursors with the platform, keeps the share icons and picks the cursor
 * for a part's handle. The constructor draws the icons first, because some cursors are made from
 * them, then walks kCursors, where an entry's position sets its id, and stores each id in that
 * cursor's global variable. CursorForZone answers from these variables and from the resize table
 * filled out of them, so it depends on that set-up. The active tool is asked through a replaceable
 * function.
 */
#include "imaging/Cursor.h"

#include <cmath>
#include <numbers>

#include "imaging/CursorArt.h"
#include "platform/Cursors.h"

namespace tallisk {

std::int16_t CURPTOFF, CURPTON, CURDROFF, CURDRON, CURGROFF, CURGRON, CURDEF, CURPUTOFF, CURPUTON, CURPN,
    CURCPN, CURMPN, CURER, CURLINE, CURERLIN, CURDPN, CURCONNECT, CURCAPPN, CURSIZEH, CURSIZEV, CURSIZERT,
    CURSIZELT, CURSIZEC, CURPT, CURCPT, CURMPT, CURERPT, CURCAPPT, CURSPD, CURZOOM, CURMARKER, CURCUT,
    CURQzERA, CURLINKDRAG, CURLINKOFF, CURLINKON, CURMARKER1, CURQzERA1, CURDEFQz, CURQzERAR, CURQzERAS,
    CURDEFDLG, CURQzERAA, CURQzERAC, CURQzERAW, CURPOINT, CURHIDE;

TCursorDM* CursorDM = nullptr;

namespace {

using platform::CursorShape;

// The share icons that picture the tools, their point at (8, 8) (see ShareIconArt).
constexpr int kNoArt = -1;
constexpr int kArrowArt = 25;
constexpr int kPenArt = 26;
constexpr int kEraserArt = 27;
constexpr int kScissorsArt = 28;
// Used for both coordinates of the hot spot.
constexpr int kArtPoint = 8;

// One cursor with its sources in order of preference: `art`, then `picture`, then `shape`. An
// entry that names neither of the first two goes straight to the desktop's shape.
struct CursorEntry {
    const char* name;
    std::int16_t* variable;
    CursorShape shape;  // the desktop's shape, where no picture of our own can be made
    int art = kNoArt;   // the share icon drawn as the cursor's picture
    CursorArt picture = CursorArt::None;  // else the cursor's own picture
};

using enum CursorArt;

// The order is binding: entry i gets id FirstCursorId + i, so CURPTOFF is 1000 and CURQzERA, at
// index 32, is 1032, the last required one. Moving an entry changes the ids after it, and each
// entry needs a variable because the constructor writes through the pointer unchecked.
const CursorEntry kCursors[CursorCount] = {
    {"CURPTOFF", &CURPTOFF, CursorShape::Arrow},
    {"CURPTON", &CURPTON, CursorShape::PointingHand},
    {"CURDROFF", &CURDROFF, CursorShape::SizeAll, kNoArt, SizeAll},
    {"CURDRON", &CURDRON, CursorShape::ClosedHand, kNoArt, ClosedHand},
    {"CURGROFF", &CURGROFF, CursorShape::OpenHand, kNoArt, OpenHand},
    {"CURGRON", &CURGRON, CursorShape::ClosedHand, kNoArt, ClosedHand},
    {"CURDEF", &CURDEF, CursorShape::Arrow},
    {"CURPUTOFF", &CURPUTOFF, CursorShape::Cross},
    {"CURPUTON", &CURPUTON, CursorShape::DragMove, kNoArt, PutDown},
    {"CURPN", &CURPN, CursorShape::Cross, kPenArt},
    {"CURCPN", &CURCPN, CursorShape::Cross, kPenArt},
    {"CURMPN", &CURMPN, CursorShape::Cross, kPenArt},
    {"CURER", &CURER, CursorShape::Cross, kEraserArt},
    {"CURLINE", &CURLINE, CursorShape::Cross, kPenArt},
    {"CURERLIN", &CURERLIN, CursorShape::Cross, kEraserArt},
    {"CURDPN", &CURDPN, CursorShape::Cross, kPenArt},
    {"CURCONNECT", &CURCONNECT, CursorShape::DragLink, kNoArt, Connect},
    {"CURCAPPN", &CURCAPPN, CursorShape::Cross, kPenArt},
    {"CURSIZEH", &CURSIZEH, CursorShape::SizeHorizontal, kNoArt, SizeHorizontal},
    {"CURSIZEV", &CURSIZEV, CursorShape::SizeVertical, kNoArt, SizeVertical},
    {"CURSIZERT", &CURSIZERT, CursorShape::SizeRising, kNoArt, SizeRising},
    {"CURSIZELT", &CURSIZELT, CursorShape::SizeFalling, kNoArt, SizeFalling},
    {"CURSIZEC", &CURSIZEC, CursorShape::SizeAll, kNoArt, SizeAll},
    {"CURPT", &CURPT, CursorShape::PointingHand, kPenArt},
    {"CURCPT", &CURCPT, CursorShape::PointingHand, kPenArt},
    {"CURMPT", &CURMPT, CursorShape::PointingHand, kPenArt},
    {"CURERPT", &CURERPT, CursorShape::PointingHand, kEraserArt},
    {"CURCAPPT", &CURCAPPT, CursorShape::PointingHand, kPenArt},
    // The eyedropper of the colour dialog.
    {"CURSPD", &CURSPD, CursorShape::Cross, kNoArt, Dropper},
    {"CURZOOM", &CURZOOM, CursorShape::Cross, kNoArt, Magnifier},
    {"CURMARKER", &CURMARKER, CursorShape::Cross, kPenArt},
    {"CURCUT", &CURCUT, CursorShape::Cross, kScissorsArt},
    {"CURQzERA", &CURQzERA, CursorShape::Cross, kEraserArt},
    {"CURLINKDRAG", &CURLINKDRAG, CursorShape::DragLink, kNoArt, LinkDrag},
    {"CURLINKOFF", &CURLINKOFF, CursorShape::Forbidden, kNoArt, LinkNone},
    {"CURLINKON", &CURLINKON, CursorShape::DragLink, kNoArt, Link},
    {"CURMARKER1", &CURMARKER1, CursorShape::Cross, kPenArt},
    {"CURQzERA1", &CURQzERA1, CursorShape::Cross, kEraserArt},
    {"CURDEFQz", &CURDEFQz, CursorShape::Arrow, kArrowArt},
    {"CURQzERAR", &CURQzERAR, CursorShape::Cross, kEraserArt},
    {"CURQzERAS", &CURQzERAS, CursorShape::Cross, kEraserArt},
    {"CURDEFDLG", &CURDEFDLG, CursorShape::Arrow},
    {"CURQzERAA", &CURQzERAA, CursorShape::Cross, kEraserArt},
    {"CURQzERAC", &CURQzERAC, CursorShape::Cross, kEraserArt},
    {"CURQzERAW", &CURQzERAW, CursorShape::Cross, kEraserArt},
    {"CURPOINT", &CURPOINT, CursorShape::PointingHand},
    {"CURHIDE", &CURHIDE, CursorShape::Blank, kNoArt, Hidden},
};

std::int32_t NoActiveTool() { return -1; }
// Never null, as SetActiveToolSource puts NoActiveTool in place of a null source;
// CurrentCursorKind therefore calls it without a test.
std::int32_t (*activeTool)() = NoActiveTool;

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The copy and draw methods write every pixel of a fixed square, so the size must match exactly,
// not merely be large enough.
bool Fits(const TImg& image, int size) {
    return image.HasBuffer() && image.Width == size && image.Height == size;
}

}  // namespace

const char* CursorResourceName(int index) {
    return index >= 0 && index < CursorCount ? kCursors[index].name : "";
}

void SetActiveToolSource(std::int32_t (*source)()) { activeTool = source ? source : NoActiveTool; }

TCursorDM::TCursorDM(void* /*owner*/) {
    // Has to come before the loop, since RegisterArt copies from the icons built here.
    DataModuleCreate();
    platform::CursorService& cursors = platform::Cursors();
    for (int i = 0; i < CursorCount; ++i) {
        const auto id = static_cast<std::int16_t>(FirstCursorId + i);
        // The && stops at the first registration that succeeds, so the shape is used only after
        // both pictures have failed.
        if (!RegisterArt(cursors, id, kCursors[i].art) && !RegisterPicture(cursors, id, kCursors[i].picture))
            cursors.RegisterShape(id, kCursors[i].shape);
        *kCursors[i].variable = id;
    }
    // Gives an arrow to each required id the platform still lacks. Ids above LastRequiredCursorId
    // get no such second try.
    for (std::int16_t id = FirstCursorId; id <= LastRequiredCursorId; ++id)
        if (!cursors.HasCursor(id)) cursors.RegisterShape(id, CursorShape::Arrow);
    // Ordered by direction in counterclockwise steps of 45 degrees: horizontal, rising, vertical,
    // falling. CursorForZone does arithmetic on these positions, and the variables must already
    // hold their ids.
    resize_ = {CURSIZEH, CURSIZERT, CURSIZEV, CURSIZELT};
    CursorDM = this;
}

bool TCursorDM::RegisterArt(platform::CursorService& cursors, std::int16_t id, int art) const {
    TImg icon(ShareIconSize, ShareIconSize);
    if (art == kNoArt || !CopyShareIconKeyed(art, icon)) return false;
    platform::CursorPicture picture;
    picture.width = picture.height = ShareIconSize;
    picture.hotX = picture.hotY = kArtPoint;
    // Reads the whole icon as one block from row 0, which relies on the image's rows lying one
    // after another without gaps.
    picture.pixels.assign(icon.Row(0), icon.Row(0) + ShareIconSize * ShareIconSize);
    return cursors.RegisterPicture(id, picture);
}

bool TCursorDM::RegisterPicture(platform::CursorService& cursors, std::int16_t id, CursorArt art) {
    platform::CursorPicture picture;
    return DrawCursorArt(art, picture) && cursors.RegisterPicture(id, picture);
}

TCursorDM::~TCursorDM() {
    DataModuleDestroy();
    // Another instance may have taken over the pointer in the meantime, so it is cleared only when
    // it still refers to this one.
    if (CursorDM == this) CursorDM = nullptr;
}

// A slot is emptied first and filled only with a finished icon. One that cannot be drawn stays
// null, which HasShareIcon reports, and the other icons keep their indexes.
void TCursorDM::DataModuleCreate() {
    for (int i = 0; i < ShareIconCount; ++i) {
        icons_[i].reset();
        auto icon = std::make_unique<TImg>(ShareIconSize, ShareIconSize);
        if (!icon->HasBuffer() || !DrawShareIconArt(i, icon->Row(0))) continue;
        for (int y = 0; y < ShareIconSize; ++y)
            for (int x = 0; x < ShareIconSize; ++x) icon->Row(y)[x] |= kOpaque;
        icons_[i] = std::move(icon);
    }
}

void TCursorDM::DataModuleDestroy() {
    for (auto& icon : icons_) icon.reset();
}

bool TCursorDM::HasShareIcon(int index) const {
    return index >= 0 && index < ShareIconCount && icons_[index] != nullptr;
}

// Both checks come before the first write, which is what leaves the image untouched on failure.
bool TCursorDM::CopyShareIcon(int index, TImg& image) const {
    if (!HasShareIcon(index) || !Fits(image, ShareIconSize)) return false;
    const TImg& icon = *icons_[index];
    for (int y = 0; y < ShareIconSize; ++y)
        for (int x = 0; x < ShareIconSize; ++x) image.Row(y)[x] = icon.Row(y)[x] | kOpaque;
    return true;
}

bool TCursorDM::CopyShareIconKeyed(int index, TImg& image) const {
    if (!CopyShareIcon(index, image)) return false;
    // Read after the copy, when every pixel has alpha 0xFF, so comparing whole words compares just
    // the colours. It is kept by value because the loop also rewrites the corner pixel.
    const std::uint32_t key = image.Row(ShareIconSize - 1)[ShareIconSize - 1];
    for (int y = 0; y < ShareIconSize; ++y)
        for (int x = 0; x < ShareIconSize; ++x)
            if (image.Row(y)[x] == key) image.Row(y)[x] = 0x00FFFFFFu;
    return true;
}

bool TCursorDM::DrawShareIcon2x(int index, TImg& image) const {
    if (!HasShareIcon(index) || !Fits(image, 2 * ShareIconSize)) return false;
    const TImg& icon = *icons_[index];
    // Halving the coordinates repeats each source pixel: target (5, 3) takes source (2, 1).
    for (int y = 0; y < 2 * ShareIconSize; ++y)
        for (int x = 0; x < 2 * ShareIconSize; ++x) image.Row(y)[x] = icon.Row(y / 2)[x / 2] | kOpaque;
    return true;
}

bool TCursorDM::DrawShareIcon2xKeyed(int index, TImg& image, std::int32_t key) const {
    if (!DrawShareIcon2x(index, image)) return false;
    const std::uint32_t rgb = key == -1 ? 0xFFFFFFu : static_cast<std::uint32_t>(key) & 0xFFFFFFu;
    // Alpha is left out of the comparison because the drawn pixels are opaque while the key
    // carries none. Matches become 0, transparent black, unlike the transparent white of
    // CopyShareIconKeyed.
    for (int y = 0; y < 2 * ShareIconSize; ++y)
        for (int x = 0; x < 2 * ShareIconSize; ++x)
            if ((image.Row(y)[x] & 0xFFFFFFu) == rgb) image.Row(y)[x] = 0;
    return true;
}

// Turns the direction of the box's top edge into a count of 45-degree steps and uses it, with an
// offset for the handle, as a position in the resize table. An upright reference part at step -1
// has n = 8 and g = 2: zone 3 gives position 0, CURSIZEH; zone 8 gives 10, so 2, CURSIZEV; zone 2
// gives 11, so 3, CURSIZELT; zone 4 gives 13, so 1, CURSIZERT.
std::int16_t TCursorDM::CursorForZone(const TZonePart* part, int zone, int step) const {
    if (!part) return 0;
    constexpr double kPi = std::numbers::pi;
    const auto& x = part->X;
    const auto& y = part->Y;
    const double vx = x[1] - x[0];
    // Subtracted the other way round from vx because y grows downwards; a top edge that climbs to
    // the right gets a positive angle.
    const double vy = y[0] - y[1];
    double a = 0;
    if (std::fabs(vx) < 1e-8) {
        a = vy > 0 ? kPi / 2 : -kPi / 2;
        if (part->Mirrored) a += kPi / 2;
    } else {
        a = std::atan2(vy, vx);
    }
    // Used by the corner handles only. A box flipped along just one axis has its diagonals
    // exchanged, so g drops from 2 to 0 and zone 2 of an otherwise upright part shows CURSIZERT.
    // Flipping both axes cancels out.
    int g = 2;
    if (!part->IsReference) {
        const int sx = x[1] + 1e-8 > x[0] ? 1 : -1;
        const int sy = y[3] + 1e-8 > y[0] ? 1 : -1;
        g = sx * sy >= 0 ? 2 : 0;
    }
    // The .5 rounds to the nearest step and the 8, two full turns of the table, keeps n positive
    // without changing the cursor. An angle of 30 degrees gives floor(0.67 + 8.5) = 9, one step.
    const auto n = static_cast<int>(std::floor(a * 4 / kPi + 8.5));
    const int h = step >= 0 ? n + step : step == -1 ? n : n + 2;
    // Opposite directions share a cursor, so positions repeat every 4; the second remainder brings
    // a negative k into 0..3 as well.
    const auto resize = [this](int k) { return resize_[static_cast<std::size_t>(((k % 4) + 4) % 4)]; };
    switch (zone) {
        case 1:
        case 11:
            return CURDROFF;
        case 2:
        case 7:
            return resize(g + h + 1);
        case 4:
        case 5:
            return resize(g + h + 3);
        case 3:
        case 6:
            return step >= 0 ? CURSIZEC : resize(h);
        case 8:
        case 9:
            return step >= 0 ? CURSIZEC : resize(h + 2);
        // Zones from 12 up show CURGROFF; what is left, such as 0 and 10, has no cursor.
        default:
            return zone >= 12 ? CURGROFF : 0;
    }
}

int TCursorDM::CurrentCursorKind() const {
    const std::int16_t shown = platform::Cursors().ShownCursor();
    // Tested before the tool, so these two cursors give 4 whichever tool is active.
    if (shown == CURPOINT || shown == CURHIDE) return 4;
    const std::int32_t tool = activeTool();
    if (tool >= 6 && tool <= 10) return 1;
    if (tool == 5) return 2;
    if (tool == 3) return 3;
    return 0;
}

}  // namespace tallisk
