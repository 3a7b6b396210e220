/*
 * Builds the settings dialog, mostly from the table SettingControls, and edits the engine's
 * settings directly while it is open. FormShow remembers the starting values and has the engine
 * write a snapshot, LoadControls fills the widgets, and UpdateData reads them back at each change.
 * OKBtnClick applies the settings to the board and renews the snapshot; FormHide then reads the
 * snapshot back, which undoes the edits after Cancel and keeps them after OK. The flag filling_
 * separates changes made by code from those of the user, and okPressed_ tells FormHide how the
 * dialog ended.
 */
#include "dialogs/QzExeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/ColorPick.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Password.h"
#include "common/Shortcutfile.h"
#include "common/forms/QtFormScaling.h"
#include "container/PFile.h"
#include "container/PFileHeader.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/QzExePanel2.h"
#include "dialogs/SettingsFileFlows.h"
#include "files/Folders.h"
#include "files/Open.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/Hints.h"
#include "platform/qt/QtListHints.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The two answers of the size question that are acted on; any other answer counts as a cancel.
constexpr std::int32_t kAnswerYes = 6, kAnswerNo = 7;

// Dereferences the engine without a test, so callers check QzExeDM first or are reached only from
// a method that did.
TQzExeDM& Engine() { return *QzExeDM; }

// Gives white when there is no board or no file behind it. The mask keeps the 24 colour bits, so
// comparisons ignore the top byte: 0xFF123456 and 0x00123456 are the same colour.
std::uint32_t BoardBackColour(TObj* root) {
    return root && root->PFile ? root->PFile->Header.BackgroundColor() & 0xFFFFFFu : 0xFFFFFFu;
}

QLabel* Label(const std::string& text, QWidget* parent) {
    return new QLabel(QString::fromStdString(text), parent);
}

}  // namespace

TQzExeDialogF::TQzExeDialogF(TQzExeDialogHost& host, QWidget* owner) : QDialog(owner), host_(host) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromUtf8("設定"));
    Build();
    // Every list keeps hints out of the way while it is open.
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TQzExeDialogF::~TQzExeDialogF() = default;

// Looks widgets up by the names given in Build and gives null for an unknown one. ReadControl and
// WriteControl use the result untested, so each row of the table must have gone through
// MakeControl.
QWidget* TQzExeDialogF::Control(const std::string& name) const {
    const auto at = controls_.find(name);
    return at == controls_.end() ? nullptr : at->second;
}

// Makes the widget for one row of the table, connects it to UpdateData and records it under its
// name. The caller places it in a layout.
QWidget* TQzExeDialogF::MakeControl(const TSettingControl& c, QWidget* tab) {
    QWidget* widget = nullptr;
    switch (c.Kind) {
        case TControlKind::Check: {
            auto* box = new QCheckBox(QString::fromStdString(c.Caption), tab);
            connect(box, &QCheckBox::toggled, this, [this, box] { UpdateData(box); });
            widget = box;
            break;
        }
        case TControlKind::List:
        case TControlKind::Combo: {
            auto* box = new QComboBox(tab);
            // The items go in before the signal is connected, because the first item moves the
            // index from -1 to 0 and would otherwise run UpdateData during Build.
            for (const std::string& item : c.Items) box->addItem(QString::fromStdString(item));
            box->setEditable(c.Kind == TControlKind::Combo);
            connect(box, &QComboBox::currentIndexChanged, this, [this, box] { UpdateData(box); });
            // In an editable list typed text need not change the index, so the text has a signal
            // of its own.
            if (c.Kind == TControlKind::Combo)
                connect(box, &QComboBox::editTextChanged, this, [this, box] { UpdateData(box); });
            widget = box;
            break;
        }
        case TControlKind::Edit: {
            auto* edit = new QLineEdit(tab);
            if (c.MaxLength > 0) edit->setMaxLength(c.MaxLength);
            // textEdited is emitted for typing but not for setText, so code that fills the field
            // has to call UpdateData itself, as FolderRefBtnClick does.
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { UpdateData(edit); });
            widget = edit;
            break;
        }
    }
    widget->setObjectName(c.Name);
    widget->setEnabled(!c.Disabled);
    controls_[c.Name] = widget;
    return widget;
}

