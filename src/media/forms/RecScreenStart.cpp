/*
 * Shows the options of a screen recording and translates them between the controls, the remembered
 * TRecScreenChoices and the TRecSettings of a recording. The constructor builds the controls and
 * calls Restore with default choices, so they have a definite state before anything reads them.
 * Restore sets the controls from stored codes, Settings reads them as enum values and list
 * indices, and Remember packs what Settings returns into codes again. The start button sets start_
 * and each showing clears it, so StartChosen speaks for the latest showing.
 */
#include "media/forms/RecScreenStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/QtListHints.h"
#include "platform/Hints.h"

namespace tallisk {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// The first item added becomes the current one. An empty list has no current entry and reports
// index -1, which Settings has to allow for.
QComboBox* List(QWidget* parent, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    for (const char* item : items) box->addItem(Q(item));
    return box;
}

// The group is made without a parent. Its layout takes over the content, and the dialog's grid
// later takes over the group, so Qt deletes them with the dialog.
QGroupBox* Group(const char* title, QWidget* content) {
    auto* group = new QGroupBox(Q(title));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

}  // namespace

TRecScreenStartF::TRecScreenStartF(QWidget* owner) : QDialog(owner) {
    setWindowTitle(Q("録画-終了条件かﾀｽｸﾊﾞｰｸﾘｯｸでｱｸﾃｨﾌﾞになった時に終了します"));
    // CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back the
    // title alone, which carries the instruction on how a recording ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    RecStartBtn = new QPushButton(Q("録画開始 （開始条件～終了条件）"), this);
    RecStartBtn->setToolTip(
        Q("録画開始\n開始条件を待ってから録画を開始します。終了条件または、ﾀｽｸﾊﾞｰでこのｱﾌﾟﾘｹｰｼｮﾝが再度選択さ"
          "れた時に停止します。"
          "録画の一時ﾌｧｲﾙサイズが規定以上になった場合にも自動停止します。"));
    // Radio buttons exclude each other within one parent. The separate group boxes keep a start
    // choice from clearing the stop choice, and the check boxes combine with either.
    auto* startGroup = new QGroupBox(Q("開始条件"), this);
    StartNowRBtn = new QRadioButton(Q("すぐに開始"), startGroup);
    StartAfter3secRBtn = new QRadioButton(Q("３秒後に開始"), startGroup);
    StartAfterMouseRBtn = new QRadioButton(Q("ﾏｳｽﾎﾞﾀﾝが押されてから開始"), startGroup);
    StartPrKeyCBox = new QCheckBox(Q("PrintScreenｷｰで開始"), startGroup);
    auto* startLayout = new QVBoxLayout(startGroup);
    for (QWidget* w : {static_cast<QWidget*>(StartNowRBtn), static_cast<QWidget*>(StartAfter3secRBtn),
                       static_cast<QWidget*>(StartAfterMouseRBtn), static_cast<QWidget*>(StartPrKeyCBox)})
        startLayout->addWidget(w);
    auto* stopGroup = new QGroupBox(Q("終了条件"), this);
    StopESCKeyRBtn = new QRadioButton(Q("ESCｷｰまたは60秒後に終了"), stopGroup);
    StopNumLockKeyRBtn = new QRadioButton(Q("NumLockｷｰが押されたら終了"), stopGroup);
    // Despite its name this button has no time limit: its label and Settings both make it the Esc
    // key alone. The limit of 60 seconds belongs to StopESCKeyRBtn.
    StopAfter15secRBtn = new QRadioButton(Q("ESCｷｰが押されたら終了"), stopGroup);
    StopNowRBtn = new QRadioButton(Q("すぐに終了"), stopGroup);
    StopPrKeyCBox = new QCheckBox(Q("PrintScreenｷｰで終了"), stopGroup);
    auto* stopLayout = new QVBoxLayout(stopGroup);
    for (QWidget* w : {static_cast<QWidget*>(StopESCKeyRBtn), static_cast<QWidget*>(StopNumLockKeyRBtn),
                       static_cast<QWidget*>(StopAfter15secRBtn), static_cast<QWidget*>(StopNowRBtn),
                       static_cast<QWidget*>(StopPrKeyCBox)})
        stopLayout->addWidget(w);
    // The order of the entries is the meaning of the stored index, here and in the lists below, so
    // a new entry in the middle would change remembered choices.
    RecSpeedComboBox = List(this, {"20 ﾍﾟｰｼﾞ/秒", "15 ﾍﾟｰｼﾞ/秒", "10 ﾍﾟｰｼﾞ/秒", "5 ﾍﾟｰｼﾞ/秒", "4 ﾍﾟｰｼﾞ/秒",
                                   "3 ﾍﾟｰｼﾞ/秒", "2 ﾍﾟｰｼﾞ/秒", "1 ﾍﾟｰｼﾞ/秒"});
    RecSpeedComboBox->setToolTip(
        Q("録画速度\n録画時の画面変化をチェックする速度を指定します。チェックして変化がある場合に録画ページが"
          "進みます。値が大きい場合はサイズが大きくなります。"));
    MouseDispComboBox =
        List(this, {"表示しない", "通常ｻｲｽﾞで表示", "２倍ｻｲｽﾞで表示", "３倍ｻｲｽﾞで表示", "４倍ｻｲｽﾞで表示"});
    MouseDispComboBox->setToolTip(
        Q("ﾏｳｽｶｰｿﾙ\nﾏｳｽｶｰｿﾙを記録するかを指定します。ﾏｳｽｶｰｿﾙは、子部品として配置されます。"));
    RecSoundComboBox =
        List(this, {"ｻｳﾝﾄﾞ録音なし", "11.025KHz,8bits (電話)", "22.05KHz,8bits (ラジオ)", "44.1KHz,8bits",
                    "11.025KHz,16bits ", "22.05KHz,16bits (中品質)", "44.1KHz,16bits (高品質)",
                    "11.025KHz,8bits,ｽﾃﾚｵ", "22.05KHz,8bits,ｽﾃﾚｵ", "44.1KHz,8bits,ｽﾃﾚｵ",
                    "11.025KHz,16bits,ｽﾃﾚｵ", "22.05KHz,16bits,ｽﾃﾚｵ", "44.1KHz,16bits,ｽﾃﾚｵ"});
    RecSoundComboBox->setToolTip(
        Q("録音\n録画時に、サウンドの同時記録を行うかどうかを指定します。記録時は子部品としてｻｳﾝﾄﾞ部品が"
          "作成されます。静止画の場合は無効です。"));
    // Starts empty; index 0 or none counts as no named part in Remember.
    MouseBhnComboBox = List(this, {});
    CancelBtn = new QPushButton(Q("ｷｬﾝｾﾙ"), this);
    SetDefaultBtn = new QPushButton(Q("標準設定に戻す"), this);
    SetDefaultBtn->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(RecStartBtn, 0, 0, 1, 2);
    grid->addWidget(startGroup, 1, 0);
    grid->addWidget(stopGroup, 1, 1);
    grid->addWidget(Group("録画速度 (画像変化チェック)", RecSpeedComboBox), 2, 0);
    grid->addWidget(Group("マウスｶｰｿﾙ", MouseDispComboBox), 2, 1);
    grid->addWidget(Group("サウンドの録音", RecSoundComboBox), 3, 0);
    grid->addWidget(Group("マウス部品", MouseBhnComboBox), 3, 1);
    grid->addWidget(CancelBtn, 4, 1, Qt::AlignRight);

    connect(RecStartBtn, &QPushButton::clicked, this, [this] { RecStartBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        start_ = false;
        reject();
    });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    // Needs all the controls above to exist. Until it runs no radio button is checked.
    Restore(TRecScreenChoices{});
    // The lists keep the program's hints quiet while they are open.
    platform::SuppressHintsWhileListsOpen(*this);
}

void TRecScreenStartF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Clears the answer of an earlier showing; otherwise closing the dialog with Esc after a
    // former start would still report a start.
    start_ = false;
    // The zero timer sets the focus after the show has been dealt with. With the button as
    // context, the call is dropped if the button is destroyed first.
    QTimer::singleShot(0, RecStartBtn, [this] { RecStartBtn->setFocus(); });
}

