/*
 * Edits one part's colours, alpha and flags in place, one target at a time. The constructor notes
 * the values to go back to and builds the sorted list of targets that suit the part; Read, Write,
 * the two ticks and the transparency calls then work on the current target, which SwitchTo
 * changes. Since edits go straight into the part's data, Confirm has to finish and report them,
 * while Restore writes the noted values back. Whichever of the two comes first ends the edit.
 * TakeUndoCopy belongs before the first change, as Confirm hands its copy on as the old state.
 */
#include "editors/ColorPartEdit.h"

#include <algorithm>
#include <optional>

#include "common/Globals.h"
#include "container/PFile.h"
#include "editors/ColorPartImages.h"
#include "editors/ImageRecolor.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// The texts are UTF-8; the dialog converts them with fromUtf8.
struct TTargetText {
    std::int32_t target;
    const char* name;
    const char* hint;
};

// The numbers also set the order of the dialog's buttons, because the constructor sorts the
// offered targets by them. A number without an entry gets the fallback texts of the two lookup
// functions below.
const TTargetText kTargets[] = {
    {1, "部品",
     "部品の色です。画像部品とその子部品の画像部品の色を設定します。OKﾎﾞﾀﾝで全ﾍﾟｰｼﾞに色を設定します。"},
    {2, "子部品",
     "子部品の色です。画像部品の子部品の画像部品に色を設定します。OKﾎﾞﾀﾝで子部品の全ﾍﾟｰｼﾞに設定します。"},
    {3, "ページ",
     "画像部品のﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します。"},
    {4, "背景色",
     "背景色を設定します。部品や描画のない部分の背景の色が変化します。透明のﾁｪｯｸ時は白になります。"},
    {5, "ｻｳﾝﾄﾞ設定", "ｻｳﾝﾄﾞ部品選択時の設定です。色の設定はなく透明度や自動実行の設定が可能です。"},
    {6, "MIDI設定", "MIDI部品選択時の設定です。色の設定はなく透明度や自動実行の設定が可能です。"},
    {7, "記録設定", "記録部品選択時の設定です。色の設定はなく透明度や自動実行の設定が可能です。"},
    {8, "ｲﾗｽﾄ画像",
     "ｲﾗｽﾄ部品を画像部品に変換して色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更しま"
     "す。"},
    {16, "文字", "文字の色を設定します。"},
    {17, "文字枠", "文字枠の色を設定します。枠の種類はﾃｷｽﾄ編集の枠・背景で設定出来ます。"},
    {18, "文字枠(2)", "文字枠の色(2)を設定します。２色を使った枠の色が設定出来ます。"},
    {19, "文字背景", "文字の背景色を設定します。背景の種類はﾃｷｽﾄ編集の枠・背景で設定出来ます。"},
    {20, "文字枠影", "文字枠の影の色を設定します。"},
    {21, "ﾍﾟﾝ", "ﾍﾟﾝの色です。図形の線の色が変わります。"},
    {22, "ﾍﾟﾝ(2)", "ﾍﾟﾝ(2)の色です。ﾍﾟﾝが２色を使う場合のみ表示されます。"},
    {23, "ﾊﾞｹﾂ", "ﾊﾞｹﾂの色です。図形の塗りの色が変わります。"},
    {24, "ﾊﾞｹﾂ(2)", "ﾊﾞｹﾂ(2)の色です。ﾍﾟﾝが２色を使う場合のみ表示されます。"},
    {25, "背面", "表・ｸﾞﾗﾌの背面の色です。透明をﾁｪｯｸすることで透明になります。"},
    {26, "目盛り", "表・ｸﾞﾗﾌの目盛りの色です。表の線やｸﾞﾗﾌの軸の色が変化します。"},
    {27, "ｸﾞﾗﾌ線", "ｸﾞﾗﾌの線の色です。ｸﾞﾗﾌの線の色が変化します。"},
    {28, "ｸﾞﾗﾌ線(2)", "表・ｸﾞﾗﾌの線(2)の色です。線の先頭と最後や線ごとに色を変えることが出来ます。"},
    {29, "ｸﾞﾗﾌ面",
     "表・ｸﾞﾗﾌの面の色です。ｸﾞﾗﾌの場合は面や点の色に表の場合は最小値の色になります。透明の設定も可能です。"},
    {30, "ｸﾞﾗﾌ面(2)",
     "表・ｸﾞﾗﾌの面(2)の色です。ｸﾞﾗﾌの場合は面や点の最後の色に表の場合は最大値の色になります。"},
    {31, "０ページ",
     "画像部品の0ﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します"
     "。"},
    {32, "１ページ",
     "画像部品の1ﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します"
     "。"},
    {33, "２ページ",
     "画像部品の2ﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します"
     "。"},
    {34, "３ページ",
     "画像部品の3ﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します"
     "。"},
    {35, "４ページ",
     "画像部品の4ﾍﾟｰｼﾞの画像の色を設定します。この場合の透明度は部品の透明度でなく画像の透明度を変更します"
     "。"},
};

const char* kLocalHint =
    "部品に透明を設定します。操作があればは有効のままです。部品情報のLocalの設定が更新されます。";
const char* kRunHint =
    "部品に表示開始時に実行を設定します。設定時には色のついたｱｲｺﾝ表示になり、透明と同時に設定時にはﾏｳｽ操作もｸ"
    "ﾘｱされます。";
const char* kInheritHint =
    "親部品のペンやバケツを継承します。親部品が図形の場合には親部品に合わせて子部品の図形の色も自動で変化しま"
    "す。";
const char* kSeriesColourHint =
    "グラフの項目（系列、まとまり）ごとに同じ色を使用します。折れ線グラフでは線ごとに線や点が同じ色になります。";
const char* kOneColourHint =
    "全ての画素に同じ色相を設定します。ﾁｪｯｸなし時は元画像との差を画素ごとに加算します。彩度と明度については常"
    "に画素ごとに加算します。";

// Targets whose colour and opacity belong to the picture and go through State::images. The part
// itself, target 1, is not among them: its alpha is the part's own.
bool IsPageTarget(std::int32_t t) {
    return t == TargetPage || t == TargetIllustration || (t >= TargetPage0 && t <= TargetLast);
}
bool IsSettingsTarget(std::int32_t t) { return t >= TargetSound && t <= TargetRecording; }
bool IsFigureTarget(std::int32_t t) { return t >= TargetPen && t <= TargetBucket2; }
// Like the other range tests, this relies on consecutive target numbers. The text target of a
// table lies outside the range, so it is handled by the text cases.
bool IsTableTarget(std::int32_t t) { return t >= TargetWall && t <= TargetFace2; }

