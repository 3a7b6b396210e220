// The part's place in the tree: leaving it, being replaced, names, order and paths.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"
#include "platform/Codec.h"

namespace tallisk {

namespace parts_internal {

namespace {

// Forwards calls from the container layer to the part they concern. The pointers may be null: a
// path then comes back empty, a page count as -1, and the other calls do nothing.
class PartTreeForContainers final : public TPFileOwnerServices {
public:
    std::string GetPath(TObj* part) override { return part ? part->GetPath() : std::string(); }
    int PageCount(TObj* owner) override { return owner ? owner->PageCount() : -1; }
    void ReleaseSoundDataDeep(TObj* part) override {
        if (part) part->ReleaseSoundDataDeep();
    }
    void FlushImageEditsDeep(TObj* owner) override {
        if (owner) owner->FlushImageEditsDeep();
    }
    void ReopenKindFiles(TObj* part) override {
        if (part) part->ReopenKindFiles();
    }
};

}  // namespace

void InstallPartTreeForContainers() {
    // Both objects are function-local statics, so the address handed over stays valid after this
    // call returns. The flag makes repeated calls harmless: only the first one registers the
    // services.
    static PartTreeForContainers services;
    static bool installed = false;
    if (!installed) {
        InstallPFileOwnerServices(&services);
        installed = true;
    }
}

// VarList is read in pairs, with the name at the even index, so the result is the index of the
// name entry, or -1 when there is no match. An unpaired last entry is not examined, and entries
// whose scope is not 1 are passed over even if the name fits.
std::int32_t FindOwnVariable(const TObj& part, const std::string& name) {
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const TVarItem& item = part.VarList[i];
        if (VarScope(item.Code) == 1 && EqualsIgnoringCase(item.Text, name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Turns a connector's relative position into an absolute one: scale first, then rotate, then shift
// by the part's position with y negated. The angle is in radians. With x=10, y=20, a scaled offset
// of (5, 0) and a quarter turn, the result is (10, -25).
void PlaceConnector(TConnector& connector, double x, double y, double sx, double sy, double angle) {
    const double rx = sx * connector.RelX;
    const double ry = sy * connector.RelY;
    // Without rotation the general formula reduces to these two sums (cosine 1, sine 0), so the
    // trigonometry is skipped.
    if (angle == 0) {
        connector.AbsX = x + rx;
        connector.AbsY = -y + ry;
        return;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    connector.AbsX = x + rx * c + ry * s;
    connector.AbsY = -y - rx * s + ry * c;
}

// Links one way only; a caller that wants both ends to know each other has to call it for each. A
// null target and a link already present are ignored, so Links holds no duplicates through this
// path.
void AddLink(TConnector& connector, TConnector* to) {
    if (!to) return;
    if (std::find(connector.Links.begin(), connector.Links.end(), to) == connector.Links.end())
        connector.Links.push_back(to);
}

}  // namespace parts_internal

using namespace parts_internal;

namespace {

// The number a name ends in, for MakeUniqueName: the value of its trailing digits (leading zeros
// and all), 0 without any or above 9999.
std::int32_t NameNumber(const std::string& name) {
    // The bound matches the table of 10000 flags in MakeUniqueName, which uses the result as an
    // index without a further check.
    constexpr std::int32_t kLargest = 9999;
    // Trailing spaces and tabs are stepped over first, so "Part 12 " still yields 12.
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\t')) --end;
    std::size_t begin = end;
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
    std::int32_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        value = value * 10 + (name[i] - '0');
        // Leaving the loop as soon as the limit is passed also keeps a long run of digits from
        // overflowing the 32-bit value.
        if (value > kLargest) return 0;
    }
    return value;
}

// Case folding for the child order: ASCII, Latin-1 and full-width Latin letters.
char16_t FoldCase(char16_t c) {
    // 0xD7 is the multiplication sign in the middle of the Latin-1 capitals; adding 0x20 would
    // turn it into the division sign.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
    return c;
}

// Compares folded code units one by one, and a name that is a prefix of the other comes first.
// Digits have no numeric meaning here, so "Part10" sorts before "Part2". Names that differ only in
// case count as equal, which leaves their order to the stable sort.
bool NameBefore(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

// Cleans the wanted name and, if a child of the same parent already has exactly that name, looks
// for the lowest free number behind its base. With siblings "Box" and "Box3" and "Box3" wanted,
// slots 0 and 3 are in use, so the result is "Box1". The comparison is case-sensitive and includes
// the part itself if it is already among the children.
std::string TObj::MakeUniqueName(TObj& part, const std::string& wanted) {
    const std::string n = MakeValidPartName(wanted, false);
    TObj* parent = part.Parent;
    if (!parent || parent->Children.empty()) return n;
    auto taken = [&](const std::string& name) {
        for (const auto& child : parent->Children) {
            if (child->Name == name) return true;
        }
        return false;
    };
    if (!taken(n)) return n;
    const std::string base = StripTrailingDigits(n);
    const std::int32_t number = NameNumber(n);
    std::vector<bool> used(10000, false);
    std::int32_t highest = -1;
    for (const auto& child : parent->Children) {
        if (StripTrailingDigits(child->Name) != base) continue;
        const std::int32_t v = NameNumber(child->Name);
        // Slot 0 stands for the bare base name. Names numbered above 9999 land there as well,
        // because NameNumber gives 0 for them.
        used[static_cast<std::size_t>(v)] = true;
        highest = std::max(highest, v);
    }
    if (!used[static_cast<std::size_t>(number)]) return n;
    for (std::int32_t i = 0; i < 10000; ++i) {
        if (!used[static_cast<std::size_t>(i)]) return i == 0 ? base : base + std::to_string(i);
    }
    // Every number up to 9999 is in use; names with larger numbers were not counted, so go on
    // until a name is really free.
    for (std::int64_t i = highest + 2;; ++i) {
        std::string candidate = base + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

// Counts the part itself too, so a part without children gives 1.
std::int32_t TObj::CountSubtree() const {
    std::int32_t count = 1;
    for (const auto& child : Children) count += child->CountSubtree();
    return count;
}

// Position of the part in a walk that visits each parent before its children, with the root at 0.
// If the root has a child A with two children of its own, followed by B, then B gets 1 + 3 = 4.
// The result depends on the current order of the children, so sorting or renaming can change it.
std::int32_t TObj::GetTreeIndex() const {
    std::int32_t index = 0;
    for (const TObj* part = this; part->Parent; part = part->Parent) {
        // This one stands for the parent, which precedes its children in the walk; the siblings
        // before the part add their whole subtrees.
        index += 1;
        for (const auto& sibling : part->Parent->Children) {
            if (sibling.get() == part) break;
            index += sibling->CountSubtree();
        }
    }
    return index;
}

void TObj::SortChildren() {
    if (Children.size() < 2) return;
    std::vector<std::pair<std::u16string, std::unique_ptr<TObj>>> keyed;
    keyed.reserve(Children.size());
    // Each name is converted once and not again per comparison. The moves leave empty pointers in
    // Children until the last loop puts the parts back, so nothing may walk the children in
    // between. The parts themselves do not move in memory, and raw pointers to them stay valid.
    for (auto& child : Children) keyed.emplace_back(platform::Utf8ToUtf16(child->Name), std::move(child));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i) Children[i] = std::move(keyed[i].second);
}

void TObj::SortChildrenDeep() {
    SortChildren();
    for (const auto& child : Children) child->SortChildrenDeep();
}

// Looks for a placement on a page other than the given one. Passing -1 excludes no page, so a
// placement anywhere then counts.
bool TObj::HasOtherPlacement(std::int32_t page) const {
    if (!Parent) return false;
    for (std::size_t i = 0; i < Parent->PageList.size(); ++i) {
        if (static_cast<std::int32_t>(i) == page) continue;
        for (const auto& placement : Parent->PageList[i].Placements) {
            if (placement->Child == this) return true;
        }
    }
    return false;
}

// Takes the part off one page, or out of the tree altogether. A page of -1 removes it completely,
// -2 means the parent's current page, and -3 removes it completely without the replacement notice,
// as ReplaceWithCopy needs because it sends its own. After a complete removal the caller must
// treat the part as gone.
void TObj::RemoveFromParent(std::int32_t page, TObj* sender) {
    // Both are read before anything changes, because the selection may be cleared below and is put
    // back at the end when the removal concerned a page that is not showing.
    TObj* focus = SimMainServices().FocusPart();
    TObj* temporary = BoardToolServices().TemporaryPart();
    if (focus == this) SimMainServices().SelectRunObject(nullptr);
    // A part without a parent belongs to whoever made it; it cannot destroy itself here.
    if (!Parent) return;
    TObj* parent = Parent;
    const std::int32_t argument = page;
    if (page == -2) page = parent->CurPage;
    if (page == -3) page = -1;
    if (Kind == KindSound && parent->Kind == KindRecording) page = -1;
    if (IsUserSender(sender)) BoardRecording().RequestSegmentCut(*this, 1);
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    // Taking a part off the last page it stands on becomes a complete removal, so it does not stay
    // behind as a child without a placement.
    if (page != -1 && !HasOtherPlacement(page)) page = -1;
    PageListServices().OnObjChanged(*this, page);
    if (page == -1 || page == parent->CurPage) SimMainServices().DeactivateObjectTree(*this);

    if (page == -1) {
        UnlinkConnectors(*this, sender);
        if (argument != -3) ChangeHub().NotifyObjReplaced(this, nullptr, argument, sender);
        ChangeHub().DetachFromUndoHistory(*this);
        MainWindowServices().ForgetPart(this, nullptr, -1, sender);
        // Ownership passes from the parent to this local pointer, which keeps the part alive
        // through the cleanup calls that still use it. The unlinking and the notices above run
        // while it is still in the tree.
        std::unique_ptr<TObj> self = parent->DetachChild(this);
        ProgServices().ClearObjectMessages(*this, true);
        ProgServices().UnlinkVariableReferencesDeep(*this);
        ProgServices().DetachObjectTree(*this);
        ProgServices().ClearForeignVariableEntries(*this);
        ReopenKindFiles();
        if (Root && Root->PFile) Root->PFile->DeleteObjectFiles(this, true);
        // The part keeps its parent pointer until it is destroyed.
        if (self) SimMainServices().DeferObjectDelete(std::move(self), sender);
        return;
    }

    // The undo record has to be made while the placement still exists; the change notice follows
    // once it is erased.
    ChangeHub().RecordParentChildUndo(*this, sender);
    MainWindowServices().ForgetPart(this, nullptr, page, sender);
    auto& list = parent->PageList[static_cast<std::size_t>(page)].Placements;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->Child == this) {
            // Erasing invalidates the iterator, so the loop must stop here.
            list.erase(it);
            break;
        }
    }
    ChangeHub().NotifyParentChildChanged(*this, sender);
    if (page != parent->CurPage) {
        // The saved parts may have left the tree meanwhile, so each is looked up under the root
        // before it is selected again.
        if (focus && Root->ContainsPart(focus)) SimMainServices().SelectRunObject(focus);
        if (temporary && Root->ContainsPart(temporary)) BoardToolServices().SetTemporaryPart(temporary);
    }
}

// Puts a copy of source in this part's place, keeping its name and placements, and with keepLook
// also its position, angle, alpha and flags. Returns the part that now stands there; callers must
// go on with that pointer, since this part may be destroyed on the way. Without a parent, or when
// source is this part, nothing happens and this is returned.
TObj* TObj::ReplaceWithCopy(TObj& source, bool keepLook, TObj* sender) {
    if (!Parent || &source == this) return this;
    TObj* parent = Parent;
    if (BoardRunning && (Settings.RunFlags() & 0x10)) SimMainServices().DeactivateObjectTree(*this);
    if (IsUserSender(sender)) BoardRecording().RequestSegmentCut(*this, 1);
    const std::string oldName = Name;
    // A parentless copy of the old state, needed because the closing notice has to describe a part
    // that may no longer exist by then. It is freed on return.
    std::unique_ptr<TObj> snapshot(new TObj(nullptr, *this, true, -1));
    const bool lock = Lock, local = Local, clip = Clip;
    const double x = X, y = Y, angle = Angle;
    const std::int32_t alpha = Alpha;
    const std::uint8_t dragByte = Settings.DragByte();
    std::int32_t lowest = -1;
    for (std::size_t i = 0; i < parent->PageList.size() && lowest < 0; ++i) {
        for (const auto& placement : parent->PageList[i].Placements) {
            if (placement->Child == this) {
                lowest = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    // The copy is created on the lowest page where this part stands, or with -1 if it stands on
    // none.
    TObj* made = new TObj(parent, source, true, lowest);
    const std::int32_t madePage = ResolveParentPage(*parent, lowest);
    TPlacement* madePlacement = nullptr;
    if (madePage >= 0 && madePage < parent->PageCount()) {
        for (const auto& placement : parent->PageList[static_cast<std::size_t>(madePage)].Placements) {
            if (placement->Child == made) madePlacement = placement.get();
        }
    }
    // The two parts trade placements, so the copy inherits the old positions page by page. If this
    // part stood on pages 1 and 3 and the copy was created on page 1, the copy ends up with both
    // old placements and this part with the copy's fresh one.
    for (TPageEntry& page : parent->PageList) {
        for (const auto& placement : page.Placements) {
            if (placement->Child == this) placement->Child = made;
        }
    }
    // This must come after the loop above, which would otherwise hand the placement straight back
    // to the copy.
    if (madePlacement) madePlacement->Child = this;
    ChangeHub().ForgetObj(*this);
    // From here on this part may be gone.
    RemoveFromParent(-3, sender);

    // The rename waits until the old part has been removed; before that its name would count as
    // taken and the copy would get a number.
    if (made->Name != oldName) made->Rename(oldName, false);
    ProgServices().CompileTree(*made, false);
    ProgServices().RecompileReferrers(*made);
    if (TObj* root = made->Root; root && !root->MessageList.empty()) {
        std::vector<TObj*> seen;
        // Going by index and reading the size each time tolerates a message list that changes
        // while parts compile. The seen list makes sure each part is compiled once.
        for (std::size_t i = 0; i < root->MessageList.size(); ++i) {
            TObj* part = root->MessageList[i].Part;
            if (!part || std::find(seen.begin(), seen.end(), part) != seen.end()) continue;
            seen.push_back(part);
            ProgServices().CompileObject(*part, false);
        }
    }
    if (keepLook) {
        SetLockFlag(*made, lock);
        made->Local = local;
        made->Clip = clip;
        made->SetX(x);
        made->SetY(y);
        made->ApplyScaleX(true, nullptr);
        made->ApplyScaleY(true, nullptr);
        made->Settings.DragByte() = dragByte;
        made->SetAngle(angle);
        made->SetAlpha(alpha);
    }
    if (made->Root && made->Root->ShowsAtPagePos(made, made->Root->CurPage)) {
        const double own = made->PagePos;
        if (TPlacement* q = made->FindPlacement(parent->CurPage); q && q->PagePos != own) {
            // ChangePagePos returns early if the position is unchanged. Storing the placement's
            // value first makes the move back to the copy's own position a real change: with own 2
            // and placement 0, it goes from 0 to 2 and updates the placement.
            made->PagePos = q->PagePos;
            made->ChangePagePos(nullptr, -1, own);
        }
    }
    ChangeHub().NotifyObjReplaced(snapshot.get(), made, -1, sender);
    return made;
}

// Returns 0 when the name is set or already the same, and -1 when cleaning leaves no name. With
// keepExact the name is taken as given, without the validity and uniqueness checks.
std::int32_t TObj::Rename(const std::string& newName, bool keepExact) {
    if (newName == Name) return 0;
    std::string name = newName;
    if (!keepExact) {
        name = MakeUniqueName(*this, newName);
        if (name.empty()) return -1;
    }
    // Both paths are worked out before Name changes, because the files still have to be found
    // under the old one.
    const std::string oldPath = GetPath();
    const std::string newPath = Parent ? Parent->GetPath() + "/" + name : name;
    if (Root && Root->PFile) Root->PFile->RenameObjectFiles(oldPath, newPath);
    Name = name;
    ReopenKindFiles();
    if (Parent) Parent->SortChildren();
    // A leading asterisk takes the part out of the running programs: its messages and references
    // are dropped and it is not compiled. Any other name has it compiled and the references to it
    // resolved again.
    if (!Name.empty() && Name[0] == '*') {
        ProgServices().ClearObjectMessages(*this, true);
        ProgServices().UnlinkVariableReferences(*this);
        ProgServices().DetachObjectTree(*this);
    } else {
        ProgServices().CompileTree(*this, false);
        ProgServices().ResolveReferencesTo(*this);
        ProgServices().RecompileReferrers(*this);
    }
    FireEvent(*this, 13);
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    return 0;
}

// Brings the linked copy under targetParent up to date, or makes one. Recordings and executables
// in camera mode get a new copy each time.
void TObj::SyncLinkedCopy(TObj* targetParent) {
    if (!targetParent) return;
    if (Kind == KindRecording && Settings.DispAnim()) return;
    const bool alwaysNew = Kind == KindRecording || (Kind == KindExe && KindData && KindData->InCameraMode());
    // A link counts only if both sides point at each other. If the partner has since been linked
    // elsewhere, it is left alone and a new pair is formed.
    if (alwaysNew || !LinkedCopy || LinkedCopy->LinkedCopy != this) {
        TObj* copy = new TObj(targetParent, *this, true, -1);
        LinkedCopy = copy;
        copy->LinkedCopy = this;
        return;
    }
    TObj& copy = *LinkedCopy;
    if (!copy.FindPlacement(targetParent->CurPage) && copy.Parent == targetParent) {
        copy.AddPlacementOnParent(targetParent->CurPage, X, Y, GetScaleX(), GetScaleY(), Angle, Alpha,
                                  PagePos);
    }
    copy.SetAlpha(Alpha);
    copy.SetX(X);
    copy.SetY(Y);
    copy.SetScaleX(GetScaleX());
    copy.SetScaleY(GetScaleY());
    copy.SetAngle(Angle);
    copy.SetPagePos(PagePos);
    copy.ApplyX(false, &copy);
    copy.ApplyY(false, &copy);
    copy.ApplyScaleX(false, &copy);
    copy.ApplyScaleY(false, &copy);
}

// Clears only this side of each link in the subtree, so the next SyncLinkedCopy on any of these
// parts makes a new copy.
void TObj::ClearLinkedCopiesDeep() {
    LinkedCopy = nullptr;
    for (const auto& child : Children) child->ClearLinkedCopiesDeep();
}

}  // namespace tallisk
