/*
 * Stateless helpers that turn the editor's texts, list positions, key steps and pointer moves into
 * part coordinates and back. The sign of y changes only where text is made or read: ShownY flips
 * it on the way out and ReadPositionText on the way in. StepShownPosition therefore works on y-up
 * values, while ConnectorPresets writes y-up numbers directly. One table, kKindsByPosition, fixes
 * the connector kind order for the entries and for both lookups, so they can't drift apart.
 */
#include "editors/ConnectorEditRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "editors/HintEditRules.h"
#include "parts/Connector.h"

namespace tallisk {

namespace {

// The kinds in the order of the kind list.
constexpr std::uint8_t kKindsByPosition[] = {FixInput,     FixOutput,   Deform,
                                             DeformRotate, ConnectAuto, ConnectFixed};

const char* KindTag(std::uint8_t kind) {
    switch (kind) {
        case ConnectAuto:
            return " [接続用(自動)]";
        case Deform:
            return " [変形用]";
        case FixInput:
            return " [固定用(入力)]";
        case DeformRotate:
            return " [変形用(回転)]";
        case FixOutput:
            return " [固定用(出力)]";
        case ConnectFixed:
            return " [接続用(固定)]";
        default:
            return "";
    }
}

const char* PointTag(std::uint8_t kind) {
    switch (kind) {
        case 0:
            return " [移動]";
        case 1:
            return " [直線]";
        case 2:
            return " [円弧]";
        default:
            return "";
    }
}

std::string Preset(std::int32_t x, std::int32_t y, const char* where) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d (%s)", x, y, where);
    return text;
}

}  // namespace

// The threshold also catches a stored 0, which plain negation would turn into negative zero and
// print as "-0.0".
double ShownY(double storedY) { return std::abs(storedY) < 1e-8 ? 0.0 : -storedY; }

// One decimal loses precision: 1.26 is written as "1.3" and reads back as 1.3.
std::string PositionText(double x, double storedY) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1f,%.1f", x, ShownY(storedY));
    return text;
}

// "3,4.5" gives {3, -4.5}; "7" gives {0, -7}.
TEditPoint ReadPositionText(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {0, -ReadFieldNumber(text)};
    return {ReadFieldNumber(text.substr(0, comma)), -ReadFieldNumber(text.substr(comma + 1))};
}

// The clamp comes before the cast because converting an out-of-range double to an integer is
// undefined.
std::int32_t ReadRadiusText(const std::string& text) {
    const double v = std::trunc(ReadFieldNumber(text));
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, -kMax, kMax));
}

// The variable's name is appended outside the fixed buffer, so a long one isn't cut.
std::string ConnectorLine(std::int32_t index, double x, double storedY, std::int32_t radius,
                          std::uint8_t kind, const std::string& variable) {
    char text[160];
    std::snprintf(text, sizeof text, "ｺﾈｸﾀ%d (X=%.1f,Y=%.1f),%d", index, x, ShownY(storedY), radius);
    return std::string(text) + KindTag(kind) + " " + variable;
}

std::string FigurePointLine(std::int32_t index, double x, double storedY, std::uint8_t kind) {
    char text[160];
    std::snprintf(text, sizeof text, "ﾎﾟｲﾝﾄ%d (X=%.1f,Y=%.1f)", index, x, ShownY(storedY));
    return std::string(text) + PointTag(kind);
}

// Halves truncate: a 40 by 25 part gets "-20,0" for left and "0,12" for above, which
// ReadPositionText stores as y -12.
std::vector<std::string> ConnectorPresets(std::int32_t width, std::int32_t height) {
    return {"",
            Preset(0, 0, "中央"),
            Preset(-(width / 2), 0, "左側"),
            Preset(width / 2, 0, "右側"),
            Preset(0, height / 2, "上側"),
            Preset(0, -(height / 2), "下側")};
}

std::vector<std::string> FigurePointPresets() { return {"", Preset(0, 0, "中央")}; }

std::vector<std::string> ConnectorKindEntries() {
    std::vector<std::string> entries;
    for (std::uint8_t kind : kKindsByPosition) entries.emplace_back(ConnectorKindLabel(kind));
    return entries;
}

// The two fallbacks aren't inverses: an unlisted kind shows position 1, which maps back to
// FixOutput, while position -1 gives FixInput.
std::int32_t KindListPosition(std::uint8_t kind) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kKindsByPosition)); ++i)
        if (kKindsByPosition[i] == kind) return i;
    return 1;
}

std::uint8_t KindAtListPosition(std::int32_t position) {
    if (position < 0 || position >= static_cast<std::int32_t>(std::size(kKindsByPosition))) return FixInput;
    return kKindsByPosition[position];
}

// Same order as the numbers in PointTag, so kinds 0 to 2 are their own positions.
std::vector<std::string> FigurePointKindEntries() { return {"移動ﾎﾟｲﾝﾄ", "直線ﾎﾟｲﾝﾄ", "円弧ﾎﾟｲﾝﾄ"}; }

// Left from 2.5 gives 2 and from 2 gives 1; the other axis keeps its fraction.
TEditPoint StepShownPosition(TEditPoint shown, TEditArrow arrow) {
    switch (arrow) {
        case TEditArrow::Left:
            shown.x = std::ceil(shown.x) - 1;
            break;
        case TEditArrow::Right:
            shown.x = std::floor(shown.x) + 1;
            break;
        case TEditArrow::Down:
            shown.y = std::ceil(shown.y) - 1;
            break;
        case TEditArrow::Up:
            shown.y = std::floor(shown.y) + 1;
            break;
    }
    return shown;
}

// Ties go upward: 1.25 becomes 1.5, -1.25 becomes -1.
double DragStart(double value) { return std::floor(value * 2 + 0.5) / 2; }

TEditPoint DragPosition(TEditPoint start, std::int32_t dx, std::int32_t dy, double scale) {
    return {start.x - dx * scale, start.y - dy * scale};
}

std::int32_t NearestElement(const std::vector<TEditPoint>& elements, TEditPoint at) {
    std::int32_t best = -1;
    double bestDistance = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const double dx = elements[i].x - at.x;
        const double dy = elements[i].y - at.y;
        const double d = dx * dx + dy * dy;
        // The first element is taken unconditionally; after that the strict comparison keeps the
        // earlier of equals.
        if (best < 0 || d < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

// The larger ratio makes both axes fit: bounds 152 by 52 in a 100 by 100 client give max(2, 1) =
// 2. The lower limit of 1 prevents division by zero.
double PreviewScale(std::int64_t boundsWidth, std::int64_t boundsHeight, std::int32_t clientWidth,
                    std::int32_t clientHeight) {
    const double w = static_cast<double>(boundsWidth + 48) / std::max(1, clientWidth);
    const double h = static_cast<double>(boundsHeight + 48) / std::max(1, clientHeight);
    return std::max(w, h);
}

std::uint32_t CrossPixel(std::uint32_t pixel) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t green = shift == 8 ? 255 : 0;
        // The weights 128 and 127 add up to 255, so no channel spills into the next: white becomes
        // 0xFF80FF80.
        out |= (((pixel >> shift) & 0xFF) * 128 + green * 127) / 255 << shift;
    }
    return out;
}

}  // namespace tallisk
