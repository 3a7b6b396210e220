#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

class TImg;
class TVFile;

// The image-effect settings of a part, kept in its "!Effect" stream: frame, shadow, blur, colour
// change and transform, each switched on by its own flag and always applied in that order.
// Created for one use: read, applied or edited, written back.
class TEffect {
public:
    // The tag written by Write; 458 and 990621 are older forms whose eight parameters are int32.
    static constexpr std::int32_t CurrentTag = 4244;
    static constexpr std::int32_t OldTag = 458;
    static constexpr std::int32_t OldDateTag = 990621;

    TEffect();
    // Reads the stream at its position; no stream or an unknown tag gives the defaults.
    explicit TEffect(TVFile* stream);
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;
    ~TEffect() = default;

    std::int32_t Tag = 0;
    // Zoom of the render: multiplies every pixel distance; never stored.
    std::int32_t Scale = 1;

    bool Shadow = false;
    std::int32_t ShadowAngle = 45;
    std::int32_t ShadowLen = 4;
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    std::int32_t ShadowDrawRate = 128;
    bool ShadowColorOn = false;
    std::int32_t ShadowColor = 0;

    bool Frame = false;
    std::int32_t FrameOutWidth = 2;
    std::int32_t FrameInWidth = 0;
    std::int32_t FrameLight = 0;
    std::int32_t FrameShade = 0;
    bool FrameColorOn = false;
    std::int32_t FrameColor = 0;
    bool JustFrame = false;

    bool Shade = false;
    std::int32_t ShadeR = 1;
    std::int32_t ShadeRate = 10;

    bool ChangeColor = false;
    std::int32_t ColorType = 0;
    std::string ReservedText1, ReservedText2, ReservedText3, ReservedText4;
    double ColorParam1 = 0, ColorParam2 = 0, ColorParam3 = 0, ColorParam4 = 0;
    std::string ReservedText5, ReservedText6, ReservedText7, ReservedText8;

    bool Trans = false;
    std::int32_t TransType = 0;
    std::string ReservedText9, ReservedText10, ReservedText11, ReservedText12;
    double TransParam1 = 0, TransParam2 = 0, TransParam3 = 0, TransParam4 = 0;
    std::string ReservedText13, ReservedText14;

    std::uint8_t ReservedFlag1 = 0;
    std::uint8_t ReservedFlag2 = 0;
    // Written, never read back.
    std::optional<std::vector<std::int32_t>> ColorList;

    // Every setting to its default; Tag and Scale stay.
    void SetDefaults();
    // Copies every setting; Tag and Scale stay.
    void Assign(const TEffect& other);
    // Sets Tag to CurrentTag and writes the record at the stream's position.
    void Write(TVFile& stream);

    // The switched-on effects, in place; the image keeps its size and placement.
    void Apply(TImg& img) const;
    void ApplyFrame(TImg& img) const;
    void ApplyShadow(TImg& img) const;
    void ApplyBlur(TImg& img) const;
    void ApplyColorChange(TImg& img) const;
    void ApplyTransform(TImg& img) const;

private:
    void Read(TVFile& stream);
};

}  // namespace tallisk
