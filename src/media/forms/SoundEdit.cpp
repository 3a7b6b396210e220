/*
 * Edit holds a decoded PCM copy of the part's sound; FormShow fills it on the first show and
 * OkBtnClick encodes it back into the part. In between, the three wave views draw it and move
 * SelStart and SelEnd, which count frames, while RunEdit, SoundTypeComboBoxChange and InsertPcm
 * change the samples and finish in Redraw, which brings the selection back into range. The check
 * boxes work differently: they write to the part at once, and hideEvent puts the saved settings
 * back unless Committed is set. SetObj has to come before the dialog is shown, because FormShow
 * reads part_.
 */
#include "media/forms/SoundEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/MsgBox.h"
#include "container/File.h"
#include "container/VFile.h"
#include "media/MediaParts.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "media/forms/DShow.h"
#include "media/forms/RecSound.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/FileDialogs.h"

namespace tallisk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The row number is the index that SoundFormatIndex returns and SoundFormatOfIndex takes, so
// moving a row would show one format and apply another.
constexpr const char* kFormats[12] = {
    "11.025KHz,8bits,ﾓﾉﾗﾙ (電話品質)",
    "22.05KHz,8bits,ﾓﾉﾗﾙ (ラジオ品質)",
    "44.1KHz,8bits,ﾓﾉﾗﾙ",
    "11.025KHz,16bits,ﾓﾉﾗﾙ ",
    "22.05KHz,16bits,ﾓﾉﾗﾙ (中品質)",
    "44.1KHz,16bits,ﾓﾉﾗﾙ (高品質)",
    "11.025KHz,8bits,ｽﾃﾚｵ",
    "22.05KHz,8bits,ｽﾃﾚｵ",
    "44.1KHz,8bits,ｽﾃﾚｵ",
    "11.025KHz,16bits,ｽﾃﾚｵ",
    "22.05KHz,16bits,ｽﾃﾚｵ",
    "44.1KHz,16bits,ｽﾃﾚｵ",
};

// A frame as one mono value on the 16-bit scale.
std::int32_t MonoAt(const TPcmEdit& e, std::int32_t frame) {
    // The frame is not checked here; paintEvent asks for frames from 0 to Frames() - 1 and takes 0
    // for the rest.
    const std::int32_t fb = e.FrameBytes();
    const std::uint8_t* p = e.Data.data() + static_cast<std::size_t>(frame) * fb;
    // Eight-bit samples are unsigned around 128, so byte 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512. Sixteen-bit samples are signed with the low byte first.
    auto one = [&](const std::uint8_t* q) {
        return e.Format.BitsPerSample <= 8 ? (static_cast<std::int32_t>(*q) - 128) * 256
                                           : static_cast<std::int16_t>(q[0] | (q[1] << 8));
    };
    if (e.Format.Channels != 2) return one(p);
    // The second channel begins half a frame in, at byte 2 of 4 for 16-bit stereo. The sum is
    // taken in 32 bits, so two loud samples do not overflow before the halving.
    return (one(p) + one(p + fb / 2)) / 2;
}

}  // namespace

// One of the three waveform views: the whole sound, or the frames around the selection start or end.
class TWaveView final : public QWidget {
public:
    enum Kind { Whole, Start, End };
    TWaveView(TSoundEditF& editor, Kind kind, QWidget* parent)
        : QWidget(parent), editor_(editor), kind_(kind) {
        setMinimumSize(kind == Whole ? 480 : 230, kind == Whole ? 130 : 90);
    }
    // Frames per pixel column in the Start and End views; the whole view works out its own. The
    // scroll bars set it to 64 minus their value, so it runs from 1 to 63, and their first value
    // of 48 agrees with the 16 here.
    std::int32_t Zoom = 16;

