#pragma once
#include <cstdint>
#include <memory>

#include "parts/ObjData.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
struct TObjMatrix;

// The kind data of pen parts: the style a figure's line is drawn with.  The pen is invisible on
// the board; its displayed size is the tip and the line width, its alpha weights the tip, and its
// children can make a picture tip (a dash pattern).  The settings are a 17-byte record in "!0".
class TPenObjData final : public TKindData {
public:
    static constexpr std::int32_t kRecordSize = 17;

    explicit TPenObjData(TObj& owner);
    ~TPenObjData() override;

    // Set by whoever attaches a part to the pen; destroyed with the data.
    std::unique_ptr<TObj> Attached;

    // --- the record, in the order of its bytes ---
    // 0 round, 1 square solid tip; 2 round, 3 square picture tip (the pen's children).
    std::uint8_t TipShape = 0;
    // The pen picture of the icon; 3 draws no line.
    std::uint8_t PenType = 0;
    std::uint32_t Color = 0;      // 0xAARRGGBB
    std::uint32_t BackColor = 0;  // 0x00RRGGBB under a picture tip laid on the background
    std::int16_t Softness = 0;    // soft edge in hundredths of the tip's half size
    std::uint8_t Tint = 0;        // a picture tip takes the pen colour
    std::uint8_t OnBackground = 0;
    // Kept as read; nothing uses them.
    std::uint8_t KeptByte = 0;
    std::int16_t KeptWord = 0;

    // Set while the pen's children are drawn as part of the pen (the editor of a picture tip).
    bool ShowChildrenFlag = false;

    void Load();
    void Save();

    // The picture laid across a line drawn with a picture tip, at view scale `scale`; the caller
    // owns it.  A pen of no displayed size gives a transparent 2 x 2 image.
    std::unique_ptr<TImg> RenderLineStamp(double scale);
    // The tip seen from the front, for the icon.
    std::unique_ptr<TImg> RenderTipPreview(double scale);

    // --- the part tree's hooks ---
    void DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) override;
    void Reload() override { Load(); }
    void PrepareFilesForCopy() override { Save(); }
    std::int32_t CopySuffixLimit() const override { return 0; }
    void SaveBeforeWrite(bool /*skipFigure*/) override { Save(); }
    std::uint8_t PenRecordFirstByte() const override { return TipShape; }
    bool ShowChildren() const override { return ShowChildrenFlag; }

    // The record's bytes as they are written.
    void WriteRecord(TVFile& file) const;

private:
    bool drawing_ = false;
};

// Registers the pen kind's factory with the part tree (kind 2).
void RegisterPenKind();

}  // namespace tallisk
