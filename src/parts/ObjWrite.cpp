// The part-tree record: numbering and writing.
#include <cmath>
#include <cstring>

#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/ObjRecord.h"
#include "parts/Valdata.h"

namespace tallisk {

namespace parts_internal {

// The value goes out low byte first whatever the host's byte order. Casting to unsigned first
// keeps the shift to plain bits: -2 becomes 0xFFFE and is stored as FE FF.
void PutI16(std::uint8_t* at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
}

void PutI32(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The bit pattern is copied, not the number converted, so NaN and negative zero pass through
// unchanged.
void PutF64(std::uint8_t* at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Both bytes promote to int before being joined, so FF FF gives 65535, and the cast brings back
// -1.
std::int16_t GetI16(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | at[1] << 8); }

std::int32_t GetI32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
    return static_cast<std::int32_t>(v);
}

double GetF64(const std::uint8_t* at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | at[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Two 16-bit fields and six doubles fill 52 bytes with no padding, so `out` must have room for
// that many. The linked child is not part of the block; Write stores its id just before it.
// DecodePlacement uses the same offsets, and the two must change together.
void EncodePlacement(const TPlacement& p, std::uint8_t* out) {
    PutI16(out + 0, p.Alpha);
    PutI16(out + 2, p.TargetPage);
    PutF64(out + 4, p.X);
    PutF64(out + 12, p.Y);
    PutF64(out + 20, p.ScaleX);
    PutF64(out + 28, p.ScaleY);
    PutF64(out + 36, p.Angle);
    PutF64(out + 44, p.PagePos);
}

void DecodePlacement(const std::uint8_t* in, TPlacement& p) {
    p.Alpha = GetI16(in + 0);
    p.TargetPage = GetI16(in + 2);
    p.X = GetF64(in + 4);
    p.Y = GetF64(in + 12);
    p.ScaleX = GetF64(in + 20);
    p.ScaleY = GetF64(in + 28);
    p.Angle = GetF64(in + 36);
    p.PagePos = GetF64(in + 44);
}

}  // namespace parts_internal

using namespace parts_internal;

namespace {

// A reference to a part is stored only when the part belongs to the tree being written; its
// serial id means nothing otherwise.
std::int32_t PartRef(const TObj* part, const TObj* root) {
    return part && part->Root == root ? part->SerialId : -1;
}

}  // namespace

// Numbers the subtree depth first: the part itself, its connectors, its variables, then each
// child's whole subtree. The result is how many ids were used, not the next free one. From 0, a
// part with two connectors, no variables and one bare child takes 0, 1 and 2, the child takes 3,
// and 4 is returned. Write only reads these ids, so numbering has to come first.
std::int32_t TObj::AssignSerialIds(std::int32_t firstId) {
    std::int32_t next = firstId;
    SerialId = next++;
    for (const auto& connector : Connectors) connector->SerialId = next++;
    // VarList holds pairs, the name at the even index and its qualifier after it. Testing i + 1
    // leaves out an unpaired last item.
    for (std::size_t i = 0; i + 1 < VarList.size(); i += 2) {
        if (VarScope(VarList[i].Code) == 1 && VarList[i + 1].Value) VarList[i + 1].Value->SerialId = next++;
    }
    // The child starts at `next` and returns its count, so the following sibling begins right
    // after the child's last descendant.
    for (const auto& child : Children) next += child->AssignSerialIds(next);
    return next - firstId;
}

void parts_internal::EncodeFixedBlock(const TObj& part, std::int32_t handlerCount, std::uint8_t* fixed) {
    // Clearing first gives the bytes no field covers, such as 1 to 3, a fixed value of zero.
    std::memset(fixed, 0, kFixedBlockSize);
    fixed[0] = static_cast<std::uint8_t>(part.Kind);
    // The three switches take bits 0 to 2 and the state word starts at bit 16. Lock and Clip with
    // a state word of 3 give 0x30005.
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
    // Rounded down to whole pairs, as Write stores them: five items are counted as 4.
    PutI32(fixed + 80, static_cast<std::int32_t>(part.VarList.size() / 2 * 2));
    PutI32(fixed + 84, static_cast<std::int32_t>(part.CodeList.size()));
    PutI32(fixed + 88, static_cast<std::int32_t>(part.CodeRecords.size()));
    // This count covers both string lists, which Write stores back to back. The DataList size at
    // offset 36 tells where they divide: three constants and two data strings give 5 here and 2
    // there.
    PutI32(fixed + 92, static_cast<std::int32_t>(part.StringConsts.size() + part.DataList.size()));
    PutI32(fixed + 96, static_cast<std::int32_t>(part.EquationList.size()));
    // Counted in integers, since Write stores three for each handler.
    PutI32(fixed + 100, handlerCount * 3);
    PutI32(fixed + 104, static_cast<std::int32_t>(part.Children.size()));
}

// The fixed block carries the counts for the lists that follow it, so the order and number of
// writes below must stay in step with EncodeFixedBlock. Writing also changes the part: NaN page
// positions become 0 and the drag byte gets its top bits set.
std::int32_t TObj::Write(TVFile& file, bool skipFigure) {
    if (std::isnan(PagePos)) PagePos = 0;
    // Runs before the first field goes out, so anything it changes in this part still reaches the
    // record.
    if (KindData) KindData->SaveBeforeWrite(skipFigure);

    file.WriteString(Name);
    file.WriteString(Memo);
    const std::int32_t pairs = static_cast<std::int32_t>(VarList.size() / 2);
    std::vector<const THandler*> handlers;
    // Handlers are filtered up front because their number goes into the fixed block, well ahead of
    // the entries. One whose target is null, in another tree or has a negative id is left out.
    for (const THandler& handler : Referrers) {
        if (PartRef(handler.Target, Root) >= 0) handlers.push_back(&handler);
    }
    std::uint8_t fixed[kFixedBlockSize];
    EncodeFixedBlock(*this, static_cast<std::int32_t>(handlers.size()), fixed);
    file.WriteBytes(fixed, kFixedBlockSize);
    file.WriteString(Text);

    for (const auto& connector : Connectors) {
        file.WriteInt(connector->SerialId);
        connector->SaveToVFile(file);
    }
    file.WriteString(ExprSource);
    for (std::int32_t k = 0; k < pairs; ++k) {
        const TVarItem& name = VarList[static_cast<std::size_t>(2 * k)];
        const TVarItem& qualifier = VarList[static_cast<std::size_t>(2 * k + 1)];
        file.WriteString(name.Text);
        file.WriteInt(name.Code);
        file.WriteString(qualifier.Text);
        // A pair with a property id stores a part reference in its last integer, or -1 for scope
        // 1; no variable body follows.
        if (VarPropertyId(name.Code) != 0) {
            // An absent value, or one whose owner sits in another tree, is stored as -1. A value
            // without an owner still gets its id written.
            file.WriteInt(VarScope(name.Code) == 1 ? -1 : PartRef(qualifier.Part, Root));
        } else if (!qualifier.Value || (qualifier.Value->Owner && qualifier.Value->Owner->Root != Root)) {
            file.WriteInt(-1);
        } else {
            file.WriteInt(qualifier.Value->SerialId);
            // The body follows the id only for the part's own plain variables; for other pairs the
            // id alone stands for the value.
            if (IsOwnPlainVariable(name.Code)) qualifier.Value->SaveToVFile(file);
        }
    }
    for (std::int32_t word : CodeList) file.WriteInt(word);
    for (double number : CodeRecords) file.WriteDouble(number);
    for (const std::string& s : StringConsts) file.WriteString(s);
    for (const std::string& s : DataList) file.WriteString(s);
    for (const auto& equation : EquationList) equation->SaveToVFile(file);
    // The targets need no null check here, because PartRef gave a non-negative id for each one
    // kept.
    for (const THandler* handler : handlers) {
        file.WriteInt(handler->Event);
        file.WriteInt(handler->Target->SerialId);
        file.WriteInt(handler->Entry);
    }

    // The low six bits stay and the top two are set, so 0x07 becomes 0xC7. The low nibble that
    // marks a page snapshot is therefore preserved.
    Settings.DragByte() = static_cast<std::uint8_t>((Settings.DragByte() & 0x3F) | 0xC0);
    file.WriteBytes(Settings.Bytes.data(), TObjSettings::Size);
    const std::int32_t listFlags = (PageTimes ? 1 : 0) | (PageEffects ? 2 : 0);
    file.WriteInt(listFlags);
    // One time is written per page, whatever the list's length: three pages with times 500 and 700
    // give 500, 700, 1000. Extra entries are dropped. The effects below work alike, with 0 as the
    // filler.
    if (PageTimes) {
        for (std::size_t i = 0; i < PageList.size(); ++i)
            file.WriteInt(i < PageTimes->size() ? (*PageTimes)[i] : 1000);
    }
    if (PageEffects) {
        for (std::size_t i = 0; i < PageList.size(); ++i)
            file.WriteInt(i < PageEffects->size() ? (*PageEffects)[i] : 0);
    }

    // Each child's id precedes its complete record, nested to any depth. Children come before the
    // pages, whose placements name them by id.
    for (const auto& child : Children) {
        file.WriteInt(child->SerialId);
        child->Write(file, skipFigure);
    }
    for (TPageEntry& page : PageList) {
        file.WriteString(page.Text);
        file.WriteInt(static_cast<std::int32_t>(page.Placements.size()));
        for (const auto& placement : page.Placements) {
            if (std::isnan(placement->PagePos)) placement->PagePos = 0;
            std::uint8_t bytes[kPlacementSize];
            EncodePlacement(*placement, bytes);
            file.WriteInt(placement->Child ? placement->Child->SerialId : -1);
            file.WriteBytes(bytes, kPlacementSize);
        }
    }
    // Only the part without a parent writes messages, so a nested record ends with its pages. A
    // message about a part outside the tree keeps its text and gets -1.
    if (!Parent) {
        file.WriteInt(static_cast<std::int32_t>(MessageList.size()));
        for (const TMessage& message : MessageList) {
            file.WriteString(message.Text);
            file.WriteInt(PartRef(message.Part, Root));
        }
    }
    return 1;
}

}  // namespace tallisk
