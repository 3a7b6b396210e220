/*
 * Turns board and engine settings into dialog control values and back through one table. Each
 * entry pairs a Fill lambda, which reads the engine into a TControlValue, with an Edit lambda,
 * which writes such a value back; the small factories below build these pairs for the recurring
 * shapes, and BuildControls strings them together. The table is made once, on the first call of
 * SettingControls, and is then shared by its callers. The flag helpers address single bits of the
 * packed words that some entries use, and the functions at the end translate list entries, wheel
 * boxes and chosen folders without touching the table.
 */
#include "dialogs/SettingsControls.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "board/QzExe.h"
#include "platform/DisplayModes.h"

namespace tallisk {

namespace {

using TFill = std::function<void(TQzExeDM&, TControlValue&)>;
using TEdit = std::function<void(TQzExeDM&, const TControlValue&)>;

// Base of the check box factories. Fill and edit are taken by value and moved into the entry, so a
// caller can pass temporaries.
TSettingControl Check(const char* name, TSettingsTab tab, const char* caption, TFill fill, TEdit edit) {
    // Aggregate initialisation follows the field order of TSettingControl; the empty braces are
    // Items. Disabled and MaxLength are left at their defaults.
    return {name, tab, TControlKind::Check, caption, {}, std::move(fill), std::move(edit)};
}

// A check box on a bool of the board settings record (inverted: the setting is on when unchecked).
TSettingControl SettingCheck(const char* name, TSettingsTab tab, const char* caption,
                             bool TBoardSettings::*field, bool inverted = false) {
    // Comparing with != acts as an exclusive or, so the same expression serves both directions:
    // with inverted set, a stored true fills Checked with false, and an unchecked box writes true
    // again. The lambdas capture by copy because they outlive this call and its parameters.
    return Check(
        name, tab, caption,
        [=](TQzExeDM& e, TControlValue& v) { v.Checked = (e.Settings.*field) != inverted; },
        [=](TQzExeDM& e, const TControlValue& v) { e.Settings.*field = v.Checked != inverted; });
}

// The same on a bool the engine keeps itself.
TSettingControl EngineCheck(const char* name, TSettingsTab tab, const char* caption, bool TQzExeDM::*field,
                            bool inverted = false) {
    // Needs its own factory because the member pointer is applied to the engine itself and not to
    // its Settings record, which makes it a different type.
    return Check(
        name, tab, caption, [=](TQzExeDM& e, TControlValue& v) { v.Checked = (e.*field) != inverted; },
        [=](TQzExeDM& e, const TControlValue& v) { e.*field = v.Checked != inverted; });
}

// A check box on bit 0..15 of the first flag word. With inverted set, a ticked box stands for a
// cleared bit.
TSettingControl FirstWordCheck(const char* name, TSettingsTab tab, const char* caption, std::int32_t bit,
                               bool inverted) {
    // Traced for bit 5 with inverted set: a word with the bit at 1 fills Checked with false;
    // ticking the box then calls the setter with true != true, so the bit is cleared.
    return Check(
        name, tab, caption,
        [=](TQzExeDM& e, TControlValue& v) { v.Checked = FirstFlagBit(e, bit) != inverted; },
        [=](TQzExeDM& e, const TControlValue& v) { SetFirstFlagBit(e, bit, v.Checked != inverted); });
}

// The same on the second flag word. Its bit numbers are independent of the first word's, so bit 6
// here and bit 6 there are different settings.
TSettingControl SecondWordCheck(const char* name, TSettingsTab tab, const char* caption, std::int32_t bit,
                                bool inverted) {
    return Check(
        name, tab, caption,
        [=](TQzExeDM& e, TControlValue& v) { v.Checked = SecondFlagBit(e, bit) != inverted; },
        [=](TQzExeDM& e, const TControlValue& v) { SetSecondFlagBit(e, bit, v.Checked != inverted); });
}

// A check box whose setting is held twice, as a bool and as an inverted bit. The setter is passed
// in because the bit may lie in either flag word.
TSettingControl MirroredCheck(const char* name, const char* caption, bool TBoardSettings::*field,
                              void (*setBit)(TQzExeDM&, std::int32_t, bool), std::int32_t bit) {
    // Fill reads the bool alone, so the bool decides what is shown if the two copies ever differ;
    // the next Edit brings them together again.
    return Check(
        name, TabFiles, caption, [=](TQzExeDM& e, TControlValue& v) { v.Checked = e.Settings.*field; },
        [=](TQzExeDM& e, const TControlValue& v) {
            // Both copies are written in one Edit. Ticking the box stores true here and clears the
            // bit below; code that changes one copy elsewhere must change the other too.
            e.Settings.*field = v.Checked;
            setBit(e, bit, !v.Checked);
        });
}

// Base of the list factories. The order of items matters, because Fill and Edit exchange an index
// into them and not the text.
TSettingControl List(const char* name, TSettingsTab tab, const char* label, std::vector<std::string> items,
                     TFill fill, TEdit edit) {
    return {name, tab, TControlKind::List, label, std::move(items), std::move(fill), std::move(edit)};
}

// A list whose entry index is the stored value itself.
template <class Owner>
TSettingControl IndexList(const char* name, TSettingsTab tab, const char* label,
                          std::vector<std::string> items, Owner& (*owner)(TQzExeDM&),
                          std::int32_t Owner::*field) {
    // Taken before items is moved into the entry below, since the moved-from vector no longer has
    // a dependable size. The list needs at least one item, because clamp requires 0 <= last.
    const auto last = static_cast<std::int32_t>(items.size()) - 1;
    // The clamp affects the shown entry, not the stored value: with 16 items a stored 20 shows
    // entry 15 and stays 20 until an Edit carries that entry back and stores 15.
    return List(
        name, tab, label, std::move(items),
        [=](TQzExeDM& e, TControlValue& v) { v.Entry = std::clamp(owner(e).*field, 0, last); },
        [=](TQzExeDM& e, const TControlValue& v) {
            // Entry is -1 when nothing is selected; the setting is then left alone.
            if (v.Entry >= 0) owner(e).*field = v.Entry;
        });
}

// This and EngineOf give IndexList a plain function that finds the record holding the field, and
// let the compiler deduce Owner from it.
TBoardSettings& SettingsOf(TQzExeDM& e) { return e.Settings; }
TQzExeDM& EngineOf(TQzExeDM& e) { return e; }

// A line of text stored exactly as typed. MaxLength is merely recorded in the entry; Edit does not
// shorten the text itself.
TSettingControl TextEdit(const char* name, TSettingsTab tab, const char* label,
                         std::string TBoardSettings::*field, std::int32_t maxLength = 0) {
    TSettingControl c{name,
                      tab,
                      TControlKind::Edit,
                      label,
                      {},
                      [=](TQzExeDM& e, TControlValue& v) { v.Text = e.Settings.*field; },
                      [=](TQzExeDM& e, const TControlValue& v) { e.Settings.*field = v.Text; }};
    // Set afterwards because MaxLength comes after Disabled in the struct and the initialiser
    // above stops at Edit.
    c.MaxLength = maxLength;
    return c;
}

// A folder setting: folders written on other systems (".\記録") read with "/".
TSettingControl FolderEdit(const char* name, const char* label, std::string TBoardSettings::*field) {
    TSettingControl c{name,
                      TabFolders,
                      TControlKind::Edit,
                      label,
                      {},
                      [=](TQzExeDM& e, TControlValue& v) {
                          v.Text = e.Settings.*field;
                          // Works on the copy in v.Text, so showing a folder leaves the stored
                          // spelling alone. The next Edit stores the form with slashes: ".\rec" is
                          // shown, and then kept, as "./rec".
                          std::replace(v.Text.begin(), v.Text.end(), '\\', '/');
                      },
                      [=](TQzExeDM& e, const TControlValue& v) { e.Settings.*field = v.Text; }};
    return c;
}

// Both ends are included: Numbered(9, 24) gives 16 items, "9" to "24". If from is above to, the
// result is empty.
std::vector<std::string> Numbered(std::int32_t from, std::int32_t to, const char* suffix = "") {
    std::vector<std::string> items;
    for (std::int32_t n = from; n <= to; ++n) items.push_back(std::to_string(n) + suffix);
    return items;
}

// Milliseconds as seconds in the shortest decimal form (500 -> "0.5").
std::string SecondsText(std::int32_t ms) {
    // Works on the magnitude and puts the sign back at the end; otherwise -500 would lose its
    // minus, as -500 / 1000 is 0.
    std::string text = std::to_string(std::abs(ms) / 1000);
    std::int32_t fraction = std::abs(ms) % 1000;
    if (fraction) {
        // Adding 1000 and cutting the first digit keeps leading zeros. For 50 ms, "1050" becomes
        // "050", the trailing zero goes, and the text is "0.05" and not "0.5".
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return ms < 0 ? "-" + text : text;
}

// The decimal number at the start of a text times 1000, the fraction dropped.
std::int32_t LeadingMilliseconds(const std::string& text) {
    // Reverses SecondsText for the interval labels: "0.5秒ごと" gives 0.5 and thus 500.
    return TruncToInt32(TextToNumber(text) * 1000.0);
}

// Index of the first item that equals the text exactly, or the given fallback. Callers use the
// fallback to show something sensible for stored values the list does not offer.
std::int32_t EntryWithText(const std::vector<std::string>& items, const std::string& text,
                           std::int32_t otherwise) {
    const auto at = std::find(items.begin(), items.end(), text);
    return at == items.end() ? otherwise : static_cast<std::int32_t>(at - items.begin());
}

// Seconds for each entry of the page update list, in the order of its eight texts. From entry 1 on
// the values must rise, because UpdatePauseEntry searches them in that order.
constexpr std::int32_t kUpdatePauses[] = {-1, 0, 1, 3, 5, 10, 30, 60};

// Rounds up to the next pause on offer. For 4 seconds the search passes 0, 1 and 3 and stops at
// entry 4, which is 5 seconds; anything above 60 ends at entry 7. A negative value is entry 0, no
// updates.
std::int32_t UpdatePauseEntry(std::int32_t seconds) {
    if (seconds < 0) return 0;
    std::int32_t entry = 1;
    while (entry < 7 && seconds > kUpdatePauses[entry]) ++entry;
    return entry;
}

// Builds the table in tab order. Lists that the lambdas read by name are static, so they still
// exist when the lambdas run, long after this function has returned.
std::vector<TSettingControl> BuildControls() {
    std::vector<TSettingControl> c;
    // --- 基本設定 ---
    c.push_back(List(
        "HintDispComboBox", TabBasic, "ヒント表示",
        {"ﾋﾝﾄ表示なし", "部品のﾋﾝﾄ(ﾒﾓのみ)", "部品のﾋﾝﾄ(名前とﾒﾓ)", "道具のﾋﾝﾄを表示", "道具と部品(ﾒﾓのみ)",
         "道具と部品(名前とﾒﾓ)"},
        [](TQzExeDM& e, TControlValue& v) {
            const std::int32_t level = e.Settings.HintLevel;
            // A level outside 0..5 is shown as entry 0, which the Edit below must tell apart from
            // a real choice of that entry.
            v.Entry = level >= 0 && level <= 5 ? level : 0;
        },
        [](TQzExeDM& e, const TControlValue& v) {
            // A level the list cannot show stays until another entry is chosen.
            const std::int32_t level = e.Settings.HintLevel;
            if (v.Entry == 0 && (level < 0 || level > 5)) return;
            if (v.Entry >= 0) e.Settings.HintLevel = v.Entry;
        }));
    c.push_back(List(
        "HintDispTimeCBox", TabBasic, "",
        {"0.2秒後", "0.4秒後", "0.6秒後", "0.8秒後", "1秒後", "2秒後", "3秒後", "4秒後", "5秒後", "6秒後",
         "7秒後", "8秒後", "9秒後", "10秒後"},
        [](TQzExeDM& e, TControlValue& v) {
            const std::int32_t d = e.Settings.HintDelay;
            // Two scales share one list: steps of 200 ms in entries 0..3, whole seconds from entry
            // 4. So 600 gives entry 2, 1000 gives 4, and 3500 drops to entry 6, three seconds. The
            // clamp catches delays under 200 and over 10999.
            v.Entry = std::clamp(d >= 1000 ? (d - 1000) / 1000 + 4 : (d - 200) / 200, 0, 13);
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry < 0) return;
            // Inverse of the two scales: entry 3 stores 800, entry 4 stores 1000 and entry 13
            // stores 10000.
            e.Settings.HintDelay = v.Entry <= 3 ? 200 * (v.Entry + 1) : 1000 * (v.Entry - 3);
        }));
    // The setting holds the index and not the size itself: 0 stands for "9". Changing the first
    // number would shift the meaning of stored values.
    c.push_back(IndexList("FontSizeCBox", TabBasic, "文字ｻｲｽﾞ", Numbered(9, 24), SettingsOf,
                          &TBoardSettings::FontSizeIndex));
    c.push_back(
        IndexList("ToolPosComboBox", TabBasic, "道具位置",
                  {"右下側", "右上側", "左下側", "左上側", "左右の下側", "左右の上側", "右中央", "左中央",
                   "左右の中央", "下側の右", "下側の左", "下側の中央", "上側の右", "上側の左", "上側の中央"},
                  EngineOf, &TQzExeDM::BarPosition));
    c.push_back(IndexList("ToolSizeComboBox", TabBasic, "道具ｻｲｽﾞ",
                          {"70", "65", "60", "55", "50", "45", "40", "35", "30", "100%", "90%", "80%", "70%",
                           "60%", "50%", "40%", "30%", "20%"},
                          EngineOf, &TQzExeDM::BarSize));
    // The low byte of BarDisplay selects the entry, so a stored 0x102 shows entry 2.
    c.push_back(List(
        "ToolDispCBox", TabBasic, "道具表示",
        {"常に表示 (F3ｷｰで切替え)", "表示しない (F3ｷｰで切替え)", "道具位置に移動で表示（１秒）",
         "道具位置に移動で表示（３秒）", "道具位置に移動で表示（５秒）", "道具位置に移動で表示（７秒）"},
        [](TQzExeDM& e, TControlValue& v) { v.Entry = std::clamp(e.BarDisplay & 0xFF, 0, 5); },
        // The whole value: the F3 toggle kept above the low byte goes.
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry >= 0) e.BarDisplay = v.Entry;
        }));
    // The labels double as the values, since Edit parses the chosen text. Static, so the lambdas
    // can use it without a capture.
    static const std::vector<std::string> alphas = {"255", "224", "192", "160", "128", "96",
                                                    "64",  "32",  "16",  "8",   "4"};
    c.push_back(List(
        "ToolNotSelectTrRateComboBox", TabBasic, "透明", alphas,
        [](TQzExeDM& e, TControlValue& v) {
            const std::int32_t a = e.IdleButtonAlpha;
            // An alpha that is not in the list falls back to the 32-wide step it lies in: 200
            // gives (256 - 200) / 32 = 1, shown as "224". The clamp keeps odd stored values inside
            // the eleven entries.
            v.Entry = EntryWithText(alphas, std::to_string(a), std::clamp((256 - a) / 32, 0, 10));
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry >= 0) e.IdleButtonAlpha = LeadingNumber(alphas[static_cast<std::size_t>(v.Entry)]);
        }));
    c.push_back(List(
        "StartToolBtnCBox", TabBasic, "開始道具",
        {"はさみ", "矢印", "消しゴム", "ペン０", "ペン１", "ペン２", "ペン３", "ペン４"},
        [](TQzExeDM& e, TControlValue& v) {
            const std::int32_t tool = e.StartTool;
            // Entries are offsets from ToolScissors, so the eight texts must follow the order of
            // the tool constants up to ToolPenLast. A tool outside that range shows entry 2, the
            // eraser.
            v.Entry = tool >= ToolScissors && tool <= ToolPenLast ? tool - ToolScissors : 2;
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry >= 0) e.StartTool = v.Entry + ToolScissors;
        }));
    c.push_back(IndexList("StartModeCBox", TabBasic, "スタート時",
                          {"最後に保存したボード", "新しいボードを作成"}, SettingsOf,
                          &TBoardSettings::StartMode));
    c.push_back(SettingCheck("UsePassWordCBox", TabBasic, "ﾊﾟｽﾜｰﾄﾞ", &TBoardSettings::UsePassword));
    {
        // Kept as it is: no tablet driver of that kind exists here.
        TSettingControl wintab =
            SettingCheck("UseTabletCBox", TabBasic, "ﾀﾌﾞﾚｯﾄ:WinTab優先", &TBoardSettings::PreferWintab);
        wintab.Disabled = true;
        c.push_back(std::move(wintab));
    }
    c.push_back(SettingCheck("UseStylusCBox", TabBasic, "ｽﾀｲﾗｽやﾏﾙﾁﾀｯﾁ使用", &TBoardSettings::UseStylus));

    // --- 設定1 ---
    c.push_back(FirstWordCheck("UseSelectToolClcikCBox", TabSettings1, "道具ﾎﾞﾀﾝｸﾘｯｸでﾀﾞｲｱﾛｸﾞ", 5, true));
    // Inverted because the stored flag hides the errors while the caption offers to show them.
    c.push_back(SettingCheck("DivZeroErrCBox", TabSettings1, "0割りや演算ｴﾗｰを表示",
                             &TBoardSettings::HideCalcErrors, true));
    c.push_back(SettingCheck("HideExecErrMessageCBox", TabSettings1, "実行ｴﾗｰ表示を行わない",
                             &TBoardSettings::HideRunErrors));
    // The flag says that keys do not turn pages and the caption says that they do, hence the
    // inversion.
    c.push_back(SettingCheck("EnableSpaceKeyCBox", TabSettings1, "ｴﾝﾀｰや矢印ｷｰで次ﾍﾟｰｼﾞ",
                             &TBoardSettings::NoKeyPaging, true));
    c.push_back(FirstWordCheck("CutObjByLineCBox", TabSettings1, "はさみの直線で部品分割", 8, true));
    c.push_back(EngineCheck("UsePointCursorCBox", TabSettings1, "操作中はｶｰｿﾙを隠す",
                            &TQzExeDM::HideCursorWhileDrawing));
    c.push_back(EngineCheck("SelectByEraserDragCBox", TabSettings1, "矢印やペンで部品を選択",
                            &TQzExeDM::SelectByPen));
    c.push_back(EngineCheck("ErasePageDragCBox", TabSettings1, "矢印ﾄﾞﾗｯｸﾞでﾍﾟｰｼﾞ送り",
                            &TQzExeDM::ArrowDragTurnsPage));
    c.push_back(List(
        "EraseBtnActionCBox", TabSettings1, "",
        {"消しｺﾞﾑﾎﾞﾀﾝのｸﾘｯｸで通常のﾀﾞｲｱﾛｸﾞを表示", "消しｺﾞﾑ選択中のﾎﾞﾀﾝｸﾘｯｸで描画を全てｸﾘｱ",
         "消しｺﾞﾑﾎﾞﾀﾝのｸﾘｯｸで描画を全てｸﾘｱ"},
        [](TQzExeDM& e, TControlValue& v) {
            // This Fill also writes: a value outside 0..2 is reset to 0 in the engine as soon as
            // the control is filled, not just on display.
            if (e.EraseButtonAction < 0 || e.EraseButtonAction > 2) e.EraseButtonAction = 0;
            v.Entry = e.EraseButtonAction;
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry >= 0) e.EraseButtonAction = v.Entry;
        }));
    c.push_back(FirstWordCheck("ObjPopUpBtnCBox", TabSettings1, "部品のポップアップボタン", 2, true));
    c.push_back(EngineCheck("UseCursorAutoHideCBox", TabSettings1, "ｶｰｿﾙ表示を自動で消す",
                            &TQzExeDM::CursorAutoHide));
    c.push_back(SettingCheck("AutoSelectPenByPresserData", TabSettings1, "筆圧有効でﾍﾟﾝを選択",
                             &TBoardSettings::PenByPressure));
    c.push_back(
        SettingCheck("UsePinchZoomCBox", TabSettings1, "２本指で拡大縮小を行う", &TBoardSettings::PinchZoom));
    c.push_back(FirstWordCheck("NotCloseTextEditCBox", TabSettings1, "ﾃｷｽﾄ編集を自動で閉じる", 14, false));
    // Not inverted: AddsPageOnBackgroundChange reads bit 3 directly and takes a set bit as yes.
    c.push_back(
        FirstWordCheck("AddPageByBackModeChangeCBox", TabSettings1, "背景切換でﾍﾟｰｼﾞを追加", 3, false));
    c.push_back(SettingCheck("DispLongTimeBtnDownCBox", TabSettings1, "計算用ﾎﾞﾀﾝを長めに表示",
                             &TBoardSettings::ShortCalcButtonDown, true));
    c.push_back(SettingCheck("AddConnectorInTableCBox", TabSettings1, "計算作成時にｺﾈｸﾀ追加",
                             &TBoardSettings::AddConnectorInTable));
    c.push_back(FirstWordCheck("SelectByRightBtnCBox", TabSettings1, "右クリックで部品を選択", 4, true));
    c.push_back(FirstWordCheck("ToolPopUpBtnCBox", TabSettings1, "道具のポップアップボタン", 6, false));

    // --- ﾌｫﾙﾀﾞ等 ---
    c.push_back(FolderEdit("FolderNameEdit", "フォルダボタンで開くフォルダ", &TBoardSettings::SaveFolder));
    c.push_back(
        FolderEdit("LoadFileFolderEdit", "ファイル読み込み・別名保存フォルダ", &TBoardSettings::LoadFolder));
    c.push_back(FolderEdit("RecFileFolderEdit", "記録保存先フォルダ", &TBoardSettings::RecFolder));
    c.push_back(IndexList("AutoSaveModeCBox", TabFolders, "終了時の保存",
                          {"保存するかどうかの確認を行う", "確認なしで上書き保存、新規も保存",
                           "確認なしで上書き保存、新規は確認", "保存しない、保存の確認も行わない"},
                          SettingsOf, &TBoardSettings::AutoSaveMode));
    c.push_back(TextEdit("DefaultNameEdit", TabFolders, "新規作成時の名前", &TBoardSettings::DefaultName));

    // --- ﾌｧｲﾙ ---
    c.push_back(FirstWordCheck("SaveWMVCBox", TabFiles, "WMVﾌｧｲﾙで動画保存", 13, true));
    c.push_back(IndexList("MailFileTypeCBox", TabFiles, "送信添付ﾌｧｲﾙ",
                          {"JPEG画像+部品 (*.jpeg) ", "JPEG画像+部品 (*.jpg) ", "JPEG画像 (*.jpg) ",
                           "ｱﾆﾒｰｼｮﾝGIFﾌｧｲﾙ (*.gif) ", "静止画像GIFﾌｧｲﾙ (*.gif) ", "PNG画像ﾌｧｲﾙ (*.png) "},
                          SettingsOf, &TBoardSettings::MailFileType));
    c.push_back(
        SettingCheck("RecOrMailGIFTrColorCBox", TabFiles, "透過GIF", &TBoardSettings::GifTransparent));
    c.push_back(
        SettingCheck("RecOrMailPNGTrColorCBox", TabFiles, "透過PNG", &TBoardSettings::PngTransparent));
    // Spelled out here because TextEdit binds string fields and MovieFps is a number that has to
    // be converted both ways.
    c.push_back({"RecOrMailFPSEdit",
                 TabFiles,
                 TControlKind::Edit,
                 "ﾌﾚｰﾑ数",
                 {},
                 [](TQzExeDM& e, TControlValue& v) { v.Text = std::to_string(e.Settings.MovieFps); },
                 [](TQzExeDM& e, const TControlValue& v) { e.Settings.MovieFps = LeadingNumber(v.Text); }});
    {
        std::vector<std::string> counts = Numbered(1, 10);
        // Goes in front, so the list reads 連続, 1, 2 and so on up to 10, matching the text that
        // Fill uses for a count of 0.
        counts.insert(counts.begin(), "連続");
        c.push_back(
            {"RecOrMailLoopCountCBox", TabFiles, TControlKind::Combo, "ﾙｰﾌﾟ回数", counts,
             [](TQzExeDM& e, TControlValue& v) {
                 const std::int32_t n = e.Settings.LoopCount;
                 // A combo shows text and not an entry, so a stored count above 10 still appears
                 // as its number; 0 appears as the word for endless.
                 v.Text = n == 0 ? "連続" : std::to_string(n);
             },
             [](TQzExeDM& e, const TControlValue& v) { e.Settings.LoopCount = LeadingNumber(v.Text); }});
    }
    c.push_back(FirstWordCheck("MovieSizeAutoAddjustCBox", TabFiles, "動画を縦480以下に調整", 9, true));
    c.push_back(
        EngineCheck("UseX2DrawCBox", TabFiles, "出来るだけきれいな描画を行う", &TQzExeDM::FineDrawing));
    c.push_back(SecondWordCheck("SkipFileDragDialogCBox", TabFiles,
                                "ダイアログ表示なしで外からﾄﾞﾗｯｸﾞしたﾌｧｲﾙを追加", 5, true));
    // Not inverted: PasteShowsPanel takes a set bit 6 as yes.
    c.push_back(SecondWordCheck("ShowPasteDialogCBox", TabFiles,
                                "新規追加以外の貼付け(Ctrl+V)時もダイアログを表示", 6, false));
    // Two settings kept both as a value and as an inverted flag bit of the record.
    c.push_back(MirroredCheck("MakeRecDateFolderCBox", "記録はフォルダを作成して保存",
                              &TBoardSettings::DatedRecFolder, SetSecondFlagBit, 3));
    c.push_back(MirroredCheck("ShowRecEndDialogCBox", "記録終了時にはﾀﾞｲｱﾛｸﾞを表示",
                              &TBoardSettings::ShowRecEndDialog, SetFirstFlagBit, 11));
    c.push_back(SettingCheck("UseRecPointerCBox", TabFiles, "ｶｰｿﾙも記録する", &TBoardSettings::RecPointer));
    c.push_back(SettingCheck("UseRecSoundCBox", TabFiles, "音声も記録する", &TBoardSettings::RecSound));
    c.push_back(
        SettingCheck("UseRecXYADiffValueCBox", TabFiles, "座標の変化を記録", &TBoardSettings::RecMoves));
    c.push_back(SecondWordCheck("CopyBackImageByNextPageBtnCBox", TabFiles,
                                "ページ作成時には背景として設定した部品を複写する", 10, true));
    {
        // Offered where the screen's mode can be changed (X with RandR), kept as it is elsewhere.
        TSettingControl display = SecondWordCheck(
            "ChangeDisplayCBox", TabFiles, "起動時に画面解像度を画像サイズに合わせて変更する", 11, false);
        // Asked once, while the table is built; a later change in what the display service can do
        // does not reach this entry.
        display.Disabled = !platform::DisplayModeService().CanChange();
        c.push_back(std::move(display));
    }

    // --- メール ---
    c.push_back(TextEdit("MailToAddressEdit", TabMail, "宛先（メール宛先、ﾌﾞﾗｳｻﾞﾒｰﾙURL等）",
                         &TBoardSettings::MailAddress));
    c.push_back(TextEdit("MailToAddress2Edit", TabMail, "返信先（設定時は宛先と返信先が送信されます)",
                         &TBoardSettings::MailReplyAddress));
    c.push_back(FirstWordCheck("MailDescTextCBox", TabMail, "本文に添付ﾌｧｲﾙの説明文を追加", 7, true));
    c.push_back(FirstWordCheck("NotUseMAPICBox", TabMail, "MAPI（ﾏｯﾋﾟ）を使わずに添付ﾌｧｲﾙを手動で追加する。",
                               1, false));
    c.push_back(FirstWordCheck("SendToEvanoteCBox", TabMail, "ﾃﾞｽｸﾄｯﾌﾟ用のEvernoteが見つかれば、送り先とする",
                               12, false));
    c.push_back(FirstWordCheck("Send1PageCBox", TabMail, "表示中ﾍﾟｰｼﾞのみを送信、チェックなしは全ﾍﾟｰｼﾞが対象",
                               0, true));

    // --- 共有 ---
    c.push_back(TextEdit("LinkNameEdit", TabSharing, "接続名", &TBoardSettings::LinkName, 31));
    c.push_back(SettingCheck("AutoStartNetServerCBox", TabSharing, "起動時に接続ｻｰﾋﾞｽを開始",
                             &TBoardSettings::NetAutoServe));
    c.push_back(SettingCheck("AutoStartNetConnectCBox", TabSharing, "起動時に接続を開始",
                             &TBoardSettings::NetAutoConnect));
    c.push_back(SettingCheck("DispLinkInListCBox", TabSharing, "一覧に表示", &TBoardSettings::NetShowInList));
    c.push_back(SettingCheck("CreateQzNFileCBox", TabSharing, "共有情報ﾌｧｲﾙ(.qzn)作成",
                             &TBoardSettings::NetWriteShareFile));
    c.push_back(SettingCheck("SendBackImageCBox", TabSharing, "背景を送信", &TBoardSettings::NetSendBack));
    // Each label must begin with its number exactly as SecondsText writes it ("1", not "1.0"):
    // Fill finds the entry by comparing the full text, and Edit parses the number back out of it.
    static const std::vector<std::string> intervals = {"0.1秒ごと", "0.2秒ごと", "0.5秒ごと", "1秒ごと",
                                                       "2秒ごと",   "3秒ごと",   "5秒ごと",   "10秒ごと",
                                                       "30秒ごと",  "60秒ごと"};
    c.push_back(List(
        "SendBackImageTImeCBox", TabSharing, "", intervals,
        [](TQzExeDM& e, TControlValue& v) {
            // For 500 ms the text becomes "0.5秒ごと", entry 2. That entry is also the fallback, so
            // an interval the list lacks, such as 700 ms, is shown as half a second.
            v.Entry = EntryWithText(intervals, SecondsText(e.Settings.NetSendBackInterval) + "秒ごと", 2);
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry >= 0)
                e.Settings.NetSendBackInterval =
                    LeadingMilliseconds(intervals[static_cast<std::size_t>(v.Entry)]);
        }));
    // The same scheme in whole seconds: the text after the number must match the suffix that Fill
    // appends.
    static const std::vector<std::string> checks = {"3秒",  "5秒",  "10秒", "15秒",
                                                    "30秒", "45秒", "60秒", "120秒"};
    c.push_back(List(
        "TimeOutCheckTimeCBox", TabSharing, "接続確認", checks,
        [](TQzExeDM& e, TControlValue& v) {
            // A timeout that is not on offer, such as 20, is shown as entry 2, ten seconds.
            v.Entry = EntryWithText(checks, std::to_string(e.Settings.NetTimeoutSeconds) + "秒", 2);
        },
        [](TQzExeDM& e, const TControlValue& v) {
            if (v.Entry < 0) return;
            // The lower bound keeps the timeout at one second or more, whatever number the label
            // yields.
            e.Settings.NetTimeoutSeconds =
                std::max(LeadingNumber(checks[static_cast<std::size_t>(v.Entry)]), 1);
        }));
    c.push_back(SettingCheck("TimeOuAutoConnectCheckCBox", TabSharing, "自動再接続",
                             &TBoardSettings::NetAutoReconnect));
    static const char* const ports[] = {"NetPortNo0Edit", "NetPortNo1Edit", "NetPortNo2Edit",
                                        "NetPortNo3Edit"};
    // Each pair of lambdas captures its own copy of i; a reference would dangle once the loop has
    // ended. The first field alone carries a label, so the four read as one group.
    for (std::size_t i = 0; i < 4; ++i) {
        c.push_back({ports[i],
                     TabSharing,
                     TControlKind::Edit,
                     i == 0 ? "ポート番号" : "",
                     {},
                     [i](TQzExeDM& e, TControlValue& v) { v.Text = std::to_string(e.Settings.NetPorts[i]); },
                     // A number outside the ports a socket can take is not stored.
                     [i](TQzExeDM& e, const TControlValue& v) {
                         const std::int32_t port = LeadingNumber(v.Text);
                         // For rejected input such as 70000 the old port stays in the settings
                         // while the field still holds the typed text, until the next Fill.
                         if (ValidSharingPort(port)) e.Settings.NetPorts[i] = port;
                     }});
    }
    // The texts run parallel to kUpdatePauses, so an entry added or moved here needs the same
    // change there. A stored pause between two steps is shown rounded up, and an Edit then stores
    // the rounded value.
    c.push_back(List(
        "PauseReciveAfterActionTimeCBox", TabSharing, "接続先からのページの更新 (緑のページ番号枠を表示)",
        {"更新しない （ページ番号ボタンで更新開始）", "常に更新 （ページと拡大表示と手書きの更新）",
         "最後の操作から1秒後から更新開始", "最後の操作から3秒後から更新開始",
         "最後の操作から5秒後から更新開始", "最後の操作から10秒後から更新開始",
         "最後の操作から30秒後から更新開始", "最後の操作から60秒後から更新開始"},
        [](TQzExeDM& e, TControlValue& v) { v.Entry = UpdatePauseEntry(e.Settings.NetPauseAfterAction); },
        [](TQzExeDM& e, const TControlValue& v) {
            // The upper bound guards the array access, the lower one skips a list without a
            // selection.
            if (v.Entry >= 0 && v.Entry < 8) e.Settings.NetPauseAfterAction = kUpdatePauses[v.Entry];
        }));
    return c;
}