// Lays out the tabs, then the rows of the table in their own order, then the widgets the table
// does not cover. The rows UsePassWordCBox and MailDescTextCBox must stay in the table: password_
// and mailText_ are made only when they come up, and later methods use both untested.
void TQzExeDialogF::Build() {
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    std::vector<QGridLayout*> grids;
    // The next free row and column of each tab. There are six entries, so tab numbers have to stay
    // within 0 to 5.
    std::vector<std::pair<int, int>> at(6, {0, 0});
    for (const char* caption : SettingsTabCaptions) {
        auto* page = new QWidget(tabs_);
        auto* grid = new QGridLayout(page);
        // Labels go in columns 0 and 2 and controls in 1 and 3, so the controls take the spare
        // width.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        tabs_->addTab(page, QString::fromUtf8(caption));
        grids.push_back(grid);
    }
    // Check boxes fill two columns, and so do the first tab's lists with their labels, so that
    // the dialog fits a small screen; the other controls take a row with their label.
    enum class TPlace { Row, Half, Pair };
    // Pair and Half count column in halves of the four-column grid: the second Half control of a
    // row has column = 1, so its label lands in grid column 2 and the control in 3. After the
    // second half the cursor moves to the next row.
    const auto placeAs = [&](std::int32_t tab, QWidget* widget, const std::string& label, TPlace how) {
        QGridLayout* grid = grids[static_cast<std::size_t>(tab)];
        auto& [row, column] = at[static_cast<std::size_t>(tab)];
        if (how == TPlace::Pair) {
            grid->addWidget(widget, row, column * 2, 1, 2);
            if (++column == 2) column = 0, ++row;
            return;
        }
        if (how == TPlace::Half) {
            if (!label.empty()) grid->addWidget(Label(label, widget->parentWidget()), row, column * 2);
            grid->addWidget(widget, row, column * 2 + 1);
            if (++column == 2) column = 0, ++row;
            return;
        }
        // A row left half full is closed first, so that a full-width control does not land on top
        // of it.
        if (column) column = 0, ++row;
        if (!label.empty()) grid->addWidget(Label(label, widget->parentWidget()), row, 0);
        // With a label the control spans columns 1 to 3; without one it takes all four.
        grid->addWidget(widget, row, label.empty() ? 0 : 1, 1, label.empty() ? 4 : 3);
        ++row;
    };
    const auto place = [&](std::int32_t tab, QWidget* widget, const std::string& label, bool pair) {
        placeAs(tab, widget, label, pair ? TPlace::Pair : TPlace::Row);
    };
    const auto tabPage = [&](std::int32_t tab) { return tabs_->widget(tab); };

    // 基本設定: the size, the background colour and the window, then the table's controls.
    sizeList_ = new QComboBox(tabPage(TabBasic));
    sizeList_->setObjectName("QzSizeCBox");
    // activated is emitted for the user's choice only, so filling the list by code does not open
    // the size question. The page background, window and monitor lists use it for the same reason.
    connect(sizeList_, &QComboBox::activated, this, [this] { QzSizeCBoxSelect(); });
    placeAs(TabBasic, sizeList_, "画像ｻｲｽﾞ", TPlace::Half);
    colourBox_ = new QPushButton(tabPage(TabBasic));
    colourBox_->setObjectName("BkColorShape");
    colourBox_->setFixedSize(48, 22);
    connect(colourBox_, &QPushButton::clicked, this, [this] { BkColorShapeMouseDown(); });
    placeAs(TabBasic, colourBox_, "背景色", TPlace::Half);
    for (const TSettingControl& c : SettingControls()) {
        QWidget* widget = MakeControl(c, tabPage(c.Tab));
        const bool pair = c.Kind == TControlKind::Check;
        // The check box and the password field share one row, so the box made by MakeControl moves
        // into a container widget.
        if (std::string(c.Name) == "UsePassWordCBox") {
            // The password box shows nothing stored; a password typed here replaces it on OK.
            auto* row = new QWidget(tabPage(TabBasic));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            widget->setParent(row);
            h->addWidget(widget);
            password_ = new QLineEdit(row);
            password_->setObjectName("PassWordEdit");
            password_->setEchoMode(QLineEdit::Password);
            password_->setMaxLength(31);
            // Keeps input methods away, so the characters reach the field as typed.
            password_->setAttribute(Qt::WA_InputMethodEnabled, false);
            h->addWidget(password_);
            place(TabBasic, row, "", false);
            continue;
        }
        const std::string name = c.Name;
        // Each folder gets its caption on one line and the path with its change button on the
        // next. The cast below needs these three rows to be of kind Edit, and the map needs an
        // entry for each name, since at() throws for a missing one.
        if (name == "FolderNameEdit" || name == "LoadFileFolderEdit" || name == "RecFileFolderEdit") {
            auto* row = new QWidget(tabPage(TabFolders));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            widget->setParent(row);
            h->addWidget(widget, 1);
            auto* change = new QPushButton(QString::fromUtf8("変更"), row);
            static const std::map<std::string, const char*> buttons = {
                {"FolderNameEdit", "FolderRefBtn"},
                {"LoadFileFolderEdit", "LoadFileFolderRefBtn"},
                {"RecFileFolderEdit", "RecFileFolderRefBtn"}};
            change->setObjectName(buttons.at(name));
            auto* edit = static_cast<QLineEdit*>(widget);
            connect(change, &QPushButton::clicked, this, [this, edit] { FolderRefBtnClick(*edit); });
            h->addWidget(change);
            place(TabFolders, Label(c.Caption, tabPage(TabFolders)), "", false);
            place(TabFolders, row, "", false);
            continue;
        }
        // A check box carries its caption itself, so it is placed without a label.
        placeAs(c.Tab, widget, pair ? std::string() : c.Caption,
                pair                ? TPlace::Pair
                : c.Tab == TabBasic ? TPlace::Half
                                    : TPlace::Row);
        if (name == "AutoStartNetServerCBox" || name == "AutoStartNetConnectCBox") {
            // Only the person's own tick lets the board share itself at start-up.
            connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this, [](bool checked) {
                // Hangs on clicked rather than toggled, so LoadControls can tick the box without
                // giving consent. Unticking does not take the consent back; FormHide decides
                // whether it is kept.
                if (checked && QzExeDM) QzExeDM->Settings.SharingConsented = true;
            });
        }
        if (name == "MailDescTextCBox") {
            mailText_ = new QPlainTextEdit(tabPage(TabMail));
            mailText_->setObjectName("MailTextMemo");
            // Shown until the mail text of the settings fills it.
            mailText_->setPlainText(QString::fromUtf8("【 添付ファイルの説明 】"));
            mailText_->setReadOnly(true);
            place(TabMail, mailText_, "", false);
            auto* edit = new QPushButton(QString::fromUtf8("説明文の編集"), tabPage(TabMail));
            edit->setObjectName("MailDocEditBtn");
            connect(edit, &QPushButton::clicked, this, [this] { MailDocEditBtnClick(); });
            place(TabMail, edit, "", false);
        }
    }
    // The lists the dialog encodes itself.
    pageBackList_ = new QComboBox(tabPage(TabBasic));
    pageBackList_->setObjectName("PageBackModeCBox");
    for (const char* item : {"白板背景", "透明背景", "カメラ背景", "ファイル背景"})
        pageBackList_->addItem(QString::fromUtf8(item));
    connect(pageBackList_, &QComboBox::activated, this, [this] { UpdateData(pageBackList_); });
    placeAs(TabBasic, pageBackList_, "背景", TPlace::Half);
    windowList_ = new QComboBox(tabPage(TabBasic));
    windowList_->setObjectName("WindowModeCBox");
    for (const char* item : {"標準ｳｨﾝﾄﾞｳ表示", "前面ｳｨﾝﾄﾞｳ表示", "全画面表示"})
        windowList_->addItem(QString::fromUtf8(item));
    connect(windowList_, &QComboBox::activated, this, [this] { UpdateData(windowList_); });
    placeAs(TabBasic, windowList_, "表示設定", TPlace::Half);
    // Stays empty here, because LoadControls fills it anew at each showing from the monitors
    // present then.
    monitorList_ = new QComboBox(tabPage(TabBasic));
    monitorList_->setObjectName("MonitorCBox");
    connect(monitorList_, &QComboBox::activated, this, [this] { UpdateData(monitorList_); });
    placeAs(TabBasic, monitorList_, "モニタ", TPlace::Half);
    // Widgets made outside MakeControl are recorded too, so that Control finds them by name.
    for (QComboBox* box : {pageBackList_, windowList_, monitorList_})
        controls_[box->objectName().toStdString()] = box;
    controls_["QzSizeCBox"] = sizeList_;
    controls_["BkColorShape"] = colourBox_;
    controls_["PassWordEdit"] = password_;

    auto* buttons = new QWidget(tabPage(TabBasic));
    auto* bl = new QGridLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    static const struct {
        const char* name;
        const char* caption;
    } tools[] = {{"QzBtnConfigBtn", "ボタン配置"},
                 {"SetDefaultTextAttrBtn", "テキスト設定"},
                 {"GridBtn", "ｸﾞﾘｯﾄﾞ・枠"},
                 {"TestRecBtn", "録音設定"},
                 {"SetDefaultCaptureBtn", "カメラ設定"}};
    int n = 0;
    for (const auto& t : tools) {
        auto* b = new QPushButton(QString::fromUtf8(t.caption), buttons);
        b->setObjectName(t.name);
        controls_[t.name] = b;
        // Three to a row: the fifth button, n = 4, lands in row 1, column 1.
        bl->addWidget(b, n / 3, n % 3);
        ++n;
    }
    connect(static_cast<QPushButton*>(Control("QzBtnConfigBtn")), &QPushButton::clicked, this,
            [this] { host_.OpenButtonLayout(); });
    connect(static_cast<QPushButton*>(Control("SetDefaultTextAttrBtn")), &QPushButton::clicked, this,
            [this] { host_.EditDefaultTextStyle(); });
    connect(static_cast<QPushButton*>(Control("GridBtn")), &QPushButton::clicked, this,
            [this] { GridBtnClick(); });
    connect(static_cast<QPushButton*>(Control("TestRecBtn")), &QPushButton::clicked, this,
            [this] { host_.EditRecordingFormat(); });
    connect(static_cast<QPushButton*>(Control("SetDefaultCaptureBtn")), &QPushButton::clicked, this,
            [this] { host_.EditCameraDefaults(); });
    place(TabBasic, buttons, "", false);

    // 設定1: the two mouse-wheel boxes exclude each other.
    wheelPage_ = new QCheckBox(QString::fromUtf8("ﾏｳｽﾎｲｰﾙでページ変更"), tabPage(TabSettings1));
    wheelPage_->setObjectName("WhellChangePageCBox");
    wheelZoom_ = new QCheckBox(QString::fromUtf8("ﾏｳｽﾎｲｰﾙで拡大縮小"), tabPage(TabSettings1));
    wheelZoom_->setObjectName("WhellChangeZoomCBox");
    connect(wheelPage_, &QCheckBox::clicked, this, [this] { WheelBoxClick(true); });
    connect(wheelZoom_, &QCheckBox::clicked, this, [this] { WheelBoxClick(false); });
    place(TabSettings1, wheelPage_, "", true);
    place(TabSettings1, wheelZoom_, "", true);
    controls_["WhellChangePageCBox"] = wheelPage_;
    controls_["WhellChangeZoomCBox"] = wheelZoom_;
    // An empty stretching row after the last one pushes the controls to the top of each tab.
    for (auto* grid : grids) grid->setRowStretch(grid->rowCount(), 1);

    auto* bottom = new QHBoxLayout;
    static const struct {
        const char* name;
        const char* caption;
    } bottoms[] = {{"ReadConfigBtn", "読込"},
                   {"WriteConfigBtn", "保存"},
                   {"ResetConfigBtn", "標準に戻す"},
                   {"OKBtn", "OK"},
                   {"CancelBtn", "ｷｬﾝｾﾙ"}};
    for (const auto& b : bottoms) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(b.name);
        // A focused auto-default button would take Enter over from OK, so it is off for these
        // five.
        button->setAutoDefault(false);
        // Enter is OK, as in every dialog of the desktop.
        button->setDefault(std::string(b.name) == "OKBtn");
        controls_[b.name] = button;
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    connect(static_cast<QPushButton*>(Control("ReadConfigBtn")), &QPushButton::clicked, this,
            [this] { ReadConfigBtnClick(); });
    connect(static_cast<QPushButton*>(Control("WriteConfigBtn")), &QPushButton::clicked, this,
            [this] { WriteConfigBtnClick(); });
    connect(static_cast<QPushButton*>(Control("ResetConfigBtn")), &QPushButton::clicked, this,
            [this] { ResetConfigBtnClick(); });
    // accept() follows only when OKBtnClick agrees; a cancelled size question returns false and
    // leaves the dialog open.
    connect(static_cast<QPushButton*>(Control("OKBtn")), &QPushButton::clicked, this, [this] {
        if (OKBtnClick()) accept();
    });
    connect(static_cast<QPushButton*>(Control("CancelBtn")), &QPushButton::clicked, this,
            [this] { reject(); });
}

