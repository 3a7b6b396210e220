#pragma once
// TQzExeDM: the drawing engine of the pen layers and the board tools.  It keeps one raster layer
// per page (cached, written to the pages' "DrawData." streams), turns pointer gestures into
// strokes and erasures, renders the board view with the layer over the parts, and holds the tool
// state.  One exists from start-up to exit, reached through `QzExeDM`; it knows the main window
// only through TBoardWindowServices and the change hub only through TChangeHub.
//
// Entry points of the main window:
//   AttachBoard            when the open board is made current or replaced;
//   UpdateViewImage        after the window rendered a rectangle of the parts (or resized);
//   PointerDown / PointerMove / PointerHover / PointerUp
//                          every pointer event on the board while the drawing tools are on, with
//                          view pixels and the part under the pointer;
//   RenderPending          from the update cycle when the repaint-pending mark is raised: composes
//                          the pending rectangle and presents it (TBoardWindowServices::PresentImage);
//   OnBoardPageChanged     from the run engine when a part turned its page.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "imaging/Rect.h"
#include "parts/Obj.h"

namespace tallisk {

class TImg;

// The gesture under way (DragState).
enum TBoardDragState : std::int32_t {
    DragConsumed = -1,
    DragNone = 0,
    DragDialogButton = 1,
    DragPrevPageButton = 2,
    DragPageNumberButton = 3,
    DragNextPageButton = 4,
    DragToolButton = 5,
    DragPrevPageScrub = 6,
    DragPageNumberScrub = 7,
    DragNextPageScrub = 8,
    DragSecondPress = 9,
    DragZoom = 11,
    DragLasso = 12,
    DragEraser = 13,
    DragPenFirst = 14,
    DragPenLast = 18,
    DragRecordButton = 101,
    DragPageSwipe = 102,
    DragOnSelection = 103,
    DragTyped = 104,
    DragCopyOut = 106,
};

// Tool and button ids.
inline constexpr std::int32_t ToolRecord = 0, ToolDialog = 1, ToolZoom = 2, ToolScissors = 3, ToolArrow = 4,
                              ToolEraser = 5, ToolPenFirst = 6, ToolPenLast = 10, ToolPrevPage = 11,
                              ToolPageNumber = 12, ToolNextPage = 13, ToolUndo = 66, ToolRedo = 67,
                              ToolNone = 79;
inline bool IsPenSlot(std::int32_t tool) { return tool >= ToolPenFirst && tool <= ToolPenLast; }

// Pen kinds of a pen slot.
inline constexpr std::int32_t PenKindNone = 0, PenKindPen = 1, PenKindMarker = 2, PenKindLine = 3,
                              PenKindLineMarker = 4, PenKindHide = 5, PenKindShape = 6, PenKindBucket = 7,
                              PenKindText = 8, PenKindPseudoPressure = 9, PenKindTransparent = 10;

class TQzExeDM {
public:
    static constexpr std::int32_t LayerCacheLimit = 12;
    static constexpr std::int32_t TapMs = 750;

    TQzExeDM();
    ~TQzExeDM();
    TQzExeDM(const TQzExeDM&) = delete;
    TQzExeDM& operator=(const TQzExeDM&) = delete;

    // --- module (QzExe.cpp) ---
    void DataModuleCreate();
    void DataModuleDestroy();
    void AttachBoard(TObj* board);
    void OnBoardPageChanged(TObj* part, std::int32_t oldPage);
    void StoreZoomFraction(const IntRect* rect);
    bool IsZoomed() const;
    // 24 x DisplayPercent / 100: the tap radius and handle size in view pixels.
    static std::int32_t TapRadius();

    // --- layer cache (QzExeLayers.cpp) ---
    TQzDrawDataCache* FindOrLoadLayer(std::int32_t page);
    TQzDrawDataCache* SelectPageLayer();
    void SaveCurrentLayer();
    void FlushLayers();
    void DropLayerCaches(bool discard);
    void ClearAllLayerCaches();

    // --- snapshot, diff and change reporting (QzExeSnapshot.cpp) ---
    void EnsureSnapshotBuffers();
    void SnapshotLayer();
    void SnapshotWholeLayer();
    void DropSnapshot() { SnapshotValid &= ~1; }
    void CommitLayerChange();
    void SwapLayerIfDrawing();
    void RevertToSnapshot();
    void InvalidateChangedBand();
    bool EraseWholeLayer();
    // The engine's side of a layer report: marks the written pixels' neighbours, hands the layer
    // rectangle to the change hub, then clears the flags and keeps the rectangle for the next
    // snapshot refresh.  `windowRect` in window pixels, null for the whole layer.
    void ReportLayerDrawn(const IntRect* windowRect, std::int32_t page, TObj* source, std::int32_t flags);

