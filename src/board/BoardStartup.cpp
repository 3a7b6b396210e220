/*
 * Builds the board engine and one adapter that answers seven service interfaces on its behalf, so
 * that callers of those interfaces need not know the engine. Most calls are forwarded straight to
 * the engine; the figure, pen and paint calls work on the part's own kind data instead. The
 * installation object holds both: it creates the engine first, hands the adapter a reference to
 * it, and takes them down in the opposite order. The interfaces are registered only when
 * InstallInto is called, as a step separate from construction.
 */
#include "board/BoardStartup.h"

#include <cmath>

#include "board/FigureParts.h"
#include "board/QzExe.h"
#include "board/ValueFigure.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "kinds/StrokeFigures.h"
#include "machine/BoardCommandServices.h"
#include "machine/ValuePartServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableServices.h"
#include "tables/TableKeypad.h"

namespace tallisk {

// The engine's side of the interfaces the lower folders call.
class TQzExeLinks final : public TDrawingModuleServices,
                          public TScriptPenLayer,
                          public TFigureParts,
                          public TTableBoardServices,
                          public TToolButtonBar,
                          public TValuePartBoard,
                          public TTableKeypad {
public:
    // Keeps a plain reference, so the engine has to outlive this object; the destructor of
    // TBoardEngineInstallation sees to that order.
    explicit TQzExeLinks(TQzExeDM& engine) : engine_(engine) {}
    TQzExeLinks(const TQzExeLinks&) = delete;
    TQzExeLinks& operator=(const TQzExeLinks&) = delete;

    // --- the drawing module ---
    bool Exists() override { return true; }
    TObj* AttachedBoard() override { return engine_.Board; }
    bool RenderingView() override { return engine_.NoLayerDraw; }
    // The image stays owned by the engine; the result is null while there is none.
    const TImg* ViewImage() override { return engine_.ViewImage.get(); }
    // Style 0 already counts as a shown grid; only negative styles mean none.
    bool GridShown() override { return engine_.GridStyle >= 0; }
    bool ShowHiddenWithGrid() override { return engine_.GridHiddenShown; }
    // The sizes passed in are not used: the call only selects the page layer again, and only when
    // layer pixels exist.
    void SetBoardSize(std::int32_t, std::int32_t) override {
        if (engine_.LayerPixels) engine_.SelectPageLayer();
    }
    void ResetZoom() override { engine_.ResetZoom(); }
    void DrawLayerToImage(TImg& image, std::int32_t page) override {
        // The current page is asked for as -1 while layer pixels are held. With CurPage 3, page 3
        // becomes -1, while page 4 goes through unchanged.
        if (engine_.Board && page == engine_.Board->CurPage && engine_.LayerPixels) page = -1;
        engine_.DrawLayerScaledTo(image, page);
    }
    void DrawPageLayerTo(TObj& board, TImg& image, std::int32_t page) override {
        engine_.DrawPageLayerTo(&board, &image, page);
    }
    void DrawLayerUnscaled(TImg& image) override { engine_.DrawLayerInRect(image); }
    void DrawPageLayer(TObj& root, TImg& image, double pagePos) override {
        // The attached board's current layer is saved before the page is drawn; any other root is
        // drawn without that step.
        if (&root == engine_.Board) engine_.SaveCurrentLayer();
        // The position is cut toward zero, so 2.9 draws page 2 and -0.5 draws page 0. The cut
        // value has to fit 32 bits for the cast to be defined.
        engine_.DrawPageLayerTo(&root, &image, static_cast<std::int32_t>(std::trunc(pagePos)));
    }
    void InsertBoardPage(TObj* part, bool copy, bool switchTo) override {
        engine_.InsertBoardPage(part, copy, switchTo);
    }
    TObj* FindTextStyleSource(TObj* board, std::int32_t kind, TObj* excluded) override {
        return engine_.FindTextStyleSource(board, kind, excluded);
    }
    void DropLayerCaches(bool discard) override { engine_.DropLayerCaches(discard); }
    // Only the flag is lowered; nothing is written here and the pixels stay as they are.
    void ClearLayerUnsaved() override { engine_.LayerDirty = false; }
    void SelectPageLayer() override {
        if (engine_.Board) engine_.SelectPageLayer();
    }
    void FlushLayers() override { engine_.FlushLayers(); }
    bool BurnPartIntoLayer(TObj& part, std::int32_t backgroundFlags, std::int32_t page, bool snapshotFirst) override {
        // A part outside the attached board is refused before anything changes, so a false from
        // here leaves no snapshot behind.
        if (!engine_.Board || !engine_.Board->ContainsPart(&part)) return false;
        // The snapshot has to come before the burn, so that it holds the layer without the part.
        if (snapshotFirst) engine_.SnapshotLayer();
        return engine_.BurnPartIntoLayer(part, backgroundFlags, page);
    }
    void WriteExeConfig(TVFile* file) override { engine_.WriteExeConfig(file); }
    TObj* TemporaryPart() override { return temporary_; }
    void SetTemporaryPart(TObj* part) override { temporary_ = part; }
    std::int32_t ActiveTool() override { return engine_.ActiveTool; }
    void SetPageButtonHighlight(bool on) override { engine_.SetPageButtonHighlight(on); }
    void DrawRecButton(std::int32_t value, bool invalidate) override {
        engine_.DrawRecButton(value, invalidate);
    }
    std::int32_t ViewUpdateDepth() override { return engine_.RenderDepth; }
    void ResetViewUpdateDepth() override { engine_.RenderDepth = 0; }

    // --- the script machine's pen layer ---
    bool LayerSize(std::int32_t& width, std::int32_t& height) override {
        // Both sizes are written even when the result is false, so callers must go by the result
        // and not by the numbers.
        width = engine_.LayerWidth;
        height = engine_.LayerHeight;
        return engine_.LayerPixels != nullptr;
    }
    void DrawScriptLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                        std::int32_t colour, std::int32_t width) override {
        engine_.DrawScriptLine(x0, y0, x1, y1, colour, width);
    }

