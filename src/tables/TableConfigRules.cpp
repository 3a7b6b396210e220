/*
 * Holds the rules behind a settings dialog as free functions that keep no state between calls,
 * apart from one constant list. One group builds the texts of the lists, where an entry's position
 * matters because it is the number stored or compared elsewhere. Another group answers from the
 * display type which captions apply and which controls are usable. The rest adjust or limit
 * numbers: end indexes, display positions, byte fields and the preview's scale.
 */
#include "tables/TableConfigRules.h"

#include <algorithm>
#include <limits>

#include "tables/TableRecords.h"

namespace tallisk {

namespace {

// An empty first text adds no leading entry, so entry i is number i; with one, entry i + 1 is. A
// count of 0 or less leaves just the leading entry, if there is one.
std::vector<std::string> Numbered(const std::string& first, const std::string& prefix, std::int32_t count,
                                  const std::string& suffix = {}) {
    std::vector<std::string> items;
    if (!first.empty()) items.push_back(first);
    for (std::int32_t i = 0; i < count; ++i) items.push_back(prefix + std::to_string(i) + suffix);
    return items;
}

// Children follow the fixed entries, so child i sits at 6 + i in the background list and at 2 + i
// in the image list. This matches the drawing code, which looks for a child from a backtype of 6
// and an imgtype of 2. Adding a fixed entry would shift both.
std::vector<std::string> WithChildren(std::vector<std::string> items,
                                      const std::vector<std::string>& childNames) {
    items.insert(items.end(), childNames.begin(), childNames.end());
    return items;
}

}  // namespace

std::vector<std::string> ColumnStartItems(std::int32_t columns) { return Numbered({}, "D", columns); }
std::vector<std::string> ColumnEndItems(std::int32_t columns) { return Numbered("最後", "D", columns); }
std::vector<std::string> RowStartItems(std::int32_t rows) { return Numbered({}, "", rows); }
std::vector<std::string> RowEndItems(std::int32_t rows) { return Numbered("最後", "", rows); }
std::vector<std::string> ColumnNameItems(std::int32_t columns) { return Numbered("なし", "D", columns); }
std::vector<std::string> SelectColumnItems(std::int32_t columns) {
    return Numbered("なし", "D", columns, " > 0");
}

// With start 3 and end 2 the result is 4, which names column 3, so the range is that single
// column. With start 2 and end 3 nothing changes, because entry 3 already names column 2. An end
// of 0 stays as it is whatever the start.
std::int32_t AdjustedEndIndex(std::int32_t startIndex, std::int32_t endIndex) {
    // The end list starts with "最後", so item start + 1 names the start column itself.
    return endIndex != 0 && startIndex >= endIndex ? startIndex + 1 : endIndex;
}

// Built once and returned by reference, so callers need no copy. Position 0 hides the line, as the
// test of linetype in DrawBarOutlines expects, so the order must not change.
const std::vector<std::string>& LineStyleItems() {
    static const std::vector<std::string> items{"表示しない",
                                                "実線 -----------",
                                                "破線 - - - - - - -",
                                                "点線 ・・・・・・・・・・・",
                                                "一点鎖線\u3000-- ・ --",
                                                "二点鎖線\u3000-- ・・ -"};
    return items;
}

std::vector<std::string> BackgroundItems(const std::vector<std::string>& childNames) {
    return WithChildren({"表示しない （透明）", "１色で表示", "上からｸﾞﾗﾃﾞｰｼｮﾝ", "左からｸﾞﾗﾃﾞｰｼｮﾝ",
                         "左上からｸﾞﾗﾃﾞｰｼｮﾝ", "右上からｸﾞﾗﾃﾞｰｼｮﾝ"},
                        childNames);
}

std::vector<std::string> ImageItems(const std::vector<std::string>& childNames) {
    return WithChildren({"表示しない (透明)", "指定色で塗る "}, childNames);
}

// The type numbers are the positions in the kRenderers table of DrawDisplays: 0 is the grid, 6 the
// time chart, 7 the check box and 8 the push button. The same controls serve different settings,
// so label and entries must change together.
TTypeCaptions CaptionsForType(std::int32_t disptype) {
    const std::vector<std::string> sideAlign{"左詰め", "中央", "右詰め"};
    // For these types the list of line styles is replaced by four choices for colouring values out
    // of range, and the alignment runs from top to bottom instead of from left to right.
    if (disptype == 0 || disptype == 7 || disptype == 8)
        return {"範囲外色",
                {"表示しない", "最小未満を塗る", "最大超過を塗る", "範囲外を塗る"},
                "値を表示しない",
                "格子を表示しない",
                {"上側", "中央", "下側"}};
    if (disptype == 6)
        return {"線の種類", LineStyleItems(), "ﾃﾞｰﾀ名を表示しない", "先頭行の値を使用", sideAlign};
    return {"線の種類", LineStyleItems(), "目盛りを表示しない", "格子を表示しない", sideAlign};
}

// Takes the same type numbers as CaptionsForType. A new display type has to be entered in each
// case that applies to it; the cases written as "not 4" accept it without a change.
bool ControlEnabled(TTypeControl control, std::int32_t t) {
    const auto in = [t](std::initializer_list<std::int32_t> types) {
        return std::find(types.begin(), types.end(), t) != types.end();
    };
    switch (control) {
        case TTypeControl::ColumnName:
            return in({0, 1, 2, 3});
        case TTypeControl::ChangeColor1:
            return in({1, 2, 3, 4, 5, 8});
        case TTypeControl::ChangeColor2:
            return in({1, 2, 3, 4, 6, 8});
        case TTypeControl::LineWidth:
        case TTypeControl::ImageSize:
            // The push button, type 8, is included because it reads the image size as the width of
            // its bevel; for bars the same field is the gap between groups.
            return in({1, 2, 3, 4, 5, 6, 8});
        case TTypeControl::XInnerScale:
        case TTypeControl::XHideScale:
        case TTypeControl::YInnerScale:
            return in({1, 2, 3, 5, 6, 8});
        case TTypeControl::XHideLattice:
        case TTypeControl::YHideScale:
        case TTypeControl::YHideLattice:
        case TTypeControl::LineColorEnd:
        case TTypeControl::XScaleAlign:
        case TTypeControl::YScaleAlign:
        case TTypeControl::YScaleFormat:
        case TTypeControl::YMin:
        case TTypeControl::YMax:
            return t != 4;
        case TTypeControl::XScaleFormat:
            return t != 0 && t != 4;
        case TTypeControl::Stack:
        case TTypeControl::HorzDisp:
            return in({1, 2, 3});
        case TTypeControl::XMin:
        case TTypeControl::XMax:
            return in({1, 2, 3, 5});
        case TTypeControl::XInc:
        case TTypeControl::XAxisPos:
            return in({1, 2, 3, 5, 6});
        case TTypeControl::YInc:
            return t != 4 && t != 6;
        case TTypeControl::YAxisPos:
            return in({1, 2, 3, 4, 5, 6});
    }
    // Every enumerator has its own case, so this is reached just for a value outside the
    // enumeration. Leaving out a default lets compilers warn when a new control is not handled.
    return true;
}

// One visible scale is enough to make room on both axes. Each axis changes only from the full span
// of 0 to 100; a chosen span such as 0 to 80 is kept. On a width of 500, DisplayRect then leaves
// 50 pixels at either side.
void KeepScaleRoom(TTableDisplay& d) {
    const std::int32_t t = d.disptype;
    if ((d.xhidescale && d.yhidescale) || t == 0 || t == 4 || t == 7 || t == 8) return;
    if (d.xdispspos == 0 && d.xdispepos == 100) {
        d.xdispspos = 10;
        d.xdispepos = 90;
    }
    if (d.ydispspos == 0 && d.ydispepos == 100) {
        d.ydispspos = 10;
        d.ydispepos = 90;
    }
}

std::int8_t ClampToSignedByte(std::int32_t value) {
    // Limiting comes before the cast: 200 becomes 127, whereas the bare cast would give -56.
    return static_cast<std::int8_t>(std::clamp<std::int32_t>(value, -128, 127));
}

// The larger of the two ratios is used so that the whole part fits. A part of 800 x 300 in a
// preview of 200 x 150 gives 4 and 2, so 4 is taken and the picture covers 200 x 75. A size of 0
// or less returns the defaults, which also avoids dividing by zero.
TPreviewScale PreviewScale(std::int32_t partWidth, std::int32_t partHeight, std::int32_t width,
                           std::int32_t height) {
    if (width <= 0 || height <= 0 || partWidth <= 0 || partHeight <= 0) return {};
    const double s =
        std::max(static_cast<double>(partWidth) / width, static_cast<double>(partHeight) / height);
    return {s, s <= 1.0};
}

}  // namespace tallisk
