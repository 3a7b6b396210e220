// Metafile parts: WMF and EMF pictures rendered at the part's size, the palette key, mirroring,
// sizes taken on loading and the recoloured picture kept through a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>

#include "DrawnKindsEnv.h"
#include "MetafileBytes.h"
#include "kinds/MetaObjData.h"
#include "kinds/TextObjData.h"
#include "platform/Metafile.h"
#include "platform/qt/QtMetafile.h"

namespace tallisk::test {
namespace meta_obj_data_test {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000u, kOpaqueGreen = 0xFF00FF00u, kOpaqueBlue = 0xFF0000FFu;

// 100 x 50 at 96 units per inch: a null pen, and a rectangle (10, 10)-(50, 40) in `colour`.
std::string RectangleWmf(std::uint32_t colour, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> records = extra;
    records.push_back(WmfSolidBrush(colour));
    records.push_back(WmfRecord(0x012D, {static_cast<std::int32_t>(extra.size())}));
    records.push_back(WmfRecord(0x02FA, {5, 0, 0, 0, 0}));
    records.push_back(WmfRecord(0x012D, {static_cast<std::int32_t>(extra.size()) + 1}));
    records.push_back(WmfRecord(0x041B, {40, 50, 10, 10}));
    return WmfFile(100, 50, 96, 4, records);
}

// 100 x 50: a green ellipse inside (20, 10)-(80, 40), no outline.
std::string EllipseEmf() {
    return EmfFile(100, 50, 2,
                   {EmfRecord(39, {1, 0, 0x0000FF00, 0}), EmfRecord(37, {1}), EmfRecord(37, {0x80000008}),
                    EmfRecord(42, {20, 10, 80, 40})});
}

// A picture's pixels at places: `painted` in `colour`, `clear` untouched (0).
struct PixelCase {
    const char* name;
    std::string bytes;
    std::uint32_t colour;
    std::vector<std::pair<int, int>> painted, clear;
};

// A picture's pixels at places, each in its colour.
struct ColourCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;
};

class MetaTest : public DrawnKindsEnv {
protected:
    MetaTest() {
        RegisterMetaKind();
        services.Install<platform::MetafileService>(painter_);
    }
    ~MetaTest() override {
        root.reset();
        UnregisterKindData(KindWmf);
    }

    TObj& NewMeta(const std::string& bytes, std::int32_t width = 0, std::int32_t height = 0) {
        TObj& part = *new TObj(root.get(), "wmf", KindWmf, 0);
        part.KindData->ReopenFiles();
        // One file per test process: the test runner runs the tests of this binary side by side.
        const std::string path = platform::SystemTempFolder() + "/tallisk-meta-test-" +
                                 std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        EXPECT_TRUE(platform::WriteFileAtomically(path, bytes));
        EXPECT_TRUE(Meta(part).LoadMetafile(path, width, height));
        platform::RemoveFile(path);
        return part;
    }
    static TWMFObjData& Meta(TObj& part) { return DataOf<TWMFObjData>(part); }
    void ExpectColours(const std::vector<ColourCase>& cases) {
        for (const ColourCase& c : cases) {
            SCOPED_TRACE(c.name);
            TObj& part = NewMeta(c.bytes);
            for (const auto& [at, colour] : c.pixels)
                EXPECT_EQ(Pixel(part, at.first, at.second), colour) << at.first << ", " << at.second;
        }
    }
    void ExpectPixels(const std::vector<PixelCase>& cases) {
        for (const PixelCase& c : cases) {
            SCOPED_TRACE(c.name);
            TObj& part = NewMeta(c.bytes);
            for (const auto& [x, y] : c.painted) EXPECT_EQ(Pixel(part, x, y), c.colour) << x << ", " << y;
            for (const auto& [x, y] : c.clear) EXPECT_EQ(Pixel(part, x, y), 0u) << x << ", " << y;
        }
    }
    static std::uint32_t Pixel(TObj& part, std::int32_t x, std::int32_t y) {
        return At(*Meta(part).GetImage(), x, y);
    }

    platform::QtMetafileService painter_;
    platform::ServiceInstallations services;
};

TEST_F(MetaTest, ASmallWmfRendersItsRectangleOnTransparentPixels) {
    TObj& part = NewMeta(RectangleWmf(kRed));
    EXPECT_EQ(part.Width, 100) << "the picture's own size";
    EXPECT_EQ(part.Height, 50);
    EXPECT_EQ(Pixel(part, 30, 25), 0xFFFF0000u);
    EXPECT_EQ(Pixel(part, 11, 11), 0xFFFF0000u);
    EXPECT_EQ(Pixel(part, 5, 5), 0u);
    EXPECT_EQ(Pixel(part, 80, 45), 0u);
    EXPECT_EQ(Pixel(part, 60, 25), 0u);
}

TEST_F(MetaTest, ASmallEmfRendersItsEllipseStretchedToThePart) {
    TObj& part = NewMeta(EllipseEmf(), 200, 100);
    EXPECT_EQ(part.Width, 200);
    EXPECT_EQ(Pixel(part, 100, 50), 0xFF00FF00u) << "the centre";
    EXPECT_EQ(Pixel(part, 150, 50), 0xFF00FF00u);
    EXPECT_EQ(Pixel(part, 44, 24), 0u) << "the box's corner lies outside the ellipse";
    EXPECT_EQ(Pixel(part, 180, 50), 0u);
}

TEST_F(MetaTest, WhiteStaysOpaqueWithoutAPalette) {
    TObj& part = NewMeta(RectangleWmf(kWhite));
    EXPECT_EQ(Pixel(part, 30, 25), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(part, 5, 5), 0u);
}

TEST_F(MetaTest, APaletteKeysTheFirstValueNoEntryUses) {
    EXPECT_EQ(TWMFObjData::PaletteKey({0x000001, 0x000002}), 3u);
    EXPECT_EQ(TWMFObjData::PaletteKey({0xFF0000}), 1u) << "red is not compared";
    EXPECT_EQ(TWMFObjData::PaletteKey({}), 1u);
    std::vector<std::uint32_t> all;
    for (std::uint32_t k = 1; k < 300; ++k) all.push_back(k);
    EXPECT_EQ(TWMFObjData::PaletteKey(all), 300u);
    // A palette picture plays over its key, which turns transparent.
    TObj& part = NewMeta(RectangleWmf(kGreen, {WmfPalette({0x000001, 0x000002})}));
    EXPECT_EQ(Pixel(part, 30, 25), 0xFF00FF00u);
    EXPECT_EQ(Pixel(part, 5, 5), 0u);
}

TEST_F(MetaTest, LoadingCapsTheSizeAtTenThousand) {
    TObj& part = NewMeta(RectangleWmf(kRed), 20000, 500);
    EXPECT_EQ(part.Width, 10000);
    EXPECT_EQ(part.Height, 500);
}

TEST_F(MetaTest, MirroringTogglesOnlyTheMirrorBits) {
    TObj& part = NewMeta(RectangleWmf(kRed));
    part.OptionWord = 0x0103;
    Meta(part).ToggleFlip(true, false);
    EXPECT_EQ(part.OptionWord, 0x0113);
    EXPECT_EQ(Pixel(part, 69, 25), 0xFFFF0000u) << "x 30 mirrored";
    EXPECT_EQ(Pixel(part, 30, 25), 0u);
    Meta(part).ToggleFlip(true, false);
    EXPECT_EQ(part.OptionWord, 0x0103);
    EXPECT_EQ(Pixel(part, 30, 25), 0xFFFF0000u);
}

TEST_F(MetaTest, ARecolouredPictureSurvivesTheSave) {
    TObj& part = NewMeta(RectangleWmf(kRed));
    std::unique_ptr<TImg> recoloured = Meta(part).GetImage();
    recoloured->Fill(0xFF0000FFu);
    Meta(part).StoreImage(*recoloured);
    std::vector<std::string> names;
    ASSERT_TRUE(part.KindData->FlushForSave(100, names));
    EXPECT_EQ(Read("R/wmf!2").size(), 0u) << "the cache is emptied before the save";
    EXPECT_EQ(Pixel(part, 5, 5), 0xFF0000FFu);
}

TEST_F(MetaTest, AChangeFromALinkedMachineIsNotSentBack) {
    class Sharing final : public TTextShareServicesNone {
    public:
        TObj* applying = nullptr;
        int queued = 0;
        TObj* ApplyingPart() override { return applying; }
        void QueueObjForSend(TObj&) override { ++queued; }
    } sharing;
    SetTextShareServices(&sharing);
    TObj& part = NewMeta(RectangleWmf(kRed));
    sharing.applying = &part;
    Meta(part).MarkChanged(&part);
    EXPECT_EQ(sharing.queued, 0);
    EXPECT_FALSE(Meta(part).RenderPending);
    Meta(part).MarkChanged(nullptr);
    EXPECT_EQ(sharing.queued, 1);
    EXPECT_TRUE(Meta(part).RenderPending);
    SetTextShareServices(nullptr);
}

TEST_F(MetaTest, BrokenFilesAreRefusedAndRecordsNeverReadPastTheEnd) {
    TObj& part = *new TObj(root.get(), "wmf", KindWmf, 0);
    const std::string path = platform::SystemTempFolder() + "/tallisk-meta-broken.bin";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "not a metafile"));
    EXPECT_FALSE(Meta(part).LoadMetafile(path, 0, 0));
    // A polygon claiming 30000 points in a record of two words draws nothing and ends cleanly.
    platform::Metafile metafile;
    ASSERT_TRUE(metafile.Load(WmfFile(10, 10, 96, 1, {WmfRecord(0x0324, {30000, 1})})));
    for (const platform::MetafileShape& shape : metafile.Play(10, 10))
        for (const auto& ring : shape.Rings) EXPECT_LE(ring.size(), 1u);
    // Cut anywhere, the file still loads or is refused without harm.
    const std::string whole = EllipseEmf();
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        platform::Metafile piece;
        if (piece.Load(whole.substr(0, cut))) piece.Play(20, 20);
    }
}


