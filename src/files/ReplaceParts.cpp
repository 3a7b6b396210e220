#include "files/ReplaceParts.h"

#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/SimMain.h"

namespace tallisk {

TObj* ReplacePart(const TAddOrReplaceRequest& request, TObj& source, TObj& target) {
    if (!target.Parent || &source == &target) return nullptr;
    SimMainServices().DeactivateObjectTree(target);
    TObj* replacement = target.ReplaceWithCopy(source, true, nullptr);
    if (!replacement || replacement == &target) return nullptr;
    TObj::UpdateConnectorPositions(*replacement, nullptr);
    // Its own box is no limit: the replacement shrinks to what it shows.
    if (request.BackgroundFlags != 0) RemovePartBackground(*replacement, request.BackgroundFlags, false);
    RefreshPartForRun(*replacement);
    return replacement;
}

void RenameAfterText(TObj& source, TObj& target) {
    std::string name = platform::Utf16ToUtf8(source.GetFirstTextLine());
    if (name.empty()) name = source.Name;
    target.Rename(name, false);
}

void ToggleLocal(TObj& part) {
    ChangeHub().RecordObjInfoUndo(part, nullptr);
    part.Local = !part.Local;
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjInfoChanged(part, nullptr);
}

}  // namespace tallisk
