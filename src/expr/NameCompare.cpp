/*
 * Folds UTF-8 text to lower case one character at a time and builds both a three-way comparison
 * and a hash index on the folded sequence. Because the comparison and the index take their
 * characters from the same folding, they agree on which names are equal. The index stores folded
 * names end to end in one array, and its slots point into that array. Adding may grow the table
 * and rehash it; finding changes nothing.
 */
#include "expr/NameCompare.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tallisk {

// A character of two to four bytes, folded to lower case; malformed bytes stand for themselves
// above the Unicode range so that they never equal a real character.
char32_t NextFoldedMultiByte(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return 0x110000 + b0;
    }
    // The last byte needed lies at pos + extra, so reaching the size already means a cut-off
    // character. Only the lead byte is consumed, here and on a bad continuation byte, so the bytes
    // after it are read afresh.
    if (pos + extra >= s.size()) {
        ++pos;
        return 0x110000 + b0;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0x110000 + b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    if (cp >= 0xFF21 && cp <= 0xFF3A) return cp + 0x20;  // full-width Latin
    // 0xD7 is the multiplication sign; shifted, it would equal the division sign 0xF7.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    // 0x3A2 is unassigned and would otherwise fold onto the final sigma 0x3C2.
    if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 0x20;  // Greek
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    return cp;
}

namespace {

// Sizes the stack buffers of Add and Find. Add throws beyond it, so longest_ can't exceed it and
// Find's test against longest_ also guards its buffer.
constexpr std::size_t kLongestName = 64;

std::uint32_t HashStep(std::uint32_t h, char32_t c) {
    return (h ^ static_cast<std::uint32_t>(c)) * 16777619u;
}
constexpr std::uint32_t kHashStart = 2166136261u;

}  // namespace

// When one text is a prefix of the other the shorter sorts first: "ab" against "ABC" gives -1.
int CompareTextNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = NextFoldedChar(a, i);
        const char32_t cb = NextFoldedChar(b, j);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Linear probing that returns either the slot of an equal key or the empty slot where it would go.
// The mask needs a power-of-two size, and the loop ends only because empty slots remain. With 64
// slots, hash 70 starts at slot 6.
std::size_t NoCaseIndex::Probe(const char32_t* key, std::size_t length, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.Position < 0) return i;
        if (slot.Length != length) continue;
        const char32_t* stored = chars_.data() + slot.Offset;
        std::size_t k = 0;
        while (k < length && stored[k] == key[k]) ++k;
        if (k == length) return i;
    }
}

// Slots keep no hash, so it is recomputed from chars_ with the same steps as in Add; the stored
// offsets stay valid because chars_ is untouched.
void NoCaseIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.Position < 0) continue;
        std::uint32_t h = kHashStart;
        for (std::uint32_t k = 0; k < slot.Length; ++k) h = HashStep(h, chars_[slot.Offset + k]);
        slots_[Probe(chars_.data() + slot.Offset, slot.Length, h)] = slot;
    }
}

void NoCaseIndex::Add(std::string_view name, int position) {
    char32_t key[kLongestName];
    std::size_t length = 0;
    std::uint32_t h = kHashStart;
    for (std::size_t pos = 0; pos < name.size();) {
        if (length == kLongestName) throw std::length_error("name too long for the index");
        key[length] = NextFoldedChar(name, pos);
        h = HashStep(h, key[length++]);
    }
    // Growing comes before probing, as it would invalidate the slot reference and Probe can't work
    // on an empty table. With 64 slots, 32 names fit; at the next one 33 * 2 > 64 doubles the
    // table.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Slot& slot = slots_[Probe(key, length, h)];
    if (slot.Position >= 0) return;  // an equal name came first
    slot.Offset = static_cast<std::uint32_t>(chars_.size());
    slot.Length = static_cast<std::uint32_t>(length);
    slot.Position = position;
    chars_.insert(chars_.end(), key, key + length);
    ++used_;
    if (length > longest_) longest_ = length;
}

int NoCaseIndex::Find(std::string_view text) const {
    if (slots_.empty()) return -1;
    char32_t key[kLongestName];
    std::size_t length = 0;
    std::uint32_t h = kHashStart;
    for (std::size_t pos = 0; pos < text.size();) {
        if (length == longest_) return -1;
        key[length] = NextFoldedChar(text, pos);
        h = HashStep(h, key[length++]);
    }
    // A miss lands on an empty slot, whose Position is already -1.
    return slots_[Probe(key, length, h)].Position;
}

}  // namespace tallisk