// Curves, round rectangles and arcs, each drawn alone at its own size (100 x 50): pixels that lie on
// the curve or inside the filled figure, and pixels that only a straight or square shape would
// cover.
TEST_F(MetaTest, CurvesRoundRectanglesAndArcsPlayAsTheirShapes) {
    const std::string redPen = EmfRecord(38, {1, 0, 3, 0, 0x000000FF});
    const std::string greenBrush = EmfRecord(39, {2, 0, 0x0000FF00, 0});
    const std::string fillOnly = greenBrush + EmfRecord(37, {2}) + EmfRecord(37, {0x80000008});
    const std::string strokeOnly = redPen + EmfRecord(37, {1}) + EmfRecord(37, {0x80000005});
    const std::vector<PixelCase> cases = {
        // (10, 40) pulled by (10, 10) and (90, 10) to (90, 40): the middle of the curve is at (50, 17.5).
        {"16-bit Bézier", EmfFile(100, 50, 3, {strokeOnly, EmfRecord(85, {0, 0, 99, 49, 4, 10 | 40 << 16,
                                                                           10 | 10 << 16, 90 | 10 << 16,
                                                                           90 | 40 << 16})}),
         0xFFFF0000u, {{50, 18}}, {{50, 40}, {50, 25}}},
        {"Bézier from the current position",
         EmfFile(100, 50, 3, {strokeOnly, EmfRecord(27, {10, 40}),
                              EmfRecord(5, {0, 0, 99, 49, 3, 10, 10, 90, 10, 90, 40}), EmfRecord(54, {90, 45})}),
         0xFFFF0000u, {{50, 18}, {90, 43}}, {{50, 40}}},
        {"round rectangle", EmfFile(100, 50, 3, {fillOnly, EmfRecord(44, {10, 10, 90, 40, 20, 20})}),
         0xFF00FF00u, {{50, 25}, {12, 25}, {50, 11}}, {{11, 11}, {88, 38}}},
        // The box's centre is (50, 25): from the ray to the right counter-clockwise to the ray upwards.
        {"pie", EmfFile(100, 50, 3, {fillOnly, EmfRecord(47, {10, 5, 90, 45, 90, 25, 50, 5})}), 0xFF00FF00u,
         {{65, 18}, {52, 10}}, {{35, 18}, {65, 35}}},
        {"clockwise pie", EmfFile(100, 50, 3, {fillOnly, EmfRecord(57, {2}),
                                               EmfRecord(47, {10, 5, 90, 45, 90, 25, 50, 5})}),
         0xFF00FF00u, {{35, 18}, {65, 35}}, {{65, 18}}},
        // A chord keeps the segment beyond the line from start to end, not the triangle to the centre.
        {"chord", EmfFile(100, 50, 3, {fillOnly, EmfRecord(46, {10, 5, 90, 45, 90, 25, 50, 5})}), 0xFF00FF00u,
         {{75, 12}}, {{55, 22}, {35, 18}}},
        {"WMF round rectangle",
         WmfFile(100, 50, 96, 2, {WmfSolidBrush(kGreen), WmfRecord(0x012D, {0}), WmfRecord(0x02FA, {5, 0, 0, 0, 0}),
                                  WmfRecord(0x012D, {1}), WmfRecord(0x061C, {20, 20, 40, 90, 10, 10})}),
         0xFF00FF00u, {{50, 25}, {12, 25}}, {{11, 11}, {88, 38}}},
        {"WMF pie",
         WmfFile(100, 50, 96, 2, {WmfSolidBrush(kGreen), WmfRecord(0x012D, {0}), WmfRecord(0x02FA, {5, 0, 0, 0, 0}),
                                  WmfRecord(0x012D, {1}), WmfRecord(0x081A, {5, 50, 25, 90, 45, 90, 5, 10})}),
         0xFF00FF00u, {{65, 18}}, {{35, 18}, {65, 35}}},
    };
    ExpectPixels(cases);
}

// A curve claiming more points than its record holds is cut to what is there.
TEST_F(MetaTest, ACurveNeverReadsPastItsRecord) {
    platform::Metafile metafile;
    ASSERT_TRUE(metafile.Load(EmfFile(10, 10, 1, {EmfRecord(2, {0, 0, 9, 9, 0x7FFFFFFF, 1, 1, 2, 2, 3, 3, 4, 4})})));
    const std::vector<platform::MetafileShape> shapes = metafile.Play(10, 10);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Rings[0].size(), 17u) << "one segment of four points";
}


// World transforms place the shapes drawn after them: set, combined before the one in force, and
// turned (an ellipse turned a quarter stands upright).
TEST_F(MetaTest, WorldTransformsPlaceTheShapesDrawnAfterThem) {
    const auto f = [](float v) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(v)); };
    const std::string fill = EmfRecord(39, {1, 0, 0x0000FF00, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008});
    const std::string doubled = EmfRecord(35, {f(2), f(0), f(0), f(2), f(10), f(5)});
    const std::vector<PixelCase> cases = {
        {"set", EmfFile(100, 50, 2, {fill, doubled, EmfRecord(43, {0, 0, 20, 10})}), kOpaqueGreen,
         {{12, 7}, {48, 23}}, {{5, 3}, {55, 28}}},
        {"moved first, then doubled",
         EmfFile(100, 50, 2, {fill, doubled, EmfRecord(36, {f(1), f(0), f(0), f(1), f(5), f(0), 2}),
                              EmfRecord(43, {0, 0, 20, 10})}),
         kOpaqueGreen, {{22, 7}, {58, 23}}, {{15, 20}}},
        {"back to identity",
         EmfFile(100, 50, 2, {fill, doubled, EmfRecord(36, {f(1), f(0), f(0), f(1), f(0), f(0), 1}),
                              EmfRecord(43, {0, 0, 20, 10})}),
         kOpaqueGreen, {{10, 5}}, {{30, 20}}},
        {"turned ellipse",
         EmfFile(100, 50, 2, {fill, EmfRecord(35, {f(0), f(1), f(-1), f(0), f(75), f(0)}),
                              EmfRecord(42, {0, 0, 40, 10})}),
         kOpaqueGreen, {{70, 20}, {70, 35}}, {{70, 45}, {30, 5}, {66, 2}}},
    };
    ExpectPixels(cases);
}