    // --- board view rendering (QzExeRender.cpp, QzExeComposite.cpp) ---
    void UpdateViewImage(const TImg* source, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom, std::int32_t viewWidth, std::int32_t viewHeight);
    void InvalidateBoardRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void InvalidateBoardRect(const IntRect& r) { InvalidateBoardRect(r.left, r.top, r.right, r.bottom); }
    IntRect BoardRectToView(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            bool markLayer);
    void RenderPending();
    void RenderBoardRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         bool fromUpdateCycle);
    void DrawLayerInRect(TImg& image);
    void DrawLayerScaledTo(TImg& image, std::int32_t page);
    void DrawPageLayerTo(TObj* board, TImg* image, std::int32_t page);
    const std::uint8_t* GetPageLayerScaled(TObj& board, std::int32_t width, std::int32_t height,
                                           std::int32_t page);

    // --- tool state, cursor and grid (QzExeTools.cpp) ---
    void SetTool(std::int32_t tool);
    void SelectTool(std::int32_t tool);
    void CycleDrawingTool();
    std::int32_t CurrentPenKind() const;
    bool PenUsesStrokeMask() const;
    std::int32_t ShapeGridStep() const;
    double ToolPenDiameter(std::int32_t tool) const;
    std::int32_t EraserDiameter() const;
    bool UpdateCursor(bool force, TObj* part);
    void UpdateToolTint();
    void UpdateGridState();
    void ResetDisplayStyles(std::int32_t choice);
    void GridMItemClick();
    void FillPenRect();

    // --- stroke rasteriser and pseudo-pressure (QzExeRaster.cpp) ---
    void StrokeSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void MarkStrokePath(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void StampPenTip(std::int32_t x, std::int32_t y, bool first);
    void PenRadiusSetup(double radius);
    void ResetPenSpeed(std::int32_t x, std::int32_t y, std::int32_t time);
    void TrackPenSpeed(std::int32_t x, std::int32_t y, std::int32_t time, std::int32_t width);
    std::int32_t InkBudget() const { return PseudoPressure[0]; }
    void ExtendStrokeTail(std::int32_t x, std::int32_t y, std::int32_t time);
    // Script lines into the layer: not recorded, shared or undone.
    void DrawScriptLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                        std::int32_t colour, std::int32_t width);

