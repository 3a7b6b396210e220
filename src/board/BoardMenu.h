#pragma once
// The board's popup menu as a plain table of items, built for the part it acts on; the main window
// shows it and hands the chosen item back to the engine.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

enum TMenuAction : std::int32_t {
    ActNone = 0,
    ActZeroPage,
    ActPrevPage,
    ActNextPage,
    ActPage,     // tag: the page
    ActToolKey,  // tag: the function key pressed and released
    ActDialog,
    ActPageList,
    ActTextEdit,
    ActCopy,  // tag: MenuCopy or MenuCut
    ActPaste,
    ActChange,  // tag: the change item (command 26)
    ActResize,
    ActObjInfo,
    ActAnim,
    ActGrid,
    ActPause,
    ActToolButtons,
    ActHints,
    ActHelp,
    ActZoom100,
    ActZoomIn,
    ActZoomOut,
    ActFullScreen,
    ActSave,
    ActPrint,
    ActUndo,
    ActRedo,
    ActClearDrawing,
    ActColour,
    ActTextToTable,
    ActConnectors,
    ActFind,
};

struct TMenuItem {
    std::string Caption;  // empty for a separator
    TMenuAction Action = ActNone;
    std::int64_t Tag = 0;
    bool Enabled = true;
    bool Checked = false;
    bool Default = false;
    std::string Shortcut;  // as Qt reads key sequences ("Ctrl+3"); empty for none
    std::string Hint;
    std::vector<TMenuItem> Items;  // a submenu when not empty

    bool IsSeparator() const { return Caption.empty(); }
};

// What the menu shows besides the engine's own state.
struct TMenuState {
    std::int32_t ScreenHeight = 768;
    bool Paused = false;
    bool Pasteable = false;
    bool PartInfoShown = false;
    bool PartSearchShown = false;
    std::int32_t HintLevel = 0;
};

}  // namespace tallisk