// Paths: the lines between BeginPath and EndPath draw nothing themselves; filling joins them into
// one figure, stroking draws them, and a path never filled or stroked leaves no trace.
TEST_F(MetaTest, PathsDrawOnlyWhenFilledOrStroked) {
    const std::string tools = EmfRecord(38, {1, 0, 3, 0, 0x000000FF}) + EmfRecord(39, {2, 0, 0x0000FF00, 0}) +
                              EmfRecord(37, {1}) + EmfRecord(37, {2});
    const std::string triangle = EmfRecord(59, {}) + EmfRecord(27, {10, 5}) + EmfRecord(54, {90, 5}) +
                                 EmfRecord(54, {50, 45}) + EmfRecord(61, {}) + EmfRecord(60, {});
    const std::vector<ColourCase> cases = {
        {"filled", EmfFile(100, 50, 3, {tools, triangle, EmfRecord(62, {0, 0, 99, 49})}),
         {{{50, 20}, 0xFF00FF00u}, {{50, 5}, 0xFF00FF00u}, {{15, 35}, 0u}}},
        {"stroked", EmfFile(100, 50, 3, {tools, triangle, EmfRecord(64, {0, 0, 99, 49})}),
         {{{50, 20}, 0u}, {{50, 5}, 0xFFFF0000u}, {{30, 25}, 0xFFFF0000u}}},
        {"stroked and filled", EmfFile(100, 50, 3, {tools, triangle, EmfRecord(63, {0, 0, 99, 49})}),
         {{{50, 20}, 0xFF00FF00u}, {{50, 5}, 0xFFFF0000u}}},
        {"a rectangle in a path", EmfFile(100, 50, 3, {tools, EmfRecord(59, {}), EmfRecord(43, {20, 10, 40, 30}),
                                                       EmfRecord(60, {}), EmfRecord(62, {0, 0, 99, 49})}),
         {{{30, 20}, 0xFF00FF00u}, {{18, 8}, 0u}, {{42, 20}, 0u}}},
        {"never drawn", EmfFile(100, 50, 3, {tools, triangle}), {{{50, 20}, 0u}, {{50, 5}, 0u}}},
    };
    ExpectColours(cases);
}


// Clipping keeps shapes inside the clip rectangle or path; SaveDC and RestoreDC bring back the
// clip that was in force, and a region reset opens the whole picture again.
TEST_F(MetaTest, ClipsKeepShapesInsideThemUntilRestored) {
    const std::string fill = EmfRecord(39, {1, 0, 0x0000FF00, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008});
    const std::string whole = EmfRecord(43, {0, 0, 100, 50});
    const std::string clipRect = EmfRecord(30, {20, 10, 60, 40});
    const std::vector<PixelCase> cases = {
        {"rectangle", EmfFile(100, 50, 2, {fill, clipRect, whole}), kOpaqueGreen, {{30, 20}, {58, 38}},
         {{10, 5}, {70, 45}}},
        {"narrowed twice", EmfFile(100, 50, 2, {fill, clipRect, EmfRecord(30, {40, 0, 100, 50}), whole}),
         kOpaqueGreen, {{50, 20}}, {{30, 20}, {70, 20}}},
        {"restored", EmfFile(100, 50, 2, {fill, EmfRecord(33, {}), clipRect, EmfRecord(34, {-1}), whole}),
         kOpaqueGreen, {{10, 5}, {70, 45}}, {}},
        {"reset", EmfFile(100, 50, 2, {fill, clipRect, EmfRecord(75, {0, 5}), whole}), kOpaqueGreen, {{10, 5}}, {}},
        {"path", EmfFile(100, 50, 2, {fill, EmfRecord(59, {}), EmfRecord(27, {10, 5}), EmfRecord(54, {90, 5}),
                                      EmfRecord(54, {50, 45}), EmfRecord(61, {}), EmfRecord(60, {}),
                                      EmfRecord(67, {5}), whole}),
         kOpaqueGreen, {{50, 20}}, {{15, 35}, {85, 35}}},
    };
    ExpectPixels(cases);
}


// Text in the font the file creates: the words paint in the text colour at the reference point,
// placed by the alignment; words claiming more characters than the record holds draw nothing.
TEST_F(MetaTest, TextPaintsInItsFontColourAndPlace) {
    const auto font = [](std::int32_t height, std::int32_t weight) {
        std::string record;
        Put32(record, 82);
        Put32(record, 8 + 4 + 92);
        Put32(record, 1);
        for (std::int64_t v : {std::int64_t(height), std::int64_t(0), std::int64_t(0), std::int64_t(0),
                               std::int64_t(weight)})
            Put32(record, v);
        Put32(record, 0);  // italic, underline, strike-out, character set
        Put32(record, 0);  // precisions, quality, pitch
        const std::string face = "DejaVu Sans";
        for (std::size_t i = 0; i < 32; ++i) Put16(record, i < face.size() ? face[i] : 0);
        return record;
    };
    // Bounds, graphics mode, scales, then the reference point, count, offset of the words from the
    // record's start, options, rectangle, offset of the advances; the words follow.
    const auto text = [](std::int32_t x, std::int32_t y, const std::u16string& words, std::int64_t claimed) {
        std::string record;
        Put32(record, 84);
        Put32(record, 8 + 68 + static_cast<std::int64_t>((words.size() * 2 + 3) / 4 * 4));
        for (std::int64_t v : {0, 0, 99, 49, 1, 0, 0}) Put32(record, v);
        Put32(record, x);
        Put32(record, y);
        Put32(record, claimed);
        Put32(record, 76);
        for (std::int64_t v : {0, 0, 0, 0, 0, 0}) Put32(record, v);
        for (char16_t c : words) Put16(record, c);
        while (record.size() % 4) record += '\0';
        return record;
    };
    const std::string setup = font(-30, 700) + EmfRecord(37, {1}) + EmfRecord(24, {0x000000FF});
    const auto paintedIn = [&](TObj& part, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) count += Pixel(part, x, y) != 0;
        return count;
    };
    {
        SCOPED_TRACE("top left");
        TObj& part = NewMeta(EmfFile(100, 50, 2, {setup, text(5, 5, u"HH", 2)}));
        EXPECT_GT(paintedIn(part, 5, 5, 50, 40), 60);
        EXPECT_EQ(paintedIn(part, 60, 0, 100, 50), 0);
        bool red = false;
        for (int y = 5; y < 40 && !red; ++y)
            for (int x = 5; x < 50 && !red; ++x) red = Pixel(part, x, y) == 0xFFFF0000u;
        EXPECT_TRUE(red);
    }
    {
        SCOPED_TRACE("right and bottom aligned");
        TObj& part = NewMeta(EmfFile(100, 50, 2, {setup, EmfRecord(22, {2 | 8}), text(95, 45, u"HH", 2)}));
        EXPECT_GT(paintedIn(part, 50, 10, 95, 45), 60);
        EXPECT_EQ(paintedIn(part, 0, 0, 40, 50), 0);
    }
    {
        SCOPED_TRACE("more characters claimed than held");
        TObj& part = NewMeta(EmfFile(100, 50, 2, {setup, text(5, 5, u"HH", 4000)}));
        EXPECT_EQ(paintedIn(part, 0, 0, 100, 50), 0);
    }
}


