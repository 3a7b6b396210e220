/*
 * Imports a movie or sound file as a part through a modal dialog with a start, a stop, a frame
 * rate and a test playback. ImportMedia opens the source, returns a still picture at once, and
 * otherwise runs the dialog and hands out what OkBtnClick left in result_. Test and import run
 * inside their click handlers and let events through while they work, so a second click can set
 * stop_flag_, which the running loop looks at. Both use source_ and feed_, so each disables the
 * other's button while it runs.
 */
#include "media/forms/DShow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <deque>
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
#include "media/PcmFeed.h"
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
    // Both bars count in percent of the file's length; TimeAt turns a position into seconds.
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
    PlaySoundCBox = new QCheckBox(Q("ｻｳﾝﾄﾞ再生"), this);
    PlaySoundCBox->setObjectName("PlaySoundCBox");
    row->addWidget(PlaySoundCBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TestPlayBtn);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Connected after all widgets exist and the ranges are set: setMinimum above already changes a
    // value, and the handler would write to FpsEdit before it is made.
    connect(StartScrollBar, &QScrollBar::valueChanged, this, [this] { StartScrollBarChange(); });
    connect(StopScrollBar, &QScrollBar::valueChanged, this, [this] { StopScrollBarChange(); });
    connect(FpsScrollBar, &QScrollBar::valueChanged, this, [this] { FpsScrollBarChange(); });
    connect(TestPlayBtn, &QPushButton::clicked, this, [this] { TestPlayBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(PlaySoundCBox, &QCheckBox::clicked, this, [this] { PlaySoundCBoxClick(); });
}

TDShowF::~TDShowF() = default;

// Formats as minutes and seconds: 75.5 gives 01:15.50. Minutes are not carried into hours, so 3725
// gives 62:05.00, and a negative time counts as 0.
std::string TDShowF::FormatTime(double seconds) {
    if (seconds < 0) seconds = 0;
    const int minutes = static_cast<int>(seconds / 60);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%05.2f", minutes, seconds - minutes * 60.0);
    return text;
}

// With a start of 2 s and a length of 50 s, position 10 gives 2 + 10 * 50 * 0.01 = 7 s.
double TDShowF::TimeAt(int position) const { return start_ + position * length_ * 0.01; }

// Returns none when the file is excluded, opening is cancelled or fails, or the dialog yields no
// part; Cancelled tells a cancel at the progress display or by the button from the rest. The flags
// and the result are reset first, so nothing of an earlier import is returned.
std::unique_ptr<TObj> TDShowF::ImportMedia(const std::string& path, bool soundOnly) {
    stop_flag_ = Cancelled = false;
    result_.reset();
    soundOnly_ = soundOnly;
    name_ = FileBaseName(path);
    if (MovieImportExcluded(path)) return nullptr;
    BeginProgress("ﾌｧｲﾙ読み込み - " + name_, true);
    if (UpdateProgress("", -50)) {
        stop_flag_ = Cancelled = true;
        // The progress display was begun above and has to be ended on this way out too.
        BeginProgress("", false);
        return nullptr;
    }
    source_ = std::make_unique<TMovieSource>();
    const bool opened = source_->Open(path);
    BeginProgress("", false);
    if (!opened) return nullptr;
    // With `soundOnly` a movie is treated as if it had no picture, in the preview, the test and
    // the labels alike.
    HasVideo = source_->HasVideo() && !soundOnly;
    HasAudio = source_->HasAudio();
    start_ = source_->StartTime();
    stop_ = source_->StopTime();
    length_ = stop_ - start_;
    // A picture without any length has no range to choose, so it is imported without showing the
    // dialog.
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
        // Called directly because setValue sends no signal when the value stays the same, and
        // FpsEdit would then keep its old text.
        FpsScrollBarChange();
    } else {
        FpsScrollBar->setEnabled(false);
        FpsEdit->setEnabled(false);
    }
    OkBtn->setFocus();
    exec();
    // The move empties the member; after a cancelled dialog it is already empty.
    return std::move(result_);
}

