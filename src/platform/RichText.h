#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/TextRaster.h"

namespace tallisk::platform {

// Attributes of one character of rich text.
struct RichCharFormat {
    // Family name in UTF-8.  A leading "@" asks for the glyphs turned for vertical writing.
    std::string Face = "ＭＳ ゴシック";
    std::int32_t Charset = 1;
    std::int32_t Pitch = 0;
    // In points.
    std::int32_t Size = 10;
    // 0x00RRGGBB.
    std::uint32_t Colour = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool Protected = false;

    friend bool operator==(const RichCharFormat&, const RichCharFormat&) = default;
};

enum class RichAlign : std::int32_t { Left = 0, Centre = 1, Right = 2 };

// Rich text is measured at 96 pixels per inch: a size in points becomes pixels by 4/3.
inline constexpr std::int32_t kRichTextPixelsPerInch = 96;
// The largest font height in pixels that is measured or drawn.
inline constexpr std::int32_t kMaxFontPixels = 0xFFFF;
// The font height in pixels of a size in points, |trunc(points × 4/3)|: never negative and at most
// kMaxFontPixels, so that sizes far outside int32 (either sign) stay sound in pixel arithmetic; 0
// for NaN.
std::int32_t FontPixels(double points);

// The content of a rich edit without word wrap: characters with their attributes, and paragraphs
// with their alignment.  A paragraph ends with one '\r' character, so every position counts a
// line break as one character; the plain text joins the paragraphs with CR LF.  Lines are the
// paragraphs.
class RichDocument {
public:
    // The most characters a document holds; loading or inserting stops there.
    static constexpr std::int32_t kMaxLength = 1000000;

    RichDocument();

    // Empty text, one left-aligned paragraph; the default attributes stay.
    void Clear();

    const RichCharFormat& DefaultFormat() const { return default_; }
    void SetDefaultFormat(const RichCharFormat& format) { default_ = format; }

    // Tab stops in points, shared by every paragraph.  Like the default attributes they stay when
    // the text is cleared or replaced; loading RTF takes those of its first paragraph.
    const std::vector<std::int32_t>& TabStops() const { return tabs_; }
    void SetTabStops(std::vector<std::int32_t> points) { tabs_ = std::move(points); }

    std::int32_t Length() const { return static_cast<std::int32_t>(chars_.size()); }
    // The characters, paragraph marks as '\r'.
    const std::u16string& Chars() const { return chars_; }
    // Paragraphs joined by CR LF.
    std::u16string Text() const;
    // Replaces the whole text; every character takes the default attributes.  CR LF, a lone CR
    // and a lone LF each end a paragraph; every paragraph takes the first paragraph's alignment.
    void SetText(std::u16string_view text);

    // The attributes of the character at `pos` (the default ones outside the text).
    const RichCharFormat& FormatAt(std::int32_t pos) const;
    // Changes the attributes of the characters [start, start + count), cut to the text.
    void ChangeFormat(std::int32_t start, std::int32_t count,
                      const std::function<void(RichCharFormat&)>& change);
    // True when the characters [start, start + count) share every attribute (an empty range too).
    bool Consistent(std::int32_t start, std::int32_t count) const;

    std::int32_t LineCount() const { return static_cast<std::int32_t>(align_.size()); }
    std::int32_t LineStart(std::int32_t line) const;
    // Without the paragraph mark.
    std::int32_t LineLength(std::int32_t line) const;
    std::u16string LineText(std::int32_t line) const;
    RichAlign Alignment(std::int32_t line) const;
    void SetAlignment(std::int32_t line, RichAlign align);
    void SetAllAlignment(RichAlign align);

    // Removes the characters [start, start + count), cut to the text; paragraphs that lose their
    // mark join the next one.
    void Delete(std::int32_t start, std::int32_t count);
    // Inserts text at `pos` with the attributes of the character before it (the default ones at
    // 0); '\r' starts a new paragraph with the alignment of the one it splits.  False when the
    // document would grow past kMaxLength.
    bool Insert(std::int32_t pos, std::u16string_view text);

    // Building while reading: appends one character with its attributes; '\r' closes the current
    // paragraph with `align`.  False at kMaxLength.
    bool Append(char16_t ch, const RichCharFormat& format, RichAlign align);
    // Sets the alignment of the last (open) paragraph.
    void SetLastAlignment(RichAlign align) { align_.back() = align; }

private:
    std::uint32_t Intern(const RichCharFormat& format);

    RichCharFormat default_;
    std::vector<std::int32_t> tabs_;
    std::u16string chars_;
    std::vector<std::uint32_t> formatOf_;
    std::vector<RichCharFormat> formats_;
    std::unordered_map<std::string, std::uint32_t> formatIndex_;
    std::vector<RichAlign> align_;
};

// A file into the document: RTF files as RTF (unless `plainText`), other files as text (UTF-8, or
// else CP932).  A text file longer than `maxBytes` is read up to there; false when the file cannot
// be read or is RTF longer than that.
bool LoadRichTextFile(const std::string& path, RichDocument& doc, std::int64_t maxBytes,
                      bool plainText = false);

// What the platform's font machinery gives the rich text: measures and glyphs of characters in
// their attributes.  Heights are em heights in pixels.
class RichTextEngine {
public:
    virtual ~RichTextEngine() = default;
    // False where no fonts can be used; then nothing is measured or drawn.
    virtual bool Available() const = 0;
    // Advance width, cell height (ascent + descent) and ascent of `text` in the attributes at a
    // height of `pixels`.  A face with "@" in front measures the same as without.
    virtual TextExtent Measure(const RichCharFormat& format, std::int32_t pixels,
                               std::u16string_view text) = 0;
    // Draws `text` into a one-bit mask (ink = set bits), the start of its baseline at (x, baseline),
    // clipped to the mask.  With a face that begins with "@" the characters that stand upright in
    // vertical writing (CJK) are turned a quarter turn counter-clockwise in their cells.
    virtual bool DrawMask(CoverageMask& mask, const RichCharFormat& format, std::int32_t pixels,
                          std::u16string_view text, std::int32_t x, std::int32_t baseline) = 0;
    // Anti-aliased text of the format's colour over a 32-bit bitmap at the same place.
    virtual bool Draw(Bitmap& target, const RichCharFormat& format, std::int32_t pixels,
                      std::u16string_view text, std::int32_t x, std::int32_t baseline) = 0;
    // The glyph of every character as the fonts give it; 0 is the missing-glyph box.
    virtual std::vector<std::uint32_t> GlyphIndexes(const RichCharFormat& format, std::int32_t pixels,
                                                    std::u16string_view text) = 0;
    // The clipboard's rich text replaces the document's content (its attributes); false when the
    // clipboard holds none.
    virtual bool PasteRich(RichDocument& doc) = 0;
    // The clipboard's plain text (empty when there is none).
    virtual std::u16string ClipboardText() = 0;
};

// The engine in force.  The program installs the Qt one at start; until then (and in tests that
// install nothing) a headless one serves that reports "not available".
RichTextEngine& CurrentRichText();
// Installs `engine` (null: the headless one) and returns the one it replaces.
RichTextEngine* SetRichText(RichTextEngine* engine);

class ScopedRichText {
public:
    explicit ScopedRichText(RichTextEngine* engine) : previous_(SetRichText(engine)) {}
    ~ScopedRichText() { SetRichText(previous_); }
    ScopedRichText(const ScopedRichText&) = delete;
    ScopedRichText& operator=(const ScopedRichText&) = delete;

private:
    RichTextEngine* previous_;
};

}  // namespace tallisk::platform
