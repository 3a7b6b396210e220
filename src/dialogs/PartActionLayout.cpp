/*
 * Works out the action panel's buttons as plain data: visibility, caption, code, hint and enabled
 * state. BuildPartActionLayout fills in the buttons whose words are the same for parts and pages,
 * then passes the layout on to BuildPartLayout when a part other than the current one is being
 * edited, or to BuildPageLayout otherwise. Both write captions first and enabled states after,
 * from the parts themselves and the caller's TPartActionFacts. The predicates on single parts are
 * shared, so GatherPageFacts judges a page's children by the same rules as a selected part.
 */
#include "dialogs/PartActionLayout.h"

#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {

namespace {

using B = TPartActionButton;

// The enum value is the array index, so a new button must be added before Count, and Count itself
// must not be passed here: it is one past the end.
TPanelButton& At(TPartActionLayout& layout, B id) { return layout.Buttons[static_cast<std::size_t>(id)]; }

// Leaves Enabled alone. Buttons that can be greyed out get that from a separate assignment through
// At, and the others keep the default of TPanelButton.
void Set(TPartActionLayout& layout, B id, const char* caption, std::int32_t code, const char* hint) {
    TPanelButton& button = At(layout, id);
    button.Visible = true;
    button.Caption = caption;
    button.Code = code;
    button.Hint = hint;
}

// An exact comparison, so a scale of 0.999 or a mirrored -1 also counts as scaled.
bool IsScaled(const TObj& part) { return part.GetScaleX() != 1.0 || part.GetScaleY() != 1.0; }

bool IsImagePart(const TObj& part) { return part.Kind == KindImage || part.Kind == 8; }

// The pages of the part's parent other than the shown one that also place the part.
std::int32_t OtherPageCount(const TObj& part) {
    const TObj* parent = part.Parent;
    // A part without a parent is placed on no page, so there is nothing to count.
    if (!parent) return 0;
    std::int32_t count = 0;
    for (std::int32_t page = 0; page < parent->PageCount(); ++page) {
        if (page == parent->CurPage) continue;
        for (const auto& placement : parent->PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child == &part) {
                // Leaving the inner loop here makes the result a count of pages, not placements: a
                // part placed twice on one page adds 1.
                ++count;
                break;
            }
    }
    return count;
}

constexpr const char* kTextCreateHint =
    "ﾃｷｽﾄ作成\nﾃｷｽﾄ部品を作成して編集を行います。一番手前に表示中のﾃｷｽﾄ部品の色、枠等を継承します。\n\n"
    "ﾍﾟｰｼﾞ内にﾃｷｽﾄ部品がない場合は、１つ前のﾍﾟｰｼﾞまで調べて継承します。継承した属性はﾃｷｽﾄ編集のﾃｷｽﾄ属性ｸﾘｱﾎﾞﾀ"
    "ﾝでｸﾘｱ出来ます。";

// Starts from the create-text words and lets the kinds that have an editor override them. The code
// is the same in each case, so the receiver has to look at the part to know which editor is meant.
void SetEditButton(TPartActionLayout& layout, const TObj& part) {
    const char* caption = "ﾃｷｽﾄ作成";
    const char* hint = kTextCreateHint;
    switch (part.Kind) {
        case KindSound:
            caption = "ｻｳﾝﾄﾞ編集";
            hint = "ｻｳﾝﾄﾞ編集\nｻｳﾝﾄﾞ部品の編集を行います。";
            break;
        case KindText:
            caption = "ﾃｷｽﾄ編集";
            hint =
                "ﾃｷｽﾄ編集\n選択中のﾃｷｽﾄ部品のﾃｷｽﾄ編集を行います。色、枠等の属性はﾃｷｽﾄ編集のﾃｷｽﾄ属性ｸﾘｱﾎﾞﾀﾝでｸ"
                "ﾘｱ出来ます。";
            break;
        case KindControl:
            caption = "ﾃｷｽﾄ編集";
            hint = "ﾃｷｽﾄ編集\nｺﾝﾄﾛｰﾙ部品のﾃｷｽﾄ編集を行います。";
            break;
        case KindTable:
            caption = "表ｸﾞﾗﾌ編集";
            hint = "表ｸﾞﾗﾌ編集\n表グラフ部品の設定を編集します。";
            break;
        case KindRecording:
            caption = "記録編集";
            hint = "記録編集\n記録部品の設定と記録内容を編集します。";
            break;
        case KindExe:
            // KindData can be null, so it is tested before the call. An exe part outside camera
            // mode keeps the create-text words.
            if (part.KindData && part.KindData->InCameraMode()) {
                caption = "カメラ設定";
                hint = "カメラ設定\nカメラからの画像表示の設定を編集します。";
            }
            break;
        default:
            break;
    }
    Set(layout, B::EditTextOrSoundBtn, caption, EditTextOrSoundCode, hint);
}

// Expects the common buttons to be filled in already, since it only sets the enabled state of the
// two all-pages buttons and the colour button.
void BuildPartLayout(TPartActionLayout& layout, TObj& edit, TObj* current, const TPartActionFacts& facts) {
    layout.Title = "編集 - " + edit.GetPathBelowRoot();
    Set(layout, B::DeleteBtn, "削除", 7,
        "部品削除 選択中の部品をﾍﾟｰｼﾞから削除します。\n\n別ページの部品はそのままです。"
        "部品でなくページを対象にした削除はページの削除になります。");
    Set(layout, B::DupBtn, "複写", 10,
        "部品複写 選択中の部品を複写します。\n\n部品でなくページを対象にした複写はページの複写になります。");
    Set(layout, B::DrawFrontAndDeleteBtn, "前面に描画して削除", 8,
        "前面に描画して削除\n選択中の部品を前面に６４色で描画して削除します。描画後は消しゴムで消せます。");
    // Code 9 is used either way; only the words differ. A part lying directly on `current` is
    // drawn into the background, a part nested deeper into its parent part.
    if (edit.Parent == current)
        Set(layout, B::DrawBackAndDeleteBtn, "背景に描画して削除", 9,
            "背景に描画して削除\n選択中の部品を背景に描画して削除します。別ページの部品はそのままです。");
    else
        Set(layout, B::DrawBackAndDeleteBtn, "部品に描画して削除", 9,
            "部品に描画して削除\n選択中の部品を親部品に描画して削除します。親部品からはみ出る場合はｻｲｽﾞが調整"
            "されます。\n\n"
            "部品のｺﾈｸﾀと式は継承されません。");
    Set(layout, B::PutObjBtn, "部品配置", 11,
        "子部品配置\n子部品をボードに配置します。ボード上の部品の場合はその部品の子部品を配置します。"
        "はさみでｸﾞﾙｰﾌﾟ化した部品を戻す場合にも使います。");
    Set(layout, B::DrawObjToObjBtn, "描画", 108,
        "子部品を描画して画像部品に変換\n部品を画像部品に変換し、部品内の子部品を部品に描画して削除します。"
        "子部品に合わせてｻｲｽﾞが調整されます。子部品がない場合は、画像部品への変換だけが行われます。");
    Set(layout, B::DupToNextPageBtn, "次ページ", 12,
        "次ページ "
        "選択中の部品を親部品の次ページに複写します。\n\n次ページがない場合にはページが作成されます。");
    // The button offers the opposite of the present state: a fixed part gets code 18 to make it
    // movable, a movable one gets 19 to fix it. The next button does the same with 24 and 25.
    if (!IsMovablePart(edit))
        Set(layout, B::DragMoveBtn, "移動", 18,
            "選択中の部品を移動可能に設定\n選択中の部品を移動可能に設定します。ﾄﾞﾗｯｸﾞでの移動が可能になります"
            "。\n\n"
            "移動可能な部品は部品のｸﾘｯｸや何もない部分から矢印ｶｰｿﾙの部品上へﾄﾞﾗｯｸﾞで部品の選択が出来ます。"
            "選択枠をﾄﾞﾗｯｸﾞして拡大・縮小・回転が可能です。");
    else
        Set(layout, B::DragMoveBtn, "固定", 19,
            "選択中の部品を固定（移動なし）に設定\n選択中の部品を固定（移動なし）に設定します。"
            "移動なしの部品もはさみでのｸﾘｯｸで選択可能です。");
    if (IsOperablePart(edit))
        Set(layout, B::ClickBtn, "無効", 25,
            "部品の操作を無効に設定\n選択中の部品の操作を無効にします。\n\n他の操作を設定する場合はｱﾆﾒｰｼｮﾝ設"
            "定ﾀﾞｲｱﾛｸﾞで設定します。");
    else
        Set(layout, B::ClickBtn, "有効", 24,
            "部品の操作を有効に設定\n選択中の部品の操作を有効にします。通常はｸﾘｯｸで次へが設定されます。\n\n"
            "操作設定は表の設定やｱﾆﾒｰｼｮﾝ設定ﾀﾞｲｱﾛｸﾞで変更可能です。");
    Set(layout, B::ApplyMagBtn, "適用", 20,
        "拡大率をｻｲｽﾞに適用\n拡大率をｻｲｽﾞに適用して１倍にします。縮小中の部品に適用することでｻｲｽﾞが小さくなり"
        "軽くなります。\n\n");
    SetEditButton(layout, edit);

    // False when `current` is null, which disables each button below that depends on it. The
    // colour button does not: it follows the part's kind alone.
    const bool shown = current && current->ShowsOnCurrentPage(&edit);
    const bool hasChildren = facts.EditPageHasContent;
    At(layout, B::DeleteBtn).Enabled = shown;
    At(layout, B::DupBtn).Enabled = shown;
    At(layout, B::DrawFrontAndDeleteBtn).Enabled = shown;
    At(layout, B::DrawBackAndDeleteBtn).Enabled = shown;
    At(layout, B::DupToNextPageBtn).Enabled = shown;
    At(layout, B::PutObjBtn).Enabled = shown && hasChildren;
    // A part of another kind can be converted to an image even without children. An image part
    // without children would gain nothing, so the button is off.
    At(layout, B::DrawObjToObjBtn).Enabled = shown && (hasChildren || !IsImagePart(edit));
    At(layout, B::ApplyMagBtn).Enabled = shown && IsScaled(edit);
    // Deleting everywhere needs a second page that places the part, while copying everywhere only
    // needs the parent to have a second page.
    At(layout, B::DeleteFromAllPageBtn).Enabled = shown && OtherPageCount(edit) > 0;
    At(layout, B::DupToAllPageBtn).Enabled = shown && edit.Parent && edit.Parent->PageCount() > 1;
    At(layout, B::ColorEditBtn).Enabled = TakesColours(edit);
}

// `edit` may be null here. GatherPageFacts then reports no parts, and the buttons that need parts
// are disabled.
void BuildPageLayout(TPartActionLayout& layout, TObj* edit, const TPartActionFacts& facts) {
    layout.PageLayout = true;
    layout.Title = "編集 - (ボード)";
    const TPageFacts page = GatherPageFacts(edit);
    Set(layout, B::DeleteBtn, "削除", 1,
        "ページ削除 "
        "表示中のページを削除します。\n\n１ページしかない場合は新しいページを追加してから削除します。"
        "部品選択中は部品の削除になります。");
    Set(layout, B::DupBtn, "複写", 4,
        "ページ複写 同じページを追加します。\n\n新しいページを追加する場合は新ﾍﾟｰｼﾞﾎﾞﾀﾝを使います。");
    Set(layout, B::DrawFrontAndDeleteBtn, "部品を前面に描画", 2,
        "部品を前面に描画\n表示中の全ての部品を前面に６４色で描画して削除します。描画後は消しゴムで消せます"
        "。");
    Set(layout, B::DrawBackAndDeleteBtn, "部品を背景に描画", 3,
        "部品を背景に描画\n表示中の全ての部品を背景に描画して削除します。");
    Set(layout, B::PutObjBtn, "ﾍﾟｰｼﾞを部品に変換", 5,
        "ﾍﾟｰｼﾞを部品に変換\n表示中のﾍﾟｰｼﾞの内容を部品に変換します。移動や縮小等が出来るようになります。\n\n"
        "背景と部品と前面の描画から部品を作成します。背景だけや前面だけを部品にしたい場合ははさみのﾀﾞｲｱﾛｸﾞで"
        "行います。");
    Set(layout, B::DupToNextPageBtn, "新ページ", 6,
        "新ページ 新しいページを追加します。同じページを追加する場合は複写ﾎﾞﾀﾝを使います。");
    // One fixed part is enough to offer making all movable, so on a mixed page the first press
    // moves everything to one state and the caption then flips. An empty page gets the fix
    // caption, but the button is disabled below.
    if (page.HasFixedParts)
        Set(layout, B::DragMoveBtn, "(移動)", 18,
            "全ての部品を移動可能に設定\n表示中の全ての部品を移動可能に設定します。ﾄﾞﾗｯｸﾞでの移動が可能になり"
            "ます。\n\n"
            "移動可能な部品は部品のｸﾘｯｸや何もない部分から矢印ｶｰｿﾙの部品上へﾄﾞﾗｯｸﾞで部品の選択が出来ます。"
            "選択枠をﾄﾞﾗｯｸﾞして拡大・縮小・回転が可能です。");
    else
        Set(layout, B::DragMoveBtn, "(固定)", 19,
            "全ての部品を固定（移動なし）に設定\n表示中の全ての部品を固定（移動なし）に設定します。"
            "移動なしの部品もはさみでのｸﾘｯｸで選択可能です。");
    // Here one operable part is enough to offer switching all of them off.
    if (page.HasOperableParts)
        Set(layout, B::ClickBtn, "(無効)", 25,
            "全ての部品の操作を無効に設定\n表示中の全ての部品の操作を無効にします。\n\n"
            "再度有効にした場合は標準の操作が設定されます。操作設定は表の設定やｱﾆﾒｰｼｮﾝ設定ﾀﾞｲｱﾛｸﾞで変更可能で"
            "す。");
    else
        Set(layout, B::ClickBtn, "(有効) ", 24,
            "全ての部品の操作を有効に設定\n表示中の全ての部品の操作を有効にします。通常はｸﾘｯｸで次へ("
            "長押しで実行)が設定されます。\n\n"
            "操作設定は表の設定やｱﾆﾒｰｼｮﾝ設定ﾀﾞｲｱﾛｸﾞで変更可能です。");
    Set(layout, B::ApplyMagBtn, "(適用)", 20,
        "全ての部品に拡大率をｻｲｽﾞに適用\n表示中の全ての部品の拡大縮小をｻｲｽﾞに適用して１倍にします。"
        "縮小中の部品に適用することでｻｲｽﾞが小さくなり軽くます。\n\n");
    Set(layout, B::EditTextOrSoundBtn, "ﾃｷｽﾄ作成", EditTextOrSoundCode, kTextCreateHint);
    At(layout, B::DrawObjToObjBtn).Visible = false;

    At(layout, B::DrawFrontAndDeleteBtn).Enabled = page.HasParts;
    At(layout, B::DrawBackAndDeleteBtn).Enabled = page.HasParts;
    At(layout, B::DragMoveBtn).Enabled = page.HasParts;
    At(layout, B::ApplyMagBtn).Enabled = page.HasScaledParts;
    // These two act on a single part. Their words were already set by BuildPartActionLayout, so
    // they are only disabled here.
    At(layout, B::DeleteFromAllPageBtn).Enabled = false;
    At(layout, B::DupToAllPageBtn).Enabled = false;
    // A page can become a part when any one of its three layers has content: parts, front drawing
    // or background.
    At(layout, B::PutObjBtn).Enabled = page.HasParts || !facts.FrontEmpty || !facts.BackEmpty;
}

}  // namespace

