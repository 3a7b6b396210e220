#pragma once
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// The application's hints (tool tips), switched off while a drop-down list or a popup menu is
// open so that no hint covers it.  The main window installs the switch; the default does nothing.
class HintService {
public:
    virtual ~HintService() = default;
    // True: no hint shows until the next call with false.
    virtual void SuppressHints(bool /*on*/) {}
};

inline void SuppressHints(bool on) { SlotOf<HintService>().Get().SuppressHints(on); }

}  // namespace tallisk::platform
