/*
 * Creates, copies, detaches and destroys parts, which form a tree where each parent owns its
 * children and shows them through placements on its pages. A placement holds only a bare pointer
 * to its child, so the child list and the placements have to be changed together. Copying builds
 * the children first, then their mutual links, the pages, the variables and finally the
 * connectors, because each step looks things up in what the earlier ones made. An adopted copy
 * joins its new parent when its contents are complete. Destruction tells the services first and
 * then takes the contents apart.
 */
#include "parts/Obj.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "container/PFile.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

TVarItem::TVarItem() = default;
TVarItem::TVarItem(std::string text, std::int32_t code) : Text(std::move(text)), Code(code) {}
TVarItem::~TVarItem() = default;
TVarItem::TVarItem(TVarItem&&) noexcept = default;
TVarItem& TVarItem::operator=(TVarItem&&) noexcept = default;

// Value is a plain view of Owned. Replacing the owned object destroys the former one, so pointers
// taken from Value earlier end their life here.
void TVarItem::SetOwned(std::unique_ptr<TValData> value) {
    Owned = std::move(value);
    Value = Owned.get();
}

void TObjSettings::Reset() {
    // The zero fill has to come first, as any default kept in these bytes would be lost if it ran
    // later.
    Bytes.fill(0);
    DragByte() = 4;
    AnimModeCode() = 1;
    AnimCount() = 1;
    SetDefaultPageTime(1000);
    SetTargetPage(-1);
    SetDefaultEffect(0x40000);
    SetGlideTarget(-1.0);
}

namespace parts_internal {

std::unique_ptr<TPFile> NewContainer(const std::string& path) {
    InstallPartTreeForContainers();
    // Callers must allow for null: a part without a container is still built.
    if (!FileM) return nullptr;
    return FileM->NewPFile(path);
}

// Bit 0x8000 selects the page the parent is showing. Negative pages such as -1 and -2 have that
// bit set as well, so they give CurPage, while 3 stays 3.
std::int32_t ResolveParentPage(const TObj& parent, std::int32_t page) {
    if (page & 0x8000) return parent.CurPage;
    return page;
}

}  // namespace parts_internal

using namespace parts_internal;

void TObj::InitDefaults() {
    // A new part is its own root until a constructor that knows the parent takes over the parent's
    // root.
    Root = this;
    InstallPartTreeForContainers();
}

TObj::TObj() {
    InitDefaults();
    PageList.emplace_back();
}

TObj::TObj(TObj* parent, const std::string& name, std::int32_t kind, std::int32_t page) {
    InitDefaults();
    Parent = parent;
    // The parent owns the part from this moment, so it must come from new and the caller must not
    // delete it.
    if (parent) parent->Children.emplace_back(this);
    Kind = static_cast<std::int8_t>(kind);
    // A bare part leaves with no name, placement, page or kind data, and supplying them is up to
    // the caller.
    if (kind == KindBare) {
        if (parent) Root = parent->Root;
        return;
    }
    const std::string valid = MakeValidPartName(name, false);
    if (parent) {
        Root = parent->Root;
        Name = MakeUniqueName(*this, valid);
        parent->SortChildren();
        AddPlacementOnParent(ResolveParentPage(*parent, page), 0, 0, 1.0, 1.0, 0, 255, 0);
    } else {
        // A part without a parent heads its own tree and therefore gets a container of its own.
        PFile = NewContainer("");
        if (PFile) PFile->Owner = this;
        Name = valid;
    }
    if (kind == KindSound || kind == KindMidi || kind == KindRecording) {
        Width = Height = 64;
        // These kinds have two pages, 0 and 1, and the second carries the text PLAY. Other kinds
        // start with one empty page.
        PageList.emplace_back();
        PageList.emplace_back();
        PageList[1].Text = "PLAY";
        if (kind == KindRecording) {
            SetPageTime(0, -1);
            SetPageTime(1, -1);
            // Only the low half of the byte is set; the high half, which decides whether a part is
            // pressed by numbers, is kept.
            Settings.MouseByte() = static_cast<std::uint8_t>((Settings.MouseByte() & 0xF0) | 1);
        } else {
            SetPageTime(0, -1);
            SetPageTime(1, 200);
        }
    } else {
        PageList.emplace_back();
    }
    PagePos = 0;
    CurPage = 0;
    // Comes last so that kind, size and pages are already in place.
    CreateKindData();
}