bool TakesColours(const TObj& part) {
    // Image-like parts qualify whatever their Kind; the switch decides for the rest, and a kind
    // not listed there takes no colours.
    if (part.IsImageLike()) return true;
    switch (part.Kind) {
        case KindDraw:
        case KindControl:
        case KindRecording:
        case KindText:
        case KindSound:
        case KindMidi:
        case KindTable:
            return true;
        default:
            return false;
    }
}

bool IsMovablePart(const TObj& part) {
    // Only the low three bits hold the mode, so the upper bits of the byte do not matter: 0x0A
    // gives 2, movable. Mode 0 and modes 5 to 7 count as fixed.
    const std::int32_t mode = part.Settings.Bytes[6] & 7;
    return mode >= 1 && mode <= 4;
}

bool IsOperablePart(const TObj& part) {
    // A non-zero byte makes any kind operable. Controls and tables can also be operable with a
    // zero byte: a control through its Alpha, from 128 up, a table through its own data.
    if (part.Settings.Bytes[5] != 0) return true;
    if (part.Kind == KindControl && part.Alpha >= 128) return true;
    return part.Kind == KindTable && part.KindData && part.KindData->HasInputEnabled();
}

TPageFacts GatherPageFacts(const TObj* part) {
    TPageFacts facts;
    // Tested before indexing PageList below. A null part or a page number out of range gives facts
    // that are all false.
    if (!part || part->CurPage < 0 || part->CurPage >= part->PageCount()) return facts;
    for (const auto& placement : part->PageList[static_cast<std::size_t>(part->CurPage)].Placements) {
        const TObj* child = placement->Child;
        // Pen and paint children are passed over before any flag is set, so a page holding nothing
        // else counts as having no parts.
        if (!child || child->Kind == KindPen || child->Kind == KindPaint) continue;
        facts.HasParts = true;
        // Each flag is a running "or": one matching child sets it and later children cannot clear
        // it.
        facts.HasFixedParts = facts.HasFixedParts || !IsMovablePart(*child);
        facts.HasOperableParts = facts.HasOperableParts || IsOperablePart(*child);
        facts.HasScaledParts = facts.HasScaledParts || IsScaled(*child);
    }
    return facts;
}

