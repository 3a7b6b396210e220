/*
 * Pins down how a TEffect is stored in a stream and what it does to the pixels of a TImg. The
 * record tests build bytes by hand with ByteWriter, put them in a scratch stream, rewind it and
 * construct a TEffect from it, or compare the output of Write with such bytes. The image tests
 * paint a tiny picture, switch on one or more effects, call Apply and compare exact 32-bit pixels,
 * alpha in the top byte. Expected values are worked out by hand, so a change in rounding, clamping
 * or step order shows up as a failed pixel. HeadBytes and ExpectHeadFields form a pair shared by
 * the record tests and have to change together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "ScratchStreams.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

using test::ByteWriter;
using test::ScratchStreams;

// Fills the picture row by row, so the pixel at (x, y) comes from entry y * w + x of the list. The
// list must hold at least w * h entries, as the loop indexes it without a check.
TImg Picture(int w, int h, const std::vector<std::uint32_t>& pixels) {
    TImg img(IntRect{0, 0, w, h});
    for (int i = 0; i < w * h; ++i) img.Pixels[i] = pixels[static_cast<std::size_t>(i)];
    return img;
}

// Copies the whole buffer into a vector, relying on rows that follow each other without padding. A
// copy taken before Apply therefore keeps the old pixels for a later comparison.
std::vector<std::uint32_t> PixelsOf(const TImg& img) {
    return std::vector<std::uint32_t>(img.Pixels.get(), img.Pixels.get() + img.Width * img.Height);
}

// A w x h transparent picture with one pixel set.
TImg Dot(int w, int h, int x, int y, std::uint32_t value) {
    TImg img(IntRect{0, 0, w, h});
    // Only this pixel is written. The tests expect 0 everywhere an effect does not reach, so they
    // depend on a new TImg starting out fully transparent.
    img.Row(y)[x] = value;
    return img;
}

// Fixture for the tests that work on pictures. GoogleTest builds a fresh one for each test, so the
// headless UI exists before the test body creates its first TImg and goes away after the body has
// ended. The EffectRecord tests do without it.
class EffectImageTest : public ::testing::Test {
protected:
    platform::HeadlessUi ui;
};

// ---- the "!Effect" record ------------------------------------------------------------------

// The 67-byte head with every field set apart from its default.
ByteWriter HeadBytes(std::int32_t tag) {
    // Fields are packed with no alignment: a 4-byte tag, then flags of one byte and integers of
    // four. That makes 15 integers and 7 flags, 15 x 4 + 7 = 67 bytes. Inserting or reordering a
    // field here shifts each offset the other tests use, such as the cut at 35 and the parameters
    // at 67 + 16.
    ByteWriter b;
    b.I32(tag).U8(1).I32(30).I32(7).I32(-5).I32(6).I32(200).U8(1).I32(0x123456);
    b.U8(1).I32(3).I32(2).I32(-40).I32(1).U8(1).I32(0xABCDEF).U8(1);
    b.U8(1).I32(5).I32(-2).U8(1).I32(3);
    return b;
}

// Checks the values HeadBytes stores, apart from the tag, which differs between callers. Nearly
// all numbers differ from each other, so a field read from its neighbour's place is noticed.
void ExpectHeadFields(const TEffect& e) {
    EXPECT_TRUE(e.Shadow);
    EXPECT_EQ(e.ShadowAngle, 30);
    EXPECT_EQ(e.ShadowLen, 7);
    EXPECT_EQ(e.Reserved1, -5);
    EXPECT_EQ(e.Reserved2, 6);
    EXPECT_EQ(e.ShadowDrawRate, 200);
    EXPECT_TRUE(e.ShadowColorOn);
    EXPECT_EQ(e.ShadowColor, 0x123456);
    EXPECT_TRUE(e.Frame);
    EXPECT_EQ(e.FrameOutWidth, 3);
    EXPECT_EQ(e.FrameInWidth, 2);
    EXPECT_EQ(e.FrameLight, -40);
    EXPECT_EQ(e.FrameShade, 1);
    EXPECT_TRUE(e.FrameColorOn);
    EXPECT_EQ(e.FrameColor, 0xABCDEF);
    EXPECT_TRUE(e.JustFrame);
    EXPECT_TRUE(e.Shade);
    EXPECT_EQ(e.ShadeR, 5);
    EXPECT_EQ(e.ShadeRate, -2);
    EXPECT_TRUE(e.ChangeColor);
    EXPECT_EQ(e.ColorType, 3);
}

// Checks the helper itself rather than TEffect. The two probed flags sit after runs of integers: 4
// + 1 + 5 x 4 = 25 for the first. If the helper drifted, the other record tests would compare
// against a wrong layout.
TEST(EffectRecord, HeadIs67BytesAtTheStoredOffsets) {
    const ByteWriter head = HeadBytes(4244);
    ASSERT_EQ(head.Size(), 67u);
    EXPECT_EQ(static_cast<unsigned char>(head.Bytes()[25]), 1);  // ShadowColorOn
    EXPECT_EQ(static_cast<unsigned char>(head.Bytes()[52]), 1);  // JustFrame
}

// Covers the complete layout for tag 4244: head, four texts, four doubles, four texts, the
// transform flag and kind, four texts, four doubles, two texts, then the tail. Because the bytes
// do not come from Write, an error made the same way in reading and writing cannot cancel itself
// out.
TEST(EffectRecord, ReadsHandWrittenCurrentRecord) {
    ScratchStreams streams;
    auto stream = streams.Open("a!Effect");
    ByteWriter b = HeadBytes(4244);
    // Only some text slots are filled, each with its own number, so that a text landing in the
    // wrong slot is seen.
    b.Str("t1").Str("").Str("t3").Str("");
    b.F64(-12.5).F64(150).F64(0.25).F64(-255);
    b.Str("").Str("").Str("t7").Str("");
    b.U8(1).I32(2);
    b.Str("").Str("").Str("").Str("t12");
    b.F64(1.5).F64(2.5).F64(3.5).F64(100);
    b.Str("t13").Str("t14");
    b.U8(1).U8(1).I32(2).I32(0x111111).I32(0x222222);  // written only: not read back
    ScratchStreams::Put(*stream, b.Bytes());
    stream->Seek(0);

    const TEffect e(stream.get());
    EXPECT_EQ(e.Tag, 4244);
    EXPECT_EQ(e.Scale, 1);
    ExpectHeadFields(e);
    EXPECT_EQ(e.ReservedText1, "t1");
    EXPECT_EQ(e.ReservedText3, "t3");
    EXPECT_EQ(e.ReservedText7, "t7");
    EXPECT_EQ(e.ReservedText12, "t12");
    EXPECT_EQ(e.ReservedText13, "t13");
    EXPECT_EQ(e.ReservedText14, "t14");
    EXPECT_EQ(e.ColorParam1, -12.5);
    EXPECT_EQ(e.ColorParam2, 150);
    EXPECT_EQ(e.ColorParam3, 0.25);
    EXPECT_EQ(e.ColorParam4, -255);
    EXPECT_TRUE(e.Trans);
    EXPECT_EQ(e.TransType, 2);
    EXPECT_EQ(e.TransParam1, 1.5);
    EXPECT_EQ(e.TransParam4, 100);
    // The stream held 1 for both flags and a list of two colours, yet the object keeps 0, 0 and no
    // list. Reading must not start to pick up this tail without the round-trip test being changed
    // as well.
    EXPECT_EQ(e.ReservedFlag1, 0);
    EXPECT_EQ(e.ReservedFlag2, 0);
    EXPECT_FALSE(e.ColorList.has_value());
}

// Checks writing alone, byte for byte, against a record put together by hand. Fields that are not
// set here must come out as empty texts and zero parameters.
TEST(EffectRecord, WriteProducesTheStoredBytes) {
    ScratchStreams streams;
    auto stream = streams.Open("a!Effect");
    TEffect e;
    e.Tag = 0;
    e.Scale = 3;  // never stored
    e.Shadow = true;
    e.ShadowAngle = 30;
    e.ShadowLen = 7;
    e.Reserved1 = -5;
    e.Reserved2 = 6;
    e.ShadowDrawRate = 200;
    e.ShadowColorOn = true;
    e.ShadowColor = 0x123456;
    e.Frame = true;
    e.FrameOutWidth = 3;
    e.FrameInWidth = 2;
    e.FrameLight = -40;
    e.FrameShade = 1;
    e.FrameColorOn = true;
    e.FrameColor = 0xABCDEF;
    e.JustFrame = true;
    e.Shade = true;
    e.ShadeR = 5;
    e.ShadeRate = -2;
    e.ChangeColor = true;
    e.ColorType = 3;
    e.ReservedText2 = "r2";
    e.ColorParam1 = 50;
    e.ColorParam2 = -10;
    e.ReservedText8 = "r8";
    e.Trans = true;
    e.TransType = 1;
    e.TransParam3 = 0.5;
    e.ReservedText14 = "r14";
    e.ReservedFlag1 = 1;
    e.ColorList = std::vector<std::int32_t>{0xFF0000, 0x00FF00, 0x0000FF};
    e.Write(*stream);

    // The expected tag is 4244 although the object's tag was 0: Write stores the current tag
    // whatever the object held. Scale has no place in these bytes, so the 3 set above leaves no
    // trace.
    ByteWriter b = HeadBytes(4244);
    b.Str("").Str("r2").Str("").Str("");
    b.F64(50).F64(-10).F64(0).F64(0);
    b.Str("").Str("").Str("").Str("r8");
    b.U8(1).I32(1);
    b.Str("").Str("").Str("").Str("");
    b.F64(0).F64(0).F64(0.5).F64(0);
    b.Str("").Str("r14");
    b.U8(1).U8(0).I32(3).I32(0xFF0000).I32(0x00FF00).I32(0x0000FF);
    // Both sides are turned into hex so that a mismatch in binary data can be read in the failure
    // message.
    EXPECT_EQ(test::Hex(ScratchStreams::Contents(*stream)), test::Hex(b.Bytes()));
    // Write also changes the object: its tag is brought up to the one stored.
    EXPECT_EQ(e.Tag, 4244);

    // Without a colour list the count is 0.
    auto plain = streams.Open("b!Effect");
    TEffect defaults;
    defaults.Write(*plain);
    const std::string bytes = ScratchStreams::Contents(*plain);
    // The tail without colours is two flag bytes and a 4-byte count, 6 bytes in all. The size
    // check comes first because the subtraction is unsigned and would wrap on a shorter string.
    ASSERT_GE(bytes.size(), 6u);
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero byte and be empty.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\0\0\0\0\0\0", 6));
}

TEST(EffectRecord, RoundTripKeepsEverySettingButTheWrittenOnlyTail) {
    ScratchStreams streams;
    auto stream = streams.Open("a!Effect");
    TEffect e;
    e.Shadow = e.ShadowColorOn = e.Frame = e.FrameColorOn = e.JustFrame = e.Shade = e.ChangeColor = e.Trans =
        true;
    e.ShadowAngle = -90;
    e.ShadowLen = 11;
    e.Reserved1 = 1;
    e.Reserved2 = 2;
    e.ShadowDrawRate = 17;
    e.ShadowColor = 0x010203;
    e.FrameOutWidth = 9;
    e.FrameInWidth = 8;
    e.FrameLight = 70;
    e.FrameShade = 3;
    e.FrameColor = 0x040506;
    e.ShadeR = 4;
    e.ShadeRate = 6;
    e.ColorType = 4;
    e.TransType = 2;
    e.ColorParam1 = 1.25;
    e.ColorParam2 = 2.5;
    e.ColorParam3 = 3.75;
    e.ColorParam4 = 5;
    e.TransParam1 = -1;
    e.TransParam2 = -2;
    e.TransParam3 = -3;
    e.TransParam4 = -4;
    // The pointers list the texts in order, so one loop can fill all 14 and another can compare
    // them. The number appended to each text tells the slots apart, and the Japanese characters
    // show that text outside ASCII survives storage.
    std::string* texts[] = {&e.ReservedText1,  &e.ReservedText2,  &e.ReservedText3,  &e.ReservedText4,
                            &e.ReservedText5,  &e.ReservedText6,  &e.ReservedText7,  &e.ReservedText8,
                            &e.ReservedText9,  &e.ReservedText10, &e.ReservedText11, &e.ReservedText12,
                            &e.ReservedText13, &e.ReservedText14};
    for (int i = 0; i < 14; ++i) *texts[i] = "テキスト" + std::to_string(i + 1);
    e.ReservedFlag1 = 1;
    e.ReservedFlag2 = 1;
    // Flags and list are set on purpose, so that their absence after reading proves they were
    // dropped and not merely never given.
    e.ColorList = std::vector<std::int32_t>{7};
    e.Write(*stream);
    stream->Seek(0);

    const TEffect r(stream.get());
    EXPECT_EQ(r.Tag, 4244);
    EXPECT_TRUE(r.Shadow && r.ShadowColorOn && r.Frame && r.FrameColorOn && r.JustFrame && r.Shade &&
                r.ChangeColor && r.Trans);
    EXPECT_EQ(r.ShadowAngle, -90);
    EXPECT_EQ(r.ShadowLen, 11);
    EXPECT_EQ(r.Reserved1, 1);
    EXPECT_EQ(r.Reserved2, 2);
    EXPECT_EQ(r.ShadowDrawRate, 17);
    EXPECT_EQ(r.ShadowColor, 0x010203);
    EXPECT_EQ(r.FrameOutWidth, 9);
    EXPECT_EQ(r.FrameInWidth, 8);
    EXPECT_EQ(r.FrameLight, 70);
    EXPECT_EQ(r.FrameShade, 3);
    EXPECT_EQ(r.FrameColor, 0x040506);
    EXPECT_EQ(r.ShadeR, 4);
    EXPECT_EQ(r.ShadeRate, 6);
    EXPECT_EQ(r.ColorType, 4);
    EXPECT_EQ(r.TransType, 2);
    EXPECT_EQ(r.ColorParam1, 1.25);
    EXPECT_EQ(r.ColorParam2, 2.5);
    EXPECT_EQ(r.ColorParam3, 3.75);
    EXPECT_EQ(r.ColorParam4, 5);
    EXPECT_EQ(r.TransParam1, -1);
    EXPECT_EQ(r.TransParam2, -2);
    EXPECT_EQ(r.TransParam3, -3);
    EXPECT_EQ(r.TransParam4, -4);
    const std::string* read[] = {&r.ReservedText1,  &r.ReservedText2,  &r.ReservedText3,  &r.ReservedText4,
                                 &r.ReservedText5,  &r.ReservedText6,  &r.ReservedText7,  &r.ReservedText8,
                                 &r.ReservedText9,  &r.ReservedText10, &r.ReservedText11, &r.ReservedText12,
                                 &r.ReservedText13, &r.ReservedText14};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(*read[i], *texts[i]);
    EXPECT_EQ(r.ReservedFlag1, 0);
    EXPECT_EQ(r.ReservedFlag2, 0);
    EXPECT_FALSE(r.ColorList.has_value());
}

// With tags 458 and 990621 the eight parameters take 4 bytes each instead of 8, so the tag decides
// how far each later field lies from the start. Reading keeps the old tag in the object; only
// Write moves the record to 4244 and widens the parameters.
TEST(EffectRecord, OlderTagsHoldInt32ParametersAndAreRewrittenWithDoubles) {
    for (const std::int32_t tag : {458, 990621}) {
        SCOPED_TRACE(tag);
        ScratchStreams streams;
        auto stream = streams.Open("a!Effect");
        ByteWriter b = HeadBytes(tag);
        b.Str("").Str("").Str("").Str("");
        b.I32(10).I32(-20).I32(30).I32(-40);
        b.Str("").Str("").Str("").Str("");
        b.U8(1).I32(1);
        b.Str("").Str("").Str("").Str("");
        b.I32(5).I32(6).I32(7).I32(8);
        b.Str("").Str("");
        ScratchStreams::Put(*stream, b.Bytes());
        stream->Seek(0);

        TEffect e(stream.get());
        EXPECT_EQ(e.Tag, tag);
        ExpectHeadFields(e);
        EXPECT_EQ(e.ColorParam1, 10);
        // Negative values check that the sign survives the step from a 32-bit integer to a double.
        EXPECT_EQ(e.ColorParam2, -20);
        EXPECT_EQ(e.ColorParam3, 30);
        EXPECT_EQ(e.ColorParam4, -40);
        EXPECT_TRUE(e.Trans);
        EXPECT_EQ(e.TransType, 1);
        EXPECT_EQ(e.TransParam1, 5);
        EXPECT_EQ(e.TransParam4, 8);

        auto again = streams.Open("b!Effect");
        e.Write(*again);
        const std::string bytes = ScratchStreams::Contents(*again);
        ByteWriter expected;
        expected.I32(4244);
        EXPECT_EQ(bytes.substr(0, 4), expected.Bytes());
        ByteWriter params;
        // Each empty text is stored as a bare 4-byte length, which gives the 16 added to the head.
        // The doubles thus start at byte 83 and cover 4 x 8 = 32 bytes.
        params.F64(10).F64(-20).F64(30).F64(-40);
        // The head, then four empty strings, then the doubles.
        EXPECT_EQ(test::Hex(bytes.substr(67 + 16, 32)), test::Hex(params.Bytes()));
    }
}

TEST(EffectRecord, NoStreamEmptyStreamOrUnknownTagGiveTheDefaults) {
    ScratchStreams streams;
    auto empty = streams.Open("empty!Effect");
    auto unknown = streams.Open("unknown!Effect");
    // 4245 is one above the current tag. The head behind it holds an angle of 30 and set flags, so
    // finding 45 and cleared flags below shows that nothing after an unknown tag is used. The tag
    // itself is still kept.
    ByteWriter b = HeadBytes(4245);
    ScratchStreams::Put(*unknown, b.Bytes());
    unknown->Seek(0);

    const TEffect none(nullptr);
    const TEffect fromEmpty(empty.get());
    const TEffect fromUnknown(unknown.get());
    EXPECT_EQ(none.Tag, 0);
    EXPECT_EQ(fromEmpty.Tag, 0);
    EXPECT_EQ(fromUnknown.Tag, 4245);
    for (const TEffect* e : {&none, &fromEmpty, &fromUnknown}) {
        EXPECT_FALSE(e->Shadow);
        EXPECT_EQ(e->ShadowAngle, 45);
        EXPECT_EQ(e->ShadowLen, 4);
        EXPECT_EQ(e->ShadowDrawRate, 128);
        EXPECT_EQ(e->FrameOutWidth, 2);
        EXPECT_EQ(e->FrameInWidth, 0);
        EXPECT_EQ(e->ShadeR, 1);
        EXPECT_EQ(e->ShadeRate, 10);
        EXPECT_FALSE(e->Frame || e->Shade || e->ChangeColor || e->Trans);
        EXPECT_EQ(e->Scale, 1);
    }
}

// Once a known tag has been read, the fields are taken from the stream one after the other, and
// those past its end become zero, false or empty. This differs from an unknown tag or an empty
// stream, where the defaults stay in place.
TEST(EffectRecord, ShortOrDamagedStreamsLeaveZerosForTheMissingFields) {
    ScratchStreams streams;
    auto stream = streams.Open("a!Effect");
    // Cut inside the head: FrameOutWidth is the last whole field.
    ScratchStreams::Put(*stream, HeadBytes(4244).Bytes().substr(0, 35));
    stream->Seek(0);
    const TEffect cut(stream.get());
    EXPECT_EQ(cut.FrameOutWidth, 3);
    EXPECT_EQ(cut.FrameInWidth, 0);
    EXPECT_EQ(cut.ShadeR, 0);  // zero, not the default 1
    EXPECT_EQ(cut.ShadeRate, 0);
    EXPECT_FALSE(cut.Shade);

    // A string that claims more bytes than are left.
    ByteWriter b = HeadBytes(4244);
    // The length claims 524287 bytes but only three follow. The text gets those three, and with
    // the stream used up everything after it reads as zero or empty.
    b.I32(0x7FFFF).Raw("abc");
    ScratchStreams::Put(*stream, b.Bytes());
    stream->Seek(0);
    const TEffect damaged(stream.get());
    ExpectHeadFields(damaged);
    EXPECT_EQ(damaged.ReservedText1, "abc");
    EXPECT_EQ(damaged.ColorParam1, 0);
    EXPECT_FALSE(damaged.Trans);
    EXPECT_TRUE(damaged.ReservedText14.empty());
}

// Tag and Scale belong to the object and not to its settings, so neither Assign nor SetDefaults
// may touch them. The colour list is part of the settings: Assign copies it and SetDefaults
// removes it, although reading a stream never fills it.
TEST(EffectRecord, AssignCopiesSettingsButNotTagOrScale) {
    TEffect from;
    from.Tag = 4244;
    from.Scale = 3;
    from.Frame = true;
    from.FrameColor = 0x123456;
    from.ColorParam3 = 7.5;
    from.ReservedText9 = "x";
    from.ColorList = std::vector<std::int32_t>{1, 2};
    TEffect to;
    to.Tag = 458;
    to.Scale = 2;
    to.Assign(from);
    EXPECT_EQ(to.Tag, 458);
    EXPECT_EQ(to.Scale, 2);
    EXPECT_TRUE(to.Frame);
    EXPECT_EQ(to.FrameColor, 0x123456);
    EXPECT_EQ(to.ColorParam3, 7.5);
    EXPECT_EQ(to.ReservedText9, "x");
    ASSERT_TRUE(to.ColorList.has_value());
    EXPECT_EQ(*to.ColorList, (std::vector<std::int32_t>{1, 2}));

    to.SetDefaults();
    EXPECT_EQ(to.Tag, 458);
    EXPECT_EQ(to.Scale, 2);
    EXPECT_FALSE(to.Frame);
    EXPECT_TRUE(to.ReservedText9.empty());
    EXPECT_FALSE(to.ColorList.has_value());
}

// ---- shadow ---------------------------------------------------------------------------------

TEST_F(EffectImageTest, DefaultShadowFallsThreePixelsRightAndDownAtHalfAlpha) {
    TImg img = Dot(8, 8, 1, 1, 0xFFFF0000);
    img.Row(2)[3] = 0x66000080;  // a weaker pixel casts a weaker shadow: 102 x 128 / 255 = 51
    img.Row(3)[6] = 0xFF00FF00;  // its shadow would land at (9, 6), outside: nothing wraps
    TEffect e;
    e.Shadow = true;
    e.Apply(img);
    // Indexes are y * 8 + x. A shadow written at (9, 6) without a range check would end up at
    // index 57, which is (1, 7), and the zero expected there would expose it.
    std::vector<std::uint32_t> expected(64, 0);
    expected[1 * 8 + 1] = 0xFFFF0000;
    expected[4 * 8 + 4] = 0x80FF0000;
    expected[2 * 8 + 3] = 0x66000080;
    expected[5 * 8 + 6] = 0x33000080;
    expected[3 * 8 + 6] = 0xFF00FF00;
    EXPECT_EQ(PixelsOf(img), expected);
}

// The rate of 255 makes the shadow as opaque as its pixel. Were it painted on top, (4, 4) would
// turn green. The check at (5, 5) makes sure a shadow beyond the corner is dropped and not pushed
// back to the edge.
TEST_F(EffectImageTest, ShadowLiesUnderThePicture) {
    TImg img = Dot(6, 6, 1, 1, 0xFFFF0000);
    img.Row(4)[4] = 0xFF0000FF;  // the shadow of (1, 1) lands here, under the blue pixel
    TEffect e;
    e.Shadow = true;
    e.ShadowColorOn = true;
    e.ShadowColor = 0x00FF00;
    e.ShadowDrawRate = 255;
    e.Apply(img);
    EXPECT_EQ(img.Row(4)[4], 0xFF0000FFu);
    EXPECT_EQ(img.Row(1)[1], 0xFFFF0000u);
    EXPECT_EQ(img.Row(5)[5], 0u);  // the blue pixel's own shadow would be at (7, 7)
}

// The pixel at x = 6 casts to 6 - 4 = 2, while the one at x = 1 would cast to -3 and leaves
// nothing behind. The picture is one row high, so any vertical drift at 180 degrees would lose the
// shadow.
TEST_F(EffectImageTest, ShadowAt180DegreesFallsFourPixelsLeftAndIsCutAtTheEdge) {
    TImg img(IntRect{0, 0, 8, 1});
    img.Row(0)[1] = 0xFF00FF00;  // its shadow would lie at -3
    img.Row(0)[6] = 0xFF0000FF;
    TEffect e;
    e.Shadow = true;
    e.ShadowAngle = 180;
    e.ShadowColorOn = true;
    e.ShadowColor = 0x7F7F7F;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0, 0xFF00FF00, 0x807F7F7F, 0, 0, 0, 0xFF0000FF, 0}));
}

// ---- frame ----------------------------------------------------------------------------------

TEST_F(EffectImageTest, DefaultFrameIsADiscOfRadiusThreeAroundAnOpaquePixel) {
    TImg img = Dot(7, 7, 3, 3, 0xFFFF0000);
    TEffect e;
    e.Frame = true;
    e.FrameColorOn = true;
    e.FrameColor = 0x0000FF;
    e.Apply(img);
    // Rout = (2 + 1) x 1 = 3, no fading: every transparent pixel with d² <= 9 gets the frame colour
    // at the opaque pixel's alpha; the pixel itself, fully opaque, keeps its colour.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const int d2 = (x - 3) * (x - 3) + (y - 3) * (y - 3);
            const std::uint32_t expected = d2 == 0 ? 0xFFFF0000 : d2 <= 9 ? 0xFF0000FF : 0;
            EXPECT_EQ(img.Row(y)[x], expected);
        }
    }
}

// No frame colour is switched on, so the band takes the red of the pixel it surrounds. Up to
// distance 2 it has full alpha, then the weight falls in a straight line to 0 at distance 3.
TEST_F(EffectImageTest, FrameShadeFadesTheOuterBand) {
    TImg img = Dot(7, 7, 3, 3, 0xFFFF0000);
    TEffect e;
    e.Frame = true;
    e.FrameShade = 1;  // FadeOut = 2
    e.Apply(img);
    EXPECT_EQ(img.Row(3)[1], 0xFFFF0000u);  // d = 2: not beyond FadeOut
    EXPECT_EQ(img.Row(1)[1], 0x2BFF0000u);  // d = √8: trunc(255 x (3 - 2.828)) = 43
    EXPECT_EQ(img.Row(3)[0], 0u);           // d = 3: weight 0
    EXPECT_EQ(img.Row(3)[3], 0xFFFF0000u);  // FadeIn = 0: the inner band is fully faded
}

// The light is added to or taken from each channel according to the side on which the opaque pixel
// lies: 128 + 50 = 178 is 0xB2 and 128 - 50 = 78 is 0x4E. Offsets are given as (row, column). The
// pixels tested lie straight along one axis at the full radius, where the light acts in full.
TEST_F(EffectImageTest, FrameReliefBrightensTowardsThePositiveSide) {
    TImg img = Dot(7, 7, 3, 3, 0xFFFF0000);
    TEffect e;
    e.Frame = true;
    e.FrameColorOn = true;
    e.FrameColor = 0x808080;
    e.FrameLight = 50;
    e.Apply(img);
    EXPECT_EQ(img.Row(0)[3], 0xFFB2B2B2u);  // opaque pixel below: offset (3, 0), brightness 128 + 50
    EXPECT_EQ(img.Row(6)[3], 0xFF4E4E4Eu);  // above: offset (-3, 0), 128 - 50
    EXPECT_EQ(img.Row(3)[6], 0xFF4E4E4Eu);  // to the left: offset (0, -3)
}

TEST_F(EffectImageTest, FrameMixesASemiTransparentEdgeWithTheFrameColour) {
    TImg img = Picture(3, 1, {0, 0x80FF0000, 0});
    TEffect e;
    e.Frame = true;
    e.FrameColorOn = true;
    e.FrameColor = 0x0000FF;
    e.Apply(img);
    // Inside: (blue x 127 + red x 128) / 255 per channel at alpha 255; outside: blue at alpha 128.
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0x800000FF, 0xFF80007F, 0x800000FF}));
}

// Only x = 1 touches a transparent pixel. The opaque pixel at x = 3 lies at the border of the
// picture and stays red, so the outside of the picture does not count as transparent here. With an
// outer width of 0, x = 0 stays empty.
TEST_F(EffectImageTest, InnerFrameOnlyTakesThePixelsNextToTransparentOnes) {
    TImg img = Picture(4, 1, {0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    TEffect e;
    e.Frame = true;
    e.FrameOutWidth = 0;
    e.FrameInWidth = 1;
    e.FrameColorOn = true;
    e.FrameColor = 0x00FF00;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000}));
}

TEST_F(EffectImageTest, FrameWithoutWidthsChangesNothing) {
    TImg img = Picture(3, 2, {0, 0x80FF0000, 0, 0xFF00FF00, 0, 0x20000010});
    const std::vector<std::uint32_t> before = PixelsOf(img);
    TEffect e;
    e.Frame = true;
    e.FrameOutWidth = 0;
    e.FrameInWidth = 0;
    e.FrameColorOn = true;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), before);
}

// The square covers 2 to 6 on both axes, since the right and bottom of the rectangle are
// exclusive. Its outer ring of 16 pixels turns green and the 3 x 3 middle is erased, where an
// ordinary inner frame would have left it red.
TEST_F(EffectImageTest, JustFrameLeavesOnlyTheBand) {
    TImg img(IntRect{0, 0, 9, 9});
    img.FillRect(IntRect{2, 2, 7, 7}, 0xFFFF0000);
    TEffect e;
    e.Frame = true;
    e.FrameOutWidth = 0;
    e.FrameInWidth = 1;
    e.FrameColorOn = true;
    e.FrameColor = 0x00FF00;
    e.JustFrame = true;
    e.Apply(img);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inside = x >= 2 && x < 7 && y >= 2 && y < 7;
            const bool edge = inside && (x == 2 || x == 6 || y == 2 || y == 6);
            EXPECT_EQ(img.Row(y)[x], edge ? 0xFF00FF00u : 0u);
        }
    }
}

// ---- blur -----------------------------------------------------------------------------------

TEST_F(EffectImageTest, BlurOfRadiusOneAveragesLeftUpAndSelf) {
    // Kernel offsets -1..0: weights 255 at (-1, 0), (0, -1) and the centre; sum 765.
    TImg img = Picture(2, 2, {0xFF030609, 0xFF0C0F12, 0xFF151821, 0});
    TEffect e;
    e.Shade = true;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0x55010203, 0xAA050709, 0xAA080A0E, 0xAA0B0D11}));
}

// The weights and their sum are both negative, so the quotient is positive. Alone, the top left
// value 100 gives 100 x 1020 / 510 = 200; one neighbour lowers it to 150 and two bring it back to
// 100. Alpha would pass 255 in the same way and is clamped.
TEST_F(EffectImageTest, NegativeRateSharpens) {
    // Weights 255, 255 and -1020, sum -510.
    TImg img = Picture(2, 2, {0xFF646464, 0xFF646464, 0xFF646464, 0xFF646464});
    TEffect e;
    e.Shade = true;
    e.ShadeRate = -1;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0xFFC8C8C8, 0xFF969696, 0xFF969696, 0xFF646464}));
}

TEST_F(EffectImageTest, BlurRadiusZeroChangesNothingAndRadiusIsCappedAt160) {
    const std::vector<std::uint32_t> source = {0xFF102030, 0x80FFFFFF, 0, 0xFF000000, 0x40FF0000, 0xFF00FF00};
    TImg img = Picture(3, 2, source);
    TEffect e;
    e.Shade = true;
    e.ShadeR = 0;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), source);

    TImg capped = Picture(3, 2, source);
    TImg at160 = Picture(3, 2, source);
    e.ShadeRate = 0;  // a strong centre keeps the picture from fading to nothing
    e.ShadeR = 161;
    e.Apply(capped);
    e.ShadeR = 160;
    e.Apply(at160);
    EXPECT_EQ(PixelsOf(capped), PixelsOf(at160));
    // Without this check the comparison above would also pass if neither radius did anything.
    EXPECT_NE(PixelsOf(capped), source);
}

// The default radius 1 at scale 2 must equal radius 2 at scale 1. Scale is reset before the second
// call, or the radius there would become 4.
TEST_F(EffectImageTest, ScaleMultipliesTheBlurRadius) {
    const std::vector<std::uint32_t> source = {0xFF102030, 0x80FFFFFF, 0,          0xFF000000, 0x40FF0000,
                                               0xFF00FF00, 0xFFFFFFFF, 0xFF808080, 0x10101010};
    TImg scaled = Picture(3, 3, source);
    TImg plain = Picture(3, 3, source);
    TEffect e;
    e.Shade = true;
    e.ShadeRate = 4;
    e.Scale = 2;
    e.Apply(scaled);
    e.Scale = 1;
    e.ShadeR = 2;
    e.Apply(plain);
    EXPECT_EQ(PixelsOf(scaled), PixelsOf(plain));
}

// ---- colour change --------------------------------------------------------------------------

struct ColorCase {
    const char* what;
    std::int32_t type;
    // For kinds 0 and 1 the parameters act on alpha, red, green and blue in that order. For kinds
    // 2 to 4 the first is a percentage of the hue, saturation or brightness and the second is
    // added afterwards: saturation 50 x 100 % + 80 = 130, cut to 100.
    double p1, p2, p3, p4;
    std::uint32_t before, after;
};

TEST_F(EffectImageTest, ColorChangeKinds) {
    // In the first row alpha is 128 + 10 = 138, red 16 - 20 stops at 0, green 32 + 300 stops at
    // 255 and blue 48.9 is cut to 48. In the second, -100 % turns green 32 into 255 - 32 = 223. An
    // unknown kind leaves the pixel alone.
    const ColorCase cases[] = {
        {"add, clamped and truncated", 0, 10, -20, 300, 0.9, 0x80102030, 0x8A00FF30},
        {"percent; a negative percent inverts", 1, 50, 100, -100, 0, 0x80102030, 0x4010DF00},
        {"hue + 120 degrees turns red green", 2, 100, 120, 0, 0, 0xFFFF0000, 0xFF00FF00},
        {"hue 100 % keeps whole degrees only", 2, 100, 0, 0, 0, 0x40FF0400, 0x40FF0000},
        {"saturation halved", 3, 50, 0, 0, 0, 0xFFFF0000, 0xFFFF8080},
        {"saturation clamped to 100", 3, 100, 80, 0, 0, 0xFF804040, 0xFF800000},
        {"brightness less 50", 4, 100, -50, 0, 0, 0xC0FF0000, 0xC07F0000},
        {"unknown kind", 5, 100, 100, 100, 100, 0x80102030, 0x80102030},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.what);
        TImg img = Picture(1, 1, {c.before});
        TEffect e;
        e.ChangeColor = true;
        e.ColorType = c.type;
        e.ColorParam1 = c.p1;
        e.ColorParam2 = c.p2;
        e.ColorParam3 = c.p3;
        e.ColorParam4 = c.p4;
        e.Apply(img);
        EXPECT_EQ(img.Row(0)[0], c.after);
    }
}

TEST_F(EffectImageTest, HueChangeBeyondASecondTurnStaysAValidHue) {
    // Hue 359.1° cut to 359; 359 x 200 % + 360 = 1078 degrees, which is 358°.  Taking 360 off
    // once would leave 718° and a hue outside the colour circle.
    TImg img = Picture(1, 1, {0xFFFF0004});
    TEffect e;
    e.ChangeColor = true;
    e.ColorType = 2;
    e.ColorParam1 = 200;
    e.ColorParam2 = 360;
    e.Apply(img);
    // At 358 degrees the hue is 2 short of pure red, so blue is 255 x 2 / 60 = 8.5, stored as 9.
    EXPECT_EQ(img.Row(0)[0], 0xFFFF0009u);
}

// ---- transform ------------------------------------------------------------------------------

struct TransformCase {
    const char* what;
    std::int32_t type;
    double p1, p2, p3, p4;
    std::uint32_t after;
};

// Sample positions count 1024 to a pixel. On each axis the pixel's share is (512 + position) /
// 1024, so (256, 0) gives 0.75 x 0.5 = 384 / 1024 and alpha 95.6, stored as 96. The colour stays
// pure red because transparent neighbours lower only the alpha. Unlike an unknown colour kind, an
// unknown transform kind empties the picture.
TEST_F(EffectImageTest, TransformSamplesTheExpectedSourcePoint) {
    // A single opaque pixel: the result is the bilinear sample's alpha at the source point.
    const TransformCase cases[] = {
        // sx = sy = -0.5: sample (0, 0), a quarter of the pixel.
        {"shear without parameters", 1, 0, 0, 0, 0, 0x40FF0000},
        // k = 1 / (1 + 1) = 0.5, sx = -0.25: sample (256, 0); weight 384 of 1024.
        {"trapezoid without parameters", 0, 0, 0, 0, 0, 0x60FF0000},
        // sx = -sin(-0.5) - 0.5: sample (490, 0); weight 501.
        {"wave", 2, 100, -1, 0, 0, 0x7DFF0000},
        {"unknown kind clears", 3, 0, 0, 0, 0, 0},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.what);
        TImg img = Picture(1, 1, {0xFFFF0000});
        TEffect e;
        e.Trans = true;
        e.TransType = c.type;
        e.TransParam1 = c.p1;
        e.TransParam2 = c.p2;
        e.TransParam3 = c.p3;
        e.TransParam4 = c.p4;
        e.Apply(img);
        EXPECT_EQ(img.Row(0)[0], c.after);
    }
}

TEST_F(EffectImageTest, ShearMovesThePictureHalfAPixel) {
    TImg img = Dot(3, 3, 1, 1, 0xFFFF0000);
    TEffect e;
    e.Trans = true;
    e.TransType = 1;
    e.Apply(img);
    std::vector<std::uint32_t> expected(9, 0);
    // Each target pixel samples half a pixel up and to the left, so the dot spreads over (1, 1),
    // (2, 1), (1, 2) and (2, 2) with a quarter of its alpha on each.
    for (const int at : {4, 5, 7, 8}) expected[static_cast<std::size_t>(at)] = 0x40FF0000;
    EXPECT_EQ(PixelsOf(img), expected);
}

// Columns 1 and 2 are both blue, so red or green in the result would mean a wrong column was
// sampled. Vertically the half pixel shift remains: the first row mixes with the empty space above
// and gets alpha 128, the second lies between two opaque rows and stays opaque.
TEST_F(EffectImageTest, FullXEnlargementCollapsesColumnsOntoTheMiddle) {
    // sx = 0 everywhere: every column samples x = w x 512, between columns 1 and 2.
    TImg img = Picture(4, 2,
                       {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00,  //
                        0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00});
    TEffect e;
    e.Trans = true;
    e.TransType = 1;
    e.TransParam3 = 100;
    e.Apply(img);
    EXPECT_EQ(PixelsOf(img), (std::vector<std::uint32_t>{0x800000FF, 0x800000FF, 0x800000FF, 0x800000FF,  //
                                                         0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}));
}

// ---- order and edge cases -------------------------------------------------------------------

TEST_F(EffectImageTest, FrameComesBeforeShadow) {
    TImg img = Dot(10, 10, 2, 2, 0xFFFF0000);
    TEffect e;
    e.Frame = true;
    e.FrameColorOn = true;
    e.FrameColor = 0x00FF00;
    e.Shadow = true;
    e.Apply(img);
    EXPECT_EQ(img.Row(2)[2], 0xFFFF0000u);
    // (4, 4) lies within the frame, as 2 x 2 + 2 x 2 = 8 is not above 9. (5, 5) is outside it with
    // 18, so there only the shadow shows.
    EXPECT_EQ(img.Row(4)[4], 0xFF00FF00u);  // frame, over the shadow
    // The shadow of the framed picture: the red pixel and the disc around it, moved by (3, 3).
    // Framing after the shadow would have put a mixed edge on (5, 5) instead.
    EXPECT_EQ(img.Row(5)[5], 0x80FF0000u);
    EXPECT_EQ(img.Row(7)[7], 0x8000FF00u);
    EXPECT_EQ(img.Row(8)[8], 0u);
}

// Compares Apply with the separate steps called in the same order: frame, shadow, blur, colour
// change, transform. It fixes the sequence, not the look of the result, which the tests above
// cover step by step.
TEST_F(EffectImageTest, ApplyRunsTheFiveEffectsInTheirFixedOrder) {
    TEffect e;
    e.Frame = e.Shadow = e.Shade = e.ChangeColor = e.Trans = true;
    e.ColorType = 2;
    e.ColorParam2 = 90;
    e.TransType = 2;
    e.TransParam1 = 50;
    e.TransParam2 = 1;
    TImg applied = Dot(12, 12, 4, 5, 0xFFFF0000);
    applied.Row(6)[6] = 0x9000FF00;
    // The copy has to be made before Apply changes the picture, so that both paths start from the
    // same pixels.
    TImg stepwise(applied);
    e.Apply(applied);
    e.ApplyFrame(stepwise);
    e.ApplyShadow(stepwise);
    e.ApplyBlur(stepwise);
    e.ApplyColorChange(stepwise);
    e.ApplyTransform(stepwise);
    EXPECT_EQ(PixelsOf(applied), PixelsOf(stepwise));
}

TEST_F(EffectImageTest, ImagesWithoutAreaPassThroughAndPlacementStays) {
    TEffect e;
    e.Frame = e.Shadow = e.Shade = e.ChangeColor = e.Trans = true;
    // A width of 0 with a height of 4 has no pixels and so no buffer. All five effects are on, so
    // each has to cope with that, and Apply must not create a buffer.
    TImg empty(IntRect{0, 0, 0, 4});
    e.Apply(empty);
    EXPECT_FALSE(empty.HasBuffer());

    // Placement with a negative left edge: the width is 2 - (-3) = 5 and the height 9 - 5 = 4.
    // Effects work inside these bounds, and a frame or shadow does not enlarge or move the
    // picture.
    TImg placed(IntRect{-3, 5, 2, 9});
    placed.Fill(0xFF808080);
    e.Apply(placed);
    EXPECT_EQ(placed.PlaceRect, (IntRect{-3, 5, 2, 9}));
    EXPECT_EQ(placed.Width, 5);
    EXPECT_EQ(placed.Height, 4);
}

}  // namespace
}  // namespace tallisk
