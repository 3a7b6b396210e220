#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjData.h"
#include "tables/TableRecords.h"
#include "tables/TableTextMask.h"

namespace tallisk {

class TObj;
class TImg;
struct TTableTextFields;
class TVFile;
struct TObjMatrix;

// A point of a chart as the renderers build it: the position along the category axis and along
// the value axis (pixels of the picture; a sideways display swaps them when drawing).
struct TTablePoint {
    std::int32_t a = 0;
    std::int32_t b = 0;
};

// A straight piece from (x1, y1) to (x2, y2) in pixels of the picture.
struct TTableSegment {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

// The kind data of table and graph parts: a grid of cell texts stored column after column, the
// column widths and row heights, one settings record and up to 100 display records drawn over
// each other.  The data lives in the part's stream "!0"; "!1" keeps the last rendering in the
// stored-image form and "!2" the same pixels raw, so that drawing a part on a page costs one read.
class TTableObjData final : public TKindData {
public:
    static constexpr std::int32_t kMaxColumns = 100;
    static constexpr std::int32_t kMaxRows = 999;
    static constexpr std::int32_t kMaxDisplays = 100;

    explicit TTableObjData(TObj& owner);
    ~TTableObjData() override;

    // --- data (in the stored order) ---
    // Rows of the series being dragged in run mode (rebuilt at every press).
    std::vector<std::int32_t> SeriesRows;
    // Effective margins in percent, copies of the settings' configured ones (ApplyMargins).
    std::int32_t MarginLeft = 0;
    std::int32_t MarginRight = 0;
    std::int32_t MarginTop = 0;
    std::int32_t MarginBottom = 0;
    // The area the displays covered at the last drawing, in part coordinates.
    IntRect DrawnRect;
    // Pixels per category unit, set by the axes.
    double CategorySpacing = 1.0;
    // A cell is being typed into, and what was typed so far.
    bool Editing = false;
    std::string EditText;
    // The owner's page position at the last drawing.
    double DrawnPagePos = -1.0;
    // Set while the weights of feeding parts are being adjusted.
    bool Training = false;
    // The part being dropped onto the table around one cell update.
    TObj* DropSource = nullptr;
    // The cached rendering must be rebuilt before it is used.
    bool ImageStale = false;
    // Set while the displays are drawn.
    bool Drawing = false;
    std::unique_ptr<TVFile> PixelCache;
    std::int32_t colcount = 0;
    std::int32_t rowcount = 0;
    std::int32_t SelectedRow = -1;
    std::int32_t SelectedCol = -1;
    // Cell of column n, row m at n * rowcount + m; the list may be shorter or longer than the grid.
    std::vector<std::string> Cells;
    std::vector<std::int32_t> ColWidths;
    std::vector<std::int32_t> RowHeights;
    TTableSettings Settings;
    // Stored after the display records and written back unchanged.
    std::int32_t ExtraValue = 0;
    std::string ExtraText;
    std::vector<std::unique_ptr<TTableDisplay>> Displays;
    // 8 when "!0" came from the card-table writer, until its scripts are converted.
    std::int32_t LegacyCardFormat = 0;
    // The run step at which a push button's value change was taken for showing (0 none), and the
    // value of the first cell then.
    std::int32_t HeldButton = 0;
    std::int32_t HeldButtonDown = 0;
    std::uint8_t ExtraFlag = 0;

    // --- the stream ---
    // Writes "!0" through a scratch stream.  False is the document-save form: it ends a pending
    // edit keeping the text and empties "!2".  True reports a changed "!0" to the change hub.
    void Save(bool notify);
    // Reads "!0" again into this object after it was replaced from outside.
    void Reload() override;
    // Renders the part (into `image`, else into a new image of the part's size) and refreshes
    // "!1" and "!2".  A fault while drawing is reported and gives a grey picture.
    void RenderToCache(TImg* image);
    // Renders when stale, then empties "!2" (before a document is saved).
    void FlushCache();
    // The new-table values of the settings and the display list (a pending edit is dropped).
    void ResetToDefaults();
    // The index of cell (col, row) in `Cells`, in 64 bits: the stored counts can be large.
    std::int64_t CellIndex(std::int32_t col, std::int32_t row) const {
        return std::int64_t{col} * rowcount + row;
    }

