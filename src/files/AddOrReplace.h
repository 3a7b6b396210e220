#pragma once
// The one operation through which a part the user brings to the board is added to a part, put in
// the place of another one, or turned into pages.  The main window's deferred commands, the edit
// panel, the file import and the board tools all call AddOrReplaceParts with an operation code.
#include <cstdint>

#include "board/BoardWindow.h"

namespace tallisk {

struct TObjMatrix;

class TObj;

// What the operation reads of the main window; the caller fills it from the window's pending
// add-or-replace state.
struct TAddOrReplaceRequest {
    TObj* Board = nullptr;             // the open board
    TBoardViewTransform View;          // turns window points into board points
    std::int32_t BackgroundFlags = 0;  // bit 0 "背景色を透明", bit 1 "外側を透明"
    TObj* PanelPart = nullptr;         // the part the edit panel was opened on
    bool DragFromMainWindow = false;   // a drag in progress started in the main window itself
    std::int32_t PointerX = 0;         // the window's last pointer position (mini panel)
    std::int32_t PointerY = 0;
};

// Operation codes the add operation serves itself; any code not listed among the operations
// acts as AddCopy.
enum : std::int32_t {
    AddToBoard = 0,
    AddWithShortcutMark = 118,
    AddAndShowActions = 121,
    AddAsBackground = 122,
    AddAndEdit = 123,
    AddCopy = 128,
    AddNewPageAndAdd = 131,
    AddAtCentreAndSelect = 134,
    AddAndAnimate = 136,
};

// 1 while an operation runs: handlers that run meanwhile (through the progress display's message
// pump) see that parts are being added.
extern std::uint8_t AddingOrReplacing;
// While set, page renders leave out the live pen layer of the current page.
extern std::uint8_t SuppressLayerOverlay;

// The part that the operation made or placed, or null.  A null target means the open board; (x, y)
// is a point in the main window's client coordinates.  A free source part (no parent) is never
// inserted itself: the caller keeps and disposes of it.
TObj* AddOrReplaceParts(const TAddOrReplaceRequest& request, TObj* source, TObj* target, std::int32_t code,
                        std::int32_t x, std::int32_t y);

// The add operation alone (codes 0, 118, 121..123, 128, 134, 136 and every unlisted code).
TObj* AddPartToTarget(const TAddOrReplaceRequest& request, TObj& source, TObj* target, std::int32_t code,
                      std::int32_t x, std::int32_t y);

// Clears the open board's current page image and takes its background parts off the current page.
void ClearBoardBackground(TObj& board);

// A part of the board whose mouse drag mode is 6 or more stays behind all other parts.
bool IsBackgroundPart(const TObj& part);

// Makes the part's background transparent (image and execution parts; others become image parts
// first) and refits its box: with `keepBox` never smaller than its own box.
void RemovePartBackground(TObj& part, std::int32_t flags, bool keepBox);

// Prepares a made or changed part for the run in progress and marks it for redrawing.
void RefreshPartForRun(TObj& part);

// The scales and angle that keep a part's look when it leaves a frame given by the forward
// coefficients of `frame`, starting from the part's own scales and angle in `base`.  Sound, MIDI
// and recording parts keep their angle and the signs of their scales; control parts lose their angle.
struct TPartLook {
    double ScaleX;
    double ScaleY;
    double Angle;
};
TPartLook KeptLook(const TObj& part, const TObjMatrix& frame, const TPartLook& base);

}  // namespace tallisk
