/*
 * Sets up a board engine that tests can drive without a real window. What the engine tells its
 * window and change hub is kept in public lists and counters, and what it asks them is answered
 * from public fields that a test sets beforehand. The services are installed through free
 * functions and reset to null at the end, so two environments must not be alive at once. The
 * selection fake is separate and is created only by tests that need a selected part.
 */
#pragma once
// An attached engine with a recording main window and change hub: what the pointer, render and
// snapshot tests drive.
#include <cstdint>
#include <memory>
#include <vector>

#include "BoardTestEnv.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "machine/ExecServices.h"
#include "parts/Services.h"

namespace tallisk::test {

class RecordingWindow final : public TBoardWindowServicesNone {
public:
    void PostCommand(const TBoardCommand& command) override { commands.push_back(command); }
    void RequestRepaint() override { ++repaints; }
    // The rectangle is in window coordinates while the image holds just that piece from its own
    // origin: for a rectangle at 100, 100 image pixel 0, 0 goes to 100, 100. Nothing is clipped,
    // so the rectangle must lie inside the backing picture.
    void PresentImage(const TImg& image, const IntRect& rect) override {
        presented.push_back(rect);
        if (!backing || !backing->HasBuffer()) return;
        for (std::int32_t y = rect.top; y < rect.bottom; ++y)
            for (std::int32_t x = rect.left; x < rect.right; ++x)
                backing->Row(y)[x] = image.Row(y - rect.top)[x - rect.left];
    }
    bool ShowsBoard() override { return true; }
    TStylusState Stylus() override { return stylus; }
    std::int32_t LastReleaseTime() override { return -1; }
    TBoardViewTransform ViewTransform() override { return view; }
    void PointerClientPoint(std::int32_t& x, std::int32_t& y) override {
        x = pointerX;
        y = pointerY;
    }
    std::uint32_t HeldModifiers() override { return modifiers; }
    IntRect UsableClientRect() override { return client; }
    bool OpenMenuShown() override { return openMenu; }
    std::int32_t WindowMode() override { return windowMode; }
    TObj* DraggedPart() override { return dragged; }

    std::vector<TBoardCommand> commands;
    std::vector<IntRect> presented;
    std::int32_t repaints = 0;
    TStylusState stylus;
    TBoardViewTransform view;
    std::int32_t pointerX = 0, pointerY = 0;
    std::uint32_t modifiers = 0;
    IntRect client;
    bool openMenu = false;
    std::int32_t windowMode = 0;
    TObj* dragged = nullptr;
    // The window's backing picture that presenting copies into.
    std::unique_ptr<TImg> backing;
};

class RecordingHub final : public TChangeHubNone {
public:
    // A null rectangle is stored as whole with an empty rect, which keeps it apart from a report
    // that really carried an empty one.
    struct Layer {
        std::int32_t page;
        bool whole;
        IntRect rect;
        std::int32_t flags;
    };
    bool Exists() override { return true; }
    void NotifyLayerDrawn(std::int32_t page, const IntRect* rect, TObj*, std::int32_t flags) override {
        layers.push_back({page, rect == nullptr, rect ? *rect : IntRect{}, flags});
    }
    void RequestGoto(std::int32_t position) override { gotos.push_back(position); }
    void NotifyViewChanged(const IntRect& zoom, std::int32_t, std::int32_t, TObj*,
                           const IntRect& old) override {
        // Both lists grow together, so the same index gives a view and the one it replaced.
        views.push_back(zoom);
        oldViews.push_back(old);
    }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t, TObj*) override {
        // Only a replacement without an old part counts as an addition; other replacements are not
        // recorded.
        if (!oldPart) added.push_back(newPart);
    }
    void RequestUndo() override { ++undos; }
    void RequestRedo() override { ++redos; }
    std::vector<Layer> layers;
    std::vector<std::int32_t> gotos;
    std::vector<IntRect> views, oldViews;
    std::vector<TObj*> added;
    std::int32_t undos = 0, redos = 0;
};

