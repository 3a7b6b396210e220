/*
 * Holds a text as parallel arrays: UTF-16 characters with '\r' as the paragraph mark, one index
 * per character into a table of distinct formats, and one alignment per paragraph. Methods that
 * add or remove text change them together, so that formatOf_ stays as long as chars_ and align_
 * has one entry more than there are marks. Line ends are reduced to '\r' by SetText and Insert,
 * and Text gives CR LF back. The file loader at the end chooses between RTF and plain text and
 * works out the encoding of the latter.
 */
#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/Codec.h"
#include "platform/RichText.h"
#include "platform/RichTextRtf.h"

namespace tallisk::platform {

// Converts points to whole pixels at 4/3 pixel per point, rounded toward zero: 10 points give
// 13.33, so 13. A negative size counts by its magnitude.
std::int32_t FontPixels(double points) {
    const double pixels = std::fabs(std::trunc(points * 4.0 / 3.0));
    // NaN must be caught before the comparison, which it would fail, leaving it to an undefined
    // integer cast; infinity ends at the cap.
    if (std::isnan(pixels)) return 0;
    return pixels >= kMaxFontPixels ? kMaxFontPixels : static_cast<std::int32_t>(pixels);
}

RichDocument::RichDocument() { Clear(); }

void RichDocument::Clear() {
    chars_.clear();
    formatOf_.clear();
    formats_.clear();
    formatIndex_.clear();
    // Even an empty document has one paragraph, and SetText, Insert and Append use its entry
    // without a check.
    align_.assign(1, RichAlign::Left);
}

std::uint32_t RichDocument::Intern(const RichCharFormat& format) {
    // One table entry per distinct format, however the runs alternate.
    std::string key = format.Face;
    key += '\0';
    // Added as raw bytes, so formats share a key when all fields agree. The last byte packs the
    // flags: bold and underline give 1 | 4 = 5.
    for (std::uint32_t v :
         {static_cast<std::uint32_t>(format.Charset), static_cast<std::uint32_t>(format.Pitch),
          static_cast<std::uint32_t>(format.Size), format.Colour})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    key += static_cast<char>((format.Bold ? 1 : 0) | (format.Italic ? 2 : 0) | (format.Underline ? 4 : 0) |
                             (format.StrikeOut ? 8 : 0) | (format.Protected ? 16 : 0));
    auto [it, added] = formatIndex_.emplace(std::move(key), static_cast<std::uint32_t>(formats_.size()));
    if (added) formats_.push_back(format);
    return it->second;
}

std::u16string RichDocument::Text() const {
    std::u16string out;
    out.reserve(chars_.size() + align_.size());
    for (char16_t c : chars_) {
        out += c;
        if (c == u'\r') out += u'\n';
    }
    return out;
}

// Replaces everything but the first paragraph's alignment, which spreads to all new paragraphs.
// Text beyond kMaxLength is cut off, where Insert would refuse it. "a\r\nb\nc" is stored as
// "a\rb\rc" with three alignments.
void RichDocument::SetText(std::u16string_view text) {
    const RichAlign first = align_.front();
    chars_.clear();
    formatOf_.clear();
    formats_.clear();
    formatIndex_.clear();
    align_.assign(1, first);
    const std::uint32_t f = Intern(default_);
    for (std::size_t i = 0; i < text.size() && chars_.size() < static_cast<std::size_t>(kMaxLength); ++i) {
        char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        if (c == u'\n') c = u'\r';
        chars_ += c;
        formatOf_.push_back(f);
        if (c == u'\r') align_.push_back(first);
    }
}

const RichCharFormat& RichDocument::FormatAt(std::int32_t pos) const {
    if (pos < 0 || pos >= Length()) return default_;
    return formats_[formatOf_[static_cast<std::size_t>(pos)]];
}

void RichDocument::ChangeFormat(std::int32_t start, std::int32_t count,
                                const std::function<void(RichCharFormat&)>& change) {
    const std::int32_t from = std::max(0, start);
    // The sum is 64-bit, as start plus count may pass the 32-bit range. A negative start shortens
    // the range: -2 with count 5 covers positions 0 to 2.
    const std::int64_t to = std::min<std::int64_t>(Length(), std::int64_t{start} + std::max(0, count));
    std::uint32_t lastIn = 0xFFFFFFFFu;
    std::uint32_t lastOut = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const std::uint32_t in = formatOf_[static_cast<std::size_t>(i)];
        // change runs once per run of equal indices, so its result must depend on the format
        // alone. It gets a copy, since Intern may grow the table.
        if (in != lastIn) {
            RichCharFormat f = formats_[in];
            change(f);
            lastIn = in;
            lastOut = Intern(f);
        }
        formatOf_[static_cast<std::size_t>(i)] = lastOut;
    }
}

