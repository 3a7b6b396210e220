#include "media/forms/DShow.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "common/MsgBox.h"
#include "container/File.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "media/MediaParts.h"
#include "media/MovieImport.h"
#include "media/MovieSource.h"
#include "media/Wave.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TDShowF::TDShowF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q("ﾌｧｲﾙ読込"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q("ファイルを動画やサウンドとして読み込みます。"), this));
    layout->addWidget(new QLabel(Q("環境や種類によって読み込めない場合があります。"), this));
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedSize(320, 240);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setStyleSheet("background: black");
    layout->addWidget(Panel1);
    auto* grid = new QGridLayout;
    auto bar = [this](const char* name, int max) {
        auto* b = new QScrollBar(Qt::Horizontal, this);
        b->setObjectName(name);
        b->setRange(0, max);
        return b;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFixedWidth(90);
        return e;
    };
    StartScrollBar = bar("StartScrollBar", 100);
    StopScrollBar = bar("StopScrollBar", 100);
    FpsScrollBar = bar("FpsScrollBar", 30);
    FpsScrollBar->setMinimum(1);
    StartEdit = edit("StartEdit");
    StopEdit = edit("StopEdit");
    FpsEdit = edit("FpsEdit");
    grid->addWidget(new QLabel(Q("開始"), this), 0, 0);
    grid->addWidget(StartScrollBar, 0, 1);
    grid->addWidget(StartEdit, 0, 2);
    grid->addWidget(new QLabel(Q("終了"), this), 1, 0);
    grid->addWidget(StopScrollBar, 1, 1);
    grid->addWidget(StopEdit, 1, 2);
    grid->addWidget(new QLabel(Q("ｺﾏ/秒"), this), 2, 0);
    grid->addWidget(FpsScrollBar, 2, 1);
    grid->addWidget(FpsEdit, 2, 2);
    layout->addLayout(grid);
    ActionLabel = new QLabel(this);
    TimeLabel = new QLabel(Q("00:00.00"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(ActionLabel);
    row->addWidget(TimeLabel);
    layout->addLayout(row);
    TestPlayBtn = new QPushButton(Q("ﾃｽﾄ再生開始"), this);
    OkBtn = new QPushButton(Q("読込開始"), this);
    CancelBtn = new QPushButton(Q("閉じる"), this);
    OkBtn->setDefault(true);
    CancelBtn->setToolTip(Q("読み込まずに閉じます。ﾌｧｲﾙを開く実行部品として読み込むこともできます。"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TestPlayBtn);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(StartScrollBar, &QScrollBar::valueChanged, this, [this] { StartScrollBarChange(); });
    connect(StopScrollBar, &QScrollBar::valueChanged, this, [this] { StopScrollBarChange(); });
    connect(FpsScrollBar, &QScrollBar::valueChanged, this, [this] { FpsScrollBarChange(); });
    connect(TestPlayBtn, &QPushButton::clicked, this, [this] { TestPlayBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TDShowF::~TDShowF() {
    if (WaveM) WaveM->StopPreview();
}

std::string TDShowF::FormatTime(double seconds) {
    if (seconds < 0) seconds = 0;
    const int minutes = static_cast<int>(seconds / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%05.2f", minutes, seconds - minutes * 60.0);
    return text;
}

double TDShowF::TimeAt(int position) const { return start_ + position * length_ * 0.01; }

std::unique_ptr<TObj> TDShowF::ImportMedia(const std::string& path, bool soundOnly) {
    stop_flag_ = Cancelled = false;
    result_.reset();
    soundOnly_ = soundOnly;
    name_ = FileBaseName(path);
    if (MovieImportExcluded(path)) return nullptr;
    BeginProgress("ﾌｧｲﾙ読み込み - " + name_, true);
    if (UpdateProgress("", -50)) {
        stop_flag_ = Cancelled = true;
        BeginProgress("", false);
        return nullptr;
    }
    source_ = std::make_unique<TMovieSource>();
    const bool opened = source_->Open(path);
    BeginProgress("", false);
    if (!opened) return nullptr;
    HasVideo = source_->HasVideo() && !soundOnly;
    HasAudio = source_->HasAudio();
    start_ = source_->StartTime();
    stop_ = source_->StopTime();
    length_ = stop_ - start_;
    if (length_ <= 0 && HasVideo) {
        result_ = ImportStillPicture(*source_, name_);
        return std::move(result_);
    }
    ShowPreview();
    StartEdit->setText(Q(FormatTime(start_)));
    StopEdit->setText(Q(FormatTime(stop_)));
    StopScrollBar->setValue(100);
    if (HasVideo) {
        FpsScrollBar->setValue(DefaultFramesPerSecond(length_));
        FpsScrollBarChange();
    } else {
        FpsScrollBar->setEnabled(false);
        FpsEdit->setEnabled(false);
    }
    OkBtn->setFocus();
    exec();
    return std::move(result_);
}

void TDShowF::ShowPreview() {
    if (!HasVideo) {
        Panel1->setText(Q("ｻｳﾝﾄﾞ"));
        Panel1->setStyleSheet("background: black; color: white");
        return;
    }
    const double scale = std::min(320.0 / source_->Width(), 240.0 / source_->Height());
    const int w = std::max(1, static_cast<int>(source_->Width() * scale));
    const int h = std::max(1, static_cast<int>(source_->Height() * scale));
    source_->Run(w, h,
                 [&](double, const TImg& frame) {
                     QImage picture(reinterpret_cast<const uchar*>(frame.Row(0)), frame.Width, frame.Height,
                                    frame.Width * 4, QImage::Format_ARGB32);
                     Panel1->setPixmap(QPixmap::fromImage(picture.copy()));
                     return false;
                 },
                 {});
}

void TDShowF::StartScrollBarChange() {
    if (StartScrollBar->value() > StopScrollBar->value()) StopScrollBar->setValue(StartScrollBar->value());
    StartEdit->setText(Q(FormatTime(TimeAt(StartScrollBar->value()))));
}

void TDShowF::StopScrollBarChange() {
    if (StopScrollBar->value() < StartScrollBar->value()) StartScrollBar->setValue(StopScrollBar->value());
    StopEdit->setText(Q(FormatTime(TimeAt(StopScrollBar->value()))));
}

void TDShowF::FpsScrollBarChange() {
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", FpsScrollBar->value() * 30 / 30.0);
    FpsEdit->setText(text);
}

void TDShowF::TestPlayBtnClick() {
    if (testing_) {
        if (WaveM) WaveM->StopPreview();
        testing_ = false;
        TestPlayBtn->setText(Q("ﾃｽﾄ再生開始"));
        ActionLabel->clear();
        return;
    }
    if (!HasAudio || !WaveM || !FileM) {
        ShowInfoBox("このﾌｧｲﾙにはｻｳﾝﾄﾞがありません。");
        return;
    }
    // The test plays the file's whole sound through the preview output.
    TVFile scratch(FileM->ScratchPFile(), "*TestSound");
    scratch.Clear();
    source_->Run(0, 0, {}, [&](double, const std::uint8_t* pcm, std::size_t bytes) {
        scratch.Write(pcm, static_cast<std::int32_t>(bytes));
        return true;
    });
    TWaveFormat format;
    format.Channels = static_cast<std::uint16_t>(source_->Channels());
    format.SamplesPerSec = static_cast<std::uint32_t>(source_->SampleRate());
    format.BitsPerSample = 16;
    WaveM->PlayPreview(format, scratch, 0, scratch.GetSize(), false);
    scratch.Clear();
    testing_ = true;
    TestPlayBtn->setText(Q("ﾃｽﾄ再生停止"));
    ActionLabel->setText(Q("ﾃｽﾄ再生中"));
}

void TDShowF::OkBtnClick() {
    if (busy_) {
        stop_flag_ = true;
        return;
    }
    busy_ = true;
    if (WaveM) WaveM->StopPreview();
    TestPlayBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    OkBtn->setText(Q("読込終了"));
    TMovieImportChoice choice;
    choice.Start = TimeAt(StartScrollBar->value());
    choice.End = TimeAt(StopScrollBar->value());
    choice.FramesPerSecond = FpsScrollBar->value();
    choice.SoundOnly = soundOnly_;
    if (choice.End <= choice.Start) choice.End = choice.Start;
    ActionLabel->setText(Q(HasVideo ? "画像読込中" : "サウンド読込中"));
    QApplication::processEvents();
    TMovieImportResult r = ImportMovieParts(*source_, name_, choice, [this](double t) {
        TimeLabel->setText(Q(FormatTime(t)));
        QApplication::processEvents();
        return stop_flag_;
    });
    TimeLabel->setText(Q("00:00.00"));
    ActionLabel->clear();
    busy_ = false;
    if (r.NoFrame) {
        ShowErrorBox("読込に失敗しました。");
        accept();
        return;
    }
    result_ = std::move(r.Part);
    accept();
}

void TDShowF::CancelBtnClick() {
    Cancelled = stop_flag_ = true;
    reject();
}

}  // namespace tallisk
