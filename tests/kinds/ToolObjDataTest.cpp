// Tool parts: the picture and the handle map, the zones and hit codes, the pivot, drags, refits,
// recompression and the lower-quality save.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DrawnKindsEnv.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "kinds/ToolObjData.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace tool_obj_data_test {

// Pixels as stored raw: four bytes each, blue, green, red, alpha.
std::string Raw(std::initializer_list<std::uint32_t> pixels) {
    std::string out;
    for (std::uint32_t p : pixels)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((p >> (8 * i)) & 0xFF));
    return out;
}

class CountingHub final : public TChangeHubNone {
public:
    int properties = 0;
    void NotifyPropertyChanged(TObj&, std::int32_t, TObj*, const void*, std::int32_t) override {
        ++properties;
    }
};

class ToolTest : public DrawnKindsEnv {
protected:
    // A tool part of 2 x 2 pixels (or the given size) with its two files written raw.
    TObj& NewTool(const std::string& picture, const std::string& map, std::int32_t w = 2,
                  std::int32_t h = 2) {
        Write("R/tool!0", picture);
        Write("R/tool!1", map);
        TObj& part = *new TObj(root.get(), "tool", KindTool, 0);
        part.Width = w;
        part.Height = h;
        return part;
    }
    static TToolObjData& Tool(TObj& part) { return DataOf<TToolObjData>(part); }
};

TEST_F(ToolTest, HandleMapAlphasGiveTheZonesAndTheirHitCodes) {
    TObj& part = NewTool("", Raw({0x00000000u, 0xFF000000u, 0xFE000000u, 0x12000000u}));
    // Local points: the top-left pixel is at (-1, -1).
    EXPECT_EQ(Tool(part).HitZone(-1, -1), 0);
    EXPECT_EQ(Tool(part).HitZone(0, -1), 2);
    EXPECT_EQ(Tool(part).HitZone(-1, 0), 3);
    EXPECT_EQ(Tool(part).HitZone(0, 0), 1);
    EXPECT_EQ(Tool(part).HitZone(1, 0), 0) << "outside the part";
    EXPECT_EQ(TToolObjData::HitCodeForZone(Tool(part).HitZone(-1, 0)), 8) << "0xFE scales";
    EXPECT_EQ(TToolObjData::HitCodeForZone(2), 6);
    EXPECT_EQ(TToolObjData::HitCodeForZone(4), 3);
    EXPECT_EQ(TToolObjData::HitCodeForZone(1), 1);
    // A stored map is decoded and written back raw when first read.
    TImg map(2, 2);
    map.Fill(0xFD102030u);
    {
        TVFile file(&Container(), "R/tool!1");
        map.SaveStored(file, 90);
    }
    EXPECT_EQ(Tool(part).HitZone(0, 0), 4);
    EXPECT_EQ(Read("R/tool!1").size(), 16u);
}

