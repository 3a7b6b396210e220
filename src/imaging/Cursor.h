#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "imaging/CursorArt.h"
#include "imaging/Image.h"
#include "imaging/ShareIconArt.h"

namespace tallisk {

namespace platform {
class CursorService;
}

// The program's own cursors, registered in order under ids 1000 to 1046.  Each variable holds
// its cursor's id once TCursorDM exists; the tools and the run-mode pointer handling select
// cursors through them.
inline constexpr int CursorCount = 47;
inline constexpr std::int16_t FirstCursorId = 1000;
inline constexpr std::int16_t EndCursorId = 1047;
// Cursors up to this id fall back to the default cursor when their own cannot be made.
inline constexpr std::int16_t LastRequiredCursorId = 1032;
// The resource name of cursor `index` (id 1000 + index); empty outside 0..46.
const char* CursorResourceName(int index);

extern std::int16_t CURPTOFF, CURPTON, CURDROFF, CURDRON, CURGROFF, CURGRON, CURDEF, CURPUTOFF, CURPUTON,
    CURPN, CURCPN, CURMPN, CURER, CURLINE, CURERLIN, CURDPN, CURCONNECT, CURCAPPN, CURSIZEH, CURSIZEV,
    CURSIZERT, CURSIZELT, CURSIZEC, CURPT, CURCPT, CURMPT, CURERPT, CURCAPPT, CURSPD, CURZOOM, CURMARKER,
    CURCUT, CURQzERA, CURLINKDRAG, CURLINKOFF, CURLINKON, CURMARKER1, CURQzERA1, CURDEFQz, CURQzERAR,
    CURQzERAS, CURDEFDLG, CURQzERAA, CURQzERAC, CURQzERAW, CURPOINT, CURHIDE;

// A selected part as the handle cursors see it: the four corners of its box in the frame of the
// part the view uses (top-left, top-right, bottom-right, bottom-left; y grows downwards), as the
// part tree computes them.
struct TZonePart {
    std::array<double, 4> X{};
    std::array<double, 4> Y{};
    bool Mirrored = false;     // scale X × scale Y < 0
    bool IsReference = false;  // the part is the one whose frame the view uses
};

// The drawing module's active tool (3 scissors, 5 eraser, 6..10 pen slots), -1 without one.
// The board tools install their source at start-up.
void SetActiveToolSource(std::int32_t (*source)());

// Owns the program's cursors and its built-in part icons.  One exists from start-up to exit,
// reached through CursorDM.
class TCursorDM {
public:
    static constexpr int ShareIconCount = ShareIconArtCount;
    static constexpr int ShareIconSize = ShareIconArtSize;

    // Registers the cursors with the platform and fills the id variables and the resize table.
    explicit TCursorDM(void* owner = nullptr);
    ~TCursorDM();
    TCursorDM(const TCursorDM&) = delete;
    TCursorDM& operator=(const TCursorDM&) = delete;

    // Builds the 34 share icons from the built-in art.
    void DataModuleCreate();
    void DataModuleDestroy();
    bool HasShareIcon(int index) const;
    // Icon `index` into a 32 × 32 image, alpha 0xFF.  False (the image untouched) without it.
    bool CopyShareIcon(int index, TImg& image) const;
    // The same, then every pixel equal to the bottom-right one becomes transparent white.
    bool CopyShareIconKeyed(int index, TImg& image) const;
    // Icon `index` into a 64 × 64 image, each pixel a 2 × 2 block, alpha 0xFF.
    bool DrawShareIcon2x(int index, TImg& image) const;
    // The same, pixels of the key's red, green and blue (0x00RRGGBB) fully transparent; -1 keys
    // white.
    bool DrawShareIcon2xKeyed(int index, TImg& image, std::int32_t key) const;

    // The cursor for handle `zone` of a selected part (null: none), 0 when none fits.  step -1
    // plain resizing, below -1 turned by 90 degrees, 0 and above that many extra 45-degree steps
    // (the side, top and bottom handles then show CURSIZEC).
    std::int16_t CursorForZone(const TZonePart* part, int zone, int step) const;
    // 4 while CURPOINT or CURHIDE is shown; else 1 pen slots, 2 eraser, 3 scissors, 0 other.
    int CurrentCursorKind() const;

    const std::array<std::int16_t, 4>& ResizeTable() const { return resize_; }

private:
    // Registers share icon `art` as the picture of cursor `id`; false for none or when the
    // platform cannot make it.
    bool RegisterArt(platform::CursorService& cursors, std::int16_t id, int art) const;
    // Registers the cursor picture `art` under `id`; false for none or when the platform cannot
    // make it.
    static bool RegisterPicture(platform::CursorService& cursors, std::int16_t id, CursorArt art);

    std::array<std::int16_t, 4> resize_{};
    std::array<std::unique_ptr<TImg>, ShareIconCount> icons_;
};

extern TCursorDM* CursorDM;

}  // namespace tallisk