// True if path is the folder or lies below it. Letters are compared without regard to case, byte
// by byte, which is why each char is cast: tolower is undefined for negative values other than
// EOF.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    // An empty folder contains nothing; without this test it would match any path as a prefix. The
    // length test also keeps path[i] in range in the loop.
    if (folder.empty() || path.size() < folder.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) !=
            std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    // A folder only contains what lies below it, not a sibling with a longer name.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

// Equal length plus a matching prefix means equality apart from case. Two empty strings count as
// different, because StartsWithFolder rejects an empty folder.
bool SameFolder(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithFolder(a, b);
}

}  // namespace

// The table is built on the first call and never changed afterwards, so references and pointers
// into it stay valid until the program's statics are destroyed.
const std::vector<TSettingControl>& SettingControls() {
    static const std::vector<TSettingControl> controls = BuildControls();
    return controls;
}

// Compares the contents of the names, with case. A name that is not in the table gives nullptr,
// which callers must check before use.
const TSettingControl* FindSettingControl(const std::string& name) {
    for (const TSettingControl& c : SettingControls())
        if (name == c.Name) return &c;
    return nullptr;
}

bool FirstFlagBit(const TQzExeDM& engine, std::int32_t bit) {
    // Joins the two bytes as the header describes: bit 11 of the word is bit 3 of MediaFlags. The
    // shift is done before the or, and the cast comes first so that it is done unsigned.
    const std::uint32_t word = engine.UiFlags | static_cast<std::uint32_t>(engine.Settings.MediaFlags) << 8;
    return (word >> bit & 1u) != 0;
}

