// Image parts drawn, measured, re-fitted, baked and stored at lower quality.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImagePagesTestEnv.h"
#include "imaging/Animeffect.h"
#include "parts/ObjMatrix.h"

namespace tallisk::test {
namespace {

// Maps a target pixel (X, Y) to the part's local point (X - dx, Y - dy): the part's centre sits
// at target (dx, dy).
TObjMatrix Translation(double dx, double dy) {
    // The first six numbers map target to local and the last six map local to target. Both halves
    // must describe the same placement, hence the opposite signs of dx and dy.
    return TObjMatrix{{1, 0, -dx, 0, 1, -dy, 1, 0, dx, 0, 1, dy}};
}

class ImageDraw : public ::testing::Test {
protected:
    std::string Page(const TObj& part, std::int32_t n) { return ImageEnv::Page(part, n); }
    std::string StoredBytes(const TImg& picture, std::int32_t quality) {
        // Emptying the scratch file first keeps the tail of a longer earlier result out of the
        // bytes returned. Encoding then runs on a copy, as the caller's picture is const.
        env.Write("scratch", "");
        TVFile file(&env.Container(), "scratch");
        TImg copy(picture);
        copy.SaveStored(file, quality);
        return env.Read("scratch");
    }
    // Two colours, so that the stored form is a JPEG with its quality (one colour is stored
    // without one).
    static TImg TwoColours(std::int32_t w, std::int32_t h) {
        TImg picture(w, h);
        picture.Fill(0xFF808080);
        // Image coordinates have their origin at the centre, so this rectangle is the upper left
        // quarter: for 4 x 4 it runs from (-2, -2) up to but not including (0, 0).
        picture.FillRect(IntRect{picture.PlaceRect.left, picture.PlaceRect.top, 0, 0}, 0xFF204060);
        return picture;
    }
    // In the stored form byte 2 is the quality and byte 3 a letter for the layout, q or r in these
    // tests.
    std::string Header(const std::string& bytes) { return bytes.substr(0, 4); }
    // The 3 x 3 pixels 0xFF000001 .. 0xFF000009, rows from the top.
    std::string Numbered3x3() {
        std::string out;
        for (std::uint32_t i = 1; i <= 9; ++i) out += PixelBytes({0xFF000000u | i});
        return out;
    }

    ImageEnv env;
};

TEST_F(ImageDraw, WholePixelPlacementCopiesPixelsExactly) {
    TObj& part = env.AddImage("img", 3, 3);
    // A raw page is simply width * height pixels of 4 bytes, so the test can write it without an
    // encoder.
    env.Write(Page(part, 0), Numbered3x3());
    TImg target(10, 10);  // place rectangle (-5, -5) .. (5, 5)
    ImageData(part).Draw(target, target.PlaceRect, Translation(1, -2), 255);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            // Local (-1, -1) is the top-left pixel; it lands on target (0, -3).
            EXPECT_EQ(target.PixelAt(x, y - 3), 0xFF000000u | static_cast<std::uint32_t>(1 + x + 3 * y))
                << x << y;
        }
    }
    // The picture covers columns 0 to 2 and rows -3 to -1. These three points lie directly left,
    // right and below, and would catch a picture one pixel too large or misplaced.
    EXPECT_EQ(target.PixelAt(-1, -3), 0u);
    EXPECT_EQ(target.PixelAt(3, -3), 0u);
    EXPECT_EQ(target.PixelAt(0, 0), 0u);
}