TEST_F(ToolTest, ThePivotComesFromTheTextOrIsTheCentre) {
    TObj& part = NewTool("", "", 20, 10);
    struct Case {
        const char* text;
        double x, y;
    };
    for (const Case& c : {Case{"", 0, 0}, Case{"=0,0", -10, 5}, Case{"ruler=15,2", 5, 3}, Case{"=4", -6, 0},
                          Case{"=,7", 0, -2}}) {
        part.Text = c.text;
        double x = -1, y = -1;
        Tool(part).GetPivot(x, y);
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
}

TEST_F(ToolTest, DragsMoveTurnAndScaleAroundThePivot) {
    TObj& part = NewTool("", "", 20, 20);
    CountingHub hub;
    SetChangeHub(&hub);
    TToolContact c;
    c.ParentTransform = TObjMatrix::Identity();
    c.PressX = 10;
    c.PressY = 0;
    // A drag that ends where it started changes nothing.
    c.HitCode = 1;
    c.LastX = 10;
    c.LastY = 0;
    Tool(part).DragByContact(c);
    EXPECT_EQ(part.X, 0);
    EXPECT_EQ(hub.properties, 0);
    c.LastX = 13;
    c.LastY = 4;
    Tool(part).DragByContact(c);
    EXPECT_EQ(part.X, 3);
    EXPECT_EQ(part.Y, -4);
    EXPECT_GT(hub.properties, 0);
    part.X = part.Y = 0;
    // Scaling (0xFE): the pointer twice as far from the centre doubles the size; the angle stays.
    c.HitCode = 8;
    c.LastX = 20;
    c.LastY = 0;
    Tool(part).DragByContact(c);
    EXPECT_DOUBLE_EQ(part.ScaleX, 2);
    EXPECT_DOUBLE_EQ(part.ScaleY, 2);
    EXPECT_EQ(part.Angle, 0);
    // Turning (0xFF): from the right of the centre to above it is a quarter turn; the size stays.
    part.ScaleX = part.ScaleY = 1;
    c.HitCode = 6;
    c.LastX = 0;
    c.LastY = -10;
    Tool(part).DragByContact(c);
    EXPECT_NEAR(part.Angle, std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(part.ScaleX, 1);
    // No movement at the press keeps the angle.
    part.Angle = 0.3;
    c.PressAngle = 0.3;
    c.LastX = c.PressX;
    c.LastY = c.PressY;
    Tool(part).DragByContact(c);
    EXPECT_NEAR(part.Angle, 0.3, 1e-12);
    // Turning around the top-left corner keeps that corner in place.
    part.Angle = c.PressAngle = 0;
    part.X = part.Y = 0;
    part.Text = "=0,0";
    c.PressX = 10;  // the top-right corner
    c.PressY = -10;
    c.LastX = -10;  // a quarter turn clockwise around the top-left corner
    c.LastY = 10;
    Tool(part).DragByContact(c);
    EXPECT_NEAR(part.Angle, -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(part.X, -20, 1e-9);
    EXPECT_NEAR(part.Y, 0, 1e-9);
    SetChangeHub(nullptr);
}

TEST_F(ToolTest, RefittingCutsOrPadsBothPicturesAroundTheirCentre) {
    TObj& part = NewTool(Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                         Raw({0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u,
                              0xFF000006u, 0xFF000007u, 0xFF000008u, 0xFF000009u, 0xFF00000Au, 0xFF00000Bu,
                              0xFF00000Cu, 0xFF00000Du, 0xFF00000Eu, 0xFF00000Fu}),
                         4, 4);
    Tool(part).Resize(-2, -2, 2, 2, nullptr);
    EXPECT_EQ(Read("R/tool!0").size(), 64u) << "the same box changes nothing";
    // As the part tree does: the kind refits, then the box takes the new size.
    Tool(part).Resize(-1, -1, 1, 1, nullptr);
    part.Width = part.Height = 2;
    EXPECT_EQ(Read("R/tool!0"), Raw({6, 7, 10, 11}));
    Tool(part).Resize(-2, -2, 2, 2, nullptr);
    part.Width = part.Height = 4;
    EXPECT_EQ(Read("R/tool!0"), Raw({0, 0, 0, 0, 0, 6, 7, 0, 0, 10, 11, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Read("R/tool!1").substr(20, 8), Raw({0xFF000005u, 0xFF000006u}));
}

TEST_F(ToolTest, RecompressionAndTheLowerQualitySaveStopAtAStoredPicture) {
    const std::string picture = Raw({0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u});
    const std::string map = Raw({0xFF000000u, 0, 0, 0xFE000000u});
    TObj& part = NewTool(picture, map);
    std::vector<std::string> names;
    Tool(part).FlushForSave(50, names);
    EXPECT_EQ(names, (std::vector<std::string>{"R/tool!0", "R/tool!1"}));
    EXPECT_EQ(Read(":R/tool!0"), picture) << "the full-quality picture stays under the ':' name";
    EXPECT_NE(Read("R/tool!0").size(), 16u);
    EXPECT_EQ(StoredPictureQuality(*std::make_unique<TVFile>(&Container(), "R/tool!0")), 100);

    // A stored picture stops both: the raw handle map is left as it is.
    Write("R/tool!1", map);
    part.ReopenKindFiles();
    names.clear();
    Tool(part).FlushForSave(50, names);
    Tool(part).Recompress(50);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Read("R/tool!1"), map);

    Write("R/tool!0", picture);
    Tool(part).Recompress(60);
    EXPECT_NE(Read("R/tool!0").size(), 16u);
    EXPECT_NE(Read("R/tool!1").size(), 16u);
}

TEST_F(ToolTest, DrawsItsPictureThroughTheTransform) {
    TObj& part = NewTool(Raw({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x00000000u}), "");
    TImg target(6, 6);
    Tool(part).Draw(target, target.PlaceRect, TObjMatrix::Identity(), 255, 1, 1, nullptr);
    EXPECT_EQ(target.PixelAt(-1, -1), 0xFF0000FFu);
    EXPECT_EQ(target.PixelAt(0, -1), 0xFF00FF00u);
    EXPECT_EQ(target.PixelAt(-1, 0), 0xFFFF0000u);
    EXPECT_EQ(target.PixelAt(0, 0), 0u);
    EXPECT_EQ(target.PixelAt(2, 2), 0u);
    TImg none(6, 6);
    Tool(part).Draw(none, none.PlaceRect, TObjMatrix::Identity(), 0, 1, 1, nullptr);
    EXPECT_TRUE(none.IsFullyTransparent());
}

}  // namespace tool_obj_data_test
}  // namespace tallisk::test