// The table keywords behind targets 25..30: the scale is all three of the table's lines.
struct TTableKeywords {
    // Unused places are null, and SetTableTarget passes over them.
    const char* colour[3];
    const char* type[3];
};
// One row per target, in the order of the numbers from TargetWall on. The two line rows share
// LineType and the two face rows share ImgType, so making one of a pair transparent does the same
// to the other.
const TTableKeywords kTableKeywords[] = {
    {{"WallColor1"}, {"WallType"}},
    {{"HLineColor", "VLineColor", "FrameLineColor"}, {"HLineType", "VLineType", "FrameLineType"}},
    {{"LineColorS"}, {"LineType"}},
    {{"LineColorE"}, {"LineType"}},
    {{"ImgColorS"}, {"ImgType"}},
    {{"ImgColorE"}, {"ImgType"}},
};

// A text frame colour takes the new low 24 bits and keeps its alpha, which becomes opaque when 0.
std::int32_t OpaqueWith(std::int32_t argb, std::uint32_t colour) {
    // 0x80112233 with 0x445566 gives 0x80445566, while 0x00112233 gives 0xFF445566.
    std::uint32_t alpha = static_cast<std::uint32_t>(argb) & 0xFF000000u;
    if (!alpha) alpha = 0xFF000000u;
    return static_cast<std::int32_t>(alpha | (colour & 0xFFFFFF));
}
bool HasAlpha(std::int32_t argb) { return (static_cast<std::uint32_t>(argb) >> 24) != 0; }
// Hides a colour but keeps its low 24 bits, so that unticking "透明" can bring the same colour back.
std::int32_t WithoutAlpha(std::int32_t argb) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(argb) & 0xFFFFFF);
}

// Null for a null part as well as for data of another type, so callers need a single test.
template <class T>
T* DataOf(TObj* part) {
    return part ? dynamic_cast<T*>(part->KindData.get()) : nullptr;
}

// The first child of a kind placed on the part's current page.
TObj* FirstPlaced(TObj& part, std::int32_t kind) {
    // The current page can lie outside the list, and then there is no page to search.
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return nullptr;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements)
        if (placement->Child && placement->Child->Kind == kind) return placement->Child;
    return nullptr;
}

}  // namespace

const char* ColorTargetName(std::int32_t target) {
    for (const auto& t : kTargets)
        if (t.target == target) return t.name;
    return "対象なし";
}

const char* ColorTargetHint(std::int32_t target) {
    for (const auto& t : kTargets)
        if (t.target == target) return t.hint;
    return "";
}

// A figure's pen or bucket as the dialog edits it, with what goes back on Cancel.
struct TStyleChild {
    // Null means that there is no pen or bucket to edit or to restore; the figure code tests this
    // first.
    TObj* part = nullptr;
    // Set when PrepareStyle added the child itself. RestoreStyle then removes the child and leaves
    // the noted values below unused.
    bool made = false;
    bool local = false;
    std::int32_t alpha = 255;
    std::uint32_t colour1 = 0, colour2 = 0;
    // Holds PenType for a pen and FillMode for a bucket; RestoreStyle casts it back to the
    // narrower type.
    std::int32_t mode = 0;
};

// The raw pointers borrow from the part and its data, so the part must outlive the edit. Confirm
// and Restore set those into the data to null, which turns later steps that test them into
// nothing.
struct TColorPartEdit::State {
    TObj* part = nullptr;
    std::vector<std::int32_t> targets;
    std::int32_t current = 0;
    std::int32_t index = 0;
    bool oneColour = false;
    // Means that the edit is over: Restore sets it too, so a Confirm after a Restore does nothing.
    bool confirmed = false;
    std::int32_t savedAlpha = 255;
    bool savedLocal = false, savedClip = false;
    std::uint8_t savedDispAnim = 0, savedMouseMode = 0;
    std::optional<std::vector<std::int32_t>> savedPageTimes;
    std::unique_ptr<TObj> undoCopy;
    // Images and children.
    TColorPartImages images;
    bool imageTargets = false;
    // The saved colours are the averages at the start and stay fixed. Recolouring is told to go
    // from the saved colour to the present one, not from one drag step to the next.
    std::uint32_t partColour = 0, savedPartColour = 0;
    std::uint32_t childrenColour = 0, savedChildrenColour = 0;
    // The board's background.
    TObj* board = nullptr;
    std::uint32_t savedBackground = 0xFFFFFF;
    // Figures.
    TStyleChild pen, bucket;
    // Text.
    TTextObjData* text = nullptr;
    // Points into the text data, either at the frame record of page 0 or at that of the other
    // pages; savedRecord is a full copy for Restore.
    TTextBkColorData* record = nullptr;
    TTextBkColorData savedRecord;
    bool madeRecord = false;
    // Empty until the first Write, so the first colour is written even when it equals the text's
    // own. From then on Read shows this value.
    std::optional<std::uint32_t> lastTextColour;
    // Tables and graphs: their colours live in the settings and the first display.
    TTableObjData* table = nullptr;
    TTableSettings savedTableSettings;
    TTableDisplay savedTableDisplay;

    // Needs a table with at least one display. PrepareTable leaves table null otherwise, so a test
    // of table is enough before calling this.
    TTableDisplay& Display() const { return *table->Displays.front(); }
    // Sets a table target's colour keywords, or its line or fill kind keywords, on the first
    // display, as a script would.
    void SetTableTarget(std::int32_t target, bool colour, std::int64_t value) const {
        // Valid for the targets from TargetWall to TargetFace2 alone; any other number would index
        // outside the rows.
        const TTableKeywords& k = kTableKeywords[target - TargetWall];
        for (const char* keyword : colour ? k.colour : k.type)
            if (keyword) table->SetProperty(keyword, 0, std::to_string(value), false);
    }
    void MarkTable() const {
        table->Save(false);
        table->MarkChanged(nullptr, false);
        MarkChanged(part);
    }
    void PrepareTable();

    void Offer(std::int32_t target) {
        // Several steps of the constructor can offer the same target, and a double entry would
        // give two buttons for it.
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
    }
    bool Offers(std::int32_t target) const {
        return std::find(targets.begin(), targets.end(), target) != targets.end();
    }
    void MarkChanged(TObj* p) const {
        if (p) TObj::SetDirtyFlags(*p, 0x73);
    }
    TPenObjData* Pen() const { return DataOf<TPenObjData>(pen.part); }
    TPaintObjData* Bucket() const { return DataOf<TPaintObjData>(bucket.part); }
    // The figure is drawn with its pen and bucket, so a change to the child has to mark the parent
    // drawing as well.
    void MarkFigure(TObj* child) const {
        MarkChanged(child);
        if (child && child->Parent && child->Parent->Kind == KindDraw) MarkChanged(child->Parent);
    }
    // White stands in when there is no board or no file header, and Read shows white as
    // transparent.
    std::uint32_t Background() const {
        return board && board->PFile ? board->PFile->Header.BackgroundColor() & 0xFFFFFF : 0xFFFFFF;
    }
    void SetBackground(std::uint32_t colour) const {
        if (!board || !board->PFile) return;
        board->PFile->Header.SetBackgroundColor(colour & 0xFFFFFF);
        MarkChanged(board);
    }
    void PrepareFigure();
    void PrepareStyle(TStyleChild& style, std::int32_t kind, const char* name, TObj* effective);
    void SaveStyle(TStyleChild& style) const;
    void RestoreStyle(TStyleChild& style) const;
    void SetMouseMode();
};

