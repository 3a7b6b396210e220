/*
 * Supplies the fixed choices and the arithmetic behind an effect editing dialog. A kind number
 * picks a row of track-bar labels, ranges and reset values, and BarPosition then fits a stored
 * value into that range. For the preview, OpeningZoom gives the first zoom, ZoomAfterSelect
 * derives later ones from the zoom passed in, and PreviewOffset places the picture. The functions
 * keep no state between calls apart from constant tables, so they can be called in any order;
 * ResetFirstTab changes only the effect it is given.
 */
#include "kinds/EffectEditRules.h"

#include <algorithm>
#include <cmath>

#include "imaging/Effect.h"

namespace tallisk {

namespace {

// Both ends are included, so Range(1, 3) gives "1", "2", "3"; a start above the end gives an empty
// list.
std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> items;
    for (int i = from; i <= to; ++i) items.push_back(std::to_string(i));
    return items;
}

// Both zoom functions end here, so neither returns a zoom of zero or one above 5.
double HoldZoom(double zoom) { return std::clamp(zoom, 0.01, 5.0); }

}  // namespace

std::vector<std::string> ShadowAngleItems() { return {"0", "45", "90", "135", "180", "225", "270", "305"}; }
std::vector<std::string> ShadowLenItems() { return Range(1, 15); }
// Opacity out of 255, strongest first: "128" is about half, and 0 is not offered.
std::vector<std::string> ShadowDrawRateItems() {
    return {"255", "224", "192", "160", "128", "96", "64", "32"};
}
std::vector<std::string> FrameWidthItems() { return Range(0, 10); }
// The entries are not in numeric order: the positive values come before the negative ones, so
// index 6 is "-20". A value has to be matched by its text, not by its rank.
std::vector<std::string> FrameLightItems() {
    return {"0", "20", "40", "60", "80", "100", "-20", "-40", "-60", "-80", "-100"};
}
std::vector<std::string> ShadeRItems() { return Range(1, 10); }
// There is no "0" entry. Index 0 is "-1", and from there on the index equals the value, so index 3
// is "3".
std::vector<std::string> ShadeRateItems() {
    std::vector<std::string> items{"-1"};
    for (const std::string& item : Range(1, 10)) items.push_back(item);
    return items;
}
// The order is tied to ColorParamBars: an entry's index is the kind number that selects its row
// there. Reordering one without the other would put the wrong labels on the bars.
std::vector<std::string> ColorTypeItems() {
    return {"透明度、赤、青、緑を増減する", "透明度、赤、青、緑の倍率を変更する", "色を変更する",
            "色の鮮やかさを変更する", "明るさを変更する"};
}
// The index of an entry is the kind number TransParamBars expects.
std::vector<std::string> TransTypeItems() { return {"台形に変形する", "斜めに変形する", "波形に変形する"}; }
// Index 0 is the plain size and index n is n + 1 times, which is the factor ZoomAfterSelect
// applies.
std::vector<std::string> ZoomItems() {
    return {"標準", "２倍", "３倍", "４倍", "５倍", "６倍", "７倍", "８倍"};
}
std::vector<std::string> EffectTabCaptions() { return {"枠,影,ぼかし", "色,明るさ", "変形"}; }

// Copies the row of the given kind into bars; on false bars is left untouched. Multipliers reset
// to 100 and increments to 0, so kind 2 gets a hue multiplier of 0..200 starting at 100 and a hue
// increment of 0..360 starting at 0. An empty label marks a bar the kind does not use, though it
// still carries a valid range.
bool ColorParamBars(std::int32_t kind, EffectParamBars& bars) {
    static const EffectParamBars kBars[] = {
        {{"透明度増分", "赤増分", "緑増分", "青増分"},
         {-255, -255, -255, -255},
         {255, 255, 255, 255},
         {0, 0, 0, 0}},
        {{"透明度倍率", "赤倍率", "緑倍率", "青倍率"},
         {0, 0, 0, 0},
         {200, 200, 200, 200},
         {100, 100, 100, 100}},
        {{"色相倍率", "色相増分", "", ""}, {0, 0, 0, 0}, {200, 360, 200, 200}, {100, 0, 0, 0}},
        {{"彩度倍率", "彩度増分", "", ""}, {0, -100, 0, 0}, {200, 100, 200, 200}, {100, 0, 0, 0}},
        {{"明度倍率", "明度増分", "", ""}, {0, -100, 0, 0}, {200, 100, 200, 200}, {100, 0, 0, 0}},
    };
    // The upper limit must follow the number of rows in kBars, since kind indexes it directly.
    if (kind < 0 || kind > 4) return false;
    bars = kBars[kind];
    return true;
}