    // --- pointer handling (QzExePointerDown.cpp, QzExePointerMove.cpp, QzExePointerUp.cpp) ---
    // Buttons: 1 left (or pen tip), 2 right, 4 middle; 256 a press made from a key (x is then the
    // id of the on-board button).  True when the engine used the event.
    bool PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part);
    bool PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part);
    void PointerHover(std::int32_t x, std::int32_t y, TObj* part, std::int32_t zone);
    bool PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part);
    void BeginPageDrag(std::int32_t x, std::int32_t y);

    // --- pages (QzExePages.cpp) ---
    // Inserts a page after the part's current page (the board with none), blank or a copy; the
    // board's layer streams follow their pages.
    void InsertBoardPage(TObj* part, bool copy, bool go);
    // Ends a page swipe and posts its settling (command 46), which SettlePageDrag carries out.
    void EndPageDrag(bool flag);
    void SettlePageDrag(bool keep);

    // --- stroke endings, take-back and line recognition (QzExeStrokeEnd.cpp, QzExeStrokeBack.cpp) ---
    void SaveStrokeDiff(bool close);
    void TakeBackStroke();
    void NoteRegionCut() {}
    void RestoreStrokeAndCut();
    bool RecogniseStraightStroke();
    void StrokeToLinePart();

    // --- the state record ---
    // Board and view.
    TObj* Board = nullptr;
    std::unique_ptr<TImg> ViewImage;
    std::int32_t RenderDepth = 0;
    IntRect ViewRect;
    IntRect ViewRectAtPress;
    std::array<std::int32_t, 4> ZoomFraction{0, 0, 65536, 65536};
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // A rectangle waits to be rendered (the RenderPending entry point renders it).
    bool RenderRequested = false;
    IntRect RenderRect;
    // The layer is left out of views drawn through the part tree; the main window raises it while
    // it renders the parts for the view image (the drawing module's RenderingView).
    bool NoLayerDraw = false;
    bool OverlayFlag = false;

    // Page layer.
    LayerBuffer PreviewPlane;
    LayerBuffer StrokeBlendMask;
    LayerBuffer WorkPlane;
    LayerBuffer RegionBuffer;
    std::int32_t RegionWidth = 0;
    std::int32_t RegionHeight = 0;
    IntRect RegionRect;
    std::vector<std::uint8_t> SavedStrokeAfter;
    std::vector<std::uint8_t> SavedStrokeBefore;
    std::int32_t SavedStrokeWidth = 0;
    std::int32_t SavedStrokeHeight = 0;
    IntRect SavedStrokeRect;
    IntRect ReportRect;
    std::uint32_t ReportTick = 0;
    std::vector<std::unique_ptr<TQzDrawDataCache>> LayerCaches;  // most recently used first
    TQzDrawDataCache* LayerCache = nullptr;
    std::int64_t FlagPlaneOffset = 0;
    std::uint8_t* LayerPixels = nullptr;
    std::int32_t LayerWidth = 0;
    std::int32_t LayerHeight = 0;
    LayerBuffer SnapshotPixels;
    std::int32_t SnapshotWidth = 0;
    std::int32_t SnapshotHeight = 0;
    bool LayerDirty = false;
    bool BoardLayerChanged = false;
    std::int32_t ScriptPenColour = 0;
    std::int32_t ScriptPenWidth = 0;
    std::int32_t SnapshotValid = 0;
    LayerBuffer PageLayerCache;
    std::int32_t PageLayerCachePage = -1;
    std::int32_t PageLayerCacheWidth = 0;
    std::int32_t PageLayerCacheHeight = 0;
    TObj* PageLayerCacheBoard = nullptr;
    IntRect LayerChangedRect;
    IntRect SnapshotStaleRect;

    // Tool state.
    std::int32_t ToolSetTime = 0;
    std::int32_t GridStyle = -1, GridStep = 0, GridAlpha = 0;
    std::uint32_t GridColor = 0, GridColor2 = 0;
    bool GridHiddenShown = false;
    bool LineIsVertical = false;
    std::array<double, 10> EraserSizes{};
    std::array<double, 8> PenSizes{};
    std::array<double, 8> LineSizes{};
    std::array<double, 8> RegionSizes{};
    TObj* PointerPart = nullptr;
    std::int32_t ActiveTool = ToolEraser;
    std::int32_t ToolAtPress = ToolEraser;
    std::int32_t LastPenSlot = ToolPenFirst;
    std::int32_t PressedButton = ToolEraser;
    std::int32_t NextPenSlot = ToolPenFirst;
    std::uint32_t ToolTint = 0;
    bool KeyToolSwitch = false;
    bool EraseAllArmed = false;
    bool NoCursorChange = false;

    // Pointer and stroke work fields.
    double StrokePrevX = 0, StrokePrevY = 0;
    double StrokeDiameter = 0;
    std::int32_t TipBox = 0;
    double TipRadiusSq = 0, TipInnerSq = 0, TipMidSq = 0;
    std::int32_t TipByte = 0;
    std::int32_t TipBlendByte = 0;
    std::array<double, 2> SegmentWidths{};
    IntRect GestureRect;  // right and bottom are the largest coordinates reached
    std::vector<std::int32_t> StrokePoints;
    std::vector<std::int32_t> StrokePointsDone;
    IntRect StrokeBounds;
    bool UndoPending = false;
    bool ZoomedSecondPress = false;
    double DragPagePos = 0, DragPagePosNow = 0;
    std::int32_t PageDragStartX = 0, PageDragStartY = 0;
    std::int32_t PressureOn = 1;
    TObj* DragCopy = nullptr;
    TObj* DragCopySource = nullptr;
    bool DragCopyMoved = false;
    std::array<std::int32_t, 4> SwipeExtent{};
    std::int32_t PressTime = 0;
    bool ChordPress = false;
    std::unique_ptr<TImg> HoverImage;
    std::int32_t SwipeKind = 0;
    std::int16_t PressCursor = 0;
    std::int32_t PressFlags = 0;
    double PressPointX = 0, PressPointY = 0;
    double PointerX = 0, PointerY = 0;
    double LastPointX = 0, LastPointY = 0;
    double ReleaseBoardX = 0, ReleaseBoardY = 0;
    TObj* PressPart = nullptr;
    TObj* PressSelected = nullptr;
    bool MovedBeyondTap = false;
    bool MovedBeyondDrag = false;
    bool LayerTouched = false;
    bool StrokeFirstMove = false;
    std::int32_t PageDragState = -1;
    std::int32_t DragState = DragNone;
    TObj* ConnectorPart = nullptr;
    std::uint32_t PressPenColour = 0;
    std::array<std::int32_t, 7> PseudoPressure{};
    std::int32_t PageAtPress = -1;
    std::int32_t PageShown = 0;

    // On-board buttons: laid out by the tool-button layout; none until it is built.
    static constexpr std::int32_t ButtonPositions = 32;
    std::array<IntRect, ButtonPositions> ButtonRects{};
    std::array<IntRect, ButtonPositions> ButtonRects2{};
    std::array<std::int32_t, ButtonPositions> ButtonPressed{};
    std::array<std::int32_t, 100> ButtonIds{};
    std::int32_t ButtonCount = 0;
    std::int32_t ButtonSize = 50;
    bool ButtonsShown = false;
    bool ButtonImagesStale = false;
    bool CanUndo = false;
    bool CanRedo = false;
    std::int32_t NextPageButtonState = 0;
    std::int32_t ButtonsShownTime = 0;

    // Mini panel and keypad: 0 = none shown.
    std::int32_t MiniPanelKind = 0;
    std::int32_t MiniPanelCount = 0;
    std::int32_t MiniPanelHot = -1;
    std::array<IntRect, 10> MiniPanelRects{};
    TObj* MenuPart = nullptr;
    std::int32_t KeypadKind = 0;
    std::unique_ptr<TImg> KeypadImage;

    // Parts in progress.
    TObj* LastAddedPart = nullptr;
    TObj* RefreshPart = nullptr;
    TPlacement RefreshPlacement;

    // Settings (the board settings record fills them).
    std::int32_t StartTool = 0;
    std::array<std::int8_t, 10> PenKind{};
    std::array<std::int32_t, 10> PenSize{};
    std::array<std::uint32_t, 10> PenColour{};
    std::array<std::int32_t, 10> PenOptions{};
    std::int32_t BarDisplay = 0;
    std::uint8_t UiFlags = 0;
    std::int32_t IdleButtonAlpha = 128;
    std::array<std::int32_t, 16> StyleSize{};
    std::array<std::uint32_t, 16> StyleColour{};
    std::array<std::uint32_t, 16> StyleColour2{};
    std::array<std::int32_t, 16> StyleAlpha{};
    bool GridShowsHidden = false;
    bool GridOn = false;
    std::int32_t EraseButtonAction = 0;
    bool ArrowDragTurnsPage = true;
    bool HideCursorWhileDrawing = false;
    bool SpecialPenCursor = false;
    bool FineDrawing = false;
    // Recording parts: record the microphone too ("音声も記録する"), record the pointer, and record
    // moves and turns as relative changes.
    bool UseRecSoundCBox = false;
    bool UseRecPointerCBox = false;
    bool UseRecXYADiffValueCBox = false;

