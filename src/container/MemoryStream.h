#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

// A growable byte buffer with a position: whole container images for transfers and recordings,
// encoded pictures on their way into a virtual file.
class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}

    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() const { return position_; }
    // Positions below 0 become 0; past the end is allowed (a write there fills the gap with zeros).
    void Seek(std::int64_t position) { position_ = position < 0 ? 0 : position; }
    void Clear();
    void SetSize(std::int64_t size);

    // Reads up to n bytes at the position; returns the count read (0 at or past the end).
    std::int64_t Read(void* buffer, std::int64_t n);
    // Writes n bytes at the position, growing the stream; returns n.
    std::int64_t Write(const void* buffer, std::int64_t n);
    // Reads at an absolute position without moving the position.
    std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t n) const;
    std::int64_t WriteAt(std::int64_t position, const void* buffer, std::int64_t n);

    const std::uint8_t* Data() const { return bytes_.data(); }
    std::uint8_t* Data() { return bytes_.data(); }
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

}  // namespace tallisk