TControlValue TQzExeDialogF::ReadControl(const TSettingControl& c) const {
    TControlValue v;
    QWidget* w = Control(c.Name);
    switch (c.Kind) {
        case TControlKind::Check:
            v.Checked = static_cast<QCheckBox*>(w)->isChecked();
            break;
        case TControlKind::List:
        case TControlKind::Combo:
            v.Entry = static_cast<QComboBox*>(w)->currentIndex();
            v.Text = static_cast<QComboBox*>(w)->currentText().toStdString();
            break;
        case TControlKind::Edit:
            v.Text = static_cast<QLineEdit*>(w)->text().toStdString();
            break;
    }
    return v;
}

// The counterpart of ReadControl. A List is set by its entry number but a Combo by its text, so
// that a typed value outside the list can be shown again.
void TQzExeDialogF::WriteControl(const TSettingControl& c, const TControlValue& v) {
    QWidget* w = Control(c.Name);
    switch (c.Kind) {
        case TControlKind::Check:
            static_cast<QCheckBox*>(w)->setChecked(v.Checked);
            break;
        case TControlKind::List:
            static_cast<QComboBox*>(w)->setCurrentIndex(v.Entry);
            break;
        case TControlKind::Combo:
            static_cast<QComboBox*>(w)->setCurrentText(QString::fromStdString(v.Text));
            break;
        case TControlKind::Edit:
            static_cast<QLineEdit*>(w)->setText(QString::fromStdString(v.Text));
            break;
    }
}

