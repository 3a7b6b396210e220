// The pen-layer snapshot of a recording: the page's layer when recording started and the map of
// what the recording drew, and their run-length coded stored form.
#include <algorithm>
#include <cstring>

#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "platform/Clock.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Tokens 1..59 are short runs; 60..63 carry the run length - 1 in 1..4 big-endian bytes.
constexpr std::uint8_t kLastShortRun = 59;
constexpr std::uint8_t kLongRun = 60;
// Bytes of the layer plane below this are no ink and are stored as 0.
constexpr std::uint8_t kFirstInk = 64;

void PutRun(std::vector<std::uint8_t>& out, std::uint8_t value, std::int64_t length) {
    if (length == 1 && (value == 0 || value >= kFirstInk)) {
        out.push_back(value);
        return;
    }
    const std::int64_t extra = length - 1;
    if (extra >= 1 && extra <= kLastShortRun) {
        out.push_back(static_cast<std::uint8_t>(extra));
    } else {
        // A lone byte of 1..63 would read as a run token: it goes as a long run of one.
        const int width = extra <= 0xFF ? 1 : extra <= 0xFFFF ? 2 : extra <= 0xFFFFFF ? 3 : 4;
        out.push_back(static_cast<std::uint8_t>(kLongRun + width - 1));
        for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(extra >> (8 * k)));
    }
    out.push_back(value);
}

// Pixels a snapshot plane may hold: the largest layer with room to spare.
constexpr std::int64_t kMaxSnapshotPixels = 0x4000000;

// The storage of the last snapshot given up, at its full size.  A board recording takes a
// snapshot of a two-board-sized layer at every segment start and gives the previous one up at the
// cut; new memory for each would cost far more than the copy itself.
std::vector<std::uint8_t>& SpareSnapshot() {
    static std::vector<std::uint8_t> spare;
    return spare;
}

}  // namespace

bool TRecObjData::SnapshotSizeFits(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 && std::int64_t{width} * (height + 2) <= kMaxSnapshotPixels;
}

std::vector<std::uint8_t> TRecObjData::EncodeRle(const std::uint8_t* bytes, std::int64_t count,
                                                 std::int64_t layerBytes) {
    std::vector<std::uint8_t> out;
    const auto at = [&](std::int64_t i) -> std::uint8_t {
        return i < layerBytes && bytes[i] < kFirstInk ? 0 : bytes[i];
    };
    for (std::int64_t i = 0; i < count;) {
        const std::uint8_t value = at(i);
        std::int64_t end = i + 1;
        while (end < count && at(end) == value) ++end;
        PutRun(out, value, end - i);
        i = end;
    }
    return out;
}

void TRecObjData::DecodeRle(const std::uint8_t* code, std::int64_t size, std::uint8_t* out,
                            std::int64_t room) {
    std::int64_t filled = 0;
    for (std::int64_t i = 0; i < size && filled < room;) {
        const std::uint8_t token = code[i++];
        if (token == 0 || token >= kFirstInk) {
            out[filled++] = token;
            continue;
        }
        std::int64_t length = token + 1;
        if (token >= kLongRun) {
            const int width = token - kLongRun + 1;
            if (i + width > size) break;
            std::int64_t extra = 0;
            for (int k = 0; k < width; ++k) extra = extra << 8 | code[i++];
            length = extra + 1;
        }
        if (i >= size) break;
        const std::uint8_t value = code[i++];
        const std::int64_t n = std::min(length, room - filled);
        std::memset(out + filled, value, static_cast<std::size_t>(n));
        filled += n;
    }
}

void TRecObjData::WriteDrawnAreaRle(TVFile& file) const {
    const std::int64_t plane = std::int64_t{snapshotWidth} * snapshotHeight;
    const std::int64_t count =
        std::min<std::int64_t>(2 * plane, static_cast<std::int64_t>(layerSnapshot.size()));
    const std::vector<std::uint8_t> code = EncodeRle(layerSnapshot.data(), count, plane);
    file.WriteInt(static_cast<std::int32_t>(code.size()));
    if (!code.empty()) file.Write(code.data(), static_cast<std::int32_t>(code.size()));
}

bool TRecObjData::ReadDrawnAreaRle(TVFile& file, std::int32_t width, std::int32_t height) {
    const std::int32_t size = file.ReadInt();
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{file.GetSize()} - file.GetPosition(), 0);
    const bool fits = size >= 0 && size <= left;
    if (!fits || !SnapshotSizeFits(width, height)) {
        file.Seek(file.GetPosition() + static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, left)));
        return false;
    }
    std::vector<std::uint8_t> code(static_cast<std::size_t>(size));
    if (size > 0) file.Read(code.data(), size);
    layerSnapshot.assign(static_cast<std::size_t>(SnapshotBytes(width, height)), 0);
    DecodeRle(code.data(), size, layerSnapshot.data(), 2 * std::int64_t{width} * height);
    snapshotWidth = width;
    snapshotHeight = height;
    return true;
}

void TRecObjData::DropSnapshot() {
    if (layerSnapshot.empty()) return;
    SpareSnapshot() = std::move(layerSnapshot);
    layerSnapshot = {};
}

void TRecObjData::SnapshotLayer(TObj& pagePart) {
    if (SimMainF && SimMainF->ExportRunning) return;
    snapshotMs = platform::MsOfDay();
    snapshotPage = pagePart.CurPage;
    TQzDrawDataCache* layer = QzExeDM ? QzExeDM->FindOrLoadLayer(snapshotPage) : nullptr;
    if (!layer || !layer->Planes || layer->Width <= 0 || layer->Height <= 0) return;
    if (!SnapshotSizeFits(layer->Width, layer->Height)) return;
    const auto bytes = static_cast<std::size_t>(SnapshotBytes(layer->Width, layer->Height));
    const auto plane = static_cast<std::size_t>(std::int64_t{layer->Width} * layer->Height);
    std::vector<std::uint8_t>& spare = SpareSnapshot();
    if (layerSnapshot.size() != bytes && spare.size() == bytes) layerSnapshot.swap(spare);
    if (layerSnapshot.size() == bytes)
        std::memset(layerSnapshot.data() + plane, 0, bytes - plane);
    else
        layerSnapshot.assign(bytes, 0);
    std::memcpy(layerSnapshot.data(), layer->LayerPixels(), plane);
    snapshotWidth = layer->Width;
    snapshotHeight = layer->Height;
}

}  // namespace tallisk