// Bitmaps stretched onto their box: a 24-bit picture stored bottom row first, a 1-bit picture
// through its colour table, and a source part outside the picture that draws nothing.
TEST_F(MetaTest, BitmapsStretchOntoTheirBox) {
    // Bounds, destination, source part, offsets and sizes of the header and bits, usage, raster
    // operation and destination size; then a 40-byte header (size, width, height, planes and bits
    // per pixel, compression, image size, resolutions, colours used and important).
    const auto dib = [](std::vector<std::int64_t> dest, std::vector<std::int64_t> source, std::int64_t depth,
                        std::vector<std::int64_t> colours, std::vector<std::int64_t> bits) {
        const std::int64_t info = 40 + 4 * static_cast<std::int64_t>(colours.size());
        std::string record;
        Put32(record, 81);
        Put32(record, 8 + 72 + info + 4 * static_cast<std::int64_t>(bits.size()));
        for (std::int64_t v : {0, 0, 99, 49, int(dest[0]), int(dest[1])}) Put32(record, v);
        for (std::int64_t v : source) Put32(record, v);
        for (std::int64_t v : {std::int64_t(80), info, 80 + info, 4 * std::int64_t(bits.size()), std::int64_t(0),
                               std::int64_t(0x00CC0020), dest[2], dest[3]})
            Put32(record, v);
        for (std::int64_t v : {std::int64_t(40), source[2], source[3], 1 | depth << 16, std::int64_t(0),
                               std::int64_t(0), std::int64_t(0), std::int64_t(0), std::int64_t(colours.size()),
                               std::int64_t(0)})
            Put32(record, v);
        for (std::int64_t v : colours) Put32(record, v);
        for (std::int64_t v : bits) Put32(record, v);
        return record;
    };
    const std::vector<ColourCase> cases = {
        // Bottom row blue, white; top row red, green (blue, green, red bytes, rows padded to 4).
        {"24-bit", EmfFile(100, 50, 1, {dib({10, 10, 80, 30}, {0, 0, 2, 2}, 24, {},
                                            {0xFF0000FF, 0x0000FFFF, 0x00FF0000, 0x000000FF})}),
         {{{20, 15}, 0xFFFF0000u}, {{70, 15}, 0xFF00FF00u}, {{20, 35}, 0xFF0000FFu}, {{70, 35}, 0xFFFFFFFFu},
          {{5, 5}, 0u}, {{95, 45}, 0u}}},
        {"1-bit", EmfFile(100, 50, 1, {dib({0, 0, 100, 50}, {0, 0, 2, 1}, 1, {0x00FF0000, 0x0000FF00}, {0x40})}),
         {{{20, 25}, 0xFFFF0000u}, {{80, 25}, 0xFF00FF00u}}},
        {"outside the picture", EmfFile(100, 50, 1, {dib({0, 0, 100, 50}, {1, 0, 2, 1}, 1, {0, 0}, {0x40})}),
         {{{20, 25}, 0u}, {{80, 25}, 0u}}},
    };
    ExpectColours(cases);
}

// WMF text in the font the file creates, its bitmaps through the four bitmap records (and the brush
// through the block transfers without one), and its clips, saved and restored with the window.
TEST_F(MetaTest, WmfTextBitmapsAndClipsPlay) {
    const std::string nullPen = WmfRecord(0x02FA, {5, 0, 0, 0, 0});
    // Slots: 0 the font or brush made first, then the pen.
    const std::string greenFill = WmfSolidBrush(kGreen) + WmfRecord(0x012D, {0}) + nullPen + WmfRecord(0x012D, {1});
    const std::string whole = WmfRecord(0x041B, {50, 100, 0, 0});
    // Ten pixels a unit: the window is 10 x 5 units.
    const std::string tenfold = WmfRecord(0x020C, {5, 10});
    const std::string dib = FourColourDib();
    const auto dibWords = [](std::initializer_list<std::int32_t> words, const std::string& bitmap) {
        return Bytes16(words) + bitmap;
    };
    const std::vector<PixelCase> cases = {
        {"STRETCHDIB", WmfFile(100, 50, 96, 2, {WmfRecordOf(0x0F43, Bytes32({0x00CC0020}) + dibWords({0, 2, 2, 0, 0, 30, 80, 10, 10}, dib))}),
         kOpaqueRed, {{20, 15}}, {{5, 5}, {95, 45}}},
        {"DIBSTRETCHBLT", WmfFile(100, 50, 96, 2, {WmfRecordOf(0x0B41, Bytes32({0x00CC0020}) + dibWords({2, 2, 0, 0, 30, 80, 10, 10}, dib))}),
         kOpaqueGreen, {{70, 15}}, {{5, 5}, {95, 45}}},
        {"DIBBITBLT", WmfFile(100, 50, 96, 2, {tenfold, WmfRecordOf(0x0940, Bytes32({0x00CC0020}) + dibWords({0, 0, 2, 2, 1, 1}, dib))}),
         kOpaqueBlue, {{15, 25}}, {{5, 5}, {35, 15}}},
        {"SETDIBITSTODEVICE", WmfFile(100, 50, 96, 2, {tenfold, WmfRecordOf(0x0D33, dibWords({0, 2, 0, 0, 0, 2, 2, 1, 1}, dib))}),
         kOpaqueGreen, {{25, 15}}, {{5, 5}, {35, 15}}},
        {"DIBBITBLT of the brush", WmfFile(100, 50, 96, 2, {greenFill, tenfold, WmfRecord(0x0940, {0x0021, 0x00F0, 0, 0, 0, 2, 2, 1, 1})}),
         kOpaqueGreen, {{15, 15}, {28, 28}}, {{5, 5}, {35, 15}}},
        {"PATBLT", WmfFile(100, 50, 96, 2, {greenFill, WmfRecord(0x061D, {0x0021, 0x00F0, 20, 30, 10, 10})}),
         kOpaqueGreen, {{15, 15}, {38, 28}}, {{5, 5}, {45, 15}}},
        {"DIBSTRETCHBLT of black", WmfFile(100, 50, 96, 2, {WmfRecord(0x0B41, {0x0042, 0x0000, 0, 0, 0, 0, 0, 20, 30, 10, 10})}),
         0xFF000000u, {{15, 15}}, {{5, 5}, {45, 15}}},
        {"INTERSECTCLIPRECT", WmfFile(100, 50, 96, 2, {greenFill, WmfRecord(0x0416, {40, 60, 10, 20}), whole}),
         kOpaqueGreen, {{30, 20}}, {{10, 5}, {70, 45}}},
        {"EXCLUDECLIPRECT", WmfFile(100, 50, 96, 2, {greenFill, WmfRecord(0x0415, {40, 60, 10, 20}), whole}),
         kOpaqueGreen, {{10, 5}, {70, 45}}, {{30, 20}}},
        // A region of one scan, rows 10 to 40, columns 20 to 60.
        {"SELECTCLIPREGION", WmfFile(100, 50, 96, 3, {greenFill, WmfRecord(0x06FF, {0, 6, 0, 0, 0, 1, 0, 20, 10, 60, 40, 2, 10, 40, 20, 60, 2}),
                                                      WmfRecord(0x012C, {2}), whole}),
         kOpaqueGreen, {{30, 20}}, {{10, 5}, {70, 20}}},
        {"OFFSETCLIPRGN", WmfFile(100, 50, 96, 2, {greenFill, WmfRecord(0x0416, {40, 60, 10, 20}), WmfRecord(0x0220, {0, 30}), whole}),
         kOpaqueGreen, {{70, 20}}, {{30, 20}}},
        // SaveDC keeps the clip and the window; RestoreDC brings both back.
        {"RESTOREDC", WmfFile(100, 50, 96, 2, {greenFill, WmfRecord(0x001E, {}), WmfRecord(0x0416, {40, 60, 10, 20}),
                                               WmfRecord(0x020C, {25, 50}), WmfRecord(0x0127, {0xFFFF}),
                                               WmfRecord(0x041B, {25, 50, 0, 0})}),
         kOpaqueGreen, {{5, 5}, {45, 22}}, {{55, 30}, {70, 45}}},
    };
    ExpectPixels(cases);
}

