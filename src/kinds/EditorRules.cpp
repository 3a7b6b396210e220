/*
 * Computes what the text editor shows and where, from plain numbers and strings, without touching
 * a window. Each function depends on its arguments alone, so they can be called in any order; the
 * one lasting object is the constant hint table, built on first use. Pixel lengths pass through
 * Scaled, which truncates, so they follow the display percentage. Results go back as return values
 * or through reference parameters, and the caller applies them.
 */
#include "kinds/EditorRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tallisk {

std::string HintText(const ControlHint& hint) {
    if (hint.title[0] == '\0') return hint.explanation;
    return std::string(hint.title) + "\n" + hint.explanation;
}

// The scan compares text, not pointers, and the first match wins, so a duplicate entry later in
// the table has no effect.
std::string HintOf(const std::vector<ControlHint>& table, const std::string& control) {
    for (const ControlHint& hint : table) {
        if (control == hint.control) return HintText(hint);
    }
    return {};
}

// Reading stops at the first non-digit: "12pt" gives 12, while "-" and "--5" give 0.
std::int32_t LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at 2147483648 after each digit keeps long input from overflowing the 64-bit
        // value, and is one above INT32_MAX so that "-2147483648" still comes out exactly.
        // "99999999999" ends as 2147483647.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{INT32_MAX} + 1);
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Entry 5 sets bits 0 and 2 and gives 0xFF00FF. Bits above the third are ignored.
std::uint32_t ColorComboColor(int entry) {
    std::uint32_t color = 0;
    if (entry & 1) color |= 0xFF0000;
    if (entry & 2) color |= 0x00FF00;
    if (entry & 4) color |= 0x0000FF;
    return color;
}

// At 150 percent this gives 963 by 405.
void TextEditFirstSize(std::int32_t percent, std::int32_t& width, std::int32_t& height) {
    width = Scaled(percent, 642);
    height = Scaled(percent, 270);
}

void PlaceTextEdit(const IntRect& anchor, std::int32_t width, std::int32_t height, std::int32_t workWidth,
                   std::int32_t workHeight, std::int32_t percent, std::int32_t& x, std::int32_t& y) {
    const std::int32_t gap = Scaled(percent, 32);
    // The outer max is applied last, so a window wider than the work area starts at 0 and
    // overflows on the right.
    x = std::max(0, std::min((anchor.left + anchor.right) / 2 - width / 2, workWidth - width));
    y = anchor.bottom + gap;
    // With a gap of 32, a work height of 1080 and a window 270 high, an anchor from 800 to 900
    // would need 932 + 270 = 1202, so the window goes above, at 800 - 270 - 32 = 498.
    if (y + height > workHeight) y = anchor.top - height - gap;
    if (y >= 0) return;
    const std::int32_t besideY = (anchor.top + anchor.bottom) / 2 - height / 2;
    // Neither below nor above fits. The left side is preferred, then the right; failing both, the
    // window is centred vertically over the anchor and keeps the x found above.
    if (anchor.left - gap - width < 0) {
        if (anchor.right + gap + width < workWidth) {
            x = anchor.right + gap;
            y = besideY;
        } else {
            y = (workHeight - height) / 2;
        }
    } else {
        x = anchor.left - gap - width;
        y = besideY;
    }
}

void TextEditButtonsX(std::int32_t clientWidth, std::int32_t okWidth, std::int32_t calcWidth,
                      std::int32_t percent, std::int32_t& okX, std::int32_t& calcX) {
    // The buttons are laid out from the right edge: at 100 percent, a client 642 wide with buttons
    // of 80 and 60 gives 530 and 466.
    okX = clientWidth - Scaled(percent, 32) - okWidth;
    calcX = okX - Scaled(percent, 4) - calcWidth;
}

ToolPanelLayout TextEditToolLayout(std::int32_t clientWidth, std::int32_t percent) {
    struct Offset {
        const char* control;
        std::int32_t n;
        bool box;
    };
    // Offsets are relative to the bold button, so moving x0 shifts the whole group together. Boxes
    // sit slightly lower than buttons, by one pixel for each full 100 percent.
    static const Offset kGroup[] = {
        {"FontSize", -78, true},  {"ColorComboBox", -35, true}, {"BoldBtn", 0, false},
        {"ItalicBtn", 24, false}, {"UnderlineBtn", 46, false},  {"StrikeBtn", 68, false},
        {"LeftAlign", 92, false}, {"CenterAlign", 114, false},  {"RightAlign", 136, false},
        {"GrayBtn", 158, false},
    };
    const bool twoRows = clientWidth < Scaled(percent, 619);
    ToolPanelLayout layout;
    layout.panelHeight = Scaled(percent, twoRows ? 52 : 28);
    // At 100 percent the font size box lands at 429 - 78 = 351 in one row, and at 81 - 78 = 3 when
    // the group wraps.
    const std::int32_t x0 = Scaled(percent, twoRows ? 81 : 429);
    const std::int32_t y0 = Scaled(percent, twoRows ? 27 : 3);
    for (const Offset& o : kGroup) {
        layout.places.push_back({o.control, x0 + Scaled(percent, o.n), o.box ? y0 + percent / 100 : y0});
    }
    return layout;
}

