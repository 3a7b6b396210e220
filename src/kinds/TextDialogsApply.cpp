/*
 * Commits the two text dialogs to a text part. Each function takes a detached snapshot first, then
 * changes the part's data and streams, has it saved or rendered, and last hands snapshot and part
 * to the change hub. A snapshot taken any later would already hold part of the change, and undo
 * could not bring back the old look.
 */
#include "kinds/TextDialogsApply.h"

#include <memory>

#include "container/VFile.h"
#include "imaging/Effect.h"
#include "kinds/KindStorage.h"
#include "kinds/TextBackgroundFile.h"
#include "kinds/TextBkColorEditRules.h"
#include "kinds/TextEdit.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// A null record means the page has no setting of its own. An existing record is overwritten in
// place, so its address stays the same.
void KeepOrDrop(std::unique_ptr<TTextBkColorData>& record, const TTextBkColorData& setting, bool inUse) {
    if (!inUse) {
        record.reset();
    } else if (record) {
        *record = setting;
    } else {
        record = std::make_unique<TTextBkColorData>(setting);
    }
}

// The part as it was before the dialog's change, for the undo history; a detached snapshot.
std::unique_ptr<TObj> Before(TObj& part) { return std::make_unique<TObj>(nullptr, part, false, -1); }

void Report(TObj& before, TObj& after) {
    TObj::SetDirtyFlags(after, after.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjReplaced(&before, &after, -1, nullptr);
}

}  // namespace

void ApplyFrameDialog(TObj& target, TObj* edited, const TTextBkColorData& page0,
                      const TTextBkColorData& otherPages, bool separatePages, bool nextPageOnClick) {
    TTextObjData* data = TextDataOf(&target);
    if (!data) return;
    std::unique_ptr<TObj> before = Before(target);
    KeepOrDrop(data->Page0Frame, page0, FrameRecordInUse(page0));
    KeepOrDrop(data->OtherPageFrame, otherPages, separatePages);
    if (edited) CopyBackgroundChildren(target, *edited);
    // With one page the other-pages frame would have no page to appear on.
    if (data->OtherPageFrame && target.PageCount() == 1) target.InsertPageCopy(0, "", -1);
    if (nextPageOnClick) {
        target.SetMouseMode(1, nullptr);
    } else if (target.GetMouseMode() == 1) {
        target.SetMouseMode(0, nullptr);
    }
    data->Save(nullptr);
    Report(*before, target);
}

void ApplyEffectDialog(TObj& target, TEffect& effect) {
    TTextObjData* data = TextDataOf(&target);
    if (!data || !target.Root || !target.Root->PFile) return;
    std::unique_ptr<TObj> before = Before(target);
    {
        // The inner block ends the stream's life before Render runs, and Clear keeps a shorter
        // effect from leaving the tail of a longer one.
        TVFile stream(target.Root->PFile.get(), KindFileName(target, "Effect"));
        stream.Clear();
        effect.Write(stream);
    }
    data->Render(nullptr);
    Report(*before, target);
}

}  // namespace tallisk
