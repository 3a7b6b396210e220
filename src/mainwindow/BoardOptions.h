#pragma once
// The open board's option words as window state, and the caption and application title that
// describe the board, its page and the run.  Plain data in, plain data out, so the window only
// gathers its inputs and shows the result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

// The window's copy of the board's option words, decoded.
struct TBoardOptionFlags {
    std::uint32_t Word1 = 0;
    std::uint32_t Word2 = 0;
    bool FastImageDrawing = false;  // bit 16
    bool KeepOnTop = false;         // bit 19
    bool OverlayMode = false;       // bit 21
    bool Password = false;          // bit 24
    bool NoDrop = false;            // bit 28
    bool ConfirmQuit = false;       // bit 29
    bool HideRunErrors = false;     // bit 30
    // Bit 31 asks to show arithmetic errors; the window keeps the inverse.
    bool HideArithmeticErrors = true;
    // Bits 20..23 of word 2: 0 no hints, 1..7 the hint kinds.
    std::int32_t HintLevel = 0;
    bool ShowHints() const { return HintLevel >= 1 && HintLevel <= 7; }
};

TBoardOptionFlags DecodeBoardOptions(std::uint32_t word1, std::uint32_t word2);

// The editor font size stored in the header byte: 0 (or below) stands for 15.
std::int32_t EditorFontSizeFromHeader(std::int8_t stored);

// Where a part stands among its pages.
struct TCaptionPages {
    double Position = 0;       // the page position; between two pages while a change runs
    std::int32_t Current = 0;  // the current page, first page 0
    std::int32_t Next = -1;    // the next page of the page change
    std::int32_t Count = 0;
};

struct TCaptionInputs {
    std::string DocumentPath;
    bool ReadOnlyContainer = false;
    std::string LinkEditName;
    bool OpenMenuShown = false;
    std::optional<TCaptionPages> RootPages;
    // The run engine's focus part: its path below the root and its pages.
    std::optional<std::string> FocusPath;
    std::optional<TCaptionPages> FocusPages;
    std::int32_t Volume = -1;
    bool Paused = false;
    std::int32_t Speed = -1;
    bool DrawingToolsOn = false;
    std::int32_t ViewImageWidth = 0;
    // The zoom source rectangle's width, when it differs from the view image's rectangle.
    std::optional<std::int32_t> ZoomWidth;
};

struct TCaptionTexts {
    std::string Title;
    std::string Caption;
};

TCaptionTexts BuildCaptionTexts(const TCaptionInputs& in);

// The page part of the caption, " (page/count) ", with the rounded position while the board is
// between pages (always, when `alwaysPosition` is set) and ":next" when the next page is valid.
std::string CaptionPageText(const TCaptionPages& pages, bool alwaysPosition);

// Reduces a text drawn at twice the size (black 0 on white, 2w x 2h pixels, row by row) to a
// w x h alpha mask: each output pixel is alpha << 24 with colour 0.
std::vector<std::uint32_t> ReduceTextMask(const std::vector<std::uint32_t>& doubled, std::int32_t width,
                                          std::int32_t height);

}  // namespace tallisk
