#include "kinds/TextEdit.h"

#include <algorithm>

#include "common/Globals.h"
#include "container/VFile.h"
#include "kinds/EditorRules.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "platform/RichTextRtf.h"
#include "run/RunKeys.h"

namespace tallisk {

namespace {

// The look of a text typed into an empty editor.
platform::RichCharFormat EditorDefaultFormat() {
    platform::RichCharFormat format;
    format.Face = "ＭＳ ゴシック";
    format.Charset = 1;
    format.Colour = 0;
    format.Size = 50;
    return format;
}

// The part shows at its natural size (inside a scaled group it undoes the group's scale), upright
// and opaque.
void ResetPlacement(TObj& part) {
    const TObj* parent = part.Parent && part.Parent->Parent ? part.Parent : nullptr;
    const double sx = parent ? parent->GetScaleX() : 1, sy = parent ? parent->GetScaleY() : 1;
    part.SetScaleX(sx != 0 ? 1 / sx : 1);
    part.SetScaleY(sy != 0 ? 1 / sy : 1);
    part.SetAngle(0);
    part.SetAlpha(255);
}

}  // namespace

TTextEdit::TTextEdit() : scratch_(std::make_unique<TObj>(nullptr, "Text", KindText, 0)) {}

TTextEdit::~TTextEdit() = default;

TTextObjData* TextDataOf(TObj* part) {
    return part && part->Kind == KindText ? dynamic_cast<TTextObjData*>(part->KindData.get()) : nullptr;
}

TObj& TTextEdit::WorkingPart() {
    if (target_ && (defaults_ || (board_ && board_->ContainsPart(target_)))) return *target_;
    return *scratch_;
}

void TTextEdit::SetTarget(TObj* part) {
    if (part && part->Kind != KindText) part = nullptr;
    if (target_ && !defaults_ && !(board_ && board_->ContainsPart(target_))) {
        target_ = nullptr;
        undoCopy_.reset();
    }
    if (part == target_) {
        Resume();
        return;
    }
    TObj* old = target_;
    if (old) ReportEdit();
    target_ = part;
    if (!part && old) {
        // A text typed next takes the look of the part last edited.
        scratch_ = std::make_unique<TObj>(nullptr, *old, false, -1);
        scratch_->Text.clear();
        if (TTextObjData* data = TextDataOf(scratch_.get())) data->SetText(u"", 0, nullptr);
    }
    if (part) undoCopy_ = std::make_unique<TObj>(nullptr, *part, false, -1);
    finished_ = false;
    LoadFromTarget();
}

void TTextEdit::Resume() {
    if (!finished_) return;
    finished_ = false;
    if (target_ && !defaults_) undoCopy_ = std::make_unique<TObj>(nullptr, *target_, false, -1);
}

bool TTextEdit::ForgetPart(const TObj& part) {
    bool forgot = false;
    // A board that goes (another one opened) takes with it the place where typed text lands.
    if (board_ && part.ContainsPart(board_)) {
        board_ = nullptr;
        forgot = true;
    }
    if (target_ && !defaults_ && part.ContainsPart(target_)) {
        target_ = nullptr;
        undoCopy_.reset();
        forgot = true;
    }
    return forgot;
}

void TTextEdit::ReportEdit() {
    if (!target_ || !undoCopy_ || defaults_) return;
    // A target that left the board has nothing to report: the part the record would name is gone.
    if (!board_ || !board_->ContainsPart(target_)) {
        target_ = nullptr;
        undoCopy_.reset();
        return;
    }
    ChangeHub().NotifyObjReplaced(undoCopy_.get(), target_, -1, nullptr);
    undoCopy_.reset();
}

void TTextEdit::LoadFromTarget() {
    if (loading_) return;
    TObj& part = WorkingPart();
    notYetLoaded_ = false;
    loading_ = true;
    TTextObjData* data = TextDataOf(&part);
    doc_.Clear();
    if (data && !data->Rtf.empty() && platform::LoadRtf(data->Rtf, doc_)) {
        if (part.Text.empty() && doc_.LineCount() > 0) doc_.Delete(0, doc_.LineLength(0));
    } else {
        doc_.SetDefaultFormat(EditorDefaultFormat());
        doc_.Clear();
    }
    loading_ = false;
}

bool TTextEdit::Change() {
    if (loading_) return false;
    Resume();
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data) return changePending_ = true;
    const bool notYetLoaded = notYetLoaded_;
    data->TakeFromRichEdit(&doc_, false, nullptr);
    if (!notYetLoaded) {
        const std::string old = part.Text;
        part.Text = platform::Utf16ToUtf8(doc_.Text());
        // Fires event 10 and reports the text change to the hub for the recorders and the peers.
        if (!defaults_) part.SetTextFrom(nullptr, &old);
        if (!part.Text.empty() && !target_) MakeNewPart();
    }
    changePending_ = true;
    return true;
}

