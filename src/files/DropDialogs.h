#pragma once
// The dialogs the dropped-file import shows: the add/replace panel that lets the user choose what
// happens to the dropped files, and the settings dialog after a dropped settings file.  Owner: the
// board dialogs; until they are installed the panel answers the plain add and nothing is shown.
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// The three parts the add/replace panel is laid out from.
struct TAddReplaceParts {
    TObj* Current = nullptr;  // the part the run engine shows (normally the open board)
    TObj* Target = nullptr;   // where the dropped part goes or what it replaces
    TObj* Source = nullptr;   // the dropped part, loaded in advance
    TObj* Board = nullptr;    // the open board
    bool Preloaded = false;   // the source is a loaded file, not a part of a board
};

struct TAddReplaceAnswer {
    std::int32_t Code = 0;             // the operation code; -1 nothing chosen
    std::int32_t BackgroundFlags = 0;  // bit 0 "背景色を透明", bit 1 "外側を透明"
};

class TDropDialogs {
public:
    virtual ~TDropDialogs() = default;
    // The panel is on screen already (a drop meanwhile is discarded).
    virtual bool PanelVisible() { return false; }
    // Shows the add/replace panel modally and returns the user's choice.
    virtual TAddReplaceAnswer AskAddOrReplace(const TAddReplaceParts& /*parts*/) { return {}; }
    // Shows the settings dialog modally.
    virtual void ShowSettingsDialog() {}
};
inline TDropDialogs& DropDialogs() { return platform::SlotOf<TDropDialogs>().Get(); }

}  // namespace tallisk
