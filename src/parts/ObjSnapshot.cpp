// Snapshots of one part's own settings, emptying a part in place, and the kind data file names.
#include <cmath>

#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/ObjRecord.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// The fixed block of the part record as the tree writer fills it, handlers into this tree counted.
void EncodeSnapshotBlock(const TObj& part, std::uint8_t* fixed) {
    // A target in this tree that has no serial id yet (negative) is not counted either.
    std::int32_t handlers = 0;
    for (const THandler& handler : part.Referrers) {
        if (handler.Target && handler.Target->Root == part.Root && handler.Target->SerialId >= 0) ++handlers;
    }
    EncodeFixedBlock(part, handlers, fixed);
}

// Settings bytes that belong to the running part and are never taken from a snapshot.
bool IsRunTimeSettingsByte(int i) {
    // Taken from a snapshot are therefore bytes 1 to 8, 12, 13, 16 to 23 and 28 to 31.
    return i == 0 || (i >= 9 && i <= 11) || i == 14 || i == 15 || (i >= 24 && i <= 27) || i >= 32;
}

}  // namespace

// ReadHeader reads these fields back in exactly this order, so both must change together. The page
// count is not written on its own: the reader takes it from offset 72 of the fixed block.
void TObj::WriteHeader(TVFile& file) {
    if (std::isnan(PagePos)) PagePos = 0;
    file.WriteString(Name);
    file.WriteString(Memo);
    std::uint8_t fixed[kFixedBlockSize];
    EncodeSnapshotBlock(*this, fixed);
    file.WriteBytes(fixed, kFixedBlockSize);
    file.WriteString(Text);
    file.WriteString(ExprSource);
    // Keeps the low six bits and sets the top two, so 0x05 becomes 0xC5, in the live part as well
    // as in the file.
    Settings.DragByte() = static_cast<std::uint8_t>((Settings.DragByte() & 0x3F) | 0xC0);
    file.WriteBytes(Settings.Bytes.data(), TObjSettings::Size);
    // Twelve bytes per page. A page list that is missing or shorter than the page count falls back
    // to the part's default.
    for (std::int32_t p = 0; p < PageCount(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        file.WriteInt(GetPageId(p));
        file.WriteInt(PageTimes && i < PageTimes->size() ? (*PageTimes)[i] : Settings.DefaultPageTime());
        file.WriteInt(PageEffects && i < PageEffects->size() ? (*PageEffects)[i] : Settings.DefaultEffect());
    }
}

// Everything is read into locals first, so input that ends early returns false with the part
// untouched. A snapshot of a part with another name returns true and changes nothing. Text is read
// only to get past it and is not applied.
bool TObj::ReadHeader(TVFile& file) {
    RecordInput in(file);
    std::string name, memo;
    std::uint8_t fixed[kFixedBlockSize];
    if (!in.String(name) || !in.String(memo) || !in.Bytes(fixed, kFixedBlockSize)) return false;
    if (name != Name) return true;

    std::string text, script;
    std::uint8_t settings[TObjSettings::Size];
    if (!in.String(text) || !in.String(script) || !in.Bytes(settings, TObjSettings::Size)) return false;
    const std::int32_t storedPages = GetI32(fixed + 72);
    // A page takes 12 bytes, so 30 bytes left allow at most 2 pages; this bounds the allocation
    // below by the data really there.
    if (storedPages < 0 || storedPages > in.Left() / 12) return false;
    struct PageWords {
        std::int32_t id, time, effect;
    };
    std::vector<PageWords> pages(static_cast<std::size_t>(storedPages));
    for (PageWords& page : pages) {
        if (!in.Int(page.id) || !in.Int(page.time) || !in.Int(page.effect)) return false;
    }

    if (memo != Memo) Memo = memo;
    // Bits 0 to 2 are the switches and the upper half is StateWord: 0x00050006 gives Lock 0, Local
    // and Clip true, StateWord 5.
    const auto flags = static_cast<std::uint32_t>(GetI32(fixed + 4));
    Lock = flags & 1;
    Local = (flags & 2) != 0;
    Clip = (flags & 4) != 0;
    StateWord = static_cast<std::uint16_t>(flags >> 16);
    OptionWord = static_cast<std::uint16_t>(GetI16(fixed + 34));
    if (script != ExprSource) {
        ExprSource = script;
        ProgServices().CompileObject(*this, true);
    }
    // The running part's own bytes go into the local copy first, so the whole block can then be
    // copied over at once.
    for (int i = 0; i < TObjSettings::Size; ++i) {
        if (IsRunTimeSettingsByte(i)) settings[i] = Settings.Bytes[static_cast<std::size_t>(i)];
    }
    std::memcpy(Settings.Bytes.data(), settings, TObjSettings::Size);
    AnimWait = 0;

    // The lists are sized for the pages the part has now, not for those stored; pages the snapshot
    // does not know keep 0.
    if (storedPages > 1) {
        const auto count = static_cast<std::size_t>(PageCount());
        if (!PageTimes) PageTimes = std::vector<std::int32_t>(count, 0);
        if (!PageEffects) PageEffects = std::vector<std::int32_t>(count, 0);
    }
    // Pages are matched by id, as their order may have changed since; ids the part no longer has
    // are skipped.
    for (const PageWords& stored : pages) {
        const std::int32_t page = FindPageById(stored.id);
        if (page < 0 || page >= PageCount()) continue;
        const auto i = static_cast<std::size_t>(page);
        Settings.SetDefaultPageTime(stored.time);
        if (PageTimes && i < PageTimes->size()) (*PageTimes)[i] = stored.time;
        if (PageEffects && i < PageEffects->size()) (*PageEffects)[i] = stored.effect;
    }
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    return true;
}

// Empties the part but keeps the object itself. Recorders stop and the current part is unset
// before anything is destroyed; the part becomes current again only once it is empty.
void TObj::ClearContents() {
    ChangeHub().StopAllRecorders();
    SimMainServices().SetCurrentPart(nullptr);

    // Each child leaves the list and loses its parent link before it is destroyed, so its
    // destructor cannot reach back into a half-emptied part.
    while (!Children.empty()) {
        std::unique_ptr<TObj> child = std::move(Children.back());
        Children.pop_back();
        if (child) child->Parent = nullptr;
    }
    if (!ExprSource.empty()) {
        ExprSource.clear();
        ProgServices().CompileObject(*this, false);
    }
    // Compiling an empty script leaves no code; a compiler that is not installed must not leave
    // code that refers to the parts just destroyed.
    CodeList.clear();
    CodeRecords.clear();
    StringConsts.clear();

    for (std::size_t i = VarList.size(); i-- > 0;) {
        if (IsOwnPlainVariable(VarList[i].Code) && i + 1 < VarList.size()) VarList[i + 1].SetOwned(nullptr);
    }
    while (!VarList.empty()) VarList.pop_back();
    VarList.shrink_to_fit();

    // All connectors are unlinked before the first is destroyed, and their variable index is reset
    // because the variables are already gone.
    for (const auto& connector : Connectors) {
        connector->SetVariableIndex(-1);
        connector->UnlinkAll(nullptr);
    }
    while (!Connectors.empty()) Connectors.pop_back();

    PageTimes.reset();
    PageEffects.reset();
    MessageList.clear();
    Referrers.clear();
    EquationList.clear();
    DeleteKindData();

    PageList.clear();
    PageIdList.reset();
    PlacementIndexCache.clear();
    Children.clear();

    SimMainServices().SetCurrentPart(this);
}

// Sorts the subtree's stream names into two lists, a part before its children. Bit 0x10 of a
// part's first settings byte sends its names to `first`; each child goes by its own bit.
void TObj::CollectKindFileNames(std::vector<std::string>& first, std::vector<std::string>& rest) {
    const bool wanted = (Settings.Bytes[0] & 0x10) != 0;
    switch (Kind) {
        case KindImage:
        case KindImage8:
            // One stream per page, of which only the current one can be wanted: with 3 pages, page
            // 1 current and the bit set, "!1" goes to `first`, "!0" and "!2" to `rest`.
            for (std::int32_t p = 0; p < PageCount(); ++p) {
                (wanted && p == CurPage ? first : rest).push_back(GetStreamName("!" + std::to_string(p)));
            }
            break;
        case KindControl:
        case KindRecording:
        case KindText:
        case KindTable:
        case KindExe:
        case KindWmf:
        case KindTool:
            (wanted ? first : rest).push_back(GetStreamName("!0"));
            (wanted ? first : rest).push_back(GetStreamName("!1"));
            break;
        case KindPen:
        case KindPaint:
        case KindDraw:
        case KindSound:
        case KindMidi:
        case KindShape:
            (wanted ? first : rest).push_back(GetStreamName("!0"));
            break;
        default:
            break;
    }
    for (const auto& child : Children) child->CollectKindFileNames(first, rest);
}

// Does nothing for a part without kind data or of a kind other than these three.
void TObj::ShareKindDataChange() {
    if (!KindData) return;
    if (Kind == KindText || Kind == KindTable || Kind == KindWmf) KindData->MarkChanged(nullptr);
}

}  // namespace tallisk
