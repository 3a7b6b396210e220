// Execution parts: the picture in "!0" (raw or stored), refits, single pixels, bounds, the link
// mark, the camera overlay and the frames a recording stores while it draws.
#include <gtest/gtest.h>

#include <optional>

#include "DrawnKindsEnv.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "parts/Services.h"
#include "platform/FileIcons.h"
#include "platform/Files.h"

namespace tallisk::test {
namespace exe_obj_data_test {

// Each pixel names its own position: opaque, x in green, y in blue.
std::uint32_t Mark(std::int32_t x, std::int32_t y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y);
}

// A picture stored at quality 100 comes back within a few levels per channel.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

class ShownBoard final : public TMainWindowServicesNone {
public:
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

class SteppedRun final : public TExeRunServicesNone {
public:
    std::uint32_t now = 0;
    std::optional<std::uint32_t> SimTime() override { return now; }
};

class ExeTest : public DrawnKindsEnv {
protected:
    ExeTest() {
        RegisterExeKind();
        services.Install<TMainWindowServices>(shown);
        services.Install<TExeRunServices>(run);
    }
    ~ExeTest() override {
        root.reset();
        UnregisterKindData(KindExe);
    }

    TObj& NewExe(std::int32_t w, std::int32_t h) {
        TObj& part = *new TObj(root.get(), "exe", KindExe, 0);
        part.Width = w;
        part.Height = h;
        part.KindData->ReopenFiles();
        return part;
    }
    static TExeObjData& Exe(TObj& part) { return DataOf<TExeObjData>(part); }
    // A picture whose pixels name their positions, stored raw.
    void WriteMarkedPicture(TObj& part) {
        TImg picture(part.Width, part.Height);
        for (std::int32_t y = 0; y < part.Height; ++y)
            for (std::int32_t x = 0; x < part.Width; ++x) picture.Row(y)[x] = Mark(x, y);
        TVFile file(&Container(), "R/exe!0");
        picture.WritePixels(file, false);
    }

    platform::ServiceInstallations services;
    ShownBoard shown;
    SteppedRun run;
};

TEST_F(ExeTest, ResizeKeepsTheCentrePaddingAndCroppingWithoutScaling) {
    TObj& part = NewExe(64, 64);
    // Three bands: 12 red rows, 40 green ones, 12 blue ones.
    TImg bands(64, 64);
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            bands.Row(y)[x] = y < 12 ? 0xFFFF0000u : y < 52 ? 0xFF00FF00u : 0xFF0000FFu;
    {
        TVFile file(&Container(), "R/exe!0");
        bands.WritePixels(file, false);
    }
    part.SetSize(100, 40, nullptr);
    ASSERT_EQ(part.Width, 100);
    std::unique_ptr<TImg> picture = Exe(part).LoadImage({0, 0, 100, 40});
    ASSERT_EQ(picture->Width, 100);
    ASSERT_EQ(picture->Height, 40);
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 100; ++x) {
            const std::uint32_t p = At(*picture, x, y);
            // The alpha plane is stored exactly: 18 transparent columns on each side.
            ASSERT_EQ(Alpha(p), x >= 18 && x < 82 ? 0xFFu : 0u) << x << "," << y;
            // Only the green band is left: 12 rows cut at the top and at the bottom (checked away
            // from the transparent columns, whose colour the JPEG blocks beside them take in).
            if (x >= 32 && x < 80) {
                ASSERT_TRUE(Near(p, 0xFF00FF00u)) << x << "," << y << " " << std::hex << p;
            }
        }
    }
}

TEST_F(ExeTest, PixelQueriesClampToThePictureAndFollowTheWorkingImage) {
    TObj& part = NewExe(64, 64);
    WriteMarkedPicture(part);
    TExeObjData& data = Exe(part);
    EXPECT_EQ(data.GetPixel(-5, 1000), Mark(0, 63));
    EXPECT_EQ(data.GetPixel(70, 3), Mark(63, 3));
    // A working image (a live picture) answers instead of the file.
    data.WorkingImage = std::make_unique<TImg>(64, 64);
    data.WorkingImage->Fill(0xFF123456u);
    EXPECT_EQ(data.GetPixel(1, 1), 0xFF123456u);
    EXPECT_EQ(data.PixelCache, nullptr);
}

// A desktop whose icon for every path is half transparent, half red at alpha 128, with one green
// pixel; it records the path it was asked about.
class HalfIcons final : public platform::FileIconServiceNone {
public:
    bool IconOf(const std::string& path, std::int32_t size, platform::Bitmap& icon) override {
        asked = path;
        icon.Create(size, size);
        for (std::int32_t y = 0; y < size; ++y)
            for (std::int32_t x = size / 2; x < size; ++x) icon.Row32(y)[x] = 0x80FF0000u;
        icon.Row32(5)[40] = 0xFF00FF00u;
        return true;
    }
    std::string asked;
};

