#pragma once
#include <vector>

namespace tallisk {

// The designed kind of a control, by its exact class: a control of a derived class is Other.
enum class ControlClass {
    Other,
    SpeedButton,
    BitBtn,
    StringGrid,
    DrawGrid,
    ComboBox,
    ListBox,
    TabSheet,
    GroupBox,
    Panel,
    PageControl,
};

// What form scaling needs of a control.  The forms layer wraps its widgets in this; the defaults
// stand for a control without that property.
class ScalableControl {
public:
    virtual ~ScalableControl() = default;
    virtual ControlClass Class() const = 0;
    virtual std::vector<ScalableControl*> Children() { return {}; }

    // The glyph of a speed or bitmap button; false when there is none.
    virtual bool GlyphSize(int* /*width*/, int* /*height*/) const { return false; }
    // Resizes the glyph, stretching the old picture onto the new size.
    virtual void StretchGlyph(int /*width*/, int /*height*/) {}

    // Grids.
    virtual int DefaultRowHeight() const { return 0; }
    virtual void SetDefaultRowHeight(int) {}
    virtual int DefaultColWidth() const { return 0; }
    virtual void SetDefaultColWidth(int) {}
    virtual int ColCount() const { return 0; }
    virtual int ColWidth(int /*column*/) const { return 0; }
    virtual void SetColWidth(int /*column*/, int /*width*/) {}

    // Combo and list boxes.
    virtual int ItemHeight() const { return 0; }
    virtual void SetItemHeight(int) {}

    // Page controls; 0 sizes the tabs automatically.
    virtual void SetTabHeight(int) {}
};

class ScalableForm : public ScalableControl {
public:
    ControlClass Class() const override { return ControlClass::Other; }
    // The platform's own scaling: positions, sizes and fonts of the form and all its controls.
    virtual void ScaleBy(int percent) = 0;
};

// Scales a form once, from its constructor, by the display percentage (DisplayPercent).  While
// that is 100 and the font probe saw scaling, the probe's percentage takes its place for the rest
// of the run.
void ScaleFormToScreen(ScalableForm* mainForm, ScalableForm& form);
// Scales the sizes of one control that the platform's scaling misses; recursive.
void ScaleControlToScreen(ScalableForm* mainForm, ScalableControl& control);

}  // namespace tallisk