bool TransParamBars(std::int32_t kind, EffectParamBars& bars) {
    static const char* const kLabels[3][4] = {{"傾き", "Ｘ拡大", "", ""},
                                              {"Ｘ傾き", "Ｙ傾き", "Ｘ拡大", "Ｙ拡大"},
                                              {"Ｘ周期", "Ｘ振幅", "Ｙ周期", "Ｙ振幅"}};
    if (kind < 0 || kind > 2) return false;
    // All transform bars share the range 0..100 and reset to 0; only the labels differ by kind.
    // The labels start as null pointers, and the copy below fills all four.
    bars = EffectParamBars{{}, {0, 0, 0, 0}, {100, 100, 100, 100}, {0, 0, 0, 0}};
    std::copy(std::begin(kLabels[kind]), std::end(kLabels[kind]), bars.labels);
    return true;
}

// Needs min <= max. With a range of 0..100, 42.9 becomes 42, -3.7 becomes 0 and 1e12 becomes 100.
std::int32_t BarPosition(double stored, std::int32_t min, std::int32_t max) {
    // NaN would pass through the clamp unchanged, so it is replaced by 0, or by the range end
    // nearest to 0.
    if (std::isnan(stored)) return std::clamp(0, min, max);
    // The clamp comes before the cast because converting a double that does not fit an int32 is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(std::trunc(stored), double(min), double(max)));
}

double OpeningZoom(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t partWidth,
                   std::int32_t partHeight) {
    // An empty part has no fit and would divide by zero, so it gets the largest zoom.
    if (partWidth <= 0 || partHeight <= 0) return 5.0;
    // The smaller ratio makes both sides fit: a 1200 x 600 part in a 400 x 300 box gives
    // min(0.333, 0.5), which is cut to 0.33.
    const double fit = std::min(double(clientWidth) / partWidth, double(clientHeight) / partHeight);
    // The small bias keeps a fit such as 0.29 (0.28999…) at 0.29 rather than 0.28.
    return HoldZoom(std::trunc(fit * 100 + 1e-9) * 0.01);
}

double ZoomAfterSelect(double zoom, std::int32_t index, std::int32_t clientHeight, std::int32_t partHeight) {
    // Capping first keeps repeated picks from piling up. With a height fit of 0.5, index 2 gives
    // 1.5; passing that 1.5 back with index 1 caps it to 0.5 again and gives 1.0.
    if (partHeight > 0) zoom = std::min(zoom, double(clientHeight) / partHeight);
    return HoldZoom(zoom * (index + 1));
}

std::int32_t PreviewOffset(std::int32_t clientLength, std::int32_t controlLength, std::int32_t scroll) {
    // A 300 pixel control in a 500 pixel box starts at 100; an 800 pixel one scrolled by 120
    // starts at -120.
    return controlLength < clientLength ? (clientLength - controlLength) / 2 : -scroll;
}

// Covers the shadow, frame and blur fields only; colour change and transform settings stay as they
// are.
void ResetFirstTab(TEffect& effect) {
    // Sizes and rates come from a fresh TEffect, so a changed default there carries over to the
    // reset. Switches and colours are set outright below.
    const TEffect defaults;
    effect.Shadow = false;
    effect.ShadowAngle = defaults.ShadowAngle;
    effect.ShadowLen = defaults.ShadowLen;
    effect.ShadowDrawRate = defaults.ShadowDrawRate;
    effect.ShadowColorOn = false;
    effect.ShadowColor = 0;
    effect.Frame = false;
    effect.FrameOutWidth = defaults.FrameOutWidth;
    effect.FrameInWidth = defaults.FrameInWidth;
    effect.FrameLight = defaults.FrameLight;
    effect.FrameShade = defaults.FrameShade;
    effect.FrameColorOn = false;
    effect.FrameColor = 0;
    effect.JustFrame = false;
    effect.Shade = false;
    effect.ShadeR = defaults.ShadeR;
    effect.ShadeRate = defaults.ShadeRate;
}

std::uint32_t CheckerPixel(std::int32_t x, std::int32_t y) {
    // Pixels (0,0) to (7,7) sum to 0 and are grey, (8,0) sums to 1 and is white, (8,8) sums to 2
    // and is grey again. Coordinates should start at 0, as division rounds toward zero and -7..7
    // would share one square.
    return (((x / 8) + (y / 8)) & 1) == 0 ? 0xFFF0F0F0u : 0xFFFFFFFFu;
}

