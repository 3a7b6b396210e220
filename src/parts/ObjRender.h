#pragma once
#include <cstdint>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"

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

// What rendering and geometry ask of the folders above the part tree.  Each interface does nothing
// by default; the owner registers its implementation at start-up (null restores the default).

// The drawing module: the board whose pen layers it keeps, its images and layer drawing.
class TDrawingModuleServices {
public:
    virtual ~TDrawingModuleServices() = default;
    virtual bool Exists() { return false; }
    virtual TObj* AttachedBoard() { return nullptr; }
    // Set while the module renders its own board view through the part tree.
    virtual bool RenderingView() { return false; }
    virtual const TImg* ViewImage() { return nullptr; }
    virtual const TImg* DesktopImage() { return nullptr; }
    virtual bool GridShown() { return false; }
    // "Show connectors and transparent parts while the grid is shown".
    virtual bool ShowHiddenWithGrid() { return false; }
    // The attached board's box changed to this size.
    virtual void SetBoardSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void ResetZoom() {}
    // Composites page `page`'s layer (-1: the current one) resampled to the image's size.
    virtual void DrawLayerToImage(TImg& /*image*/, std::int32_t /*page*/) {}
    // Loads a page layer of `board` through the layer cache and composites it.
    virtual void DrawPageLayerTo(TObj& /*board*/, TImg& /*image*/, std::int32_t /*page*/) {}
    // Composites the current layer at board scale 1 (the image placed in board coordinates).
    virtual void DrawLayerUnscaled(TImg& /*image*/) {}
    // Reads the stored layer of page trunc(pagePos) from the board's container and composites it
    // at the image's size (a dirty layer of that board is saved first).
    virtual void DrawPageLayer(TObj& /*root*/, TImg& /*image*/, double /*pagePos*/) {}
    // Inserts a page after the part's current page (the attached board with none): with `copy` a
    // copy of the current page, with `switchTo` the part then shows it; reports the change.
    virtual void InsertBoardPage(TObj* /*part*/, bool /*copy*/, bool /*switchTo*/) {}
};

// The main window's part in drawing pages and laying out its view.
class TRenderWindowServices {
public:
    virtual ~TRenderWindowServices() = default;
    // The page (-1 the current one) shows the desktop behind the window.
    virtual bool IsDesktopPageShown(std::int32_t /*page*/) { return false; }
    // The part that supplies the page's background (owned by the main window, without parent).
    virtual TObj* PageBackgroundPart(std::int32_t /*page*/) { return nullptr; }
    virtual void FormResize() {}
    virtual void ComputeViewTransform() {}
};

// The run engine's view area: fractions 0..1 of the board.
struct TViewArea {
    bool On = false;
    double Left = 0;
    double Top = 0;
    double Right = 1;
    double Bottom = 1;
};

class TRunViewServices {
public:
    virtual ~TRunViewServices() = default;
    virtual TViewArea ViewArea() { return {}; }
};

TDrawingModuleServices& DrawingModuleServices();
TRenderWindowServices& RenderWindowServices();
TRunViewServices& RunViewServices();
void SetDrawingModuleServices(TDrawingModuleServices* services);
void SetRenderWindowServices(TRenderWindowServices* services);
void SetRunViewServices(TRunViewServices* services);

}  // namespace tallisk