void TRecScreenStartF::RecStartBtnClick() {
    start_ = true;
    // Out of the picture before the first frame is taken.
    hide();
    accept();
}

// CursorSize 0 selects the normal size, entry 1. The second mouse part is chosen if there is one;
// Restore does not touch that list.
void TRecScreenStartF::SetDefaultBtnClick() {
    TRecScreenChoices defaults;
    defaults.CursorSize = 0;
    Restore(defaults);
    MouseBhnComboBox->setCurrentIndex(MouseBhnComboBox->count() > 1 ? 1 : 0);
}

void TRecScreenStartF::Restore(const TRecScreenChoices& choices) {
    // The stored size is one less than the list index: -1 is not shown, 0 normal, 1 double. The
    // clamp brings an out-of-range value to the nearest entry.
    MouseDispComboBox->setCurrentIndex(std::clamp(choices.CursorSize + 1, 0, MouseDispComboBox->count() - 1));
    // The low two bits of the code pick the button, so the array order has to match the values of
    // TRecStop that Remember stores. Bit 4 is inverted and means PrintScreen is off: code 5 is
    // NumLock without PrintScreen, code 0 is the first button with the box checked.
    QRadioButton* stops[] = {StopESCKeyRBtn, StopNumLockKeyRBtn, StopAfter15secRBtn, StopNowRBtn};
    stops[choices.StopCode & 3]->setChecked(true);
    StopPrKeyCBox->setChecked((choices.StopCode & 4) == 0);
    // A negative index selects entry 1, the lowest recording quality, and not silence. 12 is the
    // last of the 13 entries.
    RecSoundComboBox->setCurrentIndex(choices.SoundIndex < 0 ? 1 : std::min(choices.SoundIndex, 12));
    // Only three start buttons exist, so the fourth slot repeats the first; the low bits can be 3
    // and would otherwise read past the array.
    QRadioButton* starts[] = {StartNowRBtn, StartAfter3secRBtn, StartAfterMouseRBtn, StartNowRBtn};
    starts[choices.StartCode & 3]->setChecked(true);
    StartPrKeyCBox->setChecked((choices.StartCode & 4) == 0);
    RecSpeedComboBox->setCurrentIndex(std::clamp(choices.SpeedIndex, 0, 7));
}