// dx and dy are totals since the press and are applied to the rectangle of that moment. Passing
// the current rectangle instead would add the movement again on each event.
IntRect GripDragRect(const IntRect& atPress, bool leftSide, std::int32_t dx, std::int32_t dy) {
    IntRect r = atPress;
    if (leftSide) {
        r.left += dx;
    } else {
        r.right += dx;
    }
    r.bottom += dy;
    return r;
}

const std::vector<ControlHint>& TextEditHints() {
    // Built once on the first call, so the returned reference stays valid between calls. The spin
    // buttons repeat the text of their edit boxes; change both together.
    static const std::vector<ControlHint> kHints = {
        {"RichEdit", "ﾃｷｽﾄ入力ｴﾘｱ",
         "テキストを編集します。文字を選択するには、ｼﾌﾄｷｰを押しながらｶｰｿﾙ移動か、ﾏｳｽのﾄﾞﾗｯｸﾞで行います。全て"
         "を選択"
         "する場合はCtrl+Aで行います。"},
        {"BoldBtn", "ﾎﾞｰﾙﾄﾞ・太字", "選択中の文字を太字にします。Ctrl+Bでも変更可能です。"},
        {"ItalicBtn", "ｲﾀﾘｯｸ・斜体", "選択中の文字を斜体にします。Ctrl+Ｉでも変更可能です。"},
        {"UnderlineBtn", "ｱﾝﾀﾞｰﾗｲﾝ・下線", "選択中の文字に下線を付けます。Ctrl+Uでも変更可能です。"},
        {"StrikeBtn", "取り消し線", "選択中の文字に取り消し線を付けます。Ctrl+Kでも変更可能です。"},
        {"LeftAlign", "左揃え",
         "文字を左に揃えて表示します。文字サイズが異なる横書きの場合は下側を揃えます。行ごとに設定可能です"
         "。"},
        {"CenterAlign", "中央揃え",
         "文字を中央に揃えて表示します。文字サイズが異なる横書きの場合は中心を揃えます。行ごとに設定可能です"
         "。"},
        {"RightAlign", "右揃え",
         "文字を右に揃えて表示します。文字サイズが異なる横書きの場合は上側を揃えます。行ごとに設定可能です"
         "。"},
        {"GrayBtn", "ﾃｷｽﾄ入力ｴﾘｱ灰色表示",
         "編集用のｳｨﾝﾄﾞｳの背景を灰色にします。白の文字などの編集を見やすくするために使われます。"},
        {"VerticalBtn", "縦書き表示",
         "縦書きで表示します。半角文字は回転した表示になります。文字サイズが異なる場合は中心を揃えます。ﾃｷｽﾄ"
         "編集自体"
         "は横書きで行ないます。"},
        {"ApplayMagBtn", "１倍に調整",
         "拡大率を部品サイズに適用して拡大率を１倍にします。拡大表示されている部品に対して内部ｻｲｽﾞを調整する"
         "ことで描"
         "画がきれいになります。拡大率に合わせて文字ｻｲｽﾞが自動調整されます。"},
        {"AutoSizeBtn", "自動ｻｲｽﾞ調整",
         "文字が全て表示されるように部品のｻｲｽﾞを自動調整します。自動ｻｲｽﾞ調整なしの場合でもｻｲｽﾞに入りきらなく"
         "なる場"
         "合には部品ｻｲｽﾞを大きくします。"},
        {"FontName", "文字ﾌｫﾝﾄ名",
         "選択中の文字のﾌｫﾝﾄを設定します。ﾃｷｽﾄ部品は文字とｲﾒｰｼﾞの両方を保存するためﾃｷｽﾄ変更がなければﾌｫﾝﾄがな"
         "く"
         "ても同じ表示が行われます。"},
        {"ColorComboBox", "文字色",
         "選択中の文字の色を設定します。Ctrl+1から9でも選択が可能です。Ctrl+"
         "0は全ての文字を選択してから色選択を表示"
         "します。"},
        {"FontSize", "文字ﾌｫﾝﾄｻｲｽﾞ", "選択中の文字の文字サイズを設定します。Ctrl+上下矢印でも変更可能です。"},
        {"LineSpaceEdit", "行間隔",
         "行と行の間の空白を設定出来ます。行と行を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト全体"
         "に対して"
         "の設定になります。"},
        {"UpDown2", "行間隔",
         "行と行の間の空白を設定出来ます。行と行を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト全体"
         "に対して"
         "の設定になります。"},
        {"CharSpaceEdit", "字間隔",
         "字と字の間の空白を設定出来ます。字と字を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト全体"
         "に対して"
         "の設定になります。"},
        {"UpDown1", "字間隔",
         "字と字の間の空白を設定出来ます。字と字を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト全体"
         "に対して"
         "の設定になります。"},
        {"CalcBtn", "計算",
         "ﾃｷｽﾄ編集を終了して計算可能であれば表やボタンにします。１行で計算ありの表、２行でチェックボックス、"
         "３行以上は"
         "計算なしの表になります。"},
        {"OKBtn", "編集終了",
         "ﾃｷｽﾄ編集を終了します。Ctrl+Enterｷｰや部品やﾎﾞｰﾄﾞをｸﾘｯｸやﾄﾞﾗｯｸﾞした場合も編集を終了します。"},
        {"ConfigBtn", "文字に対する枠や影等の設定",
         "文字に対して枠や影等の効果の設定を行ないます。ﾃｷｽﾄ作成先にすでにﾃｷｽﾄ部品があればその設定を使用しま"
         "す。"},
        {"TextBkColorEditBtn", "ﾃｷｽﾄ枠・背景等の設定",
         "ﾃｷｽﾄ全体に対しての枠や背景等の設定を行ないます。ﾃｷｽﾄ作成先にすでにﾃｷｽﾄ部品があればその設定を使用し"
         "ま"
         "す。"},
    };
    return kHints;
}