// style.part must be set. The pen colour is kept with its alpha byte, which Write may alter.
void TColorPartEdit::State::SaveStyle(TStyleChild& style) const {
    style.local = style.part->Local;
    style.alpha = style.part->Alpha;
    if (auto* p = DataOf<TPenObjData>(style.part)) {
        style.colour1 = p->Color;
        style.colour2 = p->BackColor;
        style.mode = p->PenType;
    } else if (auto* b = DataOf<TPaintObjData>(style.part)) {
        style.colour1 = b->Color1;
        style.colour2 = b->Color2;
        style.mode = b->FillMode;
    }
}

// Clears style.part on both ways out, so a second call finds nothing to do.
void TColorPartEdit::State::RestoreStyle(TStyleChild& style) const {
    if (!style.part) return;
    if (style.made) {
        // Taken off the figure on every page, without an undo entry of its own.
        style.part->RemoveFromParent(-3, nullptr);
        MarkChanged(part);
        style.part = nullptr;
        return;
    }
    // The values are set before Save and the marking, so that both work on the restored state.
    style.part->Local = style.local;
    style.part->SetAlpha(style.alpha);
    if (auto* p = DataOf<TPenObjData>(style.part)) {
        p->Color = style.colour1;
        p->BackColor = style.colour2;
        p->PenType = static_cast<std::uint8_t>(style.mode);
        p->Save();
    } else if (auto* b = DataOf<TPaintObjData>(style.part)) {
        b->Color1 = style.colour1;
        b->Color2 = style.colour2;
        b->FillMode = static_cast<std::int8_t>(style.mode);
        b->Save();
    }
    MarkFigure(style.part);
    style.part = nullptr;
}

// The figure's own pen or bucket child, made when missing (copying an inherited one), showing the
// effective values.
void TColorPartEdit::State::PrepareStyle(TStyleChild& style, std::int32_t kind, const char* name,
                                         TObj* effective) {
    style.part = FirstPlaced(*part, kind);
    if (!style.part) {
        // The new child belongs under the figure; nothing here deletes it, and Restore takes it
        // off again through its parent.
        style.part = new TObj(part, name, kind, 0x8000);
        style.part->Local = true;
        style.made = true;
        // A starting scale. A pen takes the scale of the inherited pen below when there is one; a
        // bucket keeps this.
        style.part->ScaleX = style.part->ScaleY = 0.09375;
        if (auto* p = DataOf<TPenObjData>(style.part)) {
            p->TipShape = 0;
            // Type 3 is the transparent pen. Without an inherited pen the new child therefore
            // draws nothing until a colour is written or "透明" is unticked.
            p->PenType = 3;
            p->Color = 0xFF000000u;
            if (auto* from = DataOf<TPenObjData>(effective)) {
                style.part->ScaleX = effective->ScaleX;
                style.part->ScaleY = effective->ScaleY;
                p->TipShape = from->TipShape;
                p->Color = from->Color;
                p->BackColor = from->BackColor;
            }
            p->Save();
        } else if (auto* b = DataOf<TPaintObjData>(style.part)) {
            b->FillMode = 3;
            b->Save();
        }
    }
    // Has to come before the inherited values are laid over the child. Otherwise Restore would
    // give an existing child the inherited colours in place of its own.
    SaveStyle(style);
    // An inherited style shows the values the figure draws with.
    if (effective && effective != style.part) {
        // Sets the fields without Save; the next Write or tick on the pen saves them together with
        // its change.
        if (auto* p = DataOf<TPenObjData>(style.part); p && DataOf<TPenObjData>(effective)) {
            const auto* from = DataOf<TPenObjData>(effective);
            p->PenType = from->PenType;
            p->Color = from->Color;
            p->BackColor = from->BackColor;
        }
        if (auto* b = DataOf<TPaintObjData>(style.part); b && DataOf<TPaintObjData>(effective)) {
            const auto* from = DataOf<TPaintObjData>(effective);
            b->FillMode = from->FillMode;
            b->Color1 = from->Color1;
            b->Color2 = from->Color2;
        }
    }
}

void TColorPartEdit::State::PrepareFigure() {
    auto* figure = DataOf<TDrawObjData>(part);
    if (!figure) return;
    // Both are looked up before PrepareStyle can add children, so they tell what the figure drew
    // with before the edit began.
    TObj* effectivePen = figure->FindPenChild();
    TObj* effectiveBucket = figure->FindPaintChild();
    PrepareStyle(pen, KindPen, "Pen", effectivePen);
    PrepareStyle(bucket, KindPaint, "Paint", effectiveBucket);
    Offer(TargetPen);
    Offer(TargetBucket);
    // The second colours are offered just where the pen or the bucket uses two.
    if (Pen() && Pen()->OnBackground) Offer(TargetPen2);
    if (Bucket() && Bucket()->TwoColor) Offer(TargetBucket2);
    current = TargetPen;
}

void TColorPartEdit::State::PrepareTable() {
    table = DataOf<TTableObjData>(part);
    // A table without a display has nothing to edit. With table set back to null, the other
    // methods skip their table branches.
    if (!table || table->Displays.empty()) {
        table = nullptr;
        return;
    }
    // Full copies, taken before any change, because a single keyword can touch either the settings
    // or the display.
    savedTableSettings = table->Settings;
    savedTableDisplay = Display();
    // What a display shows decides which of its colours mean anything.
    switch (Display().disptype) {
        case 0:
            for (const std::int32_t t : {TargetWall, TargetScale, TargetFace, TargetFace2, TargetText}) Offer(t);
            break;
        case 4:
            for (const std::int32_t t : {TargetWall, TargetLine, TargetLine2, TargetFace, TargetFace2}) Offer(t);
            break;
        case 7:
        case 8:
            // A child part already offers TargetPart, and Offer drops the repeat; for a part
            // without a parent this adds it.
            for (const std::int32_t t : {TargetPart, TargetWall, TargetFace, TargetFace2}) Offer(t);
            break;
        default:
            for (std::int32_t t = TargetWall; t <= TargetFace2; ++t) Offer(t);
            break;
    }
    // The wall is offered in each case above, so this choice is found in the list later.
    current = TargetWall;
}