    // --- size, cells and selection ---
    // Clamps to 1..100 columns and 1..999 rows; a new size empties every cell and is reported.
    void SetSize(std::int32_t columns, std::int32_t rows, bool save);
    // Writes one cell of the grid (outside it nothing changes) and reports the change.
    void SetCell(std::int32_t row, std::int32_t column, const std::string& text);
    std::vector<std::string> CopyCells() const { return Cells; }
    // Replaces the cells from `list` (none: only reports) and reports the change with the texts
    // from before (`previous`, else a copy made here) as coming from `source`.
    void SetCellsFromStrings(const std::vector<std::string>* list, const std::vector<std::string>* previous,
                             TObj* source);
    void SetSelectedCell(std::int32_t row, std::int32_t column);
    void BeginCellEdit();
    // Ends typing into the selected cell; `commit` writes the typed text into it.
    void EndCellEdit(bool commit);
    // Brings the cell list to exactly columns x rows items.
    void FitCellsToGrid();

    // --- change reporting ---
    // The cached picture is stale: passes the change on to the peers and the repaint.  With the
    // format test, a table whose one display's number format shows no number is left alone.
    void MarkChanged(TObj* source, bool formatTest);
    void MarkChanged(TObj* sender) override { MarkChanged(sender, false); }
    void ApplyMargins();
    // After the owner's page position changed: displays that page through their rows redraw.
    void OnPagePositionChanged(TObj* source);
    void OnPageChanged(TObj* sender) override { OnPagePositionChanged(sender); }

    // --- queries ---
    bool HasInputEnabled() const override;
    bool HasButtonDisplay() const;
    std::int32_t FirstDisplayType() const;
    bool AcceptsDrop() const;
    // The settings name the part as background, wall or marker picture.
    bool RefersToPart(const std::string& name) const;
    bool UsesPartAsPicture(const std::string& name) const override { return !Drawing && RefersToPart(name); }
    std::string FirstCellText() const override;
    // The text of a cell: empty past the grid's rows or the cell list; column -1 gives the row
    // number.  The number: TextToNumber of the text, 0 past the cell list.
    std::string CellText(std::int32_t col, std::int32_t row) const;
    double CellNumber(std::int32_t col, std::int32_t row) const;

    // --- display types ---
    // Sets the type with that type's line, marker and colour defaults.
    void SetDisplayType(TTableDisplay& display, std::int32_t type);
    // Turns the lines of every table display off; returns the display count.
    std::int32_t ClearTableLineTypes();
    // The table data editor's chart buttons: one display of that type scaled to the cells.
    void SetSingleDisplayType(std::int32_t type);
    // The number of series row `SeriesRows[index]` in a column, empty cells filled in from their
    // neighbours.
    double GetSeriesValue(std::int32_t column, std::int32_t index) const;

    // --- property keywords ---
    // Applies one keyword (case ignored) to the settings, the grid size or the displays (index -1:
    // all).  The number of displays set, 1 for the settings and the size, 0 for an unknown keyword
    // or a display that is not there.
    std::int32_t SetProperty(const std::string& keyword, std::int32_t display, const std::string& value,
                             bool save);