bool RichDocument::Consistent(std::int32_t start, std::int32_t count) const {
    const std::int32_t from = std::max(0, start);
    const std::int64_t to = std::min<std::int64_t>(Length(), std::int64_t{start} + std::max(0, count));
    for (std::int64_t i = from + 1; i < to; ++i) {
        const std::uint32_t a = formatOf_[static_cast<std::size_t>(i)];
        const std::uint32_t b = formatOf_[static_cast<std::size_t>(from)];
        if (a != b && !(formats_[a] == formats_[b])) return false;
    }
    return true;
}

std::int32_t RichDocument::LineStart(std::int32_t line) const {
    if (line <= 0) return 0;
    std::int32_t seen = 0;
    for (std::int32_t i = 0; i < Length(); ++i) {
        if (chars_[static_cast<std::size_t>(i)] == u'\r' && ++seen == line) return i + 1;
    }
    return Length();
}

std::int32_t RichDocument::LineLength(std::int32_t line) const {
    if (line < 0 || line >= LineCount()) return 0;
    const std::int32_t start = LineStart(line);
    std::int32_t end = start;
    while (end < Length() && chars_[static_cast<std::size_t>(end)] != u'\r') ++end;
    return end - start;
}

std::u16string RichDocument::LineText(std::int32_t line) const {
    if (line < 0 || line >= LineCount()) return {};
    return chars_.substr(static_cast<std::size_t>(LineStart(line)),
                         static_cast<std::size_t>(LineLength(line)));
}

RichAlign RichDocument::Alignment(std::int32_t line) const {
    if (line < 0 || line >= LineCount()) return RichAlign::Left;
    return align_[static_cast<std::size_t>(line)];
}

void RichDocument::SetAlignment(std::int32_t line, RichAlign align) {
    if (line >= 0 && line < LineCount()) align_[static_cast<std::size_t>(line)] = align;
}

void RichDocument::SetAllAlignment(RichAlign align) { std::fill(align_.begin(), align_.end(), align); }

void RichDocument::Delete(std::int32_t start, std::int32_t count) {
    const std::int32_t from = std::max(0, start);
    const std::int64_t to = std::min<std::int64_t>(Length(), std::int64_t{start} + std::max(0, count));
    if (to <= from) return;
    // A removed mark joins its paragraph to the next, which keeps the first one's alignment.
    std::int32_t line = 0;
    for (std::int32_t i = 0; i < from; ++i)
        if (chars_[static_cast<std::size_t>(i)] == u'\r') ++line;
    std::int32_t removedMarks = 0;
    for (std::int64_t i = from; i < to; ++i)
        if (chars_[static_cast<std::size_t>(i)] == u'\r') ++removedMarks;
    // The paragraph where the deletion starts keeps its entry; those after it go, one per removed
    // mark. Taking "\rb\r" out of "a\rb\rc" leaves "ac" and one alignment. The marks have to be
    // counted before chars_ is erased.
    if (removedMarks > 0) align_.erase(align_.begin() + line + 1, align_.begin() + line + 1 + removedMarks);
    chars_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    formatOf_.erase(formatOf_.begin() + from, formatOf_.begin() + static_cast<std::ptrdiff_t>(to));
}

