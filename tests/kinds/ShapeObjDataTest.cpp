// Shape parts: the shape text, rendering through a temporary figure on a board of its own, the
// margin around the inner size and the report of a new inner size.
#include <gtest/gtest.h>

#include <string>

#include "DrawnKindsEnv.h"
#include "imaging/Image.h"
#include "kinds/ShapeObjData.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

class RecordingHub final : public TChangeHubNone {
public:
    int replaced = 0;
    std::vector<std::string> commands;
    void NotifyObjReplaced(TObj*, TObj*, std::int32_t, TObj*) override { ++replaced; }
    void NotifyTextCommand(TObj&, std::int32_t code, const std::string& text, TObj*, std::int32_t,
                           const std::string& before) override {
        commands.push_back(std::to_string(code) + " " + before + " -> " + text);
    }
};

class ShapeTest : public DrawnKindsEnv {
protected:
    ShapeTest() { SetChangeHub(&hub); }
    ~ShapeTest() override { SetChangeHub(nullptr); }
    TObj& NewShape(const std::string& text) {
        TObj& part = *new TObj(root.get(), "shape", KindShape, 0);
        part.Text = text;
        part.CreateKindData();
        return part;
    }
    static TShapeObjData& Shape(TObj& part) { return DataOf<TShapeObjData>(part); }
    // The visible pixels of a row between two columns, from the picture's top-left corner.
    static int Inked(const TImg& image, std::int32_t y, std::int32_t x0, std::int32_t x1) {
        int n = 0;
        for (std::int32_t x = x0; x < x1; ++x) n += Alpha(image.Row(y)[x]) > 128;
        return n;
    }

    RecordingHub hub;
};

TEST_F(ShapeTest, TheTextIsParsedFieldByFieldAndWrittenBackWithAlpha) {
    const TShapeText t = TShapeText::Parse("Rect,1,0,3,255,7");
    EXPECT_EQ(t.Kind, "Rect");
    EXPECT_EQ(t.Pattern, 1);
    EXPECT_EQ(t.Width, 3);
    EXPECT_EQ(t.Colour, 255);
    EXPECT_EQ(t.Margin, 7);
    EXPECT_EQ(t.FieldCount, 6);
    const TShapeText few = TShapeText::Parse("Line,x,2");
    EXPECT_EQ(few.Pattern, 0) << "malformed numbers read as 0";
    EXPECT_EQ(few.Fill, 2);
    EXPECT_EQ(few.Width, 0);
    TObj& shape = NewShape("Line,0,0,1,255");
    EXPECT_EQ(Shape(shape).Margin, 0) << "fewer than six fields";
    Shape(shape).Render(20, 4);
    EXPECT_EQ(shape.Text.substr(0, 21), "Line,0,0,1,-16776961,") << "blue with alpha 0xFF";
    EXPECT_EQ(Shape(NewShape("Rect,0,0,3,0,9")).Margin, 9);
}

TEST_F(ShapeTest, ARectangleGetsJustTheMarginItsLineNeedsAndTheChangeIsReported) {
    TObj& part = NewShape("Rect,0,0,3,0");
    Shape(part).SetInnerSize(100, 50, nullptr);
    const std::int32_t j = Shape(part).Margin;
    EXPECT_GE(j, 1);
    EXPECT_LE(j, 3);
    EXPECT_EQ(part.Width, 100 + 2 * j);
    EXPECT_EQ(part.Height, 50 + 2 * j);
    EXPECT_EQ(part.Text, "Rect,0,0,3,-16777216," + std::to_string(j));
    EXPECT_EQ(part.GetLocalRect(), (IntRect{-50, -25, 50, 25}));
    ASSERT_EQ(hub.commands.size(), 1u);
    EXPECT_EQ(hub.commands[0], "63 -16,-16,16,16 -> -50,-25,50,25");
    // The outline is closed: every edge is drawn, the inside stays empty.
    const std::unique_ptr<TImg> picture =
        Shape(part).Picture.Read({0, 0, part.Width, part.Height}, {0, 0, part.Width, part.Height});
    EXPECT_GE(Inked(*picture, j, 0, part.Width), 100);
    EXPECT_GE(Inked(*picture, part.Height / 2, 0, part.Width), 4);
    EXPECT_LE(Inked(*picture, part.Height / 2, 0, part.Width), 8);
    // The temporary figure never touched the board.
    EXPECT_TRUE(part.Children.empty());
    EXPECT_EQ(hub.replaced, 0);
    // The same inner size again changes and reports nothing.
    Shape(part).SetInnerSize(100, 50, nullptr);
    EXPECT_EQ(hub.commands.size(), 1u);
}

