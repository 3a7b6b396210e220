// Readers of part-tree records written by older versions of the board program.
#include <cmath>
#include <cstdlib>
#include <map>

#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/ObjRecord.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

namespace {

constexpr std::int32_t kMaxConnectors = 10000;
// A name, two doubles, a radius and two single bytes.
constexpr std::int64_t kMinOldConnectorBytes = 4 + 8 + 8 + 4 + 2;
constexpr std::int64_t kMinOldVariableBytes = 4 + 4;
// The shorter of the two placement forms: two doubles, two integers, three doubles and a byte make
// 49 bytes after the child name. The other form takes 52.
constexpr std::int64_t kMinOldPlacementBytes = 4 + 49;
constexpr int kOldBlockSize = 40;

// Tells which files already use the newer kind numbers; ReadOldestRecord translates kinds 20, 30
// and 50 for the rest. Two of the marks are matched by their first nine characters, so what
// follows them does not matter.
bool IsLaterMagic(const std::string& magic) {
    return magic == "QS2_Beta_0626___" || magic.compare(0, 9, "QS0200A_0") == 0 ||
           magic.compare(0, 9, "Quorvelan") == 0;
}

// Skips a stored variable value of the oldest layout; false when its size is unknown or it does
// not fit in what is left.
bool SkipOldValue(RecordInput& in, std::uint8_t type) {
    std::int64_t count = 1;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t raw[2];
        if (!in.Bytes(raw, 2)) return false;
        std::int64_t size = GetI16(raw);
        // A size of 0 counts as 1, so sizes 3, 0, 2, 0 make 6 elements: 48 bytes for type 0 and 24
        // for types 1 and 4.
        if (size == 0) size = 1;
        if (size < 0) return false;
        count *= size;
        // Checking after each factor keeps the product small enough that the next multiplication
        // cannot overflow.
        if (count > in.Left()) return false;
    }
    switch (type & 0x0F) {
        case 0:
            return in.Fits(count, 8) && in.Skip(count * 8);
        case 1:
        case 4:
            return in.Fits(count, 4) && in.Skip(count * 4);
        // Type 2 is stored as one string whatever the sizes say, so the element count is not used.
        case 2: {
            std::string ignored;
            return in.String(ignored, true);
        }
        default:
            return false;
    }
}

}  // namespace

