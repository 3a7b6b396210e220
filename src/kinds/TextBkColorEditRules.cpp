/*
 * Supplies the choices, text conversions and hints for editing the background and frame of a text
 * part. List functions return the entries to offer, the text functions turn typed text into stored
 * numbers and correct it in place where needed, and FrameRecordInUse tells whether a record has
 * any effect. A margin is one integer holding either a plain number or a percentage, so
 * MarginValue and MarginText must agree on the same offset. The only thing kept between calls is
 * constant tables.
 */
#include "kinds/TextBkColorEditRules.h"

#include "kinds/TextObjData.h"

namespace tallisk {

namespace {

// Added to a percentage to mark it: 25% is stored as 16777241, while a plain 25 stays 25.
// Percentages end at 10000, so the marked values cannot run into each other's meaning.
constexpr std::int32_t kPercentCode = 0x1000000;

// Shared by the shadow length, line width, corner and margin lists; a change here shows in all
// four.
const char* const kSizeSteps[] = {"1", "2", "3", "4", "5", "10", "15", "20", "25", "30", "40", "50"};

// Only the alpha byte counts, so a colour with alpha 0 is invisible whatever its RGB value.
bool Visible(std::int32_t colour) { return (static_cast<std::uint32_t>(colour) >> 24) != 0; }

}  // namespace

std::vector<std::string> BkRateItems() { return {"255", "192", "128", "64", "32", "16", "8", "4", "0"}; }
std::vector<std::string> ShortRateItems() { return {"255", "192", "128", "64", "0"}; }

std::vector<std::string> ShadowLengthItems() {
    std::vector<std::string> items{"なし"};
    items.insert(items.end(), std::begin(kSizeSteps), std::end(kSizeSteps));
    return items;
}

std::vector<std::string> FrameLineSizeItems() { return {std::begin(kSizeSteps), std::end(kSizeSteps)}; }

std::vector<std::string> FrameCornerItems() {
    std::vector<std::string> items{"0"};
    items.insert(items.end(), std::begin(kSizeSteps), std::end(kSizeSteps));
    return items;
}

std::vector<std::string> MarginItems() {
    // Gives 0, the twelve plain steps and then the same twelve as percentages, 25 entries in all.
    std::vector<std::string> items = FrameCornerItems();
    for (const char* step : kSizeSteps) items.push_back(std::string(step) + "%");
    return items;
}

std::vector<std::string> FrameTypeItems() {
    std::vector<std::string> items{"なし"};
    // An entry's position is its frame type, with 0 for no frame. The upper bound has to match the
    // range and the table in FrameTypePattern.
    for (int i = 1; i <= 11; ++i) items.push_back("枠線" + std::to_string(i));
    return items;
}

std::string FrameTypePattern(int style) {
    static const char* const kPatterns[] = {"__******__", "__**__**__", "__***_*___", "__*_***___",
                                            "__*_*_*___", "__*_***_*_", "_00123455_", "_02450245_",
                                            "_0245420__", "_02455420_", "_02555520_"};
    // Type 0 and numbers outside the table give an empty pattern; the rest are shifted by one
    // because type 0 has no row.
    if (style < 1 || style > 11) return {};
    return kPatterns[style - 1];
}

std::int32_t ClampRateText(std::string& text) {
    const std::int32_t typed = LeadingInteger(text);
    const std::int32_t value = typed < 0 ? 0 : typed > 255 ? 255 : typed;
    // The text is rewritten only when the number was out of range, so valid input stays as typed:
    // "300" becomes "255", "-5" becomes "0", and "128" is untouched.
    if (value != typed) text = std::to_string(value);
    return value;
}

// A percentage outside 0 to 10000 loses its sign, so "20000%" becomes "20000". This shows the user
// what MarginValue makes of it, which is a plain number. Text without a percent sign is not
// checked.
void FixSizeText(std::string& text) {
    if (text.find('%') == std::string::npos) return;
    const std::int32_t value = LeadingInteger(text);
    if (value < 0 || value > 10000) text = std::to_string(value);
}

std::int32_t MarginValue(const std::string& text) {
    const std::int32_t value = LeadingInteger(text);
    // The range check keeps the sum well inside int32 and on the percentage side of the test in
    // MarginText. "25%" gives 16777241; "20000%" falls through and gives 20000.
    if (value >= 0 && value <= 10000 && text.find('%') != std::string::npos) return kPercentCode + value;
    return value;
}

std::string MarginText(std::int32_t value) {
    // Reverses MarginValue: 16777241 gives "25%", and 16777216 gives "0%" rather than "0". Values
    // below -0xFFFFFF are shown as negative percentages, so -16777241 gives "-25%".
    if (value > 0xFFFFFF) return std::to_string(value - kPercentCode) + "%";
    if (value < -0xFFFFFF) return std::to_string(value + kPercentCode) + "%";
    return std::to_string(value);
}

bool FrameRecordInUse(const TTextBkColorData& r) {
    // BkType packs two values: the background type in the low 16 bits and the text's alpha in the
    // top 8. The unsigned cast keeps the shift from spreading the sign bit: 0xFF000001 gives type
    // 1 and alpha 255.
    const std::int32_t bkType = r.BkType & 0xFFFF;
    const std::uint32_t textAlpha = static_cast<std::uint32_t>(r.BkType) >> 24;
    // A setting counts only if it could show: a shadow needs a length and a visible colour, a
    // frame needs a type, a width and at least one visible colour. A fill needs a visible colour,
    // but a background part needs only its name. Translucent text is enough by itself, so a record
    // of all zeros, with text alpha 0, counts as in use.
    return (r.ShadowLength != 0 && Visible(r.ShadowColor)) ||
           (r.FrameType != 0 && r.FrameLineSize != 0 && (Visible(r.FrameColor1) || Visible(r.FrameColor2))) ||
           (bkType == 1 && Visible(r.BkColor)) || (bkType >= 2 && !r.BkName.empty()) ||
           r.FrameAddSizeL != 0 || r.FrameAddSizeR != 0 || r.FrameAddSizeT != 0 || r.FrameAddSizeB != 0 ||
           textAlpha < 255;
}

const std::vector<ControlHint>& TextBkColorEditHints() {
    // Ends the five opacity hints and describes the 0 to 255 scale that ClampRateText enforces.
    static const char* const kRateTail =
        "255が不透明で128が50%の半透明、0が透明になります。直接数値を入力することも可能です。";
    static const std::string kBkRate = std::string("背景の透明度を設定します。") + kRateTail;
    static const std::string kShadowRate = std::string("影の透明度を設定します。") + kRateTail;
    static const std::string kTextRate = std::string(
                                             "文字の透明度を設定します。0ﾍﾟｰｼﾞ以外の設定を行い透明度を設定す"
                                             "ることでｸﾘｯｸで表示を変えることが出来"
                                             "ます。") +
                                         kRateTail;
    static const std::string kFrameRate1 = std::string("枠線の黒い部分の透明度を設定します。") + kRateTail;
    static const std::string kFrameRate2 = std::string("枠線の白い部分の透明度を設定します。") + kRateTail;
    static const char* const kMargin =
        "余白を指定します。指定した余白が外枠から文字までの間に入ります。％で指定した場合は、100%"
        "が文字部分のｻｲｽﾞと"
        "同じ余白になります。直接値を入力することも可能です。";
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The strings whose c_str() is used here are static and declared above, so they exist before
    // the table and their pointers do not dangle.
    static const std::vector<ControlHint> kHints = {
        {"OkBtn", "OKボタン", "現在の設定を部品に適用してﾀﾞｲｱﾛｸﾞを閉じます。"},
        {"CancelBtn", "", "設定をｷｬﾝｾﾙしてﾀﾞｲｱﾛｸﾞを閉じます。"},
        {"BkTypeComboBox", "背景種類",
         "背景は外枠までの範囲を指定した色や画像で塗ります。（背景の読込み）を選択することで、新しい背景のた"
         "めの子部品"
         "を追加することも可能です。"},
        {"BkTrRateComboBox", "背景透明度１", kBkRate.c_str()},
        {"BkColorComboBox", "背景色",
         "指定色で塗る場合の背景の色を設定します。背景に画像を指定した場合には透明度のみが有効になり、色の変"
         "更は行われ"
         "ません。"},
        {"BkDispTypeComboBox", "表示種類",
         "背景に塗りつぶしでなく、部品を選択した場合に有効になります。部品を背景として表示する場合に拡大して"
         "全体に表示"
         "するか、並べて表示するかを選択します。"},
        {"ShadowLengthComboBox", "影（距離）",
         "影を表示する距離を設定します。影は右下に指定した色と透明度の四角で表示されます。"},
        {"ShadowColorComboBox", "影色", "影の色を設定します。"},
        {"ShadowTrRateComboBox", "影透明度", kShadowRate.c_str()},
        {"TextTrRateComboBox", "文字透明度", kTextRate.c_str()},
        {"FrameTypeComboBox", "枠線種類",
         "枠線の種類を選択します。ベタ塗り以外の枠線は２色の設定が出来ます。"},
        {"FrameLineSizeComboBox", "枠線幅",
         "枠線の幅をﾋﾟｸｾﾙで指定します。指定した幅を元にして枠線種類に合わせた枠線が描かれます。直接値を入力す"
         "ることも"
         "可能です。"},
        {"FrameTrRate1ComboBox", "枠線透明度１", kFrameRate1.c_str()},
        {"FrameColor1ComboBox", "枠線色１", "枠線の黒い部分の色を設定します。"},
        {"FrameColor2ComboBox", "枠線色２", "枠線の白い部分の色を設定します。"},
        {"FrameTrRate2ComboBox", "枠線透明度２", kFrameRate2.c_str()},
        {"FrameAddSizeTComboBox", "余白（上）", kMargin},
        {"FrameAddSizeLComboBox", "余白（全体または左）", kMargin},
        {"FrameAddSizeBComboBox", "余白（下）", kMargin},
        {"FrameAddSizeRComboBox", "余白(右）", kMargin},
        {"NotSameLRTBSizeCheckBox", "個別に指定",
         "ﾁｪｯｸ時には左右上下の余白を個別に設定することが可能になります。ﾁｪｯｸなし時は４つの余白は同じ値になり"
         "ます。"},
        {"FrameLineRSizeComboBox", "丸",
         "枠線の四隅を丸くします。丸くする半径をﾋﾟｸｾﾙで指定します。直接値を入力することも可能です。"},
        {"SetDefaultBtn", "標準設定に戻す", "設定を枠や背景、影がない標準設定に戻します。"},
        {"UseOther0PageConfigCheckBox", "ﾍﾟｰｼﾞごとに設定を行う",
         "ﾁｪｯｸ時には、枠や背景、影をﾃｷｽﾄ部品の０ページとそれ以外のﾍﾟｰｼﾞに個別に設定します。ﾍﾟｰｼﾞを切り替える"
         "異なる"
         "背景色等が表示可能です。ﾁｪｯｸ時にはﾃｷｽﾄ部品のﾍﾟｰｼﾞ数とﾏｳｽ操作も調整されます。"},
        {"SetNextPageMouseActionCheckBox", "ｸﾘｯｸで次ﾍﾟｰｼﾞを設定",
         "ﾏｳス操作のｸﾘｯｸで次ページを設定します。この設定と0ﾍﾟｰｼﾞ以外の設定を有効にすることで、ｸﾘｯｸのたびにﾃｷｽ"
         "ﾄ部"
         "品の枠や背景、影を変化させることが出来ます。"},
        {"PageSelectComboBox", "設定対象ﾍﾟｰｼﾞ",
         "設定対象ﾍﾟｰｼﾞを切り替えます。0ﾍﾟｰｼﾞ以外の設定を行うがﾁｪｯｸされている場合に有効です。"},
        {"ScrollBox", "プレビュー画像", "画像効果の結果画像です。更新に時間がかかる場合もあります。"},
        {"Image", "プレビュー画像",
         "現在の設定内容の表示です。0ﾍﾟｰｼﾞ以外の設定を行うがﾁｪｯｸされている場合は、ｸﾘｯｸでﾍﾟｰｼﾞが切り替わります"
         "。1倍"
         "表示のﾁｪｯｸで表示倍率が変わります。"},
        {"DispMag1CheckBox", "",
         "ﾁｪｯｸ時には１倍表示で表示します。ﾁｪｯｸなし時はプレビュー枠のサイズに調整した表示になります。"},
    };
    return kHints;
}

}  // namespace tallisk
