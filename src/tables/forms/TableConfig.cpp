/*
 * Keeps a table part's records and the dialog's controls in step, in both directions. LoadControls
 * copies the records into the controls and redraws the preview; DataChange copies the controls
 * back into the records and then loads again. Setting a control fires the same signals as a user's
 * edit, so the flags loading_ and showing_ stop these two from calling each other without end. The
 * active tab's index picks the entry of Data->Displays that both directions work on. showEvent
 * first copies the records and fills the lists, and hideEvent puts that copy back if it is still
 * there.
 */
#include "tables/forms/TableConfig.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/forms/QtFormScaling.h"
#include "common/forms/ToolWindows.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/forms/ColorCombo.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtScreen.h"
#include "tables/TableConfigRules.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Refilling loses the old selection: after it, item 0 is selected, or nothing if the items are
// empty. The caller must select again, and must have loading_ set, because the clear and the first
// addItem both signal a change.
void SetItems(QComboBox* box, const std::vector<std::string>& items) {
    box->clear();
    for (const auto& item : items) box->addItem(Q(item));
}

// Selects the index when the list has it, else nothing.
void SelectIndex(QComboBox* box, std::int32_t index) {
    // With 4 items, index 3 is selected while 4 or more gives -1, which shows an empty box.
    // Reading the box back later turns -1 into 0.
    box->setCurrentIndex(index < box->count() ? index : -1);
}

// The names come in child order, and the background and image lists are both built from this one
// result.
std::vector<std::string> ChildNames(const TObj& part) {
    std::vector<std::string> names;
    for (const auto& child : part.Children) names.push_back(child->Name);
    return names;
}

// A list of fixed items then child names: past the fixed items the stored name chooses the item.
void SelectTypeOrName(QComboBox* box, std::int32_t type, std::int32_t lastFixed, const std::string& name) {
    // With lastFixed 5, type 3 selects item 3, but type 7 is not used as an index: the item whose
    // text equals the name is looked up, so the selection still finds a child whose place among
    // the children has changed. No match gives -1, and of two equal names the first is taken.
    if (type > lastFixed)
        box->setCurrentIndex(box->findText(Q(name), Qt::MatchExactly));
    else
        SelectIndex(box, type);
}

}  // namespace

TTableConfigF::TTableConfigF(QWidget* owner) : QDialog(owner) {
    setObjectName("TableConfigF");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The controls must exist before the form is handed over for scaling.
    Build();
    ScaleQtFormToScreen(*this);
}

TTableConfigF::~TTableConfigF() = default;

// A name that was not registered while building gives null. Get casts the result without any
// check, so the name and the type asked for must both match what the List, Number, Check, Text and
// Colour helpers put into controls_.
QWidget* TTableConfigF::Control(const std::string& name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// Tabs and records are counted separately, so both ends are checked: a tab bar without tabs
// reports -1, and right after a display is erased the active tab can lie past the end of the list.
// The display belongs to Data->Displays; the pointer dies when that entry is erased or the list is
// rebuilt.
TTableDisplay* TTableConfigF::CurrentDisplay() const {
    if (!Data) return nullptr;
    const int index = pages_->currentIndex();
    if (index < 0 || index >= static_cast<int>(Data->Displays.size())) return nullptr;
    return Data->Displays[index].get();
}

void TTableConfigF::showEvent(QShowEvent* event) {
    TPlacedWidget placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
    // From here until the lists are filled, neither LoadControls nor DataChange may run, since the
    // controls do not yet show this table.
    showing_ = true;
    if (Data) {
        savedSettings_ = Data->Settings;
        // The displays are copied by value, so edits made through Data->Displays do not reach the
        // copy. A null savedDisplays_ means there is nothing to restore.
        savedDisplays_ = std::make_unique<std::vector<TTableDisplay>>();
        for (const auto& d : Data->Displays) savedDisplays_->push_back(*d);
    }
    // Changing a sheet calls LoadControls through its signal; showing_ makes that call return,
    // because the lists may still be empty or hold another table's items.
    base_->setCurrentIndex(0);
    scales_->setCurrentIndex(0);
    loading_ = true;
    if (Data) FillLists();
    loading_ = false;
    // LoadControls returns at once while this flag is set, so it has to drop before the call. The
    // lists are filled by now, which the load needs in order to select items in them.
    showing_ = false;
    LoadControls();
    // The tabs match the displays only after the load above. If a different tab was active, this
    // change signals another load, for the first display.
    pages_->setCurrentIndex(0);
    Control("ChartTypeBtn1")->setFocus();
    platform::FitWindowToScreen(*this);
}

void TTableConfigF::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!savedDisplays_ || !Data) return;
    // Closed without OK: everything goes back as the dialog found it.
    Data->Settings = savedSettings_;
    Data->Displays.clear();
    // This creates new display objects, so a pointer taken from CurrentDisplay before the hide is
    // no longer valid.
    for (const auto& d : *savedDisplays_) Data->Displays.push_back(std::make_unique<TTableDisplay>(d));
    // With the copy gone, a second hide without a new showing changes nothing.
    savedDisplays_.reset();
    // The margins are applied after Settings is restored, in the same order as DataChange uses
    // when it writes new ones.
    Data->ApplyMargins();
    Data->MarkChanged(nullptr, false);
    // The flags already set on the part are kept and the new ones are added to them.
    TObj::SetDirtyFlags(Data->Owner(), Data->Owner().DirtyFlags | DirtyAll);
}

