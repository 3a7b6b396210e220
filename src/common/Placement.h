#pragma once
#include <functional>
#include <vector>

#include "platform/Screen.h"

namespace tallisk {

using platform::ScreenPoint;
using platform::ScreenRect;

// Where a dialog of `width` × `height` opens: centred on `cursor` shifted by (dx, dy), moved to
// the nearest corner of the work area's 16-pixel grid where no topmost window covers it (windows
// of at least half the work area are ignored), and kept 8 pixels inside the work area.
ScreenPoint ComputeDialogPlacement(const ScreenRect& work, ScreenPoint cursor, int dx, int dy, int width,
                                   int height, const std::vector<ScreenRect>& topmostWindows);

// What placing needs of a dialog.
class PlacedDialog {
public:
    virtual ~PlacedDialog() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetPosition(int left, int top) = 0;
};

// The monitor of the main window, as the main window reports it (full and work rectangles);
// false when there is none.  Until the main window installs its report, the primary monitor
// serves.
using MainMonitorSource = std::function<bool(ScreenRect* full, ScreenRect* work)>;
void SetMainMonitorSource(MainMonitorSource source);
// The work area that dialogs are placed in; false when no monitor is known.
bool MainMonitorWorkArea(ScreenRect* work);

// Places the dialog centred on the mouse cursor (shifted by dx, dy) on the main window's monitor,
// clear of other programs' small topmost windows.
void PlaceDialog(PlacedDialog& form);
void PlaceDialogAt(PlacedDialog& form, int dx, int dy);

// A move or resize of a stay-on-top tool form about to happen.
struct WindowPosChange {
    int Width = 0;
    int Height = 0;
    bool NoZOrder = false;  // the stacking order stays as it is
};

// What the forms layer knows about the windows around that form at that moment.
struct StackingFacts {
    bool FormStayOnTop = false;
    bool ApplicationActive = false;
    bool ActiveWindowExists = false;
    bool ActiveIsThisForm = false;
    bool FocusExists = false;
    bool ActiveEnabled = true;
    bool ActiveInOtherProcess = false;
    bool ActiveIsHintWindow = false;
    // The active window is a named stay-on-top form of the application that shares its owner
    // with the window the form is to be placed behind.
    bool ActiveIsSiblingToolForm = false;
};

// Keeps the size between the form's minimum and the primary work area, and keeps the stacking
// order when raising the form would put it above the dialog or hint the user works in.
void AdjustWindowPosChanging(WindowPosChange& change, int minWidth, int minHeight,
                             const ScreenRect& primaryWork, const StackingFacts& facts);

}  // namespace tallisk