    // --- the board settings tables read ---
    bool ShowButtonsLonger() override { return !engine_.Settings.ShortCalcButtonDown; }

    // --- the on-board tool-button bar, for the script command "tool" ---
    void ShowToolButtons(bool shown, bool force) override { engine_.ShowToolButtons(shown, force); }
    void RefreshToolButtons() override { engine_.RefreshToolButtons(); }

    // --- figure parts made from strokes ---
    TObj* MakeLinePart(TObj& board, const std::vector<std::int32_t>& points, std::int32_t layerWidth,
                       std::int32_t layerHeight, std::int32_t marker, double diameter,
                       std::uint32_t colour) override {
        return MakeLinePartFromStroke(board, points, layerWidth, layerHeight, marker, diameter, colour);
    }
    void SetPoint(TObj& figure, std::int32_t index, std::uint8_t kind, double x, double y) override {
        // A part whose data is not a figure's is passed over silently, here and in the other calls
        // that go through Figure.
        if (TDrawObjData* data = Figure(figure)) data->SetPoint(index, kind, x, y);
    }
    void PlaceArcPoint(TObj& figure, std::int32_t index, double x, double y, bool showArrow) override {
        if (TDrawObjData* data = Figure(figure)) data->PlaceArcPoint(index, x, y, showArrow);
    }
    std::int32_t PointCount(TObj& figure) override {
        // This goes through the general kind data rather than Figure, so the part's own kind
        // answers; a part without data counts 0 points.
        return figure.KindData ? figure.KindData->PointCount() : 0;
    }
    bool GetPoint(TObj& figure, std::int32_t index, std::uint8_t& kind, double& x, double& y) override {
        // Without kind data the result is false and kind, x and y keep what the caller had in
        // them.
        return figure.KindData && figure.KindData->GetPoint(index, kind, x, y);
    }
    void FitSizeToPoints(TObj& figure) override {
        if (figure.KindData) figure.KindData->FitSizeToPoints();
    }
    void AlignToMainAxis(TObj& figure) override {
        if (TDrawObjData* data = Figure(figure)) data->AlignToMainAxis();
    }
    void MakeWire(TObj& figure, std::int32_t type) override {
        if (TDrawObjData* data = Figure(figure)) data->MakeWire(type);
    }
    void AddWireScript(TObj& figure, std::int32_t type) override {
        if (TDrawObjData* data = Figure(figure)) data->AddWireScript(type);
    }
    void SetFillColor(TObj& figure, std::uint32_t colour) override {
        if (TDrawObjData* data = Figure(figure)) data->SetFillColor(colour);
    }
    void SaveFigure(TObj& figure) override {
        if (TDrawObjData* data = Figure(figure)) data->Save();
    }
    void SetPenRecord(TObj& pen, std::uint32_t colour, std::int32_t endCode, bool /*pattern*/) override {
        // The end codes 2 and 3 are the picture tips: the pen's image child carries the dash.
        auto* data = dynamic_cast<TPenObjData*>(pen.KindData.get());
        if (!data) return;
        data->Color = colour;
        // Only the low two bits are kept, so the shape stays within 0..3: an end code of 6 is
        // stored as 2.
        data->TipShape = static_cast<std::uint8_t>(endCode & 3);
        // Saved last, so that the new colour and tip shape are both set by then.
        data->Save();
    }
    void SetPaintRecord(TObj& paint, std::uint32_t colour) override {
        auto* data = dynamic_cast<TPaintObjData*>(paint.KindData.get());
        if (!data) return;
        data->Color1 = colour;
        data->Save();
    }

