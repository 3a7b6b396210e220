/*
 * Checks how a Qt form built for 100 percent is enlarged to the display percentage. The fixture
 * builds one form with buttons, a grid, lists and a label placed by hand, then a test sets the two
 * global percentages, calls ScaleQtFormToScreen and compares sizes. The percentages must be set
 * before that call.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "common/Globals.h"
#include "common/forms/QtFormScaling.h"

namespace tallisk::test {
namespace {

// A control of our own: it scales itself, so form scaling leaves its glyph alone.
class OwnButton final : public QToolButton {};

class QtFormScalingTest : public ::testing::Test {
protected:
    QtFormScalingTest() {
        QFont font = form.font();
        // A pixel size makes the expected value exact: 12 × 150 / 100 = 18.
        font.setPixelSize(12);
        form.setFont(font);
        form.resize(200, 100);
        tool = AddButton<QToolButton>(16);
        push = AddButton<QPushButton>(20);
        own = AddButton<OwnButton>(16);
        grid = new QTableWidget(2, 3, &form);
        grid->verticalHeader()->setDefaultSectionSize(20);
        // The columns start at 50, 60 and 70, so their scaled widths of 75, 90 and 105 show that
        // each is scaled from its own width.
        for (int c = 0; c < 3; ++c) grid->setColumnWidth(c, 50 + 10 * c);
        combo = new QComboBox(&form);
        combo->addItems({"a", "b"});
        auto* group = new QGroupBox(&form);
        list = new QListWidget(group);
        list->addItems({"x", "y"});
        label = new QLabel("placed", group);
        label->setGeometry(10, 10, 40, 20);
        // This sets both the minimum and the maximum to 40. Unless scaling raises those limits
        // too, the label cannot reach its width of 60.
        label->setFixedWidth(40);
    }
    // Restores the globals even when a check in the test has failed.
    ~QtFormScalingTest() override {
        DisplayPercent = savedDisplay;
        FontProbePercent = savedProbe;
    }

    template <typename Button>
    Button* AddButton(int glyph) {
        // The parent is set afterwards because OwnButton has just its implicit default constructor
        // and takes no parent argument.
        auto* button = new Button;
        button->setParent(&form);
        QPixmap picture(glyph, glyph);
        picture.fill(Qt::red);
        button->setIcon(QIcon(picture));
        button->setIconSize({glyph, glyph});
        return button;
    }

    // Member initialisers run before the constructor body and the test, so these hold the values
    // from before any change.
    std::int32_t savedDisplay = DisplayPercent;
    std::int32_t savedProbe = FontProbePercent;
    // Owns the controls below through Qt's parent chain; the plain pointers must not be deleted.
    QWidget form;
    QToolButton* tool;
    QPushButton* push;
    OwnButton* own;
    QTableWidget* grid;
    QComboBox* combo;
    QListWidget* list;
    QLabel* label;
};

TEST_F(QtFormScalingTest, AFormAtOneHundredAndFiftyPercentScalesFontsPlacesGlyphsGridsAndLists) {
    DisplayPercent = 150;
    FontProbePercent = 100;
    // Gives the list a fixed row height to scale; the combo gets none and therefore reports 0
    // afterwards.
    QtScalableControl(*list).SetItemHeight(20);

    ScaleQtFormToScreen(form);

    EXPECT_EQ(form.font().pixelSize(), 18);
    EXPECT_EQ(form.size(), QSize(300, 150));
    EXPECT_EQ(tool->iconSize(), QSize(24, 24));
    EXPECT_EQ(push->iconSize(), QSize(30, 30));
    EXPECT_EQ(own->iconSize(), QSize(16, 16));
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_EQ(grid->columnWidth(0), 75);
    EXPECT_EQ(grid->columnWidth(1), 90);
    EXPECT_EQ(grid->columnWidth(2), 105);
    // A list with a fixed row height gets a taller one; the combo's rows follow its grown font.
    EXPECT_EQ(QtScalableControl(*list).ItemHeight(), 30);
    EXPECT_EQ(QtScalableControl(*combo).ItemHeight(), 0);
    EXPECT_EQ(combo->font().pixelSize(), 18);
    // A control placed by hand inside a group box moves and grows with its fixed width.
    EXPECT_EQ(label->geometry(), QRect(15, 15, 60, 30));
    EXPECT_EQ(label->minimumWidth(), 60);
}

TEST_F(QtFormScalingTest, AtOneHundredPercentNothingChanges) {
    DisplayPercent = 100;
    FontProbePercent = 100;
    ScaleQtFormToScreen(form);
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_EQ(form.size(), QSize(200, 100));
    EXPECT_EQ(tool->iconSize(), QSize(16, 16));
    EXPECT_EQ(grid->columnWidth(2), 70);
    EXPECT_EQ(label->geometry(), QRect(10, 10, 40, 20));
}

}  // namespace
}  // namespace tallisk::test
