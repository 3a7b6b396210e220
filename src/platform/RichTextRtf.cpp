/*
 * Turns RTF into a RichDocument and back. The reader makes one pass over the bytes, keeps the
 * formatting in st_, saves it on a stack at '{' and takes it back at '}', and sends characters
 * through Put, which routes them by destination: document text, font name, colour table or
 * nothing. Fonts and colours are looked up as each character is appended, so their tables must
 * come before the text that uses them. The writer works the other way round: it builds the body
 * first, collecting fonts and colours, then puts the tables in front.
 */
#include "platform/RichTextRtf.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Codec.h"

namespace tallisk::platform {
namespace {

enum class Dest { Text, FontTable, ColourTable, Skip };

struct GroupState {
    Dest dest = Dest::Text;
    std::int32_t font = -1;  // -1: the default font
    std::int32_t halfPoints = 24;
    std::int32_t colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool protect = false;
    std::int32_t uc = 1;
    RichAlign align = RichAlign::Left;
};

struct FontEntry {
    std::string face;
    std::int32_t charset = 1;
    std::int32_t pitch = 0;
};

constexpr std::int32_t kShiftJisCharset = 128;
constexpr std::size_t kMaxWordLength = 32;
constexpr std::int32_t kTwipsPerPoint = 20;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Destinations whose content is no text of the document.
bool IsSkippedDestination(std::string_view word) {
    // Compared with the whole word, and asked by Word only for the first word of a group; further
    // on the same word is ignored.
    static constexpr std::string_view kSkipped[] = {"stylesheet",
                                                    "info",
                                                    "pict",
                                                    "object",
                                                    "header",
                                                    "headerl",
                                                    "headerr",
                                                    "headerf",
                                                    "footer",
                                                    "footerl",
                                                    "footerr",
                                                    "footerf",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "rsidtbl",
                                                    "themedata",
                                                    "colorschememapping",
                                                    "latentstyles",
                                                    "datastore",
                                                    "xmlnstbl",
                                                    "fldinst",
                                                    "filetbl",
                                                    "revtbl",
                                                    "generator",
                                                    "author",
                                                    "operator",
                                                    "title",
                                                    "nonshppict",
                                                    "shp",
                                                    "footnote",
                                                    "annotation",
                                                    "bkmkstart",
                                                    "bkmkend",
                                                    "private"};
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Reads one text once: Run does not reset the tables or the state, so each load needs a new
// reader. The bytes behind in must outlive it. When Run returns false, doc may hold part of the
// text, which LoadRtf clears.
class RtfReader {
public:
    RtfReader(std::string_view in, RichDocument& doc) : in_(in), doc_(doc) {}

    bool Run() {
        doc_.Clear();
        std::size_t pos = 0;
        while (pos < in_.size() &&
               (in_[pos] == ' ' || in_[pos] == '\r' || in_[pos] == '\n' || in_[pos] == '\t'))
            ++pos;
        pos_ = pos;
        bool started = false;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                // Pending bytes belong to the group they stand in, so they are decoded before st_
                // changes; otherwise the charset of the wrong font could be used.
                FlushBytes();
                if (static_cast<std::int32_t>(stack_.size()) >= kRtfMaxDepth) return false;
                stack_.push_back(st_);
                // A group boundary ends the skipping of fallback characters, so a short fallback
                // can't swallow text beyond the brace.
                skip_ = 0;
                groupStart_ = true;
                started = true;
                ++pos_;
                continue;
            }
            if (c == '}') {
                FlushBytes();
                ++pos_;
                if (stack_.empty()) break;
                const Dest closing = st_.dest;
                st_ = stack_.back();
                stack_.pop_back();
                // Leaving the table completes a last font that had no ';'. The groups of single
                // fonts inside the table restore to FontTable and don't come here.
                if (closing == Dest::FontTable && st_.dest != Dest::FontTable) FinishFont();
                skip_ = 0;
                groupStart_ = false;
                if (stack_.empty() && started) break;
                continue;
            }
            if (c == '\\') {
                if (!Control()) return false;
                continue;
            }
            ++pos_;
            // Line ends are layout of the RTF text; NUL bytes (a record padded with zeros) are nothing.
            if (c == '\r' || c == '\n' || c == '\0') continue;
            groupStart_ = false;
            if (static_cast<unsigned char>(c) >= 0x80) {
                if (!RawByte(static_cast<std::uint8_t>(c))) return false;
            } else {
                FlushBytes();
                if (!Char(static_cast<char16_t>(c))) return false;
            }
        }
        FlushBytes();
        // FlushBytes returns nothing, so a full document met while decoding is recorded in failed_
        // and reported here.
        if (failed_) return false;
        // The document's tab stops are those of its first paragraph.
        doc_.SetTabStops(firstTabs_ ? *firstTabs_ : paraTabs_);
        // The last paragraph mark is the document's own end mark.
        if (doc_.Length() > 0 && doc_.Chars().back() == u'\r') {
            // An empty text keeps the attributes of its end mark for what is typed next.
            if (doc_.Length() == 1) doc_.SetDefaultFormat(RichCharFormat(doc_.FormatAt(0)));
            // Delete also drops the alignment entry that the mark opened: "abc\par" leaves one
            // paragraph with the alignment of that mark.
            doc_.Delete(doc_.Length() - 1, 1);
        } else {
            // Without a closing mark no Append has set the alignment of the last paragraph, so the
            // one seen with its last character is used.
            doc_.SetLastAlignment(openAlign_);
        }
        return true;
    }

private:
    // One control word or symbol at pos_ (the backslash).
    bool Control() {
        ++pos_;
        if (pos_ >= in_.size()) return true;
        const char c = in_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            if (c == '\'') {
                if (pos_ + 1 >= in_.size()) {
                    pos_ = in_.size();
                    return true;
                }
                // These bytes are gathered with no flush in between, so that \'82\'a0 reaches the
                // decoder as 0x82 0xA0, one Shift-JIS character. A pair that isn't hexadecimal is
                // consumed and dropped.
                const int hi = HexValue(in_[pos_]);
                const int lo = HexValue(in_[pos_ + 1]);
                pos_ += 2;
                groupStart_ = false;
                if (hi < 0 || lo < 0) return true;
                return RawByte(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            FlushBytes();
            // Only a \* that opens its group marks it as skipped; its whole content then goes,
            // nested groups included, whatever word follows.
            groupStart_ = c == '*' && groupStart_;
            switch (c) {
                case '*':
                    if (groupStart_) st_.dest = Dest::Skip;
                    return true;
                case '\\':
                case '{':
                case '}':
                    return Char(static_cast<char16_t>(c));
                case '~':
                    return Char(u'\u00A0');
                case '_':
                    return Char(u'\u2011');
                case '\r':
                case '\n':
                    return Paragraph();
                default:
                    return true;
            }
        }
        FlushBytes();
        std::string word;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) {
            // Letters past the limit are consumed but not kept, so the tail of an overlong word
            // doesn't become text.
            if (word.size() < kMaxWordLength) word += in_[pos_];
            ++pos_;
        }
        bool hasParam = false;
        bool negative = false;
        std::int64_t param = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            hasParam = true;
            // Stops at 0x7FFFFFFF, so any number of digits fits the 32-bit cast, negated or not.
            if (param < 0x7FFFFFFF)
                param = std::min<std::int64_t>(param * 10 + (in_[pos_] - '0'), 0x7FFFFFFF);
            ++pos_;
        }
        if (negative) param = -param;
        // One space ends a control word and is no text; a second one is.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        const bool atStart = groupStart_;
        groupStart_ = false;
        return Word(word, hasParam, static_cast<std::int32_t>(param), atStart);
    }

