#pragma once
// The editor font size of the main window: one size (15 when not positive), scaled by the display
// percentage, for the part information window, the run-mode message window and the hint window.
// A negative font height is a character height in pixels.
#include <cstdint>
#include <memory>

#include "dialogs/DialogServices.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TPrintF;

struct TEditorFontHeights {
    std::int32_t Size = 15;        // the size kept by the main window
    std::int32_t InfoFont = 0;     // the information window's memos and message list
    std::int32_t InfoItem = 0;     // the item height of its message list
    std::int32_t MessageFont = 0;  // the run-mode message window's text
    std::int32_t HintFont = 0;     // the hint window's text
};
TEditorFontHeights EditorFontHeights(std::int32_t size, std::int32_t percent);

// Owner: the part editors (the part information window).
class TPartInfoWindowFontNone;
class TPartInfoWindowFont {
public:
    using None = TPartInfoWindowFontNone;
    virtual ~TPartInfoWindowFont() = default;
    virtual void SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) = 0;
};
class TPartInfoWindowFontNone : public TPartInfoWindowFont {
public:
    void SetEditorFont(std::int32_t, std::int32_t) override {}
};
// Owner: the run-mode message window.
class TMessageWindowFontNone;
class TMessageWindowFont {
public:
    using None = TMessageWindowFontNone;
    virtual ~TMessageWindowFont() = default;
    virtual void SetMemoFontHeight(std::int32_t fontHeight) = 0;
};
class TMessageWindowFontNone : public TMessageWindowFont {
public:
    void SetMemoFontHeight(std::int32_t) override {}
};

// The message window as the program's start-up holds it: gone once the form is destroyed.
class TMessageWindowFontLink final : public TMessageWindowFont {
public:
    explicit TMessageWindowFontLink(const std::unique_ptr<TPrintF>& form) : form_(form) {}
    void SetMemoFontHeight(std::int32_t fontHeight) override;

private:
    const std::unique_ptr<TPrintF>& form_;
};

// Applies the size at the current display percentage to the three windows; the size kept.
std::int32_t SetEditorFontSize(std::int32_t size);

}  // namespace tallisk