    // --- drawing ---
    // Draws the cached picture (rebuilt when stale) through the view transform.
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    // Draws the background and every display into the image; returns the fault that stopped the
    // drawing ("EDivByZero" ...), empty when none.
    std::string DrawDisplays(TImg& image);
    void DrawBackground(TImg& image, const TTableSettings& settings);
    // The table display: the cells of the shown rows and columns in a grid with lines, fills by
    // value, number formats and titles.  The renderers of every display take these arguments:
    // the margin rectangle (place coordinates) and the shown rows (none: FirstRow on).
    void DrawGrid(TImg& image, const IntRect& margins, const TTableSettings& settings,
                  const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    // What the grid shows in a cell (`shownCol` is the name column's FirstCol - 1): the text being
    // typed, else the cell's text by the number format (a format without digit places is shown
    // itself).
    std::string GridCellText(std::int32_t col, std::int32_t shownCol, std::int32_t row,
                             const std::string& format) const;
    // Whether GridCellText is empty, told without making the text: an empty cell under a format
    // with digit places or none, not the one being typed in, not the grid's last.
    bool GridCellBlank(std::int32_t col, std::int32_t shownCol, std::int32_t row,
                       const std::string& format) const;
    // A display's rectangle inside the margin rectangle, from its start and end positions.
    IntRect DisplayRect(const IntRect& margins, const TTableDisplay& display) const;
    // Grows the area the displays covered by a rectangle of part coordinates.
    void AddDrawnRect(const IntRect& rect);
    // Width of a column and height of a row; 0 outside the grid.
    std::int32_t ColumnWidth(std::int32_t col) const {
        return col >= 0 && col < static_cast<std::int32_t>(ColWidths.size()) ? ColWidths[col] : 0;
    }
    std::int32_t RowHeight(std::int32_t row) const {
        return row >= 0 && row < static_cast<std::int32_t>(RowHeights.size()) ? RowHeights[row] : 0;
    }
    // The fault that stopped the drawing in progress ("EDivByZero" ...).
    std::string DrawFault;

    // Values of the display being drawn or pressed.
    bool Horizontal = false;
    std::int32_t FirstRow = 0;
    std::int32_t LastRow = 0;
    std::int32_t SelectColumn = -1;
    std::int32_t FirstCol = 0;
    std::int32_t LastCol = 0;
    std::int32_t NameColumn = -1;
    double CatMin = 0;
    double CatMax = 0;
    double CatStep = 1;
    double ValueMin = 0;
    double ValueMax = 0;
    double ValueStep = 1;
    bool ColorPerItem = false;
    bool ColorPerSeries = false;

    // --- drawing primitives (pixels of the picture; everything clips to it) ---
    // Whether the pattern of a line type draws at a position along the line.
    static bool LinePatternOn(std::int32_t lineType, std::int64_t position);
    // A straight line of a width and line type, walked along its major axis; the colour is written
    // as it is.
    static void DrawStyledLine(TImg& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                               std::int32_t y2, std::int32_t width, std::int32_t lineType,
                               std::uint32_t colour);
    // Anti-aliased line through the points with vertex dots, in the series' line colours.
    void DrawPolyline(TImg& image, const std::vector<TTablePoint>& points, const TTableDisplay& display,
                      std::int32_t series);
    // Anti-aliased separate segments in the first line colour, no vertex dots.
    void DrawSegments(TImg& image, const std::vector<TTableSegment>& segments, const TTableDisplay& display);
    // An anti-aliased circle outline of the line width, whatever the line type.
    void DrawRing(TImg& image, double cx, double cy, double radius, const TTableDisplay& display);
    // The back wall of a display over `rect` (place coordinates, right and bottom exclusive);
    // state -1 for every display but the push button, 0 released, 1 pressed.
    void DrawDisplayWall(TImg& image, const TTableDisplay& display, const IntRect& rect, std::int32_t state);
    // A child part's page drawn to fill `rect` (place coordinates, right and bottom inclusive).
    void DrawChildFitted(TObj& child, TImg& image, const IntRect& rect, double page);
    // A child part's page drawn into `rect` (pixels; an inverted rectangle mirrors it); sideways
    // displays turn it a quarter.
    void DrawChildInCell(TObj& child, TImg& image, const IntRect& rect, double page, bool evenSize);
    // The colour `index` of `count` steps from c1 to c2 in hue, saturation and brightness (opaque).
    static std::uint32_t BlendColors(std::uint32_t c1, std::uint32_t c2, std::int64_t index,
                                     std::int64_t count);
    // Each channel (k c1 + (100 - k) c2) / 100, no alpha.
    static std::uint32_t MixPercent(std::uint32_t c1, std::uint32_t c2, std::int64_t k);
    // Each channel (c1 (65536 - t) + c2 t) / 65536.
    static std::uint32_t Gradient(std::uint32_t c1, std::uint32_t c2, std::int64_t t);
    // Fills `rect` (place coordinates) by a wall or background type 1..5: one colour or gradients
    // from the top, the left, the top left and the top right.
    static void FillWall(TImg& image, const IntRect& rect, std::int32_t type, std::uint32_t c1,
                         std::uint32_t c2);
    std::uint32_t LineColor(const TTableDisplay& display, std::int32_t series, std::int32_t item) const;
    std::uint32_t ImageColor(const TTableDisplay& display, std::int32_t series, std::int32_t item) const;
    double ImagePage(const TTableDisplay& display, const TObj& child, std::int32_t series,
                     std::int32_t item) const;
    // The first child of the part with that name, or null.
    TObj* FindChild(const std::string& name) const;
    // The text mask for a picture of that size, cleared.
    TTableTextMask& GetTextMask(std::int32_t width, std::int32_t height);

    // --- scales ---
    // The rows and columns a display shows (rows paged by the owner's page position) and its
    // select column (-1 none).
    struct ShownRange {
        std::int32_t firstRow = 0;
        std::int32_t lastRow = 0;
        std::int32_t firstCol = 0;
        std::int32_t lastCol = 0;
        std::int32_t selectColumn = -1;
    };
    ShownRange ComputeShownRange(const TTableDisplay& display) const;
    // Without a select column every row passes; with one, rows whose number there is above 0.
    bool RowPasses(std::int32_t selectColumn, std::int32_t row) const;
    // The category and value scales of line, area, bar and time charts for a plot of that size
    // (also sets the shown rows and columns), and the X and Y scales of the XY chart.
    void ComputeScales(const TTableSettings& settings, const TTableDisplay& display, std::int32_t width,
                       std::int32_t height);
    void ComputeXYScales(const TTableSettings& settings, const TTableDisplay& display, std::int32_t width,
                         std::int32_t height);
    // Pixel of the i-th of n categories along `extent` pixels from `origin`.
    std::int32_t CategoryPosition(std::int32_t i, std::int32_t n, std::int32_t extent,
                                  std::int32_t origin) const;
    // Pixel of a value along the value axis (held to +-100000).
    std::int32_t ValuePosition(double value, std::int32_t extent, std::int32_t origin) const;
    // Pixel of an XY point in a plot of that size at (x0, y0).
    TTablePoint XYPosition(double vx, double vy, std::int32_t width, std::int32_t height, std::int32_t x0,
                           std::int32_t y0) const;

    // --- axes ---
    // Draws the axes of a chart in `chart` (part coordinates; the display rectangle) for n shown
    // categories (`shownRows`: their rows, none: FirstRow on) and returns the plot rectangle
    // left for the data.  Sets CategorySpacing.
    IntRect DrawAxes(TImg& image, const TTableSettings& settings, const TTableDisplay& display,
                     const IntRect& chart, std::int32_t n, const std::vector<std::int32_t>* shownRows);

    // --- line, area and bar charts ---
    // The plot a chart draws its data into: size and top-left corner in pixels of the picture.
    struct PlotArea {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
    };
    // The common start of the charts with axes: display rectangle, wall, scales (the XY ones with
    // `xy`) and axes; false when there is nothing to plot.
    bool BeginChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                    const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n,
                    bool xy, PlotArea& plot);
    std::int32_t ShownRow(const std::vector<std::int32_t>* rows, std::int32_t i) const;
    // The value of a series at a row and, stacked, where its band starts; false for an empty cell
    // of a line or area series (the row is left out).  Bars take every row.
    bool SeriesValue(const TTableDisplay& display, std::int32_t col, std::int32_t row, bool bars,
                     double& value, double* base) const;
    // Where areas and bars start: the scale's minimum when the scale lies wholly above 0, else 0.
    std::int32_t BaseValuePosition(const PlotArea& plot) const;
    // Pixel of the i-th of n categories and of a value in the plot, along the axes the display's
    // direction gives them.
    std::int32_t PlotCategory(const PlotArea& plot, std::int32_t i, std::int32_t n) const;
    std::int32_t PlotValue(const PlotArea& plot, double value) const;
    // Where the band or bar of a series starts: stacked over the series below it (`base`, their
    // sum), else at `firstBase`.
    std::int32_t BandBase(const PlotArea& plot, const TTableDisplay& display, std::int32_t col, double base,
                          std::int32_t firstBase) const;
    void DrawLineChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                       const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    void DrawAreaChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                       const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    void DrawBarChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                      const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    void DrawMarkers(TImg& image, const std::vector<TTablePoint>& points, const TTableDisplay& display,
                     std::int32_t series);
    // Fills a rectangle of pixels (put in order) opaque.
    static void FillPixels(TImg& image, IntRect rect, std::uint32_t colour);
    void FillArea(TImg& image, const std::vector<TTablePoint>& points, const std::vector<std::int32_t>& bases,
                  const TTableDisplay& display, std::int32_t series, std::int32_t firstBase);
    // The trapezoid between the value line (x1, y1)-(x2, y2) and the base line b1-b2, in the colour
    // or the pattern repeated from the picture's corner.
    void FillBand(TImg& image, const TImg* pattern, std::uint32_t colour, std::int32_t x1, std::int32_t y1,
                  std::int32_t x2, std::int32_t y2, std::int32_t b1, std::int32_t b2);
    // Bar width and, side by side, the offset of the first series.
    struct BarLayout {
        std::int32_t width = 1;
        std::int32_t offset = 0;
    };
    BarLayout LayoutBars(const TTableDisplay& display) const;
    void FillBars(TImg& image, const std::vector<TTablePoint>& points, const std::vector<std::int32_t>& bases,
                  const TTableDisplay& display, std::int32_t series, std::int32_t firstBase,
                  std::int32_t width, std::int32_t shift);
    void DrawBarOutlines(TImg& image, const std::vector<TTablePoint>& points,
                         const std::vector<std::int32_t>& bases, const TTableDisplay& display,
                         std::int32_t series, std::int32_t firstBase, std::int32_t width, std::int32_t shift);