TPartActionLayout BuildPartActionLayout(TObj* edit, TObj* current, const TPartActionFacts& facts) {
    TPartActionLayout layout;
    Set(layout, B::DeleteFromAllPageBtn, "全ページから削除", 13,
        "全ページから削除\n部品を全ページから削除します。部品が表示中ﾍﾟｰｼﾞ以外のﾍﾟｰｼﾞにもある場合に有効になり"
        "ます。");
    Set(layout, B::DupToAllPageBtn, "全ページに複写", 14,
        "全ページに複写\n部品を親部品の全ページに複写します。位置や角度も上書きされます("
        "ﾄﾞﾗｯｸﾞでﾍﾟｰｼﾞを変更時以外)。"
        "親部品が複数ﾍﾟｰｼﾞを持っている場合に有効です。");
    Set(layout, B::ColorEditBtn, "色", 15,
        "色\n色を変更します。対象となる部品種類によって設定可能な色の数や種類が変わります。\n\n"
        "図形の塗りやﾃｷｽﾄの色、背景色、枠色、グラフ等の色が変更可能です。図形選択時にはペンとバケツの両方の設"
        "定が可能です。");
    Set(layout, B::ObjInfoBtn, "部品情報", 16,
        "部品情報\n部品情報を表示します。部品の位置やｻｲｽﾞ,ﾒﾓ,関係式等の編集が行えます。");
    Set(layout, B::AnimConfigBtn, "ｱﾆﾒｰｼｮﾝ設定", 17,
        "ｱﾆﾒｰｼｮﾝ設定\nｱﾆﾒｰｼｮﾝ設定ﾀﾞｲｱﾛｸﾞを表示します。部品のﾍﾟｰｼﾞ時間やﾏｳｽ操作ｱﾆﾒ効果等の設定が行えます。");
    Set(layout, B::SaveBhnBitBtn, "保存", 22,
        "保存\n部品を保存します。保存した部品はﾌｫﾙﾀﾞを開いてﾄﾞﾗｯｸﾞして追加できます。");
    Set(layout, B::FindObjBtn, "検索", 23,
        "検索\n部品検索ｳｨﾝﾄﾞｳを開きます。部品名や部品のﾃｷｽﾄで部品の検索が行えます。");
    Set(layout, B::CopyBtn, "コピー", 34, "");
    Set(layout, B::PasteBtn, "貼付", 35, "");
    Set(layout, B::ConnectorEditBtn, "ｺﾈｸﾀ", 26, "");
    Set(layout, B::CloseBtn, "キャンセル", 0, "");
    At(layout, B::PasteBtn).Enabled = facts.Pasteable;
    // When `edit` is `current` itself, the actions apply to the page it shows, just as when no
    // part is given.
    if (edit && edit != current)
        BuildPartLayout(layout, *edit, current, facts);
    else
        BuildPageLayout(layout, edit, facts);
    // Applies to both layouts; neither builder touches this button.
    At(layout, B::SaveBhnBitBtn).Enabled = !facts.StandaloneProgram;
    return layout;
}

}  // namespace tallisk