void TColorPartEdit::State::SetMouseMode() {
    // Both "実行" and "透明": no mouse action; otherwise a click plays (recording parts) or the
    // part plays from page 1 (sound and MIDI), a mirrored part paging on a one-second beat.
    std::int32_t mode;
    // The result depends on both flags, so each tick that changes one of them calls this method
    // again.
    if (part->Settings.DispAnim() != 0 && part->Local) {
        mode = 0;
    } else if (part->Kind == KindRecording) {
        mode = 1;
    } else if (part->GetScaleX() >= 0) {
        mode = 3;
        // The times are rewritten when page 0 does not yet fit the mode. Times that fit already
        // stay as they are, even if this runs again. Restore puts back the saved PageTimes because
        // of these lines.
        if (part->GetPageTime(0) != -1) {
            part->SetPageTime(0, -1);
            part->SetPageTime(1, 200);
        }
    } else {
        mode = 1;
        if (part->GetPageTime(0) == -1) {
            part->SetPageTime(0, 1000);
            part->SetPageTime(1, 1000);
        }
    }
    // The mode takes the low four bits and the high four stay: 0x52 with mode 3 becomes 0x53.
    part->Settings.Bytes[5] = static_cast<std::uint8_t>((part->Settings.Bytes[5] & 0xF0) | mode);
}

// The plain values are noted first, because the steps after them can already change the part: a
// figure may get a new pen and bucket child, and a text a new frame record. Later steps override
// the current target of earlier ones.
TColorPartEdit::TColorPartEdit(TObj& part) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.part = &part;
    s.savedAlpha = part.Alpha;
    s.savedLocal = part.Local;
    s.savedClip = part.Clip;
    s.savedDispAnim = part.Settings.DispAnim();
    s.savedMouseMode = part.Settings.Bytes[5];
    s.savedPageTimes = part.PageTimes;
    // A part without a parent is the board. It has no target for the part itself and starts with
    // its page picture.
    s.Offer(part.Parent ? TargetPart : TargetPage);
    if (part.Kind == KindText) {
        s.text = DataOf<TTextObjData>(&part);
        if (s.text) {
            s.text->Save(nullptr);
            // Page 0 uses Page0Frame. Other pages use OtherPageFrame when it exists and fall back
            // to the record of page 0 otherwise.
            if (part.CurPage != 0 && s.text->OtherPageFrame) {
                s.record = s.text->OtherPageFrame.get();
            } else {
                if (!s.text->Page0Frame) {
                    s.text->Page0Frame = std::make_unique<TTextBkColorData>();
                    TTextObjData::InitBkColorData(*s.text->Page0Frame);
                    // Remembers that the record is ours: Restore drops it, and Confirm drops it
                    // too when it shows nothing.
                    s.madeRecord = true;
                }
                s.record = s.text->Page0Frame.get();
            }
            s.savedRecord = *s.record;
            for (std::int32_t t = TargetText; t <= TargetShadow; ++t) s.Offer(t);
            s.current = TargetText;
        }
    }
    if (part.Kind == KindSound || part.Kind == KindMidi || part.Kind == KindRecording) {
        s.current = part.Kind == KindSound  ? TargetSound
                    : part.Kind == KindMidi ? TargetMidi
                                            : TargetRecording;
        s.Offer(s.current);
    }
    if (part.Kind == KindDraw) s.PrepareFigure();
    if (part.Kind == KindTable) s.PrepareTable();
    // Pictures come after the kinds above, so an image target replaces a current target set there.
    if ((DrawingToolsOn && part.IsImageLike()) || part.Kind == KindWmf) {
        const bool pages =
            IsImageKind(part.Kind) && part.Parent && part.PageCount() >= 2 && part.PageCount() <= 5;
        s.imageTargets = true;
        if (part.Kind == KindWmf) {
            s.Offer(TargetIllustration);
            s.current = TargetIllustration;
        } else if (pages) {
            // The targets for single pages reach from page 0 to page 4, which is why longer parts
            // get one target for the current page instead.
            for (std::int32_t page = 0; page < part.PageCount(); ++page) s.Offer(TargetPage0 + page);
            s.current = TargetPage0 + part.CurPage;
        } else {
            if (part.Parent) s.Offer(TargetPage);
            s.current = TargetPage;
        }
        s.images.TakePart(part, pages);
    }
    if (DrawingToolsOn && part.IsImageLike() && part.Parent) {
        if (!part.Children.empty()) {
            s.Offer(TargetChildren);
            // Has to run before ChildrenAverage below, which works on the children taken here.
            s.images.TakeChildren(part);
        }
    }
    if (s.Offers(TargetPart) || s.Offers(TargetChildren)) {
        // The same average is both the colour shown at first and the fixed starting point for all
        // later recolouring.
        s.partColour = s.savedPartColour = TColorPartImages::AveragePartColour(part);
        s.childrenColour = s.savedChildrenColour = s.images.ChildrenAverage();
    }
    // The board opens on its background, whatever was chosen above.
    if (!part.Parent && DrawingToolsOn) {
        s.board = &part;
        s.savedBackground = s.Background();
        s.Offer(TargetBackground);
        s.current = TargetBackground;
    }
    std::sort(s.targets.begin(), s.targets.end());
    // The list index of the current target; a target not offered falls back to the first or second.
    const auto at = std::find(s.targets.begin(), s.targets.end(), s.current);
    // The index is looked up after the sort, since sorting moves the entries. It must go on
    // matching current, as the dialog marks its button by it.
    if (at != s.targets.end()) {
        s.index = static_cast<std::int32_t>(at - s.targets.begin());
    } else {
        // With two or more entries the second is taken, so a list that holds just the part itself
        // gives index 0.
        s.index = s.targets.size() < 2 ? 0 : 1;
        s.current = s.targets.empty() ? TargetNone : s.targets[static_cast<std::size_t>(s.index)];
    }
}

// Defined here because State must be complete to be deleted. It neither confirms nor restores: an
// edit dropped midway leaves the part as last changed.
TColorPartEdit::~TColorPartEdit() = default;

TObj& TColorPartEdit::Part() const { return *s_->part; }
const std::vector<std::int32_t>& TColorPartEdit::Targets() const { return s_->targets; }
std::int32_t TColorPartEdit::Current() const { return s_->current; }
std::int32_t TColorPartEdit::CurrentIndex() const { return s_->index; }

// The name is shown for a child part alone. For the children target the current page is added,
// because that page is the one the transparency is stated for.
std::string TColorPartEdit::Caption() const {
    const State& s = *s_;
    std::string caption = "色 - ";
    if (s.part->Parent) caption += s.part->Name;
    if (s.index >= 0 && static_cast<std::size_t>(s.index) < s.targets.size()) {
        caption += " ";
        caption += ColorTargetName(s.current);
        if (s.current == TargetChildren)
            caption += " (" + std::to_string(s.part->CurPage) + "ページの透明度)";
    }
    return caption;
}