    // For the whole view this is one more than the frames divided by the width, rounded down, so
    // it is at least 1 even for an empty sound and the columns reach past the last frame. With
    // 48000 frames on 480 columns it is 101, which covers 48480 frames.
    std::int32_t FramesPerColumn() const {
        const std::int32_t w = std::max(width(), 1);
        return kind_ == Whole ? (w + editor_.Edit.Frames()) / w : Zoom;
    }
    // Puts the selection edge on the middle column. The result can be negative: SelStart 1000 at
    // Zoom 16 in a view 230 wide gives 1000 - 115 * 16 = -840, and paintEvent draws the frames
    // before 0 as silence.
    std::int32_t FirstFrame() const {
        if (kind_ == Whole) return 0;
        const std::int32_t centre = kind_ == Start ? editor_.SelStart : editor_.SelEnd;
        return centre - (width() / 2) * Zoom;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const std::int32_t c = FramesPerColumn();
        const std::int32_t first = FirstFrame();
        const std::int32_t frames = editor_.Edit.Frames();
        const std::int32_t h = height();
        for (std::int32_t x = 0; x < width(); ++x) {
            const std::int64_t f0 = first + static_cast<std::int64_t>(x) * c;
            bool selected;
            // The extra column at the end keeps an empty selection visible. With 101 frames a
            // column and both edges at 150, the column that starts at frame 202 is still marked,
            // since 202 is below 251.
            if (kind_ == Whole)
                selected = f0 >= editor_.SelStart && f0 < editor_.SelEnd + c;
            else
                selected = kind_ == Start ? x >= width() / 2 : x < width() / 2;
            p.setPen(selected ? QColor(0x00, 0x00, 0x84) : Qt::black);
            p.drawLine(x, 0, x, h);
            // Starting both at 0 ties each column's line to the middle, so silence shows as a flat
            // line.
            std::int32_t lo = 0, hi = 0;
            for (std::int64_t f = f0; f < f0 + c; ++f) {
                const std::int32_t v =
                    f >= 0 && f < frames ? MonoAt(editor_.Edit, static_cast<std::int32_t>(f)) : 0;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            p.setPen(kind_ == Whole ? (selected ? Qt::white : Qt::green) : QColor(0x00, 0xFF, 0x00));
            // A full-scale sample reaches half the height: at a height of 130, -32768 gives an
            // offset of -65 and so the y position 130, the bottom edge. Positive values go up
            // because y grows downwards.
            p.drawLine(x, h / 2 - hi * h / 65536, x, h / 2 - lo * h / 65536);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (kind_ != Whole) return;
        editor_.StopPreview();
        const std::int32_t frame = static_cast<std::int32_t>(e->position().x()) * FramesPerColumn();
        // A left click takes the nearer edge and the right button takes the end. With the
        // selection at 100 to 500, a left click at 250 moves the start, 150 frames away against
        // 250. A tie goes to the end, so an empty selection opens from its end.
        movingEnd_ = e->button() == Qt::RightButton ||
                     std::abs(frame - editor_.SelStart) >= std::abs(frame - editor_.SelEnd);
        Move(frame);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (kind_ == Whole && (e->buttons() & (Qt::LeftButton | Qt::RightButton)))
            Move(static_cast<std::int32_t>(e->position().x()) * FramesPerColumn());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // In the Start and End views the column under the mouse becomes the new edge: at Zoom 16,
        // letting go 10 columns right of the middle moves it 160 frames later. Each edge is
        // clamped against the other, so here they cannot cross.
        const std::int32_t x = static_cast<std::int32_t>(e->position().x());
        if (kind_ == Start)
            editor_.SelStart = std::clamp(editor_.SelStart + (x - width() / 2) * Zoom, 0, editor_.SelEnd);
        else if (kind_ == End)
            editor_.SelEnd = std::clamp(editor_.SelEnd + (x - width() / 2) * Zoom, editor_.SelStart,
                                        editor_.Edit.Frames());
        editor_.Redraw();
    }

private:
    void Move(std::int32_t frame) {
        frame = std::clamp(frame, 0, editor_.Edit.Frames());
        if (movingEnd_) {
            editor_.SelEnd = frame;
            // When the dragged edge passes the other one, the two are swapped and the drag carries
            // on with the other edge, which keeps SelStart <= SelEnd. Dragging the end of 100 to
            // 200 down to 50 gives 50 to 100, and the next move shifts the start.
            if (editor_.SelEnd < editor_.SelStart) {
                std::swap(editor_.SelStart, editor_.SelEnd);
                movingEnd_ = false;
            }
        } else {
            editor_.SelStart = frame;
            if (editor_.SelStart > editor_.SelEnd) {
                std::swap(editor_.SelStart, editor_.SelEnd);
                movingEnd_ = true;
            }
        }
        editor_.Redraw();
    }
    TSoundEditF& editor_;
    Kind kind_;
    bool movingEnd_ = true;
};

// On top of the board window, which stays at the front in class.
TSoundEditF::TSoundEditF(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(Q("サウンド編集"));
    auto* layout = new QVBoxLayout(this);
    mainView_ = new TWaveView(*this, TWaveView::Whole, this);
    layout->addWidget(mainView_);
    PlayProgress = new QProgressBar(this);
    PlayProgress->setObjectName("PlayProgress");
    PlayProgress->setTextVisible(false);
    PlayProgress->setMaximumHeight(8);
    layout->addWidget(PlayProgress);
    TimeLabel = new QLabel(this);
    layout->addWidget(TimeLabel);
    auto* zooms = new QGridLayout;
    startView_ = new TWaveView(*this, TWaveView::Start, this);
    endView_ = new TWaveView(*this, TWaveView::End, this);
    startZoom_ = new QScrollBar(Qt::Horizontal, this);
    endZoom_ = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {startZoom_, endZoom_}) {
        bar->setRange(1, 63);
        bar->setValue(48);
        // Connected after the first value is set, because the handler ends in Redraw, which writes
        // to StartZoomLabel and EndZoomLabel, and those are created below.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            startView_->Zoom = 64 - startZoom_->value();
            endView_->Zoom = 64 - endZoom_->value();
            Redraw();
        });
    }
    StartZoomLabel = new QLabel(this);
    EndZoomLabel = new QLabel(this);
    zooms->addWidget(StartZoomLabel, 0, 0);
    zooms->addWidget(EndZoomLabel, 0, 1);
    zooms->addWidget(startZoom_, 1, 0);
    zooms->addWidget(endZoom_, 1, 1);
    zooms->addWidget(startView_, 2, 0);
    zooms->addWidget(endView_, 2, 1);
    layout->addLayout(zooms);

    // Return presses OK wherever the focus is.
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(Q(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    PlayBtn = button("再生", "PlayBtn");
    StopBtn = button("停止", "StopBtn");
    RecBtn = button("読込み、録音", "RecBtn");
    CutOutSideBtn = button("範囲外を削除", "CutOutSideBtn");
    CutInSideBtn = button("範囲内を削除", "CutInSideBtn");
    DupBtn = button("範囲内を複写", "DupBtn");
    InsertBtn = button("無音を挿入", "InsertBtn");
    UpBtn = button("音量を上げる", "UpBtn");
    DownBtn = button("音量を下げる", "DownBtn");
    DownToZeroBtn = button("音量０にする", "DownToZeroBtn");
    FadeInBtn = button("フェードイン", "FadeInBtn");
    FadeOutBtn = button("フェードアウト", "FadeOutBtn");
    LPFBtn = button("滑らかにする", "LPFBtn");
    OkBtn = button("OK", "OkBtn");
    CancelBtn = button("ｷｬﾝｾﾙ", "CancelBtn");
    OkBtn->setDefault(true);
    auto* edits = new QGridLayout;
    QPushButton* grid[] = {PlayBtn, StopBtn, RecBtn,        CutOutSideBtn, CutInSideBtn, DupBtn, InsertBtn,
                           UpBtn,   DownBtn, DownToZeroBtn, FadeInBtn,     FadeOutBtn,   LPFBtn};
    for (int i = 0; i < 13; ++i) edits->addWidget(grid[i], i / 7, i % 7);
    layout->addLayout(edits);
    SoundTypeComboBox = new QComboBox(this);
    for (const char* f : kFormats) SoundTypeComboBox->addItem(QString::fromUtf8(f));
    layout->addWidget(SoundTypeComboBox);
    auto check = [this](const char* text) { return new QCheckBox(QString::fromUtf8(text), this); };
    LoopPlayCheckBox = check("繰返し再生");
    StereoPlayCBox = check("音量ﾊﾞﾗﾝｽ");
    AutoPlayCBox = check("自動実行");
    LocalCBox = check("表示なし（ﾛｰｶﾙ）");
    NoMouseCBox = check("ﾏｳｽ操作なし");
    IntPageCBox = check("0ページで再生中断(こま送り)");
    AdjustParentPageTimeCBox = check("OKﾎﾞﾀﾝで親のﾍﾟｰｼﾞ時間をｻｳﾝﾄﾞに合わせる");
    auto* checks = new QGridLayout;
    QCheckBox* boxes[] = {LoopPlayCheckBox, StereoPlayCBox,          AutoPlayCBox, LocalCBox, NoMouseCBox,
                          IntPageCBox,      AdjustParentPageTimeCBox};
    for (int i = 0; i < 7; ++i) checks->addWidget(boxes[i], i / 3, i % 3);
    layout->addLayout(checks);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(OkBtn);
    ok->addWidget(CancelBtn);
    layout->addLayout(ok);

    playTimer_ = new QTimer(this);
    // Timer1Timer adds 200 to playMs_ on each tick, so the two numbers have to change together.
    playTimer_->setInterval(200);
    connect(playTimer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(PlayBtn, &QPushButton::clicked, this, [this] { PlayBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopPreview(); });
    connect(RecBtn, &QPushButton::clicked, this, [this] { RecBtnClick(); });
    // RunEdit picks the command by comparing button pointers, so a new edit button needs a place
    // in this list and a branch there.
    for (QPushButton* b : {CutOutSideBtn, CutInSideBtn, DupBtn, InsertBtn, UpBtn, DownBtn, DownToZeroBtn,
                           FadeInBtn, FadeOutBtn, LPFBtn})
        connect(b, &QPushButton::clicked, this, [this, b] { RunEdit(b); });
    // Connected after the rows are in, since adding the first row to an empty combo box already
    // changes its current index.
    connect(SoundTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { SoundTypeComboBoxChange(); });
    for (QCheckBox* b : boxes) connect(b, &QCheckBox::toggled, this, [this, b] { CheckBoxClick(b); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    Redraw();
}

// This body runs before the base class deletes the child widgets, so the timer and progress bar
// that StopPreview uses still exist.
TSoundEditF::~TSoundEditF() { StopPreview(); }

void TSoundEditF::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Escape answer the editor; the other keys are the board's (volume, tools).
    const int key = event->key();
    const bool own = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    // A key the forwarder consumes is accepted and goes no further. With no forwarder, or when it
    // answers false, QDialog handles the key as usual.
    if (!own && ForwardKeyDown && ForwardKeyDown(*event)) return event->accept();
    QDialog::keyPressEvent(event);
}

// Clearing shown_ makes the next showEvent load the part. The pointer is kept and not owned, and
// hideEvent still uses it, so the part must stay alive until the dialog has closed.
void TSoundEditF::SetObj(TObj* part) {
    part_ = part;
    shown_ = false;
}

namespace {

// A new sound part on `parent` as the recorder makes it: played by a click, holding an empty
// sound of `formatCode`.
TObj* NewSoundPart(TObj& parent, std::uint32_t formatCode) {
    auto* part = new TObj(&parent, "Sound", KindSound, 0x8000);
    part->Settings.RunFlags() |= 0x10;
    part->Memo = "ｸﾘｯｸでｻｳﾝﾄﾞを再生します。";
    ProgServices().CompileObject(*part, true);
    part->SetPagePos(0);
    // The low half of this byte is not 0, so FormShow leaves NoMouseCBox unchecked for a new part.
    part->Settings.MouseByte() = 3;
    part->Settings.DragByte() = 4;
    if (TSoundObjData* sound = SoundDataOf(*part)) sound->ImportWav("", formatCode);
    return part;
}

}  // namespace

void TSoundEditF::AddNewSoundPart(TObj& parent, std::uint32_t formatCode, const KeyForwarder& keys) {
    TObj* part = NewSoundPart(parent, formatCode);
    AddCentrePort(*part);
    // The adding is reported before the editor opens and the undo step is left open. OkBtnClick
    // closes it after the edit, which makes both one step.
    ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
    TSoundEditF editor;
    editor.ForwardKeyDown = keys;
    editor.OpenRecorder = true;
    editor.SetObj(part);
    editor.exec();
    // Without OK the part comes off again, and the step that began with its adding is closed here
    // instead of in OkBtnClick.
    if (!editor.Committed) {
        part->RemoveFromParent(-1, nullptr);
        ChangeHub().EndUndoStep();
    }
}

void TSoundEditF::EditRecordingFormat(TObj& board, std::int32_t& format, const KeyForwarder& keys) {
    TObj* part = NewSoundPart(board, static_cast<std::uint32_t>(format));
    TSoundObjData* sound = SoundDataOf(*part);
    {
        // The inner block destroys the editor before the part it points to is removed.
        TSoundEditF editor;
        editor.ForwardKeyDown = keys;
        editor.SetObj(part);
        editor.exec();
        // The format is read back from the sound that OK wrote. Closing the editor any other way
        // leaves the caller's value as it was.
        if (editor.Committed && sound) format = static_cast<std::int32_t>(sound->GetFormatCode());
    }
    // The sample part leaves without an undo entry: undo never brings back a part the person
    // never added.
    part->RemoveFromParent(-3, nullptr);
}

void TSoundEditF::EditPart(TObj& part, const KeyForwarder& keys) {
    TSoundEditF editor;
    editor.ForwardKeyDown = keys;
    editor.SetObj(&part);
    editor.exec();
}

void TSoundEditF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the dialog again for the same part keeps the edits in Edit, as a reload would
    // overwrite them.
    if (!shown_) FormShow();
}

void TSoundEditF::SelectAll() {
    SelStart = 0;
    SelEnd = Edit.Frames();
}

void TSoundEditF::FormShow() {
    shown_ = true;
    TSoundObjData* sound = part_ ? SoundDataOf(*part_) : nullptr;
    if (!sound || !sound->Stream() || !FileM) return;
    setWindowTitle(Q("ｻｳﾝﾄﾞ編集 - " + part_->GetPathBelowRoot()));
    {
        TVFile scratch(FileM->ScratchPFile(), "*SoundEdit");
        TWaveM::DecodeToPcm(Edit.Format, *sound->Stream(), scratch);
        Edit.Format.Coded = 0;
        Edit.Data.assign(static_cast<std::size_t>(scratch.GetSize()), 0);
        scratch.Seek(0);
        if (!Edit.Data.empty()) scratch.Read(Edit.Data.data(), static_cast<std::int32_t>(Edit.Data.size()));
        scratch.Clear();
    }
    // No channels means decoding gave no usable format; code 0 supplies one, so that the combo box
    // and later edits have something to work with.
    if (Edit.Format.Channels == 0) Edit.Format = FormatFromCode(0);
    // Setting the controls below fires their change signals. While filling_ is set the handlers
    // return at once; otherwise CheckBoxClick would write to the part and mark it changed just
    // because the editor was opened.
    filling_ = true;
    appliedFormat_ = SoundFormatIndex(Edit.Format);
    SoundTypeComboBox->setCurrentIndex(appliedFormat_);
    SelectAll();
    TObj& p = *part_;
    settingsSaved_ = true;
    // Filled by position, so the order must follow the fields of Saved. It is taken before a check
    // box can change the part.
    saved_ = {p.ScaleX < 0,
              p.ScaleY < 0,
              p.Local,
              p.Settings.DispAnim() != 0,
              p.Settings.AnimCount(),
              p.Settings.MouseByte(),
              p.Settings.DragByte(),
              p.OptionWord};
    // The sign of ScaleX holds the loop setting and the sign of ScaleY the balance setting, while
    // their size is left for the scale itself. CheckBoxClick therefore negates the value and does
    // not replace it.
    LoopPlayCheckBox->setChecked(p.ScaleX < 0);
    StereoPlayCBox->setChecked(p.ScaleY < 0);
    AutoPlayCBox->setChecked(p.Settings.DispAnim() && p.Settings.AutoZeroPage());
    LocalCBox->setChecked(p.Local);
    // Only the low four bits count: 0x03 leaves the box unchecked, while 0x70 checks it.
    NoMouseCBox->setChecked((p.Settings.MouseByte() & 0x0F) == 0);
    IntPageCBox->setChecked(p.Settings.StepAnim() != 0);
    AdjustParentPageTimeCBox->setChecked(p.OptionWord & 1);
    filling_ = false;
    Redraw();
    OfferChildClicks();
    // The recorder runs its own modal loop, so it waits until showEvent has returned and the
    // editor can appear. The flag is cleared first so that a later show does not open the recorder
    // again. Passing this as context drops the call if the editor is destroyed earlier.
    if (OpenRecorder)
        QTimer::singleShot(100, this, [this] {
            OpenRecorder = false;
            RecBtnClick();
        });
}

namespace {

// Children of sound parts that take clicks themselves (mouse byte 1) pass them to their sound
// part (own mode 0, parent mode 7), which then stops at page 0; answers how many changed.
std::int32_t HandChildClicksToSoundParts(TObj& part) {
    std::int32_t changed = 0;
    if (part.Kind == KindSound && !part.Children.empty()) {
        for (const auto& child : part.Children) {
            if (child->Settings.MouseByte() != 1) continue;
            child->Settings.MouseByte() = 0x70;
            child->Settings.DragByte() = 0;
            ++changed;
        }
        part.Settings.StepAnim() = 1;
    }
    // Goes down through parts of other kinds too, so sound parts nested at any depth are reached,
    // and adds up their counts. A changed child no longer has mouse byte 1, so a second run does
    // not count it again.
    for (const auto& child : part.Children) changed += HandChildClicksToSoundParts(*child);
    return changed;
}

}  // namespace

void TSoundEditF::OfferChildClicks() {
    // The question depends on the direct children of the edited part alone, but a yes is applied
    // from Root downwards, to the sound parts of the whole board.
    const bool clickable = std::any_of(part_->Children.begin(), part_->Children.end(),
                                       [](const auto& c) { return c->Settings.MouseByte() == 1; });
    if (!clickable || !part_->Root) return;
    if (!AskYesNo("サウンド部品の子部品に操作ありの部品が含まれています。\r子部品からの操作を有効にしますか（"
                  "全てのサウン"
                  "ド部品が対象）？\r親部品を次ページと０ページでの再生中断（こま送り）が設定されます。"))
        return;
    const std::int32_t n = HandChildClicksToSoundParts(*part_->Root);
    ShowInfoBox(std::to_string(n) + " 個のサウンド部品の子部品の設定を変更しました。");
}

void TSoundEditF::Redraw() {
    // The end is clamped first because the start is then clamped against it. If a cut leaves 1000
    // frames and the selection was 1500 to 2000, both become 1000, so 0 <= SelStart <= SelEnd <=
    // Frames() holds before anything is drawn.
    SelEnd = std::clamp(SelEnd, 0, Edit.Frames());
    SelStart = std::clamp(SelStart, 0, SelEnd);
    // At least 1, so a format without a rate does not divide by zero. At 22050 frames a second,
    // frame 11025 shows as 0.50.
    const double rate = std::max<double>(Edit.Format.SamplesPerSec, 1);
    char text[128];
    std::snprintf(text, sizeof text, "選択範囲 %.2f秒  - %.2f秒 ( %.2f秒)", SelStart / rate, SelEnd / rate,
                  (SelEnd - SelStart) / rate);
    TimeLabel->setText(QString::fromUtf8(text));
    StartZoomLabel->setText(Q("表示倍率 (1/" + std::to_string(startView_->Zoom) + ")"));
    EndZoomLabel->setText(Q("表示倍率 (1/" + std::to_string(endView_->Zoom) + ")"));
    // The bar counts pixel columns of the whole view, the unit Timer1Timer sets, so its marker
    // lines up with the waveform above.
    PlayProgress->setRange(0, std::max(mainView_->width(), 1));
    mainView_->update();
    startView_->update();
    endView_->update();
}

// May be called when nothing is playing; the edits, OK, hiding and the destructor call it without
// asking first.
void TSoundEditF::StopPreview() {
    playTimer_->stop();
    playMs_ = 0;
    PlayProgress->setValue(0);
    if (WaveM) WaveM->StopPreview();
}

void TSoundEditF::PlayBtnClick() {
    StopPreview();
    if (!WaveM || !FileM || SelEnd <= SelStart) return;
    TVFile scratch(FileM->ScratchPFile(), "*SoundEditPlay");
    scratch.Clear();
    const std::int32_t fb = Edit.FrameBytes();
    // Frames become bytes by way of the frame size: for 16-bit stereo, frames 100 to 300 are 800
    // bytes from offset 400.
    scratch.Write(Edit.Data.data() + static_cast<std::size_t>(SelStart) * fb, (SelEnd - SelStart) * fb);
    WaveM->PlayPreview(Edit.Format, scratch, 0, (SelEnd - SelStart) * fb, LoopPlayCheckBox->isChecked());
    scratch.Clear();
    playTimer_->start();
}

// The preview's place under the whole view, from the time played; past the selection's end the
// marker goes back to the start and stops.
void TSoundEditF::Timer1Timer() {
    playMs_ += 200;
    // At 44100 frames a second, 400 ms is 17640 frames past SelStart. The product needs 64 bits,
    // as it leaves the 32-bit range after about 48 seconds.
    const std::int64_t frame =
        static_cast<std::int64_t>(Edit.Format.SamplesPerSec) * playMs_ / 1000 + SelStart;
    if (frame > SelEnd) {
        // This ends the marker's run; WaveM is not told to stop, so a repeated preview gets one
        // pass of the marker.
        playTimer_->stop();
        PlayProgress->setValue(0);
        return;
    }
    PlayProgress->setValue(static_cast<int>(frame / mainView_->FramesPerColumn()));
}

void TSoundEditF::RunEdit(QPushButton* b) {
    // Turns away a command that arrives while another edit or a format change is still at work on
    // Edit.
    if (busy_) return;
    busy_ = true;
    StopPreview();
    BeginProgress("ｻｳﾝﾄﾞ変更", false);
    const std::int32_t s = SelStart, e = SelEnd;
    // Stays true for the commands that add or remove frames, after which the old positions no
    // longer fit and the whole sound is selected. The others change samples in place and keep the
    // selection, so a command can be repeated on the same range.
    bool whole = true;
    if (b == CutOutSideBtn)
        Edit.CutOutside(s, e);
    else if (b == CutInSideBtn)
        Edit.CutInside(s, e);
    else if (b == DupBtn)
        Edit.Duplicate(s, e);
    else if (b == InsertBtn)
        Edit.InsertSilence(s, e);
    else {
        whole = false;
        if (b == UpBtn)
            Edit.VolumeUp(s, e);
        else if (b == DownBtn)
            Edit.VolumeDown(s, e);
        else if (b == DownToZeroBtn)
            Edit.VolumeZero(s, e);
        else if (b == FadeInBtn)
            Edit.FadeIn(s, e);
        else if (b == FadeOutBtn)
            Edit.FadeOut(s, e);
        else if (b == LPFBtn)
            Edit.Smooth(s, e);
    }
    if (whole) SelectAll();
    // The combo box follows Edit.Format here, and filling_ keeps its handler from taking that as a
    // wish to convert the sound.
    filling_ = true;
    appliedFormat_ = SoundFormatIndex(Edit.Format);
    SoundTypeComboBox->setCurrentIndex(appliedFormat_);
    filling_ = false;
    BeginProgress("", false);
    busy_ = false;
    Redraw();
}

void TSoundEditF::SoundTypeComboBoxChange() {
    // Choosing the row already applied does nothing, which spares the samples a needless
    // conversion.
    if (filling_ || SoundTypeComboBox->currentIndex() == appliedFormat_ || busy_) return;
    busy_ = true;
    StopPreview();
    BeginProgress("ｻｳﾝﾄﾞ変更", false);
    appliedFormat_ = SoundTypeComboBox->currentIndex();
    Edit.ChangeFormat(SoundFormatOfIndex(appliedFormat_));
    // A new sample rate changes the number of frames, so the old selection would mark a different
    // stretch of the sound.
    SelectAll();
    BeginProgress("", false);
    busy_ = false;
    Redraw();
}

void TSoundEditF::InsertPcm(const TWaveFormat* format, const std::vector<std::uint8_t>& pcm) {
    if (pcm.empty()) return;
    // The new samples go in at the selection start and replace nothing. Empty input has returned
    // above and leaves the selection alone.
    Edit.InsertPcm(SelStart, format, pcm);
    SelectAll();
    Redraw();
}

void TSoundEditF::LoadFromFile() {
    platform::FileDialogRequest request;
    request.Title = "ｻｳﾝﾄﾞﾌｧｲﾙの読込み";
    request.Filter = "ｻｳﾝﾄﾞ ﾌｧｲﾙ (*.wav.*.wma)|*.wav;*.wma|全てのﾌｧｲﾙ (*.*)|*.*";
    const std::vector<std::string> chosen = platform::FileDialogService().Open(request);
    if (chosen.empty()) return;
    // A loose part without a parent receives the file, so the board is not touched. It owns the
    // data behind sound and has to live until the decoding below is done.
    std::unique_ptr<TObj> temporary = std::make_unique<TObj>(nullptr, "TmpSound", KindSound, -1);
    TSoundObjData* sound = SoundDataOf(*temporary);
    if (!sound || !sound->ImportWav(chosen[0], 0)) {
        TDShowF dialog(this);
        // The assignment destroys the first temporary part and with it the data sound pointed to,
        // so sound has to be fetched again.
        temporary = dialog.ImportMedia(chosen[0], true);
        sound = temporary ? SoundDataOf(*temporary) : nullptr;
    }
    if (!sound || !sound->Stream() || !FileM) {
        ShowErrorBox("サウンド読込みエラーが発生しました。\rファイルからのサウンド読込みに失敗しました。");
        return;
    }
    TVFile scratch(FileM->ScratchPFile(), "*RecSound");
    TWaveFormat format;
    TWaveM::DecodeToPcm(format, *sound->Stream(), scratch);
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(scratch.GetSize()));
    scratch.Seek(0);
    if (!pcm.empty()) scratch.Read(pcm.data(), static_cast<std::int32_t>(pcm.size()));
    scratch.Clear();
    format.Coded = 0;
    InsertPcm(&format, pcm);
}

void TSoundEditF::RecBtnClick() {
    StopPreview();
    TRecSoundF recorder(this, this);
    recorder.exec();
}

void TSoundEditF::CheckBoxClick(QCheckBox* box) {
    if (filling_ || !part_) return;
    TObj& p = *part_;
    const bool on = box->isChecked();
    if (box == LoopPlayCheckBox) {
        // The sign is flipped only when it differs from the box, since a second flip would undo
        // the setting.
        if ((p.ScaleX < 0) != on) p.SetScaleX(-p.ScaleX);
    } else if (box == StereoPlayCBox) {
        if ((p.ScaleY < 0) != on) p.SetScaleY(-p.ScaleY);
    } else if (box == AutoPlayCBox) {
        p.Settings.DispAnim() = on ? 1 : 0;
        p.Settings.AutoZeroPage() = on ? 1 : 0;
    } else if (box == LocalCBox) {
        p.Local = on;
        if (on) p.Clip = false;
    } else if (box == NoMouseCBox) {
        std::uint8_t& mouse = p.Settings.MouseByte();
        if (on) {
            // Remembers the low four bits so that unchecking can bring them back: 0x73 becomes
            // 0x70 and then 0x73 again. If the part was opened with them at 0, nothing is
            // remembered and 3 is used, as for a new part.
            savedMouseNibble_ = mouse & 0x0F;
            mouse &= 0xF0;
        } else {
            mouse = static_cast<std::uint8_t>((mouse & 0xF0) | (savedMouseNibble_ ? savedMouseNibble_ : 3));
        }
    } else if (box == IntPageCBox) {
        p.Settings.StepAnim() = on ? 1 : 0;
    } else if (box == AdjustParentPageTimeCBox) {
        p.OptionWord = static_cast<std::uint16_t>(on ? p.OptionWord | 1 : p.OptionWord & ~1u);
    }
    TObj::SetDirtyFlags(p, 0x73);
}

void TSoundEditF::OkBtnClick() {
    StopPreview();
    if (!part_) return;
    // Yes cuts the sound down to the selection and goes on. Cancel selects everything and leaves
    // the editor open, so another OK then writes the whole sound.
    if (SelStart != 0 || SelEnd != Edit.Frames()) {
        if (!AskYesCancel("サウンドの一部分が選択されています。\r範囲外を削除してから更新しますか？")) {
            SelectAll();
            Redraw();
            return;
        }
        Edit.CutOutside(SelStart, SelEnd);
        SelectAll();
    }
    TSoundObjData* sound = SoundDataOf(*part_);
    if (!sound || !sound->Stream() || !FileM) return;
    BeginProgress("ｻｳﾝﾄﾞ変更", false);
    // Copied before the stream is rewritten, because NotifyObjReplaced below needs the part with
    // its old sound beside the new one.
    std::unique_ptr<TObj> before(new TObj(nullptr, *part_, false, -1));
    // Keeps the value that the second ReloadStream call hands back once the stream holds the new
    // data.
    const std::int32_t was = sound->ReloadStream(0);
    {
        TVFile scratch(FileM->ScratchPFile(), "*SoundEdit");
        scratch.Clear();
        if (!Edit.Data.empty()) scratch.Write(Edit.Data.data(), static_cast<std::int32_t>(Edit.Data.size()));
        TWaveM::EncodePcm(Edit.Format, scratch, *sound->Stream());
        scratch.Clear();
    }
    sound->ReloadStream(was);
    // Sets the time of the parent's current page in milliseconds: 66150 frames at 22050 a second
    // give 3000. The rate is tested because it is the divisor, and the product is taken in 64
    // bits.
    if (AdjustParentPageTimeCBox->isChecked() && part_->Parent && Edit.Format.SamplesPerSec)
        part_->Parent->SetPageTime(part_->Parent->CurPage,
                                   static_cast<std::int32_t>(static_cast<std::int64_t>(Edit.Frames()) * 1000 /
                                                             Edit.Format.SamplesPerSec));
    ChangeHub().NotifyObjReplaced(before.get(), part_, -1, nullptr);
    // The edit is one undo step of its own (for a new part, together with its adding).
    ChangeHub().EndUndoStep();
    BeginProgress("", false);
    // Has to be set before accept, which hides the dialog; hideEvent would otherwise put the old
    // settings back.
    Committed = true;
    accept();
}

void TSoundEditF::hideEvent(QHideEvent* event) {
    StopPreview();
    // OK, cancel and closing the window all pass through here. settingsSaved_ is false when
    // FormShow found no sound to load, and saved_ then holds just zeros that must not reach the
    // part.
    if (!Committed && part_ && settingsSaved_) {
        TObj& p = *part_;
        if ((p.ScaleX < 0) != saved_.loop) p.SetScaleX(-p.ScaleX);
        if ((p.ScaleY < 0) != saved_.stereo) p.SetScaleY(-p.ScaleY);
        p.Local = saved_.local;
        p.Settings.MouseByte() = saved_.mouse;
        p.Settings.DragByte() = saved_.mouse2;
        p.Settings.DispAnim() = saved_.dispanim ? 1 : 0;
        p.OptionWord = saved_.flags;
        p.SetAnimCount(saved_.animcount);
    }
    // Linked machines take the part as it is now: the edit, or the settings put back.
    if (part_ && NetServices().Exists()) ChangeHub().NotifyObjReplaced(part_, part_, -1, nullptr);
    QDialog::hideEvent(event);
}

}  // namespace tallisk