    // --- pie, bubble and time charts ---
    void DrawPieChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                      const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    // Colours (or patterns) the slices of one ring by angle; `boundaries` hold each slice's start
    // on the inner and the outer circle.
    void FillPieRing(TImg& image, const std::vector<TTableSegment>& boundaries, const TTableDisplay& display,
                     std::int32_t series, std::int64_t cx, std::int64_t cy, std::int64_t ri, std::int64_t ro);
    void DrawBubbleChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                         const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    // Ellipses (or pictures) of the given sizes (a: width, b: height) centred on the points.
    void DrawBubbles(TImg& image, const std::vector<TTablePoint>& points,
                     const std::vector<TTablePoint>& sizes, const TTableDisplay& display);
    void DrawTimeChart(TImg& image, const IntRect& margins, const TTableSettings& settings,
                       const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);

    // --- check boxes and push buttons ---
    // Both show the first cell's value over the margin rectangle less a pixel on every side.
    void DrawCheckBox(TImg& image, const IntRect& margins, const TTableSettings& settings,
                      const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);
    void DrawPushButton(TImg& image, const IntRect& margins, const TTableSettings& settings,
                        const TTableDisplay& display, const std::vector<std::int32_t>* rows, std::int32_t n);

    // --- run-mode pointer and keys (part coordinates: origin at the centre, y down) ---
    // Shift-state bits of keys.
    static constexpr std::int32_t kShift = 1;
    static constexpr std::int32_t kAlt = 2;
    static constexpr std::int32_t kCtrl = 4;
    // Whether an input display lies under the point (a held press keeps its display).  `force`
    // takes input also while the part is the run-mode selection.
    bool HitTest(std::int32_t x, std::int32_t y, bool force);
    // A press at a point (pressX, pressY: window pixels): selects the cell under it.  True when the
    // press is taken; false for no display, check boxes, push buttons and parts in mouse mode 2.
    bool HandleMouse(double x, double y, bool force, std::int32_t pressX, std::int32_t pressY);
    // A move while pressed: drags the value of the pressed display; true when taken.
    bool HandleMouseDrag(double x, double y, std::int32_t pointerX, std::int32_t pointerY);
    // The release: toggles check boxes and push buttons on a short click, opens the keypad over a
    // table display; true marks the release as no click.
    bool HandleMouseUp(double x, double y, std::int32_t pointerX, std::int32_t pointerY);
    // A key down (virtual key code), a typed character (`ch`) or, with `query`, whether a key up
    // is the table's.
    bool HandleKey(double x, double y, std::int32_t key, std::int32_t ch, std::int32_t shift, bool query);
    // The row (or column) of the cell under the pointer; -1 over no input display.
    std::int32_t GetCellAtPointer(bool rowWanted);
    // The answer to "@Get": "rowatmouse" and "colatmouse"; `found` false for any other keyword.
    std::string GetProperty(const std::string& keyword, bool& found);
    // The margin rectangle of a picture or part rectangle.
    IntRect MarginRect(const IntRect& rect) const;