void TDShowF::ShowPreview() {
    if (!HasVideo) {
        Panel1->setText(Q("ｻｳﾝﾄﾞ"));
        Panel1->setStyleSheet("background: black; color: white");
        return;
    }
    // The smaller factor makes both sides fit the panel: 1920x1080 gives 1/6 and so 320x180. The
    // lower limit of 1 below keeps a very flat or narrow picture from losing a side.
    const double scale = std::min(320.0 / source_->Width(), 240.0 / source_->Height());
    const int w = std::max(1, static_cast<int>(source_->Width() * scale));
    const int h = std::max(1, static_cast<int>(source_->Height() * scale));
    source_->Run(w, h,
                 [&](double, const TImg& frame) {
                     // The QImage only borrows the frame's memory, read as rows of 4 bytes per
                     // pixel following Row(0); copy() gives the pixmap's source its own data.
                     QImage picture(reinterpret_cast<const uchar*>(frame.Row(0)), frame.Width, frame.Height,
                                    frame.Width * 4, QImage::Format_ARGB32);
                     Panel1->setPixmap(QPixmap::fromImage(picture.copy()));
                     // Ends the run after the first picture, which is all the preview needs.
                     return false;
                 },
                 {});
}

void TDShowF::StartScrollBarChange() {
    // Pushes the stop bar along when the start passes it. The two handlers can call each other but
    // come to rest once the values are equal: a start of 70 against a stop of 50 sets the stop to
    // 70, and its handler then finds nothing to move.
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

// Waits in an event loop of its own, so clicks and repaints are handled meanwhile, and returns
// true when a stop was asked for. Handlers can therefore run again inside a running one, which
// testing_ and busy_ catch.
bool TDShowF::Answer(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
    return stop_flag_;
}

// Leaves an open feed as it is. Test and import close it when they end, so the next one opens it
// with the format of the current source.
bool TDShowF::OpenFeed() {
    if (!feed_) feed_ = std::make_unique<TPcmFeed>();
    if (feed_->IsOpen()) return true;
    return feed_->Open({source_->SampleRate(), source_->Channels(), 16}, 1.0);
}

void TDShowF::TestPlayBtnClick() {
    if (testing_) {
        // This click arrives through the event loop in Answer() while the first call is still
        // running; that call sees the flag and puts the buttons back.
        stop_flag_ = true;
        return;
    }
    testing_ = true;
    OkBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    TestPlayBtn->setText(Q("ﾃｽﾄ再生停止"));
    ActionLabel->setText(Q("ﾃｽﾄ再生中"));
    // The whole file plays with its sound; the pictures follow the sound heard, or the clock when
    // the file has none.
    const bool sound = HasAudio && OpenFeed();
    QElapsedTimer clock;
    clock.start();
    // The present place in the file in seconds, on the same scale as the frame times, hence the
    // added start.
    auto now = [&] { return start_ + (sound ? feed_->HeardSeconds() : clock.elapsed() / 1000.0); };
    std::deque<std::pair<double, QPixmap>> frames;
    auto showDue = [&] {
        const double t = now();
        // Works through all frames that are due, so after a delay the panel ends on the latest of
        // them and older ones do not hold it up.
        while (!frames.empty() && frames.front().first <= t) {
            Panel1->setPixmap(frames.front().second);
            frames.pop_front();
        }
        TimeLabel->setText(Q(FormatTime(t)));
    };
    auto wait = [&] {
        showDue();
        return Answer(10);
    };
    TMovieSource::FrameSink onFrame;
    std::int32_t w = 0, h = 0;
    if (HasVideo) {
        const double scale = std::min(320.0 / source_->Width(), 240.0 / source_->Height());
        w = std::max(1, static_cast<int>(source_->Width() * scale));
        h = std::max(1, static_cast<int>(source_->Height() * scale));
        // Queues the frame and holds decoding back. With sound a frame may lie up to 2 s ahead,
        // because sound comes through the same Run call and waiting for each picture would hold up
        // the sound that now() follows: with 3.0 s heard, a frame for 5.5 s waits until 3.5 s.
        // Without sound it waits until it is due.
        onFrame = [&](double t, const TImg& frame) {
            QImage picture(reinterpret_cast<const uchar*>(frame.Row(0)), frame.Width, frame.Height,
                           frame.Width * 4, QImage::Format_ARGB32);
            frames.emplace_back(t, QPixmap::fromImage(picture.copy()));
            // Decoding stays a little ahead of what is shown and heard.
            while (t - now() > (sound ? 2.0 : 0.0))
                if (wait()) return false;
            showDue();
            return !stop_flag_;
        };
    }
    TMovieSource::AudioSink onAudio;
    if (sound)
        onAudio = [&](double, const std::uint8_t* pcm, std::size_t bytes) {
            // A false result ends the run, as it does for the frame sink.
            if (!feed_->Write(pcm, bytes, wait)) return false;
            showDue();
            return !stop_flag_;
        };
    source_->Run(w, h, onFrame, onAudio);
    // After a stop, neither the rest of the sound nor the queued pictures are waited for.
    if (sound && !stop_flag_) feed_->Finish(wait);
    while (!frames.empty() && !stop_flag_) wait();
    if (feed_) feed_->Close();
    if (!stop_flag_) TimeLabel->setText(Q("00:00.00"));
    // Cleared so that a stopped test does not also stop the next test or import.
    stop_flag_ = false;
    OkBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    TestPlayBtn->setText(Q("ﾃｽﾄ再生開始"));
    ActionLabel->clear();
    QApplication::processEvents();
    testing_ = false;
}

void TDShowF::PlaySoundCBoxClick() {
    // The label's text serves as the state here, so it has to match what OkBtnClick sets for the
    // sound phase. Outside that phase, or before a feed is made, the tick is only read later by
    // watch.Sound.
    if (ActionLabel->text() != Q("サウンド読込中") || !feed_) return;
    feed_->SetGain(PlaySoundCBox->isChecked() ? 4096 : 0);
}

void TDShowF::reject() {
    // A running test or import ends at its next look at the flag.
    stop_flag_ = true;
    QDialog::reject();
}

// Runs the whole import within the click. A second click while busy_ only asks it to end early;
// the result is then taken over in the same way as after a full read.
void TDShowF::OkBtnClick() {
    if (busy_) {
        stop_flag_ = true;
        return;
    }
    busy_ = true;
    TestPlayBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    OkBtn->setText(Q("読込終了"));
    TMovieImportChoice choice;
    choice.Start = TimeAt(StartScrollBar->value());
    // The stop bar's end position 100 gives the start plus the whole length, thus the end of the
    // file.
    choice.End = TimeAt(StopScrollBar->value());
    choice.FramesPerSecond = FpsScrollBar->value();
    choice.SoundOnly = soundOnly_;
    if (choice.End <= choice.Start) choice.End = choice.Start;
    ActionLabel->setText(Q(HasVideo ? "画像読込中" : "サウンド読込中"));
    QApplication::processEvents();
    TMovieImportWatch watch;
    // These callbacks return true to stop, the opposite of the sinks given to Run in the test.
    // Events are processed here so that the second click on OK can set the flag.
    watch.Progress = [this](double t) {
        TimeLabel->setText(Q(FormatTime(t)));
        QApplication::processEvents();
        return stop_flag_;
    };
    watch.SoundPhase = [this] {
        ActionLabel->setText(Q("サウンド読込中"));
        QApplication::processEvents();
    };
    // With "ｻｳﾝﾄﾞ再生" ticked the sound is heard as it is read, and read at its own speed; ticked
    // off again it goes on unheard.
    watch.Sound = [this](const std::uint8_t* pcm, std::size_t bytes) {
        // The feed is opened at the first sound block that finds the box ticked.
        // PlaySoundCBoxClick does nothing before a feed exists, so the gain is set here.
        if (PlaySoundCBox->isChecked() && !(feed_ && feed_->IsOpen())) {
            if (OpenFeed()) feed_->SetGain(4096);
        }
        if (feed_ && feed_->IsOpen() && !feed_->Write(pcm, bytes, [this] { return Answer(10); })) return true;
        return stop_flag_;
    };
    TMovieImportResult r = ImportMovieParts(*source_, name_, choice, watch);
    if (feed_) feed_->Close();
    TimeLabel->setText(Q("00:00.00"));
    ActionLabel->clear();
    busy_ = false;
    if (r.NoFrame) {
        ShowErrorBox("読込に失敗しました。");
        // Closes with result_ still empty, so ImportMedia returns none, and Cancelled stays false
        // because this was a failure.
        accept();
        return;
    }
    result_ = std::move(r.Part);
    accept();
}

void TDShowF::CancelBtnClick() {
    // reject() alone does not set this, so it is marked here for the caller of ImportMedia.
    Cancelled = true;
    reject();
}

}  // namespace tallisk
