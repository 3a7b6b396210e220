// The engine's cache of decoded page layers: the size rule, the most-recently-used list of at most
// 12 entries, rescaling, and the flushing of changed layers into their streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BoardTestEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "common/Globals.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::ByteWriter;

// A stream of a width x height layer whose first pixel is `first` and the rest empty.
std::string OnePixelStream(std::int32_t width, std::int32_t height, std::uint8_t first) {
    // Both sides must be at least 1, since the next line writes the first byte. The cast widens
    // the product before it is multiplied.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    pixels[0] = first;
    const std::vector<std::uint8_t> code =
        EncodeLayer(pixels.data(), static_cast<std::int64_t>(pixels.size()));
    // The stream is two 32-bit sizes followed directly by the run-length code, with no length
    // field between them.
    return ByteWriter().I32(width).I32(height).Raw(std::string(code.begin(), code.end())).Bytes();
}

// Reads the page's stream and not the cache, so a test can tell what has really been written. A
// result of 0 means either that there is no layer or that its first pixel is empty.
std::uint8_t StoredFirstPixel(TObj& board, std::int32_t page) {
    std::int32_t w = 0, h = 0;
    const LayerBuffer layer = ReadDrawData(board, page, w, h);
    return layer ? layer[0] : 0;
}

// Each test starts with page 0 selected at 40 x 30, so the cache already holds one entry. Members
// are destroyed in reverse order: the engine goes before the board it is attached to, and that
// order of declaration must stay.
class LayerCacheTest : public ::testing::Test {
protected:
    LayerCacheTest() {
        engine.AttachBoard(board.get());
        engine.FineDrawing = false;
        engine.SelectPageLayer();
    }

    BoardEnv env;
    std::unique_ptr<TObj> board = BoardEnv::NewBoard(40, 30, 20);
    TQzExeDM engine;
};

