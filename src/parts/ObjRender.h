#pragma once
#include <cstdint>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk {

class TObj;
class TImg;

// One part of a draw list: where it lands in the target image, how it is transformed there, and
// the values it had before the list was built (a list built at a page position moves the parts to
// that position's placements until RestoreFromDrawEntry puts these back).
struct TDrawEntry {
    IntRect Bounds;
    TObj* Part = nullptr;
    std::int32_t ZIndex = 0;
    TObjMatrix Transform;
    std::int32_t SavedAlpha = 255;
    double SavedX = 0;
    double SavedY = 0;
    double SavedScaleX = 1;
    double SavedScaleY = 1;
    double SavedAngle = 0;
    double SavedPagePos = 0;
};

// Raised for the duration of every page renderer; others read it to know a render is under way.
extern std::int32_t RenderNesting;
// While set, text parts lay their text out again at the zoom instead of scaling a cached picture.
extern bool TextHighQuality;
// The image an icon is being rendered into, while one is: pen and bucket-fill parts draw their
// symbol only there.
extern const TImg* IconRenderTarget;

// What rendering and geometry ask of the folders above the part tree.  The owner registers its
// implementation at start-up (null restores the quiet answer, which does nothing).  The
// drawing module's interface, TDrawingModuleServices, is in parts/Services.h.

class TRenderWindowServicesNone;
// The main window's part in drawing pages and laying out its view.
class TRenderWindowServices {
public:
    using None = TRenderWindowServicesNone;
    virtual ~TRenderWindowServices() = default;
    virtual void FormResize() = 0;
    virtual void ComputeViewTransform() = 0;
};

// TRenderWindowServices's quiet answer: does nothing and answers "none".
class TRenderWindowServicesNone : public TRenderWindowServices {
public:
    void FormResize() override {}
    void ComputeViewTransform() override {}
};

class TPageKindServicesNone;
// Owner: the main window's page kinds (the desktop, a file or the camera behind a page).
class TPageKindServices {
public:
    using None = TPageKindServicesNone;
    virtual ~TPageKindServices() = default;
    // The page (-1 the current one) shows the desktop behind the window.
    virtual bool IsDesktopPageShown(std::int32_t page) = 0;
    // The capture of the desktop behind the window, or null.
    virtual const TImg* DesktopImage() = 0;
    // The page (-1 the current one) is a linked program's page whose program shows behind the
    // overlay window: its picture is in the desktop capture.
    virtual bool LinkedProgramShown(std::int32_t page) = 0;
    // The part that supplies the page's background (owned by the main window, without parent).
    virtual TObj* PageBackgroundPart(std::int32_t page) = 0;
    // The page background `part` is drawn with a frame over it (a camera that is capturing).
    virtual bool FramesPageBackground(const TObj& part) = 0;
};

// TPageKindServices's quiet answer: plain pages.
class TPageKindServicesNone : public TPageKindServices {
public:
    bool IsDesktopPageShown(std::int32_t /*page*/) override { return false; }
    const TImg* DesktopImage() override { return nullptr; }
    bool LinkedProgramShown(std::int32_t /*page*/) override { return false; }
    TObj* PageBackgroundPart(std::int32_t /*page*/) override { return nullptr; }
    bool FramesPageBackground(const TObj& /*part*/) override { return false; }
};
TPageKindServices& PageKindServices();

// The run engine's view area: fractions 0..1 of the board.
struct TViewArea {
    bool On = false;
    double Left = 0;
    double Top = 0;
    double Right = 1;
    double Bottom = 1;
};

class TRunViewServicesNone;
class TRunViewServices {
public:
    using None = TRunViewServicesNone;
    virtual ~TRunViewServices() = default;
    virtual TViewArea ViewArea() = 0;
};

// TRunViewServices's quiet answer: does nothing and answers "none".
class TRunViewServicesNone : public TRunViewServices {
public:
    TViewArea ViewArea() override { return {}; }
};

TRenderWindowServices& RenderWindowServices();
TRunViewServices& RunViewServices();
void SetRenderWindowServices(TRenderWindowServices* services);
void SetRunViewServices(TRunViewServices* services);

}  // namespace tallisk
