// The board's popup menu: pages, tool buttons, text, clipboard, stacking order, transparency,
// turns, magnification and the view and edit windows, prepared for the part it acts on.
#include <algorithm>
#include <utility>

#include "board/BoardKeys.h"
#include "board/BoardMenu.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The tag goes back to RunMenuAction together with the action, which reads it as a page number, a
// key code or a menu code, so the two have to be chosen as a pair.
TMenuItem Item(const char* caption, TMenuAction action, std::int64_t tag = 0) {
    TMenuItem item;
    item.Caption = caption;
    item.Action = action;
    item.Tag = tag;
    return item;
}

TMenuItem Separator() { return TMenuItem{}; }

// The head of a submenu carries ActNone, so running it through RunMenuAction has no effect. The
// entries are taken by value and moved in, which lets callers hand over a list they no longer
// need.
TMenuItem Submenu(const char* caption, std::vector<TMenuItem> items) {
    TMenuItem item = Item(caption, ActNone);
    item.Items = std::move(items);
    return item;
}

// The menu code becomes the tag of an ActChange entry. RunMenuAction posts it as command 26
// together with the target part, so a further change of this sort needs a code and a line in the
// menu but no new case there.
TMenuItem Change(const char* caption, std::int32_t item) { return Item(caption, ActChange, item); }

// The board is recognised by its address before its kind is looked at, so it gets the
// create-and-edit caption whatever its kind. The KindExe case below therefore concerns a part that
// is not this board.
const char* TextEditCaption(const TObj& target, const TObj* board) {
    if (&target == board) return "ﾃｷｽﾄ作成・編集(&E)";
    switch (target.Kind) {
        case KindText:
        case KindControl:
            return "ﾃｷｽﾄ編集(&E)";
        case KindTable:
            return "表ｸﾞﾗﾌ編集(&E)";
        case KindSound:
            return "ｻｳﾝﾄﾞ編集(&E)";
        case KindRecording:
            return "記録編集(&E)";
        case KindExe:
            // KindData may be null, so it is tested before the camera question; without it the
            // part falls through to the general caption.
            if (target.KindData && target.KindData->InCameraMode()) return "ｶﾒﾗ設定(&E)";
            return "ﾃｷｽﾄ作成・編集(&E)";
        default:
            return "ﾃｷｽﾄ作成・編集(&E)";
    }
}

// This decides whether the colour entry is enabled for a part. ShowColorDialog tests the kinds
// again with a list of its own, so a change to the accepted kinds concerns both places.
bool ColoursEditable(const TObj& part) {
    if (IsImageKind(part.Kind) || part.Kind == KindExe || part.Kind == KindWmf) return true;
    return part.Kind == KindDraw || part.Kind == KindControl || part.Kind == KindRecording ||
           part.Kind == KindText || part.Kind == KindSound || part.Kind == KindMidi || part.Kind == KindTable;
}

}  // namespace