// Expects a bit in 0..15. A higher number would not be rejected but would wrap round onto a bit of
// MediaFlags.
void SetFirstFlagBit(TQzExeDM& engine, std::int32_t bit, bool on) {
    std::uint8_t& byte = bit < 8 ? engine.UiFlags : engine.Settings.MediaFlags;
    // The position inside the chosen byte: bit 13 gives 13 % 8 = 5 and a mask of 0x20.
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    // The operators promote both bytes to int, and ~mask sets the high bits, so the result is
    // narrowed back explicitly.
    byte = static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
}

bool SecondFlagBit(const TQzExeDM& engine, std::int32_t bit) { return (engine.MiscFlags >> bit & 1) != 0; }

// Changes the one bit and keeps the rest of the word, which matters because bits 8 and 9 belong to
// the sharing window.
void SetSecondFlagBit(TQzExeDM& engine, std::int32_t bit, bool on) {
    if (on)
        engine.MiscFlags |= 1 << bit;
    else
        engine.MiscFlags &= ~(1 << bit);
}

std::int32_t PageBackModeOfEntry(std::int32_t entry) {
    // The last two places are swapped: entry 2 is mode 3 and entry 3 is mode 2. The swap is its
    // own inverse, so the table in PageBackEntryOfMode holds the same numbers; a change to one
    // needs the matching change in the other.
    static constexpr std::int32_t modes[] = {0, 1, 3, 2};
    // An entry of -1, nothing selected, also ends at mode 0.
    return entry >= 0 && entry < 4 ? modes[entry] : 0;
}