// Reverses the packing in Restore: NumLock with PrintScreen unchecked is stored as 1 | 4 = 5. The
// mouse part is kept by its text instead of its index, and is empty for the first entry.
void TRecScreenStartF::Remember(TRecScreenChoices& choices) const {
    choices.MousePartName =
        MouseBhnComboBox->currentIndex() > 0 ? MouseBhnComboBox->currentText().toStdString() : "";
    choices.CursorSize = MouseDispComboBox->currentIndex() - 1;
    const TRecSettings s = Settings();
    choices.StopCode = static_cast<std::int32_t>(s.Stop) | (s.StopOnPrintScreen ? 0 : 4);
    choices.StartCode = static_cast<std::int32_t>(s.Start) | (s.StartOnPrintScreen ? 0 : 4);
    choices.SoundIndex = RecSoundComboBox->currentIndex();
    choices.SpeedIndex = RecSpeedComboBox->currentIndex();
}

TRecSettings TRecScreenStartF::Settings() const {
    TRecSettings s;
    // A list without a current entry gives -1, which is raised to 0 here so that the settings
    // never hold a negative index.
    s.SpeedIndex = std::max(0, RecSpeedComboBox->currentIndex());
    s.CursorDisplay = std::max(0, MouseDispComboBox->currentIndex());
    s.SoundIndex = std::max(0, RecSoundComboBox->currentIndex());
    s.MousePart = std::max(0, MouseBhnComboBox->currentIndex());
    // The last branch also covers the case of no checked button: the start falls back to Now and
    // the stop below to EscOr60s.
    s.Start = StartAfter3secRBtn->isChecked()    ? TRecStart::After3s
              : StartAfterMouseRBtn->isChecked() ? TRecStart::OnMouseButton
                                                 : TRecStart::Now;
    s.StartOnPrintScreen = StartPrKeyCBox->isChecked();
    s.Stop = StopNumLockKeyRBtn->isChecked()   ? TRecStop::NumLock
             : StopAfter15secRBtn->isChecked() ? TRecStop::EscOnly
             : StopNowRBtn->isChecked()        ? TRecStop::AtOnce
                                               : TRecStop::EscOr60s;
    s.StopOnPrintScreen = StopPrKeyCBox->isChecked();
    return s;
}

}  // namespace tallisk
