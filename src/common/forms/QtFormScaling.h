#pragma once
#include <memory>
#include <vector>

#include "common/FormScaling.h"

class QWidget;

namespace tallisk {

// A Qt widget seen by form scaling: its designed kind comes from its exact class, so a subclass
// (a custom control) is left to scale itself.
class QtScalableControl : public ScalableControl {
public:
    explicit QtScalableControl(QWidget& widget);
    ~QtScalableControl() override;

    ControlClass Class() const override;
    std::vector<ScalableControl*> Children() override;

    bool GlyphSize(int* width, int* height) const override;
    void StretchGlyph(int width, int height) override;

    int DefaultRowHeight() const override;
    void SetDefaultRowHeight(int height) override;
    int DefaultColWidth() const override;
    void SetDefaultColWidth(int width) override;
    int ColCount() const override;
    int ColWidth(int column) const override;
    void SetColWidth(int column, int width) override;

    int ItemHeight() const override;
    void SetItemHeight(int height) override;

    void SetTabHeight(int height) override;

    QWidget& Widget() const { return widget_; }

protected:
    QWidget& widget_;

private:
    std::vector<std::unique_ptr<QtScalableControl>> children_;
};

// A whole Qt form: positions, sizes and fonts scale with the percentage.
class QtScalableForm final : public ScalableForm {
public:
    explicit QtScalableForm(QWidget& form);
    ~QtScalableForm() override;

    std::vector<ScalableControl*> Children() override;
    void ScaleBy(int percent) override;

private:
    static void ScalePlaces(QtScalableControl& container, int percent);

    QWidget& form_;
    QtScalableControl root_;
};

// Scales a Qt form once by the display percentage; forms call it at the end of their constructor.
void ScaleQtFormToScreen(QWidget& form);

}  // namespace tallisk