// The star marks unsaved edits. Without an engine the path is empty and EffectiveSettingsPath
// decides which name is shown.
void TQzExeDialogF::SetCaption(bool changed) {
    const std::string path = QzExeDM ? QzExeDM->Settings.SettingsPath : std::string();
    setWindowTitle(
        QString::fromStdString("設定 - " + FileTitleOf(EffectiveSettingsPath(path)) + (changed ? " *" : "")));
}

// The colour is also kept as a property of the button, and BkColorShapeMouseDown reads it back
// from there as the colour shown.
void TQzExeDialogF::PaintColourBox(std::uint32_t colour) {
    colourBox_->setProperty("colour", static_cast<uint>(colour & 0xFFFFFFu));
    colourBox_->setStyleSheet(QString("background-color: %1; border: 1px solid gray;")
                                  .arg(QColor::fromRgb(colour & 0xFFFFFFu).name()));
}

// Selects the entry for the current board size and returns how many entries stand for monitors.
// QzSizeCBoxSelect needs that number to tell a full-screen entry from a plain size.
std::int32_t TQzExeDialogF::FillBoardSizeList(QComboBox& box, const std::vector<TMonitorSize>& monitors) {
    const TBoardSettings settings = QzExeDM ? QzExeDM->Settings : TBoardSettings{};
    const TBoardSizeList list = BuildBoardSizeList(monitors, settings.BoardSizeW, settings.BoardSizeH);
    box.clear();
    for (const std::string& entry : list.Entries) box.addItem(QString::fromStdString(entry));
    box.setCurrentIndex(list.Selected);
    return list.MonitorCount;
}

