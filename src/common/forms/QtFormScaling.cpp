/*
 * Lets the form scaling work on Qt widgets. ScaleQtFormToScreen wraps the form for the length of
 * one call and hands it to ScaleFormToScreen. Each wrapper classifies its widget, creates wrappers
 * for its children on demand and owns them, while the widgets are only referenced and must outlive
 * the wrappers. ScaleBy grows fonts, positions and size limits; glyphs, grid rows and columns, and
 * list rows have separate getters and setters, which answer 0 or false, or do nothing, on a widget
 * of the wrong kind.
 */
#include "common/forms/QtFormScaling.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <typeinfo>

namespace tallisk {
namespace {

// Gives every row of a list the same height, as a list box with a fixed item height does.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    int Height() const { return height_; }
    void SetHeight(int height) { height_ = height; }
    // The width still comes from the item's content; only the height is replaced.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

// By the exact type: a control derived from a standard one is our own and scales itself.
template <typename T>
bool IsExactly(const QWidget& widget) {
    return typeid(widget) == typeid(T);
}

// For a combo box this is the list that drops down. The casts accept derived classes, so a
// QListWidget counts as a list here; anything else gives null.
QAbstractItemView* ListOf(QWidget& widget) {
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) return combo->view();
    return qobject_cast<QListView*>(&widget);
}

QTableView* GridOf(QWidget& widget) { return qobject_cast<QTableView*>(&widget); }

// Multiplies first and drops the fraction: 23 at 125 percent is 2875 / 100 = 28.
int Percent(int value, int percent) { return value * percent / 100; }

void ScaleFont(QWidget& widget, int percent) {
    QFont font = widget.font();
    // Qt reports a pixel size of -1 for a font set in points, so this test finds the unit in use
    // and scales that one. A pixel size must stay above 0, hence the minimum of 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, Percent(font.pixelSize(), percent)));
    else
        font.setPointSizeF(font.pointSizeF() * percent / 100.0);
    widget.setFont(font);
}

// Fixed limits and, outside layouts, places scale; a limit left open stays open.
void ScaleGeometry(QWidget& widget, int percent) {
    const QSize min = widget.minimumSize();
    const QSize max = widget.maximumSize();
    widget.setMinimumSize(Percent(min.width(), percent), Percent(min.height(), percent));
    widget.setMaximumSize(max.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : Percent(max.width(), percent),
                          max.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : Percent(max.height(), percent));
    const QWidget* parent = widget.parentWidget();
    // Inside a layout the layout decides the place, and a rectangle set here would be overwritten.
    // A window is placed on its own even if its parent has a layout.
    if (widget.isWindow() || parent == nullptr || parent->layout() == nullptr) {
        const QRect place = widget.geometry();
        widget.setGeometry(Percent(place.x(), percent), Percent(place.y(), percent),
                           Percent(place.width(), percent), Percent(place.height(), percent));
    }
}

}  // namespace

QtScalableControl::QtScalableControl(QWidget& widget) : widget_(widget) {}
QtScalableControl::~QtScalableControl() = default;

ControlClass QtScalableControl::Class() const {
    if (IsExactly<QToolButton>(widget_)) return ControlClass::SpeedButton;
    if (IsExactly<QPushButton>(widget_)) return ControlClass::BitBtn;
    if (IsExactly<QTableWidget>(widget_)) return ControlClass::StringGrid;
    if (IsExactly<QTableView>(widget_)) return ControlClass::DrawGrid;
    if (IsExactly<QComboBox>(widget_)) return ControlClass::ComboBox;
    if (IsExactly<QListWidget>(widget_) || IsExactly<QListView>(widget_)) return ControlClass::ListBox;
    if (IsExactly<QTabWidget>(widget_)) return ControlClass::PageControl;
    if (IsExactly<QGroupBox>(widget_)) return ControlClass::GroupBox;
    // A page's parent is the tab widget's internal stack, so the tab widget is the grandparent.
    // This has to come before the Panel test, because a page that is a plain QWidget would match
    // there first.
    const QWidget* parent = widget_.parentWidget();
    if (parent != nullptr && parent->parentWidget() != nullptr &&
        IsExactly<QTabWidget>(*parent->parentWidget()))
        return ControlClass::TabSheet;
    if (IsExactly<QFrame>(widget_) || IsExactly<QWidget>(widget_)) return ControlClass::Panel;
    return ControlClass::Other;
}

std::vector<ScalableControl*> QtScalableControl::Children() {
    // Built on the first call that finds children and then kept, so later calls return the same
    // pointers, valid as long as this object lives. A child widget added afterwards is not picked
    // up.
    if (children_.empty()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(&widget_);
            tabs != nullptr && IsExactly<QTabWidget>(widget_)) {
            // Pages are taken directly, skipping the internal stack that lies between them and the
            // tab widget.
            for (int i = 0; i < tabs->count(); ++i)
                children_.push_back(std::make_unique<QtScalableControl>(*tabs->widget(i)));
        } else {
            // Dialogs parented to the widget are windows of their own and do not scale with it.
            for (QWidget* child : widget_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow()) children_.push_back(std::make_unique<QtScalableControl>(*child));
        }
    }
    std::vector<ScalableControl*> out;
    for (auto& child : children_) out.push_back(child.get());
    return out;
}

