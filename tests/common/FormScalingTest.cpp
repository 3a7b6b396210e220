/*
 * Tests the scaling of a form's contents to the display, using fake controls and forms made of
 * plain fields. A test builds a tree with Add, gives the controls their designed sizes, calls
 * ScaleFormToScreen and reads the fields back. Two global percentages steer the result: the
 * display's own value, and a font probe that is used when the display reports 100. The fixture
 * saves both and restores them, because scaling itself can change the display value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/FormScaling.h"
#include "common/Globals.h"

namespace tallisk::test {
namespace {

// A control that records what scaling did to it.
class FakeControl : public ScalableControl {
public:
    explicit FakeControl(ControlClass kind) : kind_(kind) {}
    ControlClass Class() const override { return kind_; }
    // Builds a fresh list of borrowed pointers; the children stay owned by this control.
    std::vector<ScalableControl*> Children() override {
        std::vector<ScalableControl*> out;
        for (auto& child : children) out.push_back(child.get());
        return out;
    }
    bool GlyphSize(int* w, int* h) const override {
        // A width of zero means the button has no glyph. The outputs are then left unwritten, so a
        // caller must look at the result first.
        if (glyphWidth == 0) return false;
        *w = glyphWidth, *h = glyphHeight;
        return true;
    }
    void StretchGlyph(int w, int h) override { glyphWidth = w, glyphHeight = h, ++glyphStretches; }
    int DefaultRowHeight() const override { return rowHeight; }
    void SetDefaultRowHeight(int v) override { rowHeight = v; }
    int DefaultColWidth() const override { return colWidth; }
    // Like the grid it stands for, a new default width resets every column.
    void SetDefaultColWidth(int v) override {
        colWidth = v;
        // Because of this reset, scaling must read the column widths before it sets the default
        // width and write them back afterwards. Otherwise they would all end up equal.
        for (int& w : columns) w = v;
    }
    int ColCount() const override { return static_cast<int>(columns.size()); }
    int ColWidth(int c) const override { return columns[c]; }
    void SetColWidth(int c, int w) override { columns[c] = w; }
    int ItemHeight() const override { return itemHeight; }
    void SetItemHeight(int v) override { itemHeight = v; }
    void SetTabHeight(int v) override { tabHeight = v; }

    // The returned pointer stays valid while more children are added, since the vector moves the
    // owning pointers and not the controls. It lives as long as the parent.
    FakeControl* Add(ControlClass kind) {
        children.push_back(std::make_unique<FakeControl>(kind));
        return children.back().get();
    }

    std::vector<std::unique_ptr<FakeControl>> children;
    int glyphWidth = 0, glyphHeight = 0, glyphStretches = 0;
    int rowHeight = 0, colWidth = 0;
    std::vector<int> columns;
    int itemHeight = 0;
    // Starts at -1 because 0 is a value that scaling really sets; -1 thus shows that the tabs were
    // not touched.
    int tabHeight = -1;

private:
    ControlClass kind_;
};

class FakeForm final : public ScalableForm {
public:
    std::vector<ScalableControl*> Children() override {
        std::vector<ScalableControl*> out;
        for (auto& child : children) out.push_back(child.get());
        return out;
    }
    // Records the request without passing it on to the children, so a size that changes in a child
    // was changed by the code under test itself.
    void ScaleBy(int percent) override { scaledBy.push_back(percent); }
    FakeControl* Add(ControlClass kind) {
        children.push_back(std::make_unique<FakeControl>(kind));
        return children.back().get();
    }
    std::vector<std::unique_ptr<FakeControl>> children;
    std::vector<int> scaledBy;
};

// Keeps the two global percentages from leaking into other tests.
class FormScalingTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDisplay_ = DisplayPercent;
        savedProbe_ = FontProbePercent;
    }
    void TearDown() override {
        DisplayPercent = savedDisplay_;
        FontProbePercent = savedProbe_;
    }
    int savedDisplay_ = 100, savedProbe_ = 100;
};

// At 100 for both values not even a scale by 100 is requested: the list of requests must stay
// empty.
TEST_F(FormScalingTest, WithoutScalingFormsKeepTheirDesignedSizes) {
    DisplayPercent = 100;
    FontProbePercent = 100;
    FakeForm form;
    FakeControl* list = form.Add(ControlClass::ListBox);
    list->itemHeight = 16;
    ScaleFormToScreen(nullptr, form);
    EXPECT_TRUE(form.scaledBy.empty());
    EXPECT_EQ(list->itemHeight, 16);
    EXPECT_EQ(DisplayPercent, 100);
}

TEST_F(FormScalingTest, DisplayPercentScalesTheFormAndTheSizesItsScalingMisses) {
    DisplayPercent = 150;
    FontProbePercent = 100;
    FakeForm form;
    FakeControl* button = form.Add(ControlClass::SpeedButton);
    button->glyphWidth = 17, button->glyphHeight = 15;
    FakeControl* bare = form.Add(ControlClass::BitBtn);  // no glyph
    FakeControl* grid = form.Add(ControlClass::StringGrid);
    // Three different widths make the order of steps visible. At 150 they become 96, 45 and 151
    // (101 × 1.5 = 151.5, cut off); setting the default last would give 96 three times.
    grid->rowHeight = 21, grid->colWidth = 64, grid->columns = {64, 30, 101};
    FakeControl* panel = form.Add(ControlClass::Panel);
    FakeControl* combo = panel->Add(ControlClass::ComboBox);
    combo->itemHeight = 13;
    // A panel inside a panel, and below it a sheet inside a page control, check that scaling
    // descends through containers and not just one level.
    FakeControl* innerPanel = panel->Add(ControlClass::Panel);
    FakeControl* draw = innerPanel->Add(ControlClass::DrawGrid);
    draw->rowHeight = 24, draw->colWidth = 33;
    FakeControl* pages = panel->Add(ControlClass::PageControl);
    FakeControl* sheet = pages->Add(ControlClass::TabSheet);
    FakeControl* sheetList = sheet->Add(ControlClass::ListBox);
    sheetList->itemHeight = 18;
    // A control of no listed class keeps its size, even though its item height is set.
    FakeControl* derived = form.Add(ControlClass::Other);
    derived->itemHeight = 40;

    ScaleFormToScreen(nullptr, form);
    EXPECT_EQ(form.scaledBy, std::vector<int>{150});
    EXPECT_EQ(button->glyphWidth, 25);  // 17 × 150 / 100 = 25.5, truncated
    EXPECT_EQ(button->glyphHeight, 22);
    // A button without a glyph must not be stretched, which would ask for a picture of size zero.
    EXPECT_EQ(bare->glyphStretches, 0);
    // Sizes are cut off and not rounded: 21 × 1.5 = 31.5 gives 31, and below 13 gives 19 and 33
    // gives 49.
    EXPECT_EQ(grid->rowHeight, 31);
    EXPECT_EQ(grid->colWidth, 96);
    EXPECT_EQ(grid->columns, (std::vector<int>{96, 45, 151}));
    EXPECT_EQ(combo->itemHeight, 19);
    EXPECT_EQ(draw->rowHeight, 36);
    EXPECT_EQ(draw->colWidth, 49);
    // A page control inside a panel has its tab height set to 0, in contrast to one placed
    // directly on the form.
    EXPECT_EQ(pages->tabHeight, 0);
    EXPECT_EQ(sheetList->itemHeight, 27);
    EXPECT_EQ(derived->itemHeight, 40);
}

TEST_F(FormScalingTest, FontProbeTakesOverWhenTheDisplayReportedNoScaling) {
    DisplayPercent = 100;
    // The probe applies here because the display value is 100. In the test before, the display
    // value was 150 and the probe stayed out of it.
    FontProbePercent = 125;
    FakeForm form;
    FakeControl* list = form.Add(ControlClass::ListBox);
    list->itemHeight = 16;
    // A page control as a direct child hands its sheets on without touching its tabs.
    FakeControl* pages = form.Add(ControlClass::PageControl);
    FakeControl* sheetCombo = pages->Add(ControlClass::TabSheet)->Add(ControlClass::ComboBox);
    sheetCombo->itemHeight = 20;
    ScaleFormToScreen(nullptr, form);
    // The probed value is written back to the global, so code that reads DisplayPercent later sees
    // 125 as well.
    EXPECT_EQ(DisplayPercent, 125);
    EXPECT_TRUE(form.scaledBy.empty());  // the platform scaled the form already
    // Sizes inside the controls are still adjusted: 16 × 1.25 = 20, and the combo box on the sheet
    // goes from 20 to 25.
    EXPECT_EQ(list->itemHeight, 20);
    EXPECT_EQ(sheetCombo->itemHeight, 25);
    EXPECT_EQ(pages->tabHeight, -1);
}

}  // namespace
}  // namespace tallisk::test