TEST_F(ExeTest, ALauncherShowsItsTargetsDesktopIconOpaqueOverBlackAndWhiteAtAlpha3Around) {
    const std::string folder = platform::SystemTempFolder() + "/tallisk-exe-icon";
    platform::MakeDirectories(folder);
    platform::WriteFileAtomically(folder + "/doc.txt", "text");
    HalfIcons icons;
    services.Install<platform::FileIconService>(icons);
    TObj& part = NewExe(64, 64);
    Exe(part).SetTarget(folder + "/doc.txt", "");
    EXPECT_EQ(icons.asked, folder + "/doc.txt");
    TExeObjData& data = Exe(part);
    EXPECT_EQ(data.GetPixel(3, 3), 0x03FFFFFFu);
    EXPECT_EQ(data.GetPixel(50, 20), 0xFF800000u);
    EXPECT_EQ(data.GetPixel(40, 5), 0xFF00FF00u);
}

TEST_F(ExeTest, WithoutADesktopIconALauncherShowsTheSharedIconOnWhite) {
    // No icon service: the default answers none for every path.
    TObj& part = NewExe(64, 64);
    Exe(part).SetTarget(platform::SystemTempFolder(), "folder");
    EXPECT_EQ(Exe(part).GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Exe(part).GetPixel(63, 63), 0x00FFFFFFu);
}

TEST_F(ExeTest, StoredPicturesKeepTheirQualityAndRecompressOnlyDownwards) {
    TObj& part = NewExe(8, 8);
    TImg picture(8, 8);
    picture.Fill(0xFF20A040u);
    picture.Row(0)[0] = 0xFF000000u;  // two colours: a JPEG, which keeps its quality
    {
        TVFile file(&Container(), "R/exe!0");
        picture.SaveStored(file, 60);
    }
    TExeObjData& data = Exe(part);
    std::unique_ptr<TImg> read = data.LoadImage({0, 0, 8, 8});
    EXPECT_EQ(data.Quality, 60);
    EXPECT_EQ(At(*read, 3, 3) >> 24, 0xFFu);
    const std::uint64_t before = Version("R/exe!0");
    data.Recompress(60);
    EXPECT_EQ(Version("R/exe!0"), before) << "the same quality changes nothing";
    data.Recompress(30);
    EXPECT_NE(Version("R/exe!0"), before);
    data.LoadImage({0, 0, 8, 8});
    EXPECT_EQ(data.Quality, 30);
}

TEST_F(ExeTest, SetImageReframesAndTheBoundsAreTheVisiblePixels) {
    TObj& part = NewExe(10, 10);
    TImg small(4, 2);
    small.Fill(0xFF0000FFu);
    Exe(part).SetImage(&small);
    // A 4 x 2 picture centred in 10 x 10: columns 3..6, rows 4..5; local frame origin at the centre.
    const IntRect bounds = Exe(part).GetBounds();
    EXPECT_EQ(bounds, (IntRect{-2, -1, 2, 1}));
    EXPECT_EQ(Exe(part).GetPixel(3, 4) >> 24, 0xFFu);
    EXPECT_EQ(Alpha(Exe(part).GetPixel(2, 4)), 0u);
}

TEST_F(ExeTest, TheLinkMarkSitsAtTheBottomLeftOverTheBackground) {
    TObj& part = NewExe(30, 30);
    Container().Header.SetBackgroundColor(0x00336699u);
    Exe(part).AddShortcutMark(nullptr);
    TExeObjData& data = Exe(part);
    EXPECT_EQ(data.GetPixel(15, 0), 0xFF000000u) << "black border";
    EXPECT_EQ(data.GetPixel(29, 15), 0xFF000000u);
    EXPECT_EQ(data.GetPixel(25, 5), 0xFF336699u) << "transparent pixels lie over the background";
    // Cell row 0 of the mark is grey up to its last cell; cell row 1 has white inside.
    EXPECT_EQ(data.GetPixel(2, 8), 0xFF808080u);
    EXPECT_EQ(data.GetPixel(20, 8), 0xFF000000u);
    EXPECT_EQ(data.GetPixel(4, 10), 0xFFFFFFFFu);
    EXPECT_EQ(data.GetPixel(8, 12), 0xFF000000u) << "cell (2, 4) of the arrow";
}

TEST_F(ExeTest, DrawingCopiesWholePixelPlacementsAndResamplesTurnedOnes) {
    TObj& part = NewExe(4, 4);
    WriteMarkedPicture(part);
    TImg target(IntRect{0, 0, 10, 10});
    TObjMatrix shift = TObjMatrix::Identity();
    shift.m[2] = -5;  // the part's centre at target (5, 5)
    shift.m[5] = -5;
    shift.m[8] = 5;
    shift.m[11] = 5;
    Exe(part).Draw(target, target.PlaceRect, shift, 255, 1, 1, nullptr);
    EXPECT_EQ(At(target, 3, 3), Mark(0, 0));
    EXPECT_EQ(At(target, 6, 4), Mark(3, 1));
    EXPECT_EQ(At(target, 2, 2), 0u);
    // A half-turn: target pixel x takes local -x + 5, so picture pixel (0, 0) lands at (7, 7).
    TImg turned(IntRect{0, 0, 10, 10});
    TObjMatrix half{{-1, 0, 5, 0, -1, 5, -1, 0, 5, 0, -1, 5}};
    Exe(part).Draw(turned, turned.PlaceRect, half, 255, 1, 1, nullptr);
    EXPECT_EQ(At(turned, 7, 7), Mark(0, 0));
    EXPECT_EQ(At(turned, 4, 4), Mark(3, 3));
    EXPECT_EQ(At(turned, 3, 3), 0u);
}

