// Pen parts: the 17-byte record, the line stamp a picture tip lays across a line, and the icon.
#include <gtest/gtest.h>

#include "ByteWriter.h"
#include "DrawnKindsEnv.h"
#include "kinds/PenObjData.h"
#include "parts/ObjRender.h"

namespace tallisk::test {
namespace {

class PenTest : public DrawnKindsEnv {
protected:
    TObj& NewPen(const std::string& name = "pen") { return *new TObj(root.get(), name, KindPen, 0); }
    TPenObjData& Pen(TObj& part) { return DataOf<TPenObjData>(part); }
};

std::string RecordBytes() {
    return ByteWriter()
        .U8(3)
        .U8(5)
        .U32(0xFF102030u)
        .U32(0x00405060u)
        .I16(-7)
        .U8(1)
        .U8(1)
        .U8(0x5A)
        .I16(0x1234)
        .Bytes();
}

TEST_F(PenTest, RecordReadsFromBytesWrittenByHandAndWritesThemBack) {
    Write("R/pen!0", RecordBytes());
    TObj& part = NewPen();
    const TPenObjData& pen = Pen(part);
    EXPECT_EQ(pen.TipShape, 3);
    EXPECT_EQ(pen.PenType, 5);
    EXPECT_EQ(pen.Color, 0xFF102030u);
    EXPECT_EQ(pen.BackColor, 0x00405060u);
    EXPECT_EQ(pen.Softness, -7);
    EXPECT_EQ(pen.Tint, 1);
    EXPECT_EQ(pen.OnBackground, 1);
    EXPECT_EQ(pen.KeptByte, 0x5A);
    EXPECT_EQ(pen.KeptWord, 0x1234);
    EXPECT_EQ(part.KindData->PenRecordFirstByte(), 3);

    Write("R/pen!0", "");
    Pen(part).Save();
    EXPECT_EQ(Hex(Read("R/pen!0")), Hex(RecordBytes()));
}

TEST_F(PenTest, AShortRecordReadsAsZerosAndAnUnchangedSaveWritesNothing) {
    Write("R/pen!0", std::string("\x01", 1));
    TObj& part = NewPen();
    EXPECT_EQ(Pen(part).TipShape, 1);
    EXPECT_EQ(Pen(part).Color, 0u);
    Pen(part).Color = 0xFF00FF00u;
    Pen(part).Save();
    const std::uint64_t version = Version("R/pen!0");
    ASSERT_EQ(Read("R/pen!0").size(), 17u);
    Pen(part).Save();
    EXPECT_EQ(Version("R/pen!0"), version);
    Pen(part).Color = 0xFF0000FFu;
    Pen(part).Save();
    EXPECT_NE(Version("R/pen!0"), version);
    // A reload after the file was replaced takes the file's values.
    Write("R/pen!0", RecordBytes());
    part.ReloadKindData("R/pen!0", nullptr);
    EXPECT_EQ(Pen(part).Color, 0xFF102030u);
}

TEST_F(PenTest, LineStampIsThePensDisplayedSizeAtTheScale) {
    TObj& part = NewPen();
    part.ScaleX = part.ScaleY = 0.25;
    Pen(part).Color = 0x00112233u;
    auto stamp = Pen(part).RenderLineStamp(1);
    ASSERT_TRUE(stamp->HasBuffer());
    EXPECT_EQ(stamp->Width, 8);
    EXPECT_EQ(stamp->Height, 8);
    EXPECT_EQ(At(*stamp, 3, 4), 0xFF112233u) << "a solid tip is the pen colour made opaque";

    Pen(part).PenType = 3;
    stamp = Pen(part).RenderLineStamp(1);
    EXPECT_EQ(stamp->Width, 2);
    EXPECT_EQ(stamp->Height, 2);
    EXPECT_TRUE(stamp->IsFullyTransparent());

    Pen(part).PenType = 0;
    part.ScaleY = 0;
    EXPECT_TRUE(Pen(part).RenderLineStamp(1)->IsFullyTransparent());
}

TEST_F(PenTest, SoftnessFadesTheStampsRowsTowardsTheEdges) {
    TObj& part = NewPen();
    part.ScaleX = 1;
    part.ScaleY = 10.0 / 32;
    Pen(part).Color = 0xFF000000u;
    Pen(part).Softness = 50;
    auto stamp = Pen(part).RenderLineStamp(1);
    ASSERT_EQ(stamp->Height, 10);
    // d = |i - 5| / 5; full below 0.5, then 255 (1 - d) / 0.5.
    const std::uint32_t expected[10] = {0, 102, 204, 255, 255, 255, 255, 255, 204, 102};
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(Alpha(At(*stamp, 5, i)), expected[i]) << i;
    // The pen's alpha is the full value.
    part.Alpha = 100;
    stamp = Pen(part).RenderLineStamp(1);
    EXPECT_EQ(Alpha(At(*stamp, 0, 5)), 100u);
    EXPECT_EQ(Alpha(At(*stamp, 0, 2)), 80u);
}

TEST_F(PenTest, IconIsDrawnOnlyIntoTheIconBeingRendered) {
    TObj& part = NewPen();
    part.ScaleX = part.ScaleY = 40.0 / 32;
    Pen(part).Color = 0xFFFF0000u;
    TImg other(32, 32);
    Pen(part).DrawIcon(other, other.PlaceRect, TObjMatrix::Identity(), 255);
    EXPECT_TRUE(other.IsFullyTransparent());

    TImg icon(32, 32);
    part.RenderIcon(icon, false);
    // Shown at half size, so the small triangle marks the reduction.
    EXPECT_EQ(At(icon, 29, 26), 0xFF000000u);
    EXPECT_EQ(At(icon, 31, 28), 0xFF000000u);
    // The pencil's body takes the pen colour.
    EXPECT_EQ(At(icon, 12, 20), 0xFFFF0000u);
    // The tip preview lies under the pencil, centred left of and above the icon's centre.
    EXPECT_NE(Alpha(At(icon, 9, 10)), 0u);

    // A pen of 16 pixels is shown at its size: no triangle.
    part.ScaleX = part.ScaleY = 0.5;
    part.ClearIconCache();
    TImg small(32, 32);
    part.RenderIcon(small, false);
    EXPECT_NE(At(small, 29, 26), 0xFF000000u);
}

TEST_F(PenTest, ACopyTakesTheRecordAndNamedFilesButNoFurtherNumberedOnes) {
    TObj& part = NewPen();
    Pen(part).Color = 0xFF123456u;
    Write("R/pen!1", "stray");
    Write("R/pen!Effect", "effect");
    Write("R/pen!Icon", "icon");
    // The record in memory reaches the copy: the copy saves it first.
    auto* copy = new TObj(root.get(), part, true, -1);
    const std::string path = copy->GetPath();
    ASSERT_NE(path, "R/pen");
    EXPECT_EQ(Read(path + "!0").size(), 17u);
    EXPECT_EQ(Pen(*copy).Color, 0xFF123456u);
    EXPECT_EQ(Read(path + "!Effect"), "effect");
    EXPECT_EQ(Read(path + "!Icon"), "icon");
    EXPECT_FALSE(Container().HasFile(path + "!1"));

    // A part without a main file (a control has no kind data) keeps its other files in a copy,
    // up to the suffix 1000000.
    TObj& control = *new TObj(root.get(), "c", KindControl, 0);
    Write("R/c!Icon", "icon");
    Write("R/c!1000000", "last");
    Write("R/c!1000001", "beyond");
    auto* other = new TObj(root.get(), control, true, -1);
    EXPECT_EQ(Read(other->GetPath() + "!Icon"), "icon");
    EXPECT_EQ(Read(other->GetPath() + "!1000000"), "last");
    EXPECT_FALSE(Container().HasFile(other->GetPath() + "!1000001"));
}

}  // namespace
}  // namespace tallisk::test