// The run engine's selection, the part it shows, and the part under its current contact.
class FocusFake final : public TSimMainServicesNone, public TMachineRunEngineNone {
public:
    FocusFake() {
        SetSimMainServices(this);
        SetMachineRunEngine(this);
    }
    ~FocusFake() override {
        // Both services are reset to null, not to what was installed before, so fakes cannot be
        // nested.
        SetMachineRunEngine(nullptr);
        SetSimMainServices(nullptr);
    }
    FocusFake(const FocusFake&) = delete;
    FocusFake& operator=(const FocusFake&) = delete;
    TObj* FocusPart() override { return focus; }
    // Writes the field that FocusPart answers from, so a selection made by the engine is seen by
    // its next question.
    void SelectRunObject(TObj* part) override { focus = part; }
    TObj* CurrentPart() override { return shown; }
    TContact CurrentContact() override { return TContact{contact}; }
    TObj* focus = nullptr;
    TObj* shown = nullptr;
    TObj* contact = nullptr;
};

// A board of the size with the engine attached and its view made at the board's size.
class EngineEnv {
public:
    explicit EngineEnv(std::int32_t width = 200, std::int32_t height = 150, std::int32_t pages = 3)
        : board(BoardEnv::NewBoard(width, height, pages)) {
        DrawingToolsOn = true;
        // The recorders go in before the board is attached, so that calls made while attaching
        // reach them as well.
        SetBoardWindowServices(&window);
        SetChangeHub(&hub);
        engine.AttachBoard(board.get());
        // One layer pixel per board pixel keeps the expected pixels easy to state.
        engine.FineDrawing = false;
        // Shows the whole board at its own size: 200 x 150 board pixels fill a 200 x 150 view, so
        // board and view coordinates agree.
        engine.UpdateViewImage(nullptr, 0, 0, width, height, width, height);
    }
    // The body runs before the members are destroyed, so the services are taken out while the
    // window and the hub still exist.
    ~EngineEnv() {
        SetChangeHub(nullptr);
        SetBoardWindowServices(nullptr);
        DrawingToolsOn = false;
    }
    EngineEnv(const EngineEnv&) = delete;
    EngineEnv& operator=(const EngineEnv&) = delete;

    std::uint8_t Pixel(std::int32_t x, std::int32_t y) const {
        // Rows follow each other at LayerWidth bytes. The place is not checked, so x and y must
        // lie inside the layer.
        return engine.LayerPixels[static_cast<std::int64_t>(y) * engine.LayerWidth + x];
    }
    // Values from 64 up count as ink, the same limit tests use on single pixels; fainter ones are
    // left out.
    std::int64_t InkCount() const {
        std::int64_t n = 0;
        for (std::int64_t i = 0; i < std::int64_t{engine.LayerWidth} * engine.LayerHeight; ++i)
            if (engine.LayerPixels[i] >= 64) ++n;
        return n;
    }
    // A pen slot of the kind and size code in the colour, made active.
    void UsePen(std::int32_t slot, std::int32_t kind, std::int32_t size, std::uint32_t colour) {
        // The pen arrays start at the eraser's slot, so the tool number is made relative to it.
        const std::size_t i = static_cast<std::size_t>(slot - ToolEraser);
        engine.PenKind[i] = static_cast<std::int8_t>(kind);
        engine.PenSize[i] = size;
        engine.PenColour[i] = colour;
        // The tool is chosen last, when the slot already has its new kind, size and colour.
        engine.SetTool(slot);
    }

    // Members are destroyed from the last to the first: the engine goes before the hub, window and
    // board it works with, and the block cache and its folder go last.
    BoardEnv files;
    std::unique_ptr<TObj> board;
    RecordingWindow window;
    RecordingHub hub;
    TQzExeDM engine;
};

}  // namespace tallisk::test
