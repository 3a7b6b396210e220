#pragma once
// The drawing engine's side of what the run engine asks of it: page switches of the board, "@Draw"
// stamps into the page layer (or an export's copy of it), the end of an export run, the zoom of
// board gestures and the end of a page drag.
#include <cstdint>

#include "run/RunKeys.h"
#include "run/RunNeighbours.h"

namespace tallisk {

class TQzExeDM;

// One stamp pixel into a layer byte at strength h (1..255): the colour of the 0xAARRGGBB pixel
// mixed over the byte's colour at its 2-bit precision, the alpha level the larger of both.
std::uint8_t BlendStampPixel(std::uint8_t layer, std::uint32_t pixel, std::int32_t h);

// Stamps `image` into a layer of `width` bytes a row over `rect` (layer pixels), the rectangle's
// top-left showing the image's pixel (imageX, imageY); see TRunBoard::StampLayer for the alphas.
// Returns the changed pixels' box (empty when nothing changed).
IntRect StampIntoLayer(std::uint8_t* layer, std::int32_t width, const TImg* image, const IntRect& rect,
                       std::int32_t imageX, std::int32_t imageY, std::int32_t alpha);

class TQzExeRunLink final : public TRunBoard, public TRunKeyBoard {
public:
    explicit TQzExeRunLink(TQzExeDM& engine) : engine_(engine) {}

    void OnBoardPageSwitch(TObj& board, std::int32_t leftPage) override;
    bool LayerSize(std::int32_t& width, std::int32_t& height) override;
    void StampLayer(const TImg* image, const IntRect& rect, std::int32_t imageX, std::int32_t imageY,
                    std::int32_t alpha, TObj& root, bool exporting) override;
    void EndExportLayer() override;
    double ScriptZoom(double factor, double viewX, double viewY, double boardX, double boardY) override;
    IntRect ZoomRect() override;
    void RestoreZoomRect(const IntRect& rect) override;
    void EndPageDrag(bool flag) override;
    void RefreshDialogButton() override;
    // The grid's step in board pixels while the board shows one.
    double GridSpacing() override;
    // The board settings and tool state that the run engine's pointer and selection read.
    bool PinchZoomEnabled() override;
    bool SelectByPointer() override;
    bool PenDrawsOverParts() override;
    bool ToolHoldsDrag() override;
    bool DrawingToolsOn() override;
    void ClosePanels() override;
    void ForgetWorkingPartsBut(TObj* part) override;
    // The run-mode keys: page keys follow the board setting; zoom keys act as the zoom menu items.
    bool KeyPagingEnabled() override;
    void ZoomMenu(ZoomItem item) override;
    // Typing on the board writes text.
    void KeyCharToTextPart(TObj& part, std::int32_t character) override;

private:
    TQzExeDM& engine_;
};

}  // namespace tallisk