void TObj::AddPlacementOnParent(std::int32_t page, double x, double y, double sx, double sy, double angle,
                                std::int32_t alpha, double pagePos) {
    // Without a parent, or with a parent that has no pages yet, there is nowhere to put the part
    // and nothing happens.
    if (!Parent || Parent->PageList.empty()) return;
    // The page is the caller's to get right; a page that does not exist takes the shown one so
    // that the part is never left in the child list without a placement.
    if (page < 0 || page >= Parent->PageCount())
        page = std::clamp(Parent->CurPage, 0, Parent->PageCount() - 1);
    // By now the page is valid. With three pages and page 1 shown, a request for page 7 lands on
    // page 1; a shown page of -1 is raised to 0.
    auto placement = std::make_unique<TPlacement>();
    placement->Child = this;
    placement->Alpha = static_cast<std::int16_t>(alpha);
    placement->X = x;
    placement->Y = y;
    placement->ScaleX = sx;
    placement->ScaleY = sy;
    placement->Angle = angle;
    placement->PagePos = pagePos;
    // Appending puts the part on top of the page.
    Parent->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
}

// Copies a part with its whole subtree. With `adopt` the copy enters newParent's child list, which
// then owns it; without it the creator must take ownership. A page of -2 asks for a snapshot,
// which skips CopyKindData and compiling.
TObj::TObj(TObj* newParent, TObj& source, bool adopt, std::int32_t page) {
    InitDefaults();
    const bool snapshot = page == -2;
    Parent = newParent;
    Kind = source.Kind;
    OptionWord = source.OptionWord;
    StateWord = source.StateWord;
    Name = source.Name;
    if (adopt && newParent) Name = MakeUniqueName(*this, source.Name);
    Memo = source.Memo;
    Local = source.Local;
    Clip = source.Clip;
    Width = source.Width;
    Height = source.Height;
    Settings = source.Settings;
    X = source.X;
    Y = source.Y;
    Text = source.Text;
    DataList = source.DataList;
    Alpha = source.Alpha;
    ScaleX = source.ScaleX;
    ScaleY = source.ScaleY;
    Angle = source.Angle;
    PagePos = source.PagePos;
    Lock = source.Lock;
    // The fraction is dropped, so a page position of 2.7 shows page 2.
    CurPage = static_cast<std::int32_t>(PagePos);
    AnimWait = 0;
    if (newParent) {
        Root = newParent->Root;
    } else {
        PFile = NewContainer("");
        if (PFile) {
            PFile->Owner = this;
            if (adopt && source.Root && source.Root->PFile) PFile->Header = source.Root->PFile->Header;
        }
    }
    if (ChangeHub().Exists() && BoardRecording().RecordingBoard() &&
        Root == BoardRecording().RecordingBoard())
        source.LinkedCopy = this;
    PageTimes = source.PageTimes;
    PageEffects = source.PageEffects;

    std::unordered_map<const TObj*, std::size_t> childIndex;
    for (std::size_t i = 0; i < source.Children.size(); ++i) {
        TObj* child = source.Children[i].get();
        // Remembers where each source child stands, so that the placements copied below can be
        // pointed at the matching new child.
        childIndex[child] = i;
        // Children are copied without adopting: they keep their names, and this loop, not their
        // constructor, adds them to the list.
        auto copy = std::unique_ptr<TObj>(new TObj(this, *child, false, snapshot ? -2 : -1));
        Children.push_back(std::move(copy));
    }
    // Needs all children in place, since a link may lead to a sibling that comes later in the
    // list.
    RelinkChildConnectors(source);

    for (const TPageEntry& entry : source.PageList) {
        TPageEntry& mine = PageList.emplace_back();
        mine.Text = entry.Text;
        for (const auto& placement : entry.Placements) {
            auto found = childIndex.find(placement->Child);
            // A placement whose child is not in the source's child list has no counterpart and is
            // left out.
            if (found == childIndex.end()) continue;
            auto copy = std::make_unique<TPlacement>(*placement);
            copy->Child = Children[found->second].get();
            mine.Placements.push_back(std::move(copy));
        }
    }

    if (!snapshot) CopyKindData(source);
    CreateKindData();
    if (KindData && source.KindData) KindData->TakeOverFromCopy(*source.KindData, snapshot);
    ExprSource = source.ExprSource;
    CopyVariablesFrom(source);
    // Connectors bind by name, so the variables have to exist before them.
    CopyConnectorsFrom(source);

    if (adopt && newParent) {
        newParent->Children.emplace_back(this);
        newParent->SortChildren();
        const std::int32_t target = ResolveParentPage(*newParent, page);
        AddPlacementOnParent(target, X, Y, ScaleX, ScaleY, Angle, Alpha, PagePos);
        if (target == newParent->CurPage) newParent->SetPagePos(newParent->PagePos);
    }
    // Nested copies are made with adopt false and skip this block, so the tree is compiled once,
    // from its top, when everything is in place.
    if (adopt && !snapshot) {
        ProgServices().CompileTree(*this, false);
        ProgServices().RecompileReferrers(*this);
        ProgServices().CopyVariableValues(*this, source);
        UpdatePageConnectorPositions(*this, nullptr);
        SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    }
}

