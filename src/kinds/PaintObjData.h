#pragma once
#include <cstdint>
#include <memory>

#include "parts/ObjData.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
struct TObjMatrix;

// Where a figure's fill lands in the target: the figure's centre relative to the target's
// left and top, the first and last covered row, the size of the figure's box in target pixels and
// the mean view scale.
struct TFillGeometry {
    std::int32_t CentreX = 0;
    std::int32_t CentreY = 0;
    std::int32_t FirstRow = 0;
    std::int32_t LastRow = -1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    double MeanScale = 1;
};

// The kind data of bucket-fill parts: how a figure is filled (one colour, three gradients, or a
// pattern made from the part's children).  Invisible on the board; its alpha is the fill's
// opacity, its angle turns gradients and patterns, its scale sizes patterns.  The settings are a
// 14-byte record in "!0".
class TPaintObjData final : public TKindData {
public:
    static constexpr std::int32_t kRecordSize = 14;

    explicit TPaintObjData(TObj& owner);
    ~TPaintObjData() override;

    // --- the record, in the order of its bytes ---
    std::int8_t FillStyle = 0;  // 0 solid, 1 linear, 2 box, 3 radial gradient, 4.. pattern
    std::int8_t FillMode = 0;   // 3 transparent: nothing is filled
    std::uint32_t Color1 = 0;   // 0x00RRGGBB (a top byte is ignored)
    std::uint32_t Color2 = 0;   // second gradient colour, pattern background
    std::uint8_t Reserved[2] = {0, 0};
    std::uint8_t OneColor = 0;  // a pattern in colour 1 with only the pattern's alpha
    std::uint8_t TwoColor = 0;  // gradients between colour 1 and 2, patterns on colour 2

    // Set while the part's children are drawn as part of it (the editor of a pattern).
    bool ShowChildrenFlag = false;

    void Load();
    void Save();

    // Fills the covered pixels of the target: `mask` holds one byte per target pixel, rows from
    // the top (0 outside, 1..255 coverage).
    void FillMask(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry);
    // A small picture of the fill at view scale `scale`, for the icon.
    std::unique_ptr<TImg> MakePreview(double scale);

    // --- the part tree's hooks ---
    void DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) override;
    void Reload() override { Load(); }
    void PrepareFilesForCopy() override { Save(); }
    std::int32_t CopySuffixLimit() const override { return 0; }
    void SaveBeforeWrite(bool /*skipFigure*/) override { Save(); }
    bool ShowChildren() const override { return ShowChildrenFlag; }

    void WriteRecord(TVFile& file) const;

private:
    void FillSolid(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry);
    void FillGradient(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry);
    void FillPattern(TImg& target, const std::uint8_t* mask, const TFillGeometry& geometry);

    bool drawing_ = false;
};

// Registers the bucket-fill kind's factory with the part tree (kind 3).
void RegisterPaintKind();

}  // namespace tallisk