TEST(LayerSizeRule, FineDrawingDoublesUpTo4096) {
    struct Case {
        std::int32_t width, height;
        bool fine;
        std::int32_t expectW, expectH;
    };
    // Twice 2048 is 4096 and still allowed. A side of 2049 would become 4098, and then neither
    // side is doubled: 640 x 2049 keeps its width of 640 as well.
    for (const Case& c : {Case{2048, 1536, true, 4096, 3072}, Case{2049, 1536, true, 2049, 1536},
                          Case{2048, 1536, false, 2048, 1536}, Case{640, 2049, true, 640, 2049}}) {
        TObj board(nullptr, "b", KindControl, 0);
        board.Width = c.width;
        board.Height = c.height;
        std::int32_t w = 0, h = 0;
        LayerSizeRule(&board, c.fine, w, h);
        EXPECT_EQ(w, c.expectW) << c.width;
        EXPECT_EQ(h, c.expectH) << c.height;
    }
    std::int32_t w = 0, h = 0;
    // Without a board the rule still gives a usable size, 100 x 100.
    LayerSizeRule(nullptr, true, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
}

TEST_F(LayerCacheTest, CurrentLayerHasTheBoardSizeAndItsFlagPlaneBehindIt) {
    EXPECT_EQ(engine.LayerWidth, 40);
    EXPECT_EQ(engine.LayerHeight, 30);
    // The offset is 1280 and not 30 * 40 = 1200: the pixel plane takes 32 rows for a height of 30.
    // Code that needs the flags has to use the offset, not width times height.
    EXPECT_EQ(engine.FlagPlaneOffset, 32 * 40);
    ASSERT_NE(engine.LayerCache, nullptr);
    EXPECT_EQ(engine.LayerCache->RefCount(), 1);
    EXPECT_EQ(engine.LayerPixels + engine.FlagPlaneOffset, engine.LayerCache->FlagPlane());
}

TEST_F(LayerCacheTest, AtMostTwelveEntriesAndTheLeastRecentlyUsedIsWrittenWhenItGoes) {
    // Page 1 is loaded first and drawn on; eleven more pages keep it in the list.
    TQzDrawDataCache* first = engine.FindOrLoadLayer(1);
    first->LayerPixels()[0] = 0xC3;
    first->Dirty = true;
    // Page 0 is older in the list than page 1, but it is the current layer and holds a reference,
    // so page 1 is the first that may go.
    for (std::int32_t page = 2; page <= 11; ++page) engine.FindOrLoadLayer(page);
    EXPECT_EQ(engine.LayerCaches.size(), 12u);  // page 0 (current) and pages 1..11
    // Marking an entry dirty writes nothing by itself; the stream is still without the pixel while
    // the entry stays in the list.
    EXPECT_EQ(StoredFirstPixel(*board, 1), 0);

    engine.FindOrLoadLayer(12);
    EXPECT_EQ(engine.LayerCaches.size(), 12u);
    EXPECT_EQ(StoredFirstPixel(*board, 1), 0xC3) << "the evicted page was written";
    for (const auto& entry : engine.LayerCaches) EXPECT_NE(entry->Page, 1);
}

TEST_F(LayerCacheTest, ReferencedEntriesStayAndTheListGrowsInstead) {
    // Eleven references here and the one on the current page 0 leave none of the 12 entries free
    // to be evicted, so page 12 becomes a thirteenth.
    for (std::int32_t page = 1; page <= 11; ++page) engine.FindOrLoadLayer(page)->AddRef();
    engine.FindOrLoadLayer(12);
    EXPECT_EQ(engine.LayerCaches.size(), 13u);
}

TEST_F(LayerCacheTest, AnEntryFetchedAgainMovesToTheFrontAndIsNotReloaded) {
    TQzDrawDataCache* entry = engine.FindOrLoadLayer(3);
    engine.FindOrLoadLayer(4);
    // Had page 3 been loaded again, its first pixel would now be 0xFF; the last check relies on
    // this difference.
    BoardEnv::WriteStream(*board, "DrawData.3", OnePixelStream(40, 30, 0xFF));
    EXPECT_EQ(engine.FindOrLoadLayer(3), entry);
    EXPECT_EQ(engine.LayerCaches.front().get(), entry);
    EXPECT_EQ(entry->LayerPixels()[0], 0) << "the stream changed behind the cache, the entry did not";
}

// The snapshot taken after selecting a page equals its layer, whether the layer was made blank by
// the selection (then nothing is copied), written before it was selected, read from its stream,
// or blank in snapshot buffers that still hold another page.
TEST_F(LayerCacheTest, TheSnapshotAfterSelectingAPageIsItsLayerWhereverTheLayerCameFrom) {
    // Takes the snapshot as a side effect, so each call also sets what the next selection is
    // compared with. The comparison covers the 1200 pixel bytes and not the flag plane.
    const auto snapshotIsLayer = [&] {
        engine.SnapshotLayer();
        return std::memcmp(engine.SnapshotPixels.get(), engine.LayerPixels, 40 * 30) == 0;
    };
    // This has to be checked before the first snapshot is taken: an empty rectangle here means the
    // blank layer already matches the zeroed buffer.
    EXPECT_TRUE(engine.SnapshotStaleRect.IsEmpty()) << "a fresh blank layer against a zero snapshot";
    EXPECT_TRUE(snapshotIsLayer());

    // The pixel is put into the cached entry without a dirty mark or a stream, so it can reach the
    // snapshot only if the selection takes this same entry.
    engine.FindOrLoadLayer(3)->LayerPixels()[7] = 0xC3;
    board->CurPage = 3;
    engine.SelectPageLayer();
    EXPECT_FALSE(engine.SnapshotStaleRect.IsEmpty());
    EXPECT_TRUE(snapshotIsLayer());
    EXPECT_EQ(engine.SnapshotPixels[7], 0xC3);

    // Page 2 is not in the cache yet, so selecting it has to read this stream.
    BoardEnv::WriteStream(*board, "DrawData.2", OnePixelStream(40, 30, 0xF0));
    board->CurPage = 2;
    engine.SelectPageLayer();
    EXPECT_TRUE(snapshotIsLayer());
    EXPECT_EQ(engine.SnapshotPixels[0], 0xF0);

    board->CurPage = 5;
    engine.SelectPageLayer();
    EXPECT_FALSE(engine.SnapshotStaleRect.IsEmpty()) << "the snapshot still holds page 2";
    EXPECT_TRUE(snapshotIsLayer());
    EXPECT_EQ(engine.SnapshotPixels[0], 0);
}

TEST_F(LayerCacheTest, SelectingAPageStoredAtAnotherSizeRescalesIt) {
    BoardEnv::WriteStream(*board, "DrawData.2", OnePixelStream(20, 15, 0xF0));
    board->CurPage = 2;
    board->PagePos = 2;
    engine.SelectPageLayer();
    EXPECT_EQ(engine.LayerWidth, 40);
    EXPECT_EQ(engine.LayerHeight, 30);
    EXPECT_EQ(engine.LayerPixels[0], 0xF0);
    // Target column 2 falls on source column 2 * 20 / 40 = 1, which is empty, so the opaque first
    // pixel must not arrive there at full strength.
    EXPECT_LT(AlphaLevel(engine.LayerPixels[2]), 3u);
}

TEST_F(LayerCacheTest, DirtyLayerIsWrittenBeforeTheBoardSizeChanges) {
    engine.LayerPixels[0] = 0xC3;
    engine.LayerDirty = true;
    engine.FineDrawing = true;
    // Fine drawing turns 40 x 30 into 80 x 60, so the selection replaces the layer of the same
    // page. Its unsaved ink has to reach the stream first, without a call to FlushLayers.
    engine.SelectPageLayer();
    EXPECT_EQ(engine.LayerWidth, 80);
    EXPECT_EQ(engine.LayerHeight, 60);
    EXPECT_EQ(StoredFirstPixel(*board, 0), 0xC3);
    EXPECT_TRUE(engine.BoardLayerChanged);
    EXPECT_FALSE(engine.LayerDirty);
}

TEST_F(LayerCacheTest, SelectingAnotherPageKeepsTheOldPagesDrawing) {
    engine.LayerPixels[5] = 0xCC;
    engine.LayerDirty = true;
    board->CurPage = 1;
    // From here LayerDirty speaks for page 1. The unsaved state of page 0 must have been kept with
    // its entry or written by now, or the flush below would miss it.
    engine.SelectPageLayer();
    engine.FlushLayers();
    std::int32_t w = 0, h = 0;
    const LayerBuffer stored = ReadDrawData(*board, 0, w, h);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[5], 0xCC);
}

