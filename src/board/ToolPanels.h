#pragma once
// The settings panels of the on-board tools: the pen panel (also the eraser's) and the scissors
// panel.  The board tools hand them the tool's values and act on the answer; the dialogs own the
// panels and install them at start-up.
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

// What goes into the pen panel and comes back out of it.
struct TPenPanelValues {
    // The eraser's panel: its size and the clearing actions; no kind, colour or options.
    bool EraserMode = false;
    // -1 in; -1 out when cancelled, for the eraser the clearing action chosen (1, 3, 5, 7, 8).
    std::int32_t Result = -1;
    // The panel's colour order 0x00BBGGRR (red in the low byte): the slot's colour with red and
    // blue exchanged.
    std::uint32_t Colour = 0;
    std::int32_t Kind = 0;
    std::int32_t Size = 0;
    std::int32_t Options = 0;
};

// The pen panel (the pen palette); the pen dialogs own it.
class TPenPanelNone;
class TPenPanel {
public:
    using None = TPenPanelNone;
    virtual ~TPenPanel() = default;
    // Shows the pen panel modally with `values`, and leaves its answer there.
    virtual void ShowPenPanel(TPenPanelValues& values) = 0;
    // The pen panel is on the screen (the part action panel waits meanwhile).
    virtual bool PenPanelShown() = 0;
};
class TPenPanelNone : public TPenPanel {
public:
    void ShowPenPanel(TPenPanelValues& values) override { values.Result = -1; }
    bool PenPanelShown() override { return false; }
};
inline TPenPanel& PenPanel() { return platform::SlotOf<TPenPanel>().Get(); }

// The scissors panel; the multi-panel dialog owns it.
class TScissorsPanelNone;
class TScissorsPanel {
public:
    using None = TScissorsPanelNone;
    virtual ~TScissorsPanel() = default;
    // Shows the scissors panel modally: the tag of the button chosen, -1 when cancelled.
    virtual std::int32_t ShowScissorsPanel() = 0;
};
class TScissorsPanelNone : public TScissorsPanel {
public:
    std::int32_t ShowScissorsPanel() override { return -1; }
};
inline TScissorsPanel& ScissorsPanel() { return platform::SlotOf<TScissorsPanel>().Get(); }

}  // namespace tallisk