// The menu is built anew from the current state on each call, so marks and enabled flags are as
// fresh as the call. Entries hold no pointer to the target; RunMenuAction asks MenuTargetPart
// again when one is picked.
std::vector<TMenuItem> TQzExeDM::BuildPopupMenu(const TMenuState& state) {
    TObj* target = MenuTargetPart();
    // There are three situations to keep apart: no target at all, the board itself, and a part
    // other than the board. A non-null target alone does not mean that a part was chosen.
    const bool chosen = target && target != Board;
    std::vector<TMenuItem> pages = {Item("先頭ﾍﾟｰｼﾞへ(&Z)", ActZeroPage), Item("前ページへ(&P)", ActPrevPage),
                                    Item("次ページへ(&N)", ActNextPage), Separator()};
    // For a chosen part the entries show Ctrl+Home, Ctrl+PgUp and Ctrl+PgDown; for the board, or
    // with no target, they show the bare keys.
    const char* prefix = chosen ? "Ctrl+" : "";
    pages[0].Shortcut = std::string(prefix) + "Home";
    pages[1].Shortcut = std::string(prefix) + "PgUp";
    pages[2].Shortcut = std::string(prefix) + "PgDown";
    // On the first page there is no page to go back to.
    pages[0].Enabled = pages[1].Enabled = target && target->PagePos > 0;
    if (target) {
        // A long page list stops at four screens' worth of items.
        const std::int32_t m = std::max(state.ScreenHeight / 20, 1);
        // A screen 1080 high gives m = 54 and so at most 216 page entries. The lower bound of 1 on
        // m still leaves room for four entries when the height is below 20 or unknown as 0.
        for (std::int32_t i = 0; i < target->PageCount() && i < 4 * m; ++i) {
            TMenuItem page = Item("", ActPage, i);
            // Page numbers count from 0 while the total is a plain count, so the first of three
            // pages reads "0/3" and the last "2/3".
            page.Caption =
                std::to_string(i) + "/" + std::to_string(target->PageCount()) + ": " + target->GetPageName(i);
            page.Hint = "部品 " + target->Name + " のページ番号を設定します。";
            // Shortcuts stop at page 9 because a single digit key can't name a higher page.
            if (i <= 9) page.Shortcut = "Ctrl+" + std::to_string(i);
            // The comparison is evaluated first and its result goes to both flags, so the current
            // page is the one entry that is checked and default.
            page.Checked = page.Default = i == target->CurPage;
            pages.push_back(std::move(page));
        }
    }
    std::vector<TMenuItem> menu;
    // The item keeps its own caption until there is a board or a part whose pages it lists.
    menu.push_back(Submenu(!target ? "ボードのﾍﾟｰｼﾞ(&P)" : chosen ? "部品のﾍﾟｰｼﾞ(&P)" : "ﾍﾟｰｼﾞ(&P)", std::move(pages)));
    // The tags run without a gap from VkF4 for the magnifier to VkF4 + 7 for pen 2, though the
    // entries are listed in another order. ToolBtnClickMItemClick plays the tag as a key stroke,
    // so a tag must stay equal to the key of its tool. The dialog and the page list have actions
    // of their own instead.
    menu.push_back(
        Submenu("道具ﾎﾞﾀﾝ(&B)",
                {Item("消しゴムﾎﾞﾀﾝ(&E)", ActToolKey, VkF4 + 4), Item("ペン０ﾎﾞﾀﾝ(&0)", ActToolKey, VkF4 + 5),
                 Item("ペン１ﾎﾞﾀﾝ(&1)", ActToolKey, VkF4 + 6), Item("ペン２ﾎﾞﾀﾝ(&2)", ActToolKey, VkF4 + 7),
                 Separator(), Item("ﾀﾞｲｱﾛｸﾞﾎﾞﾀﾝ(&D)", ActDialog), Item("虫眼鏡ﾎﾞﾀﾝ(&Z)", ActToolKey, VkF4),
                 Item("記録ボタン(&R)", ActToolKey, VkF4 + 1), Item("はさみﾎﾞﾀﾝ(&C)", ActToolKey, VkF4 + 2),
                 Item("矢印ﾎﾞﾀﾝ(&A)", ActToolKey, VkF4 + 3), Item("ﾍﾟｰｼﾞ一覧(&P)", ActPageList)}));
    // TextEditCaption takes a reference, so the case without a target has to be settled here.
    menu.push_back(Item(target ? TextEditCaption(*target, Board) : "ﾃｷｽﾄ作成・編集(&E)", ActTextEdit));
    menu.push_back(Separator());
    // Cut and copy share one action and differ by the tag, which CopyMItemClick passes on.
    menu.push_back(Item("切り取り(&T)", ActCopy, MenuCut));
    menu.push_back(Item("コピー(&C)", ActCopy, MenuCopy));
    menu.push_back(Item("貼り付け(&V)", ActPaste));
    menu.push_back(Separator());
    menu.push_back(Submenu(
        "ﾚｲﾔ(&L)", {Change("一番手前のﾚｲﾔへ", MenuZMF), Change("一番後ろのﾚｲﾔへ", MenuZMB), Separator(),
                    Change("１つ手前のﾚｲﾔへ", MenuZF), Change("１つ後ろのﾚｲﾔへ", MenuZB), Separator(),
                    Change("一番手前へ(全ﾍﾟｰｼﾞ)", MenuZMFAll), Change("一番後ろへ(全ﾍﾟｰｼﾞ)", MenuZMBAll)}));
    menu.push_back(
        Submenu("透明度(&D)",
                {Change("不透明 (255) に設定", MenuTr100), Change("75% 不透明 (192) に設定", MenuTr75),
                 Change("50% 不透明 (128) に設定", MenuTr50), Change("25% 不透明 (64) に設定", MenuTr25),
                 Change("完全に透明 (0) に設定", MenuTr0)}));
    // The left and right submenus repeat the same captions, so the menu codes alone tell the two
    // directions apart.
    menu.push_back(Submenu(
        "回転(&R)",
        {Change("０度と１倍に戻す", MenuMag1AndAngle0), Change("０度に戻す", MenuAngle0), Separator(),
         Submenu("左回転 （反時計回り）",
                 {Change("１５度", MenuLeft15), Change("４５度", MenuLeft45), Change("９０度", MenuLeft90),
                  Change("１８０度", MenuLeft180), Change("３６０度", MenuLeft360)}),
         Submenu("右回転 （時計回り）",
                 {Change("１５度", MenuRight15), Change("４５度", MenuRight45), Change("９０度", MenuRight90),
                  Change("１８０度", MenuRight180), Change("３６０度", MenuRight360)}),
         Separator(), Change("拡大縮小回転の適用(&R)", MenuApplyMagAndAngle)}));
    // The last entry uses ActResize and is posted as command 27, unlike its neighbours, which go
    // out as command 26. This submenu is left out of the loop at the end, so it stays enabled for
    // the board.
    menu.push_back(
        Submenu("拡大・縮小・サイズ(&M)",
                {Change("１倍に戻す", MenuMag1), Separator(), Change("２倍に拡大", MenuMag2),
                 Change("1/2に縮小", MenuMag05), Separator(), Change("左右反転", MenuMagH),
                 Change("上下反転", MenuMagV), Separator(), Change("拡大縮小の適用(&A)", MenuApplyMag),
                 Item("ｻｲｽﾞ調整・透明削除(&S)", ActResize, MenuResizeUsedRect)}));
    // RunMenuAction posts the save command without testing the standalone mode itself, so the flag
    // set here matters.
    TMenuItem save = Item("上書き保存(&S)", ActSave);
    save.Enabled = !StandaloneProgramMode;
    // Undo and redo follow the history they step through, as the bar's undo and redo buttons do.
    TMenuItem undo = Item("ひとつ前に戻す", ActUndo);
    undo.Enabled = CanUndo;
    TMenuItem redo = Item("やり直し", ActRedo);
    redo.Enabled = CanRedo;
    TMenuItem colour = Item("色の設定(&C)", ActColour);
    // For the board the drawing tools decide, for a part its kind. With a board but no target the
    // entry is disabled.
    colour.Enabled = target == Board ? DrawingToolsOn != 0 : (target && ColoursEditable(*target));
    TMenuItem calc = Item("ﾃｷｽﾄを計算や表へ(&A)", ActTextToTable);
    calc.Checked = target && target->Settings.AnimRunning() != 0;
    // Only a selected text part of a running board turns into a table.
    const TObj* selected = SimMainServices().FocusPart();
    // This looks at the focused part, not at the menu's target, because RunMenuAction hands the
    // focused part to TextPartToTable as well.
    calc.Enabled = BoardRunning && selected && selected->Kind == KindText;
    // The braced list copies save, undo, redo, colour and calc, so their flags must be set before
    // this statement; a later change to those variables would not reach the menu.
    TMenuItem display = Submenu(
        "表示・編集関連(&D)",
        {Item("等倍表示(&R,Ctrl 0)", ActZoom100), Item("拡大(ﾎｲｰﾙ&Up,Ctrl +)", ActZoomIn),
         Item("縮小(ﾎｲｰﾙ&Dn,Ctrl -)", ActZoomOut), Item("全画面表示(&F)", ActFullScreen), Separator(), save,
         Item("印刷(&P)", ActPrint), undo, redo, Item("前面を全てクリア", ActClearDrawing), Separator(),
         colour, calc, Item("ｺﾈｸﾀ編集(&L)", ActConnectors), Item("部品検索(&F)", ActFind)});
    // The mark is put on whatever entry comes last, so the part search has to remain at the end of
    // the list.
    display.Items.back().Checked = state.PartSearchShown;
    TMenuItem info = Item("部品情報ｳｨﾝﾄﾞｳ(&I)", ActObjInfo);
    info.Checked = state.PartInfoShown;
    TMenuItem grid = Item("グリッド表示(&D)", ActGrid);
    grid.Checked = GridOn;
    TMenuItem pause = Item("一時停止(&U)", ActPause);
    pause.Checked = state.Paused;
    TMenuItem buttons = Item("道具ﾎﾞﾀﾝ表示(&T)", ActToolButtons);
    buttons.Checked = ButtonsShown;
    TMenuItem hints = Item("ﾎﾟｯﾌﾟｱｯﾌﾟﾋﾝﾄ表示(&H)", ActHints);
    // Levels 1 to 7 count as shown. HintWinMItemClick switches between 0 and 5, which fall on
    // either side of this test.
    hints.Checked = state.HintLevel >= 1 && state.HintLevel <= 7;
    menu.push_back(Submenu("表示・その他(&I)",
                           {info, Item("ｱﾆﾒｰｼｮﾝ設定(&A)", ActAnim), grid, pause, Separator(), buttons, hints,
                            Item("ｵﾝﾗｲﾝﾍﾙﾌﾟを開く(&M)", ActHelp), Separator(), display}));
    // Only the magnification acts on the board itself.
    for (TMenuItem& item : menu) {
        // The submenus are found by their exact captions, so rewording one above means rewording
        // it here too, or it would stay enabled without a chosen part. The loop visits top-level
        // entries and does not go into submenus.
        if (item.Action == ActCopy || item.Caption == "ﾚｲﾔ(&L)" || item.Caption == "透明度(&D)" ||
            item.Caption == "回転(&R)")
            item.Enabled = chosen;
        if (item.Action == ActPaste) item.Enabled = state.Pasteable;
    }
    return menu;
}