// Text of both formats: the font's turn, underline and strike-out, the 8-bit records (Shift-JIS in
// the Japanese character set) and the box an opaque text record fills.
TEST_F(MetaTest, TextTurnsDecoratesAndFillsItsBox) {
    const auto inBox = [](TObj& part, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) count += Pixel(part, x, y) != 0;
        return count;
    };
    const std::string red = WmfRecord(0x0209, {0x00FF, 0}), transparent = WmfRecord(0x0102, {1});
    const std::string face = "DejaVu Sans";
    const auto textOut = [](std::int32_t x, std::int32_t y, const std::string& text) {
        std::string params = Bytes16({static_cast<std::int32_t>(text.size())}) + text;
        if (params.size() % 2) params += '\0';
        return WmfRecordOf(0x0521, params + Bytes16({y, x}));
    };
    {
        SCOPED_TRACE("WMF TEXTOUT");
        TObj& part = NewMeta(WmfFile(100, 50, 96, 1, {WmfFont(-30, 0, 700, false, false, face), WmfRecord(0x012D, {0}),
                                                      red, transparent, textOut(5, 5, "HH")}));
        EXPECT_GT(inBox(part, 5, 5, 50, 40), 60);
        EXPECT_EQ(inBox(part, 60, 0, 100, 50), 0);
    }
    {
        // A quarter turn: from (40, 48) the words run upwards, their tops to the left... of the
        // line, which is to the right of it on the screen.
        SCOPED_TRACE("turned a quarter");
        TObj& part = NewMeta(WmfFile(100, 50, 96, 1, {WmfFont(-20, 900, 400, false, false, face), WmfRecord(0x012D, {0}),
                                                      red, transparent, textOut(40, 48, "HHH")}));
        EXPECT_GT(inBox(part, 40, 0, 62, 48), 60);
        EXPECT_EQ(inBox(part, 0, 0, 38, 50), 0);
        EXPECT_EQ(inBox(part, 64, 0, 100, 50), 0);
    }
    {
        // Spaces paint only their decoration: the underline below the baseline (25), the
        // strike-out above it.
        SCOPED_TRACE("underline and strike-out");
        const std::string baseline = WmfRecord(0x012E, {24});
        TObj& under = NewMeta(WmfFile(100, 50, 96, 1, {WmfFont(-20, 0, 400, true, false, face), WmfRecord(0x012D, {0}),
                                                       red, transparent, baseline, textOut(5, 25, "    ")}));
        EXPECT_GT(inBox(under, 5, 26, 40, 32), 10);
        EXPECT_EQ(inBox(under, 0, 0, 100, 25), 0);
        TObj& struck = NewMeta(WmfFile(100, 50, 96, 1, {WmfFont(-20, 0, 400, false, true, face), WmfRecord(0x012D, {0}),
                                                        red, transparent, baseline, textOut(5, 25, "    ")}));
        EXPECT_GT(inBox(struck, 5, 12, 40, 24), 10);
        EXPECT_EQ(inBox(struck, 0, 25, 100, 50), 0);
    }
    {
        // EXTTEXTOUT with the opaque option (2) fills its box in the background colour, even with
        // no words.
        SCOPED_TRACE("WMF EXTTEXTOUT box");
        TObj& part = NewMeta(WmfFile(100, 50, 96, 1, {WmfRecord(0x0201, {0, 0x00FF}),
                                                      WmfRecord(0x0A32, {0, 0, 0, 2, 60, 10, 90, 40})}));
        EXPECT_EQ(Pixel(part, 75, 25), kOpaqueBlue);
        EXPECT_EQ(Pixel(part, 50, 25), 0u);
    }
    {
        SCOPED_TRACE("EMF EXTTEXTOUTA");
        TObj& part = NewMeta(EmfFile(100, 50, 2, {EmfFont(1, -30, 0, 700, false, false, face), EmfRecord(37, {1}),
                                                  EmfRecord(24, {0x000000FF}), EmfRecord(18, {1}),
                                                  EmfText(false, 5, 5, "HH")}));
        EXPECT_GT(inBox(part, 5, 5, 50, 40), 60);
        EXPECT_EQ(inBox(part, 60, 0, 100, 50), 0);
    }
    {
        // An opaque background paints the words' cell; the clipped option keeps them in the box.
        SCOPED_TRACE("EMF opaque and clipped");
        TObj& opaque = NewMeta(EmfFile(100, 50, 2, {EmfFont(1, -30, 0, 400, false, false, face), EmfRecord(37, {1}),
                                                    EmfRecord(25, {0x00FF0000}), EmfText(true, 5, 5, "HH")}));
        EXPECT_EQ(Pixel(opaque, 6, 6), kOpaqueBlue) << "the cell's corner";
        TObj& clipped = NewMeta(EmfFile(100, 50, 2, {EmfFont(1, -30, 0, 400, false, false, face), EmfRecord(37, {1}),
                                                     EmfRecord(18, {1}), EmfText(true, 5, 5, "HHHHHH", 4, {0, 0, 20, 50})}));
        EXPECT_GT(inBox(clipped, 0, 0, 20, 50), 20);
        EXPECT_EQ(inBox(clipped, 21, 0, 100, 50), 0);
    }
    {
        // The file's own spacing: the second H 60 units after the first, far beyond the font's.
        SCOPED_TRACE("spacing");
        const std::string setup = EmfFont(1, -20, 0, 400, false, false, face) + EmfRecord(37, {1}) + EmfRecord(18, {1});
        TObj& spaced = NewMeta(EmfFile(100, 50, 2, {setup, EmfText(true, 5, 5, "HH", 0, {0, 0, 0, 0}, {60, 10})}));
        EXPECT_GT(inBox(spaced, 5, 5, 25, 30), 20);
        EXPECT_EQ(inBox(spaced, 25, 0, 64, 50), 0);
        EXPECT_GT(inBox(spaced, 64, 5, 85, 30), 20);
        // The 8-bit record spaces a Shift-JIS character by both its bytes: "日" then "H" 60 units on.
        const std::string japanese =
            EmfRecordOf(82, Bytes32({1, -20, 0, 0, 0, 400, 128 << 24, 0}) + std::string(64, '\0'));
        TObj& narrow = NewMeta(EmfFile(100, 50, 2, {japanese, EmfRecord(37, {1}), EmfRecord(18, {1}),
                                                    EmfText(false, 5, 5, "\x93\xFAH", 0, {0, 0, 0, 0}, {30, 30, 10})}));
        EXPECT_EQ(inBox(narrow, 30, 0, 64, 50), 0);
        EXPECT_GT(inBox(narrow, 64, 5, 85, 30), 20);
    }
    {
        // "日本" in Shift-JIS: the same picture as the words given as UTF-16.
        SCOPED_TRACE("Shift-JIS");
        const std::string font = EmfRecordOf(82, Bytes32({1, -30, 0, 0, 0, 400, 128 << 24, 0}) + std::string(64, '\0'));
        const std::string setup = font + EmfRecord(37, {1}) + EmfRecord(18, {1});
        TObj& narrow = NewMeta(EmfFile(100, 50, 2, {setup, EmfText(false, 5, 5, "\x93\xFA\x96\x7B")}));
        std::string wide = EmfRecordOf(84, Bytes32({0, 0, 99, 49, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0}) +
                                               Bytes16({0x65E5, 0x672C}));
        TObj& utf16 = NewMeta(EmfFile(100, 50, 2, {setup, wide}));
        EXPECT_GT(inBox(narrow, 0, 0, 100, 50), 60);
        for (int y = 0; y < 50; y += 3)
            for (int x = 0; x < 100; x += 3) ASSERT_EQ(Pixel(narrow, x, y), Pixel(utf16, x, y)) << x << ", " << y;
    }
}

