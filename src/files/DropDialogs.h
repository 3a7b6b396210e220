#pragma once
// The add/replace panel the dropped-file import shows, that lets the user choose what happens to
// the dropped files.  Owner: the board dialogs.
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

class TDropDialogsNone;
class TDropDialogs {
public:
    using None = TDropDialogsNone;
    virtual ~TDropDialogs() = default;
    // The panel is on screen already (a drop meanwhile is discarded).
    virtual bool PanelVisible() = 0;
    // Shows the add/replace panel modally and returns the user's choice.
    virtual TAddReplaceAnswer AskAddOrReplace(const TAddReplaceParts& parts) = 0;
};
class TDropDialogsNone : public TDropDialogs {
public:
    bool PanelVisible() override { return false; }
    TAddReplaceAnswer AskAddOrReplace(const TAddReplaceParts&) override { return {}; }
};
inline TDropDialogs& DropDialogs() { return platform::SlotOf<TDropDialogs>().Get(); }

}  // namespace tallisk
