#pragma once
// Seeds of the drawn kinds' targets (pen, bucket fill, figure, shape, tool), of the board's
// settings record and of a page layer stream, for the seed maker: each record is written by the
// kind's own writer into a board "R", read back, and put behind the leading bytes the target reads
// first.  `add(target, name, bytes)` is called once per seed.
#include <cstdint>
#include <string>
#include <vector>

#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/Kinds.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"

namespace tallisk::fuzz {

namespace drawn_seeds {

inline std::string ReadAll(TObj& root, const std::string& name) {
    TVFile file(root.PFile.get(), name);
    std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
    file.Seek(0);
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

inline std::string StoredImage(TObj& root, const TImg& image, std::int32_t quality) {
    TImg copy(image);
    TVFile file(root.PFile.get(), "*picture");
    file.Clear();
    copy.SaveStored(file, quality);
    return ReadAll(root, "*picture");
}

inline std::string Lead(std::initializer_list<std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) out += static_cast<char>(b);
    return out;
}

}  // namespace drawn_seeds

// `root` is a board with a container (a block cache is set up); the drawn kinds are registered.
template <class Add>
void AddDrawnSeeds(Add add, TObj& root) {
    using drawn_seeds::Lead;
    using drawn_seeds::ReadAll;

    // Pens: a round solid tip and a square picture tip with a soft edge.
    {
        auto* part = new TObj(&root, "p", KindPen, 0);
        auto* pen = dynamic_cast<TPenObjData*>(part->KindData.get());
        if (pen) {
            pen->Color = 0xFF2040A0u;
            pen->Save();
            add("pen_record", "round", Lead({0x44}) + ReadAll(root, "R/p!0"));
            pen->TipShape = 3;
            pen->Softness = 40;
            pen->Tint = 1;
            pen->BackColor = 0x00FFFFFFu;
            pen->Save();
            add("pen_record", "picture-tip", Lead({0x48}) + ReadAll(root, "R/p!0"));
        }
    }
    // Bucket fills: solid, each gradient and a pattern.
    {
        auto* part = new TObj(&root, "b", KindPaint, 0);
        auto* paint = dynamic_cast<TPaintObjData*>(part->KindData.get());
        if (paint) {
            paint->Color1 = 0x00FF8000u;
            paint->Color2 = 0x000040C0u;
            for (const std::int8_t style : {0, 1, 2, 3, 5}) {
                paint->FillStyle = style;
                paint->TwoColor = style > 0;
                paint->Save();
                add("paint_record", "style" + std::to_string(style),
                    Lead({80, 0x44}) + ReadAll(root, "R/b!0"));
            }
        }
    }
    // Figures: an open polyline and a closed outline with an arc.
    {
        auto* part = new TObj(&root, "f", KindDraw, 0);
        auto* figure = dynamic_cast<TDrawObjData*>(part->KindData.get());
        if (figure) {
            figure->SetPoint(0, 0, -20, -10);
            figure->SetPoint(1, 1, 10, -10);
            figure->SetPoint(2, 1, 20, 15);
            figure->Save();
            add("figure_record", "polyline", Lead({0x48, 0x21}) + ReadAll(root, "R/f!0"));
            figure->SetPoint(3, 2, 0, 20);
            figure->SetPoint(4, 1, -20, -10);
            figure->Save();
            add("figure_record", "arc", Lead({0x88, 0x42}) + ReadAll(root, "R/f!0"));
        }
    }
    // A small picture with some transparency, for the shape's and the tool's files.
    TImg picture(6, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
            picture.Row(y)[x] = (x == 0 ? 0x40000000u : 0xFF000000u) |
                                static_cast<std::uint32_t>(x * 40) << 16 | static_cast<std::uint32_t>(y * 60);
    const std::string stored = drawn_seeds::StoredImage(root, picture, 90);
    // Shapes: the description text, then the picture; the first byte puts the split after the text.
    for (const std::string text : {"Rect,0,0,3,-16777216,2", "Ellipse,1,1,2,-16776961,1", "Line,2,0,1,255"}) {
        const std::string body = text + stored;
        const auto split = static_cast<std::uint8_t>((text.size() * 255 + body.size() - 1) / body.size());
        add("shape_record", text.substr(0, text.find(',')), Lead({split, 0x35}) + body);
    }
    // Tools: the picture, then the handle map (raw alpha codes, or stored).
    {
        std::string map;
        for (int i = 0; i < 6 * 4; ++i) {
            const std::uint32_t code = (i % 5 == 0 ? 0xFFu : i % 3 == 0 ? 0xFEu : 0u) << 24;
            for (int k = 0; k < 4; ++k) map += static_cast<char>(code >> (8 * k) & 0xFF);
        }
        const std::string body = stored + map;
        const auto split = static_cast<std::uint8_t>((stored.size() * 255 + body.size() - 1) / body.size());
        add("tool_record", "raw-map", Lead({split, 0x35}) + body);
        const std::string storedMap = stored + stored;
        add("tool_record", "stored-map", Lead({128, 0x53}) + storedMap);
    }
    // The board's settings as the engine writes them.
    {
        TQzExeDM engine;
        TVFile file(root.PFile.get(), "*settings");
        file.Clear();
        engine.WriteExeConfig(&file);
        add("board_settings", "defaults", ReadAll(root, "*settings"));
    }
    // A page layer with a few runs of ink (a drawn pixel has bit 6 or 7 set).
    {
        const std::int32_t width = 40, height = 24;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * (height + 2));
        for (std::int32_t y = 4; y < 20; ++y)
            for (std::int32_t x = y; x < y + 12; ++x)
                pixels[static_cast<std::size_t>(y * width + x)] = x % 3 ? 0x43 : 0x85;
        WriteDrawData(root, 7, width, height, pixels.data());
        add("layer_stream", "ink", ReadAll(root, LayerStreamName(7)));
    }
}

}  // namespace tallisk::fuzz
