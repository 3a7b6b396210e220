#pragma once
// The program's one colour dialog as other dialogs' colour boxes reach it: one free colour picked.
#include <cstdint>
#include <string>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TColorPickNone;
class TColorPick {
public:
    using None = TColorPickNone;
    virtual ~TColorPick() = default;
    // Lets the user choose a colour (0x00RRGGBB) starting from `colour`, under the caption given
    // ("色設定" when empty).  True, with the colour written, when the user confirmed; otherwise the
    // colour is left as it was.
    virtual bool PickColor(std::uint32_t& colour, const std::string& caption) = 0;
};

class TColorPickNone : public TColorPick {
public:
    bool PickColor(std::uint32_t& /*colour*/, const std::string& /*caption*/) override { return false; }
};

inline TColorPick& ColorPick() { return platform::SlotOf<TColorPick>().Get(); }

}  // namespace tallisk
