// Snapshots of one part's own settings, emptying a part in place, and the kind data file names.
#include <cmath>

#include "container/VFile.h"
#include "expr/Equation.h"
#include "machine/Connector.h"
#include "machine/Valdata.h"
#include "parts/Obj.h"
#include "parts/ObjRecord.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// The fixed block of the part record, counts included, as the tree writer fills it.
void EncodeFixedBlock(const TObj& part, std::uint8_t* fixed) {
    std::int32_t handlers = 0;
    for (const THandler& handler : part.Referrers) {
        if (handler.Target && handler.Target->Root == part.Root && handler.Target->SerialId >= 0) ++handlers;
    }
    std::memset(fixed, 0, kFixedBlockSize);
    fixed[0] = static_cast<std::uint8_t>(part.Kind);
    const std::uint32_t flags = (part.Lock ? 1u : 0u) | (part.Local ? 2u : 0u) | (part.Clip ? 4u : 0u) |
                                static_cast<std::uint32_t>(part.StateWord) << 16;
    PutI32(fixed + 4, static_cast<std::int32_t>(flags));
    PutI32(fixed + 8, part.Width);
    PutI32(fixed + 12, part.Height);
    PutF64(fixed + 16, part.X);
    PutF64(fixed + 24, part.Y);
    PutI16(fixed + 32, static_cast<std::int16_t>(part.Alpha));
    PutI16(fixed + 34, static_cast<std::int16_t>(part.OptionWord));
    PutI32(fixed + 36, static_cast<std::int32_t>(part.DataList.size()));
    PutF64(fixed + 40, part.ScaleX);
    PutF64(fixed + 48, part.ScaleY);
    PutF64(fixed + 56, part.Angle);
    PutF64(fixed + 64, part.PagePos);
    PutI32(fixed + 72, part.PageCount());
    PutI32(fixed + 76, static_cast<std::int32_t>(part.Connectors.size()));
    PutI32(fixed + 80, static_cast<std::int32_t>(part.VarList.size() / 2 * 2));
    PutI32(fixed + 84, static_cast<std::int32_t>(part.CodeList.size()));
    PutI32(fixed + 88, static_cast<std::int32_t>(part.CodeRecords.size()));
    PutI32(fixed + 92, static_cast<std::int32_t>(part.StringConsts.size() + part.DataList.size()));
    PutI32(fixed + 96, static_cast<std::int32_t>(part.EquationList.size()));
    PutI32(fixed + 100, handlers * 3);
    PutI32(fixed + 104, static_cast<std::int32_t>(part.Children.size()));
}

// Reads values of a snapshot, never past the end of the stream.
class SnapshotInput {
public:
    explicit SnapshotInput(TVFile& file) : file_(file), size_(file.GetSize()) {}

    std::int64_t Left() const { return size_ - file_.GetPosition(); }
    bool Int(std::int32_t& v) {
        if (Left() < 4) return false;
        v = file_.ReadInt();
        return true;
    }
    bool Bytes(void* buffer, std::int32_t n) {
        if (Left() < n) return false;
        file_.ReadBytes(buffer, n);
        return true;
    }
    // The counted forms of stored strings; the counted bytes must lie inside the stream.
    bool String(std::string& s) {
        const std::int32_t start = file_.GetPosition();
        std::int32_t w = 0;
        if (!Int(w)) return false;
        const std::int32_t b = w & 0x0FFFFFFF;
        std::int64_t n = 0;
        if (w >= 1 && w <= 0xFFFFFF) {
            n = w;
        } else if (b > 0 && b < 0x100000 && ((w & 0x40000000) != 0 || w < 0)) {
            n = b;
        }
        if (Left() < n) return false;
        file_.Seek(start);
        s = file_.ReadString();
        return true;
    }

private:
    TVFile& file_;
    std::int64_t size_;
};

// Settings bytes that belong to the running part and are never taken from a snapshot.
bool IsRunTimeSettingsByte(int i) {
    return i == 0 || (i >= 9 && i <= 11) || i == 14 || i == 15 || (i >= 24 && i <= 27) || i >= 32;
}

}  // namespace

void TObj::WriteHeader(TVFile& file) {
    if (std::isnan(PagePos)) PagePos = 0;
    file.WriteString(Name);
    file.WriteString(Memo);
    std::uint8_t fixed[kFixedBlockSize];
    EncodeFixedBlock(*this, fixed);
    file.WriteBytes(fixed, kFixedBlockSize);
    file.WriteString(Text);
    file.WriteString(ExprSource);
    Settings.DragByte() = static_cast<std::uint8_t>((Settings.DragByte() & 0x3F) | 0xC0);
    file.WriteBytes(Settings.Bytes.data(), TObjSettings::Size);
    for (std::int32_t p = 0; p < PageCount(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        file.WriteInt(GetPageId(p));
        file.WriteInt(PageTimes && i < PageTimes->size() ? (*PageTimes)[i] : Settings.DefaultPageTime());
        file.WriteInt(PageEffects && i < PageEffects->size() ? (*PageEffects)[i] : Settings.DefaultEffect());
    }
}

bool TObj::ReadHeader(TVFile& file) {
    SnapshotInput in(file);
    std::string name, memo;
    std::uint8_t fixed[kFixedBlockSize];
    if (!in.String(name) || !in.String(memo) || !in.Bytes(fixed, kFixedBlockSize)) return false;
    if (name != Name) return true;

    std::string text, script;
    std::uint8_t settings[TObjSettings::Size];
    if (!in.String(text) || !in.String(script) || !in.Bytes(settings, TObjSettings::Size)) return false;
    const std::int32_t storedPages = GetI32(fixed + 72);
    if (storedPages < 0 || storedPages > in.Left() / 12) return false;
    struct PageWords {
        std::int32_t id, time, effect;
    };
    std::vector<PageWords> pages(static_cast<std::size_t>(storedPages));
    for (PageWords& page : pages) {
        if (!in.Int(page.id) || !in.Int(page.time) || !in.Int(page.effect)) return false;
    }

    if (memo != Memo) Memo = memo;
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
    for (int i = 0; i < TObjSettings::Size; ++i) {
        if (IsRunTimeSettingsByte(i)) settings[i] = Settings.Bytes[static_cast<std::size_t>(i)];
    }
    std::memcpy(Settings.Bytes.data(), settings, TObjSettings::Size);
    AnimWait = 0;

    if (storedPages > 1) {
        const auto count = static_cast<std::size_t>(PageCount());
        if (!PageTimes) PageTimes = std::vector<std::int32_t>(count, 0);
        if (!PageEffects) PageEffects = std::vector<std::int32_t>(count, 0);
    }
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

void TObj::ClearContents() {
    ChangeHub().StopAllRecorders();
    SimMainServices().SetCurrentPart(nullptr);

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

void TObj::CollectKindFileNames(std::vector<std::string>& first, std::vector<std::string>& rest) {
    const bool wanted = (Settings.Bytes[0] & 0x10) != 0;
    switch (Kind) {
        case KindImage:
        case KindImage8:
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

void TObj::ShareKindDataChange() {
    if (!KindData) return;
    if (Kind == KindText || Kind == KindTable || Kind == KindWmf) KindData->MarkChanged(nullptr);
}

}  // namespace tallisk
