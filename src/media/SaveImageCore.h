#pragma once
// The picture exports without their dialog: still pictures of a board's pages (BMP, JPEG, icon,
// PNG, with grey masks), GIF files still and animated, and the rules the export dialog shares with
// them (stored choices, the size list, numbered file names).
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;
class TExportBoard;
class TExportRun;

// The still formats by their stored number.
enum class TStillFormat : std::int32_t { Bmp = 0, Icon = 1, Jpeg = 2, Gif = 5, Png = 6 };

// The export choices stored in the container header.
struct TImageExportChoices {
    static constexpr int OptionsOffset = 2568;
    static constexpr int WidthOffset = 2572;
    static constexpr int HeightOffset = 2576;
    static constexpr int BoardWidthOffset = 2580;
    static constexpr int BoardHeightOffset = 2584;

    std::uint32_t Options = 0;
    std::int32_t Width = 0, Height = 0, BoardWidth = 0, BoardHeight = 0;

    static TImageExportChoices Read(TObj& board);
    void Write(TObj& board) const;

    // The fields of the option word.
    std::int32_t Format() const { return static_cast<std::int32_t>(Options & 0xF); }
    std::int32_t JpegSlider() const { return static_cast<std::int32_t>((Options >> 4) & 0xF); }
    std::int32_t Fps() const {
        const std::int32_t f = static_cast<std::int32_t>((Options >> 8) & 0xFF);
        return f == 0 ? 10 : f;
    }
    bool Bit(int n) const { return (Options >> n) & 1u; }
    std::int32_t PageRange() const { return static_cast<std::int32_t>((Options >> 22) & 3); }
    std::int32_t MovieFormat() const { return static_cast<std::int32_t>(Options >> 28); }
};

// Option word bits.
enum : int {
    ChoicePerPage = 16,
    ChoiceMasks = 17,
    ChoiceGifTransparent = 18,
    ChoiceNoFolder = 19,
    ChoicePngOpaque = 20,
    ChoiceMediaShown = 21,
};

// The seven entries of the size lists: the present size, double, half, and widths of the board's
// aspect at the heights 120, 240, 480 and 600.
std::vector<std::string> ExportSizeEntries(std::int32_t boardWidth, std::int32_t boardHeight);
// The size an entry of the list gives, from the fields' present values; at least 1 x 1.
void SizeOfEntry(std::int32_t index, const std::string& entry, std::int32_t fieldWidth,
                 std::int32_t fieldHeight, std::int32_t boardWidth, std::int32_t boardHeight,
                 std::int32_t& width, std::int32_t& height);
// A movie's default size: the board's, brought down to 480 rows when `limit480` is on.
void MovieSize(std::int32_t boardWidth, std::int32_t boardHeight, bool limit480, std::int32_t& width,
               std::int32_t& height);

// The base of numbered file names: a trailing "_" with digits after it goes ("pic_007" -> "pic").
std::string PageSeriesBase(const std::string& stripped);
// "<base>_000", "<base>_001", ... (at least three digits).
std::string PageFileName(const std::string& base, std::int32_t page);

// A 24-bit bottom-up Windows bitmap of the image's colours (alpha dropped).
std::vector<std::uint8_t> EncodeBmp24(const TImg& image);
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Partial transparency becomes on or off in a 2 x 2 pattern, by how opaque a pixel is.
void DitherAlpha(TImg& image);

// The GIF file's start: signature, screen descriptor, global colour table sized for `colours`,
// and with two frames or more and a loop count of 0 or at least 2 the loop extension.
std::vector<std::uint8_t> GifHeader(std::int32_t width, std::int32_t height, const std::uint8_t* palette768,
                                    std::int32_t colours, std::int32_t frames, std::int32_t loopCount);

// Whether `now` shows what `before` showed: per pixel both nearly transparent or no channel 4 apart.
bool SameFrame(const TImg& now, const TImg& before);
// The rectangle of a GIF frame after the first, in pixels from the top left: what changed, or with
// transparency every pixel that shows; 0, 0, 1 x 1 when nothing does.
IntRect GifFrameRect(const TImg& now, const TImg& before, bool transparent);

// One still export.
struct TStillRequest {
    std::string Path;  // without extension
    TStillFormat Format = TStillFormat::Png;
    bool PerPage = false, Masks = false, PngTransparent = true, JpegLong = false;
    std::int32_t JpegQuality = 100;
    std::int32_t Width = 0, Height = 0;  // below 1: the board's size
};

// Writes the still files of `board` (already the copy to draw).  Errors are shown and set `error`;
// a cancel in the progress dialog sets it too.
void ExportStills(TObj& board, const TStillRequest& request, bool& error);

// One GIF export.
struct TGifRequest {
    std::string Path;  // ".gif" is added when it has no extension
    bool Animated = false, Transparent = false;
    std::int32_t Fps = 10, LoopCount = 0;
    std::int32_t Width = 0, Height = 0;
};

// The GIF writer of both panels and of a recording's end.  Throws std::runtime_error when the file
// cannot be created; a cancel sets `error` and leaves a complete file of the frames so far.
void SaveAnimatedGif(TExportBoard& board, const TGifRequest& request, TExportRun& run, bool& error);

// The loop count at the start of a loop-count entry ("0 (連続)" is 0).
std::int32_t LoopCountOf(const std::string& entry);

}  // namespace tallisk
