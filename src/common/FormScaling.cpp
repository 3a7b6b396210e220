/*
 * Enlarges a form and the parts of its controls that have sizes of their own, such as glyphs, grid
 * rows and list items, by the display percentage. ScaleFormToScreen settles the percentage and
 * walks the form's children; ScaleControlToScreen handles one control and descends into
 * containers. The percentages are program-wide, and nothing marks a form as done, so a second call
 * would scale it again.
 */
#include "common/FormScaling.h"

#include "common/Globals.h"

namespace tallisk {
namespace {

// Rounds down: 17 at 125 percent is 21.
int Scaled(int value) { return value * DisplayPercent / 100; }

}  // namespace

void ScaleFormToScreen(ScalableForm* mainForm, ScalableForm& form) {
    // Takes the font probe's value when the display reports 100. This changes the shared
    // percentage, so later forms use it too.
    if (DisplayPercent == 100 && FontProbePercent != 100) DisplayPercent = FontProbePercent;
    if (DisplayPercent == 100) return;
    // With a probe other than 100 the form as a whole is not scaled, but the sizes below still
    // are. Display 100 and probe 125 turn a glyph of 16 into 20 without a ScaleBy.
    if (FontProbePercent == 100) form.ScaleBy(DisplayPercent);
    for (ScalableControl* child : form.Children()) {
        const ControlClass kind = child->Class();
        if (kind == ControlClass::GroupBox || kind == ControlClass::Panel ||
            kind == ControlClass::PageControl) {
            for (ScalableControl* inner : child->Children()) ScaleControlToScreen(mainForm, *inner);
        } else {
            ScaleControlToScreen(mainForm, *child);
        }
    }
}

// The main form is merely passed down; no size depends on it.
void ScaleControlToScreen(ScalableForm* mainForm, ScalableControl& control) {
    switch (control.Class()) {
        case ControlClass::SpeedButton:
        case ControlClass::BitBtn: {
            int width = 0;
            int height = 0;
            // A button that reports no glyph size is left unchanged.
            if (control.GlyphSize(&width, &height)) control.StretchGlyph(Scaled(width), Scaled(height));
            break;
        }
        case ControlClass::StringGrid: {
            // Setting the default width may reset the columns, so their widths are read first.
            std::vector<int> widths;
            for (int c = 0; c < control.ColCount(); ++c) widths.push_back(control.ColWidth(c));
            control.SetDefaultRowHeight(Scaled(control.DefaultRowHeight()));
            control.SetDefaultColWidth(Scaled(control.DefaultColWidth()));
            // Each column is scaled from its saved width, so columns of differing widths keep
            // their proportions.
            for (int c = 0; c < static_cast<int>(widths.size()); ++c)
                control.SetColWidth(c, Scaled(widths[c]));
            break;
        }
        case ControlClass::DrawGrid:
            control.SetDefaultRowHeight(Scaled(control.DefaultRowHeight()));
            control.SetDefaultColWidth(Scaled(control.DefaultColWidth()));
            break;
        case ControlClass::ComboBox:
        case ControlClass::ListBox:
            control.SetItemHeight(Scaled(control.ItemHeight()));
            break;
        case ControlClass::PageControl:
            control.SetTabHeight(0);
            // Falls through so that the walk reaches the tab sheets, and through them the controls
            // on each page.
            [[fallthrough]];
        case ControlClass::TabSheet:
        case ControlClass::GroupBox:
        case ControlClass::Panel:
            for (ScalableControl* child : control.Children()) ScaleControlToScreen(mainForm, *child);
            break;
        case ControlClass::Other:
            break;
    }
}

}  // namespace tallisk
