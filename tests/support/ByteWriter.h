#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tallisk::test {

// Builds the board's binary layouts byte by byte for test fixtures: little-endian integers,
// IEEE doubles and counted UTF-8 strings, so that a reader is checked against the format
// and not only against our own writer.
class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); return *this; }
    ByteWriter& U16(std::uint16_t v) { return Le(v, 2); }
    ByteWriter& I16(std::int16_t v) { return Le(static_cast<std::uint16_t>(v), 2); }
    ByteWriter& U32(std::uint32_t v) { return Le(v, 4); }
    ByteWriter& I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
    ByteWriter& I64(std::int64_t v) { return Le(static_cast<std::uint64_t>(v), 8); }
    ByteWriter& F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Le(bits, 8);
    }
    // Raw bytes, without a length.
    ByteWriter& Raw(std::string_view s) { bytes_.append(s); return *this; }
    ByteWriter& Zeros(std::size_t n) { bytes_.append(n, '\0'); return *this; }
    // int32 byte count followed by the bytes.
    ByteWriter& Str(std::string_view utf8) {
        I32(static_cast<std::int32_t>(utf8.size()));
        return Raw(utf8);
    }
    // Pads with zeros up to an absolute size.
    ByteWriter& PadTo(std::size_t size) {
        if (bytes_.size() < size) bytes_.resize(size, '\0');
        return *this;
    }
    // Overwrites a little-endian int32 at an earlier offset (for lengths known only later).
    ByteWriter& PatchI32(std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }

    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    ByteWriter& Le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string bytes_;
};

// Hex dump "00 0A FF" of bytes, for readable failure messages.
std::string Hex(std::string_view bytes);

}  // namespace tallisk::test