// These items depend on the table's column and row counts and on the part's children, so they are
// filled at each showing and not while building. LineComboBox and XScaleAlignCBox are absent
// because their items depend on the display type; LoadDisplay fills those. Data must be set and
// loading_ on.
void TTableConfigF::FillLists() {
    const std::vector<std::string> children = ChildNames(Data->Owner());
    SetItems(Get<QComboBox>("ColSComboBox"), ColumnStartItems(Data->colcount));
    SetItems(Get<QComboBox>("ColEComboBox"), ColumnEndItems(Data->colcount));
    SetItems(Get<QComboBox>("RowSComboBox"), RowStartItems(Data->rowcount));
    SetItems(Get<QComboBox>("RowEComboBox"), RowEndItems(Data->rowcount));
    SetItems(Get<QComboBox>("ColNameComboBox"), ColumnNameItems(Data->colcount));
    SetItems(Get<QComboBox>("SelectComboBox"), SelectColumnItems(Data->colcount));
    SetItems(Get<QComboBox>("BkTypeCBox"), BackgroundItems(children));
    SetItems(Get<QComboBox>("BkWallTypeCBox"), BackgroundItems(children));
    SetItems(Get<QComboBox>("ImageComboBox"), ImageItems(children));
}

void TTableConfigF::LoadControls() {
    if (showing_ || !Data) return;
    // Adding or removing a tab can change the active one, and that signal calls LoadControls again
    // from inside this call. The inner run must hand back loading_ as it found it; clearing it
    // there would let the rest of the outer load trigger DataChange.
    const bool wasLoading = loading_;
    loading_ = true;
    while (pages_->count() > static_cast<int>(Data->Displays.size())) pages_->removeTab(pages_->count() - 1);
    // Tabs are added and removed at the end only, so the captions number the places and do not
    // travel with a display. With two tabs present, the next one is captioned with 3.
    while (pages_->count() < static_cast<int>(Data->Displays.size()))
        pages_->addTab(QStringLiteral("表示 %1").arg(pages_->count() + 1));

    const TTableSettings& s = Data->Settings;
    auto* fonts = Get<QComboBox>("FontCBox");
    // A font that is not installed stays in the record; the list shows the family it is drawn in.
    int font = fonts->findText(Q(s.fontname), Qt::MatchExactly);
    // If the substitute family is not in the list either, the index stays -1 and the box shows
    // nothing.
    if (font < 0) font = fonts->findText(QFontInfo(QFont(Q(s.fontname))).family(), Qt::MatchExactly);
    fonts->setCurrentIndex(font);
    shownFont_ = fonts->currentText();
    Get<QSpinBox>("FontSizeEdit")->setValue(static_cast<int>(s.fontsize));
    Get<TColorComboBox>("FontColor1CBox")->SetColour(s.fontcolor);
    Get<QCheckBox>("BoldTextCBox")->setChecked(s.bold != 0);
    Get<QCheckBox>("ItalicTextCBox")->setChecked(s.italic != 0);
    Get<QSpinBox>("LeftOffEdit")->setValue(s.leftoff);
    Get<QSpinBox>("TopOffEdit")->setValue(s.topoff);
    Get<QSpinBox>("RightOffEdit")->setValue(s.rightoff);
    Get<QSpinBox>("BottomOffEdit")->setValue(s.bottomoff);
    SelectTypeOrName(Get<QComboBox>("BkTypeCBox"), s.backtype, 5, s.backname);
    Get<TColorComboBox>("BkColor1CBox")->SetColour(s.backcolor1);
    Get<TColorComboBox>("BkColor2CBox")->SetColour(s.backcolor2);
    // The five kinds of line use the same three controls, so one loop loads them all. The rows
    // hold copies of the record values; DataChange writes them back with five matching calls, and
    // a new kind of line has to be added in both places.
    const struct {
        const char* type;
        const char* colour;
        const char* width;
        std::uint8_t t;
        std::uint32_t c;
        std::uint8_t w;
    } lines[] = {
        {"FrameLineTypeCBox", "FrameLineColorCBox", "FrameLineWidthEdit", s.framelinetype, s.framelinecolor,
         s.framelinewidth},
        {"AxisLineTypeCBox", "AxisLineColorCBox", "AxisLineWidthEdit", s.axislinetype, s.axislinecolor,
         s.axislinewidth},
        {"HLineTypeCBox", "HLineColorCBox", "HLineWidthEdit", s.hlinetype, s.hlinecolor, s.hlinewidth},
        {"VLineTypeCBox", "VLineColorCBox", "VLineWidthEdit", s.vlinetype, s.vlinecolor, s.vlinewidth},
        {"SubLineTypeCBox", "SubLineColorCBox", "SubLineWidthEdit", s.sublinetype, s.sublinecolor,
         s.sublinewidth},
    };
    // The width boxes range from 1 to 99 and setValue clamps to that, so a stored 0 is shown as 1.
    for (const auto& l : lines) {
        SelectIndex(Get<QComboBox>(l.type), l.t);
        Get<TColorComboBox>(l.colour)->SetColour(l.c);
        Get<QSpinBox>(l.width)->setValue(l.w);
    }
    SelectIndex(Get<QComboBox>("HSubLineCountCBox"), s.hsublinecount);
    SelectIndex(Get<QComboBox>("VSubLineCountCBox"), s.vsublinecount);

    // This comes after the tabs have been matched to the displays, because the active tab decides
    // which display is loaded.
    if (TTableDisplay* d = CurrentDisplay()) LoadDisplay(*d);
    DrawPreview();
    loading_ = wasLoading;
}

