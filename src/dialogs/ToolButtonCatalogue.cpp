/*
 * Holds the fixed table of button keys and captions and translates between script text and pen
 * settings in both directions. Incoming text goes through LeadingInteger and is then mapped to a
 * pen kind, limited to a size range or unpacked as a colour; ToolButtonScript goes the other way
 * and writes a slot as script commands. The functions keep no state between calls: they work on
 * their arguments and constant tables. The tables are indexed by id, type or kind, so a new entry
 * must keep their order and the paired tables in step.
 */
#include "dialogs/ToolButtonCatalogue.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tallisk {
namespace {

// Undo and redo have a null key and the five pens a null caption, so neither field may be turned
// into a string unchecked.
struct TCatalogueEntry {
    const char* Key;  // null: no key
    const char* Caption;
};

// Indexed by id; pens 6..10 build their captions from the slot number.
constexpr std::array<TCatalogueEntry, kToolButtonIdCount> kCatalogue = {{
    {"rec", "記録ボタン"},
    {"dialog", "ダイアログボタン"},
    {"lupe", "虫眼鏡ボタン"},
    {"cutter", "はさみボタン"},
    {"pointer", "矢印ボタン"},
    {"eraser", "消しゴムボタン"},
    {"pen0", nullptr},
    {"pen1", nullptr},
    {"pen2", nullptr},
    {"pen3", nullptr},
    {"pen4", nullptr},
    {"pageup", "前ページボタン"},
    {"pageno", "ページ番号ボタン"},
    {"pagedown", "次ページボタン"},
    {"new", "新規・追加ダイアログ"},
    {"save", "上書き保存"},
    {"saveas", "別名保存"},
    {"exit", "終了"},
    {"folder", "開く"},
    {"mail", "送受信"},
    {"printer", "印刷"},
    {"config", "設定"},
    {"pagemode_qz", "白板背景"},
    {"pagemode_pc", "透明背景"},
    {"pagemode_file", "ファイル"},
    {"pagemode_camera", "カメラ"},
    {"normaldisp", "通常表示"},
    {"topmostdisp", "前面"},
    {"fulldisp", "全画面表示"},
    {"grid", "グリッド表示"},
    {"hint", "ヒント表示"},
    {"newboard", "新しいボード"},
    {"newfile", "ファイル読込"},
    {"paste", "貼り付け"},
    {"newcapture", "画面キャプチャー"},
    {"newtext", "テキスト部品作成"},
    {"newsound", "サウンド部品作成"},
    {"newtable", "表グラフ部品作成"},
    {"newrec", "記録部品作成"},
    {"newcamera", "カメラ画像の取り込み"},
    {"cutdrawdata", "描画を部品に変換"},
    {"cutimagedata", "背景を部品に変換"},
    {"cutpagedata", "ページを部品に変換"},
    {"delete", "部品を削除"},
    {"drawtofront", "前面に描画して削除"},
    {"drawtoback", "背景に描画して削除"},
    {"copy", "部品を複写"},
    {"put", "部品を配置"},
    {"draw", "子部品を描画"},
    {"copytonextpage", "次ページに複写"},
    {"deletefromallpage", "全ページから削除"},
    {"copytoallpage", "全ページに複写"},
    {"editobj", "テキスト等の編集"},
    {"color", "色の編集"},
    {"addhidepage", "隠すページを追加"},
    {"info", "情報ウィンドウを開く"},
    {"anim", "アニメーション設定"},
    {"movesw", "移動の有効・無効"},
    {"actionsw", "マウス操作有効・無効"},
    {"applymag", "１倍に適用"},
    {"saveobj", "部品を保存"},
    {"findobj", "部品を検索"},
    {"editconnctor", "コネクタ編集"},
    {"cleardraw", "前面を全てクリア"},
    {"clearimage", "背景を全てクリア"},
    {"exchangedrawandimage", "前面と背景を交換"},
    {nullptr, "ひとつ前に戻す"},
    {nullptr, "やり直す"},
    {"clearpage", "ページをクリア"},
    {"newpage", "新しいページ"},
    {"samepage", "同じページ"},
    {"deletepage", "ページを削除"},
    {"connecttonet", "共有(ネットワーク接続)"},
    {"sendpagetonet", "ページ番号送信"},
    {"help", "ヘルプ表示"},
    {"addqapage", "教材ページ作成"},
    {"hidetoolbtn", "道具ボタンを隠す"},
    {"clearundo", "Undoをクリア"},
    {"captureimage", "PC画面の取込み"},
}};

bool InCatalogue(std::int32_t id) { return id >= 0 && id < kToolButtonIdCount; }

bool SameKey(std::string_view a, std::string_view b) {
    // The lengths must match first, because std::equal is given no end for b and would read past a
    // shorter one. The casts to unsigned char are needed since tolower is undefined for other
    // negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Pen kinds by type number.
constexpr std::array<std::int32_t, 11> kKindOfType = {1, 2, 9, 4, 3, 5, 10, 6, 7, 8, 10};

std::string Quoted(const std::string& command) { return "@Set(\"Tool\",\"" + command + "\")"; }

}  // namespace

std::int32_t KeyToButtonId(std::string_view key) {
    for (std::int32_t id = 0; id < kToolButtonIdCount; ++id) {
        const char* own = kCatalogue[static_cast<std::size_t>(id)].Key;
        // Entries without a key are skipped, so an empty key does not find undo or redo but gives
        // -1.
        if (own && SameKey(own, key)) return id;
    }
    return -1;
}

std::string ButtonKey(std::int32_t id) {
    if (!InCatalogue(id)) return {};
    const char* key = kCatalogue[static_cast<std::size_t>(id)].Key;
    return key ? key : "";
}

std::string ButtonCaption(std::int32_t id) {
    if (!InCatalogue(id)) return {};
    // Must come before the table lookup: the pens' captions are null there, and a string cannot be
    // built from null. Id 8 gives "ペン 2 ボタン".
    if (id >= BtnPen0 && id <= BtnPen4) return "ペン " + std::to_string(id - BtnPen0) + " ボタン";
    return kCatalogue[static_cast<std::size_t>(id)].Caption;
}

std::string ButtonArtLabel(std::int32_t id) {
    static constexpr std::array<const char*, kToolButtonIdCount - BtnNextPage - 1> kLabels = {
        "新規", "保存", "別名", "終了", "開く", "送受", "印刷", "設定", "白板", "透明", "ﾌｧｲﾙ", "ｶﾒﾗ",
        "通常", "前面", "全画", "#", "ﾋﾝﾄ", "新板", "読込", "貼付", "取込", "文字", "音", "表",
        "記録", "撮影", "描→部", "背→部", "頁→部", "削除", "前描", "背描", "複写", "配置", "子描", "次複",
        "全削", "全複", "編集", "色", "隠頁", "情報", "ｱﾆﾒ", "移動", "操作", "１倍", "部保", "検索",
        "ｺﾈｸﾀ", "前消", "背消", "交換", "", "", "頁消", "新頁", "同頁", "頁削", "共有", "頁送",
        "?", "教材", "隠す", "Undo", "PC",
    };
    if (id <= BtnNextPage || id >= kToolButtonIdCount) return {};
    // The first label belongs to id 14, the one after BtnNextPage, so id 78 reads index 64, the
    // last. The two empty entries keep the places of undo and redo; removing them would shift
    // every later label.
    return kLabels[static_cast<std::size_t>(id - BtnNextPage - 1)];
}

std::int32_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // At most one sign is consumed, so "+-5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // A run of digits beyond the int range stays at its limit rather than wrapping.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 31);
    }
    // The running limit is 2^31, one above the largest int, so that a negative number can still
    // reach INT32_MIN. The clamp below brings a positive 2^31 back to INT32_MAX.
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::optional<std::int32_t> PenKindOfType(std::int32_t type) {
    if (type < 0 || type >= static_cast<std::int32_t>(kKindOfType.size())) return std::nullopt;
    return kKindOfType[static_cast<std::size_t>(type)];
}

