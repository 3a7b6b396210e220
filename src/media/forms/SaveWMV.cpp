/*
 * Lets the user pick a WMV profile and writes the board with it, either as a shown dialog or
 * driven unseen through OkBtnClick. FormShow fills the list with the profiles offered for the
 * board's size, and selecting a row refreshes the description. ErrorText is the shared failure
 * state: set in the constructor it means WMV cannot be written at all, later it tells why a save
 * ended early.
 */
#include "media/forms/SaveWMV.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "media/ExportBoard.h"
#include "media/MovieWriter.h"
#include "media/SaveAVICore.h"
#include "media/SaveWMVCore.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSaveWMVF::TSaveWMVF(QWidget* parent) : QDialog(parent) {
    setObjectName("SaveWMVF");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);
    ProfNameListBox = new QListWidget(this);
    ProfNameListBox->setObjectName("ProfNameListBox");
    ProfDescMemo = new QPlainTextEdit(this);
    ProfDescMemo->setObjectName("ProfDescMemo");
    ProfDescMemo->setReadOnly(true);
    ChangeSizeCheckBox = new QCheckBox(Q("現在のサイズで保存する"), this);
    ChangeSizeCheckBox->setObjectName("ChangeSizeCheckBox");
    ChangeSizeCheckBox->setChecked(true);
    OpenFolderCBox = new QCheckBox(Q("保存後にフォルダを開く"), this);
    OpenFolderCBox->setObjectName("OpenFolderCBox");
    OpenFolderCBox->setChecked(true);
    v->addWidget(ProfNameListBox);
    v->addWidget(ProfDescMemo);
    v->addWidget(ChangeSizeCheckBox);
    v->addWidget(OpenFolderCBox);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = new QPushButton(Q("キャンセル"), this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);
    // Filling the list also emits this signal, so the description follows a selection made by code
    // as well as one made by the user.
    connect(ProfNameListBox, &QListWidget::currentRowChanged, this, [this] { ProfNameListBoxClick(); });
    connect(ChangeSizeCheckBox, &QCheckBox::toggled, this, [this] { ProfNameListBoxClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    // Without the encoders in this libav no WMV file can be written: the callers write AVI instead.
    if (!TMovieWriter::Available(TMovieFormat::Wmv)) {
        // TSaveImageF::SaveMovieFile tests this text right after construction, so it must be set
        // here and not when OK is pressed.
        ErrorText =
            "Media Format が正しく動作していません。\r\r現在の環境では、WMV動画ファイルの保存は出来ません。";
        ShowErrorBox(ErrorText);
    }
}

TSaveWMVF::~TSaveWMVF() = default;

// Marks the form as prepared before the early return, so OkBtnClick does not call it a second
// time. Board must be set by then.
void TSaveWMVF::FormShow() {
    shown_ = true;
    if (!ErrorText.empty() || !Board) return;
    FillProfileList();
    ProfNameListBoxClick();
    setWindowTitle(Q("動画ﾌｧｲﾙ保存 - " + Board->Name));
}

void TSaveWMVF::FillProfileList() {
    ProfNameListBox->clear();
    const std::vector<std::int32_t> offered = OfferedWmvProfiles(Board->Width, Board->Height);
    for (std::int32_t number : offered) {
        auto* item =
            new QListWidgetItem(Q(WmvProfiles()[static_cast<std::size_t>(number)].Name), ProfNameListBox);
        // Only some profiles are offered, so a row is not a profile number. If 2 and 5 are
        // offered, row 1 carries 5, and SelectedProfile reads it back from the item.
        item->setData(Qt::UserRole, number);
    }
    ProfNameListBox->setCurrentRow(PreferredWmvProfile(offered));
}

std::int32_t TSaveWMVF::SelectedProfile() const {
    const QListWidgetItem* item = ProfNameListBox->currentItem();
    // With no current row the answer is -1, which both callers test before indexing the profile
    // table.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TSaveWMVF::ProfNameListBoxClick() {
    ProfDescMemo->clear();
    const std::int32_t number = SelectedProfile();
    if (number < 0 || !Board) return;
    const TWmvProfile& profile = WmvProfiles()[static_cast<std::size_t>(number)];
    const bool boardSize = ChangeSizeCheckBox->isChecked();
    // The same choice between board and profile size as in OkBtnClick, so the summary shows what
    // will be written unless preset sizes are given.
    const std::int32_t w = boardSize ? RoundUp4(Board->Width) : profile.Width;
    const std::int32_t h = boardSize ? RoundUp4(Board->Height) : profile.Height;
    ProfDescMemo->setPlainText(Q(WmvProfileSummary(profile, w, h) + "\n" + profile.Description));
    ProfDescMemo->moveCursor(QTextCursor::Start);
}

void TSaveWMVF::OkBtnClick() {
    if (!Board) return;
    // When used without being shown, the list is still empty and no profile would be selected.
    if (!shown_) FormShow();
    const std::int32_t number = SelectedProfile();
    if (number < 0) {
        ErrorText = "保存形式が不明です。";
        ShowErrorBox(ErrorText);
        return;
    }
    const TWmvProfile& profile = WmvProfiles()[static_cast<std::size_t>(number)];
    TWmvRequest request;
    request.Path = Path;
    request.Profile = number;
    // Sizes handed in by the caller come first, then the board's size if the box is ticked, then
    // the profile's own. Both rounded values must be positive, or the preset is ignored as a
    // whole.
    if (PresetWidth >= 1 && RoundUp4(PresetWidth) > 0 && RoundUp4(PresetHeight) > 0) {
        request.Width = RoundUp4(PresetWidth);
        request.Height = RoundUp4(PresetHeight);
    } else if (ChangeSizeCheckBox->isChecked()) {
        request.Width = RoundUp4(Board->Width);
        request.Height = RoundUp4(Board->Height);
    } else {
        request.Width = profile.Width;
        request.Height = profile.Height;
    }
    FastDraw = false;
    bool error = false, cancelled = false;
    {
        TExportBoard exported(*Board);
        TSimExportRun engine;
        // A false return and a reported error both end up as cancelled, so one flag decides about
        // the message and the folder.
        if (!WriteWmv(exported, request, Run ? *Run : engine, error, cancelled)) cancelled = true;
    }
    if (error) cancelled = true;
    if (cancelled) ErrorText = "保存を中断しました。";
    // The movie's own words while its folder opens.
    if (OpenFolderCBox->isChecked() && !cancelled) OpenFolderOf(Path, "フォルダを開いています ");
    // In unseen use there is no window to close.
    if (isVisible()) close();
}

}  // namespace tallisk