std::int32_t PageBackEntryOfMode(std::int32_t mode) {
    static constexpr std::int32_t entries[] = {0, 1, 3, 2};
    return mode >= 0 && mode < 4 ? entries[mode] : 0;
}

std::int32_t WindowModeOfEntry(std::int32_t entry) {
    static constexpr std::int32_t modes[] = {0, 4, 2};
    return entry >= 0 && entry < 3 ? modes[entry] : 0;
}

// Not a full inverse of WindowModeOfEntry: mode 1 or 3 shows entry 0, and converting that entry
// back gives mode 0.
std::int32_t WindowEntryOfMode(std::int32_t mode) { return mode == 2 ? 2 : mode == 4 ? 1 : 0; }

// The boxes are passed as they stand after the click. Ticking one box wins over the other,
// whatever its state; unticking falls back to the other box's mode if that is ticked, else to 1.
// Unticking the page box while zoom is ticked therefore gives 0.
std::int32_t WheelModeAfterClick(bool pageBox, bool nowChecked, bool otherChecked) {
    if (pageBox) return nowChecked ? 2 : otherChecked ? 0 : 1;
    return nowChecked ? 0 : otherChecked ? 2 : 1;
}

void WheelBoxesOfMode(std::int32_t mode, bool& pageChecked, bool& zoomChecked) {
    zoomChecked = mode == 0;
    // A mode other than 0 and 1 ticks the page box, so an unexpected value such as 5 is shown like
    // mode 2.
    pageChecked = mode != 0 && mode != 1;
}

std::string FolderTextForChosen(const std::string& chosen, const std::string& baseFolder,
                                const std::string& desktopFolder) {
    std::string text = chosen;
    // With base "/data/board", "/data/board/rec" becomes "./rec". A base ending in a slash has
    // that slash cut off with it, so the prefix supplies it again: "/data/" and "/data/rec" also
    // give "./rec". Calling back() is valid here because a match implies that the base is not
    // empty.
    if (StartsWithFolder(chosen, baseFolder))
        text = (baseFolder.back() == '/' ? "./" : ".") + chosen.substr(baseFolder.size());
    // Comes last so that it overrides the relative form: a desktop folder that lies below the base
    // folder is still stored as an empty text.
    if (SameFolder(chosen, desktopFolder)) text.clear();
    return text;
}

}  // namespace tallisk
