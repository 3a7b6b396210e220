#pragma once
// What the main window and the board tools ask of the board dialogs' small windows: the page list,
// the size dialog and the hint window's font.  The board dialogs install them at start-up.
#include <cstdint>
#include <string>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// Owner: the page list.  Command 7: the list is made and shown, or hidden when shown.
class TPageListWindowNone;
class TPageListWindow {
public:
    using None = TPageListWindowNone;
    virtual ~TPageListWindow() = default;
    virtual void TogglePageList() = 0;
    // Another board in the window: the list's thumbnails go (nothing when there is no list).
    virtual void ClearThumbnails() = 0;
};
class TPageListWindowNone : public TPageListWindow {
public:
    void TogglePageList() override {}
    void ClearThumbnails() override {}
};
inline TPageListWindow& PageListWindow() { return platform::SlotOf<TPageListWindow>().Get(); }

// Owner: the size dialog.
class TBoardToolDialogsNone;
class TBoardToolDialogs {
public:
    using None = TBoardToolDialogsNone;
    virtual ~TBoardToolDialogs() = default;
    // The size dialog for the part's box in its own frame (`item` the menu's resize item); false
    // when cancelled.
    virtual bool AskPartBounds(TObj& part, std::intptr_t item, IntRect& rect) = 0;
};
class TBoardToolDialogsNone : public TBoardToolDialogs {
public:
    bool AskPartBounds(TObj&, std::intptr_t, IntRect&) override { return false; }
};
inline TBoardToolDialogs& BoardToolDialogs() { return platform::SlotOf<TBoardToolDialogs>().Get(); }

// Owner: the hint window "ヒント".
class THintWindowFontNone;
class THintWindowFont {
public:
    using None = THintWindowFontNone;
    virtual ~THintWindowFont() = default;
    virtual void SetMemoFontHeight(std::int32_t fontHeight) = 0;
    // The help item shows the window, restored when it was minimised.
    virtual void ShowHintWindow() = 0;
    // While the window is shown it takes the hints in place of the hint tips: true when it took
    // this one.
    virtual bool TakeHint(const std::string& hint) = 0;
};
class THintWindowFontNone : public THintWindowFont {
public:
    void SetMemoFontHeight(std::int32_t) override {}
    void ShowHintWindow() override {}
    bool TakeHint(const std::string&) override { return false; }
};

}  // namespace tallisk
