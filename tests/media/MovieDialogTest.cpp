// The movie import window: the test play shows the movie's pictures and running time as its sound
// is heard, answers the window all along and stops on a second click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <set>

#include "MediaEnv.h"
#include "TestClip.h"
#include "kinds/Kinds.h"
#include "media/MediaParts.h"
#include "media/forms/DShow.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

// Drives the import window through a test play with two timers, since ImportMedia does not return
// until the window closes. The single shot clicks the play button once the window runs, and that
// click returns only after the play has ended. Meanwhile the watch timer moves the fake output on,
// collects the times and pictures shown and clicks a second time. The single shot then cancels the
// window, which lets ImportMedia return null.
TEST(MovieDialog, TheTestPlayShowsPicturesAndTimeAsTheSoundIsHeardAndASecondClickStopsIt) {
    MediaEnv env;
    RegisterImageKind();
    RegisterSoundKind();
    const std::string path = ::testing::TempDir() + "test-play.avi";
    ASSERT_TRUE(WriteClip(path, {64, 48, 20, 10, 22050, 2.0}));
    TDShowF dialog;
    std::set<QString> times;
    std::set<qint64> pictures;
    bool buttonsLockedWhilePlaying = true, stopped = false, played = false;
    // The output hears 20 ms of the sound every 20 ms; meanwhile the window is watched.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dialog.ActionLabel->text() != QString::fromUtf8("ﾃｽﾄ再生中") || env.devices.outputs.empty()) return;
        platform::FakePcmOutput& out = *env.devices.outputs.back();
        if (!out.IsOpen()) return;
        EXPECT_EQ(out.Format().Rate, 22050);
        // One second of mono 16-bit sound is 22050 x 2 bytes, so a fiftieth, 882 bytes, is the 20
        // ms between ticks.
        out.Advance(22050 * 2 / 50);
        times.insert(dialog.TimeLabel->text());
        pictures.insert(dialog.Panel1->pixmap().cacheKey());
        if (dialog.OkBtn->isEnabled() || dialog.CancelBtn->isEnabled()) buttonsLockedWhilePlaying = false;
        if (!stopped && dialog.TimeLabel->text() >= QString("00:01.20")) {
            // Set before the click, so a tick that arrives during the click cannot click again.
            // The clip lasts two seconds, so a stop at 1.2 comes before the play's own end.
            stopped = true;
            dialog.TestPlayBtn->click();
        }
    });
    watch.start();
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.TestPlayBtn->text(), QString::fromUtf8("ﾃｽﾄ再生開始"));
        dialog.TestPlayBtn->click();
        played = true;
        EXPECT_EQ(dialog.TestPlayBtn->text(), QString::fromUtf8("ﾃｽﾄ再生開始"));
        EXPECT_TRUE(dialog.OkBtn->isEnabled());
        EXPECT_TRUE(dialog.CancelBtn->isEnabled());
        EXPECT_TRUE(dialog.ActionLabel->text().isEmpty());
        dialog.CancelBtn->click();
    });
    EXPECT_EQ(dialog.ImportMedia(path, false), nullptr);
    EXPECT_TRUE(played);
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_TRUE(stopped) << "the running time never passed 1.2 s";
    EXPECT_GE(times.size(), 5u) << "the running time was not shown while playing";
    EXPECT_GE(pictures.size(), 5u) << "the movie's pictures were not shown while playing";
    EXPECT_TRUE(buttonsLockedWhilePlaying);
    UnregisterSoundKind();
    UnregisterKindData(KindImage);
}

}  // namespace
}  // namespace tallisk::test