// Builds the whole view afresh from the part's data and changes nothing. The captions depend on
// the group of the target, the colour and ticks on the target itself, and the second box is
// settled last for the groups that share a rule.
TColorTargetView TColorPartEdit::Read() {
    State& s = *s_;
    TColorPartEdit& self = *this;
    (void)self;
    TColorTargetView v;
    const std::int32_t t = s.current;
    v.transparentHint = "対象の色設定や描画を透明にします。";
    if (IsSettingsTarget(t)) {
        v.secondCaption = "実行";
        v.secondHint = kRunHint;
    } else if (IsFigureTarget(t)) {
        v.secondCaption = "継承";
        v.secondHint = kInheritHint;
    } else {
        v.secondCaption = "一色";
        v.secondHint = IsTableTarget(t) ? kSeriesColourHint : kOneColourHint;
    }
    // Matches the test in RemoveBackgroundColour; the two have to change together.
    v.backgroundButtonEnabled = t == TargetPage || (t >= TargetPage0 && t <= TargetLast);
    const TTextBkColorData* r = s.record;
    switch (t) {
        case TargetPart:
            v.colour = s.partColour;
            v.transparentTicked = s.part->Local;
            v.transparentHint = kLocalHint;
            break;
        case TargetChildren:
            v.colour = s.childrenColour;
            v.transparentEnabled = false;
            break;
        case TargetBackground:
            v.colour = s.Background();
            // There is no separate flag for a transparent background: white itself counts as one.
            v.transparentTicked = v.colour == 0xFFFFFF;
            v.transparentHint = "背景画像を透明に戻します。";
            break;
        case TargetSound:
        case TargetMidi:
        case TargetRecording:
            v.colour = 0;
            v.transparentTicked = s.part->Local;
            v.transparentHint = kLocalHint;
            v.secondEnabled = true;
            v.secondTicked = s.part->Settings.DispAnim() != 0;
            break;
        case TargetText:
            // A table keeps its font colour in the settings. For a text, the colour written last
            // goes before the font colour asked from the data.
            v.colour = s.table ? s.table->Settings.fontcolor & 0xFFFFFF
                               : s.lastTextColour.value_or(
                                     s.text ? static_cast<std::uint32_t>(s.text->GetFontColor()) & 0xFFFFFF : 0);
            v.transparentTicked = s.part->Local;
            v.transparentHint = kLocalHint;
            break;
        case TargetFrame:
            v.colour = static_cast<std::uint32_t>(WithoutAlpha(r->FrameColor1));
            // A frame shows when its type, its line size and its alpha are all non-zero, so the
            // box is ticked as soon as one of them is missing. record is set whenever the frame
            // targets are offered.
            v.transparentTicked = !(r->FrameType && r->FrameLineSize && HasAlpha(r->FrameColor1));
            break;
        case TargetFrame2:
            v.colour = static_cast<std::uint32_t>(WithoutAlpha(r->FrameColor2));
            // The second colour is in use from frame type 2 on, so type 1 counts as transparent
            // here.
            v.transparentTicked = !(r->FrameType > 1 && r->FrameLineSize && HasAlpha(r->FrameColor2));
            break;
        case TargetTextBack:
            v.colour = static_cast<std::uint32_t>(WithoutAlpha(r->BkColor));
            // The low 16 bits hold the kind of background, and 1 is the plain colour; the upper
            // bits are left out of the test.
            v.transparentTicked = !((r->BkType & 0xFFFF) == 1 && HasAlpha(r->BkColor));
            break;
        case TargetShadow:
            v.colour = static_cast<std::uint32_t>(WithoutAlpha(r->ShadowColor));
            v.transparentTicked = !(r->ShadowLength && HasAlpha(r->ShadowColor));
            break;
        case TargetPen:
        case TargetPen2:
            if (TPenObjData* pen = s.Pen()) {
                v.colour = (t == TargetPen ? pen->Color : pen->BackColor) & 0xFFFFFF;
                v.transparentTicked = pen->PenType == 3;
                // The box stands for inheriting, which is the opposite of the child's Local flag.
                v.secondTicked = !s.pen.part->Local;
            }
            v.secondEnabled = true;
            v.transparentHint =
                t == TargetPen
                    ? "ペンを透明にします。線の部分が透明になります。継承中は、継承の方が優先されます。"
                    : "ペンを明にします。線の部分が透明になります。継承中は、継承の方が優先されます。";
            break;
        case TargetBucket:
        case TargetBucket2:
            if (TPaintObjData* bucket = s.Bucket()) {
                v.colour = (t == TargetBucket ? bucket->Color1 : bucket->Color2) & 0xFFFFFF;
                v.transparentTicked = bucket->FillMode == 3;
                v.secondTicked = !s.bucket.part->Local;
            }
            v.secondEnabled = true;
            v.transparentHint =
                t == TargetBucket
                    ? "バケツを透明にします塗りの部分が透明になります。継承中は、継承の方が優先されます。"
                    : "バケツを透明にします。塗りの部分が透明になります。継承中は、継承の方が優先されます。";
            break;
        default:
            if (IsTableTarget(t)) {
                if (!s.table) break;
                const TTableDisplay& d = s.Display();
                const TTableSettings& settings = s.table->Settings;
                // Both arrays follow the target numbers from TargetWall on, like kTableKeywords,
                // and must keep that order. The scale covers three lines and is shown by the
                // horizontal one.
                const std::uint32_t colours[] = {d.wallcolor1, settings.hlinecolor, d.linecolors,
                                                 d.linecolore, d.imgcolors,         d.imgcolore};
                const std::uint8_t types[] = {d.walltype, settings.hlinetype, d.linetype,
                                              d.linetype, d.imgtype,          d.imgtype};
                v.colour = colours[t - TargetWall] & 0xFFFFFF;
                v.transparentTicked = types[t - TargetWall] == 0;
            } else if (IsPageTarget(t)) {
                v.colour = s.images.FollowingAverage();
                // The board cannot be made transparent, so the box works for child parts alone.
                v.transparentEnabled = s.part->Parent != nullptr;
                v.transparentTicked = s.part->Local;
                v.transparentHint = kLocalHint;
            } else {
                v.colour = 0;
                v.transparentTicked = s.part->Local && !s.part->Clip;
                v.transparentHint = kLocalHint;
            }
            break;
    }
    // The second box for the image targets shows the one-colour choice; other targets have none.
    if (t == TargetPart || t == TargetChildren || IsPageTarget(t)) {
        v.secondEnabled = true;
        v.secondTicked = s.oneColour;
    } else if (IsTableTarget(t) && s.table) {
        // A plain table, a pie (4) and a display of type 5 do not colour by series.
        const std::int32_t type = s.Display().disptype;
        v.secondEnabled = type != 0 && type != 4 && type != 5;
        // The field counts the other way: 0 means that the box is ticked.
        v.secondTicked = s.Display().changecolor1 == 0;
    } else if (!IsSettingsTarget(t) && !IsFigureTarget(t)) {
        v.secondEnabled = false;
        v.secondTicked = true;
    }
    return v;
}