    // Pointer state (not stored).
    bool Pressed = false;
    bool DragStarted = false;
    IntRect HitRect;
    std::int32_t LastPointX = -1;
    std::int32_t LastPointY = -1;
    std::int32_t PressX = 0;
    std::int32_t PressY = 0;
    std::int32_t PressTime = 0;
    double DragValue = 0;
    double PressValue = 0;
    double PressCatMin = 0;
    double PressCatMax = 0;
    double PressValueMin = 0;
    double PressValueMax = 0;
    double PieAngle = 0;
    std::int32_t PieDragStart = 0;
    // The input display under the pointer (index into Displays; -1 none).
    std::int32_t HitDisplayIndex = -1;
    TTableDisplay* HitDisplay() const {
        return HitDisplayIndex >= 0 && HitDisplayIndex < static_cast<std::int32_t>(Displays.size())
                   ? Displays[static_cast<std::size_t>(HitDisplayIndex)].get()
                   : nullptr;
    }

    // --- input from other parts ---
    // The cells take a list of texts (an equal count item by item, another count as a whole);
    // a change is reported.  An empty list does nothing.
    void ApplyInputStrings(const std::vector<std::string>& list);
    // A table in mouse mode 2 takes what lies on it: a part carried over it (`over`) or dropped.
    void ApplyHoverInput(bool over, TObj* other);
    // The table as the target of connectors: the weights "w" of the feeding parts move their sum
    // toward the first cell's value (and on to tables feeding their "in").  True when the table
    // is such a target.
    bool ReadConnectorInputs();
    // Tables of the old card-game boards get the script of their comment in front of their
    // expression, once.
    void ConvertLegacyCardScripts();
    void CompleteAfterRead() override;