ControlHint ClearAttributesHint(bool defaultAttributesMode) {
    if (defaultAttributesMode) return {"ClrAttrBtn", "ﾃｷｽﾄ属性ｸﾘｱ", "設定中の標準のﾃｷｽﾄ属性をｸﾘｱします。"};
    return {"ClrAttrBtn", "ﾃｷｽﾄ属性ｸﾘｱ",
            "文字の色やｻｲｽﾞ、ﾌｫﾝﾄ、影、枠、拡大、回転、透明度、背景（子部品は除く）等の属性を標準のﾃｷｽﾄ属性に"
            "戻しま"
            "す。標準のﾃｷｽﾄ属性は設定ﾀﾞｲｱﾛｸﾞで変更可能です。"};
}

std::string TextEditCaption(bool defaultAttributesMode, bool hasTarget, const std::string& targetPath,
                            std::int32_t line, std::int32_t column) {
    std::string caption;
    if (defaultAttributesMode) {
        caption = " 標準のﾃｷｽﾄ属性の設定";
    } else {
        caption = " ﾃｷｽﾄ - ";
        if (hasTarget) caption += targetPath;
    }
    // The numbers are printed as passed, so the caller does the counting from 1.
    return caption + " ( " + std::to_string(line) + " , " + std::to_string(column) + " )";
}

std::vector<std::string> FontSizeItems() {
    std::vector<std::string> items;
    // Thirteen sizes from 10 to 70, followed by three wider steps.
    for (int size = 10; size <= 70; size += 5) items.push_back(std::to_string(size));
    for (int size : {80, 90, 100}) items.push_back(std::to_string(size));
    return items;
}

// Steps stay within 1 to 999: a negative size grows to 1, and 5000 shrinks to 999.
std::int32_t LargerFontSize(std::int32_t size) { return std::min(std::max(size, 0) + 1, 999); }
std::int32_t SmallerFontSize(std::int32_t size) { return std::max(std::min(size, 1000) - 1, 1); }

void NewTextPartPosition(std::int32_t px, std::int32_t py, double offsetX, double offsetY, double scaleX,
                         double scaleY, double boardWidth, double boardHeight, bool onToolButton, double& x,
                         double& y) {
    const double f = onToolButton ? 0.8 : 1.0;
    // A zero scale has no inverse, so that coordinate falls back to the board's centre.
    x = scaleX != 0 ? (px + offsetX) / scaleX : 0;
    y = scaleY != 0 ? (py + offsetY) / scaleY : 0;
    // std::clamp needs its lower bound not to exceed the upper, so the board's size must not be
    // negative. A board 1000 wide allows ±500, or ±400 on a tool button.
    x = std::clamp(x, -f * boardWidth / 2, f * boardWidth / 2);
    y = std::clamp(y, -f * boardHeight / 2, f * boardHeight / 2);
}

bool IsBlankText(const std::string& utf8) {
    // The cast matters where char is signed: bytes of multi-byte characters would be negative and
    // pass as blank. A space is 0x20 and counts as text.
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x1F; });
}

bool TextPartResizeRect(bool autoSize, const IntRect& measured, std::int32_t width, std::int32_t height,
                        IntRect& result) {
    // Filled in even when the function returns false, so check the return value before using it.
    result = measured;
    if (autoSize) return true;
    const bool wider = measured.Width() > width;
    const bool taller = measured.Height() > height;
    // When one dimension grows, the other keeps its present size, centred on 0. A part of 100 by
    // 41 with text measured 120 by 30 keeps top -20 and bottom 21.
    if (wider && !taller) {
        result.top = -(height / 2);
        result.bottom = result.top + height;
    } else if (taller && !wider) {
        result.left = -(width / 2);
        result.right = result.left + width;
    }
    return wider || taller;
}

}  // namespace tallisk