private:
    // Writes a cache entry into its stream; the decoded page kept for thumbnails goes with it.
    void SaveEntry(TQzDrawDataCache& entry);
    void SaveBeforeResize(TQzDrawDataCache& entry);
    // Pointer helpers shared by the three handlers.
    void ReadPoint(std::int32_t x, std::int32_t y, double& px, double& py) const;
    void ViewToBoard(double x, double y, double& bx, double& by) const;
    bool PressLeftButton(double px, double py, std::int32_t wantedButton);
    void SetUpTip(std::int32_t state);
    bool MoveStroke(double px, double py);
    void ReportPiece(const IntRect& segment);
    void FlushReport();
    void FinishPenStroke(std::int64_t d2, std::int32_t now, bool panelOpen);
    void FinishZoomRange();
    void FinishScissorsLasso(std::int64_t d2);
    void FinishSecondPress(std::int32_t now);
    void ReleaseButton(std::int32_t id, std::int32_t state, std::int32_t now);
    bool IsStraightLasso(const std::uint8_t* plane, double tolerance) const;
    void CleanUpGesture();
    void OpenMiniPanel(std::int32_t /*kind*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    void CloseMiniPanel() { MiniPanelKind = 0; }
    std::int32_t ToolButtonAt(std::int32_t x, std::int32_t y) const;
    void ShowButtonPressed(std::int32_t id, bool pressed);
    // Every pixel that differs from the snapshot takes the snapshot's byte, marked as written.
    void PutBackSnapshot();
    // Window pixels per unzoomed view pixel.
    double ZoomScaleX() const;
    double ZoomScaleY() const;
    // Frees the planes that belong to one layer size.
    void FreeLayerPlanes();
    // The stamp of the script pen and of the pen share their walk over the tip's rows.
    template <typename Pixel>
    void WalkTip(std::int32_t x, std::int32_t y, bool first, std::int64_t r4, std::int64_t c4,
                 std::int32_t box, Pixel&& pixel);
    void ComposeLayer(TImg& image, const IntRect& rect);
    void DrawGrid(TImg& image, const IntRect& rect, double sx, double sy);
    void DrawPreview(TImg& image, const IntRect& rect);
    void CompositeLayerScaled(const std::uint8_t* layer, std::int32_t width, std::int32_t height,
                              TImg& image);
};

// The engine while it exists.
extern TQzExeDM* QzExeDM;

}  // namespace tallisk