// EMF block transfers with and without a bitmap, PolyDraw, PolyPolyline, AngleArc and the clips
// of rectangles, regions, moved clips and paths in every region mode.
TEST_F(MetaTest, EmfTransfersFiguresAndClipsPlay) {
    const std::string redPen = EmfRecord(38, {1, 0, 3, 0, 0x000000FF}) + EmfRecord(37, {1});
    const std::string fill = EmfRecord(39, {2, 0, 0x0000FF00, 0}) + EmfRecord(37, {2}) + EmfRecord(37, {0x80000008});
    const std::string whole = EmfRecord(43, {0, 0, 100, 50});
    // Ten pixels a unit.
    const std::string tenfold = EmfRecord(17, {8}) + EmfRecord(9, {10, 5}) + EmfRecord(11, {100, 50});
    const std::string dib = FourColourDib();
    // Opaque red beside a see-through pixel, 32 bits with alpha.
    const std::string halves = Dib(2, 1, 32, 0, {}, std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8));
    const auto region = [](std::int64_t mode, std::vector<std::int64_t> box) {
        return EmfRecordOf(75, Bytes32({48, mode, 32, 1, 1, 16, box[0], box[1], box[2], box[3], box[0], box[1], box[2],
                                        box[3]}));
    };
    // The rectangle (20, 10)-(60, 40) as a path, then the clip `mode` with it.
    const auto pathClip = [](std::int64_t mode) {
        return EmfRecord(59, {}) + EmfRecord(43, {20, 10, 60, 40}) + EmfRecord(60, {}) + EmfRecord(67, {mode});
    };
    const std::string rightHalf = EmfRecord(30, {40, 0, 100, 50});
    const std::vector<PixelCase> cases = {
        {"BITBLT of the brush", EmfFile(100, 50, 3, {fill, EmfBlt(76, 0x00F00021, 10, 10, 20, 20)}), kOpaqueGreen,
         {{15, 15}, {28, 28}}, {{5, 5}, {35, 15}}},
        {"BITBLT of black", EmfFile(100, 50, 3, {EmfBlt(76, 0x00000042, 10, 10, 20, 20)}), 0xFF000000u, {{15, 15}},
         {{5, 5}}},
        {"BITBLT of white", EmfFile(100, 50, 3, {EmfBlt(76, 0x00FF0062, 10, 10, 20, 20)}), 0xFFFFFFFFu, {{15, 15}},
         {{5, 5}}},
        {"BITBLT of a bitmap", EmfFile(100, 50, 3, {tenfold, EmfBlt(76, 0x00CC0020, 1, 1, 2, 2, dib)}), kOpaqueRed,
         {{15, 15}}, {{5, 5}, {35, 15}}},
        {"STRETCHBLT of a bitmap", EmfFile(100, 50, 3, {EmfBlt(77, 0x00CC0020, 10, 10, 80, 30, dib, 2, 2)}),
         kOpaqueGreen, {{70, 15}}, {{5, 5}, {95, 45}}},
        // Bounds, destination, source, header and bits, usage, first scan and scans.
        {"SETDIBITSTODEVICE", EmfFile(100, 50, 3, {tenfold, EmfRecordOf(80, Bytes32({0, 0, 99, 49, 1, 1, 0, 0, 2, 2, 76,
                                                                                    40, 116, 16, 0, 0, 2}) + dib)}),
         kOpaqueBlue, {{15, 25}}, {{5, 5}, {35, 15}}},
        // The blend: constant alpha 255 and the pixels' own alpha (format 1), or constant alpha 0.
        {"ALPHABLEND", EmfFile(100, 50, 3, {EmfBlt(114, 0x01FF0000, 0, 0, 100, 50, halves, 2, 1)}), kOpaqueRed,
         {{20, 25}}, {{80, 25}}},
        {"ALPHABLEND with no alpha", EmfFile(100, 50, 3, {EmfBlt(114, 0x01000000, 0, 0, 100, 50, halves, 2, 1)}),
         kOpaqueRed, {}, {{20, 25}, {80, 25}}},
        // Move (10, 10), line (90, 10), line and close (90, 40): the closing line runs back to (10, 10).
        {"POLYDRAW", EmfFile(100, 50, 3, {redPen, EmfRecordOf(56, Bytes32({0, 0, 99, 49, 3, 10, 10, 90, 10, 90, 40}) +
                                                                      std::string("\x06\x02\x03", 3))}),
         kOpaqueRed, {{50, 10}, {90, 25}, {50, 25}}, {{50, 40}, {20, 30}}},
        // A second figure moved to (10, 45) and curved by (10, 30), (90, 30) to (90, 45).
        {"POLYDRAW16 curve", EmfFile(100, 50, 3, {redPen, EmfRecordOf(92, Bytes32({0, 0, 99, 49, 4}) +
                                                                              Bytes16({10, 45, 10, 30, 90, 30, 90, 45}) +
                                                                              std::string("\x06\x04\x04\x04", 4))}),
         kOpaqueRed, {{50, 34}}, {{50, 45}, {50, 30}, {0, 0}}},
        {"POLYPOLYLINE", EmfFile(100, 50, 3, {redPen, EmfRecord(7, {0, 0, 99, 49, 2, 4, 2, 2, 10, 10, 90, 10, 10, 40, 90, 40})}),
         kOpaqueRed, {{50, 10}, {50, 40}}, {{50, 25}, {10, 25}}},
        {"POLYPOLYLINE16", EmfFile(100, 50, 3, {redPen, EmfRecord(90, {0, 0, 99, 49, 2, 4, 2, 2, 10 | 10 << 16,
                                                                        90 | 10 << 16, 10 | 40 << 16, 90 | 40 << 16})}),
         kOpaqueRed, {{50, 10}, {50, 40}}, {{50, 25}, {10, 25}}},
        // From (10, 25) a line to the arc's start (70, 25), half a circle over the top to (30, 25),
        // then a line down from there.
        {"ANGLEARC", EmfFile(100, 50, 3, {redPen, EmfRecord(27, {10, 25}), EmfRecord(41, {50, 25, 20, 0, 0x43340000}),
                                          EmfRecord(54, {30, 45})}),
         kOpaqueRed, {{20, 25}, {50, 5}, {30, 35}}, {{50, 45}, {50, 40}}},
        {"EXCLUDECLIPRECT", EmfFile(100, 50, 3, {fill, EmfRecord(29, {20, 10, 60, 40}), whole}), kOpaqueGreen,
         {{10, 5}, {70, 45}}, {{30, 20}}},
        {"EXTSELECTCLIPRGN copy", EmfFile(100, 50, 3, {fill, rightHalf, region(5, {20, 10, 60, 40}), whole}),
         kOpaqueGreen, {{30, 20}}, {{10, 5}, {70, 20}}},
        {"EXTSELECTCLIPRGN or", EmfFile(100, 50, 3, {fill, rightHalf, region(2, {0, 0, 20, 10}), whole}), kOpaqueGreen,
         {{5, 5}, {70, 20}}, {{30, 20}}},
        {"EXTSELECTCLIPRGN diff", EmfFile(100, 50, 3, {fill, region(4, {20, 10, 60, 40}), whole}), kOpaqueGreen,
         {{10, 5}, {70, 20}}, {{30, 20}}},
        {"OFFSETCLIPRGN", EmfFile(100, 50, 3, {fill, EmfRecord(30, {20, 10, 60, 40}), EmfRecord(26, {30, 0}), whole}),
         kOpaqueGreen, {{80, 20}}, {{30, 20}}},
        {"SELECTCLIPPATH or", EmfFile(100, 50, 3, {fill, rightHalf, pathClip(2), whole}), kOpaqueGreen,
         {{30, 20}, {80, 20}}, {{10, 45}}},
        {"SELECTCLIPPATH xor", EmfFile(100, 50, 3, {fill, rightHalf, pathClip(3), whole}), kOpaqueGreen,
         {{30, 20}, {80, 20}}, {{50, 20}, {10, 45}}},
        {"SELECTCLIPPATH diff", EmfFile(100, 50, 3, {fill, rightHalf, pathClip(4), whole}), kOpaqueGreen,
         {{80, 20}, {50, 45}}, {{50, 20}, {30, 20}}},
        // Tenths of a millimetre upwards: the reference device has 1000 pixels on 265 mm.
        {"MM_LOMETRIC", EmfFile(100, 50, 3, {fill, EmfRecord(17, {2}), EmfRecord(43, {0, 0, 200, -100})}),
         kOpaqueGreen, {{70, 35}}, {{80, 5}, {5, 45}}},
        // SaveDC keeps the mapping: the rectangle after RestoreDC is in pixels again.
        {"RESTOREDC", EmfFile(100, 50, 3, {fill, EmfRecord(33, {}), tenfold, EmfRecord(34, {-1}),
                                           EmfRecord(43, {0, 0, 20, 10})}),
         kOpaqueGreen, {{15, 5}}, {{25, 15}}},
    };
    ExpectPixels(cases);
}