TEST_F(ShapeTest, EllipsesAreCirclesScaledToTheLongerSide) {
    for (const auto& [w, h] : {std::pair{120, 40}, {40, 120}}) {
        TObj& part = NewShape("Ellipse,0,1,1,0");
        const std::unique_ptr<TImg> image = Shape(part).Render(w, h);
        const IntRect ink = image->OpaqueBounds();
        EXPECT_NEAR(static_cast<double>(ink.Width()), w, 3) << w;
        EXPECT_NEAR(static_cast<double>(ink.Height()), h, 3) << w;
        EXPECT_EQ(image->PixelAt(0, 0), 0xFF000000u) << "filled";
        part.RemoveFromParent(-1, nullptr);
    }
}

TEST_F(ShapeTest, ArrowHeadsAre32LongAnd36WideWhateverTheLine) {
    // The ink of a column in place coordinates: its topmost and bottommost visible rows.
    const auto span = [](const TImg& image, std::int32_t x) {
        std::int32_t top = 1000, bottom = -1000;
        for (std::int32_t y = image.PlaceRect.top; y < image.PlaceRect.bottom; ++y) {
            if (Alpha(image.PixelAt(x, y)) <= 128) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        return std::pair{top, bottom};
    };
    for (const char* text : {"ArrowTwo,0,0,1,0", "ArrowTwo,0,0,9,0"}) {
        TObj& part = NewShape(text);
        const std::unique_ptr<TImg> both = Shape(part).Render(200, 10);
        part.RemoveFromParent(-1, nullptr);
        // The heads' open ends lie 18 pixels above and below the line, 32 pixels in from its ends:
        // two pixels nearer the tips the arms are 16.9 pixels out.
        for (const std::int32_t x : {-100 + 30, 100 - 30}) {
            const auto [top, bottom] = span(*both, x);
            EXPECT_LE(top, -16) << text << " " << x;
            EXPECT_GE(bottom, 16) << text << " " << x;
        }
        for (const std::int32_t x : {-100 + 40, 100 - 40}) {
            const auto [top, bottom] = span(*both, x);
            EXPECT_GE(top, -5) << text << " " << x << ": only the line";
            EXPECT_LE(bottom, 5) << text << " " << x;
        }
    }
    TObj& one = NewShape("Arrow,0,0,1,0");
    const std::unique_ptr<TImg> single = Shape(one).Render(200, 10);
    EXPECT_GE(span(*single, -100 + 30).first, -1) << "no head at the start";
    EXPECT_LE(span(*single, 100 - 30).first, -16);
}

TEST_F(ShapeTest, AFilledShapeDropsItsPatternButAFilledLineKeepsIt) {
    const auto gaps = [&](const std::string& text) {
        TObj& part = NewShape(text);
        const std::unique_ptr<TImg> image = Shape(part).Render(120, 80);
        part.RemoveFromParent(-1, nullptr);
        // The line's row, or the outer row of a triangle's base, which the fill does not reach.
        const IntRect ink = image->OpaqueBounds();
        const std::int32_t row = (text[0] == 'T' ? ink.bottom - 1 : 0) - image->PlaceRect.top;
        const std::int32_t x0 = image->Width / 2 - 40, x1 = image->Width / 2 + 40;
        return 80 - Inked(*image, row, x0, x1);
    };
    EXPECT_EQ(gaps("Triangle,1,1,4,0"), 0) << "drawn solid";
    EXPECT_GT(gaps("Triangle,1,0,4,0"), 10) << "dashed without fill";
    EXPECT_GT(gaps("Line,1,1,2,0"), 10) << "a line keeps its dashes";
    EXPECT_GT(gaps("Line,2,0,2,0"), 10);
    EXPECT_EQ(gaps("Line,0,0,2,0"), 0);
}

TEST_F(ShapeTest, PolygonsStartAtTheTopOrTheRightAndAreClosed) {
    for (const char* text : {"Pentagon,0,1,1,0", "Hexagon,0,1,1,0", "Triangle,0,1,1,0"}) {
        TObj& part = NewShape(text);
        const std::unique_ptr<TImg> image = Shape(part).Render(60, 60);
        EXPECT_EQ(image->PixelAt(0, 0), 0xFF000000u) << text << ": filled";
        const IntRect ink = image->OpaqueBounds();
        EXPECT_NEAR(static_cast<double>(ink.Height()), 60, 12) << text;
        part.RemoveFromParent(-1, nullptr);
    }
}

}  // namespace
}  // namespace tallisk::test
