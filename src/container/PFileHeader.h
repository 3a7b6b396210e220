/*
 * Keeps the header as one raw byte array and reads or writes its fields in place at fixed offsets,
 * so nothing is parsed on load or packed on save. The 32-bit accessors go through U32 and SetU32,
 * which handle the low byte first, so the image does not depend on the machine's byte order or
 * alignment. The pointer accessors hand out views into the same array, and a write through them
 * changes the image at once.
 */
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tallisk {

// The 4096-byte container header image.  The writers write it back whole, so bytes that nothing
// here names (reserved ones, fields of older versions) keep the values they were read with.
class TPFileHeader {
public:
    static constexpr int Size = 4096;
    static constexpr int IconImageOffset = 0;
    static constexpr int IconImageSize = 2238;
    static constexpr int MagicOffset = 2254;
    static constexpr int MagicSize = 16;
    static constexpr int DirectoryOffsetOffset = 2272;
    static constexpr int DirectorySizeOffset = 2276;
    static constexpr int EditorFontSizeOffset = 2297;
    static constexpr int BoardOptionsOffset = 2316;
    static constexpr int BackgroundColorOffset = 2320;
    static constexpr int SaveOptionsOffset = 2324;
    // The identity block ends where the run password begins (2328 + 128 = 2456), so writing past
    // 128 bytes here would overwrite the password field.
    static constexpr int IdentityBlockOffset = 2328;
    static constexpr int IdentityBlockSize = 128;
    static constexpr int RunPasswordOffset = 2456;
    static constexpr int RunPasswordSize = 32;

    static constexpr std::uint32_t DefaultBackgroundColor = 0xFFFFFF;
    static constexpr std::uint32_t DefaultSaveOptions = 0x804D0000;

    std::array<std::uint8_t, Size> Bytes{};

    // Zeroes unnamed bytes too and applies no defaults: the background colour becomes 0, not
    // DefaultBackgroundColor.
    void Clear() { Bytes.fill(0); }

    // The 16 magic characters, no terminator.
    std::string Magic() const {
        // The explicit length keeps zero bytes inside the magic, so the result has 16 characters
        // even for a cleared header.
        return std::string(reinterpret_cast<const char*>(&Bytes[MagicOffset]), MagicSize);
    }
    void SetMagic(std::string_view magic);
    // The decimal number formed by the leading digits of magic characters 12..15.
    int ContainerVersion() const;

    // Signed: a stored word above 0x7FFFFFFF comes back negative, and no range check is made here.
    std::int32_t DirectoryOffset() const { return I32(DirectoryOffsetOffset); }
    void SetDirectoryOffset(std::int32_t v) { SetI32(DirectoryOffsetOffset, v); }
    std::int32_t DirectorySize() const { return I32(DirectorySizeOffset); }
    void SetDirectorySize(std::int32_t v) { SetI32(DirectorySizeOffset, v); }
    std::uint8_t EditorFontSize() const { return Bytes[EditorFontSizeOffset]; }
    void SetEditorFontSize(std::uint8_t v) { Bytes[EditorFontSizeOffset] = v; }
    std::uint32_t BoardOptions() const { return U32(BoardOptionsOffset); }
    void SetBoardOptions(std::uint32_t v) { SetU32(BoardOptionsOffset, v); }
    std::uint32_t BackgroundColor() const { return U32(BackgroundColorOffset); }
    void SetBackgroundColor(std::uint32_t v) { SetU32(BackgroundColorOffset, v); }
    std::uint32_t SaveOptions() const { return U32(SaveOptionsOffset); }
    void SetSaveOptions(std::uint32_t v) { SetU32(SaveOptionsOffset, v); }

    // The pointer carries no length and is valid only while this header object lives.
    std::uint8_t* IconImage() { return &Bytes[IconImageOffset]; }
    const std::uint8_t* IconImage() const { return &Bytes[IconImageOffset]; }
    std::uint8_t* IdentityBlock() { return &Bytes[IdentityBlockOffset]; }
    const std::uint8_t* IdentityBlock() const { return &Bytes[IdentityBlockOffset]; }
    std::uint8_t* RunPassword() { return &Bytes[RunPasswordOffset]; }
    const std::uint8_t* RunPassword() const { return &Bytes[RunPasswordOffset]; }

    // The offset is not checked and must lie in 0..Size - 4. Bytes 00 00 4D 80 give 0x804D0000;
    // widening to unsigned before the shift keeps the top byte out of an int's sign bit.
    std::uint32_t U32(int offset) const {
        return static_cast<std::uint32_t>(Bytes[offset]) |
               static_cast<std::uint32_t>(Bytes[offset + 1]) << 8 |
               static_cast<std::uint32_t>(Bytes[offset + 2]) << 16 |
               static_cast<std::uint32_t>(Bytes[offset + 3]) << 24;
    }
    std::int32_t I32(int offset) const { return static_cast<std::int32_t>(U32(offset)); }
    void SetU32(int offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) Bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void SetI32(int offset, std::int32_t v) { SetU32(offset, static_cast<std::uint32_t>(v)); }
    // Touches two bytes only, so a neighbouring field right behind them keeps its value.
    void SetU16(int offset, std::uint16_t v) {
        Bytes[offset] = static_cast<std::uint8_t>(v);
        Bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// The leading-digit rule of the magic's version characters, for a magic already split off.
int VersionFromMagic(std::string_view magic);

}  // namespace tallisk
