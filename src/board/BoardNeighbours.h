#pragma once
// What the board tools ask of the folders that sit above them besides the main window: the board
// dialogs, the network sharing, the part editors and the media.  Each owner installs its
// implementation at start-up.
#include <cstdint>
#include <string>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TImg;
class TObj;

// Owner: the tool-button catalogue of the board dialogs.  What every button of the bar looks like
// and does, the button parts dragged off the bar, and the dialog that lays the bar out.
class TToolButtonCatalogueNone;
class TToolButtonCatalogue {
public:
    using None = TToolButtonCatalogueNone;
    virtual ~TToolButtonCatalogue() = default;
    // Draws a custom button (id 14 and up) into the 50 x 50 image and returns its hint text.
    virtual std::string RenderCustomButton(std::int32_t id, TImg& image) = 0;
    // A button dragged off the bar and let go at a point of the window's client area: a button part
    // there that does what the button does, showing the bar button's image (null: the catalogue's).
    virtual void MakeToolButtonPart(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) = 0;
    // A button dragged off the bar and let go at a point of the window's client area: the dialog
    // that lays the bar out opens there for that button, with the bar button's image (null: the
    // catalogue's), once the release has been handled.
    virtual void ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) = 0;
    // What a click on the button does (ids 14 and up; the bar's own tools act by themselves).
    virtual void RunToolButtonAction(std::int32_t id) = 0;
    // The dialog that chooses the bar's buttons and their order, modal.
    virtual void OpenButtonLayout() = 0;
};
class TToolButtonCatalogueNone : public TToolButtonCatalogue {
public:
    std::string RenderCustomButton(std::int32_t, TImg&) override { return {}; }
    void MakeToolButtonPart(std::int32_t, std::int32_t, std::int32_t, const TImg*) override {}
    void ShowForButton(std::int32_t, std::int32_t, std::int32_t, const TImg*) override {}
    void RunToolButtonAction(std::int32_t) override {}
    void OpenButtonLayout() override {}
};

// Owner: the edit panel.  Its direct part commands (mouse behaviour, colours, page controls,
// deleting pages or parts, z order, the information window).
class TBoardPartCommandsNone;
class TBoardPartCommands {
public:
    using None = TBoardPartCommandsNone;
    virtual ~TBoardPartCommands() = default;
    // Carries out `command` on `part` (24 and 25 switch a part's clicks on and off).  Returns the
    // code the add operation is to run next, or -1 when the command was carried out here or there
    // is nothing to do.
    virtual std::int32_t RunObjMenuCommand(TObj* part, std::int32_t command, std::int32_t code) = 0;
};
class TBoardPartCommandsNone : public TBoardPartCommands {
public:
    std::int32_t RunObjMenuCommand(TObj*, std::int32_t, std::int32_t) override { return -1; }
};

// The settings dialog.
class TBoardSettingsDialogNone;
class TBoardSettingsDialog {
public:
    using None = TBoardSettingsDialogNone;
    virtual ~TBoardSettingsDialog() = default;
    virtual bool SettingsDialogShown() = 0;
    // Shows the settings dialog modally; afterwards the window carries out the window mode and
    // page background it asked for.
    virtual void ShowSettingsDialog() = 0;
};
class TBoardSettingsDialogNone : public TBoardSettingsDialog {
public:
    bool SettingsDialogShown() override { return false; }
    void ShowSettingsDialog() override {}
};
inline TBoardSettingsDialog& BoardSettingsDialog() { return platform::SlotOf<TBoardSettingsDialog>().Get(); }