TEST_F(LayerCacheTest, FlushWritesTheCurrentAndEveryDirtyEntry) {
    engine.LayerPixels[0] = 0xC1;
    engine.LayerDirty = true;
    // Unsaved ink is marked in two places: the engine's LayerDirty for the current layer and the
    // entry's own Dirty for the others. The flush has to honour both.
    TQzDrawDataCache* other = engine.FindOrLoadLayer(5);
    other->LayerPixels()[0] = 0xC2;
    other->Dirty = true;
    engine.FlushLayers();
    EXPECT_EQ(StoredFirstPixel(*board, 0), 0xC1);
    EXPECT_EQ(StoredFirstPixel(*board, 5), 0xC2);
    EXPECT_TRUE(engine.BoardLayerChanged);
    EXPECT_FALSE(other->Dirty);
}

TEST_F(LayerCacheTest, DroppingWithDiscardLosesChangesWithoutWritesThem) {
    engine.LayerPixels[0] = 0xC1;
    engine.LayerDirty = true;
    engine.DropLayerCaches(true);
    EXPECT_EQ(engine.LayerPixels, nullptr);
    EXPECT_EQ(StoredFirstPixel(*board, 0), 0);

    // Dropping the caches left LayerPixels null, so a page must be selected again before anything
    // is drawn.
    engine.SelectPageLayer();
    engine.LayerPixels[0] = 0xC1;
    engine.LayerDirty = true;
    engine.DropLayerCaches(false);
    EXPECT_EQ(StoredFirstPixel(*board, 0), 0xC1);
}

TEST_F(LayerCacheTest, ClearingEveryCachedLayerEmptiesThemInPlace) {
    engine.LayerPixels[0] = 0xC1;
    engine.LayerCache->Dirty = true;
    engine.ClearAllLayerCaches();
    // Read through LayerPixels without selecting again: the buffer is emptied where it is, and
    // pointers to it stay valid.
    EXPECT_EQ(engine.LayerPixels[0], 0);
    EXPECT_FALSE(engine.LayerCache->Dirty);
}

