// The tool hint shown while the pointer moves over the board, and the undo and redo buttons'
// availability.
#include <algorithm>
#include <string>
#include <utility>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

constexpr char kPointByPoint[] =
    "1点ごとのクリックで図形を作成します。同じ点を２回クリックで終了です。最初のドラッグﾞは円や四角を作成しま"
    "す。"
    "作図中のドラッグは進行方向ならば作図終了または矢印を作成,内側なら円弧,手前なら取り消しになります。\n\n";
constexpr char kShapeDrag[] =
    "ドラッグで図形（線、四角、楕円、矢印）を作成します。図形は矢印で動かせます。はさみでクリックして部品選択"
    "時に"
    "表示される[X]ボタンで消せます。\n\n";
constexpr char kShapeConnectors[] =
    "閉じてない図形の両端にはｺﾈｸﾀが作成されます。図形の線の色や塗り潰しの色は色設定で変更可能です。図形の両端"
    "の"
    "ｺﾈｸﾀは別のｺﾈｸﾀと接続されﾄﾞﾗｯｸﾞで選択中以外の移動は接続された状態での移動になります。選択中（選択枠表示中"
    "）"
    "は接続がはずれた状態での移動になります。";
constexpr char kScissors[] =
    "はさみで範囲を囲んで切取りが出来ます。L字は四角で切取ります。直線は部品やページを分割します。クリックで"
    "部品の"
    "選択が出来ます。";
constexpr char kArrow[] =
    "矢印で移動可能な部品の移動が行えます。部品の外から中にドラッグして選択が出来ます。";

// What a pen slot of the kind and size code does; nothing for plain pens.
std::string PenKindHint(std::int32_t kind, std::int32_t size) {
    switch (kind) {
        case PenKindMarker:
            return "マーカーは半透明で描画します。";
        case PenKindLine:
            return "ラインペンは縦か横にラインを描画します。";
        case PenKindLineMarker:
            return "ラインマーカーは縦か横に半透明のラインを描画します。";
        case PenKindHide:
            return "隠すペンは囲んで範囲を隠します。L字は四角で隠します。隠した部分をクリックすると表示されま"
                   "す。";
        case PenKindShape:
            return std::string(size > 5 ? kPointByPoint : kShapeDrag) + kShapeConnectors;
        case PenKindBucket:
            // The size code picks one of three uses: up to 1 fills an area, 2 to 5 drags shapes,
            // and 6 or more draws point by point. The tests run upwards, so their order matters.
            if (size <= 1)
                return "クリックで閉じた範囲を塗ります。範囲が画面の半分以上の場合は塗りません。すでに同じ色"
                       "で塗っていた"
                       "場合は透明にします。ドラッグで閉じた形やＬ字での四角、まっすぐで直線になります。\n\n"
                       "。Ｌ字型に"
                       "ドラッグすることで四角を描画してテキストや背景等を隠すことや、同じ色のバケツでクリッ"
                       "クして一度に"
                       "透明にする使い方も出来ます。";
            if (size <= 5)
                return "ドラッグで図形（四角、楕円）を作成します。図形は矢印で動かせます。はさみでクリックし"
                       "て部品選択時に"
                       "表示される[X]ボタンで消せます。\n\n";
            return std::string(kPointByPoint).append(kShapeConnectors);
        case PenKindText:
            return "テキストペンはクリックか横方向にドラッグで横書き、縦方向で縦書きのテキストを作成します。"
                   "クリック位置に"
                   "すでにテキストがあれば編集します。";
        case PenKindPseudoPressure:
            return "擬似筆圧ペンは移動速度で太さが変わります。";
        case PenKindTransparent:
            return "透明ペンは囲んで範囲を透明（背景と同じ画像）にします。L字は四角で透明にします。透明にした"
                   "部分を"
                   "クリックすると表示されます。";
        default:
            return {};
    }
}

}  // namespace

// Slots count from ToolEraser, so ToolEraser + 1 reads element 1 of both arrays. A slot below
// ToolEraser would wrap to a huge index, which is why both callers here ask IsPenSlot first.
std::string TQzExeDM::SlotHint(std::int32_t slot) const {
    const std::size_t i = static_cast<std::size_t>(slot - ToolEraser);
    return PenKindHint(PenKind[i], PenSize[i]);
}

