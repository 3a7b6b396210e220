/*
 * Pins the hint texts, window placement, typed-value handling and reset values that the text
 * editor, the text background dialog and the image effect dialog rely on. The tests call free
 * functions with fixed inputs and open no window, so they need no fixture and can run in any
 * order. Results come back in three ways: as return values, through reference arguments such as a
 * position or a rectangle, or as a string corrected in place. Most expected numbers follow from
 * simple sums of sizes, gaps and the display scale in percent, so a changed constant shows up as a
 * shifted number here.
 */
#include <gtest/gtest.h>

#include "imaging/Effect.h"
#include "kinds/EditorRules.h"
#include "kinds/EffectEditRules.h"
#include "kinds/TextBkColorEditRules.h"
#include "kinds/TextObjData.h"

namespace tallisk {
namespace {

// Names the dialog whose hint table a case is looked up in. The control name alone is not enough:
// CancelBtn, for example, occurs in two dialogs with different texts.
enum HintTable { kEditor, kBk, kEffect };

// One expected lookup: the table, the control's name in it, and the complete text with the title
// and the description separated by a line feed where there is a title.
struct HintCase {
    HintTable table;
    const char* control;
    const char* expected;
};

// Each control's hint as the dialogs show it, character for character.
const HintCase kHintCases[] = {
    {kBk, "OkBtn", "OKボタン\n現在の設定を部品に適用してﾀﾞｲｱﾛｸﾞを閉じます。"},
    {kBk, "CancelBtn", "設定をｷｬﾝｾﾙしてﾀﾞｲｱﾛｸﾞを閉じます。"},
    {kBk, "BkTypeComboBox",
     "背景種類\n背景は外枠までの範囲を指定した色や画像で塗ります。（背景の読込み）を選択することで、新しい背"
     "景のための子部品を追加することも可能です。"},
    {kBk, "BkTrRateComboBox",
     "背景透明度１\n背景の透明度を設定します。255が不透明で128が50%"
     "の半透明、0が透明になります。直接数値を入力することも可能です。"},
    {kBk, "BkColorComboBox",
     "背景色\n指定色で塗る場合の背景の色を設定します。背景に画像を指定した場合には透明度のみが有効になり、色"
     "の変更は行われません。"},
    {kBk, "BkDispTypeComboBox",
     "表示種類\n背景に塗りつぶしでなく、部品を選択した場合に有効になります。部品を背景として表示する場合に拡"
     "大して全体に表示するか、並べて表示するかを選択します。"},
    {kBk, "ShadowLengthComboBox",
     "影（距離）\n影を表示する距離を設定します。影は右下に指定した色と透明度の四角で表示されます。"},
    {kBk, "ShadowColorComboBox", "影色\n影の色を設定します。"},
    {kBk, "ShadowTrRateComboBox",
     "影透明度\n影の透明度を設定します。255が不透明で128が50%"
     "の半透明、0が透明になります。直接数値を入力することも可能です。"},
    {kBk, "TextTrRateComboBox",
     "文字透明度\n文字の透明度を設定します。0ﾍﾟｰｼﾞ以外の設定を行い透明度を設定することでｸﾘｯｸで表示を変えるこ"
     "とが出来ます。255が不透明で128が50%の半透明、0が透明になります。直接数値を入力することも可能です。"},
    {kBk, "FrameTypeComboBox",
     "枠線種類\n枠線の種類を選択します。ベタ塗り以外の枠線は２色の設定が出来ます。"},
    {kBk, "FrameLineSizeComboBox",
     "枠線幅\n枠線の幅をﾋﾟｸｾﾙで指定します。指定した幅を元にして枠線種類に合わせた枠線が描かれます。直接値を入"
     "力することも可能です。"},
    {kBk, "FrameTrRate1ComboBox",
     "枠線透明度１\n枠線の黒い部分の透明度を設定します。255が不透明で128が50%"
     "の半透明、0が透明になります。直接数値を入力することも可能です。"},
    {kBk, "FrameColor1ComboBox", "枠線色１\n枠線の黒い部分の色を設定します。"},
    {kBk, "FrameColor2ComboBox", "枠線色２\n枠線の白い部分の色を設定します。"},
    {kBk, "FrameTrRate2ComboBox",
     "枠線透明度２\n枠線の白い部分の透明度を設定します。255が不透明で128が50%"
     "の半透明、0が透明になります。直接数値を入力することも可能です。"},
    {kBk, "FrameAddSizeTComboBox",
     "余白（上）\n余白を指定します。指定した余白が外枠から文字までの間に入ります。％で指定した場合は、100%"
     "が文字部分のｻｲｽﾞと同じ余白になります。直接値を入力することも可能です。"},
    {kBk, "FrameAddSizeLComboBox",
     "余白（全体または左）\n余白を指定します。指定した余白が外枠から文字までの間に入ります。％で指定した場合"
     "は、100%が文字部分のｻｲｽﾞと同じ余白になります。直接値を入力することも可能です。"},
    {kBk, "FrameAddSizeBComboBox",
     "余白（下）\n余白を指定します。指定した余白が外枠から文字までの間に入ります。％で指定した場合は、100%"
     "が文字部分のｻｲｽﾞと同じ余白になります。直接値を入力することも可能です。"},
    {kBk, "FrameAddSizeRComboBox",
     "余白(右）\n余白を指定します。指定した余白が外枠から文字までの間に入ります。％で指定した場合は、100%"
     "が文字部分のｻｲｽﾞと同じ余白になります。直接値を入力することも可能です。"},
    {kBk, "NotSameLRTBSizeCheckBox",
     "個別に指定\nﾁｪｯｸ時には左右上下の余白を個別に設定することが可能になります。ﾁｪｯｸなし時は４つの余白は同じ"
     "値になります。"},
    {kBk, "FrameLineRSizeComboBox",
     "丸\n枠線の四隅を丸くします。丸くする半径をﾋﾟｸｾﾙで指定します。直接値を入力することも可能です。"},
    {kBk, "SetDefaultBtn", "標準設定に戻す\n設定を枠や背景、影がない標準設定に戻します。"},
    {kBk, "UseOther0PageConfigCheckBox",
     "ﾍﾟｰｼﾞごとに設定を行う\nﾁｪｯｸ時には、枠や背景、影をﾃｷｽﾄ部品の０ページとそれ以外のﾍﾟｰｼﾞに個別に設定します"
     "。ﾍﾟｰｼﾞを切り替える異なる背景色等が表示可能です。ﾁｪｯｸ時にはﾃｷｽﾄ部品のﾍﾟｰｼﾞ数とﾏｳｽ操作も調整されます。"},
    {kBk, "SetNextPageMouseActionCheckBox",
     "ｸﾘｯｸで次ﾍﾟｰｼﾞを設定\nﾏｳス操作のｸﾘｯｸで次ページを設定します。この設定と0ﾍﾟｰｼﾞ以外の設定を有効にすることで"
     "、ｸﾘｯｸのたびにﾃｷｽﾄ部品の枠や背景、影を変化させることが出来ます。"},
    {kBk, "PageSelectComboBox",
     "設定対象ﾍﾟｰｼﾞ\n設定対象ﾍﾟｰｼﾞを切り替えます。0ﾍﾟｰｼﾞ以外の設定を行うがﾁｪｯｸされている場合に有効です。"},
    {kBk, "ScrollBox", "プレビュー画像\n画像効果の結果画像です。更新に時間がかかる場合もあります。"},
    {kBk, "Image",
     "プレビュー画像\n現在の設定内容の表示です。0ﾍﾟｰｼﾞ以外の設定を行うがﾁｪｯｸされている場合は、ｸﾘｯｸでﾍﾟｰｼﾞが切"
     "り替わります。1倍表示のﾁｪｯｸで表示倍率が変わります。"},
    {kBk, "DispMag1CheckBox",
     "ﾁｪｯｸ時には１倍表示で表示します。ﾁｪｯｸなし時はプレビュー枠のサイズに調整した表示になります。"},
    {kEffect, "ShadowCBox", "影を付ける\n画像に影を付けます"},
    {kEffect, "ShadowAngleCBox", "角度\n影を付ける角度を指定します。"},
    {kEffect, "ShadowLenCBox", "距離\n影の距離を指定します。"},
    {kEffect, "ShadowDrawRateCBox", "不透明\n影の不透明度を指定します。"},
    {kEffect, "ShadowColorCBox",
     "色の指定\n影の色の指定を有効にします。チェックなし時は画像の色が使用されます。"},
    {kEffect, "ShadowColorComboBox",
     "影の色\n影の色を設定します。色の指定がチェックされている場合に有効です。"},
    {kEffect, "FrameCBox", "枠を付ける\n画像に枠を付けます。"},
    {kEffect, "FrameOutWidthCBox", "外側幅\n枠の外側部分の幅を指定します。"},
    {kEffect, "FrameInWidthCBox", "内側幅\n枠の内側部分の幅を指定します。"},
    {kEffect, "FrameLightCBox", "立体効果\n角度で枠の明るさを変える事で立体効果をつけます。"},
    {kEffect, "FrameShadeCBox", "ぼかし\n枠をぼかします。"},
    {kEffect, "FrameColorCBox",
     "色の指定\n枠の色の設定を有効にします。チェックなし時は画像の色が使用されます。"},
    {kEffect, "FrameColorComboBox",
     "枠の色\n枠の色を設定します。色の指定がチェックされている場合に有効です。"},
    {kEffect, "JustFrameCBox", "内部を透明にする\n枠の内部を透明にします。"},
    {kEffect, "ShadeCBox", "画像をぼかす\n画像をぼかします"},
    {kEffect, "ShadeRCBox", "ぼかし半径\n画像をぼかす処理の半径パラメータです。"},
    {kEffect, "ShadeRateCBox",
     "効果\n画像をぼかす処理の効果ﾊﾟﾗﾒｰﾀです。マイナスの場合はぼかしの逆になります。"},
    {kEffect, "ResetEffectBtn", "初期値に戻す\n枠・影・ぼかしの設定を初期値に戻す"},
    {kEffect, "ChangeColorCBox", "色や明るさなどを変更する\n色や明るさなどを変更します。"},
    {kEffect, "ColorTypeComboBox", "種類\n色や明るさの変更種類を指定します。"},
    {kEffect, "TransCBox", "画像の変形を行なう\n画像の変形を行います。"},
    {kEffect, "TransTypeComboBox", "種類\n変形の種類を指定します。"},
    {kEffect, "ColorBar1", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "ColorBar2", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "ColorBar3", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "ColorBar4", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "TransBar1", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "TransBar2", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "TransBar3", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "TransBar4", "効果パラメータ\n効果のﾊﾟﾗﾒｰﾀを設定します。効果の種類によって動作が変わります。"},
    {kEffect, "ResetColorBtn",
     "初期値に戻す\n効果のﾊﾟﾗﾒｰﾀを初期値に戻します。効果の種類によって初期値も変わります。"},
    {kEffect, "ResetTransBtn",
     "初期値に戻す\n効果のﾊﾟﾗﾒｰﾀを初期値に戻します。効果の種類によって初期値も変わります。"},
    {kEffect, "ScrollBox", "プレビュー画像\n画像効果の結果画像です。更新に時間がかかる場合もあります。"},
    {kEffect, "ZoomComboBox", "表示倍率\nプレビュー画像の表示倍率です。"},
    {kEffect, "OKBtn", "OKボタン\n画像効果を適用します。"},
    {kEffect, "CancelBtn", "ｷｬﾝｾﾙボタン\n画像効果の編集をｷｬﾝｾﾙします。"},
    {kEditor, "RichEdit",
     "ﾃｷｽﾄ入力ｴﾘｱ\nテキストを編集します。文字を選択するには、ｼﾌﾄｷｰを押しながらｶｰｿﾙ移動か、ﾏｳｽのﾄﾞﾗｯｸﾞで行いま"
     "す。全てを選択する場合はCtrl+Aで行います。"},
    {kEditor, "BoldBtn", "ﾎﾞｰﾙﾄﾞ・太字\n選択中の文字を太字にします。Ctrl+Bでも変更可能です。"},
    {kEditor, "ItalicBtn", "ｲﾀﾘｯｸ・斜体\n選択中の文字を斜体にします。Ctrl+Ｉでも変更可能です。"},
    {kEditor, "UnderlineBtn", "ｱﾝﾀﾞｰﾗｲﾝ・下線\n選択中の文字に下線を付けます。Ctrl+Uでも変更可能です。"},
    {kEditor, "StrikeBtn", "取り消し線\n選択中の文字に取り消し線を付けます。Ctrl+Kでも変更可能です。"},
    {kEditor, "LeftAlign",
     "左揃え\n文字を左に揃えて表示します。文字サイズが異なる横書きの場合は下側を揃えます。行ごとに設定可能で"
     "す。"},
    {kEditor, "CenterAlign",
     "中央揃え\n文字を中央に揃えて表示します。文字サイズが異なる横書きの場合は中心を揃えます。行ごとに設定可"
     "能です。"},
    {kEditor, "RightAlign",
     "右揃え\n文字を右に揃えて表示します。文字サイズが異なる横書きの場合は上側を揃えます。行ごとに設定可能で"
     "す。"},
    {kEditor, "GrayBtn",
     "ﾃｷｽﾄ入力ｴﾘｱ灰色表示\n編集用のｳｨﾝﾄﾞｳの背景を灰色にします。白の文字などの編集を見やすくするために使われま"
     "す。"},
    {kEditor, "VerticalBtn",
     "縦書き表示\n縦書きで表示します。半角文字は回転した表示になります。文字サイズが異なる場合は中心を揃えま"
     "す。ﾃｷｽﾄ編集自体は横書きで行ないます。"},
    {kEditor, "ApplayMagBtn",
     "１倍に調整\n拡大率を部品サイズに適用して拡大率を１倍にします。拡大表示されている部品に対して内部ｻｲｽﾞを"
     "調整することで描画がきれいになります。拡大率に合わせて文字ｻｲｽﾞが自動調整されます。"},
    {kEditor, "AutoSizeBtn",
     "自動ｻｲｽﾞ調整\n文字が全て表示されるように部品のｻｲｽﾞを自動調整します。自動ｻｲｽﾞ調整なしの場合でもｻｲｽﾞに入"
     "りきらなくなる場合には部品ｻｲｽﾞを大きくします。"},
    {kEditor, "FontName",
     "文字ﾌｫﾝﾄ名\n選択中の文字のﾌｫﾝﾄを設定します。ﾃｷｽﾄ部品は文字とｲﾒｰｼﾞの両方を保存するためﾃｷｽﾄ変更がなければ"
     "ﾌｫﾝﾄがなくても同じ表示が行われます。"},
    {kEditor, "ColorComboBox",
     "文字色\n選択中の文字の色を設定します。Ctrl+1から9でも選択が可能です。Ctrl+"
     "0は全ての文字を選択してから色選択を表示します。"},
    {kEditor, "FontSize",
     "文字ﾌｫﾝﾄｻｲｽﾞ\n選択中の文字の文字サイズを設定します。Ctrl+上下矢印でも変更可能です。"},
    {kEditor, "LineSpaceEdit",
     "行間隔\n行と行の間の空白を設定出来ます。行と行を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト"
     "全体に対しての設定になります。"},
    {kEditor, "UpDown2",
     "行間隔\n行と行の間の空白を設定出来ます。行と行を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト"
     "全体に対しての設定になります。"},
    {kEditor, "CharSpaceEdit",
     "字間隔\n字と字の間の空白を設定出来ます。字と字を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト"
     "全体に対しての設定になります。"},
    {kEditor, "UpDown1",
     "字間隔\n字と字の間の空白を設定出来ます。字と字を近づけたり重ねる場合はﾏｲﾅｽの数値を設定します。テキスト"
     "全体に対しての設定になります。"},
    {kEditor, "CalcBtn",
     "計算\nﾃｷｽﾄ編集を終了して計算可能であれば表やボタンにします。１行で計算ありの表、２行でチェックボックス"
     "、３行以上は計算なしの表になります。"},
    {kEditor, "OKBtn",
     "編集終了\nﾃｷｽﾄ編集を終了します。Ctrl+Enterｷｰや部品やﾎﾞｰﾄﾞをｸﾘｯｸやﾄﾞﾗｯｸﾞした場合も編集を終了します。"},
    {kEditor, "ConfigBtn",
     "文字に対する枠や影等の設定\n文字に対して枠や影等の効果の設定を行ないます。ﾃｷｽﾄ作成先にすでにﾃｷｽﾄ部品が"
     "あればその設定を使用します。"},
    {kEditor, "TextBkColorEditBtn",
     "ﾃｷｽﾄ枠・背景等の設定\nﾃｷｽﾄ全体に対しての枠や背景等の設定を行ないます。ﾃｷｽﾄ作成先にすでにﾃｷｽﾄ部品があれ"
     "ばその設定を使用します。"},
};

TEST(EditorHintsTest, EveryControlShowsItsOwnHintText) {
    for (const HintCase& c : kHintCases) {
        // Whatever is neither kEditor nor kBk falls through to the effect table, so a further
        // enumerator needs its own branch here.
        const std::vector<ControlHint>& table = c.table == kEditor ? TextEditHints()
                                                : c.table == kBk   ? TextBkColorEditHints()
                                                                   : EffectEditHints();
        EXPECT_EQ(HintOf(table, c.control), c.expected) << c.control;
    }
    // This hint depends on a flag: true gives the text for clearing the standard attributes being
    // set, false the one for returning text to those attributes.
    EXPECT_EQ(HintText(ClearAttributesHint(true)), "ﾃｷｽﾄ属性ｸﾘｱ\n設定中の標準のﾃｷｽﾄ属性をｸﾘｱします。");
    EXPECT_EQ(
        HintText(ClearAttributesHint(false)),
        "ﾃｷｽﾄ属性ｸﾘｱ\n文字の色やｻｲｽﾞ、ﾌｫﾝﾄ、影、枠、拡大、回転、透明度、背景（子部品は除く）等の属性を標準の"
        "ﾃｷｽﾄ属性に戻します。標準のﾃｷｽﾄ属性は設定ﾀﾞｲｱﾛｸﾞで変更可能です。");
    // These three controls are not in kHintCases. Their hints are a single line without a title.
    EXPECT_EQ(HintOf(EffectEditHints(), "ZoomLabel"), "結果画像の表示倍率");
    EXPECT_EQ(HintOf(EffectEditHints(), "UpDateLabel"), "画像更新中です。しばらくお待ち下さい。");
    EXPECT_EQ(HintOf(EffectEditHints(), "TransEdit3"), "現在の値です。設定は右のﾄﾗｯｸﾊﾞｰで行います。");
}

// Checks the opening size at two display scales, then one placement for each side of the part the
// window can go to.
TEST(TextEditLayoutTest, FirstSizeAndPlacementBesideThePart) {
    std::int32_t w = 0, h = 0;
    TextEditFirstSize(100, w, h);
    EXPECT_EQ(w, 642);
    EXPECT_EQ(h, 270);
    // Both sides scale with the percentage: 642 * 1.5 = 963 and 270 * 1.5 = 405.
    TextEditFirstSize(150, w, h);
    EXPECT_EQ(w, 963);
    EXPECT_EQ(h, 405);

    // For the first anchor x is the centre 600 less half the width, 600 - 321 = 279, and y is 400
    // + 32 = 432. Above a part, y is 900 - 32 - 270 = 598. To the right, x is 300 + 32 = 332, and
    // to the left 1500 - 32 - 642 = 826; both take y from the anchor's middle, 550 - 135 = 415.
    struct Case {
        IntRect anchor;
        std::int32_t x, y;
    } cases[] = {
        {{500, 300, 700, 400}, 279, 432},     // centred below, 32 pixels down
        {{500, 900, 700, 1000}, 279, 598},    // near the bottom: above
        {{100, 100, 300, 1000}, 332, 415},    // no room below, above or left: right
        {{1500, 100, 1700, 1000}, 826, 415},  // no room below or above: left
        {{0, 100, 1900, 1000}, 629, 405},     // room nowhere: centred vertically
        {{-300, 300, -100, 400}, 0, 432},     // held inside the work area
        {{1800, 300, 2000, 400}, 1278, 432},
    };
    for (const Case& c : cases) {
        std::int32_t x = 0, y = 0;
        // The window is 642 x 270 in a work area of 1920 x 1080 at 100 %. With room nowhere, y
        // comes from the work area, (1080 - 270) / 2 = 405, and not from the anchor, which would
        // give 415. The last two anchors would put x at -521 and 1579; it is held at 0 and at 1920
        // - 642 = 1278.
        PlaceTextEdit(c.anchor, 642, 270, 1920, 1080, 100, x, y);
        EXPECT_EQ(x, c.x) << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(y, c.y) << c.anchor.left << "," << c.anchor.top;
    }
}

// One pixel of client width decides the layout: 618 gives two rows, 619 gives one. The second row
// adds 24 pixels to the panel height, 28 + 24 = 52.
TEST(TextEditLayoutTest, NarrowClientMovesTheGroupToASecondRow) {
    ToolPanelLayout narrow = TextEditToolLayout(618, 100);
    ToolPanelLayout wide = TextEditToolLayout(619, 100);
    EXPECT_EQ(narrow.panelHeight, 52);
    EXPECT_EQ(wide.panelHeight, 28);
    // The group moves as a block. Each control in the narrow layout sits 348 pixels further left
    // and 24 further down than in the wide one, for example FontSize at (3, 28) against (351, 4).
    const struct {
        const char* control;
        std::int32_t narrowX, narrowY, wideX, wideY;
    } expected[] = {
        {"FontSize", 3, 28, 351, 4},    {"ColorComboBox", 46, 28, 394, 4}, {"BoldBtn", 81, 27, 429, 3},
        {"ItalicBtn", 105, 27, 453, 3}, {"UnderlineBtn", 127, 27, 475, 3}, {"StrikeBtn", 149, 27, 497, 3},
        {"LeftAlign", 173, 27, 521, 3}, {"CenterAlign", 195, 27, 543, 3},  {"RightAlign", 217, 27, 565, 3},
        {"GrayBtn", 239, 27, 587, 3},
    };
    // Stops the test on a different count, because the loop indexes the places by the size of the
    // expected list.
    ASSERT_EQ(narrow.places.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(narrow.places[i].control, expected[i].control);
        EXPECT_EQ(narrow.places[i].x, expected[i].narrowX) << expected[i].control;
        EXPECT_EQ(narrow.places[i].y, expected[i].narrowY) << expected[i].control;
        EXPECT_EQ(wide.places[i].x, expected[i].wideX) << expected[i].control;
        EXPECT_EQ(wide.places[i].y, expected[i].wideY) << expected[i].control;
    }
    // At 150 % the threshold scales with the display.
    EXPECT_EQ(TextEditToolLayout(927, 150).panelHeight, 78);
    // 619 * 1.5 is 928.5, which is cut to 928, so 927 still gives two rows. The heights scale as
    // well: 52 * 1.5 = 78 and 28 * 1.5 = 42.
    EXPECT_EQ(TextEditToolLayout(928, 150).panelHeight, 42);
}

// Covers the two buttons placed from the right edge and the rectangle that results from dragging a
// size grip.
TEST(TextEditLayoutTest, ButtonsAndGripDrag) {
    std::int32_t okX = 0, calcX = 0;
    // The OK button, 134 wide, ends 32 pixels before the client width of 626, so it starts at 460.
    // The calculation button, 150 wide, ends 4 pixels before that and starts at 306.
    TextEditButtonsX(626, 134, 150, 100, okX, calcX);
    EXPECT_EQ(okX, 626 - 32 - 134);
    EXPECT_EQ(calcX, okX - 4 - 150);
    const IntRect start{100, 100, 742, 370};
    // The flag picks the side that follows the mouse. With true the left edge moves, 100 - 20 =
    // 80, and the right one stays; with false the right edge moves, 742 + 30 = 772. The bottom
    // follows the vertical movement in both cases and the top stays fixed.
    EXPECT_EQ(GripDragRect(start, true, -20, 15), (IntRect{80, 100, 742, 385}));
    EXPECT_EQ(GripDragRect(start, false, 30, -10), (IntRect{100, 100, 772, 360}));
}

TEST(TextEditValuesTest, CaptionSizesAndNewPartPosition) {
    EXPECT_EQ(TextEditCaption(false, true, "Board.Text1", 2, 5), " ﾃｷｽﾄ - Board.Text1 ( 2 , 5 )");
    // With an empty name both spaces around it remain, so the caption has two in a row.
    EXPECT_EQ(TextEditCaption(false, false, "", 1, 1), " ﾃｷｽﾄ -  ( 1 , 1 )");
    // The caption for the standard attributes leaves the name out, even though one is passed.
    EXPECT_EQ(TextEditCaption(true, true, "x", 1, 3), " 標準のﾃｷｽﾄ属性の設定 ( 1 , 3 )");

    // The steps are uneven: the first twelve lead from 10 to 70, the last three from 70 to 100.
    const std::vector<std::string> sizes = FontSizeItems();
    ASSERT_EQ(sizes.size(), 16u);
    EXPECT_EQ(sizes.front(), "10");
    EXPECT_EQ(sizes[12], "70");
    EXPECT_EQ(sizes.back(), "100");
    // Sizes change by one and are held in 1..999, so at either end the call returns the value it
    // was given.
    EXPECT_EQ(LargerFontSize(999), 999);
    EXPECT_EQ(LargerFontSize(20), 21);
    EXPECT_EQ(SmallerFontSize(1), 1);
    EXPECT_EQ(SmallerFontSize(20), 19);

    double x = 0, y = 0;
    // The offset is added before the scale divides: (100 + 20) / 2 = 60 and (50 - 10) / 2 = 20.
    NewTextPartPosition(100, 50, 20, -10, 2, 2, 1000, 800, false, x, y);
    EXPECT_DOUBLE_EQ(x, 60);
    EXPECT_DOUBLE_EQ(y, 20);
    // Positions count from the board's centre, so 1000 x 800 allows x up to 500 and y down to
    // -400. A point outside is held at the limit.
    NewTextPartPosition(5000, -5000, 0, 0, 1, 1, 1000, 800, false, x, y);
    EXPECT_DOUBLE_EQ(x, 500);
    EXPECT_DOUBLE_EQ(y, -400);
    // With the flag set the limits shrink to 80 %: 500 * 0.8 = 400 and 400 * 0.8 = 320.
    NewTextPartPosition(5000, -5000, 0, 0, 1, 1, 1000, 800, true, x, y);
    EXPECT_DOUBLE_EQ(x, 400);
    EXPECT_DOUBLE_EQ(y, -320);

    EXPECT_TRUE(IsBlankText(""));
    // Line breaks and tabs alone count as blank, but spaces are text, so a part holding just
    // spaces is not treated as empty.
    EXPECT_TRUE(IsBlankText("\r\n\t"));
    EXPECT_FALSE(IsBlankText("  "));
    EXPECT_FALSE(IsBlankText("あ"));
}

// With automatic size the part takes the measured rectangle, even when that makes it smaller.
// Without it the part can grow but not shrink, and width and height are decided separately.
TEST(TextEditValuesTest, PartGrowsOnlyWithoutAutomaticSize) {
    const IntRect measured{-150, -40, 150, 40};  // 300 × 80
    IntRect r;
    EXPECT_TRUE(TextPartResizeRect(true, measured, 400, 100, r));
    EXPECT_EQ(r, measured);
    // The measured 300 x 80 fits into 400 x 100, so false reports that there is nothing to resize.
    EXPECT_FALSE(TextPartResizeRect(false, measured, 400, 100, r));
    EXPECT_TRUE(TextPartResizeRect(false, measured, 200, 50, r));
    EXPECT_EQ(r, measured);
    // The width grows from 200 to 300 while the height keeps its 100, written as -50..50 around
    // the centre.
    EXPECT_TRUE(TextPartResizeRect(false, measured, 200, 100, r));  // only wider
    EXPECT_EQ(r, (IntRect{-150, -50, 150, 50}));
    // Here the height grows from 60 to 80 and the width keeps its 400, which is -200..200.
    EXPECT_TRUE(TextPartResizeRect(false, measured, 400, 60, r));  // only taller
    EXPECT_EQ(r, (IntRect{-200, -40, 200, 40}));
}

// Typed text is parsed leniently: leading spaces are skipped, reading stops at the first character
// that is not part of the number, and text without a number counts as 0.
TEST(TextBkColorEditTest, TypedValuesAreHeld) {
    const struct {
        const char* typed;
        const char* shown;
        std::int32_t value;
    } rates[] = {
        {"300", "255", 255}, {"-5", "0", 0}, {"128", "128", 128}, {"abc", "abc", 0}, {" 64x", " 64x", 64}};
    for (const auto& c : rates) {
        std::string text = c.typed;
        // The function returns the number and corrects the text in place, but only when the value
        // lies outside 0..255. Text such as "abc" or " 64x" stays as it was typed.
        EXPECT_EQ(ClampRateText(text), c.value) << c.typed;
        EXPECT_EQ(text, c.shown) << c.typed;
    }
    // A percentage is stored as 0x1000000 plus the number, so 50% becomes 0x1000032 and cannot be
    // mistaken for 50 pixels. Of the values here, 50% and 10000% keep their sign, while 20000% and
    // -3% lose it and are stored as plain numbers.
    const struct {
        const char* typed;
        const char* fixed;
        std::int32_t stored;
    } margins[] = {{"20000%", "20000", 20000},
                   {"50%", "50%", 0x1000000 + 50},
                   {"10000%", "10000%", 0x1000000 + 10000},
                   {"-3%", "-3", -3},
                   {"12", "12", 12},
                   {"x", "x", 0}};
    for (const auto& c : margins) {
        std::string text = c.typed;
        // The text has to be corrected before it is converted, since the stored value depends on
        // whether the percent sign is still there.
        FixSizeText(text);
        EXPECT_EQ(text, c.fixed) << c.typed;
        EXPECT_EQ(MarginValue(text), c.stored) << c.typed;
    }
    // The way back from the stored value: 0x1000000 + 25 is shown with a percent sign, a plain 12
    // without one.
    EXPECT_EQ(MarginText(0x1000000 + 25), "25%");
    EXPECT_EQ(MarginText(12), "12");
    // A number too large for 32 bits is held at the maximum instead of wrapping round to some
    // other value.
    EXPECT_EQ(LeadingInteger("99999999999"), INT32_MAX);
}

TEST(TextBkColorEditTest, ListsAndPatterns) {
    // Positions matter because a list index identifies the choice: of the 25 entries, index 13 is
    // 1% and the last, index 24, is 50%.
    EXPECT_EQ(MarginItems().size(), 25u);
    EXPECT_EQ(MarginItems()[13], "1%");
    EXPECT_EQ(MarginItems().back(), "50%");
    EXPECT_EQ(ShadowLengthItems().front(), "なし");
    // The index equals the frame type number, so item 11 is labelled 11.
    EXPECT_EQ(FrameTypeItems()[11], "枠線11");
    EXPECT_EQ(FrameTypePattern(1), "__******__");
    EXPECT_EQ(FrameTypePattern(11), "_02555520_");
    // Type 11 still has a pattern of ten characters; 12 has none and gives an empty string rather
    // than an error.
    EXPECT_EQ(FrameTypePattern(12), "");
}

// A record counts as in use once something in it would make a visible difference. Each block
// starts from a default record, which does not count, and changes as little as it takes to tip the
// answer.
TEST(TextBkColorEditTest, RecordInUseDecidesWhatOkKeeps) {
    TTextBkColorData plain;
    EXPECT_FALSE(FrameRecordInUse(plain));
    TTextBkColorData shadow;
    shadow.ShadowLength = 5;
    EXPECT_TRUE(FrameRecordInUse(shadow));
    // The top byte is the alpha. At 0 the shadow cannot be seen, so its length of 5 no longer
    // counts.
    shadow.ShadowColor = 0x00000000;  // invisible shadow
    EXPECT_FALSE(FrameRecordInUse(shadow));
    TTextBkColorData frame;
    frame.FrameType = 1;
    EXPECT_TRUE(FrameRecordInUse(frame));
    TTextBkColorData child;
    // This background type refers to a child part by name. Without a name it has nothing to show,
    // so the record counts only after BkName is set. The literal does not fit a signed 32-bit
    // integer, hence the cast.
    child.BkType = static_cast<std::int32_t>(0xFF000002u);
    EXPECT_FALSE(FrameRecordInUse(child));
    child.BkName = u"Bk";
    EXPECT_TRUE(FrameRecordInUse(child));
    TTextBkColorData margin;
    margin.FrameAddSizeT = 2;
    EXPECT_TRUE(FrameRecordInUse(margin));
    TTextBkColorData faded;
    // The top byte of BkType is the text alpha. A value of 0x80 instead of 0xFF fades the text,
    // which is enough on its own.
    faded.BkType = static_cast<std::int32_t>(0x80000000u);
    EXPECT_TRUE(FrameRecordInUse(faded));
}

// The opening zoom is the smaller of the width and height fits, cut to whole percent and held in
// 0.01..5.0.
TEST(EffectEditTest, ZoomFitsAndIsHeld) {
    // 258 / 1000 is 25.8 %, which is cut to 25 %.
    EXPECT_DOUBLE_EQ(OpeningZoom(258, 1000, 1000, 1000), 0.25);
    EXPECT_DOUBLE_EQ(OpeningZoom(255, 255, 10, 10), 5.0);
    // The width decides, as the height would allow 5.0. The result has to be exactly 29 %: cutting
    // 0.29 * 100 in floating point would give 28, because the product lies just below 29.
    EXPECT_DOUBLE_EQ(OpeningZoom(29, 500, 100, 100), 0.29);
    EXPECT_DOUBLE_EQ(OpeningZoom(1, 1, 1000, 1000), 0.01);
    EXPECT_DOUBLE_EQ(ZoomAfterSelect(0.5, 1, 255, 1000), 0.51);  // capped by the height fit first
    // The result ends at 5.0, the same upper limit as for the opening zoom.
    EXPECT_DOUBLE_EQ(ZoomAfterSelect(2.0, 7, 255, 100), 5.0);
    // An image smaller than the view is centred, (255 - 100) / 2 = 77 in whole numbers, and the
    // scroll position of 40 is ignored. A larger one is shifted left by the scroll position.
    EXPECT_EQ(PreviewOffset(255, 100, 40), 77);
    EXPECT_EQ(PreviewOffset(255, 400, 40), -40);
}

// Checks the slider settings for each effect kind, then the reset of the first tab and a few small
// display values.
TEST(EffectEditTest, KindsAndResetValues) {
    EffectParamBars bars;
    // The call fills bars for a known kind and returns true. ASSERT stops the test otherwise, so
    // the labels below are not read from a record that was never filled.
    ASSERT_TRUE(ColorParamBars(1, bars));
    EXPECT_STREQ(bars.labels[0], "透明度倍率");
    EXPECT_EQ(bars.min[0], 0);
    EXPECT_EQ(bars.reset[3], 100);
    // Switching from kind 0 to kind 1 holds a negative position at 0.
    EXPECT_EQ(BarPosition(-120.7, bars.min[0], bars.max[0]), 0);
    ASSERT_TRUE(ColorParamBars(2, bars));
    EXPECT_EQ(bars.max[1], 360);
    // An empty label means that this kind has no use for the third slider.
    EXPECT_STREQ(bars.labels[2], "");
    // A kind without sliders is reported by false, here colour kind 5 and, further down,
    // transformation kind 3.
    EXPECT_FALSE(ColorParamBars(5, bars));
    ASSERT_TRUE(TransParamBars(1, bars));
    EXPECT_STREQ(bars.labels[3], "Ｙ拡大");
    EXPECT_EQ(bars.max[2], 100);
    EXPECT_FALSE(TransParamBars(3, bars));
    EXPECT_EQ(ShadowAngleItems().back(), "305");
    EXPECT_EQ(ShadeRateItems().front(), "-1");

    // The fields are set to values other than their reset values, so the checks after
    // ResetFirstTab prove that it wrote them.
    TEffect effect;
    effect.Shadow = true;
    effect.ShadowAngle = 90;
    effect.FrameColor = 0xFF0000;
    effect.ShadeRate = -1;
    effect.ChangeColor = true;
    ResetFirstTab(effect);
    EXPECT_FALSE(effect.Shadow);
    EXPECT_EQ(effect.ShadowAngle, 45);
    EXPECT_EQ(effect.ShadowLen, 4);
    EXPECT_EQ(effect.ShadowDrawRate, 128);
    EXPECT_EQ(effect.FrameOutWidth, 2);
    EXPECT_EQ(effect.FrameColor, 0);
    EXPECT_EQ(effect.ShadeR, 1);
    EXPECT_EQ(effect.ShadeRate, 10);
    EXPECT_TRUE(effect.ChangeColor);  // other tabs keep their settings

    // The squares are 8 pixels wide and alternate by the sum of their column and row: (0, 0) has
    // sum 0 and is grey, (8, 0) has sum 1 and is white, (8, 8) has sum 2 and is grey again.
    EXPECT_EQ(CheckerPixel(0, 0), 0xFFF0F0F0u);
    EXPECT_EQ(CheckerPixel(8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CheckerPixel(8, 8), 0xFFF0F0F0u);
    EXPECT_EQ(EffectCaption("Text1"), "文字の枠や影の設定 - Text1");
    // Colours from the list have a top byte of 0, unlike the checker pixels, which are opaque.
    EXPECT_EQ(ColorComboColor(3), 0xFFFF00u);
    EXPECT_EQ(ColorComboColor(6), 0x00FFFFu);
}

}  // namespace
}  // namespace tallisk