// Qt gives these sizes in device-independent pixels, so a scaled screen reports fewer than it
// physically has.
std::vector<TMonitorSize> ScreenMonitorSizes() {
    std::vector<TMonitorSize> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({screen->geometry().width(), screen->geometry().height()});
    return monitors;
}

void TQzExeDialogF::LoadControls() {
    if (!QzExeDM) return;
    TQzExeDM& e = Engine();
    TBoardSettings& s = e.Settings;
    // Setting the widgets emits their change signals. Without this flag the first one would run
    // UpdateData, which would mark the settings changed and write the controls not yet filled back
    // over them.
    filling_ = true;
    SetCaption(s.SettingsChanged);
    sizeMonitors_ = FillBoardSizeList(*sizeList_, host_.Monitors());
    monitorList_->clear();
    monitorList_->addItem(QString::fromUtf8("自動"));
    const auto monitors = static_cast<std::int32_t>(host_.Monitors().size());
    for (std::int32_t m = 1; m <= monitors; ++m) monitorList_->addItem(QString::number(m));
    // Entry 0 is automatic and entry n is monitor n. A stored number beyond the monitors present
    // falls back to automatic: with 2 monitors, 3 selects entry 0.
    monitorList_->setCurrentIndex(s.Monitor >= 0 && s.Monitor <= monitors ? s.Monitor : 0);
    for (const TSettingControl& c : SettingControls()) {
        TControlValue v;
        c.Fill(e, v);
        WriteControl(c, v);
    }
    pageBackList_->setCurrentIndex(PageBackEntryOfMode(s.PageBackMode));
    windowList_->setCurrentIndex(WindowEntryOfMode(s.WindowMode));
    // Brings an out-of-range wheel mode into 0 to 2 before it is turned into the two boxes: 5
    // becomes 2.
    if (e.WheelMode != 0 && e.WheelMode != 1) e.WheelMode = 2;
    bool page = false, zoom = false;
    WheelBoxesOfMode(e.WheelMode, page, zoom);
    wheelPage_->setChecked(page);
    wheelZoom_->setChecked(zoom);
    PaintColourBox(BoardBackColour(host_.BoardRoot()));
    // Empty at each fill, because an empty field is how OKBtnClick knows that the password stays.
    password_->clear();
    mailText_->setPlainText(QString::fromStdString(s.MailText));
    filling_ = false;
}

// Reads the whole table back, not just the control that changed, so the controls must all hold
// valid values when it runs. sender matters only for the page background; null stands for a change
// of everything, as after loading or resetting the settings.
void TQzExeDialogF::UpdateData(QWidget* sender) {
    if (filling_ || !QzExeDM) return;
    TQzExeDM& e = Engine();
    TBoardSettings& s = e.Settings;
    s.SettingsChanged = true;
    SetCaption(true);
    for (const TSettingControl& c : SettingControls()) c.Edit(e, ReadControl(c));
    // The index is -1 while the list is empty, and then the stored monitor is kept.
    if (monitorList_->currentIndex() >= 0) s.Monitor = monitorList_->currentIndex();
    // The page background becomes a request only when its own list was used or everything changed;
    // an edit elsewhere must not ask for a new background.
    if (sender == pageBackList_ || !sender) {
        pendingPageBack_ = PageBackModeOfEntry(pageBackList_->currentIndex());
        s.PageBackMode = pendingPageBack_;
    }
    // Taken at each edit, whoever sent it; FormHide drops it again when it equals the mode found
    // at opening.
    pendingWindowMode_ = WindowModeOfEntry(windowList_->currentIndex());
    s.WindowMode = pendingWindowMode_;
    if (s.NetPauseAfterAction == -1) {
        host_.HoldPeerPages();
        e.RefreshPageNumberButton();
    }
}

