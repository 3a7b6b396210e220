#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tallisk {

// How the language compares keywords, function names, system variables and variable names:
// without regard to case, also for the full-width Latin, Latin-1, Greek and Cyrillic letters that
// a Japanese user may type.  Other characters compare by code point; a malformed UTF-8 byte
// compares as itself.  Returns <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);

inline bool SameTextNoCase(std::string_view a, std::string_view b) { return CompareTextNoCase(a, b) == 0; }

char32_t NextFoldedMultiByte(std::string_view s, std::size_t& pos);

// The character of `s` at `pos` as CompareTextNoCase sees it, folded; moves `pos` past it.  Two
// texts compare equal exactly when they give the same sequence.
inline char32_t NextFoldedChar(std::string_view s, std::size_t& pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b >= 0x80) return NextFoldedMultiByte(s, pos);
    ++pos;
    return (b >= 'A' && b <= 'Z') ? char32_t(b + 0x20) : char32_t(b);
}

// A fixed list of names looked up without regard to case.  It answers what a binary search with
// CompareTextNoCase over the list sorted by it answers (the first of equal names), but by hashing
// the folded text, so that the tokenizer's lookups cost one pass over the text and no allocation.
class NoCaseIndex {
public:
    // Adds the names in list order; of names that compare equal the first added is found.
    void Add(std::string_view name, int position);
    // The position of the first name equal to `text`, or -1.
    int Find(std::string_view text) const;

private:
    struct Slot {
        std::uint32_t Offset = 0;  // into chars_
        std::uint32_t Length = 0;  // in folded characters
        int Position = -1;         // -1: empty
    };
    void Grow();
    std::size_t Probe(const char32_t* key, std::size_t length, std::uint32_t hash) const;

    std::vector<Slot> slots_;  // open addressing; a power of two, at most half full
    std::vector<char32_t> chars_;
    std::size_t used_ = 0;
    std::size_t longest_ = 0;  // in folded characters: a longer text is no name
};

}  // namespace tallisk
