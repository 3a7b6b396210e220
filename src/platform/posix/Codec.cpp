#include "platform/Codec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tallisk::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return IconvHandle();
    return IconvHandle(cd);
}

// A converter of one direction, opened by a thread on its first use and kept until it ends:
// opening one sets up the conversion's tables, far more work than converting a field of a record.
// Null when the system has no such conversion.
class KeptConverter {
public:
    KeptConverter(const char* to, const char* from) : to_(to), from_(from) {}
    void* Get() {
        if (!tried_) {
            handle_ = OpenIconv(to_, from_);
            tried_ = true;
        }
        // Each text starts from the initial shift state, whatever the last one left behind.
        if (handle_) iconv(static_cast<iconv_t>(handle_.get()), nullptr, nullptr, nullptr, nullptr);
        return handle_.get();
    }

private:
    const char* to_;
    const char* from_;
    bool tried_ = false;
    IconvHandle handle_;
};

void* Cp932Decoder() {
    thread_local KeptConverter converter("UTF-8", "CP932");
    return converter.Get();
}

void* Cp932Encoder() {
    thread_local KeptConverter converter("CP932", "UTF-8");
    return converter.Get();
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts one character's bytes; false when iconv refuses them.
bool ConvertChunk(void* cd, std::string_view in, std::string& out) {
    iconv(static_cast<iconv_t>(cd), nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(static_cast<iconv_t>(cd), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0)
        return false;
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
}

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Every character of CP932 above ASCII as iconv converts it alone, U+FFFD where it refuses: a lead
// byte with each byte after it, and each byte by itself (a lead byte at the end of the text).  The
// first text of a megabyte builds it (some fifteen thousand iconv calls), and from then on every
// text is converted through it: iconv takes several times as long per character.  A whole text
// converts as its characters do one by one, so both roads give the same bytes.
class Cp932Table {
public:
    struct Entry {
        std::uint8_t length;  // kSlow: converted by iconv each time
        char bytes[3];
    };
    static constexpr std::uint8_t kSlow = 0xFF;
    // Texts from this size on build the table if no text did before.
    static constexpr std::size_t kWorthBuilding = std::size_t{1} << 20;

    static const Cp932Table* For(std::size_t textBytes) {
        if (!built_.load(std::memory_order_acquire) && textBytes < kWorthBuilding) return nullptr;
        static const std::unique_ptr<Cp932Table> table = Build();
        built_.store(true, std::memory_order_release);
        return table.get();
    }
    const Entry& Pair(unsigned char lead, unsigned char trail) const { return pairs_[(lead - 0x80) * 256 + trail]; }
    const Entry& Single(unsigned char c) const { return singles_[c - 0x80]; }

private:
    static std::unique_ptr<Cp932Table> Build() {
        IconvHandle cd = OpenIconv("UTF-8", "CP932");
        if (!cd) return nullptr;
        auto table = std::make_unique<Cp932Table>();
        const auto fill = [&](Entry& e, std::string_view bytes) {
            std::string out;
            if (!ConvertChunk(cd.get(), bytes, out)) {
                out.clear();
                AppendUtf8(out, kReplacement);
            }
            if (out.size() > sizeof e.bytes) {
                e.length = kSlow;
                return;
            }
            e.length = static_cast<std::uint8_t>(out.size());
            out.copy(e.bytes, out.size());
        };
        for (int c = 0x80; c < 0x100; ++c) {
            const char lead = static_cast<char>(c);
            fill(table->singles_[c - 0x80], std::string_view(&lead, 1));
            if (!IsCp932Lead(static_cast<unsigned char>(c))) continue;
            for (int t = 0; t < 0x100; ++t) {
                const char pair[2] = {lead, static_cast<char>(t)};
                fill(table->pairs_[(c - 0x80) * 256 + t], std::string_view(pair, 2));
            }
        }
        return table;
    }

    static inline std::atomic<bool> built_{false};
    std::array<Entry, 128 * 256> pairs_{};
    std::array<Entry, 128> singles_{};
};

std::string Cp932ToUtf8ByTable(const Cp932Table& table, std::string_view cp932) {
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const std::size_t n = cp932.size();
    // Three bytes of room for each byte in, and three more: each character goes in as three bytes.
    std::string out(n * 3 + 3, '\0');
    char* to = out.data();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
            ++i;
            continue;
        }
        const bool pair = IsCp932Lead(c) && i + 1 < n;
        const Cp932Table::Entry& e = pair ? table.Pair(c, in[i + 1]) : table.Single(c);
        if (e.length == Cp932Table::kSlow) {
            std::string one;
            if (!ConvertChunk(Cp932Decoder(), cp932.substr(i, pair ? 2 : 1), one)) AppendUtf8(one, kReplacement);
            // More than three bytes for one character: the room for the rest is found again.
            const std::size_t used = static_cast<std::size_t>(to - out.data());
            out.resize(std::max(out.size(), used + one.size() + (n - i) * 3 + 3));
            to = std::copy(one.begin(), one.end(), out.data() + used);
        } else {
            std::memcpy(to, e.bytes, 3);
            to += e.length;
        }
        i += pair ? 2 : 1;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

}  // namespace

char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    const auto c0 = static_cast<unsigned char>(s[pos]);
    if (c0 < 0x80) {
        ++pos;
        return c0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c0 & 0xE0) == 0xC0) {
        extra = 1, cp = c0 & 0x1F, min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        extra = 2, cp = c0 & 0x0F, min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        extra = 3, cp = c0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    // ASCII reads the same in both.
    if (IsAscii(cp932)) return std::string(cp932);
    if (const Cp932Table* table = Cp932Table::For(cp932.size())) return Cp932ToUtf8ByTable(*table, cp932);
    void* const cd = Cp932Decoder();
    // A byte of CP932 never gives more than three of UTF-8, a refused one's U+FFFD included.
    std::string out(cp932.size() * 3, '\0');
    std::size_t used = 0;
    std::string one;
    for (std::size_t i = 0; i < cp932.size();) {
        if (cd) {
            // Everything iconv accepts goes in one call; it stops in front of a character it refuses.
            char* inPtr = const_cast<char*>(cp932.data() + i);
            size_t inLeft = cp932.size() - i;
            char* outPtr = out.data() + used;
            size_t outLeft = out.size() - used;
            iconv(static_cast<iconv_t>(cd), &inPtr, &inLeft, &outPtr, &outLeft);
            i = cp932.size() - inLeft;
            used = out.size() - outLeft;
            if (i == cp932.size()) break;
        }
        // One character alone, as it always was: ASCII as it is, a lead byte with the byte after it,
        // any other byte by itself; what iconv refuses becomes U+FFFD.
        const auto c = static_cast<unsigned char>(cp932[i]);
        const std::size_t len = c >= 0x80 && IsCp932Lead(c) && i + 1 < cp932.size() ? 2 : 1;
        one.clear();
        if (c < 0x80) {
            one += static_cast<char>(c);
        } else if (!cd || !ConvertChunk(cd, cp932.substr(i, len), one)) {
            AppendUtf8(one, kReplacement);
        }
        if (used + one.size() > out.size()) out.resize(std::max(out.size() * 2, used + one.size()));
        one.copy(out.data() + used, one.size());
        used += one.size();
        i += len;
    }
    out.resize(used);
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    void* const cd = Cp932Encoder();
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t cp = DecodeUtf8(utf8, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp == kReplacement || !cd || !ConvertChunk(cd, utf8.substr(start, pos - start), out))
            out += '?';
    }
    return out;
}

}  // namespace tallisk::platform
