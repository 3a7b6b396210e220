#pragma once
// The board size list of the settings dialog and the change of the open board's size, apart from
// any window: the entries (each monitor's full screen, sixteen fixed sizes, the custom size), which
// one a size selects, what a chosen entry means, and the resize itself.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

struct TMonitorSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

struct TBoardSizeList {
    std::vector<std::string> Entries;
    // The entry that the pending size selects.
    std::int32_t Selected = 0;
    std::int32_t MonitorCount = 0;
};

// A monitor's entry: its size at the smallest divisor that keeps both sides at most 2048.
std::string MonitorSizeEntry(const TMonitorSize& monitor);
// The custom entry for a size.
std::string CustomSizeEntry(std::int32_t width, std::int32_t height);
TBoardSizeList BuildBoardSizeList(const std::vector<TMonitorSize>& monitors, std::int32_t pendingWidth,
                                  std::int32_t pendingHeight);
// The size an entry's text names: the number at its start, and the number after its first "x"
// (a text without "x" names a square).
void ParseBoardSizeEntry(const std::string& text, std::int32_t& width, std::int32_t& height);
// The full-screen monitor (1-based) that choosing entry `index` sets: 0 for a fixed or custom size.
std::int32_t FullScreenMonitorOfEntry(std::int32_t index, std::int32_t monitorCount);

// How the board takes a new size whose proportions differ.
enum class TResizeChoice { Scale, Margins, Cancel };
// The proportions differ by 1 % or more: the user is asked.
bool ResizeNeedsQuestion(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                         std::int32_t newHeight);
inline constexpr const char* ResizeQuestion =
    "新しいサイズと現在のサイズの縦横比率がちがいます。\r余白を追加して縦横比率を同じにしますか？\rいいえを選"
    "ぶと拡"
    "大縮小します。";
// Resizes the board root: scaling stretches everything to the new size; margins scale the content
// by the smaller ratio and grow the board around it.  Every change reaches the change hub.
void ChangeBoardSize(TObj& root, std::int32_t width, std::int32_t height, TResizeChoice choice);

}  // namespace tallisk