// The outputs are written only when the result is true.
bool QtScalableControl::GlyphSize(int* width, int* height) const {
    const auto* button = qobject_cast<const QAbstractButton*>(&widget_);
    if (button == nullptr || button->icon().isNull()) return false;
    *width = button->iconSize().width();
    *height = button->iconSize().height();
    return true;
}

void QtScalableControl::StretchGlyph(int width, int height) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget_)) button->setIconSize({width, height});
}

int QtScalableControl::DefaultRowHeight() const {
    auto* grid = GridOf(widget_);
    return grid != nullptr ? grid->verticalHeader()->defaultSectionSize() : 0;
}

void QtScalableControl::SetDefaultRowHeight(int height) {
    if (auto* grid = GridOf(widget_)) grid->verticalHeader()->setDefaultSectionSize(height);
}

int QtScalableControl::DefaultColWidth() const {
    auto* grid = GridOf(widget_);
    return grid != nullptr ? grid->horizontalHeader()->defaultSectionSize() : 0;
}

void QtScalableControl::SetDefaultColWidth(int width) {
    if (auto* grid = GridOf(widget_)) grid->horizontalHeader()->setDefaultSectionSize(width);
}

int QtScalableControl::ColCount() const {
    auto* grid = GridOf(widget_);
    return grid != nullptr && grid->model() != nullptr ? grid->model()->columnCount() : 0;
}

int QtScalableControl::ColWidth(int column) const {
    auto* grid = GridOf(widget_);
    return grid != nullptr ? grid->columnWidth(column) : 0;
}

void QtScalableControl::SetColWidth(int column, int width) {
    if (auto* grid = GridOf(widget_)) grid->setColumnWidth(column, width);
}

// Rows of a Qt list follow its font, which the form's scaling already grew; only a list given a
// fixed row height has one to scale.
int QtScalableControl::ItemHeight() const {
    QAbstractItemView* list = ListOf(widget_);
    auto* rows = list != nullptr ? dynamic_cast<RowHeightDelegate*>(list->itemDelegate()) : nullptr;
    return rows != nullptr ? rows->Height() : 0;
}

// The first call installs a delegate and later ones change its height. The list is the delegate's
// parent and so deletes it, since setItemDelegate takes no ownership.
void QtScalableControl::SetItemHeight(int height) {
    QAbstractItemView* list = ListOf(widget_);
    if (list == nullptr || height <= 0) return;
    if (auto* rows = dynamic_cast<RowHeightDelegate*>(list->itemDelegate()))
        rows->SetHeight(height);
    else
        list->setItemDelegate(new RowHeightDelegate(height, list));
}

void QtScalableControl::SetTabHeight(int /*height*/) {
    // Qt's tab bars already size their tabs by their text.
}

QtScalableForm::QtScalableForm(QWidget& form) : form_(form), root_(form) {}
QtScalableForm::~QtScalableForm() = default;

std::vector<ScalableControl*> QtScalableForm::Children() { return root_.Children(); }

void QtScalableForm::ScaleBy(int percent) {
    ScaleFont(form_, percent);
    // Widgets without a font of their own inherit the form's new one; scaling them too would
    // enlarge their text twice.
    for (QWidget* widget : form_.findChildren<QWidget*>())
        if (widget->testAttribute(Qt::WA_SetFont)) ScaleFont(*widget, percent);
    // ScalePlaces starts with the children of `root_`, so the form's own limits and size are
    // handled separately.
    ScalePlaces(root_, percent);
    ScaleGeometry(form_, percent);
}

// The insides of a compound control (a combo box's editor, a grid's scroll bars) are placed by
// the control itself, so only containers are entered.
void QtScalableForm::ScalePlaces(QtScalableControl& container, int percent) {
    for (ScalableControl* child : container.Children()) {
        // The cast holds because Children creates nothing but QtScalableControl objects.
        auto& control = static_cast<QtScalableControl&>(*child);
        ScaleGeometry(control.Widget(), percent);
        switch (control.Class()) {
            case ControlClass::Panel:
            case ControlClass::GroupBox:
            case ControlClass::TabSheet:
            case ControlClass::PageControl:
                ScalePlaces(control, percent);
                break;
            default:
                break;
        }
    }
}

void ScaleQtFormToScreen(QWidget& form) {
    QtScalableForm scalable(form);
    ScaleFormToScreen(nullptr, scalable);
}

}  // namespace tallisk