void TObj::CopyVariablesFrom(TObj& source) {
    const std::size_t pairs = source.VarList.size() / 2;
    for (std::size_t k = 0; k < pairs; ++k) {
        const TVarItem& name = source.VarList[2 * k];
        const TVarItem& qualifier = source.VarList[2 * k + 1];
        if (IsOwnPlainVariable(name.Code)) {
            // The name may be here already: a child copied earlier can have added it through the
            // parent-reference branch below. Skipping it avoids a second entry, but it also means
            // the order may differ from the source's list.
            if (FindOwnVariable(*this, name.Text) >= 0 || !qualifier.Value) continue;
            VarList.emplace_back(name.Text, name.Code);
            TVarItem& item = VarList.emplace_back(qualifier.Text);
            item.SetOwned(std::make_unique<TValData>(this, *qualifier.Value));
        } else if (IsParentReference(name.Code)) {
            // A variable the source takes from its parent is brought along when the new parent
            // lacks it, together with its value.
            TObj* oldParent = source.Parent;
            if (!Parent || !oldParent || oldParent->VarList.empty()) continue;
            if (ProgServices().UserSystemVariableId(name.Text, false) != 0) continue;
            const std::int32_t at = FindOwnVariable(*oldParent, name.Text);
            // If the copy stays under the same parent, the name is found there and nothing is
            // added. The references taken below therefore do not point into the list that grows.
            if (at < 0 || FindOwnVariable(*Parent, name.Text) >= 0) continue;
            const TVarItem& oldName = oldParent->VarList[static_cast<std::size_t>(at)];
            const TVarItem& oldQualifier = oldParent->VarList[static_cast<std::size_t>(at) + 1];
            if (!oldQualifier.Value) continue;
            Parent->VarList.emplace_back(oldName.Text, oldName.Code);
            TVarItem& item = Parent->VarList.emplace_back(oldQualifier.Text);
            item.SetOwned(std::make_unique<TValData>(Parent, *oldQualifier.Value));
        }
    }
}

void TObj::CopyConnectorsFrom(TObj& source) {
    if (!source.Connectors.empty()) {
        for (const auto& from : source.Connectors) {
            auto connector = std::make_unique<TConnector>();
            connector->RelX = from->RelX;
            connector->RelY = from->RelY;
            connector->Radius = from->Radius;
            connector->Kind = from->Kind;
            connector->Owner = this;
            // The stored scales, not the relative ones: the copy's parent may differ.
            PlaceConnector(*connector, X, Y, ScaleX, ScaleY, Angle);
            TConnector* raw = connector.get();
            // The connector must be in the list before it is bound, because SetVariableIndex asks
            // for its position there.
            Connectors.push_back(std::move(connector));
            // The index is valid only in the source's list, where the order can differ, so it is
            // turned into a name and looked up again.
            const std::int32_t index = from->VarIndex;
            if (index >= 0 && static_cast<std::size_t>(index) < source.VarList.size())
                raw->BindVariableByName(source.VarList[static_cast<std::size_t>(index)].Text);
        }
        return;
    }
    // A focus part without connectors may have them set aside in the main services. The copy is
    // then made from those, using the variable name saved with each.
    if (&source != SimMainServices().FocusPart()) return;
    for (const auto& saved : SimMainServices().SavedFocusConnectors()) {
        if (!saved.Connector) continue;
        auto connector = std::make_unique<TConnector>(*saved.Connector);
        connector->Owner = this;
        TConnector* raw = connector.get();
        Connectors.push_back(std::move(connector));
        raw->BindVariableByName(saved.VarName);
    }
}