    // --- text exchange ---
    // Reads comma-separated lines from a file (a path beginning with "*" carries the text itself
    // after it) into the table, sized to them; a font size of 0 keeps the font.  A file that
    // cannot be read is reported and gives an empty table.
    void ImportCsvFile(const std::string& path, double fontSize, std::uint32_t fontColor,
                       const std::string& fontName);
    // The same from a text whose fields are separated by commas or blanks.
    void ImportText(const std::string& text, double fontSize, std::uint32_t fontColor,
                    const std::string& fontName);
    // Fills `rows` rows from fields in which an item "\r" ends each line; columns a line does not
    // give become empty.
    void SetRowsFromLines(const std::vector<std::string>& list, std::int32_t rows);
    // The cells as comma-separated lines, each ended by CR LF; written to the file (system code
    // page) when a path is given.
    std::string ExportCsv(const std::string& path);
    // The one line that page texts show: for a table display its variable and cells, for a
    // checked check box the statements it runs; empty otherwise.
    std::string GetSummaryText() const;
    std::string GetDataText() const override { return GetSummaryText(); }

    // --- the part tree's hooks ---
    void ReopenFiles() override;
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override;
    void Recompress(std::int32_t quality) override;
    void PrepareFilesForCopy() override;
    std::int32_t CopySuffixLimit() const override { return 1; }
    void SaveBeforeWrite(bool skipFigure) override;
    void TakeOverFromCopy(const TKindData& source, bool snapshot) override;
    void RenderIfMarked() override;
    TVFile* PictureStream() override;
    void SaveForTransfer() override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;

private:
    // Reads the stream from its start; `reload` keeps the displays when their count is bad.
    void LoadFrom(TVFile& stream);
    void WriteTo(TVFile& stream);
    // The default grid, settings and displays of a new table.
    void MakeNewTableDefaults();
    TVFile* OpenPixelCache();
    // Index and count of a series item's colour step (lines leave per-item colours out of time
    // charts; marker colours count a pie's single row as two).
    void SeriesIndex(const TTableDisplay& display, std::int32_t series, std::int32_t item, bool lines,
                     std::int64_t& index, std::int64_t& count) const;