namespace parts_internal {

// Describes how a record of the given version differs from the current one, so that ReadRecord can
// serve them all. Versions from 980 on keep the defaults, 555 to 979 change the strings and text
// handling, and older ones also need their settings converted.
TRecordLayout RecordLayoutFor(int version) {
    TRecordLayout layout;
    if (version >= 980) return layout;
    layout.oldStrings = true;
    layout.repairTilde = false;
    // A nonzero value makes ReadRecord finish kind data with CompleteAfterOlderRead instead of
    // CompleteAfterRead.
    layout.olderVersion = version;
    if (version >= 555) {
        layout.renderText = true;
        layout.nameError = 5;
        layout.equationError = 6;
        layout.pagePosError = 7;
        return layout;
    }
    layout.clearKindData = false;
    layout.earlyTextKindData = false;
    layout.convertSettings = true;
    // Version 501 stores full placements, while 502 to 554 leave out the last 8 bytes, the page
    // position.
    layout.placementSize = version == 501 ? kPlacementSize : kPlacementSize - 8;
    layout.nameError = 9;
    // Zero lets an equation that fails to load pass without ending the read.
    layout.equationError = 0;
    layout.pagePosError = 10;
    return layout;
}

// Rewrites the settings bytes in place, choosing the steps by the top bits of byte 6, which tell
// the older forms apart. The last three assignments apply to all forms. The byte order of the
// steps matters, since byte 5 is read, cleared and read again.
void ConvertOldSettings(TObj& part) {
    std::uint8_t* d = part.Settings.Bytes.data();
    // Counts 0 to 11 go up by one and 12 or more wraps to 0, so 11 becomes 12 and 12 becomes 0.
    const auto nextAnimCount = [&] { d[8] = d[8] >= 12 ? 0 : static_cast<std::uint8_t>(d[8] + 1); };
    const std::uint8_t marker = d[6] & 0xE0;
    // This form needs none of the conversions below and goes straight to the common steps at the
    // end.
    if (marker >= 0xC0) {
    } else if (marker == 0x80 || marker == 0xA0) {
        // The top bit is dropped before doubling, so 0x85 becomes 10 and the result still fits in
        // a byte.
        d[28] = static_cast<std::uint8_t>((d[28] & 0x7F) * 2);
    } else if ((d[6] & 0xC0) == 0x40) {
        d[10] = d[0] & 1;
        d[11] = 0;
        PutF64(d + 40, -1.0);
        d[9] = 1;
        d[14] = d[15] = 0;
        PutI32(d + 28, 0);
        nextAnimCount();
    } else {
        d[10] = d[11] = 0;
        PutF64(d + 40, -1.0);
        nextAnimCount();
        // Byte 6 is rebuilt from its own low bit and the low half of byte 5. With byte 5 at 0x96
        // and byte 6 at 0x01, byte 6 becomes 0x51, and byte 5 goes to 0x90 and then to 0x10
        // through parent mode 9.
        std::uint8_t flags = 0x40;
        if (d[6] & 1) flags |= 0x10;
        const std::uint8_t mouse = d[5] & 0x0F;
        if (mouse == 6 || mouse == 7) {
            flags |= mouse == 6 ? 0x01 : 0x04;
            d[5] &= 0xF0;
        }
        const std::uint8_t parentMode = d[5] >> 4;
        if (parentMode == 9) {
            d[5] = static_cast<std::uint8_t>((d[5] & 0x0F) | 0x10);
        } else if (parentMode == 7 || parentMode == 8 || parentMode == 10 || parentMode == 11) {
            ShowWarningBox(part.Name + " の親の親ﾍﾟｰｼﾞに対する操作は削除されました。");
        }
        d[6] = flags;
        if (part.Kind == KindSound || part.Kind == KindMidi) {
            // The old Local moves into Clip before Local is forced on; in the other order Clip
            // would be set for each sound. ReadOldestRecord applies the same rule.
            if (part.Local) part.Clip = true;
            part.Local = true;
        }
        part.DirtyFlags |= DirtyIcon;
    }
    // Keeps the size of a signed value and drops its sign: 0xFD, which is -3, becomes 3. Widening
    // to int first lets -128 become 128.
    d[7] = static_cast<std::uint8_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(d[7]))));
    d[9] = 1;
    // Clears the top bit of values from 0x90 up, so 0xA3 becomes 0x23.
    if (d[5] >= 0x90) d[5] &= 0x7F;
}

}  // namespace parts_internal

bool TObj::ReadV555(TVFile& file, TSerialIdTable& ids, std::int32_t depth) {
    // Passes 555 for the whole range up to 979, so the kind data is completed as version 555
    // whatever the container says.
    return ReadRecord(file, ids, depth, RecordLayoutFor(555));
}

bool TObj::ReadV501(TVFile& file, TSerialIdTable& ids, std::int32_t version, std::int32_t depth) {
    return ReadRecord(file, ids, depth, RecordLayoutFor(version < 501 ? 501 : version));
}

bool TObj::ReadOldest(TVFile& file, TOldConnectorList& connectors, std::int32_t depth) {
    const TPFile* container = Root ? Root->PFile.get() : nullptr;
    // The magic is fetched once here and handed down, since it decides the field order in the
    // children's records too.
    return ReadOldestRecord(file, connectors, depth, container ? container->Header.Magic() : std::string());
}