// Gradient fills blend their corners' colours: rectangles across or down, triangles between their
// three corners, nothing outside them.
TEST_F(MetaTest, GradientsBlendTheirCornersColours) {
    // Vertices: x, y, then 16-bit red, green, blue and alpha.
    const auto vertex = [](std::int64_t x, std::int64_t y, std::uint32_t rgb) {
        return Bytes32({x, y}) + Bytes16({std::int32_t(rgb >> 16 & 0xFF) << 8, std::int32_t(rgb >> 8 & 0xFF) << 8,
                                          std::int32_t(rgb & 0xFF) << 8, 0});
    };
    const auto gradient = [&](std::int64_t mode, const std::vector<std::string>& vertices,
                              std::initializer_list<std::int64_t> pieces) {
        std::string params = Bytes32({0, 0, 99, 49, static_cast<std::int64_t>(vertices.size()),
                                      static_cast<std::int64_t>(pieces.size()) / (mode == 2 ? 3 : 2), mode});
        for (const std::string& v : vertices) params += v;
        for (std::int64_t i : pieces) Put32(params, i);
        return EmfFile(100, 50, 1, {EmfRecordOf(118, params)});
    };
    const auto channels = [](std::uint32_t p) { return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; };
    const auto near = [&](std::uint32_t pixel, std::array<int, 3> expected) {
        const std::array<int, 3> got = channels(pixel);
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - expected[i]) > 8 || pixel >> 24 != 0xFF) return false;
        return true;
    };
    const std::vector<std::string> box = {vertex(0, 0, 0xFF0000), vertex(100, 50, 0x0000FF)};
    TObj& across = NewMeta(gradient(0, box, {0, 1}));
    EXPECT_TRUE(near(Pixel(across, 0, 10), {255, 0, 0})) << std::hex << Pixel(across, 0, 10);
    EXPECT_TRUE(near(Pixel(across, 49, 40), {128, 0, 128})) << std::hex << Pixel(across, 49, 40);
    EXPECT_TRUE(near(Pixel(across, 99, 10), {0, 0, 255})) << std::hex << Pixel(across, 99, 10);
    TObj& down = NewMeta(gradient(1, box, {0, 1}));
    EXPECT_TRUE(near(Pixel(down, 90, 0), {255, 0, 0})) << std::hex << Pixel(down, 90, 0);
    EXPECT_TRUE(near(Pixel(down, 10, 49), {0, 0, 255})) << std::hex << Pixel(down, 10, 49);
    TObj& triangle =
        NewMeta(gradient(2, {vertex(0, 0, 0xFF0000), vertex(100, 0, 0x00FF00), vertex(0, 50, 0x0000FF)}, {0, 1, 2}));
    EXPECT_TRUE(near(Pixel(triangle, 0, 0), {255, 0, 0})) << std::hex << Pixel(triangle, 0, 0);
    EXPECT_TRUE(near(Pixel(triangle, 98, 0), {0, 255, 0})) << std::hex << Pixel(triangle, 98, 0);
    EXPECT_TRUE(near(Pixel(triangle, 0, 48), {0, 0, 255})) << std::hex << Pixel(triangle, 0, 48);
    EXPECT_EQ(Pixel(triangle, 90, 45), 0u) << "beyond the triangle's long side";
    // Pieces naming vertices the record does not hold draw nothing.
    TObj& broken = NewMeta(gradient(2, {vertex(0, 0, 0xFF0000)}, {0, 1, 7}));
    EXPECT_EQ(Pixel(broken, 0, 0), 0u);
}

// Dashed pens, 3 pixels wide along y = 25 from x = 0: the styles' dashes grow with the pen, the
// file's own lengths are logical units, and an opaque background paints the gaps.  Hatched brushes
// draw lines 8 pixels apart in the brush colour over the background; pattern brushes their bitmap.
TEST_F(MetaTest, DashedPensHatchedAndPatternBrushesPlay) {
    const auto line = [](const std::string& pen, bool opaque) {
        return EmfFile(100, 50, 3, {pen, EmfRecord(37, {1}), EmfRecord(25, {0x00FF0000}), EmfRecord(18, {opaque ? 2 : 1}),
                                    EmfRecord(27, {0, 25}), EmfRecord(54, {100, 25})});
    };
    // 9 on, 3 off; user style 6 on, 4 off.
    const std::string dash = EmfRecord(38, {1, 1, 3, 0, 0x000000FF});
    const std::string user = EmfRecord(95, {1, 0, 0, 0, 0, 0x10007, 3, 0, 0x000000FF, 0, 2, 6, 4});
    const auto hatched = [](std::int64_t hatch, bool opaque) {
        return EmfFile(100, 50, 3, {EmfRecord(39, {1, 2, 0x000000FF, hatch}), EmfRecord(37, {1}),
                                    EmfRecord(37, {0x80000008}), EmfRecord(25, {0x00FF0000}),
                                    EmfRecord(18, {opaque ? 2 : 1}), EmfRecord(43, {0, 0, 100, 50})});
    };
    const std::vector<PixelCase> red = {
        {"PS_DASH", line(dash, false), kOpaqueRed, {{4, 25}, {16, 25}}, {{10, 25}, {4, 20}}},
        {"user style", line(user, false), kOpaqueRed, {{3, 25}, {13, 25}}, {{8, 25}}},
        {"WMF PS_DASH", WmfFile(100, 50, 96, 1, {WmfRecord(0x02FA, {1, 3, 0, 0x00FF, 0}), WmfRecord(0x012D, {0}),
                                                 WmfRecord(0x0102, {1}), WmfRecord(0x0214, {25, 0}),
                                                 WmfRecord(0x0213, {25, 100})}),
         kOpaqueRed, {{4, 25}, {16, 25}}, {{10, 25}}},
        {"horizontal hatch", hatched(0, false), kOpaqueRed, {{20, 7}, {50, 15}}, {{20, 4}, {20, 8}}},
        {"vertical hatch", hatched(1, false), kOpaqueRed, {{7, 20}, {15, 40}}, {{4, 20}, {8, 20}}},
        {"down to the right", hatched(2, false), kOpaqueRed, {{3, 3}, {13, 5}}, {{3, 4}, {5, 3}}},
        {"up to the right", hatched(3, false), kOpaqueRed, {{4, 3}, {7, 0}}, {{3, 3}}},
        {"cross", hatched(4, false), kOpaqueRed, {{7, 3}, {3, 7}}, {{3, 3}}},
        {"diagonal cross", hatched(5, false), kOpaqueRed, {{3, 3}, {4, 3}}, {{3, 5}}},
        {"WMF hatch", WmfFile(100, 50, 96, 2, {WmfRecord(0x02FC, {2, 0x00FF, 0, 0}), WmfRecord(0x012D, {0}),
                                               WmfRecord(0x02FA, {5, 0, 0, 0, 0}), WmfRecord(0x012D, {1}),
                                               WmfRecord(0x0102, {1}), WmfRecord(0x041B, {50, 100, 0, 0})}),
         kOpaqueRed, {{20, 7}}, {{20, 4}}},
    };
    ExpectPixels(red);
    const std::vector<PixelCase> background = {
        {"dash gaps", line(dash, true), kOpaqueBlue, {{10, 25}}, {{4, 20}}},
        {"hatch gaps", hatched(0, true), kOpaqueBlue, {{20, 4}}, {}},
    };
    ExpectPixels(background);
    // A pattern brush of the four-colour bitmap repeats it pixel by pixel from the corner.
    const std::string dib = FourColourDib();
    const std::vector<std::pair<std::pair<int, int>, std::uint32_t>> tiles = {
        {{10, 10}, kOpaqueRed}, {{11, 10}, kOpaqueGreen}, {{10, 11}, kOpaqueBlue}, {{31, 21}, 0xFF000000u}};
    ExpectColours({
        {"EMF pattern", EmfFile(100, 50, 3, {EmfRecordOf(94, Bytes32({1, 0, 32, 40, 72, 16}) + dib), EmfRecord(37, {1}),
                                             EmfRecord(37, {0x80000008}), EmfRecord(43, {0, 0, 100, 50})}),
         tiles},
        {"WMF pattern", WmfFile(100, 50, 96, 2, {WmfRecordOf(0x0142, Bytes16({5, 0}) + dib), WmfRecord(0x012D, {0}),
                                                  WmfRecord(0x02FA, {5, 0, 0, 0, 0}), WmfRecord(0x012D, {1}),
                                                  WmfRecord(0x041B, {50, 100, 0, 0})}),
         tiles},
    });
}

