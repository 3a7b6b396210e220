#include "kinds/KindStorage.h"

#include "container/File.h"
#include "container/VFile.h"
#include "parts/Obj.h"

namespace tallisk {

std::string KindFileName(const TObj& part, std::string_view suffix) {
    std::string name = part.GetPath();
    name += '!';
    name += suffix;
    return name;
}

bool WriteRecordThroughScratch(TObj& part, std::string_view suffix, const std::function<void(TVFile&)>& write) {
    TObj* root = part.Root;
    if (!root || !root->PFile || !FileM || !FileM->ScratchPFile()) return false;
    const std::string name = KindFileName(part, suffix);
    TVFile scratch(FileM->ScratchPFile(), name);
    scratch.Clear();
    write(scratch);
    TVFile stored(root->PFile.get(), name);
    if (!scratch.SameContent(stored)) scratch.CopyTo(stored);
    scratch.Clear();
    return true;
}

}  // namespace tallisk