// Looks the id up in three stages: tools with a fixed text, then pen slots, whose text depends on
// their present kind and size, and last the remaining buttons, whose texts lie in ButtonHints by
// position. If none of these fits, the result is empty.
std::string TQzExeDM::ButtonHint(std::int32_t id) const {
    switch (id) {
        case ToolRecord:
            return "記録ボタン(F5)"
                   "\n記録の開始と終了です。記録中は記録時間が表示されます。部品として配置してクリックで"
                   "再生が出来ます。ファイルに保存してプレーヤーで再生出来ます。";
        case ToolDialog:
            return "ダイアログボタン(Esc)\n保存,"
                   "終了等を行うﾀﾞｲｱﾛｸﾞを開きます。ﾎﾞﾀﾝを内側や上下にﾄﾞﾗｯｸﾞして表示位置を"
                   "変更出来ます。";
        case ToolZoom:
            return "虫眼鏡ボタン(F4)"
                   "\nドラッグした範囲を拡大表示します。拡大中のこのボタンをもう一度クリックで拡大解除に"
                   "なります。拡大中に虫眼鏡を選択してドラッグで拡大範囲の移動が出来ます。このボタンの画面内"
                   "へのドラッグで"
                   "グリッド表示が変わります。";
        case ToolScissors:
            return "はさみ(F6)"
                   "\nはさみで範囲を囲んで切取りが出来ます。L字は四角で切取ります。直線は部品を分割します。"
                   "クリックで部品の選択が出来ます。";
        case ToolArrow:
            return std::string("矢印(F7)\n")
                .append(kArrow)
                .append("透明表示中の操作も可能です。このﾎﾞﾀﾝのｸﾘｯｸで編集ﾀﾞｲｱﾛｸﾞを表示します。");
        case ToolEraser: {
            std::string text =
                "消しゴム(F8)\nペンで書いたものを消します。部品の場合ははさみや矢印で選択して削除します。";
            if (EraseButtonAction == 1) text += "選択中のボタンのクリックで全てクリアです。";
            if (EraseButtonAction == 2) text += "ボタンのクリックで全てクリアです。";
            return text + "\n\n消しゴムの動作はﾀﾞｲｱﾛｸﾞの設定で変更出来ます。";
        }
        case ToolPrevPage:
            return "前ページ(PageUp,BackSpace)\n１つ前のページに戻ります。";
        case ToolPageNumber:
            return "ページ番号\nページ一覧が表示されページの追加や削除が出来ます。";
        case ToolNextPage:
            return "次ページ(PageDown,Space,Enter)"
                   "\n次のページに進みます。ページがない場合は新しく追加されます。";
        case ToolUndo:
            return "元に戻す(Ctrl+Z)"
                   "\nひとつ前に戻します。\n\nこのボタンをドラッグして連続で元に戻すことも出来ます。";
        case ToolRedo:
            return "やり直す(Ctrl+Yｷｰ)"
                   "\n元に戻した操作をやり直します。\n\nこのボタンをドラッグして連続でやり直すことも出来ます"
                   "。";
        default:
            break;
    }
    if (IsPenSlot(id)) {
        // Slot numbers and function keys lie three apart: slot 6 shows F9, the key that
        // FunctionKeyTool maps to tool 6. A change to kFunctionKeyTools has to be followed here.
        std::string text = "ﾍﾟﾝ・ﾊﾞｹﾂﾎﾞﾀﾝ (F" + std::to_string(id + 3) + "ｷｰ)\n";
        if (PenKind[static_cast<std::size_t>(id - ToolEraser)] == PenKindPen)
            return text + "種類やサイズは選択中のクリックで変更します。";
        return text + SlotHint(id);
    }
    const std::int32_t position = ButtonIndexOf(id);
    return position >= 0 && position < ButtonPositions ? ButtonHints[static_cast<std::size_t>(position)]
                                                       : std::string();
}

// k is the button's index in the panel; its meaning depends on MiniPanelKind and on how many
// buttons the panel holds. An empty result makes ToolHintText keep the text it already has.
std::string TQzExeDM::MiniPanelHint(std::int32_t k) const {
    const std::int32_t n = MiniPanelCount;
    switch (MiniPanelKind) {
        case 1:
            // With two buttons the first leads to the scissors and the second to the pen. A panel
            // with one button offers the pen at index 0, so k == 0 alone can't decide. Cases 2 and
            // 3 work the same way.
            return n == 2 && k == 0 ? "はさみに切り替えます。" : "ﾍﾟﾝに切り替えます。";
        case 2:
            return n == 2 && k == 0 ? "矢印に切り替えます。" : "ﾍﾟﾝに切り替えます。";
        case 3:
            return n == 2 && k == 0 ? "矢印に切り替えます。" : "消しｺﾞﾑに切り替えます。";
        case 4:
            return "部品の選択や範囲を切り取り部品にします。描画があれば切り取ります。囲んだ部品も切り取りま"
                   "す。";
        case 5:
            return "開始と終了の位置が近い折り返しの直線を図形にします。";
        case 6: {
            const TObj* part = SimMainServices().FocusPart();
            if (!part) return {};
            // With six buttons the child-part button sits at 3 and pushes the front button to 4.
            // With five, 3 is the front button and 4 falls through to the delete text at the end.
            const std::int32_t front = n == 6 ? 4 : 3;
            if (k == 0) return IsMovable(*part) ? "移動なしにします。" : "移動ありにします。";
            if (k == 1) {
                // Mode 0 offers to switch operation on and modes above 15 to switch it off; 1 to
                // 15 describe a click that changes the parent part's page.
                const std::uint8_t mode = ClickModeOf(*part);
                return mode == 0   ? "操作ありにします。"
                       : mode > 15 ? "操作なしにします。"
                                   : "クリックで親部品のページを変更します。";
            }
            if (k == 2) return "部品ダイアログを表示します。ページ追加や色の変更等が出来ます。";
            if (k == 3 && n == 6) return "子部品を配置します。親部品から独立して動かせるようになります。";
            if (k == front) {
                // The front button has three meanings: a part that can't be moved is drawn into
                // the background or its parent and removed, a topmost one is drawn in front and
                // removed, and any other is brought forward.
                if (!IsMovable(*part)) return "部品を背景または親部品に描画して削除します。";
                return part->IsTopmost() ? "部品を前面に描画して削除します。描画後は消しゴムで消せます。"
                                         : "部品を前面に移動します";
            }
            return "選択中の部品を削除します。";
        }
        case 8:
            return k == 0   ? "新しいページを追加します。"
                   : k == 1 ? "同じページを追加します。"
                            : "ページを削除します。";
        case 9:
            return "次のペンに切り替えます。";
        default:
            return {};
    }
}