TEST(LayerRescale, OneOpaquePixelFallsOffTowardsItsEmptyNeighbours) {
    TQzDrawDataCache entry(nullptr, 0);
    entry.ResampleTo(2, 2);
    entry.LayerPixels()[0] = 0xF0;
    entry.ResampleTo(4, 4);
    const std::uint8_t* p = entry.LayerPixels();
    // Target index 1 lies at source 0 plus one half. Level 3 beside nothing gives 1.5, rounded to
    // 2, while blue stays 3 because an empty neighbour adds no colour. Index 5 is halfway both
    // ways: 0.75 rounds to 1. Indexes 2 and 8 fall exactly on empty source pixels.
    EXPECT_EQ(p[0], 0xF0);
    EXPECT_EQ(AlphaLevel(p[1]), 2u) << "halfway to the empty neighbour";
    EXPECT_EQ(BlueLevel(p[1]), 3u);
    EXPECT_EQ(AlphaLevel(p[5]), 1u);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[4 * 2], 0);
    // The flag plane of the resampled layer is zero.
    for (std::int64_t i = 0; i < entry.PlaneSize(); ++i) EXPECT_EQ(entry.FlagPlane()[i], 0);
}

// The plain form of the bilinear resampling: every target byte from its four source bytes.
std::vector<std::uint8_t> PlainResample(const std::vector<std::uint8_t>& source, std::int32_t width,
                                        std::int32_t height, std::int32_t newWidth, std::int32_t newHeight,
                                        bool repeatEdges) {
    // Maps a target position to a source index and a fraction in 256ths. From 9 to 30, position 4
    // gives index 36 / 30 = 1 and fraction 307.2 - 256, cut to 51. The results are compared byte
    // for byte, so a change to this arithmetic or its rounding can show up as a failure.
    const auto step = [](std::int64_t i, std::int64_t from, std::int64_t to, std::int64_t& index,
                         std::int64_t& fraction) {
        index = i * from / to;
        fraction = static_cast<std::int64_t>(static_cast<double>(i) * 256.0 * static_cast<double>(from) /
                                                 static_cast<double>(to) -
                                             256.0 * static_cast<double>(index));
        fraction = std::clamp<std::int64_t>(fraction, 0, 255);
    };
    const auto mix = [](std::uint8_t a, std::uint8_t b, std::uint8_t e, std::uint8_t f, std::int64_t fx,
                        std::int64_t fy) -> std::uint8_t {
        // This must come before the test for drawn bytes: four equal pale bytes such as 5 are kept
        // as 5, while a mix of 5 and 0 becomes 0.
        if (a == b && a == e && a == f) return a;
        if (!IsDrawn(a) && !IsDrawn(b) && !IsDrawn(e) && !IsDrawn(f)) return 0;
        const LayerSample upper = SampleLayerPair(a, b, fx, 16), lower = SampleLayerPair(e, f, fx, 16);
        // Each row counts by its opacity times its nearness, so a faint or empty row pulls the
        // colour less.
        const std::int64_t qu = upper.weight * (256 - fy), ql = lower.weight * fy, sum = qu + ql;
        // Guards the division in channel. The sum is zero when, for example, the only drawn byte
        // is in the lower row and fy is 0.
        if (sum == 0) return 0;
        const auto channel = [&](std::int64_t u, std::int64_t l) {
            // Colours were sampled at 16 times their level; adding 8 before the shift rounds to
            // the nearest, so 48 becomes 56 >> 4 = 3.
            return static_cast<std::uint32_t>((((u * qu + l * ql) / sum) + 8) >> 4);
        };
        // The sum carries the level times 65536. A level of 1.5 is 98304, which gives 384, then
        // 512 with the rounding, and so 2.
        return PackLayerPixel(static_cast<std::uint32_t>(((sum >> 8) + 128) >> 8),
                              channel(upper.blue, lower.blue), channel(upper.green, lower.green),
                              channel(upper.red, lower.red));
    };
    std::vector<std::uint8_t> out(static_cast<std::size_t>(newWidth) * newHeight, 0);
    for (std::int64_t y = 0; y < newHeight; ++y) {
        std::int64_t sy = 0, fy = 0;
        step(y, height, newHeight, sy, fy);
        const bool last = sy + 1 >= height;
        for (std::int64_t x = 0; x < newWidth; ++x) {
            std::int64_t sx = 0, fx = 0;
            step(x, width, newWidth, sx, fx);
            // The right edge repeats its own column whatever repeatEdges says; the flag governs
            // the bottom edge alone.
            const std::int64_t nx = sx + 1 < width ? sx + 1 : sx;
            const auto at = [&](std::int64_t r, std::int64_t c) { return source[r * width + c]; };
            const std::uint8_t a = at(sy, sx), b = at(sy, nx);
            // Without repeated edges the row below the last counts as empty and the bottom fades:
            // from 2 rows to 4, target row 3 lies half past source row 1, and level 3 comes out as
            // 2.
            const std::uint8_t e = last ? (repeatEdges ? a : 0) : at(sy + 1, sx);
            const std::uint8_t f = last ? (repeatEdges ? b : 0) : at(sy + 1, nx);
            out[static_cast<std::size_t>(y * newWidth + x)] = mix(a, b, e, f, fx, fy);
        }
    }
    return out;
}