    // The order of the tests matters: \bin counts even in a skipped group, because its data may
    // hold braces; a skipped group then ignores everything else; destination words come before the
    // table words, and character formatting is reached only for document text.
    bool Word(const std::string& w, bool hasParam, std::int32_t p, bool atStart) {
        if (w == "bin") {
            // Binary data of the given length follows; it is never text.
            const std::size_t n = hasParam && p > 0 ? static_cast<std::size_t>(p) : 0;
            pos_ += std::min(n, in_.size() - pos_);
            return true;
        }
        if (st_.dest == Dest::Skip) return true;
        if (w == "fonttbl") {
            st_.dest = Dest::FontTable;
            return true;
        }
        if (w == "colortbl") {
            st_.dest = Dest::ColourTable;
            return true;
        }
        if (atStart && IsSkippedDestination(w)) {
            st_.dest = Dest::Skip;
            return true;
        }
        if (w == "deff") {
            deff_ = p;
            return true;
        }
        if (w == "ansicpg") {
            codePage_ = p;
            return true;
        }
        if (w == "uc") {
            st_.uc = std::clamp(p, 0, 8);
            return true;
        }
        if (w == "u") {
            const auto unit = static_cast<char16_t>(p < 0 ? p + 65536 : p);
            const bool ok = Char(unit);
            // Set after Char, which would otherwise count the character itself as part of its own
            // fallback.
            skip_ = st_.uc;
            return ok;
        }
        if (st_.dest == Dest::FontTable) {
            if (w == "f") {
                FinishFont();
                fontNumber_ = p;
                fontOpen_ = true;
            } else if (w == "fcharset") {
                font_.charset = p;
            } else if (w == "fprq") {
                font_.pitch = p;
            }
            return true;
        }
        if (st_.dest == Dest::ColourTable) {
            // Colours are packed as 0xRRGGBB; each mask clears one byte before the new value goes
            // in. Red 255, green 128, blue 0 give 0xFF8000.
            const std::uint32_t v = static_cast<std::uint32_t>(std::clamp(p, 0, 255));
            if (w == "red") colour_ = (colour_ & 0x00FFFF) | v << 16;
            if (w == "green") colour_ = (colour_ & 0xFF00FF) | v << 8;
            if (w == "blue") colour_ = (colour_ & 0xFFFF00) | v;
            return true;
        }
        // A switch without a number turns on: \b and \b1 are on, \b0 is off.
        const bool on = !hasParam || p != 0;
        if (w == "par" || w == "line") return Paragraph();
        if (w == "tab") return Char(u'\t');
        if (w == "pard") {
            // paraTabs_ is no part of GroupState: the stops last until the next \pard, across
            // closing braces.
            paraTabs_.clear();
            return Set(st_.align, RichAlign::Left);
        }
        // \tx720 becomes 36 points, and a remainder is dropped: 730 gives 36 too.
        if (w == "tx") {
            // Twips; the document keeps whole points.
            if (hasParam && p >= 0 && paraTabs_.size() < static_cast<std::size_t>(kRtfMaxTableEntries))
                paraTabs_.push_back(p / kTwipsPerPoint);
            return true;
        }
        if (w == "ql" || w == "qj" || w == "qd") return Set(st_.align, RichAlign::Left);
        if (w == "qc") return Set(st_.align, RichAlign::Centre);
        if (w == "qr") return Set(st_.align, RichAlign::Right);
        if (w == "f") return Set(st_.font, p);
        if (w == "fs") return Set(st_.halfPoints, hasParam ? std::clamp(p, 1, 3276) : 24);
        if (w == "cf") return Set(st_.colour, p);
        if (w == "b") return Set(st_.bold, on);
        if (w == "i") return Set(st_.italic, on);
        if (w == "strike") return Set(st_.strike, on);
        if (w == "protect") return Set(st_.protect, on);
        if (w == "ulnone") return Set(st_.underline, false);
        if (w.rfind("ul", 0) == 0) return Set(st_.underline, on);
        if (w == "plain") {
            const GroupState keep = st_;
            st_ = GroupState{};
            st_.dest = keep.dest;
            st_.uc = keep.uc;
            st_.align = keep.align;
            return true;
        }
        static const std::pair<std::string_view, char16_t> kSymbols[] = {
            {"emdash", u'\u2014'},    {"endash", u'\u2013'}, {"bullet", u'\u2022'},
            {"lquote", u'\u2018'},    {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'},
            {"rdblquote", u'\u201D'}, {"emspace", u' '},     {"enspace", u' '}};
        for (const auto& [name, c] : kSymbols)
            if (w == name) return Char(c);
        return true;
    }

    template <class T, class V>
    static bool Set(T& field, V value) {
        field = static_cast<T>(value);
        return true;
    }

    bool RawByte(std::uint8_t b) {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        bytes_ += static_cast<char>(b);
        return true;
    }

    // Bytes of the code page decode together, since a Shift-JIS character takes two.
    void FlushBytes() {
        if (bytes_.empty()) return;
        std::string pending;
        pending.swap(bytes_);
        const std::int32_t charset = st_.dest == Dest::FontTable ? font_.charset : CurrentFont().charset;
        std::u16string text;
        // Charset 128 is decoded as CP932 whatever the code page; 0 and 1 follow \ansicpg, so with
        // 932 they decode alike. Otherwise each byte becomes the code point of the same value:
        // 0xE9 gives U+00E9.
        if (charset == kShiftJisCharset || ((charset == 0 || charset == 1) && codePage_ == 932)) {
            text = Utf8ToUtf16(Cp932ToUtf8(pending));
        } else {
            for (char c : pending) text += static_cast<char16_t>(static_cast<unsigned char>(c));
        }
        // Goes to Put and not to Char: RawByte has already applied the skip count to these bytes.
        for (char16_t c : text) {
            if (!Put(c)) failed_ = true;
        }
    }

    bool Char(char16_t c) {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        return Put(c);
    }

    bool Put(char16_t c) {
        switch (st_.dest) {
            case Dest::Skip:
                return true;
            case Dest::FontTable:
                if (c == u';') {
                    FinishFont();
                } else if (fontOpen_ && fontName_.size() < 256) {
                    fontName_ += c;
                }
                return true;
            case Dest::ColourTable:
                // A ';' closes each entry, even an empty one, so the table's usual first ';' makes
                // entry 0. Clearing colour_ makes components that aren't given 0.
                if (c == u';') {
                    if (colours_.size() < static_cast<std::size_t>(kRtfMaxTableEntries))
                        colours_.push_back(colour_);
                    colour_ = 0;
                }
                return true;
            case Dest::Text:
                break;
        }
        openAlign_ = st_.align;
        return doc_.Append(c, Format(), st_.align);
    }

    bool Paragraph() {
        if (st_.dest != Dest::Text || skip_ > 0) return true;
        // Fixed at the first mark; the \tx of later paragraphs don't alter the stops the document
        // gets.
        if (!firstTabs_) firstTabs_ = paraTabs_;
        return doc_.Append(u'\r', Format(), st_.align);
    }

    void FinishFont() {
        // Called from ';', from the next \f and from the end of the table, so a font already
        // closed must be ignored.
        if (!fontOpen_) return;
        fontOpen_ = false;
        std::u16string name = fontName_;
        fontName_.clear();
        while (!name.empty() && name.back() == u' ') name.pop_back();
        while (!name.empty() && name.front() == u' ') name.erase(0, 1);
        font_.face = Utf16ToUtf8(name);
        if (fonts_.size() < static_cast<std::size_t>(kRtfMaxTableEntries) && !fonts_.count(fontNumber_))
            fonts_[fontNumber_] = font_;
        font_ = FontEntry{};
    }

    const FontEntry& CurrentFont() const {
        static const FontEntry kNone{};
        // With no \f in force the \deff font applies. A number missing from the table gives an
        // entry with an empty face, on which Format keeps the face, charset and pitch of the
        // default format.
        auto it = fonts_.find(st_.font < 0 ? deff_ : st_.font);
        return it == fonts_.end() ? kNone : it->second;
    }

    RichCharFormat Format() const {
        RichCharFormat f = doc_.DefaultFormat();
        const FontEntry& font = CurrentFont();
        if (!font.face.empty()) {
            f.Face = font.face;
            f.Charset = font.charset;
            f.Pitch = font.pitch;
        }
        // Whole points, rounded down but at least 1: \fs21 gives 10, \fs1 gives 1. Colour 0 or an
        // index beyond the table gives 0.
        f.Size = std::max(1, st_.halfPoints / 2);
        f.Colour = st_.colour > 0 && static_cast<std::size_t>(st_.colour) < colours_.size()
                       ? colours_[static_cast<std::size_t>(st_.colour)]
                       : 0;
        f.Bold = st_.bold;
        f.Italic = st_.italic;
        f.Underline = st_.underline;
        f.StrikeOut = st_.strike;
        f.Protected = st_.protect;
        return f;
    }

    std::string_view in_;
    RichDocument& doc_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_;
    GroupState st_;
    bool groupStart_ = false;
    std::int32_t skip_ = 0;
    std::string bytes_;
    bool failed_ = false;
    RichAlign openAlign_ = RichAlign::Left;
    std::vector<std::int32_t> paraTabs_;
    // Without a value no paragraph has ended yet, which differs from a first paragraph without
    // stops.
    std::optional<std::vector<std::int32_t>> firstTabs_;
    std::int32_t deff_ = 0;
    std::int32_t codePage_ = 1252;
    std::map<std::int32_t, FontEntry> fonts_;
    FontEntry font_;
    std::int32_t fontNumber_ = 0;
    bool fontOpen_ = false;
    std::u16string fontName_;
    std::vector<std::uint32_t> colours_;
    std::uint32_t colour_ = 0;
};

void AppendNumber(std::string& out, std::int64_t v) { out += std::to_string(v); }

// Text of the document or of a font name: ASCII as it is, the rest as \u with "?" for readers
// without Unicode.
void AppendEscaped(std::string& out, std::u16string_view text, bool fontName) {
    for (char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t' && !fontName) {
            out += "\\tab ";
        } else if (fontName && c == u';') {
            // A ';' in the name would end the font entry early.
            continue;
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u";
            AppendNumber(out, static_cast<std::int16_t>(c));
            out += '?';
        }
    }
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

bool LoadRtf(std::string_view bytes, RichDocument& doc) {
    if (!LooksLikeRtf(bytes)) {
        doc.Clear();
        return false;
    }
    RtfReader reader(bytes, doc);
    if (!reader.Run()) {
        doc.Clear();
        return false;
    }
    return true;
}

std::string SaveRtf(const RichDocument& doc) {
    struct FontKey {
        std::string face;
        std::int32_t charset, pitch;
        bool operator==(const FontKey&) const = default;
    };
    std::vector<FontKey> fonts;
    std::vector<std::uint32_t> colours;
    auto fontIndex = [&](const RichCharFormat& f) {
        const FontKey key{f.Face, f.Charset, f.Pitch};
        auto it = std::find(fonts.begin(), fonts.end(), key);
        if (it != fonts.end()) return static_cast<std::int64_t>(it - fonts.begin());
        fonts.push_back(key);
        return static_cast<std::int64_t>(fonts.size() - 1);
    };
    // Numbers start at 1, because the written table opens with an empty entry 0: the first colour
    // stored gives \cf1. The top byte is dropped before comparing.
    auto colourIndex = [&](std::uint32_t c) {
        auto it = std::find(colours.begin(), colours.end(), c & 0xFFFFFF);
        if (it != colours.end()) return static_cast<std::int64_t>(it - colours.begin()) + 1;
        colours.push_back(c & 0xFFFFFF);
        return static_cast<std::int64_t>(colours.size());
    };

    // Gives the default font index 0, which \deff0 in the header names.
    fontIndex(doc.DefaultFormat());
    std::string body;
    const std::u16string& chars = doc.Chars();
    std::int32_t line = 0;
    bool lineStart = true;
    const RichCharFormat* last = nullptr;
    auto format = [&](const RichCharFormat& f) {
        if (last && *last == f) return;
        // \plain clears every switch of the previous run, so only those that are on need writing;
        // the reader keeps the alignment through it.
        body += "\\plain\\f";
        AppendNumber(body, fontIndex(f));
        body += "\\fs";
        AppendNumber(body, std::int64_t{std::clamp(f.Size, 1, 1638)} * 2);
        body += "\\cf";
        AppendNumber(body, colourIndex(f.Colour));
        if (f.Bold) body += "\\b";
        if (f.Italic) body += "\\i";
        if (f.Underline) body += "\\ul";
        if (f.StrikeOut) body += "\\strike";
        if (f.Protected) body += "\\protect";
        body += ' ';
        last = &f;
    };
    auto paragraph = [&]() {
        if (!lineStart) return;
        // Indexed by the value of RichAlign, so the order must match that enum.
        static constexpr const char* kAlign[] = {"\\ql", "\\qc", "\\qr"};
        body += "\\pard";
        body += kAlign[static_cast<int>(doc.Alignment(line))];
        for (std::int32_t stop : doc.TabStops()) {
            body += "\\tx";
            AppendNumber(body, std::int64_t{stop} * kTwipsPerPoint);
        }
        // Makes each paragraph state its full format again, even when the run goes on.
        last = nullptr;
        lineStart = false;
    };
    for (std::int32_t i = 0; i < doc.Length(); ++i) {
        paragraph();
        format(doc.FormatAt(i));
        const char16_t c = chars[static_cast<std::size_t>(i)];
        if (c == u'\r') {
            body += "\\par\r\n";
            ++line;
            lineStart = true;
        } else {
            AppendEscaped(body, std::u16string_view(&chars[static_cast<std::size_t>(i)], 1), false);
        }
    }
    // The end mark of the last paragraph, which the reader takes off again.
    paragraph();
    // For an empty document this mark carries the default format, which Run takes over as the
    // default of the loaded one. A text ending in '\r' gets a second mark here, so one remains
    // after reading.
    format(doc.Length() > 0 ? doc.FormatAt(doc.Length() - 1) : doc.DefaultFormat());
    body += "\\par\r\n";

    // The tables can be written only now, since building the body filled them.
    std::string out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl";
    for (std::size_t k = 0; k < fonts.size(); ++k) {
        out += "{\\f";
        AppendNumber(out, static_cast<std::int64_t>(k));
        out += "\\fnil\\fcharset";
        AppendNumber(out, fonts[k].charset);
        out += "\\fprq";
        AppendNumber(out, fonts[k].pitch);
        out += ' ';
        AppendEscaped(out, Utf8ToUtf16(fonts[k].face), true);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (std::uint32_t c : colours) {
        out += "\\red";
        AppendNumber(out, c >> 16 & 0xFF);
        out += "\\green";
        AppendNumber(out, c >> 8 & 0xFF);
        out += "\\blue";
        AppendNumber(out, c & 0xFF);
        out += ';';
    }
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}

}  // namespace tallisk::platform
