// GIF89a frame blocks: graphic control extension, image descriptor and LZW image data.
#include "imaging/GIFImage.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "container/MemoryStream.h"

namespace tallisk {

namespace {

// Turns frames of palette indices into GIF89a blocks. SaveToStream checks every frame before any
// byte is made, so the writers rely on CheckFrame for non-null data, at least one pixel and
// indices below the colour count. WriteFrame emits the fixed-size blocks through ByteSink, then
// EncodeImageData looks strings up in a StringTable and hands their codes to a CodePacker. The
// bytes gather in one vector that goes to the stream in a single write. The variable here keeps
// the outcome of the latest call for LastError.
TGIFError gLastError = geNone;

constexpr int kMaxCodeBits = 12;
constexpr int kCodeLimit = 1 << kMaxCodeBits;  // 4096
constexpr int kHashSlots = 5119;               // prime, above the 4096 - 258 possible entries

class ByteSink {
public:
    explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void U8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Packs codes least significant bit first into sub-blocks of at most 255 bytes.
class CodePacker {
public:
    explicit CodePacker(std::vector<std::uint8_t>& out) : out_(out) {}

    // At most 7 bits are pending on entry and a code adds up to 12, so 32 bits are enough. Codes
    // 4, 5 and 1 at 3 bits each add up to 4 + 40 + 64 = 108: byte 108 goes out and one zero bit
    // stays pending.
    void Put(int code, int bits) {
        accumulator_ |= static_cast<std::uint32_t>(code) << pending_;
        pending_ += bits;
        while (pending_ >= 8) {
            Byte(accumulator_ & 0xFF);
            accumulator_ >>= 8;
            pending_ -= 8;
        }
    }

