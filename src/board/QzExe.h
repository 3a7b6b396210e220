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
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardMenu.h"
#include "board/BoardSettings.h"
#include "board/CutLine.h"
#include "board/CutParts.h"
#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "imaging/Rect.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk {

class TImg;
class TVFile;
namespace platform {
struct ClipboardData;
}

// What a paste brings: the part to place (the owned new part, or the kept copy of this window's
// own last copy), or local files to bring in as a drop does.
struct TPastedPart {
    TObj* Part = nullptr;
    std::unique_ptr<TObj> Owned;
    std::vector<std::string> Files;
};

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

// A pen stroke is being drawn (DragPenFirst to DragPenLast).
inline constexpr bool IsPenDrag(std::int32_t state) { return state >= DragPenFirst && state <= DragPenLast; }

// Tool and button ids.
inline constexpr std::int32_t ToolRecord = 0, ToolDialog = 1, ToolZoom = 2, ToolScissors = kToolScissors,
                              ToolArrow = kToolArrow, ToolEraser = kToolEraser, ToolPenFirst = 6,
                              ToolPenLast = kToolLastPen, ToolPrevPage = 11, ToolPageNumber = 12,
                              ToolNextPage = 13, ToolUndo = 66, ToolRedo = 67, ToolNone = 79;
inline bool IsPenSlot(std::int32_t tool) { return tool >= ToolPenFirst && tool <= ToolPenLast; }

// Pen kinds of a pen slot.
inline constexpr std::int32_t PenKindNone = 0, PenKindPen = 1, PenKindMarker = 2, PenKindLine = 3,
                              PenKindLineMarker = 4, PenKindHide = 5, PenKindShape = 6, PenKindBucket = 7,
                              PenKindText = 8, PenKindPseudoPressure = 9, PenKindTransparent = 10;