// Each row holds a control's name, a short title and the longer text; labels and value boxes have
// an empty title. The table is built on the first call and lives until the program ends, so the
// returned reference stays valid.
const std::vector<ControlHint>& EffectEditHints() {
    static const char* const kBar = "効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。";
    static const char* const kReset =
        "効果のﾊﾟﾗﾒｰﾀを初期値に戻します。効果の種類によって初期値も変わります。";
    static const char* const kValue = "現在の値です。設定は右のﾄﾗｯｸﾊﾞｰで行います。";
    static const std::vector<ControlHint> kHints = {
        {"ShadowCBox", "影を付ける", "画像に影を付けます"},
        {"ShadowAngleCBox", "角度", "影を付ける角度を指定します。"},
        {"ShadowLenCBox", "距離", "影の距離を指定します。"},
        {"ShadowDrawRateCBox", "不透明", "影の不透明度を指定します。"},
        {"ShadowColorCBox", "色の指定",
         "影の色の指定を有効にします。チェックなし時は画像の色が使用されます。"},
        {"ShadowColorComboBox", "影の色", "影の色を設定します。色の指定がチェックされている場合に有効です。"},
        {"FrameCBox", "枠を付ける", "画像に枠を付けます。"},
        {"FrameOutWidthCBox", "外側幅", "枠の外側部分の幅を指定します。"},
        {"FrameInWidthCBox", "内側幅", "枠の内側部分の幅を指定します。"},
        {"FrameLightCBox", "立体効果", "角度で枠の明るさを変える事で立体効果をつけます。"},
        {"FrameShadeCBox", "ぼかし", "枠をぼかします。"},
        {"FrameColorCBox", "色の指定",
         "枠の色の設定を有効にします。チェックなし時は画像の色が使用されます。"},
        {"FrameColorComboBox", "枠の色", "枠の色を設定します。色の指定がチェックされている場合に有効です。"},
        {"JustFrameCBox", "内部を透明にする", "枠の内部を透明にします。"},
        {"ShadeCBox", "画像をぼかす", "画像をぼかします"},
        {"ShadeRCBox", "ぼかし半径", "画像をぼかす処理の半径パラメータです。"},
        {"ShadeRateCBox", "効果", "画像をぼかす処理の効果ﾊﾟﾗﾒｰﾀです。マイナスの場合はぼかしの逆になります。"},
        {"ResetEffectBtn", "初期値に戻す", "枠・影・ぼかしの設定を初期値に戻す"},
        {"ChangeColorCBox", "色や明るさなどを変更する", "色や明るさなどを変更します。"},
        {"ColorTypeComboBox", "種類", "色や明るさの変更種類を指定します。"},
        {"TransCBox", "画像の変形を行なう", "画像の変形を行います。"},
        {"TransTypeComboBox", "種類", "変形の種類を指定します。"},
        {"ColorBar1", "効果パラメータ", kBar},
        {"ColorBar2", "効果パラメータ", kBar},
        {"ColorBar3", "効果パラメータ", kBar},
        {"ColorBar4", "効果パラメータ", kBar},
        {"TransBar1", "効果パラメータ", kBar},
        {"TransBar2", "効果パラメータ", kBar},
        {"TransBar3", "効果パラメータ", kBar},
        {"TransBar4", "効果パラメータ", kBar},
        {"ResetColorBtn", "初期値に戻す", kReset},
        {"ResetTransBtn", "初期値に戻す", kReset},
        {"ScrollBox", "プレビュー画像", "画像効果の結果画像です。更新に時間がかかる場合もあります。"},
        {"ZoomComboBox", "表示倍率", "プレビュー画像の表示倍率です。"},
        {"OKBtn", "OKボタン", "画像効果を適用します。"},
        {"CancelBtn", "ｷｬﾝｾﾙボタン", "画像効果の編集をｷｬﾝｾﾙします。"},
        {"ZoomLabel", "", "結果画像の表示倍率"},
        {"UpDateLabel", "", "画像更新中です。しばらくお待ち下さい。"},
        {"ColorEdit1", "", kValue},
        {"ColorEdit2", "", kValue},
        {"ColorEdit3", "", kValue},
        {"ColorEdit4", "", kValue},
        {"TransEdit1", "", kValue},
        {"TransEdit2", "", kValue},
        {"TransEdit3", "", kValue},
        {"TransEdit4", "", kValue},
    };
    return kHints;
}

// The line break separates a short heading from the explanation; the adjacent literals join into
// one string.
const char* EffectFormHint(bool textPart) {
    if (textPart) {
        return "文字の枠や影の設定\n文字の枠や影の設定を行いOKﾎﾞﾀﾝで適用します。設定が保存されﾃｷｽﾄ変更時にも"
               "同じ効果が"
               "適用されます。";
    }
    return "画像効果の設定\n画像効果の設定を行いOKﾎﾞﾀﾝで適用（実行）を行います。ﾃｷｽﾄ部品に対しては、設定が保"
           "存されﾃｷ"
           "ｽﾄ変更時に画像効果が適用されます。";
}

std::string EffectCaption(const std::string& partName) { return "文字の枠や影の設定 - " + partName; }

}  // namespace tallisk