void TQzExeDialogF::WheelBoxClick(bool pageBox) {
    if (!QzExeDM) return;
    QCheckBox* clicked = pageBox ? wheelPage_ : wheelZoom_;
    QCheckBox* other = pageBox ? wheelZoom_ : wheelPage_;
    // clicked arrives after the box has turned, and the mode is worked out from both boxes before
    // the other one is cleared.
    const std::int32_t mode = WheelModeAfterClick(pageBox, clicked->isChecked(), other->isChecked());
    // setChecked does not emit clicked, so this does not come back into the handler.
    if (clicked->isChecked()) other->setChecked(false);
    Engine().WheelMode = mode;
    Engine().Settings.SettingsChanged = true;
    SetCaption(true);
}

// Only writes the chosen size into the settings; the board itself is resized on OK, in
// ChangeBoardSizeIfAsked.
void TQzExeDialogF::QzSizeCBoxSelect() {
    UpdateData(sizeList_);
    if (filling_ || !QzExeDM) return;
    TBoardSettings& s = Engine().Settings;
    // The last entry is the custom size. When its question is refused, the entry keeps its text
    // and that size is read below.
    const std::int32_t custom = sizeList_->count() - 1;
    if (sizeList_->currentIndex() == custom) {
        std::int32_t width = s.BoardSizeW, height = s.BoardSizeH;
        if (host_.AskBoardSize(width, height)) {
            filling_ = true;
            sizeList_->setItemText(custom, QString::fromStdString(CustomSizeEntry(width, height)));
            sizeList_->setCurrentIndex(custom);
            filling_ = false;
        }
    }
    const std::int32_t index = sizeList_->currentIndex();
    ParseBoardSizeEntry(sizeList_->currentText().toStdString(), s.BoardSizeW, s.BoardSizeH);
    s.WindowState = FullScreenMonitorOfEntry(index, sizeMonitors_);
}

// The colour goes to the board at once, so that it can be seen behind the dialog; FormHide puts
// the old one back unless OK was pressed.
void TQzExeDialogF::BkColorShapeMouseDown() {
    TObj* root = host_.BoardRoot();
    const std::uint32_t shown = colourBox_->property("colour").toUInt() & 0xFFFFFFu;
    std::uint32_t picked = shown;
    if (!ColorPick().PickColor(picked, "背景色")) return;
    picked &= 0xFFFFFFu;
    // The box and the board are compared separately, because without a board the box can still
    // take a new colour.
    if (picked != shown) {
        UpdateData(colourBox_);
        PaintColourBox(picked);
    }
    if (root && root->PFile && picked != BoardBackColour(root)) {
        root->PFile->Header.SetBackgroundColor(picked);
        TObj::SetDirtyFlags(*root, 3);
        BoardUpdatePending = true;
    }
}

// Marks the button images stale and, when asked, lays the buttons out again before the whole view
// is invalidated, so that the repaint finds the new state.
void TQzExeDialogF::RefreshBoardView(bool layout) {
    if (!QzExeDM) return;
    TQzExeDM& e = Engine();
    e.ButtonImagesStale = true;
    if (layout) e.LayoutToolButtons();
    e.InvalidateBoardRect(0, 0, e.ViewWidth, e.ViewHeight);
}

// Returns false only when the user cancels the question; having nothing to change counts as
// success and leaves changed as it was.
bool TQzExeDialogF::ChangeBoardSizeIfAsked(bool& changed) {
    TObj* root = host_.BoardRoot();
    const TBoardSettings& s = Engine().Settings;
    if (!root || s.BoardSizeW <= 0 || s.BoardSizeH <= 0) return true;
    // A new monitor with the same size still goes on, so that the window is fitted again.
    if (s.BoardSizeW == root->Width && s.BoardSizeH == root->Height && s.Monitor == savedMonitor_)
        return true;
    TResizeChoice choice = TResizeChoice::Scale;
    if (ResizeNeedsQuestion(root->Width, root->Height, s.BoardSizeW, s.BoardSizeH)) {
        const int answer = AskYesNoCancel(ResizeQuestion);
        if (answer != kAnswerYes && answer != kAnswerNo) return false;
        // Yes keeps the content's scale and changes the margins, No scales it. When no question is
        // needed, scaling applies.
        choice = answer == kAnswerYes ? TResizeChoice::Margins : TResizeChoice::Scale;
    }
    ChangeBoardSize(*root, s.BoardSizeW, s.BoardSizeH, choice);
    host_.FitWindowToBoard();
    changed = true;
    return true;
}

