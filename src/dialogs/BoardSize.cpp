/*
 * Turns board sizes into list texts, reads them back, and applies a chosen size to a board root.
 * The list order (monitors, fixed sizes, custom size last) is a rule shared by the list builder
 * and the full-screen lookup, which knows a monitor by its index alone. A resize goes through one
 * helper that scales the root, tells the change hub and then bakes the scale; keeping the
 * proportions adds a conversion of the ink before it and back after it.
 */
#include "dialogs/BoardSize.h"

#include "board/LayerConversions.h"
#include "dialogs/SettingsControls.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Each text starts with the size, and any note follows a space. Both the selection in
// BuildBoardSizeList and the parsing in ParseBoardSizeEntry depend on this form.
constexpr const char* kFixedSizes[] = {
    "320x240",
    "640x480",
    "800x600",
    "1024x768",
    "400x225 (ワイド)",
    "800x450 (ワイド)",
    "1280x720 (ワイド)",
    "1600x900 (ワイド)",
    "891x630 (横用紙)",
    "1181x840 (横用紙)",
    "1485x1050 (横用紙)",
    "1782x1260 (横用紙)",
    "630x891 (縦用紙)",
    "840x1181 (縦用紙)",
    "1050x1485 (縦用紙)",
    "1260x1782 (縦用紙)",
};

// The change codes of the scale and the text command that bakes it on the peers.
constexpr std::int32_t kScaleXCode = 6, kScaleYCode = 8, kBakeCode = 61;

// The old scales are read before the setters overwrite them, since the hub is given them as the
// previous values. Both scales are announced before the bake command that uses them, and the local
// bake comes last.
void ScaleAndBake(TObj& root, double sx, double sy) {
    const double oldX = root.GetScaleX(), oldY = root.GetScaleY();
    root.SetScaleX(sx);
    root.SetScaleY(sy);
    TChangeHub& hub = ChangeHub();
    hub.NotifyPropertyChanged(root, kScaleXCode, nullptr, &oldX, -1);
    hub.NotifyPropertyChanged(root, kScaleYCode, nullptr, &oldY, -1);
    hub.NotifyTextCommand(root, kBakeCode, "1", nullptr, -1, "");
    root.BakeScaleOrRotation(true, nullptr);
}

}  // namespace

// For 3840x2160, n = 1 leaves 3840 above 2048 and n = 2 fits, so the entry is "1920x1080 (1/2画面)".
// The divisions drop fractions.
std::string MonitorSizeEntry(const TMonitorSize& monitor) {
    std::int32_t n = 1;
    while (n < 99 && (monitor.Width / n > 2048 || monitor.Height / n > 2048)) ++n;
    const std::string size = std::to_string(monitor.Width / n) + "x" + std::to_string(monitor.Height / n);
    return n == 1 ? size + " (全画面)" : size + " (1/" + std::to_string(n) + "画面)";
}

std::string CustomSizeEntry(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + " (ｶｽﾀﾑ設定)";
}

TBoardSizeList BuildBoardSizeList(const std::vector<TMonitorSize>& monitors, std::int32_t pendingWidth,
                                  std::int32_t pendingHeight) {
    TBoardSizeList list;
    for (const TMonitorSize& m : monitors) list.Entries.push_back(MonitorSizeEntry(m));
    list.MonitorCount = static_cast<std::int32_t>(monitors.size());
    for (const char* fixed : kFixedSizes) list.Entries.emplace_back(fixed);
    list.Entries.push_back(CustomSizeEntry(pendingWidth, pendingHeight));
    const auto custom = static_cast<std::int32_t>(list.Entries.size()) - 1;
    // The custom entry is the fallback. The search below stops short of it and takes the first
    // match, so a monitor's entry wins over a fixed size with the same numbers.
    list.Selected = custom;
    const std::string size = std::to_string(pendingWidth) + "x" + std::to_string(pendingHeight);
    for (std::int32_t i = 0; i < custom; ++i) {
        const std::string& entry = list.Entries[static_cast<std::size_t>(i)];
        // "800x600" must not select "800x6000": the size ends where the entry's number does.
        if (entry.compare(0, size.size(), size) == 0 &&
            (entry.size() == size.size() || entry[size.size()] == ' ')) {
            list.Selected = i;
            break;
        }
    }
    return list;
}

void ParseBoardSizeEntry(const std::string& text, std::int32_t& width, std::int32_t& height) {
    width = LeadingNumber(text);
    const std::size_t x = text.find('x');
    height = LeadingNumber(x == std::string::npos ? text : text.substr(x + 1));
}

std::int32_t FullScreenMonitorOfEntry(std::int32_t index, std::int32_t monitorCount) {
    return index >= 0 && index < monitorCount ? index + 1 : 0;
}

bool ResizeNeedsQuestion(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                         std::int32_t newHeight) {
    // A side of zero or less asks nothing and also keeps the divisions below from a zero divisor.
    if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0) return false;
    const double rx = static_cast<double>(newWidth) / oldWidth;
    const double ry = static_cast<double>(newHeight) / oldHeight;
    // From 800x600 to 1280x720 the ratios are 1.6 and 1.2, so r is about 1.33 and the user is
    // asked. To 1024x768 both are 1.28, r is 1 and no question is needed.
    const double r = rx / ry;
    return r >= 1.01 || r < 0.99;
}

void ChangeBoardSize(TObj& root, std::int32_t width, std::int32_t height, TResizeChoice choice) {
    if (choice == TResizeChoice::Cancel || root.Width <= 0 || root.Height <= 0 || width <= 0 || height <= 0)
        return;
    const double rx = static_cast<double>(width) / root.Width;
    const double ry = static_cast<double>(height) / root.Height;
    if (choice == TResizeChoice::Scale) {
        ScaleAndBake(root, rx, ry);
        return;
    }
    // The ink is carried as parts, so that it scales and moves with them, and goes back after.
    DrawDataToParts(root, nullptr, -1);
    // From 800x600 to 1280x720 the smaller ratio 1.2 makes the content 960x720, and SetSize then
    // widens the board to 1280.
    const double s = rx < ry ? rx : ry;
    ScaleAndBake(root, s, s);
    if (root.Width != width || root.Height != height) root.SetSize(width, height, nullptr);
    PartsToDrawData(root, root);
}

}  // namespace tallisk