TEST_F(ImageDraw, ClipAndOpacityLimitTheDrawing) {
    TObj& part = env.AddImage("img", 3, 3);
    env.Write(Page(part, 0), Fill(9, 0xFFFFFFFF));
    TImg target(10, 10);
    // Right and bottom are exclusive, so this clip lets exactly one pixel through although the
    // picture reaches from (-1, -1) to (1, 1).
    ImageData(part).Draw(target, IntRect{0, 0, 1, 1}, Translation(0, 0), 255);
    EXPECT_EQ(target.PixelAt(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target.PixelAt(-1, -1), 0u);
    EXPECT_EQ(target.PixelAt(1, 0), 0u);
    TImg untouched(10, 10);
    ImageData(part).Draw(untouched, untouched.PlaceRect, Translation(0, 0), 0);
    EXPECT_TRUE(untouched.IsFullyTransparent());
}

TEST_F(ImageDraw, OneValuePagesDrawEverywhereOrNotAtAll) {
    TObj& part = env.AddImage("img", 4, 2);
    struct Case {
        std::uint32_t value;
        std::uint32_t expected;
    };
    // A page of a single 4-byte value stands for the whole 4 x 2 picture. With alpha 0 the target
    // must keep its fill; with alpha 255 the value must replace it.
    for (const Case& c : {Case{0x00FF0000, 0x11223344}, Case{0xFF00FF00, 0xFF00FF00}}) {
        env.Write(Page(part, 0), PixelBytes({c.value}));
        TImg target(6, 6);
        target.Fill(0x11223344);
        ImageData(part).Draw(target, target.PlaceRect, Translation(0, 0), 255);
        // Opposite corners of the area covered, columns -2 to 1 and rows -1 to 0; the third check
        // is one column outside it.
        EXPECT_EQ(target.PixelAt(-2, -1), c.expected);
        EXPECT_EQ(target.PixelAt(1, 0), c.expected);
        EXPECT_EQ(target.PixelAt(-3, 0), 0x11223344u);
    }
}

TEST_F(ImageDraw, ScaledPlacementIsResampled) {
    TObj& part = env.AddImage("img", 2, 2);
    env.Write(Page(part, 0), PixelBytes({0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF}));
    TImg target(8, 8);
    // Twice the size: target (X, Y) shows local (X / 2, Y / 2).
    ImageData(part).Draw(target, target.PlaceRect, TObjMatrix{{0.5, 0, 0, 0, 0.5, 0, 2, 0, 0, 0, 2, 0}}, 255);
    // Enlarged, the picture covers columns -2 to 1 of the row. Both pure colours must survive at
    // the outside, and at least one pixel between them must contain red and blue together.
    bool red = false, blue = false, mixed = false;
    for (std::int32_t x = -4; x < 4; ++x) {
        const std::uint32_t p = target.PixelAt(x, 0);
        red |= p == 0xFFFF0000u;
        blue |= p == 0xFF0000FFu;
        mixed |= (p & 0x00FF0000) && (p & 0x000000FF);
    }
    EXPECT_TRUE(red && blue);
    EXPECT_TRUE(mixed) << "a scaled picture is sampled between its pixels";
}

TEST_F(ImageDraw, TheEditImageTakesThePlaceOfThePage) {
    TObj& part = env.AddImage("img", 2, 2);
    env.Write(Page(part, 0), Fill(4, 0xFFFF0000));
    // The page in the container stays red, so blue in the checks below can come from nowhere but
    // the edit image, which the part's data now owns.
    ImageData(part).EditImage = std::make_unique<TImg>(Solid(2, 2, 0xFF0000FF));
    TImg target(4, 4);
    ImageData(part).Draw(target, target.PlaceRect, Translation(0, 0), 255);
    EXPECT_EQ(target.PixelAt(-1, -1), 0xFF0000FFu);
    EXPECT_EQ(ImageData(part).GetPixel(0, 0), 0xFF0000FFu);
    // Writes the edit image to the page's file and lets go of it; from then on the page itself
    // holds the blue pixels.
    ImageData(part).FlushEditImage();
    EXPECT_FALSE(ImageData(part).EditImage);
    EXPECT_EQ(env.Read(Page(part, 0)), Fill(4, 0xFF0000FF));
}

TEST_F(ImageDraw, APageChangeEffectMixesTheTwoPages) {
    TAnimEffectDM effects;
    TObj& part = env.AddImage("img", 8, 8, 2);
    env.Write(Page(part, 0), PixelBytes({0xFFFF0000}));
    env.Write(Page(part, 1), PixelBytes({0xFF0000FF}));
    part.SetPageAnimEffect(0, MakeEffectWord(16, 0, kTransitionWipe, 0));
    part.SetPageAnimEffect(1, MakeEffectWord(16, 0, kTransitionWipe, 0));
    // Halfway between page 0 and page 1, with both pages carrying the effect, so that a transition
    // is under way when the part is drawn.
    part.PagePos = 0.5;
    part.CurPage = 0;
    // Checked before drawing: without an active effect a single page would be drawn, and the
    // counts below would fail without showing why.
    ASSERT_NE(part.GetActiveAnimEffect(), 0);
    TImg target(8, 8);
    ImageData(part).Draw(target, target.PlaceRect, Translation(0, 0), 255);
    // Counts pixels that belong purely to one page. The position and softness of the edge are not
    // fixed by the test; both pages just have to be visible.
    int red = 0, blue = 0;
    for (std::int32_t y = -4; y < 4; ++y) {
        for (std::int32_t x = -4; x < 4; ++x) {
            red += target.PixelAt(x, y) == 0xFFFF0000u;
            blue += target.PixelAt(x, y) == 0xFF0000FFu;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

TEST_F(ImageDraw, BoundsUniteTheVisiblePixelsOfAllPages) {
    TObj& part = env.AddImage("img", 6, 4, 3);
    std::vector<std::uint32_t> a(24, 0), b(24, 0);
    a[1 * 6 + 1] = 0xFF000000;  // buffer (1, 1) = local (-2, -1)
    // Alpha 1 is the faintest visible value and must still count. Buffer positions become local
    // ones by subtracting half the size, here 3 and 2.
    b[2 * 6 + 4] = 0x01000000;  // buffer (4, 2) = local (1, 0)
    std::string pa, pb;
    for (std::uint32_t p : a) pa += PixelBytes({p});
    for (std::uint32_t p : b) pb += PixelBytes({p});
    env.Write(Page(part, 0), pa);
    env.Write(Page(part, 2), pb);
    // Right and bottom lie one past the last visible pixel, so the points (-2, -1) and (1, 0)
    // together give (-2, -1, 2, 1). Page 1 has not been written yet and adds nothing.
    EXPECT_EQ(ImageData(part).GetBounds(), (IntRect{-2, -1, 2, 1}));
    // A visible one-value page fills the whole picture, so the bounds grow to the full 6 x 4 area.
    env.Write(Page(part, 1), PixelBytes({0x80000000}));
    EXPECT_EQ(ImageData(part).GetBounds(), (IntRect{-3, -2, 3, 2}));

    TObj& empty = env.AddImage("empty", 6, 4);
    EXPECT_TRUE(ImageData(empty).GetBounds().IsEmpty());
}

TEST_F(ImageDraw, ResizingKeepsThePictureCentredAndComesBack) {
    TObj& part = env.AddImage("img", 5, 5);
    std::string page;
    for (std::uint32_t i = 1; i <= 25; ++i) page += PixelBytes({0xFF000000u | i});
    env.Write(Page(part, 0), page);
    part.SetSize(7, 7, nullptr);
    const std::string grown = env.Read(Page(part, 0));
    ASSERT_EQ(grown.size(), 7u * 7 * 4);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Growing by 2 in each direction adds one transparent pixel on every side. The old
            // pixel (x - 1, y - 1) has the number 1 + (x - 1) + (y - 1) * 5, which shortens to x +
            // (y - 1) * 5.
            const bool border = x == 0 || y == 0 || x == 6 || y == 6;
            const std::string expected =
                border ? PixelBytes({0})
                       : PixelBytes({0xFF000000u | static_cast<std::uint32_t>(x + (y - 1) * 5)});
            EXPECT_EQ(grown.substr(static_cast<std::size_t>((y * 7 + x) * 4), 4), expected) << x << "," << y;
        }
    }
    // Shrinking cuts off the same border that growing added, so the original bytes must return
    // exactly.
    part.SetSize(5, 5, nullptr);
    EXPECT_EQ(env.Read(Page(part, 0)), page);
}

TEST_F(ImageDraw, BakingAScaleRendersEveryPageAtTheNewSize) {
    TObj& part = env.AddImage("img", 100, 50, 2);
    TImg halves(100, 50);
    halves.FillRect(IntRect{-50, -25, 0, 25}, 0xFFFF0000);
    halves.FillRect(IntRect{0, -25, 50, 25}, 0xFF0000FF);
    ImageData(part).SetPageImage(0, halves, nullptr);
    // This page starts in the stored form and the other one was set as a picture, so the bake has
    // to cope with both.
    env.Write(Page(part, 1), StoredBytes(Solid(100, 50, 0xFF00FF00), 100));
    part.SetScaleX(2);
    part.SetScaleY(3);
    part.BakeScaleOrRotation(true, nullptr);
    EXPECT_EQ(part.Width, 200);
    EXPECT_EQ(part.Height, 150);
    EXPECT_DOUBLE_EQ(part.ScaleX, 1);
    EXPECT_DOUBLE_EQ(part.ScaleY, 1);
    // Both pages are expected as raw pixels of the new size, 200 * 150 * 4 = 120000 bytes,
    // whatever form they had before.
    EXPECT_EQ(env.Read(Page(part, 0)).size(), 200u * 150 * 4);
    EXPECT_EQ(env.Read(Page(part, 1)).size(), 200u * 150 * 4);
    // The colour change moves from column 50 to column 100. Columns 50 and 150 lie in the middle
    // of each half, away from any blending at the edge.
    EXPECT_EQ(ImageData(part).GetPixel(50, 75), 0xFFFF0000u);
    EXPECT_EQ(ImageData(part).GetPixel(150, 75), 0xFF0000FFu);
    part.SetPagePos(1);
    // The mask drops the blue byte from the comparison, so a small deviation there is accepted for
    // the page that came from the stored form.
    EXPECT_EQ(ImageData(part).GetPixel(100, 75) & 0xFFFFFF00, 0xFF00FF00u);
}

TEST_F(ImageDraw, PixelsAreClampedAndFollowThePage) {
    TObj& part = env.AddImage("img", 2, 2, 2);
    env.Write(Page(part, 0), PixelBytes({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
    env.Write(Page(part, 1), PixelBytes({0xFF0000AA}));
    TImageObjData& data = ImageData(part);
    // Positions outside move to the nearest edge: (-5, -5) reads (0, 0) and (99, 99) reads (1, 1),
    // the last pixel of the 2 x 2 page.
    EXPECT_EQ(data.GetPixel(-5, -5), 0xFF000001u);
    EXPECT_EQ(data.GetPixel(1, 0), 0xFF000002u);
    EXPECT_EQ(data.GetPixel(99, 99), 0xFF000004u);
    part.SetPagePos(1);
    EXPECT_EQ(data.GetPixel(0, 0), 0xFF0000AAu);
    // The page was read just before, so the next pixel must come from the new picture and not from
    // anything remembered of the old one.
    data.SetPageImage(1, Solid(2, 2, 0xFF0000BB), nullptr);
    EXPECT_EQ(data.GetPixel(0, 0), 0xFF0000BBu);
}

TEST_F(ImageDraw, RecompressingSkipsPagesStoredAtTheQualityOrLower) {
    TObj& part = env.AddImage("img", 4, 4, 5);
    const TImg picture = TwoColours(4, 4);
    const std::string at60 = StoredBytes(picture, 60);
    std::string noQuality = StoredBytes(picture, 90);
    // Byte 2 holds the quality. A zero there means that none is recorded, so the page cannot be
    // skipped as already low enough and must be encoded again.
    noQuality[2] = 0;
    env.Write(Page(part, 0), at60);
    env.Write(Page(part, 1), StoredBytes(picture, 90));
    env.Write(Page(part, 2), noQuality);
    env.Write(Page(part, 3), Fill(16, 0xFF808080));
    env.Write(Page(part, 4), PixelBytes({0xFF123456}));
    // Page 0 is stored at 60, below the 80 asked for, and must keep its exact bytes; encoding it
    // again would lose detail without need. The one-value page 4 is left alone too.
    ImageData(part).Recompress(80);
    EXPECT_EQ(env.Read(Page(part, 0)), at60);
    // 0x50 is 80, the requested quality, now recorded for the page that had 90 and for the one
    // that had none.
    for (std::int32_t n : {1, 2})
        EXPECT_EQ(Header(env.Read(Page(part, n))), std::string("\0\0\x50q", 4)) << n;
    // Raw pixels of one colour are stored in the one-colour layout, which records 100.
    EXPECT_EQ(Header(env.Read(Page(part, 3))), std::string("\0\0\x64r", 4));
    EXPECT_EQ(env.Read(Page(part, 4)), PixelBytes({0xFF123456}));
    // The change of kind marks the part as holding encoded pages, and the format bits record that
    // the encoding is permanent, unlike that of a lower-quality save.
    EXPECT_EQ(part.Kind, KindImage8);
    EXPECT_EQ(part.OptionWord & TImageObjData::kFormatMask, TImageObjData::kEncodedForGood);
}

TEST_F(ImageDraw, BoardCompressionEmptiesRepeatsFirst) {
    TObj& part = env.AddImage("img", 2, 2, 2);
    const std::string page = PixelBytes({0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00});
    env.Write(Page(part, 0), page);
    env.Write(Page(part, 1), page);
    part.CompressImageData(100);
    // An empty page repeats the one before it. The equal raw pages are found before encoding, so
    // just page 0 is left to compress, and its header shows quality 0x64 = 100.
    EXPECT_EQ(env.Read(Page(part, 1)), "");
    EXPECT_EQ(env.Read(Page(part, 0)).substr(0, 4), std::string("\0\0\x64q", 4));
}

TEST_F(ImageDraw, LowerQualitySaveLeavesTheBoardAsItWas) {
    TObj& part = env.AddImage("img", 4, 4, 3);
    const std::string raw = ImageBytes(TwoColours(4, 4));
    const std::string stored = StoredBytes(TwoColours(4, 4), 90);
    env.Write(Page(part, 0), raw);
    env.Write(Page(part, 1), stored);
    env.Write(Page(part, 2), PixelBytes({0xFF000000}));
    std::vector<std::string> names;
    // For the save, each page that gets a reduced copy has its original set aside under its name
    // with a colon in front. The list names those pages so that they can be put back; the
    // one-value page needs no copy and is absent.
    EXPECT_TRUE(env.board->FlushKindData(50, names));
    EXPECT_EQ(names, (std::vector<std::string>{Page(part, 0), Page(part, 1)}));
    EXPECT_EQ(part.Kind, KindImage8);
    EXPECT_EQ(env.Read(":" + Page(part, 0)), raw);
    EXPECT_EQ(env.Read(":" + Page(part, 1)), stored);
    // The page's normal name now leads to the reduced copy, with 50 in the quality byte.
    EXPECT_EQ(static_cast<unsigned char>(env.Read(Page(part, 0))[2]), 50);
    EXPECT_EQ(static_cast<unsigned char>(env.Read(Page(part, 1))[2]), 50);
    // What the saver does after writing the document.
    for (const std::string& name : names) {
        // The reduced copy is emptied before the original takes its name back.
        env.Write(name, "");
        env.Container().RenameFile(":" + name, name);
    }
    // Runs after the renames: it returns the part to the kind it had before the save, which must
    // agree with the pages now in the container.
    env.board->ReopenKindFiles();
    EXPECT_EQ(part.Kind, KindImage);
    EXPECT_EQ(env.Read(Page(part, 0)), raw);
    EXPECT_EQ(env.Read(Page(part, 1)), stored);
    EXPECT_EQ(env.Read(Page(part, 2)), PixelBytes({0xFF000000}));
}

TEST_F(ImageDraw, APageThatCannotBeEncodedKeepsItsPictureAndFailsTheLowerQualitySave) {
    // Wider than JPEG allows: the encoder refuses the picture.  Set directly, past the setters' limit.
    TObj& part = env.AddImage("wide", 4, 2, 2);
    // JPEG sizes end at 65535, so 70000 columns cannot be encoded. Width is changed before the
    // pages are written, so their raw size fits it.
    part.Width = 70000;
    const std::string raw = ImageBytes(TwoColours(70000, 2));
    env.Write(Page(part, 0), raw);
    env.Write(Page(part, 1), raw);
    std::vector<std::string> names;
    EXPECT_FALSE(env.board->FlushKindData(50, names));
    // Compared inside EXPECT_TRUE because each page is 70000 * 2 * 4 = 560000 bytes, which a
    // failing EXPECT_EQ would try to print.
    EXPECT_TRUE(env.Read(Page(part, 0)) == raw);
    EXPECT_TRUE(env.Read(Page(part, 1)) == raw);
    // Nothing was set aside, and no half-made copy is left in the container.
    EXPECT_TRUE(names.empty());
    // The name marks are searched for in the whole container, as a failed attempt must leave
    // neither a set-aside original nor a temporary file behind.
    for (const std::string& name : env.Container().FileNames())
        EXPECT_TRUE(name.find(':') == std::string::npos && name.find('*') == std::string::npos) << name;
    env.board->ReopenKindFiles();
    EXPECT_EQ(part.Kind, KindImage);
}

TEST_F(ImageDraw, CancellingALowerQualitySaveKeepsTheRestAtFullQuality) {
    TObj& part = env.AddImage("img", 4, 4, 12);
    const std::string raw = ImageBytes(TwoColours(4, 4));
    for (std::int32_t i = 0; i < 12; ++i) env.Write(Page(part, i), raw);
    // Pages from the tenth on ask the user; the first question is answered with cancel.
    const CancellingProgress user(0);
    std::vector<std::string> names;
    ImageData(part).WriteExportPages(50, names);
    // Pages 0 to 9 are finished when the cancel arrives, so ten names are listed, page 9 is
    // already reduced, and pages 10 and 11 still hold their raw pixels.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(env.Read(Page(part, 9))[2]), 50);
    EXPECT_EQ(env.Read(Page(part, 10)), raw);
    EXPECT_EQ(env.Read(Page(part, 11)), raw);
}

TEST_F(ImageDraw, LowerQualitySaveKeepsPagesAlreadyStoredLower) {
    TObj& part = env.AddImage("img", 4, 4, 1, KindImage8);
    const std::string stored = StoredBytes(TwoColours(4, 4), 40);
    env.Write(Page(part, 0), stored);
    std::vector<std::string> names;
    ImageData(part).WriteExportPages(50, names);
    // Quality 40 is already below 50, so nothing is encoded or set aside, and there is nothing for
    // the saver to put back.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(env.Read(Page(part, 0)), stored);
    env.board->ReopenKindFiles();
    // The part began as KindImage8, so reopening must leave that kind and not fall back to
    // KindImage.
    EXPECT_EQ(part.Kind, KindImage8);
}

// Turns the part by `degrees` and scales it by `scale` about its centre, which lands on target
// (dx, dy).
TObjMatrix Turned(double degrees, double scale, double dx, double dy) {
    // The first six numbers undo the placement: shift back, turn by the opposite angle, divide by
    // scale, which must not be zero. The last six apply it: with 90 degrees and scale 2, local (1,
    // 0) lands on (dx, dy + 2).
    const double c = std::cos(degrees * 3.14159265358979 / 180),
                 s = std::sin(degrees * 3.14159265358979 / 180);
    return TObjMatrix{{c / scale, s / scale, -(c * dx + s * dy) / scale, -s / scale, c / scale,
                       (s * dx - c * dy) / scale, scale * c, -scale * s, dx, scale * s, scale * c, dy}};
}

// A picture with every alpha and no two neighbours alike.
TImg Varied(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    TImg picture(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // A simple number sequence with unsigned wraparound, so the same seed gives the same
            // picture on each run and different seeds give different ones.
            seed = seed * 1664525u + 1013904223u;
            // Every seventh column is opaque and the others step through the alpha values. The
            // shifted seed keeps 24 bits and so cannot spill into the alpha byte.
            picture.Row(y)[x] = (x % 7 == 0 ? 0xFFu : (x * 31 + y * 17) & 0xFF) << 24 | (seed >> 8);
        }
    return picture;
}

// Draws with the kept page switched on or off.
class KeepPages {
public:
    // The switch is a static member shared by all image parts, so the earlier value is remembered
    // and restored on destruction, also when a test is left early.
    explicit KeepPages(bool on) : saved_(TImageObjData::KeepDrawnPages) {
        TImageObjData::KeepDrawnPages = on;
    }
    ~KeepPages() { TImageObjData::KeepDrawnPages = saved_; }
    // A copy would restore the switch a second time, possibly after another guard has changed it.
    KeepPages(const KeepPages&) = delete;
    KeepPages& operator=(const KeepPages&) = delete;

private:
    bool saved_;
};

TImg Drawn(TObj& part, const IntRect& clip, const TObjMatrix& transform, std::int32_t opacity, bool keep) {
    // A named object, so that the setting lasts until the drawing is done; a temporary would end
    // on this line.
    const KeepPages use(keep);
    TImg target(60, 50);
    // A half-transparent background makes the result depend on the blending of alpha as well as on
    // the source pixels.
    target.Fill(0x80336699);
    ImageData(part).Draw(target, clip, transform, opacity);
    return target;
}

TEST_F(ImageDraw, DrawingFromTheKeptPageGivesThePixelsOfReadingThePage) {
    struct Form {
        const char* name;
        std::int32_t page;  // the page shown; page 1 repeats page 0
        bool stored;        // page 0 in the stored-image form, drawn through its decoded copy
    };
    const Form forms[] = {{"raw", 0, false}, {"stored", 0, true}, {"repeated", 1, false}};
    struct Place {
        const char* name;
        TObjMatrix transform;
    };
    // The list goes from plain copying to sampling between pixels, with turns in both directions,
    // enlarging and reducing, as these may take different paths through the drawing.
    const Place places[] = {{"in place", Translation(0, 0)},
                            {"whole pixels", Translation(7, -4)},
                            {"half a pixel", Translation(0.5, 2)},
                            {"turned and enlarged", Turned(15, 1.3, 1.25, -0.5)},
                            {"turned back and reduced", Turned(-70, 0.6, -3, 4)}};
    // One clip covers the whole 60 x 50 target and the other lies inside the picture, so that
    // drawing must also begin in the middle of the kept pixels.
    const IntRect clips[] = {{-30, -25, 30, 25}, {-3, -2, 4, 5}};
    for (const Form& form : forms) {
        TObj& part = env.AddImage(std::string("img") + form.name, 37, 29, 2);
        const TImg picture = Varied(37, 29, 5);
        if (form.stored) {
            TVFile file(&env.Container(), Page(part, 0));
            TImg copy(picture);
            copy.SaveStored(file, 90);
        } else {
            env.Write(Page(part, 0), ImageBytes(picture));
        }
        // Both values are set to the same page, so no transition between pages is drawn.
        part.PagePos = form.page;
        part.CurPage = form.page;
        for (const Place& place : places)
            for (const IntRect& clip : clips)
                for (std::int32_t opacity : {255, 130}) {
                    const TImg plain = Drawn(part, clip, place.transform, opacity, false);
                    // Draws twice, as the first drawing may still have to read the page while the
                    // second can use what was kept. Both must equal the reference made without
                    // keeping.
                    for (int draw = 0; draw < 2; ++draw) {
                        const TImg kept = Drawn(part, clip, place.transform, opacity, true);
                        EXPECT_EQ(ImageBytes(kept), ImageBytes(plain))
                            << form.name << ", " << place.name << ", clip " << clip.Width() << ", opacity "
                            << opacity << ", draw " << draw;
                    }
                }
    }
}

TEST_F(ImageDraw, TheKeptPageFollowsChangesToThePage) {
    TObj& part = env.AddImage("img", 9, 7);
    env.Write(Page(part, 0), ImageBytes(Varied(9, 7, 1)));
    // Drawn once with keeping on, so that pixels of the first picture are held when the page
    // changes underneath them.
    const TImg before = Drawn(part, IntRect{-30, -25, 30, 25}, Translation(0, 0), 255, true);
    // Written by another stream on the page's name, then stored through the part.
    env.Write(Page(part, 0), ImageBytes(Varied(9, 7, 2)));
    const TImg written = Drawn(part, IntRect{-30, -25, 30, 25}, Translation(0, 0), 255, true);
    // Proves that the new picture is visible at all; the next check then compares it with a
    // drawing that keeps nothing.
    EXPECT_NE(ImageBytes(written), ImageBytes(before));
    EXPECT_EQ(ImageBytes(written),
              ImageBytes(Drawn(part, IntRect{-30, -25, 30, 25}, Translation(0, 0), 255, false)));
    const TImg replacement = Varied(9, 7, 3);
    ImageData(part).SetPageImage(0, &replacement, nullptr);
    EXPECT_EQ(ImageBytes(Drawn(part, IntRect{-30, -25, 30, 25}, Translation(1, 1), 255, true)),
              ImageBytes(Drawn(part, IntRect{-30, -25, 30, 25}, Translation(1, 1), 255, false)));
}

// A stored page drawn is decoded for drawing only: its decoded copy is written when something reads
// the page's stream, with the bytes it would have had, and drawing follows every change of the page.
TEST_F(ImageDraw, AStoredPageDrawnWritesItsDecodedCopyOnlyForReadersOfTheStream) {
    const IntRect clip{-30, -25, 30, 25};
    // Writes through a file object of its own, not through the part, and closes it on return. The
    // part therefore has to notice the change by itself.
    const auto store = [&](TObj& part, std::uint32_t seed) {
        TVFile file(&env.Container(), Page(part, 0));
        TImg copy(Varied(37, 29, seed));
        copy.SaveStored(file, 90);
    };
    struct Reader {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // reaches the page's stream in a different way.
        void (*read)(TImageObjData&);
    };
    const Reader readers[] = {
        {"a pixel", [](TImageObjData& data) { data.GetPixel(3, 4); }},
        {"the page's picture", [](TImageObjData& data) { data.ReadPageImage(0, 37, 29); }},
        {"the stream", [](TImageObjData& data) { data.GetPageFile(0, false); }},
        {"a page change", [](TImageObjData& data) { data.GetPageFile(1, false); }},
    };
    int made = 0;
    for (const Reader& reader : readers)
        for (std::int32_t shown : {0, 1}) {  // page 1 repeats page 0
            const std::string label = std::string(reader.name) + ", page " + std::to_string(shown);
            // Two equal parts: one is drawn before it is read and the other is read first and
            // serves as the reference. The counter moves on after the second name, so a pair
            // shares its number and later pairs get new names.
            TObj& drawn = env.AddImage("drawn" + std::to_string(made), 37, 29, 2);
            TObj& read = env.AddImage("read" + std::to_string(made++), 37, 29, 2);
            for (TObj* part : {&drawn, &read}) {
                store(*part, 5);
                part->PagePos = shown;
                part->CurPage = shown;
            }
            // Without drawing first: the decoded copy as reading makes it.
            reader.read(ImageData(read));
            // The decoded copy is kept under the page's name with i added. It belongs to page 0
            // even when page 1 is shown, since page 1 is empty and repeats it.
            const std::string expected = env.Read(Page(read, 0) + "i");
            // The pixels take 37 * 29 * 4 = 4292 bytes and the copy has one byte more, 4293 in
            // all.
            ASSERT_EQ(expected.size(), 37u * 29 * 4 + 1) << label;
            const TImg plain = Drawn(read, clip, Translation(0.5, 2), 200, false);

            const TImg first = Drawn(drawn, clip, Translation(0.5, 2), 200, true);
            const TImg again = Drawn(drawn, clip, Translation(0.5, 2), 200, true);
            // Two drawings must not have created the decoded copy; it appears when the reader
            // below asks for the stream.
            EXPECT_FALSE(env.Container().HasFile(Page(drawn, 0) + "i")) << label;
            EXPECT_EQ(ImageBytes(first), ImageBytes(plain)) << label;
            EXPECT_EQ(ImageBytes(again), ImageBytes(plain)) << label;
            reader.read(ImageData(drawn));
            EXPECT_EQ(env.Read(Page(drawn, 0) + "i"), expected) << label;
            // Drawn once more now that the decoded copy exists, as the switch from kept pixels to
            // the stream must not alter the result.
            EXPECT_EQ(ImageBytes(Drawn(drawn, clip, Translation(0.5, 2), 200, true)), ImageBytes(plain)) << label;
        }

    // Changes to the page while only its pixels are kept: stored anew through another stream on its
    // name, replaced through the part, released.
    TObj& part = env.AddImage("changed", 37, 29, 2);
    store(part, 5);
    const TImg before = Drawn(part, clip, Translation(0, 0), 255, true);
    store(part, 6);
    const TImg restored = Drawn(part, clip, Translation(0, 0), 255, true);
    EXPECT_NE(ImageBytes(restored), ImageBytes(before));
    // After the release the page has to be decoded afresh from its stored form, and it must give
    // the same pixels as before.
    ImageData(part).ReleaseDecodedPages(-1);
    EXPECT_EQ(ImageBytes(Drawn(part, clip, Translation(0, 0), 255, true)), ImageBytes(restored));
    EXPECT_EQ(ImageBytes(restored), ImageBytes(Drawn(part, clip, Translation(0, 0), 255, false)));
    // Replaces the page through the part itself, the other way in which kept pixels can go out of
    // date.
    const TImg replacement = Varied(37, 29, 7);
    ImageData(part).SetPageImage(0, &replacement, nullptr);
    EXPECT_EQ(ImageBytes(Drawn(part, clip, Translation(0, 0), 255, true)),
              ImageBytes(Drawn(part, clip, Translation(0, 0), 255, false)));
}

}  // namespace
}  // namespace tallisk::test