bool TQzExeDialogF::OKBtnClick() {
    if (!QzExeDM) return true;
    TQzExeDM& e = Engine();
    TBoardSettings& s = e.Settings;
    // Set before the work starts, since done() and FormHide both go by it, and taken back when the
    // size question is cancelled.
    okPressed_ = true;
    // A password typed now replaces the stored one, as its digest.
    if (!password_->text().isEmpty()) s.Password = HashBoardPassword(password_->text().toStdString());
    password_->clear();
    // While the open menu is shown the settings are only applied and saved; the board is not
    // resized and the steps below are skipped.
    if (host_.OpenMenuShown()) {
        e.ApplySettingsToBoard();
        e.WriteExeConfig(nullptr);
        SaveSettingsFile(e, s.SettingsPath, false);
        // Turns the list index into a font size: index 3 gives 12.
        host_.SetEditorFontSize(s.FontSizeIndex + 9);
        consentAfterOk_ = s.SharingConsented;
        return true;
    }
    BeginProgress("設定変更中", false);
    if (SimMainF) SimMainF->SelectRunObject(nullptr);
    bool resized = false;
    if (!ChangeBoardSizeIfAsked(resized)) {
        // The size question was cancelled: the dialog stays open with every edit.
        BeginProgress("", false);
        okPressed_ = false;
        return false;
    }
    e.ApplySettingsToBoard();
    // Renews the snapshot with the applied values, because FormHide reads it back after OK as
    // well.
    e.WriteExeConfig(nullptr);
    // The tests run in order. An unchanged start mode touches no file, a changed one is written
    // into the existing settings file, and only when that fails and no such file exists is a whole
    // new one saved.
    if (s.StartMode != savedStartMode_ &&
        !WriteSettingsStartMode(s.SettingsPath, static_cast<std::uint8_t>(s.StartMode & 0xFF)) &&
        !platform::FileExists(ResolveSettingsPath(s.SettingsPath, true)))
        // No settings file yet to keep the choice in: the settings go into a new one.
        SaveSettingsFile(e, s.SettingsPath, false);
    e.ShowToolButtons((e.BarDisplay & 0xFF) != 1, false);
    host_.SetHintLevel(s.HintLevel);
    if (!host_.OverlayMode()) e.RefreshToolButtons();
    e.UpdateGridState();
    host_.SetEditorFontSize(s.FontSizeIndex + 9);
    FileOpenDialogFolder = ResolveFolderPath(s.LoadFolder);
    // Reported only after the settings have been applied, and only if the size step really changed
    // the board.
    if (resized) host_.BoardResized();
    host_.RepublishSharing();
    e.SetTool(e.StartTool);
    BeginProgress("", false);
    consentAfterOk_ = s.SharingConsented;
    return true;
}

// The order matters: the settings first take over the window mode, board size, page kind and start
// mode in force, then the snapshot is written, and only then is the changed mark cleared and the
// dialog filled.
void TQzExeDialogF::FormShow() {
    if (!QzExeDM) return;
    TQzExeDM& e = Engine();
    TBoardSettings& s = e.Settings;
    TObj* root = host_.BoardRoot();
    okPressed_ = false;
    savedWindowMode_ = host_.WindowMode();
    s.WindowMode = savedWindowMode_;
    savedBackColour_ = BoardBackColour(root);
    pendingWindowMode_ = -1;
    pendingPageBack_ = -1;
    if (root) {
        // Taking the size from the board means that OK without a size edit finds nothing to
        // resize.
        s.BoardSizeW = root->Width;
        s.BoardSizeH = root->Height;
    }
    // The stored choice is remembered before the next line replaces it with the kind of the
    // current page.
    savedPageBack_ = s.PageBackMode;
    if (!host_.OpenMenuShown() && root) s.PageBackMode = root->GetPageKind(root->CurPage);
    savedMonitor_ = s.Monitor;
    // Read from the settings file rather than from memory, so OKBtnClick compares the choice with
    // what the file holds.
    s.StartMode = ReadSettingsStartMode(s.SettingsPath);
    savedStartMode_ = s.StartMode;
    savedConsent_ = s.SharingConsented;
    consentAfterOk_ = savedConsent_;
    e.WriteExeConfig(nullptr);
    s.SettingsChanged = false;
    LoadControls();
    tabs_->setCurrentIndex(0);
    sizeList_->setFocus();
}