    // --- the value parts ---
    TObj& ValuePartToPenFigure(TObj& part) override { return tallisk::ValuePartToPenFigure(engine_, part); }
    bool AddConnectorInTable() override { return engine_.Settings.AddConnectorInTable; }
    // --- the tables' keypad ---
    void ShowKeypad(TObj& part, std::int32_t kind) override { engine_.ShowKeypad(part, kind < 0 ? kind : -1); }

private:
    // Null both for a part without kind data and for one of another kind, since dynamic_cast of a
    // null pointer gives null; callers test the result.
    static TDrawObjData* Figure(TObj& part) { return dynamic_cast<TDrawObjData*>(part.KindData.get()); }

    TQzExeDM& engine_;
    // Kept here and not in the engine. It is a borrowed pointer that this class never deletes, so
    // whoever sets it must clear it before the part goes away.
    TObj* temporary_ = nullptr;
};

// The adapter's initializer dereferences engine_, and members are initialized in the order of
// their declaration, so engine_ must stay declared before links_.
TBoardEngineInstallation::TBoardEngineInstallation()
    : engine_(std::make_unique<TQzExeDM>()), links_(std::make_unique<TQzExeLinks>(*engine_)) {}

TBoardEngineInstallation::~TBoardEngineInstallation() {
    // The tool source goes first so that no cursor asks for a tool during the teardown; then the
    // adapter goes, while the engine it refers to still exists.
    SetActiveToolSource(nullptr);
    links_.reset();
    engine_.reset();
}

void TBoardEngineInstallation::InstallInto(platform::ServiceInstallations& services) {
    // One object stands behind every slot, and the template argument picks which of its interfaces
    // is registered. An interface added to TQzExeLinks needs its own line here.
    services.Install<TDrawingModuleServices>(*links_);
    services.Install<TScriptPenLayer>(*links_);
    services.Install<TFigureParts>(*links_);
    services.Install<TTableBoardServices>(*links_);
    services.Install<TToolButtonBar>(*links_);
    services.Install<TValuePartBoard>(*links_);
    services.Install<TTableKeypad>(*links_);
    // The cursors ask for the active tool through a plain function, not a service slot.
    SetActiveToolSource([] { return QzExeDM ? QzExeDM->ActiveTool : -1; });
}

// The caller owns the result and must keep it as long as the engine is in use, since its
// destruction ends the engine.
std::unique_ptr<TBoardEngineInstallation> StartBoardEngine() {
    return std::make_unique<TBoardEngineInstallation>();
}

}  // namespace tallisk
