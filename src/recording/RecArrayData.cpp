#include "recording/RecArrayData.h"

#include <algorithm>
#include <limits>

#include "container/VFile.h"

namespace tallisk {

void TRecArrayData::Clear() {
    if (ranges)
        ranges->clear();
    else
        ranges.emplace();
    data = {};
    strings.reset();
}

std::int32_t TRecArrayData::ElementSize(std::uint8_t blobKind) {
    switch (blobKind) {
        case BlobInts:
            return 4;
        case BlobDoubles:
            return 8;
        case BlobLayer:
            return 1;
        default:
            return 0;
    }
}

std::int64_t TRecArrayData::ElementCount() const {
    if (!ranges || ranges->empty()) return 0;
    if (kind >= FirstWholeKind) return (*ranges)[0];
    std::int64_t count = 0;
    for (std::size_t i = 0; i + 1 < ranges->size(); i += 2) {
        const std::int32_t start = (*ranges)[i];
        const std::int32_t end = (*ranges)[i + 1];
        if (start < 0 || end < start) return -1;
        count += end - start;
        if (count > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return count;
}

void TRecArrayData::WriteToStream(TVFile& stream) const {
    const std::int32_t n = ranges ? static_cast<std::int32_t>(ranges->size()) : 0;
    stream.WriteInt(n);
    if (n == 0) return;
    for (std::int32_t word : *ranges) stream.WriteInt(word);
    stream.WriteInt(kind);
    const std::int64_t count = std::max<std::int64_t>(ElementCount(), 0);
    // A payload shorter than its ranges say is padded, so that the blobs after it stay readable.
    if (kind == BlobStrings) {
        for (std::int64_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            stream.WriteString(strings && at < strings->size() ? (*strings)[at] : std::string());
        }
        return;
    }
    const std::int64_t bytes = kind >= FirstWholeKind ? count : count * ElementSize(kind);
    if (bytes == 0) return;
    const std::int64_t have = std::min<std::int64_t>(bytes, static_cast<std::int64_t>(data.size()));
    if (have > 0) stream.Write(data.data(), static_cast<std::int32_t>(have));
    if (have < bytes) {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(bytes - have));
        stream.Write(zeros.data(), static_cast<std::int32_t>(zeros.size()));
    }
}

bool TRecArrayData::ReadFromStream(TVFile& stream) {
    Clear();
    kind = BlobEmpty;
    const auto left = [&stream] {
        return std::max<std::int64_t>(std::int64_t{stream.GetSize()} - stream.GetPosition(), 0);
    };
    const std::int32_t n = stream.ReadInt();
    if (n == 0) return true;
    if (n < 0 || n > left() / 4) return false;
    ranges->resize(static_cast<std::size_t>(n));
    for (std::int32_t& word : *ranges) word = stream.ReadInt();
    const std::int32_t storedKind = stream.ReadInt();
    if (storedKind < 0 || storedKind > 0xFF) {
        Clear();
        return false;
    }
    kind = static_cast<std::uint8_t>(storedKind);
    const std::int64_t count = ElementCount();
    bool whole = count >= 0;
    if (whole && kind == BlobStrings) {
        // Every stored string takes at least its 4-byte length.
        whole = count <= left() / 4;
        if (whole) {
            strings.emplace();
            strings->reserve(static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i) strings->push_back(stream.ReadString());
            whole = stream.GetPosition() <= stream.GetSize();
        }
    } else if (whole && count > 0) {
        const std::int64_t bytes = kind >= FirstWholeKind ? count : count * ElementSize(kind);
        whole = bytes <= left();
        if (whole && bytes > 0) {
            data.resize(static_cast<std::size_t>(bytes));
            stream.Read(data.data(), static_cast<std::int32_t>(bytes));
        }
    }
    if (!whole) {
        Clear();
        kind = BlobEmpty;
    }
    return whole;
}

}  // namespace tallisk
