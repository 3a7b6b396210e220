#pragma once
#include <cstdint>
#include <string>

#include "container/VFile.h"
#include "platform/Codec.h"

namespace tallisk {

struct TPlacement;
class TObj;

// Byte layout helpers of the part-tree record, shared by its writer and reader.
namespace parts_internal {

inline constexpr int kFixedBlockSize = 112;
inline constexpr int kPlacementSize = 52;

void PutI16(std::uint8_t* at, std::int16_t v);
void PutI32(std::uint8_t* at, std::int32_t v);
void PutF64(std::uint8_t* at, double v);
std::int16_t GetI16(const std::uint8_t* at);
std::int32_t GetI32(const std::uint8_t* at);
double GetF64(const std::uint8_t* at);
void EncodePlacement(const TPlacement& p, std::uint8_t* out);
void DecodePlacement(const std::uint8_t* in, TPlacement& p);

// How a part record of one container version differs from the current one; the current reader
// and the readers of versions 501..979 share one body.
// The fixed block of a part record (kind, flags, geometry and the counts of what follows).
void EncodeFixedBlock(const TObj& part, std::int32_t handlerCount, std::uint8_t* fixed);

struct TRecordLayout {
    bool oldStrings = false;        // strings but the data lines may be in the system code page
    bool repairTilde = true;        // a "~" in a stored name is repaired
    bool clearKindData = true;      // kind data deleted and change flags cleared first (else 0x73)
    bool earlyTextKindData = true;  // text parts get their kind data before the connectors
    bool renderText = false;        // text parts take their text property from the rendered text
    bool convertSettings = false;   // the settings block may be of an older layout
    int olderVersion = 0;           // non-zero: CompleteAfterOlderRead with this version
    int placementSize = kPlacementSize;
    int nameError = 1;
    int equationError = 2;  // 0: a refused equation stays without an error
    int pagePosError = 3;
    bool quiet = false;  // failures return false without a message box (transfers)
};

// Reads the record's values, never past the end of the stream.
class RecordInput {
public:
    explicit RecordInput(TVFile& file) : file_(file), size_(file.GetSize()) {}

    std::int64_t Left() const { return size_ - file_.GetPosition(); }
    bool Fits(std::int64_t count, std::int64_t each) const { return count >= 0 && count <= Left() / each; }

    bool Int(std::int32_t& v) {
        if (Left() < 4) return false;
        v = file_.ReadInt();
        return true;
    }
    bool Double(double& v) {
        std::uint8_t raw[8];
        if (!Bytes(raw, 8)) return false;
        v = GetF64(raw);
        return true;
    }
    bool Byte(std::uint8_t& v) { return Bytes(&v, 1); }
    bool Skip(std::int64_t n) {
        if (n < 0 || Left() < n) return false;
        file_.Seek(static_cast<std::int32_t>(file_.GetPosition() + n));
        return true;
    }
    bool Bytes(void* buffer, std::int64_t n) {
        if (n < 0 || Left() < n) return false;
        if (n > 0) file_.ReadBytes(buffer, static_cast<std::int32_t>(n));
        return true;
    }
    // Every string form of the stored records; its bytes must lie inside the stream.
    bool String(std::string& s, bool oldForm = false) {
        const std::int32_t start = file_.GetPosition();
        std::int32_t w = 0;
        if (!Int(w)) return false;
        std::int64_t n = 0;
        const std::int32_t b = w & 0x0FFFFFFF;
        if (w >= 1 && w <= 0xFFFFFF) {
            n = w;
        } else if ((w & 0x40000000) != 0 && b > 0 && b < 0x100000) {
            n = b;
        } else if (w < 0 && (w & 0x40000000) == 0 && b > 0 && b < 0x100000) {
            n = b;
        }
        if (Left() < n) return false;
        file_.Seek(start);
        s = oldForm ? platform::Utf16ToUtf8(file_.ReadText()) : file_.ReadString();
        return true;
    }

private:
    TVFile& file_;
    std::int64_t size_;
};

// The version whose record a reader of that layout reads.
TRecordLayout RecordLayoutFor(int version);
// Brings a settings block of a record older than version 555 up to the current layout
// (`part` for its name, kind and flags; a warning may be shown).
void ConvertOldSettings(TObj& part);

}  // namespace parts_internal
}  // namespace tallisk