// Makes the colour visible as well as storing it: a frame, shadow, pen or bucket that is switched
// off is switched on by choosing its first colour. The ticks in TickTransparent are the way to
// hide it again.
void TColorPartEdit::Write(std::uint32_t colour) {
    State& s = *s_;
    colour &= 0xFFFFFF;
    const std::int32_t t = s.current;
    TTextBkColorData* r = s.record;
    switch (t) {
        case TargetPart:
            s.partColour = colour;
            // Starts from the saved average on each call, so dragging through many colours does
            // not pile up changes. Confirm recolours the other pages.
            if (s.images.Part()) s.images.RecolorPage(s.savedPartColour, colour, s.oneColour, -1);
            s.childrenColour = colour;
            s.images.RecolorChildren(s.savedChildrenColour, colour, s.oneColour);
            break;
        case TargetChildren:
            s.childrenColour = colour;
            s.images.RecolorChildren(s.savedChildrenColour, colour, s.oneColour);
            break;
        case TargetBackground:
            s.SetBackground(colour);
            break;
        case TargetText:
            if (s.table) {
                // An equal colour is skipped and saves the table a needless Save and marking.
                if ((s.table->Settings.fontcolor & 0xFFFFFF) != colour) {
                    s.table->Settings.fontcolor = colour;
                    s.MarkTable();
                }
            } else if (s.text && s.lastTextColour != colour) {
                // An empty optional differs from any colour, so the first call goes through.
                s.lastTextColour = colour;
                s.text->SetTextColor(static_cast<std::int32_t>(colour), nullptr);
                s.MarkChanged(s.part);
            }
            break;
        case TargetFrame:
            r->FrameColor1 = OpaqueWith(r->FrameColor1, colour);
            // A colour with type 0 or line size 0 would stay unseen, so both get a visible value;
            // values that are already set are kept.
            if (r->FrameType == 0) r->FrameType = 1;
            if (r->FrameLineSize == 0) r->FrameLineSize = 3;
            s.MarkChanged(s.part);
            break;
        case TargetFrame2:
            r->FrameColor2 = OpaqueWith(r->FrameColor2, colour);
            // The second frame colour needs at least type 2, and higher types are left alone.
            if (r->FrameType < 2) r->FrameType = 2;
            if (r->FrameLineSize == 0) r->FrameLineSize = 3;
            s.MarkChanged(s.part);
            break;
        case TargetTextBack:
            r->BkColor = OpaqueWith(r->BkColor, colour);
            // Changes the kind in the low 16 bits and keeps the upper ones, which Confirm reads
            // separately.
            if ((r->BkType & 0xFFFF) != 1) r->BkType = (r->BkType & ~0xFFFF) | 1;
            s.MarkChanged(s.part);
            break;
        case TargetShadow:
            r->ShadowColor = OpaqueWith(r->ShadowColor, colour);
            if (r->ShadowLength == 0) r->ShadowLength = 5;
            s.MarkChanged(s.part);
            break;
        case TargetPen:
        case TargetPen2:
            if (TPenObjData* pen = s.Pen()) {
                if (t == TargetPen) {
                    // The pen colour carries an alpha byte. It is kept, and the next line makes it
                    // opaque if it is 0, as the line would not show otherwise.
                    pen->Color = (pen->Color & 0xFF000000u) | colour;
                    if ((pen->Color >> 24) == 0) pen->Color |= 0xFF000000u;
                    // A colour of its own ends the inheriting, so Read shows "継承" unticked
                    // afterwards.
                    s.pen.part->Local = true;
                    // A chosen colour shows: a transparent pen draws again.
                    if (pen->PenType == 3) pen->PenType = 0;
                } else {
                    // The second colour leaves Local and the pen type as they are.
                    pen->BackColor = colour;
                }
                pen->Save();
                s.MarkFigure(s.pen.part);
            }
            break;
        case TargetBucket:
        case TargetBucket2:
            if (TPaintObjData* bucket = s.Bucket()) {
                if (t == TargetBucket) {
                    // Unlike the pen's, this colour is stored without an alpha byte.
                    bucket->Color1 = colour;
                    s.bucket.part->Local = true;
                    if (bucket->FillMode == 3) bucket->FillMode = 0;
                } else {
                    bucket->Color2 = colour;
                }
                bucket->Save();
                s.MarkFigure(s.bucket.part);
            }
            break;
        default:
            if (IsTableTarget(t) && s.table) {
                s.SetTableTarget(t, true, colour);
                // The scale's lines go to the settings alone: the displays keep their pictures.
                if (t != TargetScale) s.MarkTable();
            } else if (IsPageTarget(t)) {
                s.images.RecolorToward(colour, s.oneColour);
            }
            break;
    }
}

