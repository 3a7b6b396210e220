// The camera settings dialog: the factory defaults shown when none are stored, "標準設定" leaving
// the stored ones alone, and OK on a part fitting the capture size to the board's aspect.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/CaptureImage.h"
#include "media/forms/CaptureImage.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

// Drives the camera settings dialog by calling its button handlers directly and reading its
// controls. The fixture's array of stored defaults is shared: the dialog is built on it and the
// client fetches it through a callback. Shown without a part, the dialog's OK writes that array;
// shown with one, the tests look at the part's text and size instead.
class CameraDialogTest : public ::testing::Test {
protected:
    CameraDialogTest() {
        RegisterImageKind();
        RegisterExeKind();
    }
    // googletest builds a new fixture for each test, so the kinds registered by the constructor
    // are taken out again here before the next test registers them.
    ~CameraDialogTest() override {
        UnregisterKindData(KindExe);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }
    MediaEnv env;
    // All zeros means nothing stored. Declared before the client, so it is already initialised if
    // the callback runs during the client's construction.
    std::array<std::int32_t, 4> defaults{};
    // No server is ever asked for: the dialog only edits settings here.
    TCaptureClient client{0, "", [this] { return defaults; }};
};

TEST_F(CameraDialogTest, NothingStoredShowsTheFactoryDefaultsAndOkStoresThem) {
    TCaptureImageF dialog(client, defaults);
    dialog.ShowSettings(nullptr, false);
    EXPECT_EQ(dialog.SizeCBox->currentText().toStdString(), "1280x960");
    EXPECT_EQ(dialog.DispSizeCBox->currentText().toStdString(), "640x480");
    EXPECT_EQ(dialog.RecSizeCBox->currentText().toStdString(), "320x240");
    EXPECT_EQ(dialog.RecSpeedCBox->currentText().toStdString(), "0.2");
    EXPECT_TRUE(dialog.AddjustSizeToScreenCBox->isChecked());
    EXPECT_FALSE(dialog.BackColorToTrColorCBox->isChecked());
    EXPECT_EQ(dialog.DeviceNoCBox->itemText(0).toStdString(), "使用可能なｶﾒﾗが見つかりません");

    dialog.CaptRevVCBox->setChecked(true);
    dialog.RecSpeedCBox->setEditText("abc");
    dialog.OKBtnClick();
    // Capture entry 5, display entry 2, top-bottom mirror, stored; a bad interval stores 1.
    EXPECT_EQ(static_cast<std::uint32_t>(defaults[0]), (5u << 8) | 2u | (1u << 23) | (1u << 31));
    // The unit is hundredths of a second: "0.2" would give 20, while "abc" falls to the minimum of
    // 1.
    EXPECT_EQ(defaults[1], 1);
    // Device 0 sits in the low half; the high half holds the record entry plus one, so entry 1
    // (320x240) gives 2.
    EXPECT_EQ(defaults[2], 0 | (2 << 16));
    EXPECT_EQ(static_cast<std::uint32_t>(defaults[3]), 0x1FFFFFFu);
}

TEST_F(CameraDialogTest, FactoryDefaultsButtonLeavesTheStoredOnes) {
    defaults = EncodeCameraDefaults({0, 6, 12, 0, "5", true, true, true, false, 0xFF0000});
    // A copy, because the dialog works on the array itself.
    const auto stored = defaults;
    TCaptureImageF dialog(client, defaults);
    dialog.ShowSettings(nullptr, false);
    EXPECT_EQ(dialog.SizeCBox->currentText().toStdString(), "1280x720");
    dialog.SetDefaultBtnClick();
    EXPECT_EQ(dialog.SizeCBox->currentText().toStdString(), "1280x960");
    EXPECT_FALSE(dialog.CaptRevHCBox->isChecked());
    EXPECT_EQ(defaults, stored);
}

TEST_F(CameraDialogTest, OkOnAPartFitsTheCaptureSizeToTheBoard) {
    struct Case {
        std::int32_t boardWidth, boardHeight;
        const char* capture;
        const char* text;
        // Fitting only shrinks one side: 1280x720 on a 4:3 board becomes 720 * 4 / 3 = 960 wide,
        // and 640x480 on 16:9 becomes 640 * 9 / 16 = 360 high.
        TCameraSize size;
    } cases[] = {
        {800, 600, "1280x720", "0.2,320x240,ReqSize=960,720,TrColor=33554431", {960, 720}},
        {1280, 720, "640x480", "0.2,320x240,ReqSize=640,360,TrColor=33554431", {640, 360}},
    };
    for (const Case& c : cases) {
        auto board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(c.boardWidth, c.boardHeight, nullptr);
        auto* part = new TObj(board.get(), "Camera", KindExe, 0);
        part->SetSize(320, 240, nullptr);
        TCaptureImageF dialog(client, defaults);
        dialog.ShowSettings(part, false);
        // A text missing from the list gives index -1, which clears the selection.
        dialog.SizeCBox->setCurrentIndex(dialog.SizeCBox->findText(c.capture));
        dialog.OKBtnClick();
        EXPECT_EQ(part->Text, c.text) << c.capture;
        EXPECT_EQ((TCameraSize{part->Width, part->Height}), c.size) << c.capture;
        EXPECT_EQ(part->Memo, "下側のボタンで録画と一時停止が出来ます。");
        // The same settings again change nothing of size or scale.
        const double scaleX = part->ScaleX;
        dialog.ShowSettings(part, false);
        dialog.OKBtnClick();
        EXPECT_EQ((TCameraSize{part->Width, part->Height}), c.size);
        // Exact comparison of doubles, so even a rounding drift in the scale fails.
        EXPECT_EQ(part->ScaleX, scaleX);
    }
}

}  // namespace
}  // namespace tallisk::test