std::int32_t TypeOfPenKind(std::int32_t kind) {
    // Kind 10 is written as type 6, the first of its two types. Kind 0 and kinds outside the table
    // give type 0.
    static constexpr std::array<std::int32_t, 11> kTypeOfKind = {0, 0, 1, 4, 3, 5, 7, 8, 9, 2, 6};
    return kind >= 0 && kind <= 10 ? kTypeOfKind[static_cast<std::size_t>(kind)] : 0;
}

bool ApplyPenType(TPenSlotValues& slot, std::string_view text) {
    const std::optional<std::int32_t> kind = PenKindOfType(LeadingInteger(text));
    if (!kind) return false;
    slot.Kind = *kind;
    // Choosing a type resets the size to the kind's starting value, except for kind 9, which keeps
    // the size it had. Kinds 7, 8 and 10 start at 0.
    switch (*kind) {
        case 1:
        case 2:
        case 6:
            slot.Size = 1;
            break;
        case 3:
        case 4:
            slot.Size = 4;
            break;
        case 5:
            slot.Size = 7;
            break;
        case 9:
            break;
        default:
            slot.Size = 0;
            break;
    }
    // Clears bits 8 to 15 and keeps the others: 0x1234 becomes 0x0034. This must precede the
    // parameter below, which replaces the whole word and may set those bits again.
    if (*kind == 5 || *kind == 10) slot.Options &= ~0xFF00;
    const std::size_t blank = text.find(' ');
    if (blank != std::string_view::npos) slot.Options = LeadingInteger(text.substr(blank + 1));
    return true;
}