// Rebuilds links among the copied children by position. If connector 1 of source child 0 is linked
// to connector 0 of source child 2, the same two positions are linked in the copy.
void TObj::RelinkChildConnectors(TObj& source) {
    if (source.Children.size() != Children.size()) return;
    std::unordered_map<const TObj*, std::size_t> index;
    for (std::size_t i = 0; i < source.Children.size(); ++i) index[source.Children[i].get()] = i;
    for (std::size_t i = 0; i < source.Children.size(); ++i) {
        TObj& from = *source.Children[i];
        TObj& to = *Children[i];
        for (std::size_t j = 0; j < from.Connectors.size() && j < to.Connectors.size(); ++j) {
            for (TConnector* linked : from.Connectors[j]->Links) {
                if (!linked || !linked->Owner) continue;
                auto k = index.find(linked->Owner);
                // Links that lead outside this set of children are not carried over.
                if (k == index.end()) continue;
                TObj& otherSource = *source.Children[k->second];
                TObj& otherCopy = *Children[k->second];
                for (std::size_t m = 0; m < otherSource.Connectors.size(); ++m) {
                    if (otherSource.Connectors[m].get() != linked) continue;
                    if (m < otherCopy.Connectors.size())
                        AddLink(*to.Connectors[j], otherCopy.Connectors[m].get());
                    break;
                }
            }
        }
    }
}

TObj::~TObj() { DestroyContents(); }

void TObj::DestroyContents() {
    // The services are told while the part is still whole, before any list is emptied.
    if (BoardRunning && ChangeHub().Exists()) ChangeHub().ForgetObj(*this);
    SimMainServices().ForgetObj(*this);
    CodeList.clear();
    CodeRecords.clear();
    StringConsts.clear();
    DataList.clear();
    while (!VarList.empty()) VarList.pop_back();
    PageIdList.reset();
    PageTimes.reset();
    PageEffects.reset();
    MessageList.clear();
    Connectors.clear();
    Referrers.clear();
    EquationList.clear();
    // Children go last to first; a child never touches its parent's lists on its way out.
    while (!Children.empty()) {
        // The child leaves the list before it is destroyed, so the list holds no half-destroyed
        // part, and its Parent is cleared so that it cannot reach back here.
        std::unique_ptr<TObj> child = std::move(Children.back());
        Children.pop_back();
        if (child) child->Parent = nullptr;
        child.reset();
    }
    DeleteKindData();
    PageList.clear();
    ReadLeftovers.reset();
    if (PFile) {
        // The container points back at this part, so that pointer is cleared before the container
        // is let go.
        PFile->Owner = nullptr;
        PFile.reset();
    }
    PlacementIndexCache.clear();
}

// Hands ownership to the caller, or returns null when `child` is not in the list. The child's own
// Parent and Root are left as they were.
std::unique_ptr<TObj> TObj::DetachChild(TObj* child) {
    // Placements go first, because they would otherwise keep pointing at a part the caller is free
    // to destroy.
    RemovePlacementsOf(child);
    for (auto it = Children.begin(); it != Children.end(); ++it) {
        if (it->get() != child) continue;
        std::unique_ptr<TObj> owned = std::move(*it);
        Children.erase(it);
        return owned;
    }
    return nullptr;
}

void TObj::RemovePlacementsOf(const TObj* child) {
    for (TPageEntry& page : PageList) {
        auto& list = page.Placements;
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->Child == child) {
                // Erasing gives the next position, so the iterator advances only in the other
                // branch. One child may be placed on several pages, and all its placements go.
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace tallisk