// Run-length compressed bitmaps, 4 x 2 pixels stretched onto the whole picture (25 pixels each):
// runs, pixels as they stand, a move that skips pixels (which stay open) and the ends of rows.
TEST_F(MetaTest, CompressedBitmapsPlay) {
    // Bottom row: two blue, skip two; top row: red, green, red, green as they stand.
    const std::string rle8{"\x02\x02\x00\x02\x02\x00\x00\x00\x00\x04\x00\x01\x00\x01\x00\x00\x00\x01", 18};
    // Bottom row: red, green, red, green in one run; top row: four blue as they stand.
    const std::string rle4{"\x04\x01\x00\x00\x00\x04\x22\x22\x00\x01", 10};
    const auto picture = [](const std::string& dib) { return EmfFile(100, 50, 1, {EmfStretchDib(0, 0, 100, 50, dib)}); };
    const std::vector<ColourCase> cases = {
        {"RLE8", picture(Dib(4, 2, 8, 1, {0xFF0000, 0x00FF00, 0x0000FF}, rle8)),
         {{{12, 12}, kOpaqueRed}, {{37, 12}, kOpaqueGreen}, {{62, 12}, kOpaqueRed}, {{87, 12}, kOpaqueGreen},
          {{12, 37}, kOpaqueBlue}, {{37, 37}, kOpaqueBlue}, {{62, 37}, 0u}, {{87, 37}, 0u}}},
        {"RLE4", picture(Dib(4, 2, 4, 2, {0xFF0000, 0x00FF00, 0x0000FF}, rle4)),
         {{{12, 37}, kOpaqueRed}, {{37, 37}, kOpaqueGreen}, {{62, 37}, kOpaqueRed}, {{87, 37}, kOpaqueGreen},
          {{12, 12}, kOpaqueBlue}, {{87, 12}, kOpaqueBlue}}},
        // Runs that claim more than the bitmap holds stop at its edges.
        {"RLE8 too long", picture(Dib(4, 2, 8, 1, {0xFF0000}, std::string("\xFF\x00\x00\x00\xFF\x00\x00\x02\xFF\xFF\xFF\x00", 12))),
         {{{12, 12}, kOpaqueRed}, {{87, 37}, kOpaqueRed}}},
    };
    ExpectColours(cases);
}

// One clip may take only so many steps; clips saved and restored around each shape, as drawing
// programs write them, never pile up.
TEST_F(MetaTest, ClipStepsAreCappedWhileRestoredClipsAreNot) {
    const std::string fill = EmfRecord(39, {1, 0, 0x0000FF00, 0}) + EmfRecord(37, {1});
    std::vector<std::string> piled{fill}, restored{fill};
    for (std::size_t i = 0; i < platform::Metafile::kMaxClipSteps + 10; ++i) {
        piled.push_back(EmfRecord(29, {1, 1, 2, 2}));
        piled.push_back(EmfRecord(43, {0, 0, 10, 10}));
        for (const std::string& record : {EmfRecord(33, {}), EmfRecord(29, {1, 1, 2, 2}), EmfRecord(26, {1, 0}),
                                          EmfRecord(43, {0, 0, 10, 10}), EmfRecord(34, {-1})})
            restored.push_back(record);
    }
    platform::Metafile metafile;
    ASSERT_TRUE(metafile.Load(EmfFile(10, 10, 2, piled)));
    const std::vector<platform::MetafileShape> cut = metafile.Play(10, 10);
    EXPECT_EQ(cut.size(), platform::Metafile::kMaxClipSteps) << "the play ends at the step past the cap";
    ASSERT_TRUE(metafile.Load(EmfFile(10, 10, 2, restored)));
    const std::vector<platform::MetafileShape> whole = metafile.Play(10, 10);
    ASSERT_EQ(whole.size(), platform::Metafile::kMaxClipSteps + 10);
    EXPECT_EQ(whole.back().Clip->Depth, 2u) << "cut out, then moved";
}

// Pictures written by a real drawing program: Inkscape 1.2 (Debian's inkscape package) saved the
// SVG files beside them in tests/fixtures/metafiles with
//   inkscape NAME.svg --export-type=emf --export-filename=NAME.emf   (and the same for wmf)
// with its text and hatch preferences set to keep text as text and patterns as hatches
// (org.inkscape.output.emf.textToPath=false, org.inkscape.output.wmf.textToPath=false,
// org.inkscape.output.emf.FixPPTPatternAsHatch=true).
TEST_F(MetaTest, PicturesARealProgramWrotePlayAsDrawn) {
    // Both formats of each picture at their own size (the EMF 200 x 102, the WMF 200 x 100):
    // pixels of the shapes, and counts of a colour (mostly opaque, as on a smoothed edge) in a box
    // where only the named thing paints it.
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    struct Count {
        const char* what;
        int left, top, right, bottom;
        std::uint32_t colour;
        int least, most;
    };
    struct Case {
        const char* name;
        std::vector<Probe> pixels;
        std::vector<Count> counts;
    };
    const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u, black = 0xFF000000u;
    const std::vector<Probe> drawing = {
        {40, 25, red},     {150, 27, blue}, {12, 5, 0},        {195, 27, 0},
        // The bitmap's four pixels stretched onto 40 x 20; the dashes of the line, 10 on, 6 off.
        {20, 75, red},     {40, 75, green}, {20, 85, blue},    {40, 85, black},
        {115, 60, black},  {123, 60, 0},    {131, 60, black}};
    const std::vector<Count> drawingCounts = {{"text", 108, 70, 140, 95, 0xFF800080u, 40, 600}};
    const std::vector<Count> text = {
        {"bold words", 10, 12, 60, 42, red, 150, 1500},
        // Turned a quarter: the words run up from (150, 95) with their tops to the left.
        {"turned words", 124, 35, 152, 97, blue, 80, 1000},
        {"turned words outside", 152, 0, 200, 100, blue, 0, 0},
        {"turned words outside", 0, 0, 124, 100, blue, 0, 0},
        // Below the baseline only the underline paints.
        {"underline", 12, 81, 50, 89, 0xFF008000u, 20, 300}};
    // The hatch's crossing lines every 8 pixels, the gaps open (transparent background).
    const std::uint32_t pink = 0xFFFFC3C3u;
    const std::vector<Probe> styles = {{12, 12, 0}, {15, 12, pink}, {12, 23, pink}, {150, 50, blue}};
    const std::vector<Count> hatch = {{"hatch", 10, 10, 90, 90, pink, 1000, 2000}};
    std::vector<Probe> clipped = styles, unclipped = styles;
    clipped.push_back({105, 5, 0});  // outside the clipping circle
    unclipped.push_back({105, 5, blue});  // the WMF has no clip: the whole square
    const std::vector<Case> cases = {
        {"drawing.emf", drawing, drawingCounts}, {"drawing.wmf", drawing, drawingCounts},
        {"text.emf", {}, text},                  {"text.wmf", {}, text},
        {"styles.emf", clipped, hatch},          {"styles.wmf", unclipped, hatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            platform::ReadWholeFile(std::string(TALLISK_FIXTURE_FOLDER) + "/metafiles/" + c.name);
        ASSERT_FALSE(bytes.empty());
        TObj& part = NewMeta(bytes);
        EXPECT_EQ(part.Width, 200);
        const std::unique_ptr<TImg> image = Meta(part).GetImage();
        for (const Probe& p : c.pixels) EXPECT_EQ(At(*image, p.x, p.y), p.colour) << p.x << ", " << p.y;
        for (const Count& n : c.counts) {
            int count = 0;
            for (int y = n.top; y < n.bottom; ++y)
                for (int x = n.left; x < n.right; ++x) {
                    const std::uint32_t pixel = At(*image, x, y);
                    count += (pixel & 0xFFFFFF) == (n.colour & 0xFFFFFF) && pixel >> 24 >= 0x80;
                }
            EXPECT_GE(count, n.least) << n.what;
            EXPECT_LE(count, n.most) << n.what;
        }
    }
}

}  // namespace meta_obj_data_test
}  // namespace tallisk::test