// Popup-menu items that travel with the commands they post, as the command's number.
enum TBoardMenuItem : std::int32_t {
    MenuApplyMag = 1,
    MenuApplyMagAndAngle = 2,
    MenuResizeUsedRect = 3,
    MenuCopy = 4,
    MenuCut = 5,
    MenuPaste = 6,
    // The change items of command 26.
    MenuMag1 = 7,
    MenuMag2,
    MenuMag05,
    MenuMagH,
    MenuMagV,
    MenuMag1AndAngle0,
    MenuAngle0,
    MenuLeft15,
    MenuLeft45,
    MenuLeft90,
    MenuLeft180,
    MenuLeft360,
    MenuRight15,
    MenuRight45,
    MenuRight90,
    MenuRight180,
    MenuRight360,
    MenuTr0,
    MenuTr25,
    MenuTr50,
    MenuTr75,
    MenuTr100,
    MenuZF,
    MenuZB,
    MenuZMF,
    MenuZMB,
    MenuZMFAll,
    MenuZMBAll,
};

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

    // --- board settings record (QzExeConfig.cpp) ---
    // The record into the stream, or into the board's "QzExeConfig.dat" without one.
    void WriteExeConfig(TVFile* stream);
    // A record from the stream's position, or from the board's "QzExeConfig.dat" without one.
    void ReadExeConfig(TVFile* stream);
    // Takes the board and its settings; a board without a record gets the defaults written into it.
    void AttachMainBoard(TObj* board);
    // The settings into the main window and the board's header.
    void ApplySettingsToBoard();
    // The built-in defaults; preset 1 the simple-operation set, 2 the one with hints, -1 and 0 the
    // standard one.  With `takeWindowSize` the board size is the monitor's work area.
    void ResetSettings(bool takeWindowSize, std::int32_t preset);
    // Makes the text style template that the next ResetSettings takes, ahead of it: the start
    // timer's idle ticks make it before the first board is opened.
    void PrepareTextStyleTemplate();
    void NetworkDefaults();
    void MakeLegacyPenCodes();
    void ConvertLegacyPenTable();

    // --- layer cache (QzExeLayers.cpp) ---
    // The page's entry, loaded when the list has none; `madeBlank` (when given) tells whether this
    // call loaded it and found no layer in its stream, so that nothing can have drawn into it yet.
    TQzDrawDataCache* FindOrLoadLayer(std::int32_t page, bool* madeBlank = nullptr);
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
    // The same for a source the caller gives up: one that covers the whole view image becomes it
    // without a copy and gets the view image's previous pixels in exchange.
    void TakeViewImage(TImg& source, const IntRect& rect, std::int32_t viewWidth, std::int32_t viewHeight);
    void InvalidateBoardRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void InvalidateBoardRect(const IntRect& r) { InvalidateBoardRect(r.left, r.top, r.right, r.bottom); }
    IntRect BoardRectToView(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            bool markLayer);
    void RenderPending();
    // While a pen stroke is under way, the rectangle its last segment invalidated is composed and
    // presented at once, from inside the pointer event, without servicing other messages; the
    // update cycle still renders whatever else waits.  True when something was presented.
    bool PresentStrokeNow();
    void RenderBoardRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         bool fromUpdateCycle);
    void DrawLayerInRect(TImg& image);
    void DrawLayerScaledTo(TImg& image, std::int32_t page);
    void DrawPageLayerTo(TObj* board, TImg* image, std::int32_t page);
    const std::uint8_t* GetPageLayerScaled(TObj& board, std::int32_t width, std::int32_t height,
                                           std::int32_t page);

    // --- zoom (QzExeZoom.cpp) ---
    // One step in or out around a window point; `isExplicit` false for the wheel, which may turn
    // pages instead or do nothing (WheelMode).
    void ZoomAtPoint(bool in, std::int32_t x, std::int32_t y, bool isExplicit);
    void ResetZoom();
    // Factor -1 gives the magnification; 1 goes back to 1:1; another factor zooms about that much
    // with the board point (bx, by) (from the board's centre) at window point (x, y).
    double ScriptZoom(double factor, std::int32_t x, std::int32_t y, double bx, double by);
    void NoteZoomState();
    // The update cycle applies a waiting zoom rectangle; true when there was one.
    bool ApplyPendingZoom();
    // ViewWidth / the zoom rectangle's width.
    double Magnification() const;
    // A new zoom rectangle: reported, the buttons laid out again, the view repainted.
    void ApplyViewRect(const IntRect& rect, TObj* source);

    // --- bucket fill (QzExeFill.cpp) ---
    // Opaque colours are similar when every channel lies within 7; alphas within 7 of each other.
    static bool SimilarColour(std::uint32_t a, std::uint32_t b);
    // The board picture (FillPicture, else the view image) with the layer over it at a layer pixel.
    std::uint32_t VisibleColourAt(std::int32_t x, std::int32_t y) const;
    // The scan-line fill on the layer from (x, y): the number of pixels written.
    std::int64_t FillSimilarSpan(std::int32_t x, std::int32_t y, std::uint8_t fill, std::uint32_t reference);
    static void DilateFillMask(std::uint8_t* mask, std::int32_t width, std::int32_t height);
    void PaintFillRing(const std::uint8_t* mask, std::int32_t width, std::int32_t height, std::uint8_t fill);
    // The fill on a byte mask whose cells of 192 and more are walls: reached cells get | 3.
    std::int64_t MaskFillSpan(std::uint8_t* mask, std::int32_t x, std::int32_t y);
    static std::int64_t MaskFillSpan(std::uint8_t* mask, std::int32_t width, std::int32_t height,
                                     std::int32_t x, std::int32_t y);
    // Fills the area around a window point; a fill byte of 0 erases.  A fill over more than half
    // the layer is taken back (an erasing fill never is).  `dilate` closes the gap to the strokes
    // around.  The window rectangle reported.
    IntRect BucketFill(double x, double y, std::uint8_t fill, std::uint32_t reference, bool dilate);
    void BeginPartCreation();
    // A window point in layer pixels (rounded); false outside the layer.
    bool WindowToLayer(double x, double y, std::int32_t& lx, std::int32_t& ly) const;
    IntRect WindowToLayerRect(const IntRect& window) const;
    // Invalidates a window rectangle with room for a pen tip around it (grown in place).
    void InvalidateWithPenMargin(IntRect& rect);

    // --- tool state, cursor and grid (QzExeTools.cpp) ---
    void SetTool(std::int32_t tool);
    void SelectTool(std::int32_t tool);
    void CycleDrawingTool();
    // The pen tablet's pen turned: its eraser end selects the eraser, its tip the remembered pen
    // slot (slot 6 when none is remembered).
    void SelectToolForPenEnd(bool eraserEnd);
    // Pressure input switched on (the remembered pen slot replaces the eraser) or off (a pen slot
    // is remembered and the eraser selected).
    void SelectToolForPressure(bool on);
    std::int32_t CurrentPenKind() const;
    bool PenUsesStrokeMask() const;
    std::int32_t ShapeGridStep() const;
    double ToolPenDiameter(std::int32_t tool) const;
    std::int32_t EraserDiameter() const;
    bool UpdateCursor(bool force, TObj* part);
    void UpdateToolTint();
    void UpdateGridState();
    // The tint, grid and overlay input that go with the active tool.
    void ShowActiveTool();
    void ResetDisplayStyles(std::int32_t choice);
    void GridMItemClick();
    void FillPenRect();

    // --- on-board buttons: layout, visibility and hit tests (QzExeButtons.cpp) ---
    // Places every button of the list along the bar's edge and sizes them.
    void LayoutToolButtons();
    void ShowToolButtons(bool shown, bool force);
    // The timed part of showing and hiding, cursor auto-hide and the mini panel's timeout; run by
    // the main window's periodic mouse check.
    void UpdateButtonVisibility();
    void RefreshToolButtons();
    // The id of the button under a view point; ToolNone for none.
    std::int32_t ToolButtonAt(std::int32_t x, std::int32_t y) const;
    bool IsOnToolButton(std::int32_t x, std::int32_t y) const;
    std::int32_t ButtonIndexOf(std::int32_t id) const;
    std::int32_t IsButtonPressed(std::int32_t id) const;
    // At the first position of the id: 0 or 1, or a negative value to toggle.
    void SetButtonPressed(std::int32_t id, std::int32_t value);
    void InvalidateButton(std::int32_t id);
    // Moves the bar to the position nearest to where the dialog button was dropped; the new position.
    std::int32_t MoveBarNear(std::int32_t x, std::int32_t y);
    // The 14 standard buttons; every other word 0.
    static void DefaultToolButtons(std::array<std::int32_t, 100>& list, std::int32_t& count);
    void MarkRecordPartsDirty(TObj* part);
    // Where the board view shows a part, in window pixels; `small` gives a 32 x 32 square around
    // the centre of parts other than frameless texts.
    IntRect PartScreenRect(TObj* part, bool small);
    void FullScreenMItemClick();

    // --- on-board button images (QzExeButtonImages.cpp) ---
    void BuildToolButtonImages();
    // The undo and redo buttons' images alone, for their state.
    void BuildUndoRedoButtonImages();
    void InvalidateUndoRedoButtons();
    void PaintUndoRedoImages(std::int32_t id, TImg& normal, TImg& pressed);
    // Glyphs 0..17 from the sheet, 100..110 copies of tool icons; 50 x 50 images only.
    void PaintButtonGlyph(std::int32_t glyph, TImg& image);
    // Clears a button's two images and paints glyph `normalGlyph` on the one, `pressedGlyph` on the
    // other.
    void PaintButtonGlyphs(std::int32_t normalGlyph, std::int32_t pressedGlyph, TImg& normal, TImg& pressed);
    void DrawToolIcon(TImg& image, std::int32_t icon, bool pressed) const;
    std::int32_t ButtonImageIndex(std::int32_t id, bool pressed) const;
    void RefreshDialogButton();
    // -2 and -1 show the idle looks, other values a recording time in 1/100 s.
    void DrawRecButton(std::int32_t time, bool invalidate);
    void DrawPageNumberButton();
    void SetPageButtonHighlight(bool on);
    void RefreshPageNumberButton();
    void ClearPageAtPress();
    void UpdateNextPageButton();
    // A position, or -1 for the first zoom button (then only when the zoomed look changed).
    void DrawZoomButton(std::int32_t position);
    void RefreshZoomButton();

    // --- keys (QzExeKeys.cpp) ---
    // Virtual-key codes with the modifier bits of BoardKeys.h; `level` 0 keys of the board window,
    // 2 a key a part's window passes on, 3 and 4 keys forwarded from other windows.  True when
    // the engine used the key.
    bool KeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part);
    bool KeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part);
    // Typed characters (control characters are the Ctrl + letter codes).
    bool KeyPress(std::int32_t character, std::int32_t level, TObj* part);

    // --- tool hints and the undo buttons (QzExeHints.cpp) ---
    // HintText for the button under the pointer (255 or ToolNone for none), the part under it and
    // the pointer's view point.
    void ToolHintText(std::int32_t id, TObj* part, std::int32_t x, std::int32_t y);
    // The change hub tells whether its history can go back and forward.
    void SetUndoRedoState(bool canUndo, bool canRedo);
    // The hint of a button, of a pen slot's kind (nothing for plain pens) and of a mini-panel button.
    std::string ButtonHint(std::int32_t id) const;
    std::string SlotHint(std::int32_t slot) const;
    std::string MiniPanelHint(std::int32_t index) const;

    // --- popup-menu items the keys and buttons run (QzExeMenuItems.cpp) ---
    void QzDialogMItemClick();
    void PrintMItemClick();
    void ColorEditMItemClick();
    // Command 5: the colour dialog on the selected part, the menu's part or the board.
    void ShowColorDialog();
    void ConnectorEditMItemClick();
    void AnimMItemClick();
    // `toggle` hides a shown search window; without it the window is always shown.
    void FindObjMItemClick(bool toggle);
    void ObjInfoMItemClick();
    void PageDialogMItemClick();
    void HintWinMItemClick();
    void GridDispMItemClick() {}
    void ApplyMagClick(TBoardMenuItem item);
    void PasteMItemClick();
    void CopyMItemClick(TBoardMenuItem item);
    void UndoMItemClick();
    void RedoMItemClick();
    void ClearDrawDataMItemClick();
    void ToolBtnMItemClick();
    // A tool button pressed and released as its function key would.
    void ToolBtnClickMItemClick(std::int32_t key);

    // --- mini panel (QzExeMiniPanel.cpp, QzExeMiniPanelChoice.cpp) ---
    // After a pointer release: the panel for the part under the pointer or the active tool.
    void PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y);
    void ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y);
    void CloseMiniPanel();
    // On one of the panel's buttons, or on the open keypad.
    bool IsOnMiniPanel(std::int32_t x, std::int32_t y) const;
    // The release on a shown panel: carries out the hot button's choice.  True when a button was
    // chosen (the release is used up).
    bool ReleaseOnMiniPanel(std::int32_t buttons);
    // The selected part offers to place its children: it sits inside another part, or its page
    // holds more than strokes, fills and locked figures.
    bool PageHasContent(const TObj* part) const;

    // --- shape pen figures (QzExeShapePen.cpp) ---
    // The slot's shape mode: 0 line, 1 rectangle, 2 ellipse, 3 point by point.
    std::int32_t ShapeMode() const;
    // A view point in board units from the board's centre, y up; snapped to the shape grid.
    void ShapeBoardPoint(double x, double y, bool snap, double& bx, double& by) const;
    // At a press of the shape pen: a new figure "Draw" with its pen, or the anchor of the next point.
    void BeginShapeFigure();
    void MoveShapeFigure(double px, double py, std::int32_t buttons);
    void FinishShapeFigure(std::int32_t now);
    // A right press while a figure is made takes its last point back.
    void RemoveLastShapePoint();

    // --- stroke rasteriser and pseudo-pressure (QzExeRaster.cpp) ---
    void StrokeSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void MarkStrokePath(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // The Bresenham centre line between two points in half layer pixels, as walls of 192 in `plane`.
    void MarkPath(std::uint8_t* plane, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1) const;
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

    // --- page moves, deletes and the page-edit dialog (QzExePageEdit.cpp) ---
    void RemoveBoardPage();
    // Erases the drawing of the board's only page, undoably, before the page is emptied.
    void EraseLastPageLayer();
    // Moves the board's current page to `target`; a negative target is one step forward or back.
    void MoveBoardPage(bool forward, std::int32_t target);
    void EditPagesWithDialog();
    // The page-edit dialog's operations on the board's pages, their layers following.
    void MovePageRange(std::int32_t start, std::int32_t end, std::int32_t target);
    // Groups of `interval` pages from start..end each move to a random place within that range;
    // `random` (n) gives a number 0..n-1.
    void ShufflePageRange(std::int32_t start, std::int32_t end, std::int32_t interval,
                          const std::function<std::int32_t(std::int32_t)>& random);
    void DeletePageRange(std::int32_t start, std::int32_t end);
    // The next-page button: the next page, or a new page after the last one.
    void NextPageOrAppend();
    // The shown page is a live camera page: its picture not frozen yet while the camera captures.
    bool LiveCameraPageShown();
    void OpenPageMiniPanel();
    void ZeroPageMItemClick();
    void PrvPageMItemClick();
    void NextPageMItemClick();

    // --- typing on the board and the text style (QzExeTextPen.cpp) ---
    // The text part whose look new text on `board`'s current page copies: the topmost suitable
    // text part there (kind > 0 text beginning with an ASCII character, < 0 with another, 0 any),
    // one level down, then on the page before; else TextStylePart, made when missing.  Never null.
    TObj* FindTextStyleSource(TObj* board, std::int32_t kind, TObj* excluded);
    // A copy of the style source for `kind` under `parent` on its current page, with every page of
    // the source; compiled and returned for the caller to place.
    TObj* NewStyledTextPart(TObj& parent, std::int32_t kind);
    // A character typed on the board (UTF-16): into `part` when it is a text part, else into a new
    // text part under the pointer styled like the text on the page.
    void KeyCharToTextPart(TObj& part, std::int32_t character);
    // A new text part "Text" on the parent's current page, a copy of the page's style source for
    // `kind` on one page, stripped of links, children, script, mouse modes and flags; compiled.
    TObj& NewTextPartLikePage(TObj& parent, std::int32_t kind);
    // A window point in the board part's own frame (board units from its centre, y up).
    void ViewPointInBoard(double x, double y, double& bx, double& by) const;
    // The default text style, made when missing: a "Text" part of no board.
    TObj& DefaultTextStylePart();

    // --- stroke endings, take-back and line recognition (QzExeStrokeEnd.cpp, QzExeStrokeBack.cpp) ---
    void SaveStrokeDiff(bool close);
    void TakeBackStroke();
    void NoteRegionCut() {}
    void RestoreStrokeAndCut();
    bool RecogniseStraightStroke();
    void StrokeToLinePart();

    // --- scissors (QzExeScissors.cpp) ---
    // Mode 0 the lasso in RegionBuffer, 1 the rectangle RegionRect, 2 the shape pen's figure;
    // `wholeArea` takes the region even when it holds nothing (with mode 1: a picture of what the
    // rectangle shows), `coverCard` makes a hide or transparent pen's card.  Mode 0 with neither
    // flag gathers.  True when a part was cut, selected or gathered.
    bool CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard);
    // The screen behind the window under a layer rectangle, and the matrix from output pixels onto it.
    std::unique_ptr<TImg> CaptureScreenUnderCut(const IntRect& layerRect, const IntRect& out,
                                                TDrawMatrix& matrix);
    // Raises the output resolution to the pixel density of the part and its children in the cut.
    void PartExtentInRect(TObj& part, const std::uint8_t* region, const IntRect& cut, double sx, double sy,
                          double& rx, double& ry);

    // --- parts from the drawing layer (QzExeLayerParts.cpp) ---
    // One image part per separate drawing of the current page (drag mode 4 when movable, else 0).
    void LayerToImageParts(bool movable);
    // The drawn pixels over `part` (the region, else its own box) become a child image of `target`
    // and the whole parts above it copies inside `target`; with `move` they leave the page.  The
    // count StoreChildrenIntoPage gives.
    std::int32_t CutLayerIntoImagePart(TObj& target, TObj& part, const std::vector<TCutCandidate>* pairs,
                                       const std::uint8_t* region, const IntRect* rect, bool move);
    // A copy placed in a new parent keeps its source's place, turn and size on the board.
    void ReparentKeepPlacement(TObj& copy, TObj& source);
    // The cut part becomes a two-page card: page 0 the cover, page 1 what was cut; a click turns it.
    TObj* MakeCoverCard(TObj& part, const std::uint8_t* region, std::int32_t regionWidth,
                        std::int32_t regionHeight, double kx, double ky, const IntRect& out, double rx,
                        double ry, bool keepAll);

    // --- straight cuts (QzExeLineCut.cpp) ---
    // Splits the movable parts a straight scissors line crosses; with none crossed, the page.
    bool CutPartsAlongLine(TObj* board);
    bool CutPageAlongLine(TObj& root, const std::uint8_t* plane);
    // The line from the press point to the last point, in board pixels from the page centre.
    TCutLine BoardCutLine(bool snap) const;

    // --- the popup menu (QzExeMenu.cpp) ---
    // The menu's items for its target part (MenuTargetPart): captions, checks, enabled states and
    // one item per page (at most 4 x (screen height / 20)).
    std::vector<TMenuItem> BuildPopupMenu(const TMenuState& state);
    // The chosen item's handler: most post their command for the update cycle.
    void RunMenuAction(TMenuAction action, std::int64_t tag);
    // The window layout and page background that a dialog or button left pending go to the main
    // window as its commands 33 and 64, and are pending no more.
    void PostPendingWindowRequests();

    // --- part transforms (QzExeTransforms.cpp) ---
    // Command 26: the item's change of scale, angle, alpha or stacking order, reported once per
    // property from its value before.
    void ApplyChangeItem(TObj& part, std::int32_t item);
    // Command 32: bakes the scale (and with MenuApplyMagAndAngle the turn) of the selected part or
    // the board into its size; another item asks for the size dialog.
    void ApplyScaleCommand(std::int32_t item);
    // The size dialog's result: the part's box becomes `rect` (its own frame), reported with the
    // old and new boxes.
    void ResizePart(TObj& part, const IntRect& rect);
    // The selected part when it lies in the board, else MenuPart, else the board.
    TObj* MenuTargetPart() const;

    // --- clipboard (QzExeClipboard.cpp) ---
    // Copies the selected part, else the current page with its drawing as parts; `window` the
    // copying main window's number for the marker.  With `cut` the part leaves its page.
    bool CopyToClipboard(bool cut, std::uint64_t window);
    // The part a paste of `data` brings, in the order: files, a web link, a picture (this
    // window's own copy when the marker names it), text, a metafile.
    TPastedPart MakePastePart(const platform::ClipboardData& data, std::uint64_t window);

    // --- region pens (QzExeRegionPen.cpp) ---
    // The hide or transparent pen's release: a tap offers the pen panel, else a band, loop or
    // stroke region is cut.  `panelKind` the mini panel open at this release, `d2` the squared
    // distance from the press.
    void FinishRegionStroke(double x, double y, std::int32_t now, std::int32_t panelKind, std::int64_t d2);

    // --- new text parts and parts by kind (QzExePartEditors.cpp) ---
    // A text part where the gesture pointed, in the page's text look and the style word's colour,
    // background and writing direction (0 none); the selected text-like part when there is one.
    // Its editor opens next (command 2).
    void AddTextPartAtGesture(std::int64_t style);
    // Kind 1 a text part, 10 a recording part, into the selected part with `asChild`, else into
    // the part whose page is shown.  The new part, or null for a kind made elsewhere.
    TObj* AddPartOfKind(std::int32_t kind, bool asChild);
    // Where a new part goes: into the focused part when `asChild`, else the shown part or the
    // board; null without a board.  The run selection is cleared.
    TObj* NewPartParent(bool asChild);
    // A recording part "Rec" under the parent, movable, its output "Out" on a connector at its
    // right edge and an input at its left.
    TObj& NewRecordingPart(TObj& parent);
    // The recording button dragged out onto the board: a recording part at the release point, the
    // handle size inside the window and wholly inside the board.
    void MakeRecPart();
    // A part made at a point of the window's client area: the point is kept the handle size inside
    // the window and mapped through the zoom, and the part is placed there wholly inside the board.
    void PlaceAtClientPoint(TObj& made, std::int32_t x, std::int32_t y);
    // A drag on the selected part: once it leaves the part, a copy (with the drawings on the
    // part) is torn off under the board and follows the pointer.
    void ContinueSelectionDrag(double px, double py, TObj& selected);
    // A movable copy of `source`, with the drawings lying on it, made on the board right above it
    // (the drawings leave the layer), taken into the run and made the run engine's focus.
    TObj& TearOffCopy(TObj& source);
    // The part the window drags, copied into the selected part on its current page; the dragged
    // part leaves its parent's current page.
    TObj& MoveIntoSelection(TObj& dragged, TObj& selected);
    void SettlePulledCopy(TObj& copy, TObj& source);
    // The release of a copy drag: a copy moved into the selection is placed on every page of it,
    // and the copy's connectors are snapped by the window.
    void FinishCopyDrag();
    // The panel closes and the window opens the part's edit panel: in mode 1 with `first`, 2 with
    // `second`, else 3.
    void OpenPartEditorCommand(TObj* part, bool first, bool second);
    // The part with its children drawn into a page's layer (-1: the shown page) at the layer's
    // resolution, behind the ink already there; with background flags the picture first loses its
    // background.  The drawn area is shown and the page's layer reported; false when nothing was burnt.
    bool BurnPartIntoLayer(TObj& part, std::int32_t backgroundFlags, std::int32_t page);

    // --- the board picture to parts and the eraser's clearing (QzExeBoardImageParts.cpp,
    // QzExeClearLayer.cpp) --- One movable part per separate blob of the board's page picture (a board that
    // is a picture), the page's background parts burned in first; the picture ends empty.
    void BoardImageToParts();
    // The eraser's actions on the shown page: 1 the layer, 2 take back the last layer edit, 3 the
    // layer, the parts and the background, 5 the background parts and picture, 7 front and back
    // exchanged, 8 the undo data, 10 the layer and all parts but background ones, 11 the
    // parts set as page background.
    void ClearFrontLayer(std::int32_t type);
    void ClearBackgroundPicture();
    void ExchangeFrontAndBack();

    // --- the part action panel's work (QzExePartActions.cpp) ---
    // A copy under the same parent, 8 right and 8 down, movable, compiled and reported; null for
    // a part without a parent.
    TObj* DuplicatePart(TObj& part);
    // The part also on its parent's next page (made at the end) in its present place; the
    // parent turns to that page.
    void PlacePartOnNextPage(TObj& part);
    // The part on every page of its parent in its present place.
    void PlacePartOnEveryPage(TObj& part);
    // The placing itself, undoable, with the progress of the pages.
    void PlaceOnEveryPage(TObj& part);
    void BeginPlacing(TObj& parent);
    // The part off every page of its parent, undoable.
    void RemovePartFromEveryPage(TObj& part);
    // `act` on the part; for the board on every part placed on its shown page.
    void ForPartOrPageParts(TObj& part, const std::function<void(TObj&)>& act);
    // The shown page's drawing layer holds no ink.
    bool FrontLayerEmpty();
    // The shown part's current picture is blank (true for parts that are not pictures).
    bool BackgroundEmpty(TObj* current);

    // --- the state record ---
    // Board and view.
    TObj* Board = nullptr;
    std::unique_ptr<TImg> ViewImage;
    std::int32_t RenderDepth = 0;
    // The picture each render composes in, kept between renders (renders do not nest).
    std::unique_ptr<TImg> RenderScratch;
    IntRect ViewRect;
    IntRect ViewRectAtPress;
    std::array<std::int32_t, 4> ZoomFraction{0, 0, 65536, 65536};
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // A rectangle waits to be rendered (the RenderPending entry point renders it).
    bool RenderRequested = false;
    IntRect RenderRect;
    // A zoom rectangle waiting for the update cycle, and the change source handed on with it.
    IntRect ZoomTargetRect;
    bool ZoomPending = false;
    TObj* ZoomSource = nullptr;
    // The main window was told once that the view is zoomed.
    bool ZoomHintShown = false;
    bool ZoomBusy = false;
    // What the mouse wheel does: 0 zoom, 1 nothing, 2 turn pages.
    std::int32_t WheelMode = 1;
    // The layer is left out of views drawn through the part tree; the main window raises it while
    // it renders the parts for the view image (the drawing module's RenderingView).
    bool NoLayerDraw = false;
    bool OverlayFlag = false;

    // Page layer.
    LayerBuffer PreviewPlane;
    LayerBuffer StrokeBlendMask;
    LayerBuffer WorkPlane;
    LayerBuffer RegionBuffer;
    // The bucket fill's mask (255 filled, bit 7 the ring around) and the layer rectangle it filled.
    LayerBuffer FillMask;
    IntRect FillRect;
    // The picture under the layer while a fill looks up colours; the view image when null.
    const TImg* FillPicture = nullptr;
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
    // The snapshot buffer is still all zero as allocated: a whole copy leaves out empty stretches.
    bool SnapshotZeroed = false;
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
    // The last release left DragState consumed (dialog and recording buttons): the next press
    // starts afresh instead of being swallowed.
    bool ConsumedByRelease = false;
    TObj* ConnectorPart = nullptr;
    // Points the shape pen's presses placed (negative while an arc point follows the pointer),
    // and the snapped point of the latest press.
    std::int32_t ShapePointCount = 0;
    std::int32_t ShapeAnchorX = 0, ShapeAnchorY = 0;
    std::uint32_t PressPenColour = 0;
    std::array<std::int32_t, 7> PseudoPressure{};
    std::int32_t PageAtPress = -1;
    std::int32_t PageShown = 0;

    // On-board buttons.
    static constexpr std::int32_t ButtonPositions = 32;
    std::array<IntRect, ButtonPositions> ButtonRects{};
    std::array<IntRect, ButtonPositions> ButtonRects2{};
    // The 50 x 50 button image of a position onto its two rectangles.
    std::array<TObjMatrix, ButtonPositions> ButtonTransforms{};
    std::array<TObjMatrix, ButtonPositions> ButtonTransforms2{};
    std::array<std::int32_t, ButtonPositions> ButtonPressed{};
    std::array<std::int32_t, 100> ButtonIds{};
    std::int32_t ButtonCount = 0;
    std::int32_t ButtonSize = 50;
    bool ButtonsShown = false;
    bool ButtonImagesStale = false;
    // Only the undo and redo buttons' images are out of date (their state changed).
    bool UndoRedoImagesStale = false;
    // The undo and redo buttons wait to be drawn again until the stroke's segment is presented.
    bool UndoRedoButtonsPending = false;
    // Two 50 x 50 images per position: 2 i normal, 2 i + 1 pressed.
    std::array<std::unique_ptr<TImg>, 2 * ButtonPositions> ButtonImages;
    std::array<std::string, ButtonPositions> ButtonHints;
    bool PageButtonHighlight = false;
    // The zoomed look the zoom button was drawn with last; -1 none.
    std::int32_t ZoomButtonDrawn = -1;
    std::string HintText;
    bool CanUndo = false;
    bool CanRedo = false;
    std::int32_t NextPageButtonState = 0;
    std::int32_t ButtonsShownTime = 0;

    // Mini panel and keypad: 0 = none shown.
    std::int32_t MiniPanelKind = 0;
    std::int32_t MiniPanelCount = 0;
    std::int32_t MiniPanelHot = -1;
    std::int32_t MiniPanelX = 0, MiniPanelY = 0;
    IntRect MiniPanelAnchorRect;
    IntRect MiniPanelOldRect;
    // MsOfDay of the panel's opening with bit 0 set; 0 while none is timed.
    std::int32_t MiniPanelTime = 0;
    std::array<IntRect, 10> MiniPanelRects{};
    TObj* MenuPart = nullptr;
    // The on-screen keypad: 0 closed, 3 numeric, 4 kana; its picture placed in view pixels, the
    // table it types into, the last key pressed since it opened (-1 none) and the text typed.
    std::int32_t KeypadKind = 0;
    std::unique_ptr<TImg> KeypadImage;
    TObj* KeypadPart = nullptr;
    std::int32_t KeypadKey = -1;
    std::string KeypadText;
    // The press went to the keypad: its release does too.
    bool KeypadPressed = false;

    // Typing: the default text style part (a root of its own), bit 0x1000000 of the style flags
    // once a text part was made as a copy of a style source, and the part typed into last.
    std::unique_ptr<TObj> TextStylePart;
    std::unique_ptr<TObj> PreparedTextStylePart;
    std::uint32_t TextStyleFlags = 0;
    TObj* TextPart = nullptr;

    // The deep copy of this window's last copy, without parent: what its own pastes place.
    std::unique_ptr<TObj> ClipboardPart;

    // Parts in progress.
    TObj* LastAddedPart = nullptr;
    TObj* RefreshPart = nullptr;
    TPlacement RefreshPlacement;
    // What the window-mode buttons ask for, carried past the closing of their dialog (-1 none):
    // the window layout and the page kind.
    std::int32_t PendingLayout = -1;
    std::int32_t PendingPageKind = -1;

    // Settings (the board settings record fills them).
    TBoardSettings Settings;
    std::int32_t StartTool = 0;
    std::array<std::int8_t, 10> PenKind{};
    std::array<std::int32_t, 10> PenSize{};
    std::array<std::uint32_t, 10> PenColour{};
    std::array<std::int32_t, 10> PenOptions{};
    // The button bar: its edge and run (0..14), its size choice, and when it shows (0 always,
    // 1 never, 2..5 on approach; bit 8 shortens the timeout after the show-and-hide key).
    std::int32_t BarPosition = 11;
    std::int32_t BarSize = 4;
    std::int32_t BarDisplay = 0;
    bool CursorAutoHide = false;
    // A pen or the arrow selects parts; the lasso panel cuts with it.
    bool SelectByPen = true;
    // Bit 10: parts set as background are not copied onto a new page.
    std::int32_t MiscFlags = 0;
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

    // --- the on-screen keypad ---
    // A negative key opens the keypad for the table (-1 numeric, else kana); a key index draws
    // that key pressed and answers the text it types.
    std::string ShowKeypad(TObj& part, std::int32_t key);
    // A press at (x, y) in view pixels inside the keypad.
    void KeypadInput(std::int32_t x, std::int32_t y);
    void ReleaseKeypadKey();
    void CloseKeypad();
    // The pitch of the on-board tool buttons in board units.
    std::int32_t ToolButtonSizeOnBoard();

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
    void FlushReport(std::int32_t page);
    void FinishPenStroke(std::int64_t d2, std::int32_t now, bool panelOpen);
    void FinishZoomRange();
    void FinishScissorsLasso(std::int64_t d2);
    void FinishSecondPress(std::int32_t now);
    void FinishBucketStroke(std::int64_t d2, std::int32_t now);
    void FinishLineRegion();
    // Every layer pixel inside the loop drawn in the plane takes the tip's byte (or is blended
    // with it at `weight`).
    void FillClosedLoop(std::uint8_t* plane, bool blend, std::int32_t weight);
    void DrawSnappedLine(std::int64_t d2);
    void FillAtRelease(bool translucent);
    void ReleaseButton(std::int32_t id, std::int32_t state, std::int32_t now);
    // A button dragged off the bar at least three tap radii opens the bar's layout dialog for it at
    // the release point.
    void ShowLayoutForDraggedButton(std::int32_t id, double px, double py);
    bool IsStraightLasso(const std::uint8_t* plane, double tolerance) const;
    void CleanUpGesture();
    void BuildCutRegion(std::int32_t mode, std::uint8_t* plane);
    // A crossed part loses the cut's inside (a rim stays); a part left without pixels leaves the page.
    void CutPieceOutOfPart(TObj& part, const std::uint8_t* region, const IntRect& layerRect);
    void DrawMiniPanel(TImg& image, const IntRect& rect);
    void DrawKeypad(TImg& image, const IntRect& rect);
    double KeypadPitch() const;
    void DrawKeypadKey(std::int32_t index, bool pressed, double pitch);
    IntRect KeypadKeyRect(std::int32_t index) const;
    // The run engine's selected part with its frame and handles, over the layer.
    void DrawFocusFrame(TImg& image);
    // On a see-through page in full screen: the frame of the page's desktop snapshot part.
    void DrawSnapshotFrame(TImg& image);
    // While a tool tints the parts: the frame of every part on the shown page.
    void DrawTintFrames(TImg& image);
    // While shapes snap to a grid, or the grid shows what is hidden: every connector of the parts
    // on the shown page.
    void DrawConnectorPoints(TImg& image);
    void CompleteShapeFigure(TObj& figure);
    void AddShapeFigure(TObj& figure);
    void DropShapeFigure();
    // The 50 x 50 picture of a panel button.
    void PaintMiniPanelButton(TImg& picture, std::int32_t index, bool pressed);
    // NextPenSlot one on: 5 (the eraser) past the last slot or when no button carries the slot.
    void AdvanceNextPenSlot();
    void MiniPanelPartChoice(TObj& part, std::int32_t hot);
    void MiniPanelLineChoice(std::int32_t hot);
    // Every pixel that differs from the snapshot takes the snapshot's byte, marked as written.
    void PutBackSnapshot();
    // Window pixels per unzoomed view pixel.
    double ZoomScaleX() const;
    double ZoomScaleY() const;
    // Frees the planes that belong to one layer size.
    void FreeLayerPlanes();
    // Before the board's pages are renumbered: every cached layer written and let go.
    void ReleaseLayersForRenumbering();
    // The target of the page menu items: the selected part inside the board, else the board.
    TObj* PageItemTarget() const;
    // The stamp of the script pen and of the pen share their walk over the tip's rows.
    template <typename Pixel>
    void WalkTip(std::int32_t x, std::int32_t y, bool first, std::int64_t r4, std::int64_t c4,
                 std::int32_t box, Pixel&& pixel);
    // Composes the layer over the view rows `firstRow` to `endRow` of the image, which covers `rect`.
    void ComposeLayer(TImg& image, const IntRect& rect, std::int32_t firstRow, std::int32_t endRow);
    void PlaceViewImage(const TImg* source, TImg* taken, const IntRect& asked, std::int32_t viewWidth,
                        std::int32_t viewHeight);
    void DrawGrid(TImg& image, const IntRect& rect, double sx, double sy);
    void DrawPreview(TImg& image, const IntRect& rect);
    void CompositeLayerScaled(const std::uint8_t* layer, std::int32_t width, std::int32_t height,
                              TImg& image);
    void DrawButtonBar(TImg& image, const IntRect& rect);
    // The pen slot's glyph with its colour, size and option marks.
    void DrawPenSlotImages(TImg& normal, TImg& pressed, std::int32_t tool);
    // A position's two images, made when missing.
    std::pair<TImg*, TImg*> PositionImages(std::int32_t position);
};

// The part is dragged by the pointer (drag mode 1..5).
bool IsMovable(const TObj& part);
// The part's mouse-mode byte as the part panel's click button reads it: a table that takes input
// counts as clickable (1) while the byte is 0.
std::uint8_t ClickModeOf(const TObj& part);

// The clipboard marker: the program's word followed by the copying window's number in decimal.
std::string ClipMarkerText(std::uint64_t window);
bool ParseClipMarker(const std::string& text, std::uint64_t& window);

// The engine while it exists.
extern TQzExeDM* QzExeDM;

// Movies are written as WMV unless the board's settings choose AVI (also when no engine exists).
inline bool MoviesAsWmv() { return !QzExeDM || QzExeDM->Settings.MoviesAsWmv(); }

}  // namespace tallisk