void TQzExeDialogF::FormHide() {
    if (!QzExeDM) return;
    TQzExeDM& e = Engine();
    TBoardSettings& s = e.Settings;
    TObj* root = host_.BoardRoot();
    // Runs before the snapshot is read, which may overwrite these two settings. A mode that ended
    // where it began is no request and goes back to -1.
    if (s.WindowMode == savedWindowMode_) pendingWindowMode_ = -1;
    if (s.PageBackMode == savedPageBack_) pendingPageBack_ = -1;
    if (!okPressed_) {
        pendingWindowMode_ = -1;
        pendingPageBack_ = -1;
        // The colour was written straight to the board, so the settings snapshot cannot bring it
        // back; it is restored by hand.
        if (root && root->PFile && BoardBackColour(root) != savedBackColour_) {
            root->PFile->Header.SetBackgroundColor(savedBackColour_);
            TObj::SetDirtyFlags(*root, 3);
            BoardUpdatePending = true;
        }
    }
    // The snapshot: after Cancel every edit goes, after OK it holds what OK wrote.
    e.ReadExeConfig(nullptr);
    // The settings return to their earlier window mode and page background, while a change made
    // under OK stays in the pending fields.
    if (!host_.OpenMenuShown()) {
        s.WindowMode = savedWindowMode_;
        s.PageBackMode = savedPageBack_;
    }
    // Set after the snapshot has been read, so that its value cannot replace this one: Cancel
    // restores the consent found at opening, OK keeps the one in force when it was pressed.
    s.SharingConsented = okPressed_ ? consentAfterOk_ : savedConsent_;
    RefreshBoardView(true);
}

void TQzExeDialogF::showEvent(QShowEvent* event) {
    // A window brought back from the task bar is no new showing.
    if (event->spontaneous()) return QDialog::showEvent(event);
    FormShow();
    // Sized only after FormShow has filled the lists, because their entries influence the width.
    adjustSize();
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
}

void TQzExeDialogF::hideEvent(QHideEvent* event) {
    // Minimising sends a spontaneous hide event, which must not end the showing and undo the
    // edits.
    if (!event->spontaneous()) FormHide();
    QDialog::hideEvent(event);
}

void TQzExeDialogF::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts for every window work here too; Escape and Enter stay the dialog's.
    ForwardKeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

void TQzExeDialogF::done(int result) {
    // The close box and Escape cancel; only OK's own handler accepts.
    if (result == QDialog::Accepted && !okPressed_) result = QDialog::Rejected;
    // QDialog::done hides the dialog, so FormHide runs inside this call.
    QDialog::done(result);
}

void TQzExeDialogF::ReadConfigBtnClick() {
    SharedPanel2().Run(Panel2LoadSettings);
    LoadControls();
    // LoadControls suppresses the change signals, so this call marks the settings changed and
    // records the loaded page background and window mode as requests.
    UpdateData(nullptr);
    RefreshBoardView(true);
}

void TQzExeDialogF::WriteConfigBtnClick() {
    SharedPanel2().Run(Panel2SaveSettings);
    // Shows the settings again after the panel, including the file name and the changed mark in
    // the title.
    LoadControls();
}

void TQzExeDialogF::ResetConfigBtnClick() {
    if (!QzExeDM) return;
    if (ResetToStandardSettings(Engine(), host_.BoardRoot())) BoardUpdatePending = true;
    LoadControls();
    // Follows LoadControls as in ReadConfigBtnClick, so that UpdateData reads the standard values
    // and not the old widgets.
    UpdateData(nullptr);
    RefreshBoardView(true);
}

void TQzExeDialogF::MailDocEditBtnClick() {
    SharedPanel2().Run(Panel2MailText);
    if (!QzExeDM) return;
    const QString text = QString::fromStdString(Engine().Settings.MailText);
    // Compared first, so that closing the panel without a change does not mark the settings
    // changed.
    if (mailText_->toPlainText() != text) {
        mailText_->setPlainText(text);
        UpdateData(Control("MailDocEditBtn"));
    }
}

void TQzExeDialogF::GridBtnClick() {
    SharedPanel2().Run(Panel2Grid);
    // The grid does not move the tool buttons, so only a repaint is asked for.
    RefreshBoardView(false);
}

void TQzExeDialogF::FolderRefBtnClick(QLineEdit& edit) {
    const QString start = QString::fromStdString(ResolveFolderPath(edit.text().toStdString()));
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QString::fromUtf8("フォルダを選択してください"), start, QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog gives an empty string and leaves the field as it was.
    if (!chosen.isEmpty()) {
        TShortcutInfo info;
        // The chosen path is turned into the field's text relative to these folders; the documents
        // folder stands in when no base folder is set.
        const std::string base = BaseFolder.empty() ? platform::DocumentsFolder() : BaseFolder;
        edit.setText(
            QString::fromStdString(FolderTextForChosen(chosen.toStdString(), base, DesktopFolderPath(info))));
        UpdateData(&edit);
    }
    // Brings the settings dialog back to the front after the folder dialog, whether or not a
    // folder was chosen.
    raise();
    activateWindow();
}

}  // namespace tallisk