// Later steps override earlier ones: the active tool's text, then the focus part's, then that of
// the button id, then the mini panel's. Without a Board, HintText keeps its old value.
void TQzExeDM::ToolHintText(std::int32_t id, TObj* part, std::int32_t x, std::int32_t y) {
    if (!Board) return;
    std::string text;
    // Over a part, the tool's text is used just for zoom and scissors; with another tool the text
    // stays empty unless a later step fills it.
    if (!part || ActiveTool == ToolZoom || ActiveTool == ToolScissors) {
        switch (ActiveTool) {
            case ToolZoom:
                text =
                    "虫眼鏡のドラッグで拡大する範囲を選択します。拡大から戻るにはもう一度虫眼鏡ボタンをクリッ"
                    "クします。";
                break;
            case ToolScissors:
                text = kScissors;
                break;
            case ToolArrow:
                text = kArrow;
                break;
            case ToolEraser:
                text = "消しゴムはペンでかかれた描画を消します。";
                break;
            default:
                if (IsPenSlot(ActiveTool)) text = SlotHint(ActiveTool);
                break;
        }
    }
    if (part && part == SimMainServices().FocusPart())
        text =
            "選択枠をドラッグで拡大や回転、選択枠の外から中を通って外にドラッグで部品の複写が出来ます。ページ"
            "を変えて"
            "選択解除で別ページに複写出来ます。";
    // Assigned even when ButtonHint returns nothing, so a button without a text shows no hint
    // rather than the tool's.
    if (id >= 0 && id < ToolNone) text = ButtonHint(id);
    if (MiniPanelKind != 0) {
        // At most the first eight rectangles are tested, whatever MiniPanelCount says. The first
        // one that holds the point ends the search, even if its hint is empty.
        for (std::int32_t k = 0; k < std::min(MiniPanelCount, 8); ++k) {
            if (!MiniPanelRects[static_cast<std::size_t>(k)].Contains(x, y)) continue;
            // Without a selected part the part panel's buttons say nothing.
            if (std::string hint = MiniPanelHint(k); !hint.empty()) text = std::move(hint);
            break;
        }
    }
    // Stored even when empty, which removes the hint of the previous pointer position.
    HintText = text;
}

void TQzExeDM::SetUndoRedoState(bool canUndo, bool canRedo) {
    // An unchanged state returns before the redraw and before MarkBoardEdited, so repeated calls
    // don't mark the board again.
    if (canUndo == CanUndo && canRedo == CanRedo) return;
    CanUndo = canUndo;
    CanRedo = canRedo;
    // Only these two images change: a stroke's first segment, which brings undo about, must not
    // wait for every button to be drawn again.
    UndoRedoImagesStale = true;
    // During a stroke its segment is presented first: buttons far from it would otherwise widen
    // the segment's frame to take them in.
    if (IsPenDrag(DragState)) {
        UndoRedoButtonsPending = true;
        BoardWindowServices().RequestRepaint();
    } else {
        InvalidateUndoRedoButtons();
    }
    // Runs when either flag changes while undo is possible, so going from undo alone to undo and
    // redo marks the board too.
    if (canUndo) BoardWindowServices().MarkBoardEdited();
}

void TQzExeDM::InvalidateUndoRedoButtons() {
    UndoRedoButtonsPending = false;
    InvalidateButton(ToolUndo);
    InvalidateButton(ToolRedo);
}

}  // namespace tallisk
