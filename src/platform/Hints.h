#pragma once
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

class HintServiceNone;
// The application's hints (tool tips), switched off while a drop-down list or a popup menu is
// open so that no hint covers it.  The main window installs the switch.
class HintService {
public:
    using None = HintServiceNone;
    virtual ~HintService() = default;
    // True: no hint shows until the next call with false.
    virtual void SuppressHints(bool /*on*/) = 0;
};

// HintService's quiet answer: does nothing and answers "none".
class HintServiceNone : public HintService {
public:
    void SuppressHints(bool /*on*/) override {}
};

inline void SuppressHints(bool on) { SlotOf<HintService>().Get().SuppressHints(on); }

}  // namespace tallisk::platform