void ApplyPenSize(TPenSlotValues& slot, bool eraser, std::string_view text) {
    slot.Size = std::clamp(LeadingInteger(text), 0, eraser ? 9 : 7);
}

std::optional<std::uint32_t> ColourOfCode(std::int32_t code) {
    // Codes beyond six bits would spill into neighbouring channels: they name no colour.
    if (code < 0 || code > 63) return std::nullopt;
    // Bits 0 and 1 are green, 3 and 4 red; blue is split, with its low bit in bit 2 and its high
    // bit in bit 5. Code 46 gives red 1, green 2 and blue 3, which is 0x55AAFF.
    const std::uint32_t red = (code / 8) % 4;
    const std::uint32_t green = code % 4;
    const std::uint32_t blue = (code % 8) / 4 + (code >= 32 ? 2 : 0);
    // Spreads the levels 0 to 3 evenly over a byte: 0, 85, 170, 255.
    const auto level = [](std::uint32_t l) { return l * 255 / 3; };
    return level(red) << 16 | level(green) << 8 | level(blue);
}

std::int32_t CodeOfColour(std::uint32_t colour) {
    // Division rounds down, so 128 gives level 1, while 85, 170 and 255 give exactly 1, 2 and 3.
    // Colours made by ColourOfCode therefore return their own code.
    const auto level = [&](int shift) { return static_cast<std::int32_t>((colour >> shift & 0xFF) * 3 / 255); };
    const std::int32_t red = level(16), green = level(8), blue = level(0);
    // A blue level of 2 or 3 must land in bit 5, but 4 * blue alone adds 8 or 12; the extra 24
    // makes that 32 or 36. Red 1, green 2, blue 3 gives 2 + 8 + 12 + 24 = 46.
    return green + 8 * red + 4 * blue + (blue >= 2 ? 24 : 0);
}

std::string ToolButtonScript(std::int32_t id, const TPenSlotValues& slot) {
    const std::string key = ButtonKey(id);
    std::string command = Quoted(key) + ";";
    if (id == BtnEraser) {
        command += "\r\n  " + Quoted(key + " size " + std::to_string(slot.Size));
    } else if (id >= BtnPen0 && id <= BtnPen4) {
        // Type is written ahead of size because applying a type resets the size of most kinds. A
        // pen 0 of kind 3, size 4, options 0 and pure red yields "pen0 type 4 0", "pen0 size 4"
        // and "pen0 color 24".
        command += "\r\n  " +
                   Quoted(key + " type " + std::to_string(TypeOfPenKind(slot.Kind)) + " " +
                          std::to_string(slot.Options)) +
                   ",";
        command += "\r\n  " + Quoted(key + " size " + std::to_string(slot.Size)) + ",";
        command += "\r\n  " + Quoted(key + " color " + std::to_string(CodeOfColour(slot.Colour)));
    }
    // The script copies @d into Btn and runs the commands only when it is nonzero, setting both
    // back to 0 ahead of them.
    return "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0," + command + "\r\n}\r\n";
}

}  // namespace tallisk
