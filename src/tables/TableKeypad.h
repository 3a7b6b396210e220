#pragma once
// Owner: the board tools.  A tapped input cell of a table asks for the on-screen keypad.
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

class TTableKeypadNone;
class TTableKeypad {
public:
    using None = TTableKeypadNone;
    virtual ~TTableKeypad() = default;
    // Opens the keypad for the table: kind -1 the numeric pad, any other negative kind the kana pad.
    virtual void ShowKeypad(TObj& part, std::int32_t kind) = 0;
};
class TTableKeypadNone : public TTableKeypad {
public:
    void ShowKeypad(TObj&, std::int32_t) override {}
};

inline TTableKeypad& TableKeypad() { return platform::SlotOf<TTableKeypad>().Get(); }

}  // namespace tallisk
