#pragma once
// What the scissors ask of the main window on a page that shows the screen behind the window: the
// pixels of a rectangle of the board view as the user sees them there.
#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TImg;
class TBoardScreenGrabNone;

// Owner: the main window.
class TBoardScreenGrab {
public:
    using None = TBoardScreenGrabNone;
    virtual ~TBoardScreenGrab() = default;
    // The screen behind the window under `view` (view pixels) into `image` (of the rectangle's
    // size), opaque; false when the window system cannot give it.
    virtual bool GrabBehindView(const IntRect& view, TImg& image) = 0;
};

class TBoardScreenGrabNone : public TBoardScreenGrab {
public:
    bool GrabBehindView(const IntRect& /*view*/, TImg& /*image*/) override { return false; }
};

inline TBoardScreenGrab& BoardScreenGrab() { return platform::SlotOf<TBoardScreenGrab>().Get(); }

}  // namespace tallisk