// Typing on an empty spot of the board: the first character makes the part, with the look of the
// part last edited, and later keys edit it.
void TTextEdit::MakeNewPart() {
    if (!board_) return;
    auto* part = new TObj(board_, *scratch_, true, -1);  // the board owns its children
    double x = 0, y = 0;
    if (placer_) placer_(*board_, x, y);
    part->SetX(x);
    part->SetY(-y);
    target_ = part;
    SimMainServices().SelectRunObject(part);
    ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
}

void TTextEdit::Calculate() {
    if (!target_ || !board_ || !board_->ContainsPart(target_)) return;
    SimMainServices().SelectRunObject(target_);
    RunTextToTable().TextPartToTable(*target_);
}

const TTextObjData* TTextEdit::WorkingData() { return TextDataOf(&WorkingPart()); }

void TTextEdit::SetVertical(bool on) {
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data) return;
    data->Vertical = on;
    if (!data->AutoSize) part.SetSize(part.Height, part.Width, nullptr);
    changePending_ = true;
}

void TTextEdit::SetAutoSize(bool on) {
    TTextObjData* data = TextDataOf(&WorkingPart());
    if (!data) return;
    data->AutoSize = on;
    changePending_ = true;
}

void TTextEdit::SetGray(bool on) {
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data) return;
    data->Gray = on;
    TObj::SetDirtyFlags(part, part.DirtyFlags | 0x10);
}

bool TTextEdit::SetLineSpacing(std::int32_t pixels) {
    TTextObjData* data = TextDataOf(&WorkingPart());
    if (!data || loading_ || data->LineSpace == pixels) return false;
    data->SetLineSpacing(pixels, nullptr);
    return true;
}

bool TTextEdit::SetCharSpacing(std::int32_t pixels) {
    TTextObjData* data = TextDataOf(&WorkingPart());
    if (!data || loading_ || data->CharSpace == pixels) return false;
    data->SetCharSpacing(pixels, nullptr);
    return true;
}

void TTextEdit::ClearLook() {
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data) return;
    if (part.Root && part.Root->PFile) {
        TVFile effect(part.Root->PFile.get(), KindFileName(part, "Effect"));
        effect.Clear();
    }
    data->ClearFrames();
    data->Render(nullptr);
    ResetPlacement(part);
    while (part.PageCount() > 1) part.DeletePage(1, nullptr);
}

TObj* TTextEdit::ModelPart() {
    if (defaults_ || !model_) return nullptr;
    TObj* model = model_();
    return model && model != &WorkingPart() && TextDataOf(model) ? model : nullptr;
}

void TTextEdit::TakeModelLook(TObj& model) {
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data || !part.Root || !part.Root->PFile || !model.Root || !model.Root->PFile) return;
    data->ClearFrames();
    for (const char* suffix : {"0", "Effect"}) {
        TVFile from(model.Root->PFile.get(), KindFileName(model, suffix));
        TVFile to(part.Root->PFile.get(), KindFileName(part, suffix));
        from.CopyTo(to);
        if (suffix[0] == '0') data->Reload();
    }
    data->Render(nullptr);
    part.Local = false;
    part.Clip = false;
    TObj::SetLockFlag(part, false);
    ResetPlacement(part);
    while (part.PageCount() > std::max(model.PageCount(), 1)) part.DeletePage(1, nullptr);
    LoadFromTarget();
}

void TTextEdit::BakeScale() {
    TObj& part = WorkingPart();
    TTextObjData* data = TextDataOf(&part);
    if (!data) return;
    const double angle = part.Angle;
    part.SetAngle(0);
    data->BakeScale(nullptr);
    part.SetAngle(angle);
    LoadFromTarget();
}

void TTextEdit::ApplyToPart() {
    TObj& part = WorkingPart();
    changePending_ = false;
    TTextObjData* data = TextDataOf(&part);
    if (!data) return;
    const IntRect measured = data->MeasureText(0);
    IntRect size;
    if (TextPartResizeRect(data->AutoSize, measured, part.Width, part.Height, size))
        part.FitSizeToRect(size.left, size.top, size.right, size.bottom, nullptr);
    data->MarkChanged(nullptr);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    data->Save(nullptr);
}

void TTextEdit::Finish() {
    if (changePending_ || (defaults_ && target_)) ApplyToPart();  // which saves the text record
    ReportEdit();
    TObj* target = target_;
    // Only a text part goes: a calculation may just have turned the target into a table, whose
    // text is empty.
    if (target && BoardRunning && target->Kind == KindText && IsBlankText(target->Text) && target->Parent &&
        board_ && target->Root == board_->Root) {
        target_ = nullptr;
        target->RemoveFromParent(-1, nullptr);  // recorded for undo; the part is gone afterwards
        return;
    }
    // The edit is reported: the part as it is now is what the next edit, on this part or on
    // another, starts from (Resume), however it is moved or turned in between.
    undoCopy_.reset();
    finished_ = true;
}

}  // namespace tallisk
