/*
 * Decides which buttons the add-and-replace panel offers, with their captions, hints and command
 * codes, from how three parts relate: the current one, the target and the source.
 * BuildAddReplaceLayout fills in a missing target, lets one helper after another place its group
 * of buttons, and turns some off at the end according to the options. The helpers compare parts by
 * address, so the same object in two roles is what selects a case. PressedCode later turns a
 * pressed button of that layout into the command to run, adjusting a few codes to the target and
 * to the source's page count.
 */
#include "dialogs/AddReplaceLayout.h"

#include "parts/Obj.h"
#include "platform/Codec.h"

namespace tallisk {

namespace {

constexpr const char* kColorHint =
    "色\n色を変更します。対象となる部品種類によって設定可能な色の数や種類が変わります。\n\n図形の塗りやﾃｷｽﾄの"
    "色、背景色、枠色、グラフ等の色が変更可能です。図形選択時にはペンとバケツの両方の設定が可能です。";
constexpr const char* kAddPageWithClickHint =
    "ページを追加\nﾍﾟｰｼﾞを追加して、ｸﾘｯｸで次ページを設定します。ｸﾘｯｸごとにﾍﾟｰｼﾞが切替わります。";

// Null counts as neither, so callers test the child for null themselves.
bool IsPenOrBucket(const TObj* part) { return part && (part->Kind == KindPen || part->Kind == KindPaint); }

// The low four bits of settings byte 6: 0x23 gives 3.
std::int32_t DragModeNibble(const TObj& part) { return part.Settings.Bytes[6] & 0x0F; }

// Null when CurPage lies outside the list, which covers a part without pages: 0 >= 0 fails the
// range test.
const TPageEntry* CurrentPageOf(const TObj& part) {
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return nullptr;
    return &part.PageList[static_cast<std::size_t>(part.CurPage)];
}

// Pens and buckets don't count, so a page holding just those is reported as having no parts.
bool SourcePageHasParts(const TObj& source) {
    const TPageEntry* page = CurrentPageOf(source);
    if (!page) return false;
    for (const auto& placement : page->Placements)
        if (placement && placement->Child && !IsPenOrBucket(placement->Child)) return true;
    return false;
}

// Walks the parent's page from its last placement, the frontmost, back to the source. With A,
// source, pen the pen is skipped and the source met, giving false; with A, source, B it stops at B
// and gives true. A source without a parent gives false.
bool SourceHasPartInFront(const TObj& source) {
    const TPageEntry* page = source.Parent ? CurrentPageOf(*source.Parent) : nullptr;
    if (!page) return false;
    for (auto it = page->Placements.rbegin(); it != page->Placements.rend(); ++it) {
        const TObj* child = *it ? (*it)->Child : nullptr;
        if (child == &source) return false;
        if (child && !IsPenOrBucket(child)) return true;
    }
    return false;
}

// Switches the button on as well, so a caller that wants it disabled has to clear Enabled after
// this call.
void Set(TPanelButton& button, const std::string& caption, std::int32_t code, const std::string& hint) {
    button.Visible = true;
    button.Enabled = true;
    button.Caption = caption;
    button.Code = code;
    button.Hint = hint;
}

std::string PageOfCount(const TObj& part) {
    return " (" + std::to_string(part.CurPage) + "/" + std::to_string(part.PageCount()) + ")";
}

// Names the source and, where it differs, the target. A source "Cat" with first text line "hi"
// from outside the current part reads "Cat(hi)" when dropped on the current part itself, and
// "Cat(hi)->" plus the target's path when dropped on a part in it.
std::string Title(const TObj& cur, const TObj& tgt, const TObj& src) {
    std::string s = platform::Utf16ToUtf8(src.GetFirstTextLine());
    if (!s.empty()) s = "(" + s + ")";
    // The source comes from outside: it is neither the current part nor held by it, so its bare
    // name is used instead of a path.
    if (!cur.ContainsPart(&src) && &cur != &src)
        return &tgt == &cur ? src.Name + s : src.Name + s + "->" + tgt.GetPathBelowRoot();
    if (&src != &tgt) {
        if (&tgt == &cur) return src.GetPathBelowRoot();
        if (&src != &cur) return src.GetPathBelowRoot() + s + "->" + tgt.GetPathBelowRoot();
        return "ボード->" + tgt.GetPathBelowRoot();
    }
    // Source and target are the same part from here on; having a parent tells a part on the board
    // from the board itself.
    if (src.Parent) return src.GetPathBelowRoot() + PageOfCount(src) + "->(同じ部品)";
    return "ボード" + PageOfCount(src);
}

// The kind editor that the object button opens for a part shown on the target's page.
void SetEditButtonForKind(TPanelButton& button, const TObj& src, bool standalone) {
    // Stays null for kinds without an editor entry here, including KindExe outside camera mode;
    // those get the button that opens the edit window, code 133.
    const char* caption = nullptr;
    switch (src.Kind) {
        case KindText:
        case KindControl:
            caption = "テキスト編集";
            break;
        case KindSound:
            caption = "サウンド編集";
            break;
        case KindTable:
            caption = "表グラフ編集";
            break;
        case KindRecording:
            caption = "記録編集";
            break;
        case KindDraw:
            caption = "図形編集";
            break;
        case KindExe:
            if (src.KindData && src.KindData->InCameraMode()) caption = "カメラ設定";
            break;
        default:
            break;
    }
    if (caption) {
        Set(button, caption, 123, caption);
    } else {
        Set(button, "編集ウィンドウを開く", 133, "編集ウィンドウを開く");
        button.Enabled = !standalone;
    }
}

// Three cases: a part picked inside the current one gets the full set of editing buttons; a source
// that differs from the target or the current part gets the replace button; when all three are the
// same part nothing is placed.
void PlacePartButtons(TAddReplaceLayout& layout, const TObj& cur, const TObj& tgt, const TObj& src) {
    auto& b = layout.Buttons;
    const bool picked = &tgt == &cur && &src != &cur && cur.ContainsPart(&src);
    if (picked) {
        Set(b[MoveToFrontBtn], "前へ", 113,
            "前へ移動\n部品を前（一番手前）へ移動します。後ろに隠れている部品が手前に表示されます。");
        // Has to follow Set, which enables the button. A part already in front has nowhere to go.
        b[MoveToFrontBtn].Enabled = SourceHasPartInFront(src);
        Set(b[ColorEditBtn3], "色", 15, kColorHint);
        Set(b[DragMoveBtn3], "情報", 16, "部品情報を表示します。位置やサイズを値で変更出来ます。");
        Set(b[ObjEditBtn], "編集", 121, "編集\n編集ﾀﾞｲｱﾛｸﾞを表示します。部品の削除や複写等が行えます。");
        Set(b[PutObjBtn4], "ｺﾈｸﾀ", 26,
            "ｺﾈｸﾀの編集\n選択中の部品のｺﾈｸﾀを編集します。ｺﾈｸﾀを追加することで作図ペンの線で接続することが出来"
            "ま"
            "す。");
        const std::int32_t drag = DragModeNibble(src);
        // Modes 1 to 5 draw into the foreground with code 102; the other modes share code 103, and
        // there the parent decides merely which hint is shown.
        if (drag >= 1 && drag <= 5) {
            Set(b[DrawAndDelBtn], "描画", 102,
                "前面に描画して削除\n表示中の部品を前面に６４色で描画して削除します。描画後は消しゴムで消せま"
                "す。");
        } else if (src.Parent != &cur) {
            Set(b[DrawAndDelBtn], "描画", 103,
                "部品に描画して削除\n表示中の部品を親部品に描画して削除します。描画後は部品の画像とサイズが変"
                "わりま"
                "す。");
        } else {
            Set(b[DrawAndDelBtn], "描画", 103,
                "背景に描画して削除\n表示中の部品を背景に描画して削除します。描画後は消しゴムボタンでの背景を"
                "クリアで"
                "消せます。");
        }
        Set(b[AnimEditBitBtn], "動き", 136,
            "ｱﾆﾒｰｼｮﾝ設定\nｱﾆﾒｰｼｮﾝ設定ﾀﾞｲｱﾛｸﾞを表示します。部品のﾍﾟｰｼﾞ時間やﾏｳｽ操作ｱﾆﾒ効果等の設定が行えます"
            "。");
        // Both branches send code 36, a toggle whose caption names the state it leads to.
        if (src.Local) {
            Set(b[PutChildObjBtn], "表示", 36,
                "表示\n透明な部品（ローカル設定）を表示にします。透明で見えなくなっていた部品の表示が有効にな"
                "ります。");
        } else {
            Set(b[PutChildObjBtn], "透明", 36,
                "透明\n部品を透明（ローカル設定）にします。透明で見えなくなりますが操作は有効です。");
        }
    } else if (!(&cur == &tgt && &tgt == &src)) {
        // The background choice is offered when the drop lands on the current part itself; a
        // target inside it gets the replace button alone.
        if (&tgt == &cur)
            Set(b[PutObjBtn4], "背景に設定", 122,
                "背景に設定\n背景部品として設定します。新しいページを次ページに作成時にも同じ背景が使われます"
                "。");
        Set(b[AddObjToNewPagetBtn], "画像を置換え", 109,
            &tgt == &cur ? "画像を置換え\n背景画像を置換えます。置換え先の画像ｻｲｽﾞに合わせて、画像を拡大・縮"
                           "小して置換え"
                           "ます。"
                         : "画像を置換え\n部品の画像を置換えます。置換え先の画像ｻｲｽﾞに合わせて、画像を拡大・"
                           "縮小して置換"
                           "えます。");
    }
}

// Offers the small page button for a source under the current part's root dropped on the current
// part, and the check boxes for other drops. With the current part as source it shows neither.
void PlacePageButton(TAddReplaceLayout& layout, const TObj& cur, const TObj& tgt, const TObj& src) {
    TPanelButton& small = layout.Buttons[AddPageSmallBtn];
    if (&src == &cur) return;
    if (&tgt != &cur || src.Root != &cur) {
        layout.CheckBoxesVisible = true;
        return;
    }
    // All three captions send code 117; for sounds and recordings the wording tells how playback
    // starts.
    if (src.Kind != KindRecording && src.Kind != KindSound) {
        Set(small, "同じページ", 117, "同じページを追加\n");
    } else if (src.Settings.DispAnim()) {
        Set(small, "ｸﾘｯｸ再生", 117, "ｸﾘｯｸで再生");
    } else {
        Set(small, "自動再生", 117, "表示開始時に再生、ｸﾘｯｸでも再生可能です。");
    }
}

// The order of the tests matters: the first two settle the cases where source and target are the
// same part, so the later ones can take them as different. The pager button comes last because it
// depends on the code the image button was given.
void PlaceObjectAndImageButtons(TAddReplaceLayout& layout, const TAddReplaceParts& parts,
                                const TAddReplaceOptions& options) {
    const TObj& cur = *parts.Current;
    const TObj& tgt = *parts.Target;
    const TObj& src = *parts.Source;
    TPanelButton& obj = layout.Buttons[DragBitBtnObj];
    TPanelButton& img = layout.Buttons[DragBitBtnImg];
    if (&src == &cur && &src == &tgt) {
        Set(obj, "ページを部品に変換", 110,
            "ページを部品に変換\n表示中のﾍﾟｰｼﾞの内容を部品に変換します。部品にすることで移動や拡大・回転等が"
            "出来るよう"
            "になります。\n\n背景と部品と前面の描画から部品を作成します。背景だけや前面だけを部品にしたい場合"
            "ははさみの"
            "ﾀﾞｲｱﾛｸﾞで行います。");
        // Disabled when there is nothing to convert: no parts other than pens and buckets on the
        // page, and the caller reports the page empty too.
        if (!SourcePageHasParts(src) && options.PageIsEmpty) obj.Enabled = false;
        Set(img, "新しいページを追加", 129,
            "新しいページを追加\n表示中のﾍﾟｰｼﾞの次に新しいﾍﾟｰｼﾞを追加します。");
    } else if (&src == &tgt) {
        Set(obj, "部品を複写", 0,
            "部品を複写\n部品が複写されます。部品の複写は消しゴムの選択枠の外から中を通って外へのﾄﾞﾗｯｸでも行"
            "えます。");
        Set(img, "ページ追加", 125, kAddPageWithClickHint);
    } else if (tgt.ShowsOnCurrentPage(&src)) {
        // The target already shows the source on its current page, so the buttons edit that part
        // instead of adding or replacing.
        SetEditButtonForKind(obj, src, options.StandaloneProgram);
        if (src.Kind == KindTable) {
            Set(img, "表の設定", 101, "表やボタンの色等を設定します。");
        } else if (src.PageCount() > 1) {
            Set(img, "ﾍﾟｰｼﾞ削除", 101,
                "表示中ページを削除\n部品の表示中のページを削除します。１ﾍﾟｰｼﾞになった場合はｸﾘｯｸで次ﾍﾟｰｼﾞへの"
                "設定もｸﾘ"
                "アされます。");
        } else {
            Set(img, "隠すﾍﾟｰｼﾞ", 112,
                "隠すページを追加\n隠すページを先頭に追加します。色は部品ﾀﾞｲｱﾛｸﾞで変更可能です。表示開始時は"
                "常に隠すﾍﾟ"
                "ｰｼﾞが表示されます。");
        }
    } else if (&tgt == &cur) {
        Set(obj, "全て削除して置換え", 130,
            "全て削除して置換え\n現在の内容を全て削除してから置換えます。画面サイズも変更します。");
        // Only a picture replaces the board (the dropped file itself is opened as the new board).
        obj.Enabled = IsImageKind(src.Kind);
        Set(img, "ページとして追加", 115,
            "ページとして追加\n表示中のﾍﾟｰｼﾞの次にﾍﾟｰｼﾞとして追加します。\n\n部品の追加や作成と異なり画像が追"
            "加先のｻｲｽﾞ"
            "に変換されます。画像と子部品が追加されます。");
    } else {
        Set(obj, "部品を置換え", 106,
            "部品を置換え\n部品を置換えます。他のﾍﾟｰｼﾞにある同じ部品も、同時に置き換わります。置換え後も部品"
            "名は変わりま"
            "せん。");
        Set(img, "ページ追加", 125,
            "ページを追加\nﾍﾟｰｼﾞを追加して、ｸﾘｯｸで次ページ(長押しで実行)"
            "を設定します。ｸﾘｯｸごとにﾍﾟｰｼﾞが切替わります。");
    }

    TPanelButton& pager = layout.Buttons[AddTPagerBtn];
    // Codes 115 and 129 place no pager button.
    if (img.Code == 125) {
        Set(pager, "名前変更", 139, "名前変更");
    } else if (img.Code == 101 || img.Code == 112) {
        const std::int32_t parentMode = src.GetMouseParentMode();
        const std::int32_t mouseMode = src.GetMouseMode();
        // A nonzero parent mode outranks the part's own mouse mode. Parent mode 3 with mouse mode
        // 2 is a move (code 137), whereas parent mode 0 with mouse mode 2 is a click (code 138).
        const bool click = parentMode != 0 ? parentMode == 9 : mouseMode == 2;
        const char* caption = click ? "ｸﾘｯｸ操作" : parentMode != 0 ? "移動操作" : "押しﾎﾞﾀﾝ";
        Set(pager, caption, click ? 138 : 137, caption);
    }
}

}  // namespace

// Without a source or a current part the layout comes back in its initial state; a missing target
// means the current part.
TAddReplaceLayout BuildAddReplaceLayout(const TAddReplaceParts& given, const TAddReplaceOptions& options) {
    TAddReplaceLayout layout;
    if (!given.Source || !given.Current) return layout;
    TAddReplaceParts parts = given;
    if (!parts.Target) parts.Target = parts.Current;
    const TObj& cur = *parts.Current;
    const TObj& tgt = *parts.Target;
    const TObj& src = *parts.Source;
    auto& b = layout.Buttons;

    // False when no board was given, even if the source has no root.
    layout.ClosesByPointer = parts.Board && src.Root == parts.Board;
    Set(b[DropObjCanclelBtn], "閉じる", -1,
        layout.ClosesByPointer
            ? "ﾀﾞｲｱﾛｸﾞを閉じて戻ります。青い[X]の場合は右ｸﾘｯｸやﾏｳｽを外側に移動でも閉じます。"
            : "ﾀﾞｲｱﾛｸﾞを閉じて戻ります。外部からのﾄﾞﾗｯｸﾞの場合は通常の[X]になり、このﾎﾞﾀﾝで閉じます。");
    PlacePartButtons(layout, cur, tgt, src);
    Set(b[SrcImgBitBtn], "次ページに追加", -1,
        "次のページに追加\n次のページに同じ部品として追加します。次のページがない場合は作成します。");
    Set(b[AddObjBtn], "連続", -1, "連続");
    PlacePageButton(layout, cur, tgt, src);
    layout.Title = Title(cur, tgt, src);
    // Replaces the title built above when the picture exceeds the screen in either direction.
    if (options.LargeStartPicture && (src.Width > options.ScreenWidth || src.Height > options.ScreenHeight))
        layout.Title = "画像ｻｲｽﾞが大きいため選択して下さい";

    const std::string add = &tgt == &cur ? "部品として追加" : "子部品として追加";
    Set(b[DragBitBtnNew], add, 0,
        add +
            "します。通常はﾄﾞﾗｯｸﾞで移動・変形・回転が設定されますが、すでに部品の場合はその設定になります。");
    PlaceObjectAndImageButtons(layout, parts, options);

    // The target is pointed out separately just when it is a third part, neither the current one
    // nor the source.
    layout.ShowsTarget = &tgt != &cur && &tgt != &src;
    layout.TargetHint = "追加・置換え先 " + tgt.Name + "\n" + tgt.Memo +
                        " この部品に追加等が行われます。置換え先は選択中枠内へのﾄﾞﾗｯｸﾞで指定出来ます。";

    // These switches come after the helpers, since Set would enable the buttons again.
    if (options.RuntimeOnlyBorderless) b[DragBitBtnNew].Enabled = b[DragBitBtnObj].Enabled = false;
    if (options.StandaloneProgram)
        for (const TDropPanelButton id : {DragMoveBtn3, ObjEditBtn, PutObjBtn4, AnimEditBitBtn, DragBitBtnObj,
                                          DragBitBtnImg, AddTPagerBtn})
            b[id].Enabled = false;
    return layout;
}

// Looks up the button's code and adapts it to the parts; the three buttons that carry no command
// give -1.
std::int32_t PressedCode(const TAddReplaceLayout& layout, TDropPanelButton button,
                         const TAddReplaceParts& parts) {
    std::int32_t code = layout.Buttons[static_cast<std::size_t>(button)].Code;
    if (button == DropObjCanclelBtn || button == SrcImgBitBtn || button == AddObjBtn) return -1;
    const TObj* target = parts.Target ? parts.Target : parts.Current;
    // Adding to a part inside the current one is a command of its own. The button is tested too,
    // because the copy command on the object button also has code 0 and must keep it.
    if (button == DragBitBtnNew && code == 0 && target && target != parts.Current) code = 128;
    const TObj* source = parts.Source;
    // A source with several pages uses the multi-page variants: adding a three-page part as a page
    // turns 115 into 120. KindExe parts keep the plain codes whatever their page count.
    if (source && source->PageCount() > 1 && source->Kind != KindExe) {
        if (code == 115) code = 120;
        if (code == 125) code = 126;
    }
    return code;
}

}  // namespace tallisk