TEST_F(ExeTest, CameraButtonsAre64ScreenPixelsAndOnePageCamerasShowNone) {
    shown.board = root.get();
    TObj& part = NewExe(200, 200);
    TExeObjData& data = Exe(part);
    data.Mode = TExeObjData::ModeCamera;
    part.ScaleX = part.ScaleY = 2;
    part.PageList.emplace_back();
    std::unique_ptr<TImg> overlay = data.BuildOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Width, 64) << "two buttons of 32 internal pixels";
    EXPECT_EQ(overlay->Height, 32);
    part.PageList.pop_back();
    EXPECT_EQ(data.BuildOverlay(), nullptr) << "one page: no buttons";
    data.FrameTicks = std::make_unique<std::vector<std::int32_t>>();
    data.FrameSizes = std::make_unique<std::vector<std::int32_t>>();
    EXPECT_NE(data.BuildOverlay(), nullptr) << "the recording text";
    shown.board = nullptr;
    EXPECT_EQ(data.BuildOverlay(), nullptr) << "only on the board shown in the main window";
}

TEST_F(ExeTest, ARecordingStoresFramesAtItsIntervalAndStopsAtAThousand) {
    TObj& part = NewExe(8, 6);
    TExeObjData& data = Exe(part);
    data.Mode = TExeObjData::ModeCamera;
    data.Live = 1;
    data.RecordingInterval = 0.05;  // every 5 run steps
    data.RecordingWidth = 4;
    data.RecordingHeight = 3;
    data.FrameTicks = std::make_unique<std::vector<std::int32_t>>();
    data.FrameSizes = std::make_unique<std::vector<std::int32_t>>();
    data.RecordingStart = data.NextCapture = 100;
    run.now = 100;
    TImg target(IntRect{-10, -10, 10, 10});
    const auto draw = [&] {
        data.Draw(target, target.PlaceRect, TObjMatrix::Identity(), 255, 1, 1, nullptr);
    };
    draw();
    ASSERT_EQ(data.StoredFrames(), 1);
    EXPECT_EQ((*data.FrameSizes)[0], 3 * 65536 + 4) << "scaled to the recording size";
    EXPECT_EQ(data.NextCapture, 105);
    run.now = 104;
    draw();
    EXPECT_EQ(data.StoredFrames(), 1);
    run.now = 112;
    draw();
    EXPECT_EQ(data.StoredFrames(), 2);
    EXPECT_EQ(data.NextCapture, 115) << "the next slot after the late frame";
    EXPECT_EQ((*data.FrameTicks)[1], 112);
    EXPECT_GT(Read("R/exe!rec1").size(), 0u);

    data.FrameSizes->resize(TExeObjData::MaxFrames);
    data.FrameTicks->resize(TExeObjData::MaxFrames);
    run.now = 200;
    draw();
    EXPECT_EQ(data.StoredFrames(), TExeObjData::MaxFrames);
    EXPECT_FALSE(Container().HasFile("R/exe!rec1000"));
    EXPECT_EQ(data.NextCapture, 205) << "the recording goes on without storing";
}

TEST_F(ExeTest, ALiveCameraPictureWithoutPixelsShowsHalfTransparentGrey) {
    TObj& part = NewExe(4, 4);
    TExeObjData& data = Exe(part);
    EXPECT_EQ(data.LoadImage({0, 0, 4, 4})->Row(0)[0], 0u);
    data.Mode = TExeObjData::ModeCamera;
    EXPECT_EQ(data.LoadImage({0, 0, 4, 4})->Row(0)[0], 0x80808080u);
}

TEST_F(ExeTest, ALowerQualitySaveStoresACopyOfARawPictureAside) {
    TObj& part = NewExe(8, 8);
    WriteMarkedPicture(part);
    std::vector<std::string> names;
    ASSERT_TRUE(Exe(part).FlushForSave(50, names));
    ASSERT_EQ(names, std::vector<std::string>{"R/exe!0"});
    EXPECT_EQ(Read(":R/exe!0").size(), 8u * 8u * 4u) << "the original stands aside";
    EXPECT_NE(Read("R/exe!0").size(), 8u * 8u * 4u) << "the stored copy under the plain name";
    // A stored picture at that quality or better needs no copy.
    names.clear();
    Exe(part).LoadImage({0, 0, 8, 8});
    ASSERT_TRUE(Exe(part).FlushForSave(50, names));
    EXPECT_TRUE(names.empty());
}

}  // namespace exe_obj_data_test
}  // namespace tallisk::test