// The target is looked up again and may be null, so a case that dereferences it must test it
// first. Cases that post it pass it on as it is.
void TQzExeDM::RunMenuAction(TMenuAction action, std::int64_t tag) {
    TObj* target = MenuTargetPart();
    switch (action) {
        case ActZeroPage:
            ZeroPageMItemClick();
            break;
        case ActPrevPage:
            PrvPageMItemClick();
            break;
        case ActNextPage:
            NextPageMItemClick();
            break;
        case ActPage:
            // The page index becomes a whole page position. A target that has gone since the menu
            // was built makes this do nothing.
            if (target) target->ChangePagePos(nullptr, -1, static_cast<double>(tag));
            break;
        case ActToolKey:
            ToolBtnClickMItemClick(static_cast<std::int32_t>(tag));
            break;
        case ActDialog:
            QzDialogMItemClick();
            break;
        case ActPageList:
            PageDialogMItemClick();
            break;
        case ActTextEdit:
            PostBoardCommand(34);
            break;
        case ActCopy:
            CopyMItemClick(static_cast<TBoardMenuItem>(tag));
            break;
        case ActPaste:
            // The second argument marks a paste asked for by the menu or the keys.
            if (!StandaloneProgramMode) PostBoardCommand(25, nullptr, 1);
            break;
        case ActChange:
            // The part travels with the command, so the receiver does not have to work out again
            // which part the menu was for.
            PostBoardCommand(26, target, tag);
            break;
        case ActResize:
            PostBoardCommand(27, target, tag);
            break;
        case ActObjInfo:
            ObjInfoMItemClick();
            break;
        case ActAnim:
            AnimMItemClick();
            break;
        case ActGrid:
            GridMItemClick();
            break;
        case ActPause:
            if (!StandaloneProgramMode && SimMainF) SimMainF->TogglePause();
            break;
        case ActToolButtons:
            ToolBtnMItemClick();
            break;
        case ActHints:
            HintWinMItemClick();
            break;
        case ActHelp:
            PostBoardCommand(21);
            break;
        case ActZoom100:
            ResetZoom();
            break;
        case ActZoomIn:
        // The pointer is read when the entry runs, so the zoom centres on where the pointer is
        // then, not on where the menu was opened.
        case ActZoomOut: {
            std::int32_t x = 0, y = 0;
            BoardWindowServices().PointerClientPoint(x, y);
            ZoomAtPoint(action == ActZoomIn, x, y, true);
            break;
        }
        case ActFullScreen:
            FullScreenMItemClick();
            break;
        case ActSave:
            PostBoardCommand(8);
            break;
        case ActPrint:
            PrintMItemClick();
            break;
        case ActUndo:
            UndoMItemClick();
            break;
        case ActRedo:
            RedoMItemClick();
            break;
        case ActClearDrawing:
            ClearDrawDataMItemClick();
            break;
        case ActColour:
            ColorEditMItemClick();
            break;
        case ActTextToTable:
            if (SimMainF) SimMainF->TextPartToTable(SimMainServices().FocusPart());
            break;
        case ActConnectors:
            ConnectorEditMItemClick();
            break;
        case ActFind:
            FindObjMItemClick(true);
            break;
        // This is the action of submenu heads. The switch has no default, which lets a compiler
        // that checks enums point out an action without a case.
        case ActNone:
            break;
    }
}

// A value of -1 means that nothing is waiting, so 0 is a valid request. The exchange resets the
// field before PostBoardCommand is entered, so a request goes out once and a new one made during
// that call is not overwritten. A waiting layout is posted ahead of a waiting page kind.
void TQzExeDM::PostPendingWindowRequests() {
    if (PendingLayout != -1) PostBoardCommand(33, nullptr, std::exchange(PendingLayout, -1));
    if (PendingPageKind != -1) PostBoardCommand(64, nullptr, std::exchange(PendingPageKind, -1));
}

}  // namespace tallisk