// Reads a record that has no ids. A child's record stands inside its parent's page list, right
// after the first placement that names it. Connectors are set aside in the shared list, and stored
// variables are stepped over, because FinishOldestRead binds connectors by name once the tree is
// compiled.
bool TObj::ReadOldestRecord(TVFile& file, TOldConnectorList& connectors, std::int32_t depth,
                            const std::string& magic) {
    RecordInput in(file);
    const bool quorvelan = magic.compare(0, 9, "Quorvelan") == 0;
    DirtyFlags = DirtyAll;
    std::uint8_t kind = 0, unused = 0;
    if (!in.Byte(kind) || !in.Byte(unused)) return false;
    if (!IsLaterMagic(magic)) {
        if (kind == 20) kind = KindImage;
        if (kind == 30) kind = KindPen;
        if (kind == 50) kind = KindDraw;
    }
    if (kind == 5 || kind == 6) kind = KindImage;
    if (kind == KindOldImage) kind = KindImage8;
    Kind = static_cast<std::int8_t>(kind);

    std::string name;
    if (!in.String(name, true) || name.empty()) return false;
    // A "/" or "!" would make this part's streams those of another part.
    Name = name.find_first_of("/!") == std::string::npos ? name : MakeUniqueName(*this, name);
    std::uint8_t flags = 0;
    if (!in.String(Memo, true) || !in.Byte(flags)) return false;
    Lock = flags & 1;
    Local = (flags & 2) != 0;
    Clip = (flags & 4) != 0;
    // A locked part carries four more bytes in files without the quorvelan mark; missing them
    // would shift all the fields that follow.
    if (Lock && !quorvelan && !in.Skip(4)) return false;
    std::int32_t tag = 0;
    if (!in.Skip(2) || !in.Int(Width) || !in.Int(Height) || !in.Double(X) || !in.Double(Y) || !in.Int(tag))
        return false;
    Text.clear();
    // The tag decides how much to pass over before the text: 16 bytes for 0x1235 and 8 for 0x1234.
    // With another tag, no text is stored here.
    if ((tag == 0x1235 && !in.Skip(16)) || (tag == 0x1234 && !in.Skip(8))) return false;
    if ((tag == 0x1235 || tag == 0x1234) && !in.String(Text, true)) return false;
    if (!in.Int(Alpha) || !in.Double(ScaleX) || !in.Double(ScaleY) || !in.Double(Angle) ||
        !in.Double(PagePos))
        return false;
    if (std::isnan(PagePos)) PagePos = 0;
    CurPage = TruncToInt32(PagePos);
    if (Width < 1) Width = 1;
    if (Height < 1) Height = 1;
    if (!in.String(ExprSource, true)) return false;
    if (Kind == KindTable) CreateKindData();

    std::int32_t count = 0;
    if (!in.Int(count) || count > kMaxConnectors || !in.Fits(count, kMinOldConnectorBytes)) return false;
    Connectors.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string variable;
        auto connector = std::make_unique<TConnector>();
        std::uint8_t connectorKind = 0;
        if (!in.String(variable, true) || !in.Double(connector->RelX) || !in.Double(connector->RelY) ||
            !in.Int(connector->Radius) || !in.Byte(connectorKind) || !in.Byte(unused))
            return false;
        connector->Kind = connectorKind;
        // The owner is set now, because the shared list holds connectors of the whole tree and
        // FinishOldestRead has to find each one's part.
        connector->Owner = this;
        connectors.emplace_back(std::move(variable), std::move(connector));
    }

    if (!in.Int(count) || !in.Fits(count, kMinOldVariableBytes)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string variable;
        std::uint8_t type = 0, raw[2];
        if (!in.String(variable, true) || !in.Byte(type) || !in.Byte(unused) || !in.Bytes(raw, 2))
            return false;
        // The value -2 announces a stored value after the entry. It is passed over by its size; an
        // unknown size ends the read, as the next field could not be found.
        if (GetI16(raw) == -2 && !SkipOldValue(in, type)) return false;
    }

    std::int32_t length = 0, tag2 = 0;
    if (!in.Int(length) || length < 0) return false;
    std::uint8_t old[kOldBlockSize] = {};
    // The block is 40 bytes, 40 with an extension, or 32 bytes; other lengths are skipped and
    // leave the block zero, and a length of 0 still skips 44 bytes. In an extended block of 60,
    // the 40 bytes and the tag leave 16 to skip.
    if (length >= kOldBlockSize) {
        if (!in.Bytes(old, kOldBlockSize)) return false;
        if (length > kOldBlockSize) {
            if (!in.Int(tag2)) return false;
            if (tag2 == 533 || tag2 == 534) {
                if (!in.Skip(16) || !in.String(Text, true)) return false;
            } else if (!in.Skip(length - 44)) {
                return false;
            }
        }
    } else if (length == 32) {
        if (!in.Bytes(old, 32)) return false;
        if (GetI32(old + 12) == 0) PutI32(old + 12, 1000);
    } else if (!in.Skip(length == 0 ? 44 : length)) {
        return false;
    }
    std::int32_t pageCount = 0;
    if (!in.Int(pageCount)) return false;
    PageTimes.emplace();
    // Times are stored just when byte 6 is set. Otherwise PageTimes exists but stays empty.
    if (old[6] != 0 && pageCount > 0) {
        if (!in.Fits(pageCount, 4)) return false;
        PageTimes->resize(static_cast<std::size_t>(pageCount));
        for (std::int32_t& t : *PageTimes)
            if (!in.Int(t)) return false;
    }

    // Older versions stored y upward for parts and placements alike.
    if (!(length > kOldBlockSize && tag2 == 534)) {
        Y = -Y;
        Angle = -Angle;
    }
    const bool mirrorPlacements = tag2 < 534;
    if (length < kOldBlockSize) {
        auto mode = static_cast<std::int8_t>(old[7]);
        // Moves the mode one step away from zero, then turns what is not positive into 1: 3
        // becomes 4, while 0 and -2 both become 1.
        mode = static_cast<std::int8_t>(mode > 0 ? mode + 1 : mode - 1);
        old[7] = static_cast<std::uint8_t>(mode <= 0 ? 1 : mode);
    }
    static constexpr std::uint8_t kMouseTable[8] = {0, 2, 5, 3, 4, 1, 6, 7};
    std::uint8_t* d = Settings.Bytes.data();
    std::uint8_t keep[4];
    // Bytes 24 to 27 are not in the old block, so they are saved before the fill and put back
    // afterwards.
    std::copy(d + 24, d + 28, keep);
    std::fill(d, d + TObjSettings::Size, 0);
    std::copy(old + 1, old + 5, d + 1);
    // Remaps the low three bits and keeps the high half, while bit 3 moves to byte 6. An old 0x9A
    // gives 0x95 here, then 0x15 on the next line, and byte 6 becomes 1.
    d[5] = static_cast<std::uint8_t>(kMouseTable[old[5] & 7] | (old[5] & 0xF0));
    if (d[5] >= 0x90) d[5] = static_cast<std::uint8_t>((d[5] & 0x0F) | 0x10);
    d[6] = (old[5] & 0x08) ? 1 : 0;
    d[7] = old[7];
    d[8] = old[35] < 12 ? static_cast<std::uint8_t>(old[35] + 1) : 0;
    std::copy(old + 10, old + 12, d + 12);
    std::copy(old + 12, old + 20, d + 16);
    std::copy(keep, keep + 4, d + 24);
    // Three bytes, highest first: 1, 2, 3 give 66051.
    PutI32(d + 28, old[32] * 65536 + old[33] * 256 + old[34]);
    std::copy(old + 24, old + 32, d + 32);
    PutF64(d + 40, -1.0);
    PageEffects.reset();
    AnimWait = 0;

    if (Name[0] == '*') {
        ReadError(13);
        return false;
    }
    // Also keeps the progress calculation below from dividing by zero.
    if (pageCount <= 0) {
        ReadError(14);
        return false;
    }

    PageList.clear();
    std::map<std::string, TObj*> childByName;
    for (std::int32_t p = 0; p < pageCount; ++p) {
        // Just the root reports progress. The 64-bit product keeps large page numbers from
        // overflowing.
        if (!Parent) UpdateProgress("読み込み中", static_cast<int>(std::int64_t{p} * 100 / pageCount));
        if (in.Left() < 0) return false;
        std::string pageName;
        std::int32_t placements = 0;
        if (!in.String(pageName, true) || !in.Skip(24) || !in.Int(placements) ||
            !in.Fits(placements, kMinOldPlacementBytes))
            return false;
        PageList.emplace_back().Text = pageName;
        for (std::int32_t j = 0; j < placements; ++j) {
            std::string childName;
            if (!in.String(childName, true) || childName.empty()) return false;
            auto placement = std::make_unique<TPlacement>();
            std::int32_t alpha = 0, ignored = 0;
            double ignoredDouble = 0;
            std::uint8_t ignoredByte = 0;
            // The two forms differ in field order as well as length: alpha leads in one and
            // follows an unused integer in the other.
            const bool ok = quorvelan ? in.Int(alpha) && in.Double(placement->X) && in.Double(placement->Y) &&
                                            in.Double(placement->ScaleX) && in.Double(placement->ScaleY) &&
                                            in.Double(placement->Angle) && in.Double(ignoredDouble)
                                      : in.Double(placement->X) && in.Double(placement->Y) &&
                                            in.Int(ignored) && in.Int(alpha) &&
                                            in.Double(placement->ScaleX) && in.Double(placement->ScaleY) &&
                                            in.Double(placement->Angle) && in.Byte(ignoredByte);
            if (!ok) return false;
            // Keeps the low 16 bits as a signed value, so 100 stays 100 and 65535 becomes -1.
            placement->Alpha = static_cast<std::int16_t>(alpha & 0xFFFF);
            placement->TargetPage = 0;
            placement->PagePos = 0;
            if (mirrorPlacements) {
                placement->Y = -placement->Y;
                placement->Angle = -placement->Angle;
            }
            // The first placement of a name brings the child's record, and later ones reuse the
            // same part. The key is the stored name, so the match still works when the child's own
            // Name was repaired.
            TObj*& child = childByName[childName];
            if (!child) {
                if (depth + 1 > kMaxReadDepth) return false;
                child = new TObj(this, "", KindBare, -1);
                if (!child->ReadOldestRecord(file, connectors, depth + 1, magic)) return false;
            }
            placement->Child = child;
            // The page being filled is always the last; a child's record never adds pages here.
            PageList.back().Placements.push_back(std::move(placement));
        }
    }
    if (!(PagePos >= 0 && PagePos < pageCount)) {
        ReadError(15);
        return false;
    }

    // The table data made before the connectors is dropped, so that the final kind data is built
    // from the completed record.
    if (Kind == KindTable) DeleteKindData();
    CreateKindData();
    if (KindData) KindData->CompleteAfterOlderRead(500);
    if (Kind == KindSound || Kind == KindMidi) {
        if (Local) Clip = true;
        Local = true;
    }
    AssignPageIds();
    return true;
}

// Runs after the tree is compiled and hands each waiting connector to its part, then binds it to
// its variable. Linking is a second loop because a connector can touch one that comes later in the
// list.
void TObj::FinishOldestRead(TOldConnectorList& connectors) {
    std::vector<TConnector*> added;
    for (auto& [variable, connector] : connectors) {
        TObj* owner = connector->Owner;
        // The pointer is moved away on the next line, so the connector itself is held by reference
        // for the binding.
        TConnector& one = *connector;
        owner->Connectors.push_back(std::move(connector));
        one.BindVariableByName(variable);
        added.push_back(&one);
    }
    connectors.clear();
    // The oldest layouts kept no links: connectors that touch once everything is bound link up.
    for (TConnector* connector : added) connector->RelinkAfterMove(nullptr);
}

}  // namespace tallisk
