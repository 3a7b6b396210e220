// Metafile parts: WMF and EMF pictures rendered at the part's size, the palette key, mirroring,
// sizes taken on loading and the recoloured picture kept through a save.
#include <gtest/gtest.h>
#include <unistd.h>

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
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t colour;
        std::vector<std::pair<int, int>> painted, clear;
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj& part = NewMeta(c.bytes);
        for (const auto& [x, y] : c.painted) EXPECT_EQ(Pixel(part, x, y), c.colour) << x << ", " << y;
        for (const auto& [x, y] : c.clear) EXPECT_EQ(Pixel(part, x, y), 0u) << x << ", " << y;
    }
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
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int, int>> painted, clear;
    };
    const std::vector<Case> cases = {
        {"set", EmfFile(100, 50, 2, {fill, doubled, EmfRecord(43, {0, 0, 20, 10})}), {{12, 7}, {48, 23}},
         {{5, 3}, {55, 28}}},
        {"moved first, then doubled",
         EmfFile(100, 50, 2, {fill, doubled, EmfRecord(36, {f(1), f(0), f(0), f(1), f(5), f(0), 2}),
                              EmfRecord(43, {0, 0, 20, 10})}),
         {{22, 7}, {58, 23}}, {{15, 20}}},
        {"back to identity",
         EmfFile(100, 50, 2, {fill, doubled, EmfRecord(36, {f(1), f(0), f(0), f(1), f(0), f(0), 1}),
                              EmfRecord(43, {0, 0, 20, 10})}),
         {{10, 5}}, {{30, 20}}},
        {"turned ellipse",
         EmfFile(100, 50, 2, {fill, EmfRecord(35, {f(0), f(1), f(-1), f(0), f(75), f(0)}),
                              EmfRecord(42, {0, 0, 40, 10})}),
         {{70, 20}, {70, 35}}, {{70, 45}, {30, 5}, {66, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj& part = NewMeta(c.bytes);
        for (const auto& [x, y] : c.painted) EXPECT_EQ(Pixel(part, x, y), 0xFF00FF00u) << x << ", " << y;
        for (const auto& [x, y] : c.clear) EXPECT_EQ(Pixel(part, x, y), 0u) << x << ", " << y;
    }
}


// Paths: the lines between BeginPath and EndPath draw nothing themselves; filling joins them into
// one figure, stroking draws them, and a path never filled or stroked leaves no trace.
TEST_F(MetaTest, PathsDrawOnlyWhenFilledOrStroked) {
    const std::string tools = EmfRecord(38, {1, 0, 3, 0, 0x000000FF}) + EmfRecord(39, {2, 0, 0x0000FF00, 0}) +
                              EmfRecord(37, {1}) + EmfRecord(37, {2});
    const std::string triangle = EmfRecord(59, {}) + EmfRecord(27, {10, 5}) + EmfRecord(54, {90, 5}) +
                                 EmfRecord(54, {50, 45}) + EmfRecord(61, {}) + EmfRecord(60, {});
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj& part = NewMeta(c.bytes);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(Pixel(part, at.first, at.second), colour) << at.first << ", " << at.second;
    }
}


// Clipping keeps shapes inside the clip rectangle or path; SaveDC and RestoreDC bring back the
// clip that was in force, and a region reset opens the whole picture again.
TEST_F(MetaTest, ClipsKeepShapesInsideThemUntilRestored) {
    const std::string fill = EmfRecord(39, {1, 0, 0x0000FF00, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008});
    const std::string whole = EmfRecord(43, {0, 0, 100, 50});
    const std::string clipRect = EmfRecord(30, {20, 10, 60, 40});
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int, int>> painted, clear;
    };
    const std::vector<Case> cases = {
        {"rectangle", EmfFile(100, 50, 2, {fill, clipRect, whole}), {{30, 20}, {58, 38}}, {{10, 5}, {70, 45}}},
        {"narrowed twice", EmfFile(100, 50, 2, {fill, clipRect, EmfRecord(30, {40, 0, 100, 50}), whole}),
         {{50, 20}}, {{30, 20}, {70, 20}}},
        {"restored", EmfFile(100, 50, 2, {fill, EmfRecord(33, {}), clipRect, EmfRecord(34, {-1}), whole}),
         {{10, 5}, {70, 45}}, {}},
        {"reset", EmfFile(100, 50, 2, {fill, clipRect, EmfRecord(75, {0, 5}), whole}), {{10, 5}}, {}},
        {"path", EmfFile(100, 50, 2, {fill, EmfRecord(59, {}), EmfRecord(27, {10, 5}), EmfRecord(54, {90, 5}),
                                      EmfRecord(54, {50, 45}), EmfRecord(61, {}), EmfRecord(60, {}),
                                      EmfRecord(67, {5}), whole}),
         {{50, 20}}, {{15, 35}, {85, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj& part = NewMeta(c.bytes);
        for (const auto& [x, y] : c.painted) EXPECT_EQ(Pixel(part, x, y), 0xFF00FF00u) << x << ", " << y;
        for (const auto& [x, y] : c.clear) EXPECT_EQ(Pixel(part, x, y), 0u) << x << ", " << y;
    }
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
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObj& part = NewMeta(c.bytes);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(Pixel(part, at.first, at.second), colour) << at.first << ", " << at.second;
    }
}

}  // namespace meta_obj_data_test
}  // namespace tallisk::test
