#pragma once
// What the board tools ask of the folders that sit above them besides the main window: the board
// dialogs, the network sharing, the part editors and the media.  Each owner installs its implementation at
// start-up; until then the defaults answer "none" and do nothing.
#include <cstdint>
#include <string>

namespace tallisk {

class TImg;
class TObj;

// The board dialogs (the button layout dialog and the settings dialog).
class TBoardDialogServices {
public:
    virtual ~TBoardDialogServices() = default;
    // The button layout dialog draws a custom button (id 14 and up) into the 50 x 50 image and
    // returns its hint text.
    virtual std::string RenderCustomButton(std::int32_t /*id*/, TImg& /*image*/) { return {}; }
    // Opens the button layout dialog for one button at a view point, with its pressed image.
    virtual void ShowButtonConfig(std::int32_t /*id*/, std::int32_t /*x*/, std::int32_t /*y*/,
                                  const TImg* /*image*/) {}
    virtual bool SettingsDialogShown() { return false; }
    // The input dialog in its page-edit mode ("ページ編集"): the operation and three page indexes
    // (start, end, and the target of a move or the interval of a shuffle).  False when cancelled.
    virtual bool EditPages(std::int32_t& /*operation*/, std::int32_t& /*start*/, std::int32_t& /*end*/,
                           std::int32_t& /*third*/) {
        return false;
    }
};

// The operations of the page-edit dialog.
enum TPageEditOperation : std::int32_t { PageEditMove = 0, PageEditShuffle = 1, PageEditDelete = 2 };

// The network sharing, as the dialog and page-number buttons show it.
class TBoardNetServices {
public:
    virtual ~TBoardNetServices() = default;
    virtual bool Exists() { return false; }
    // The sharing's status word: the low byte the state, bits 8..15 the peers, bit 16 no peer
    // connected, bits 20..23 the send state.
    virtual std::int32_t StatusWord() { return 0; }
    // Receiving of updates is paused on this board.
    virtual bool UpdatesPaused() { return false; }
};

// The part editors: the part information and part search windows.
class TBoardEditorServices {
public:
    virtual ~TBoardEditorServices() = default;
    // Shows the part information window on the part (null: the current page), or hides it when
    // it is shown.
    virtual void TogglePartInfo(TObj* /*part*/) {}
    // Shows the part search window; with `toggle` a shown window hides instead.
    virtual void ShowPartSearch(bool /*toggle*/) {}
    // The colour dialog on a part's colours (or the board's), modal; the edit is one undo step.
    virtual void EditPartColors(TObj& /*target*/) {}
};

// The media: the camera capture behind a capture page.
class TBoardMediaServices {
public:
    virtual ~TBoardMediaServices() = default;
    // The camera capture window runs and shows a live picture.
    virtual bool CameraCaptureLive() { return false; }
    // Takes the live camera picture into the board's current capture page.
    virtual void CaptureIntoPage() {}
};

TBoardDialogServices& BoardDialogServices();
TBoardNetServices& BoardNetServices();
TBoardEditorServices& BoardEditorServices();
TBoardMediaServices& BoardMediaServices();
// Null restores the default.
void SetBoardDialogServices(TBoardDialogServices* services);
void SetBoardNetServices(TBoardNetServices* services);
void SetBoardEditorServices(TBoardEditorServices* services);
void SetBoardMediaServices(TBoardMediaServices* services);

}  // namespace tallisk