bool RichDocument::Insert(std::int32_t pos, std::u16string_view text) {
    // Tested on the raw text, where CR LF still counts as two, and before anything changes, so a
    // refusal leaves the document as it was.
    if (text.size() > static_cast<std::size_t>(kMaxLength - Length())) return false;
    pos = std::clamp(pos, 0, Length());
    // New text takes the format of the character before it, and its new paragraphs the alignment
    // of the one it splits.
    const std::uint32_t f = pos > 0 ? formatOf_[static_cast<std::size_t>(pos - 1)] : Intern(default_);
    std::int32_t line = 0;
    for (std::int32_t i = 0; i < pos; ++i)
        if (chars_[static_cast<std::size_t>(i)] == u'\r') ++line;
    const RichAlign align = align_[static_cast<std::size_t>(line)];
    std::u16string cleaned;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        if (c == u'\n') c = u'\r';
        cleaned += c;
    }
    std::int32_t marks = 0;
    for (char16_t c : cleaned)
        if (c == u'\r') ++marks;
    chars_.insert(static_cast<std::size_t>(pos), cleaned);
    formatOf_.insert(formatOf_.begin() + pos, cleaned.size(), f);
    align_.insert(align_.begin() + line + 1, static_cast<std::size_t>(marks), align);
    return true;
}

// Stores ch as given, so the caller passes '\r' for a paragraph. align takes effect with a mark:
// it sets the paragraph being closed and the one opened after it.
bool RichDocument::Append(char16_t ch, const RichCharFormat& format, RichAlign align) {
    if (Length() >= kMaxLength) return false;
    const std::uint32_t f =
        !formatOf_.empty() && formats_[formatOf_.back()] == format ? formatOf_.back() : Intern(format);
    chars_ += ch;
    formatOf_.push_back(f);
    if (ch == u'\r') {
        align_.back() = align;
        align_.push_back(align);
    }
    return true;
}

namespace {

// Checks that each lead byte has its n continuation bytes; 4 stands for a byte that cannot lead.
// 0xE3 needs two more, so a text ending after one of them fails.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80             ? 0
                              : (c & 0xE0) == 0xC0 ? 1
                              : (c & 0xF0) == 0xE0 ? 2
                              : (c & 0xF8) == 0xF0 ? 3
                                                   : 4;
        if (n == 4 || s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

bool LoadRichTextFile(const std::string& path, RichDocument& doc, std::int64_t maxBytes, bool plainText) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || maxBytes < 0) return false;
    in.seekg(0, std::ios::beg);
    // A long text file is read as far as the limit; RTF cut there would be no RTF.
    const std::int64_t take = std::min<std::int64_t>(size, maxBytes);
    std::string bytes(static_cast<std::size_t>(take), '\0');
    if (take > 0 && !in.read(bytes.data(), take)) return false;
    // An oversized RTF file fails here before doc is touched; a malformed one fails in LoadRtf,
    // which empties doc, and isn't retried as plain text.
    if (!plainText && LooksLikeRtf(bytes)) return size <= maxBytes && LoadRtf(bytes, doc);
    std::string_view text = bytes;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (size > maxBytes) {
        // Drop a UTF-8 character that the limit cut in two.
        std::size_t lead = text.size();
        for (std::size_t k = 0; k < 4 && lead > 0; ++k) {
            const auto c = static_cast<unsigned char>(text[lead - 1]);
            --lead;
            if ((c & 0xC0) != 0x80) break;
        }
        // Shortens the text only where the cut explains the invalid bytes: with an end of E3 81,
        // lead steps back to E3 and both go. If the rest is invalid too, all of it is left for the
        // CP932 decoding.
        if (lead < text.size() && !IsValidUtf8(text) && IsValidUtf8(text.substr(0, lead)))
            text = text.substr(0, lead);
    }
    const std::string utf8 = IsValidUtf8(text) ? std::string(text) : Cp932ToUtf8(text);
    doc.SetText(Utf8ToUtf16(utf8));
    return true;
}

}  // namespace tallisk::platform