// Hiding keeps the colour bits and clears what makes them show, so that unticking can bring the
// colour back. Each case must clear or set the fields that Read tests for the same target, or the
// box would jump back.
void TColorPartEdit::TickTransparent(bool ticked) {
    State& s = *s_;
    const std::int32_t t = s.current;
    TTextBkColorData* r = s.record;
    switch (t) {
        case TargetBackground:
            // Unticking does nothing here: the background stays white until a colour is written.
            if (ticked) s.SetBackground(0xFFFFFF);
            break;
        case TargetSound:
        case TargetMidi:
        case TargetRecording:
            s.part->Local = ticked;
            // The mouse mode is worked out from Local and DispAnim, so it has to follow the change
            // of Local.
            s.SetMouseMode();
            s.MarkChanged(s.part);
            break;
        case TargetFrame:
            if (ticked) {
                // 0xFF336699 becomes 0x00336699 with type 0; unticking sets type 1 and makes the
                // colour 0xFF336699 again.
                r->FrameColor1 = WithoutAlpha(r->FrameColor1);
                r->FrameType = 0;
            } else {
                if (r->FrameType == 0) r->FrameType = 1;
                if (r->FrameLineSize == 0) r->FrameLineSize = 3;
                r->FrameColor1 = OpaqueWith(0, static_cast<std::uint32_t>(r->FrameColor1));
            }
            s.MarkChanged(s.part);
            break;
        case TargetFrame2:
            if (ticked) {
                r->FrameColor2 = WithoutAlpha(r->FrameColor2);
                // Goes back to type 1 and not to 0, so that the first frame colour goes on
                // showing.
                r->FrameType = 1;
            } else {
                if (r->FrameType < 2) r->FrameType = 2;
                if (r->FrameLineSize == 0) r->FrameLineSize = 3;
                r->FrameColor2 = OpaqueWith(0, static_cast<std::uint32_t>(r->FrameColor2));
            }
            s.MarkChanged(s.part);
            break;
        case TargetTextBack:
            if (ticked) {
                r->BkColor = WithoutAlpha(r->BkColor);
                r->BkType &= ~0xFFFF;
            } else {
                r->BkType = (r->BkType & ~0xFFFF) | 1;
                r->BkColor = OpaqueWith(0, static_cast<std::uint32_t>(r->BkColor));
            }
            s.MarkChanged(s.part);
            break;
        case TargetShadow:
            if (ticked) {
                r->ShadowColor = WithoutAlpha(r->ShadowColor);
                r->ShadowLength = 0;
            } else {
                // The length was set to 0 by ticking, so unticking starts again from 5.
                if (r->ShadowLength == 0) r->ShadowLength = 5;
                r->ShadowColor = OpaqueWith(0, static_cast<std::uint32_t>(r->ShadowColor));
            }
            s.MarkChanged(s.part);
            break;
        case TargetPen:
        case TargetPen2:
        case TargetBucket:
        case TargetBucket2: {
            // Enough to tell the two apart, because the case labels admit just the four figure
            // targets and the pen numbers come first.
            const bool isPen = t <= TargetPen2;
            TStyleChild& style = isPen ? s.pen : s.bucket;
            if (!style.part) break;
            if (isPen) {
                TPenObjData* pen = s.Pen();
                if (ticked) {
                    pen->PenType = 3;
                } else if (pen->PenType == 3) {
                    // 0 is the fallback. If the figure draws with another pen than this child,
                    // that pen's type and colours replace it, so a transparent inherited pen stays
                    // transparent.
                    pen->PenType = 0;
                    auto* figure = DataOf<TDrawObjData>(style.part->Parent);
                    TObj* effective = figure ? figure->FindPenChild() : nullptr;
                    if (auto* from = DataOf<TPenObjData>(effective); from && effective != style.part) {
                        pen->PenType = from->PenType;
                        pen->Color = from->Color;
                        pen->BackColor = from->BackColor;
                    }
                }
                pen->Save();
            } else {
                TPaintObjData* bucket = s.Bucket();
                if (ticked) {
                    bucket->FillMode = 3;
                } else if (bucket->FillMode == 3) {
                    // The same for the bucket: 0 first, then the mode and colours of the bucket
                    // that the figure really draws with.
                    bucket->FillMode = 0;
                    auto* figure = DataOf<TDrawObjData>(style.part->Parent);
                    TObj* effective = figure ? figure->FindPaintChild() : nullptr;
                    if (auto* from = DataOf<TPaintObjData>(effective); from && effective != style.part) {
                        bucket->FillMode = from->FillMode;
                        bucket->Color1 = from->Color1;
                        bucket->Color2 = from->Color2;
                    }
                }
                bucket->Save();
            }
            s.MarkFigure(style.part);
            break;
        }
        default:
            if (IsTableTarget(t)) {
                // Ticked gives type 0, unticked gives type 1, and Read takes 0 as transparent.
                if (s.table) s.SetTableTarget(t, false, !ticked);
                break;
            }
            if (IsPageTarget(t)) {
                // A page target changes Local alone. The others also clear Clip on ticking;
                // unticking does not set Clip again, but Restore does.
                s.part->Local = ticked;
            } else if (ticked) {
                s.part->Local = true;
                s.part->Clip = false;
            } else {
                s.part->Local = false;
            }
            s.MarkChanged(s.part);
            break;
    }
}

// The box has a different meaning for each group of targets: run at start, inherit, colour by
// series, or one colour for all pixels. The branches follow the captions that Read gives.
void TColorPartEdit::TickSecond(bool ticked) {
    State& s = *s_;
    const std::int32_t t = s.current;
    if (IsSettingsTarget(t)) {
        s.part->Settings.DispAnim() = ticked ? 1 : 0;
        s.SetMouseMode();
        s.MarkChanged(s.part);
    } else if (IsFigureTarget(t)) {
        TStyleChild& style = t <= TargetPen2 ? s.pen : s.bucket;
        if (style.part) {
            // Ticked means inheriting, so Local becomes false; the child and its own colours stay
            // in place.
            style.part->Local = !ticked;
            s.MarkFigure(style.part);
        }
    } else if (IsTableTarget(t)) {
        if (s.table) {
            s.Display().changecolor1 = ticked ? 0 : 1;
            s.MarkTable();
        }
    } else {
        // Must be set before Write, which passes it on to the recolouring.
        s.oneColour = ticked;
        // The picture is recoloured again in the new way.
        Write(Read().colour);
    }
}

// An index outside the list or the current one is ignored, so the page and the averages are left
// alone.
void TColorPartEdit::SwitchTo(std::int32_t listIndex) {
    State& s = *s_;
    if (listIndex < 0 || static_cast<std::size_t>(listIndex) >= s.targets.size() || listIndex == s.index)
        return;
    s.index = listIndex;
    s.current = s.targets[static_cast<std::size_t>(listIndex)];
    const std::int32_t t = s.current;
    // A single-page target turns the part to its page, and the images have to follow to that page
    // before the next Write recolours them.
    if (t >= TargetPage0 && t <= TargetLast && t - TargetPage0 != s.part->CurPage) {
        s.part->SetPagePos(t - TargetPage0);
        s.images.UsePage(t - TargetPage0);
    }
    // Edits made under another target may have changed the pictures, so the shown average is
    // measured again. The saved averages stay, as recolouring starts from them.
    if (t == TargetPart) s.partColour = TColorPartImages::AveragePartColour(*s.part);
    if (t == TargetChildren) s.childrenColour = s.images.ChildrenAverage();
}

// The second pen and bucket colours have no alpha of their own here and answer with the alpha of
// the part.
std::int32_t TColorPartEdit::Transparency() {
    State& s = *s_;
    const std::int32_t t = s.current;
    if (IsPageTarget(t)) return s.images.ImageAlpha();
    if (t == TargetChildren) return s.images.ChildrenAlpha();
    if (t == TargetPen && s.pen.part) return s.pen.part->Alpha;
    if (t == TargetBucket && s.bucket.part) return s.bucket.part->Alpha;
    return s.part->Alpha;
}

// Follows the same choice of target as Transparency, so a value set here is read back from the
// same place. Pictures are touched only when the value differs.
void TColorPartEdit::SetTransparency(std::int32_t value) {
    State& s = *s_;
    value = std::clamp(value, 0, 255);
    const std::int32_t t = s.current;
    if (IsPageTarget(t)) {
        if (value != s.images.ImageAlpha()) s.images.SetOpacity(value);
    } else if (t == TargetChildren) {
        if (value != s.images.ChildrenAlpha()) s.images.SetChildrenAlpha(value);
    } else if (t == TargetPen && s.pen.part) {
        s.pen.part->SetAlpha(value);
        s.MarkFigure(s.pen.part);
    } else if (t == TargetBucket && s.bucket.part) {
        s.bucket.part->SetAlpha(value);
        s.MarkFigure(s.bucket.part);
    } else {
        s.part->SetAlpha(value);
    }
}

void TColorPartEdit::RemoveBackgroundColour() {
    State& s = *s_;
    const std::int32_t t = s.current;
    if (t != TargetPage && !(t >= TargetPage0 && t <= TargetLast)) return;
    // The background belongs to the file of the root part; a part without a root is its own.
    // Without a file the colour removed is white.
    const TObj* root = s.part->Root ? s.part->Root : s.part;
    const std::uint32_t background =
        root->PFile ? root->PFile->Header.BackgroundColor() & 0xFFFFFF : 0xFFFFFF;
    s.images.RemoveColour(background);
}