// The captions and the type-dependent items are set first, and the stored indexes are selected
// afterwards, since a refill resets the selection. Must be called with loading_ set, as
// LoadControls does.
void TTableConfigF::LoadDisplay(TTableDisplay& d) {
    const TTypeCaptions captions = CaptionsForType(d.disptype);
    Get<QLabel>("LabelLineType")->setText(Q(captions.lineLabel));
    auto* lineList = Get<QComboBox>("LineComboBox");
    SetItems(lineList, captions.lineItems);
    Get<QCheckBox>("YHideScaleCheckBox")->setText(Q(captions.hideScale));
    Get<QCheckBox>("YHideLatticeCheckBox")->setText(Q(captions.hideLattice));
    SetItems(Get<QComboBox>("XScaleAlignCBox"), captions.xAlignItems);
    // setChecked does not raise idClicked, so this does not lead back into ChooseType. A type
    // without a button, outside 0 to 8, leaves the buttons as they are.
    if (QAbstractButton* type = types_->button(d.disptype)) type->setChecked(true);

    SelectIndex(Get<QComboBox>("ColSComboBox"), d.cols);
    SelectIndex(Get<QComboBox>("ColEComboBox"), d.cole);
    SelectIndex(Get<QComboBox>("ColNameComboBox"), d.colname);
    SelectIndex(Get<QComboBox>("SelectComboBox"), d.selectcol);
    // Unlike SelectIndex, a row index the list does not have falls back to the first item: index
    // 12 in a list of 10 selects item 0.
    const auto rowIndex = [](QComboBox* box, std::int32_t index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    rowIndex(Get<QComboBox>("RowSComboBox"), d.rows);
    rowIndex(Get<QComboBox>("RowEComboBox"), d.rowe);
    SelectTypeOrName(Get<QComboBox>("BkWallTypeCBox"), d.walltype, 5, d.wallname);
    // Only items 0 and 1 are fixed here, where the wall list has 0 to 5, so an image type of 2 or
    // more is found by its name.
    SelectTypeOrName(Get<QComboBox>("ImageComboBox"), d.imgtype, 1, d.imgname);
    // The one place where loading changes the record. The number of line items differs by type: if
    // the list has 3 items, a linetype of 5 becomes 2 in the record as well as in the box.
    if (d.linetype >= lineList->count()) d.linetype = static_cast<std::uint8_t>(lineList->count() - 1);
    lineList->setCurrentIndex(d.linetype);
    Get<TColorComboBox>("BkWallColor1CBox")->SetColour(d.wallcolor1);
    Get<TColorComboBox>("BkWallColor2CBox")->SetColour(d.wallcolor2);
    Get<TColorComboBox>("LineColorSCBox")->SetColour(d.linecolors);
    Get<TColorComboBox>("LineColorECBox")->SetColour(d.linecolore);
    Get<QSpinBox>("LineWidthEdit")->setValue(d.linewidth);
    Get<TColorComboBox>("ImgColorSCBox")->SetColour(d.imgcolors);
    Get<TColorComboBox>("ImgColorECBox")->SetColour(d.imgcolore);
    Get<QSpinBox>("ImageSizeEdit")->setValue(d.imgsize);
    Get<QCheckBox>("ChangeColor1CheckBox")->setChecked(d.changecolor1 != 0);
    Get<QCheckBox>("ChangeColor2CheckBox")->setChecked(d.changecolor2 != 0);
    Get<QCheckBox>("StackCheckBox")->setChecked(d.stack != 0);
    Get<QCheckBox>("HorzDispCheckBox")->setChecked(d.horzdisp != 0);
    Get<QCheckBox>("InputEnable2CheckBox")->setChecked(d.inputenablemode != 0);
    // The two scale sheets have the same controls under names that differ in the first letter, so
    // "Y" plus "MinEdit" finds YMinEdit. Minimum, maximum and step are texts in the record and are
    // shown exactly as stored.
    const auto scale = [&](const std::string& p, const std::string& title, std::int8_t titleSize,
                           const std::string& lo, const std::string& hi, const std::string& inc,
                           const std::string& fmt, std::uint8_t align, std::int8_t start, std::int8_t end,
                           std::int8_t axis, std::uint8_t inner, std::uint8_t hide, std::uint8_t lattice) {
        Get<QLineEdit>((p + "TitleEdit").c_str())->setText(Q(title));
        Get<QSpinBox>((p + "TitleSizeEdit").c_str())->setValue(titleSize);
        Get<QLineEdit>((p + "MinEdit").c_str())->setText(Q(lo));
        Get<QLineEdit>((p + "MaxEdit").c_str())->setText(Q(hi));
        Get<QLineEdit>((p + "IncEdit").c_str())->setText(Q(inc));
        Get<QLineEdit>((p + "ScaleFmtEdit").c_str())->setText(Q(fmt));
        SelectIndex(Get<QComboBox>((p + "ScaleAlignCBox").c_str()), align);
        Get<QSpinBox>((p + "DispSPosEdit").c_str())->setValue(start);
        Get<QSpinBox>((p + "DispEPosEdit").c_str())->setValue(end);
        Get<QSpinBox>((p + "DispAxisPosEdit").c_str())->setValue(axis);
        Get<QCheckBox>((p + "InnerScaleCheckBox").c_str())->setChecked(inner != 0);
        Get<QCheckBox>((p + "HideScaleCheckBox").c_str())->setChecked(hide != 0);
        Get<QCheckBox>((p + "HideLatticeCheckBox").c_str())->setChecked(lattice != 0);
    };
    scale("Y", d.ytitle, d.ytitlesize, d.ymin, d.ymax, d.yinc, d.yscalefmt, d.yscalealign, d.ydispspos,
          d.ydispepos, d.ydispaxispos, d.yinnerscale, d.yhidescale, d.yhidelattice);
    scale("X", d.xtitle, d.xtitlesize, d.xmin, d.xmax, d.xinc, d.xscalefmt, d.xscalealign, d.xdispspos,
          d.xdispepos, d.xdispaxispos, d.xinnerscale, d.xhidescale, d.xhidelattice);

    // Pairs each type-dependent setting with the controls it governs. Every name must be a
    // registered control, because the loop below uses the result of Control without a null check.
    const std::pair<TTypeControl, std::vector<const char*>> uses[] = {
        {TTypeControl::ColumnName, {"ColNameComboBox"}},
        {TTypeControl::ChangeColor1, {"ChangeColor1CheckBox"}},
        {TTypeControl::ChangeColor2, {"ChangeColor2CheckBox"}},
        {TTypeControl::LineWidth, {"LineWidthEdit"}},
        {TTypeControl::ImageSize, {"ImageSizeEdit"}},
        {TTypeControl::XInnerScale, {"XInnerScaleCheckBox"}},
        {TTypeControl::XHideScale, {"XHideScaleCheckBox"}},
        {TTypeControl::YInnerScale, {"YInnerScaleCheckBox"}},
        {TTypeControl::XHideLattice, {"XHideLatticeCheckBox"}},
        {TTypeControl::YHideScale, {"YHideScaleCheckBox"}},
        {TTypeControl::YHideLattice, {"YHideLatticeCheckBox"}},
        {TTypeControl::LineColorEnd, {"LineColorECBox"}},
        {TTypeControl::XScaleAlign, {"XScaleAlignCBox"}},
        {TTypeControl::YScaleAlign, {"YScaleAlignCBox"}},
        {TTypeControl::YScaleFormat, {"YScaleFmtEdit"}},
        {TTypeControl::XScaleFormat, {"XScaleFmtEdit"}},
        {TTypeControl::Stack, {"StackCheckBox"}},
        {TTypeControl::HorzDisp, {"HorzDispCheckBox"}},
        {TTypeControl::XMin, {"XMinEdit"}},
        {TTypeControl::XMax, {"XMaxEdit"}},
        {TTypeControl::XInc, {"XIncEdit"}},
        {TTypeControl::XAxisPos, {"XDispAxisPosEdit"}},
        {TTypeControl::YMin, {"YMinEdit"}},
        {TTypeControl::YMax, {"YMaxEdit"}},
        {TTypeControl::YInc, {"YIncEdit"}},
        {TTypeControl::YAxisPos, {"YDispAxisPosEdit"}},
    };
    // Runs at each load, so a change of type also switches back on what the previous type had
    // switched off. StoreDisplay reads disabled controls too, so their values stay in the record.
    for (const auto& [control, names] : uses)
        for (const char* name : names) Control(name)->setEnabled(ControlEnabled(control, d.disptype));
}

// Runs for a change in any control and writes all of them, not just the one that changed.
void TTableConfigF::DataChange() {
    // During a load only some of the controls match the records yet; a write at that moment would
    // store the old contents of the others.
    if (showing_ || loading_ || !isVisible() || !Data) return;
    TTableSettings& s = Data->Settings;
    auto* fonts = Get<QComboBox>("FontCBox");
    // If the record names a font that is not installed and the list shows a substitute, the text
    // still equals shownFont_ and the record keeps its own name. It is replaced once the list
    // shows something else.
    if (fonts->currentIndex() >= 0 && fonts->currentText() != shownFont_)
        s.fontname = fonts->currentText().toStdString();
    s.fontsize = static_cast<float>(Get<QSpinBox>("FontSizeEdit")->value());
    s.fontcolor = Get<TColorComboBox>("FontColor1CBox")->Colour();
    s.bold = Get<QCheckBox>("BoldTextCBox")->isChecked() ? 1 : 0;
    s.italic = Get<QCheckBox>("ItalicTextCBox")->isChecked() ? 1 : 0;
    s.leftoff = Get<QSpinBox>("LeftOffEdit")->value();
    s.topoff = Get<QSpinBox>("TopOffEdit")->value();
    s.rightoff = Get<QSpinBox>("RightOffEdit")->value();
    s.bottomoff = Get<QSpinBox>("BottomOffEdit")->value();
    // No selection (-1) is read as item 0.
    const auto listIndex = [this](const char* name) {
        return static_cast<std::int32_t>(std::max(0, Get<QComboBox>(name)->currentIndex()));
    };
    const auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    s.backtype = byte(listIndex("BkTypeCBox"));
    // The text is stored for fixed items as well, but loading looks at it only when the type is
    // above 5.
    s.backname = Get<QComboBox>("BkTypeCBox")->currentText().toStdString();
    s.backcolor1 = Get<TColorComboBox>("BkColor1CBox")->Colour();
    s.backcolor2 = Get<TColorComboBox>("BkColor2CBox")->Colour();
    const auto line = [&](const char* type, const char* colour, const char* width, std::uint8_t& t,
                          std::uint32_t& c, std::uint8_t& w) {
        t = byte(listIndex(type));
        c = Get<TColorComboBox>(colour)->Colour();
        w = byte(Get<QSpinBox>(width)->value());
    };
    line("FrameLineTypeCBox", "FrameLineColorCBox", "FrameLineWidthEdit", s.framelinetype, s.framelinecolor,
         s.framelinewidth);
    line("AxisLineTypeCBox", "AxisLineColorCBox", "AxisLineWidthEdit", s.axislinetype, s.axislinecolor,
         s.axislinewidth);
    line("HLineTypeCBox", "HLineColorCBox", "HLineWidthEdit", s.hlinetype, s.hlinecolor, s.hlinewidth);
    line("VLineTypeCBox", "VLineColorCBox", "VLineWidthEdit", s.vlinetype, s.vlinecolor, s.vlinewidth);
    line("SubLineTypeCBox", "SubLineColorCBox", "SubLineWidthEdit", s.sublinetype, s.sublinecolor,
         s.sublinewidth);
    s.hsublinecount = byte(listIndex("HSubLineCountCBox"));
    s.vsublinecount = byte(listIndex("VSubLineCountCBox"));
    Data->ApplyMargins();
    if (TTableDisplay* d = CurrentDisplay()) StoreDisplay(*d);
    // Loading again shows values that storing has adjusted, such as a range end that was moved,
    // and brings the preview up to date.
    LoadControls();
}

void TTableConfigF::StoreDisplay(TTableDisplay& d) {
    const auto index = [this](const char* name) {
        return static_cast<std::int32_t>(std::max(0, Get<QComboBox>(name)->currentIndex()));
    };
    const auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    // Moves the end box itself, not just the record, so it must run after the start is stored and
    // before the end is read. An added item's text is one less than its index: if the end must
    // move to index 6 and the list has 6 items, "5" is appended and becomes item 6.
    const auto keepEndPastStart = [&](const char* start, const char* end) {
        auto* box = Get<QComboBox>(end);
        const std::int32_t moved = AdjustedEndIndex(index(start), box->currentIndex());
        if (moved != box->currentIndex()) {
            // The row list of a short table may end before the start's successor.
            if (moved >= box->count()) box->addItem(QString::number(moved - 1));
            // loading_ is off here, so this change calls DataChange again from within the running
            // one. The inner call stores and reloads the display before this one continues, which
            // is why the new start must already be in the record.
            box->setCurrentIndex(moved);
        }
    };
    d.cols = index("ColSComboBox");
    keepEndPastStart("ColSComboBox", "ColEComboBox");
    d.cole = index("ColEComboBox");
    d.colname = index("ColNameComboBox");
    d.rows = index("RowSComboBox");
    keepEndPastStart("RowSComboBox", "RowEComboBox");
    d.rowe = index("RowEComboBox");
    d.selectcol = index("SelectComboBox");
    d.walltype = byte(index("BkWallTypeCBox"));
    d.wallname = Get<QComboBox>("BkWallTypeCBox")->currentText().toStdString();
    d.wallcolor1 = Get<TColorComboBox>("BkWallColor1CBox")->Colour();
    d.wallcolor2 = Get<TColorComboBox>("BkWallColor2CBox")->Colour();
    // The index refers to the items of the display's present type; ChooseType reloads right after
    // changing the type, so list and record stay matched.
    d.linetype = byte(index("LineComboBox"));
    d.linecolors = Get<TColorComboBox>("LineColorSCBox")->Colour();
    d.linecolore = Get<TColorComboBox>("LineColorECBox")->Colour();
    d.linewidth = Get<QSpinBox>("LineWidthEdit")->value();
    d.imgtype = byte(index("ImageComboBox"));
    d.imgname = Get<QComboBox>("ImageComboBox")->currentText().toStdString();
    d.imgcolors = Get<TColorComboBox>("ImgColorSCBox")->Colour();
    d.imgcolore = Get<TColorComboBox>("ImgColorECBox")->Colour();
    d.imgsize = Get<QSpinBox>("ImageSizeEdit")->value();
    const auto flag = [this](const char* name) -> std::uint8_t {
        return Get<QCheckBox>(name)->isChecked() ? 1 : 0;
    };
    d.changecolor1 = flag("ChangeColor1CheckBox");
    d.changecolor2 = flag("ChangeColor2CheckBox");
    d.stack = flag("StackCheckBox");
    d.horzdisp = flag("HorzDispCheckBox");
    d.inputenablemode = flag("InputEnable2CheckBox");
    // The counterpart of the lambda in LoadDisplay, with references in place of values. Both take
    // the fields in the same order, and several neighbours share a type, so a swapped argument
    // would still compile.
    const auto scale = [&](const std::string& p, std::string& title, std::int8_t& titleSize, std::string& lo,
                           std::string& hi, std::string& inc, std::string& fmt, std::uint8_t& align,
                           std::int8_t& start, std::int8_t& end, std::int8_t& axis, std::uint8_t& inner,
                           std::uint8_t& hide, std::uint8_t& lattice) {
        const auto text = [&](const char* rest) {
            return Get<QLineEdit>((p + rest).c_str())->text().toStdString();
        };
        const auto number = [&](const char* rest) { return Get<QSpinBox>((p + rest).c_str())->value(); };
        title = text("TitleEdit");
        // The boxes accept more than a signed byte can hold, whose maximum is 127: the Y title
        // size goes to 999 and the axis position to 150. A plain cast would turn 150 into -106.
        titleSize = ClampToSignedByte(number("TitleSizeEdit"));
        lo = text("MinEdit");
        hi = text("MaxEdit");
        inc = text("IncEdit");
        fmt = text("ScaleFmtEdit");
        align = byte(index((p + "ScaleAlignCBox").c_str()));
        start = ClampToSignedByte(number("DispSPosEdit"));
        end = ClampToSignedByte(number("DispEPosEdit"));
        axis = ClampToSignedByte(number("DispAxisPosEdit"));
        inner = flag((p + "InnerScaleCheckBox").c_str());
        hide = flag((p + "HideScaleCheckBox").c_str());
        lattice = flag((p + "HideLatticeCheckBox").c_str());
    };
    scale("Y", d.ytitle, d.ytitlesize, d.ymin, d.ymax, d.yinc, d.yscalefmt, d.yscalealign, d.ydispspos,
          d.ydispepos, d.ydispaxispos, d.yinnerscale, d.yhidescale, d.yhidelattice);
    scale("X", d.xtitle, d.xtitlesize, d.xmin, d.xmax, d.xinc, d.xscalefmt, d.xscalealign, d.xdispspos,
          d.xdispepos, d.xdispaxispos, d.xinnerscale, d.xhidescale, d.xhidelattice);
    // Comes last because it is given the whole display, with both axes already stored.
    KeepScaleRoom(d);
}

void TTableConfigF::ChooseType(std::int32_t type) {
    if (loading_) return;
    TTableDisplay* d = CurrentDisplay();
    // Clicking the button of the type already in use leaves the record untouched.
    if (!d || d->disptype == type) return;
    Data->SetDisplayType(*d, type);
    LoadControls();
}

void TTableConfigF::AddDisplay() {
    TTableDisplay* d = CurrentDisplay();
    // The part holds at most this many displays; one more is refused with a word why.
    if (!d) return;
    if (static_cast<std::int32_t>(Data->Displays.size()) >= TTableObjData::kMaxDisplays) {
        ShowWarningBox("表示は 100 個までです。これ以上追加できません。");
        return;
    }
    // The copy goes directly behind the active display. With displays A and B and A active, the
    // result is A, copy of A, B, and the copy's index is 1.
    const int at = pages_->currentIndex() + 1;
    Data->Displays.insert(Data->Displays.begin() + at, std::make_unique<TTableDisplay>(*d));
    // The new index may not have a tab yet; this load adds the missing one, and only then can it
    // be made active.
    LoadControls();
    pages_->setCurrentIndex(at);
    LoadControls();
}

void TTableConfigF::DeleteDisplay() {
    // One display is kept at all times, so the last one cannot be deleted.
    if (!Data || Data->Displays.size() <= 1 || !CurrentDisplay()) return;
    const int at = pages_->currentIndex();
    Data->Displays.erase(Data->Displays.begin() + at);
    LoadControls();
    // The load above has already dropped the surplus tab. Deleting the last of three (index 2)
    // activates index 1; deleting index 0 stays at 0, which now shows the next display.
    pages_->setCurrentIndex(std::min(at, pages_->count() - 1));
    LoadControls();
}

// A negative step moves toward the first display, a positive one toward the last. A target outside
// the list is ignored; there is no wrapping round.
void TTableConfigF::MoveDisplay(int step) {
    if (!CurrentDisplay()) return;
    const int at = pages_->currentIndex();
    const int to = at + step;
    if (to < 0 || to >= static_cast<int>(Data->Displays.size())) return;
    // Only the owning pointers are exchanged, so the display objects stay where they are in
    // memory. The active tab then follows the moved display to its new place.
    std::swap(Data->Displays[at], Data->Displays[to]);
    pages_->setCurrentIndex(to);
    LoadControls();
}

void TTableConfigF::Keep() {
    // The changes stay: nothing to put back.
    savedDisplays_.reset();
    if (Data) TObj::SetDirtyFlags(Data->Owner(), Data->Owner().DirtyFlags | DirtyAll);
    // Accepting hides the dialog and so runs hideEvent; the saved copy must be gone by then, or
    // the changes would be undone.
    accept();
}

// The copy made at showing is left alone, so cancelling after this still brings back the earlier
// settings.
void TTableConfigF::ResetToDefaults() {
    if (!Data) return;
    Data->ResetToDefaults();
    LoadControls();
}

// Draws the part at its own size first and then scales that picture into the label, so the preview
// uses the same DrawDisplays call at full size. Data must be set, which LoadControls has checked.
void TTableConfigF::DrawPreview() {
    TObj& part = Data->Owner();
    const std::int32_t w = preview_->width();
    const std::int32_t h = preview_->height();
    const TPreviewScale scale = PreviewScale(part.Width, part.Height, w, h);
    // A part of zero width or height still gets an image of at least 1 by 1.
    TImg drawn(CentredRect(std::max(1, part.Width), std::max(1, part.Height)));
    drawn.Fill(0);
    Data->DrawDisplays(drawn);
    TImg shown(CentredRect(w, h));
    const QColor face = palette().color(QPalette::Button);
    // The button colour is made fully opaque as the backdrop: a face of 240, 240, 240 gives
    // 0xFFF0F0F0.
    shown.Fill(0xFF000000u | (static_cast<std::uint32_t>(face.rgb()) & 0xFFFFFFu));
    // FastDraw is not the dialog's own setting, so its value is kept and put back right after this
    // one draw.
    const bool fast = FastDraw;
    FastDraw = scale.nearest;
    drawn.DrawTransformed(shown, shown.PlaceRect,
                          TDrawMatrix{scale.partPerPreview, 0, 0, 0, scale.partPerPreview, 0}, 255, 0, 0);
    FastDraw = fast;
    platform::Bitmap bitmap;
    shown.CopyToBitmap(bitmap);
    previewImage_ = platform::ToQImage(bitmap);
    preview_->setPixmap(QPixmap::fromImage(previewImage_));
}

QImage TTableConfigF::Preview() const { return previewImage_; }

// A part without table data is left alone and no dialog opens.
void EditTableSettings(TObj& part) {
    TTableObjData* data = TableData(part);
    if (!data) return;
    {
        TTableConfigF dialog(QApplication::activeWindow());
        dialog.setWindowTitle(Q("表ｸﾞﾗﾌ設定 - " + part.Name));
        dialog.Data = data;
        ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(&dialog)));
    }
    // This and the following steps run after any way of closing, since the dialog's result is not
    // looked at.
    data->MarkChanged(nullptr, false);
    data->ApplyMargins();
    MainWindowServices().UpdateBoardIfRunning();
}

}  // namespace tallisk