// Strokes here and there on an empty layer, a patch of one pale byte below the drawn range and
// drawn bytes along the right and bottom edges: the empty stretches that are skipped meet every
// kind of neighbour.
std::vector<std::uint8_t> SparseLayer(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::vector<std::uint8_t> layer(static_cast<std::size_t>(width) * height, 0);
    // Advances the caller's seed copy and returns its upper 24 bits, so one seed yields the same
    // layer on every run. The unsigned overflow wraps and is well defined.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int s = 0; s < 6; ++s) {
        const std::int32_t y = static_cast<std::int32_t>(next() % height);
        const std::int32_t x0 = static_cast<std::int32_t>(next() % width),
                           n = 1 + static_cast<std::int32_t>(next() % 20);
        // A stroke is cut at the right edge and does not run on into the next row. Setting 0x40
        // keeps each byte at 64 or above, the drawn range.
        for (std::int32_t x = x0; x < std::min(width, x0 + n); ++x)
            layer[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(0x40 | (next() & 0xFF));
    }
    for (std::int32_t y = height / 2; y < std::min(height, height / 2 + 3); ++y)
        for (std::int32_t x = 0; x < std::min(width, 11); ++x)
            layer[static_cast<std::size_t>(y) * width + x] = 5;
    // Written last so that strokes and patch cannot cover them. In a layer one row high both lines
    // hit the same byte, and 0xC3 stays.
    layer[static_cast<std::size_t>(width) * height - 1] = 0xFF;
    layer[static_cast<std::size_t>(width) - 1] = 0xC3;
    return layer;
}

TEST(LayerRescale, EmptyStretchesAreLeftOutWithoutChangingAByte) {
    struct Case {
        std::int32_t width, height, newWidth, newHeight;
    };
    // The sizes cover exact doubling, shrinking, growing one way while shrinking the other, and a
    // change by a single pixel. With 17 x 1, each target row lies in the last source row.
    const Case cases[] = {{37, 23, 74, 46}, {64, 16, 128, 32}, {50, 40, 20, 17}, {9, 9, 30, 4},
                          {8, 5, 16, 10},   {3, 3, 7, 7},      {100, 7, 99, 8},  {17, 1, 170, 3}};
    for (const Case& c : cases) {
        for (const bool repeatEdges : {false, true}) {
            for (std::uint32_t seed = 1; seed <= 4; ++seed) {
                const std::vector<std::uint8_t> source = SparseLayer(c.width, c.height, seed);
                // Starts zeroed, so a stretch that ResampleLayer skips compares as empty.
                std::vector<std::uint8_t> out(static_cast<std::size_t>(c.newWidth) * c.newHeight, 0);
                ResampleLayer(source.data(), c.width, c.height, out.data(), c.newWidth, c.newHeight,
                              repeatEdges);
                EXPECT_EQ(out, PlainResample(source, c.width, c.height, c.newWidth, c.newHeight, repeatEdges))
                    << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight
                    << (repeatEdges ? " repeating edges" : "") << ", seed " << seed;
            }
        }
    }
}

}  // namespace
}  // namespace tallisk
