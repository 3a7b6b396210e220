// A tool button dragged off the bar onto the board becomes a button part: a push-button table part
// whose script presses the button, with the button's picture as its child.
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/ToolButtonActions.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

constexpr std::int32_t kPartSide = 64;
constexpr std::int32_t kImageSide = 50;
// The table display that draws a push button.
constexpr const char* kPushButtonDisplay = "8";

}  // namespace

void TToolButtonActions::MakeToolButtonPart(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) {
    TQzExeDM* engine = QzExeDM;
    if (StandaloneProgramMode || !engine || !engine->Board || id < 0 || id >= kToolButtonIdCount) return;
    TObj& board = *engine->Board;
    TPenSlotValues slot;
    // For any other id the slot stays default-constructed, and the script is built from that.
    if (id >= BtnEraser && id <= BtnPen4) {
        const auto index = static_cast<std::size_t>(id - ToolEraser);
        slot = {engine->PenKind[index], engine->PenSize[index], engine->PenColour[index],
                engine->PenOptions[index]};
    }

    auto& button = *new TObj(&board, "Btn", KindTable, 0x8000);
    button.SetSize(kPartSide, kPartSide, nullptr);
    // The part keeps its fixed side and is scaled instead: a wanted size of 32 gives 32 / 64 = 0.5
    // on both axes.
    const double scale = static_cast<double>(engine->ToolButtonSizeOnBoard()) / kPartSide;
    button.SetScaleX(scale);
    button.SetScaleY(scale);
    // The low four bits hold the mouse mode and the high four the parent mode, so 1 means the
    // second entry of the animation window's mouse list and the first of its parent list.
    button.Settings.MouseByte() = 1;
    auto& picture = *new TObj(&button, "BtnImg", KindImage, 0x8000);
    picture.SetSize(kImageSide, kImageSide, nullptr);
    TImg art(kImageSide, kImageSide);
    if (!image) GetButtonArt(id, art);
    if (auto* data = dynamic_cast<TImageObjData*>(picture.KindData.get()))
        data->SetPageImage(0, image ? image : &art, nullptr);
    button.ExprSource = ToolButtonScript(id, slot);
    if (auto* table = dynamic_cast<TTableObjData*>(button.KindData.get())) {
        table->SetProperty("DispType", -1, kPushButtonDisplay, true);
        table->SetProperty("framelinewidth", -1, "2", true);
        table->SetSize(1, 1, true);
    }
    // Placed after size and scale are set, so the placing works with the final extent.
    engine->PlaceAtClientPoint(button, x, y);
    button.SetMouseDragMode(4, nullptr);
    // Filled in while the local pointer owns it, with the owner set before the position is worked
    // out; after the move the part's list owns it.
    auto connector = std::make_unique<TConnector>();
    connector->Kind = 2;
    connector->Owner = &button;
    connector->Radius = 10;
    connector->UpdateAbsolutePosition();
    button.Connectors.push_back(std::move(connector));
    // Compiling needs the ExprSource set above, and the notice comes last so that listeners meet a
    // finished part.
    ProgServices().CompileObject(button, true);
    ChangeHub().NotifyObjReplaced(nullptr, &button, -1, nullptr);
}

}  // namespace tallisk