// Copies a child part once; later calls keep the first copy. The board gets none, since Confirm
// reports it through its picture.
void TColorPartEdit::TakeUndoCopy() {
    State& s = *s_;
    if (s.part->Parent && !s.undoCopy) s.undoCopy = std::make_unique<TObj>(nullptr, *s.part, false, -1);
}

// Settles what the live edit left open: the other pages, the children and a needless frame record.
// It then lets go of the saved state and sends a single undo step. Read and Write need the record
// for the frame targets, so neither may be called for them afterwards.
void TColorPartEdit::Confirm() {
    State& s = *s_;
    if (s.confirmed) return;
    s.confirmed = true;
    TObj& part = *s.part;
    std::unique_ptr<TImg> boardReference;
    if (!part.Parent && IsImageKind(part.Kind) && s.images.Part())
        boardReference = TColorPartImages::Load(part, -1);
    if (part.Kind == KindWmf) {
        // An illustration that was recoloured becomes an image part with that picture.
        if (std::unique_ptr<TImg> image = TColorPartImages::Load(part, -1)) {
            // The picture is loaded before the change of kind and handed to the new kind's data,
            // which may be missing and is tested for that reason.
            part.ChangeKind(KindImage, nullptr);
            if (part.KindData) {
                part.KindData->SetPageImage(-1, *image, nullptr);
                part.KindData->KeepCurrentPageOnly();
            }
        }
    }
    // Depends on the target that is current at this moment: the other pages follow only when the
    // edit ends on the part itself.
    if (s.current == TargetPart && IsImageKind(part.Kind) && s.images.Part()) {
        for (std::int32_t page = 0; page < part.PageCount(); ++page) {
            // The current page was already recoloured by Write, and a second pass would shift its
            // colours again.
            if (page == part.CurPage) continue;
            std::unique_ptr<TImg> image = TColorPartImages::Load(part, page);
            if (!image) continue;
            // The pixels are read from an unchanged copy while the result is written into the
            // image.
            const TImg source(*image);
            if (RecolorPixels(source, *image, s.savedPartColour, s.partColour, s.oneColour))
                TColorPartImages::Store(part, *image, page);
        }
    }
    if (s.images.HasChildren())
        s.images.ConfirmChildren(s.savedChildrenColour, s.childrenColour, s.oneColour);
    if (s.text && s.record && s.madeRecord) {
        // A record made for the edit that shows nothing is not kept.
        const TTextBkColorData& r = *s.record;
        // Tests the shadow, the frame, a plain background, a named background and the top byte of
        // BkType in turn. The cast to unsigned keeps the shift from copying the sign: 0xFF000000
        // gives 255 and does not count as showing.
        const bool shows =
            (r.ShadowLength && HasAlpha(r.ShadowColor)) ||
            (r.FrameType && r.FrameLineSize && (HasAlpha(r.FrameColor1) || HasAlpha(r.FrameColor2))) ||
            ((r.BkType & 0xFFFF) == 1 && HasAlpha(r.BkColor)) ||
            ((r.BkType & 0xFFFF) > 1 && !r.BkName.empty()) ||
            (static_cast<std::uint32_t>(r.BkType) >> 24) < 255;
        // Leaves record pointing at freed memory until it is set to null below, so nothing may use
        // it in between. The drop comes before Save, so that the saved text is without the record.
        if (!shows) s.text->Page0Frame.reset();
    }
    if (s.text) s.text->Save(nullptr);
    // Nothing goes back any more.
    s.images.Forget();
    s.text = nullptr;
    s.record = nullptr;
    s.table = nullptr;
    // Resetting the whole struct also clears made, so a child added for the edit now stays with
    // the figure.
    s.pen = {};
    s.bucket = {};
    s.board = nullptr;
    if (part.Parent) {
        // The copy is lent for this call and is null when TakeUndoCopy was not called; it is freed
        // at the end of the method.
        ChangeHub().NotifyObjReplaced(s.undoCopy.get(), &part, -1, nullptr);
        ChangeHub().EndUndoStep();
    } else if (boardReference) {
        std::unique_ptr<TImg> now = TColorPartImages::Load(part, -1);
        // The sizes are compared first, because std::equal reads as many pixels from the second
        // buffer as from the first. The 64-bit product keeps width times height from overflowing.
        const bool same =
            now && now->Width == boardReference->Width && now->Height == boardReference->Height &&
            std::equal(now->Pixels.get(), now->Pixels.get() + std::int64_t{now->Width} * now->Height,
                       boardReference->Pixels.get());
        if (now && !same) {
            ChangeHub().NotifyObjImageChanged(part, *now, part.CurPage, nullptr, boardReference.get());
            ChangeHub().EndUndoStep();
        }
    }
    s.undoCopy.reset();
}

// Does nothing to the part once the edit is over, so it can be called after Confirm without harm
// to the result; it then just frees the undo copy.
void TColorPartEdit::Restore() {
    State& s = *s_;
    TObj& part = *s.part;
    if (!s.confirmed) {
        if (s.text) {
            // The saved values go in before a record made for the edit is dropped, while the
            // pointer still holds. Reload comes after both and so sees the final state.
            if (s.record) *s.record = s.savedRecord;
            if (s.madeRecord) s.text->Page0Frame.reset();
            s.text->Reload();
            s.MarkChanged(&part);
        }
        if (s.table) {
            // Settings and display are both put back before MarkTable, which saves and marks them
            // together.
            s.table->Settings = s.savedTableSettings;
            s.Display() = s.savedTableDisplay;
            s.MarkTable();
        }
        s.RestoreStyle(s.pen);
        s.RestoreStyle(s.bucket);
        s.images.Restore();
        if (s.board) s.SetBackground(s.savedBackground);
        // Only sound, MIDI and recording parts go through SetMouseMode, so other kinds keep these
        // fields untouched.
        if (IsSettingsTarget(s.current) || s.Offers(TargetSound) || s.Offers(TargetMidi) ||
            s.Offers(TargetRecording)) {
            part.Settings.DispAnim() = s.savedDispAnim;
            part.Settings.Bytes[5] = s.savedMouseMode;
            part.PageTimes = s.savedPageTimes;
        }
        // Comes after the images and children are back, and covers each kind of part, since
        // several targets change these three values.
        part.SetAlpha(s.savedAlpha);
        part.Local = s.savedLocal;
        part.Clip = s.savedClip;
        s.MarkChanged(&part);
        s.confirmed = true;
        s.text = nullptr;
        s.record = nullptr;
        s.table = nullptr;
        s.board = nullptr;
    }
    s.undoCopy.reset();
}

}  // namespace tallisk
