#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinds/ToolObjData.h"
#include "parts/ObjData.h"

namespace tallisk {

class TObj;
class TImg;

// The fields of a shape part's text: "kind,pattern,fill,width,colour,margin".
struct TShapeText {
    std::string Kind;
    std::int32_t Pattern = 0;  // 0 solid, 1 dashes, 2 dash and dot
    std::int32_t Fill = 0;
    std::int32_t Width = 0;
    std::int32_t Colour = 0;  // 0x00RRGGBB, written back with alpha 0xFF
    std::int32_t Margin = 0;
    std::int32_t FieldCount = 0;

    static TShapeText Parse(const std::string& text);
    std::string Format() const;
};

// The kind data of shape parts: a rectangle, ellipse, triangle, pentagon, hexagon, line, arrow or
// double arrow described by the part's text and rendered into the picture "!0", with a margin
// around the inner size for the line and the arrow heads.
class TShapeObjData final : public TKindData {
public:
    explicit TShapeObjData(TObj& owner);
    ~TShapeObjData() override;

    TPartPicture Picture;
    bool Resizing = false;
    std::int32_t Margin = 0;

    // Renders the text's shape for an inner size, stores the margin and writes the text back.
    using TKindData::Render;
    std::unique_ptr<TImg> Render(std::int32_t innerWidth, std::int32_t innerHeight);
    // Renders and resizes the part for a new inner size and reports the new bounds.
    void SetInnerSize(std::int32_t innerWidth, std::int32_t innerHeight, TObj* sender);

    // --- the part tree's hooks ---
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    IntRect GetInnerRect() override;
    void ReopenFiles() override { Picture.Reopen(); }
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override {
        return Picture.WriteExportCopy(quality, names);
    }
    void Recompress(std::int32_t quality) override { Picture.Recompress(quality); }
};

// Registers the shape kind's factory with the part tree (kind 16).
void RegisterShapeKind();

}  // namespace tallisk