    // The last partial byte, the last sub-block and the block terminator.
    void Finish() {
        if (pending_ > 0) Byte(accumulator_ & 0xFF);
        accumulator_ = 0;
        pending_ = 0;
        FlushBlock();
        out_.push_back(0);
    }

private:
    void Byte(std::uint32_t b) {
        if (blockLength_ == 255) FlushBlock();
        block_[blockLength_++] = static_cast<std::uint8_t>(b);
    }
    void FlushBlock() {
        // An empty block must not be written: its length byte of 0 would read as the terminator
        // and end the image data early.
        if (blockLength_ == 0) return;
        out_.push_back(static_cast<std::uint8_t>(blockLength_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockLength_);
        blockLength_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::array<std::uint8_t, 255> block_{};
    int blockLength_ = 0;
    std::uint32_t accumulator_ = 0;
    int pending_ = 0;
};

// The string table: open addressing on prefix code + 4096 x index.
class StringTable {
public:
    StringTable() { Clear(); }
    void Clear() { std::fill(keys_.begin(), keys_.end(), -1); }
    // The slot holding the key, or the empty slot where it belongs.
    int Find(int prefix, int index) const {
        const std::int32_t key = prefix + kCodeLimit * index;
        // The first slot is at most 4095, so it is in range. The step is never 0 and the slot
        // count is prime, so probing reaches every slot, and with at most 4090 entries between
        // clears it meets an empty one. Prefix 5 with index 3 starts at 48 ^ 5 = 53, steps back by
        // 5066 and wraps to 106.
        int slot = (index << 4) ^ prefix;
        const int step = slot == 0 ? 1 : kHashSlots - slot;
        while (keys_[slot] != key && keys_[slot] != -1) {
            slot -= step;
            if (slot < 0) slot += kHashSlots;
        }
        return slot;
    }
    bool Holds(int slot) const { return keys_[slot] != -1; }
    int Code(int slot) const { return codes_[slot]; }
    void Enter(int slot, int prefix, int index, int code) {
        keys_[slot] = prefix + kCodeLimit * index;
        codes_[slot] = code;
    }

private:
    std::array<std::int32_t, kHashSlots> keys_;
    std::array<std::int32_t, kHashSlots> codes_{};
};

// The smallest width whose range holds all the colours: 5 colours need 3 bits, as 2 bits hold only
// 4.
int MinimumCodeSize(int colours) {
    int bits = 1;
    while (bits < 8 && colours > (1 << bits)) ++bits;
    return bits;
}

void EncodeImageData(const TFrameInfo& frame, std::vector<std::uint8_t>& out) {
    // A code size of 1 is not allowed by decoders for the data itself: it is written and used as 2.
    const int b = std::max(2, MinimumCodeSize(frame.iiColorUsed));
    out.push_back(static_cast<std::uint8_t>(b));

    const int clearCode = 1 << b;
    const int endCode = clearCode + 1;
    int nextCode = clearCode + 2;
    int size = b + 1;
    CodePacker packer(out);
    auto table = std::make_unique<StringTable>();

    // The width grows after a code is written, not when an entry is made, because the decoder
    // makes its entries one code later. With b = 2 the third data code still takes 3 bits;
    // nextCode is then 8, so the following code takes 4.
    auto write = [&](int code) {
        packer.Put(code, size);
        if (nextCode > (1 << size) - 1 && size < kMaxCodeBits) ++size;
    };

    write(clearCode);
    // Widened first, as 65535 x 65535 pixels overflow 32 bits.
    const std::int64_t count = std::int64_t{frame.iiWidth} * frame.iiHeight;
    const std::uint8_t* data = frame.iiData;
    // A single index is its own code. With b = 2 the indices 1 1 1 1 come out as 4, 1, 6, 1, 5:
    // the first pair is entered as 6 and matched by the next two.
    int string = data[0];
    for (std::int64_t i = 1; i < count; ++i) {
        const int k = data[i];
        const int slot = table->Find(string, k);
        if (table->Holds(slot)) {
            string = table->Code(slot);
            continue;
        }
        write(string);
        const int prefix = string;
        string = k;
        if (nextCode < kCodeLimit) {
            table->Enter(slot, prefix, k, nextCode++);
        } else {
            // All 4096 codes are taken. The clear code must go out before the width is reset,
            // because the decoder still reads 12 bits here.
            table->Clear();
            write(clearCode);
            nextCode = clearCode + 2;
            size = b + 1;
        }
    }
    write(string);
    write(endCode);
    packer.Finish();
}

std::uint32_t DisposalCode(TDisposalType disposal) {
    switch (disposal) {
        case TDisposalType::dtDoNothing:
            return 1;
        case TDisposalType::dtToBackground:
            return 2;
        case TDisposalType::dtToPrevious:
            return 3;
        default:
            return 0;
    }
}

void WriteFrame(const TFrameInfo& frame, std::vector<std::uint8_t>& out) {
    ByteSink sink(out);
    const bool transparent = frame.iiTransparent && frame.iiTransparentColorIndex != 255;
    sink.U8(0x21);
    sink.U8(0xF9);
    sink.U8(0x04);
    // Disposal starts at bit 2, and bit 0 says whether the transparent index counts: to-background
    // with transparency gives 2 << 2 | 1 = 9.
    sink.U8(DisposalCode(frame.iiDisposalMethod) << 2 | (transparent ? 1 : 0));
    // Hundredths of a second; a display time past the field's range stays at its longest.
    sink.U16(static_cast<std::uint32_t>(std::clamp(frame.iiDelay / 10, 0, 0xFFFF)));
    sink.U8(transparent ? static_cast<std::uint32_t>(frame.iiTransparentColorIndex) : 0);
    sink.U8(0x00);

    sink.U8(0x2C);
    sink.U16(static_cast<std::uint32_t>(frame.iiLeft));
    sink.U16(static_cast<std::uint32_t>(frame.iiTop));
    sink.U16(static_cast<std::uint32_t>(frame.iiWidth));
    sink.U16(static_cast<std::uint32_t>(frame.iiHeight));
    sink.U8(frame.iiInterlaced ? 0x40 : 0x00);

    EncodeImageData(frame, out);
}

bool InField(std::int32_t v, std::int32_t low) { return v >= low && v <= 0xFFFF; }

// The size test comes before the scan, which reads width x height bytes. An index not below the
// colour count could equal the clear or end code and break the LZW stream.
TGIFError CheckFrame(const TFrameInfo* frame) {
    if (!frame || !frame->iiData) return geInternal;
    if (!InField(frame->iiLeft, 0) || !InField(frame->iiTop, 0) || !InField(frame->iiWidth, 1) ||
        !InField(frame->iiHeight, 1))
        return geInternal;
    if (frame->iiColorUsed < 1 || frame->iiColorUsed > 256) return geTooManyColors;
    if (frame->iiTransparent && frame->iiTransparentColorIndex != 255 &&
        (frame->iiTransparentColorIndex < 0 || frame->iiTransparentColorIndex > 255))
        return geIndexOutOfBounds;
    const std::int64_t count = std::int64_t{frame->iiWidth} * frame->iiHeight;
    const std::uint8_t* data = frame->iiData;
    if (std::any_of(data, data + count, [&](std::uint8_t v) { return v >= frame->iiColorUsed; }))
        return geIndexOutOfBounds;
    return geNone;
}

}  // namespace

namespace Gifimage {

bool SaveToStream(TMemoryStream& stream, const TSaveInfo& info) {
    TGIFError error = geNone;
    if (info.siNumFrames < 1 || info.siNumFrames > kMaxGifFrames ||
        (info.siNumFrames > 1 && !info.siUseGlobalColorTable))
        error = geInternal;
    // Stops at the first bad frame, whose error is kept. A frame count out of range skips the
    // loop, so siFrames is not indexed past its end.
    for (std::int32_t i = 0; error == geNone && i < info.siNumFrames; ++i)
        error = CheckFrame(info.siFrames[i]);
    gLastError = error;
    if (error != geNone) return false;

    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < info.siNumFrames; ++i) WriteFrame(*info.siFrames[i], out);
    stream.Write(out.data(), static_cast<std::int64_t>(out.size()));
    return true;
}

TGIFError LastError() { return gLastError; }

}  // namespace Gifimage

}  // namespace tallisk
