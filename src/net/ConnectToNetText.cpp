#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "net/ConnectToNet.h"
#include "platform/Codec.h"

namespace tallisk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string_view UpToZero(std::string_view body) {
    const std::size_t zero = body.find('\0');
    return zero == std::string_view::npos ? body : body.substr(0, zero);
}

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsWellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t pos = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(text.data()));
        const std::size_t before = pos;
        const char32_t c = platform::DecodeUtf8(text, pos);
        // A malformed sequence decodes as U+FFFD over one byte; the character itself takes three.
        if (c == kReplacement && pos - before == 1) return false;
        p += pos - before;
    }
    return true;
}

std::string RepairUtf8(std::string_view text) {
    if (IsWellFormedUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t pos = 0; pos < text.size();) platform::AppendUtf8(out, platform::DecodeUtf8(text, pos));
    return out;
}

std::string EucJpToUtf8(std::string_view bytes) {
    const iconv_t cd = ::iconv_open("UTF-8", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return RepairUtf8(bytes);
    // Three bytes of UTF-8 at most for each byte in, U+FFFD for a refused byte included.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with the room above
        // A refused or cut-off character: one byte becomes U+FFFD and decoding goes on after it.
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string mark;
        platform::AppendUtf8(mark, kReplacement);
        if (toLeft < mark.size()) break;
        mark.copy(to, mark.size());
        to += mark.size();
        toLeft -= mark.size();
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace

THttpCharset DecideHttpCharset(std::string_view body) {
    body = UpToZero(body);
    // Only the head is searched: a declaration must end before "</head>" to count.
    const std::string_view head = body.substr(0, std::min(body.find("</head>"), body.size()));
    auto declares = [&](std::string_view what) { return head.find(what) != std::string_view::npos; };
    if (declares("charset=UTF-8")) return THttpCharset::Utf8;
    if (declares("charset=Shift_JIS")) return THttpCharset::ShiftJis;
    if (declares("charset=EUC-JP")) return THttpCharset::EucJp;
    return THttpCharset::Utf8;
}

std::string DecodeHttpReply(std::string_view body) {
    body = UpToZero(body);
    switch (DecideHttpCharset(body)) {
        case THttpCharset::ShiftJis:
            return platform::Cp932ToUtf8(body);
        case THttpCharset::EucJp:
            return EucJpToUtf8(body);
        case THttpCharset::Utf8:
            break;
    }
    return RepairUtf8(body);
}

std::vector<std::string> SplitReplyLines(std::string_view text) {
    std::vector<std::string> lines;
    // One allocation for the list: a page may hold a hundred thousand lines.
    std::size_t breaks = 0;
    for (const char c : text) breaks += c == '\n' || c == '\r';
    lines.reserve(breaks + 1);
    // Each line's end is the nearer of its next LF and its next CR, both found by memchr: a pass
    // that tests every byte against both takes three times as long on a large page.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* nextLf = nullptr;
    for (const char* start = begin; start < end;) {
        if (nextLf < start) {
            nextLf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            if (!nextLf) nextLf = end;
        }
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(nextLf - start)));
        const char* stop = cr ? cr : nextLf;
        lines.emplace_back(start, static_cast<std::size_t>(stop - start));
        if (stop == end) break;
        start = stop + 1;
        if (*stop == '\r' && start < end && *start == '\n') ++start;
    }
    return lines;
}

std::string EncodeHttpUrl(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        const bool escape =
            c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(ch) != std::string_view::npos;
        if (!escape) {
            out += ch;
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace tallisk