// The input dialog in its page-edit mode ("ページ編集").
class TPageEditDialogNone;
class TPageEditDialog {
public:
    using None = TPageEditDialogNone;
    virtual ~TPageEditDialog() = default;
    // The operation and three page indexes (start, end, and the target of a move or the interval
    // of a shuffle).  False when cancelled.
    virtual bool EditPages(std::int32_t& operation, std::int32_t& start, std::int32_t& end,
                           std::int32_t& third) = 0;
};
class TPageEditDialogNone : public TPageEditDialog {
public:
    bool EditPages(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override { return false; }
};

// The operations of the page-edit dialog.
enum TPageEditOperation : std::int32_t { PageEditMove = 0, PageEditShuffle = 1, PageEditDelete = 2 };

// The network sharing, as the dialog and page-number buttons show it.
class TBoardNetServicesNone;
class TBoardNetServices {
public:
    using None = TBoardNetServicesNone;
    virtual ~TBoardNetServices() = default;
    virtual bool Exists() = 0;
    // The sharing's status word: the low byte the state, bits 8..15 the peers, bit 16 no peer
    // connected, bits 20..23 the send state.
    virtual std::int32_t StatusWord() = 0;
    // Receiving of updates is paused on this board.
    virtual bool UpdatesPaused() = 0;
    // The user lets the peers' page turns through again (the page-number button dragged).
    virtual void ReleasePageHold() = 0;
    // The open board was saved under a new path: the sharing information file follows it.
    virtual void SwitchHeldPageFile(const std::string& boardPath) = 0;
};
class TBoardNetServicesNone : public TBoardNetServices {
public:
    bool Exists() override { return false; }
    std::int32_t StatusWord() override { return 0; }
    bool UpdatesPaused() override { return false; }
    void ReleasePageHold() override {}
    void SwitchHeldPageFile(const std::string&) override {}
};

// The part editors: the part information and part search windows.
class TBoardEditorServicesNone;
class TBoardEditorServices {
public:
    using None = TBoardEditorServicesNone;
    virtual ~TBoardEditorServices() = default;
    // Shows the part information window on the part (null: the current page), or hides it when
    // it is shown.
    virtual void TogglePartInfo(TObj* part) = 0;
    // Shows the part search window; with `toggle` a shown window hides instead.
    virtual void ShowPartSearch(bool toggle) = 0;
    // The colour dialog on a part's colours (or the board's), modal; the edit is one undo step.
    virtual void EditPartColors(TObj& target) = 0;
    // The connector editor on a part, modal; figure mode edits a figure part's outline points.
    // Either way the edit is one undo step.
    virtual void EditConnectors(TObj& part, bool figureMode) = 0;
};
class TBoardEditorServicesNone : public TBoardEditorServices {
public:
    void TogglePartInfo(TObj*) override {}
    void ShowPartSearch(bool) override {}
    void EditPartColors(TObj&) override {}
    void EditConnectors(TObj&, bool) override {}
};

// The media: the camera capture behind a capture page.
class TBoardMediaServicesNone;
class TBoardMediaServices {
public:
    using None = TBoardMediaServicesNone;
    virtual ~TBoardMediaServices() = default;
    // The camera capture window runs and shows a live picture.
    virtual bool CameraCaptureLive() = 0;
    // Takes the live camera picture into the board's current capture page.
    virtual void CaptureIntoPage() = 0;
    // "部品としてカメラを追加": a camera part with record and pause buttons in the current part.
    virtual void AddCameraPart() = 0;
    // The camera dialog on the stored defaults of new camera parts.
    virtual void EditCameraDefaults() = 0;
};
class TBoardMediaServicesNone : public TBoardMediaServices {
public:
    bool CameraCaptureLive() override { return false; }
    void CaptureIntoPage() override {}
    void AddCameraPart() override {}
    void EditCameraDefaults() override {}
};

TToolButtonCatalogue& ToolButtonCatalogue();
TBoardPartCommands& BoardPartCommands();
TPageEditDialog& PageEditDialog();
TBoardNetServices& BoardNetServices();
TBoardEditorServices& BoardEditorServices();
TBoardMediaServices& BoardMediaServices();
// Null takes an implementation out again.
void SetBoardNetServices(TBoardNetServices* services);
void SetBoardEditorServices(TBoardEditorServices* services);
void SetBoardMediaServices(TBoardMediaServices* services);

}  // namespace tallisk