    std::unique_ptr<TTableTextMask> TextMask;

    void TakeImportedText(const TTableTextFields& fields, double fontSize, std::uint32_t fontColor,
                          const std::string& fontName);

    // The press; a probe only looks (it writes no cell).
    bool Press(double x, double y, bool force, std::int32_t pressX, std::int32_t pressY, bool probe);
    // The category under a position along the category axis (press and drag share it).
    void CategoryUnder(const TTableDisplay& display, double dx, double dy, double width, double height,
                       std::int32_t& u, double& v) const;
    // The time slot under a horizontal position.
    std::int32_t TimeSlotUnder(const TTableDisplay& display, double dx, double width) const;
    // How far the time chart's lanes lie inside the display at its top and bottom (the inner
    // scale's margin, as the axes leave it).
    static std::int64_t TimeLaneInset(const TTableDisplay& display, std::int64_t height);
    // A table-display drag's step and the lower and upper limits from the range texts.
    struct DragLimits {
        double lo = 0;
        double hi = 100;
        bool loSet = false;
        bool hiSet = false;
    };
    DragLimits LimitsOf(const TTableDisplay& display) const;
    // Writes a cell that exists and differs, taking the snapshot before the first write.
    bool WriteCell(std::int32_t col, std::int32_t row, const std::string& text,
                   std::vector<std::string>& snapshot, bool& written);
    // Writes `text` into the rows from next to `from` up to `to` (or `from` itself) that pass the
    // select column.
    void PaintRows(std::int32_t col, std::int32_t from, std::int32_t to, std::int32_t selectColumn,
                   const std::string& text, std::vector<std::string>& snapshot, bool& written);
    bool DragTableCell(const TTableDisplay& display, std::int32_t pointerX, std::int32_t pointerY,
                       std::vector<std::string>& snapshot, bool& written);
    void DragPie(const TTableDisplay& display, double dx, double dy, double width, double height,
                 std::vector<std::string>& snapshot, bool& written);
};

// The slot 0..81 of a property keyword in its sorted list (case ignored); -1 when unknown.
std::int32_t TableKeywordSlot(std::string_view keyword);

// The number of steps between the ticks of an axis, held to 0..1000.
std::int64_t AxisStepCount(double min, double max, double step);

// The label format of an axis without one of its own, from its step: "0", "0.0", "0.00" ... or
// "0.00E00" for steps below 1e-6 or from 1e6.
std::string AutomaticLabelFormat(double step);

// Writes a scale limit rounded up to one significant digit ("40" for 37.2, "-1" for -0.34).
void RoundUpScaleLimit(std::string& field, double value);

// A table part's data, or null for other parts.
TTableObjData* TableData(TObj& part);

// Registers the table kind data for kind code 12 with the part tree (once at start-up).
void RegisterTableKind();

}  // namespace tallisk
