#pragma once
// The change hub as the program installs it, with the drawing engine on the shown board "R"
// (100 x 80, two pages), the run engine running it, and the page-layer services the part tree
// asks of the drawing module linked to the engine as start-up links them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "HubEnv.h"
#include "board/BoardWindow.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "run/SimMain.h"

namespace tallisk::test {

class DrawingHubEnv : public HubEnv {
protected:
    DrawingHubEnv() {
        // Undo steps and playback come from the run tick: a board is open and running.
        BoardRunning = 1;
        DrawingToolsOn = true;
        root->Width = 100;
        root->Height = 80;
        while (root->PageCount() < 2) root->InsertPage(root->PageCount(), "", -1);
        linkHub = std::make_unique<TCommToKXLinkF>(&dm);
        platform::SlotOf<TChangeHub>().installed = linkHub.get();
        platform::SlotOf<TRecorderHub>().installed = linkHub.get();
        SetBoardWindowServices(&window);
        SetDrawingModuleServices(&layers);
        dm.AttachBoard(root.get());
        dm.UpdateViewImage(nullptr, 0, 0, 100, 80, 100, 80);
    }
    ~DrawingHubEnv() override {
        SetDrawingModuleServices(nullptr);
        SetBoardWindowServices(nullptr);
        DrawingToolsOn = false;
        root.reset();
        BoardRunning = 0;
    }

    // One pen stroke across the board at height y, one user operation of its own run tick.
    // A stroke across the board at `y`, in a run tick of its own unless `sameTick`.
    void DrawStroke(std::int32_t y, bool sameTick = false) {
        if (!sameTick) ++engine.SimTime;
        dm.PenKind[ToolPenFirst - ToolEraser] = PenKindPen;
        dm.PenSize[ToolPenFirst - ToolEraser] = 2;
        dm.PenColour[ToolPenFirst - ToolEraser] = 0x00FF0000;
        dm.SetTool(ToolPenFirst);
        dm.PointerDown(20, y, 1, nullptr);
        dm.PointerMove(60, y, 1, nullptr);
        dm.PointerUp(60, y, 1, nullptr);
        Hub().EndUndoStep();
    }
    void ShowPage(std::int32_t page) {
        const std::int32_t old = root->CurPage;
        root->SetPagePosQuiet(page);
        root->CurPage = page;
        dm.OnBoardPageChanged(root.get(), old);
    }
    std::vector<std::uint8_t> Layer(std::int32_t page) {
        TQzDrawDataCache* layer = dm.FindOrLoadLayer(page);
        const std::uint8_t* p = layer->LayerPixels();
        return {p, p + std::int64_t{layer->Width} * layer->Height};
    }
    static std::int64_t Ink(const std::vector<std::uint8_t>& layer) {
        return std::count_if(layer.begin(), layer.end(), [](std::uint8_t b) { return b >= 64; });
    }

    struct Window : TBoardWindowServicesNone {
        bool ShowsBoard() override { return true; }
    } window;
    // What the part tree asks of the drawing module about page layers.
    struct Layers : TDrawingModuleServicesNone {
        explicit Layers(TQzExeDM& engine) : dm(engine) {}
        void DropLayerCaches(bool discard) override { dm.DropLayerCaches(discard); }
        void ClearLayerUnsaved() override { dm.LayerDirty = false; }
        void SelectPageLayer() override {
            if (dm.Board) dm.SelectPageLayer();
        }
        void FlushLayers() override { dm.FlushLayers(); }
        TQzExeDM& dm;
    };
    TSimMainF engine;
    TQzExeDM dm;
    Layers layers{dm};
};

}  // namespace tallisk::test
