// Fitting a text to its part: line breaks and number formats for parts of fixed size, font sizes
// for a part whose box was scaled, and texts imported from files and the clipboard.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/NumberText.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "platform/Codec.h"
#include "platform/RichTextRtf.h"

namespace tallisk {

namespace {

// ImportText breaks long lines at multiples of this many characters: a 120-character line gets
// breaks at 100 and 50.
constexpr std::int32_t kImportLineLength = 50;
constexpr std::int32_t kPlainImportChars = 1000;
constexpr std::int64_t kMaxImportFileBytes = TTextObjData::kMaxRtfSize;

std::u16string TrimRight(const std::u16string& s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == u' ' || s[n - 1] == u'\u3000' || s[n - 1] < 32)) --n;
    return s.substr(0, n);
}

std::u16string Trim(const std::u16string& s) {
    std::u16string r = TrimRight(s);
    std::size_t i = 0;
    while (i < r.size() && (r[i] == u' ' || r[i] == u'\u3000' || r[i] < 32)) ++i;
    return r.substr(i);
}

// Digits with an optional sign and one decimal point.
bool IsDecimalNumber(const std::u16string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= u'0' && s[i] <= u'9') {
            digits = true;
        } else if (s[i] == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

// Measures with the format of the shared rich edit's first character, so the rich edit must
// already hold this text's formatting. Auto-sized parts get the text back unchanged. In a part of
// fixed size a number that is too wide is reformatted, and other text that is too long gets line
// breaks.
std::u16string TTextObjData::FitToPart(const std::u16string& text) {
    platform::RichTextEngine& engine = platform::CurrentRichText();
    if (AutoSize || !engine.Available()) return text;
    const platform::RichDocument& edit = TextObjDataF().RichEdit;
    const platform::RichCharFormat format = edit.Length() > 0 ? edit.FormatAt(0) : edit.DefaultFormat();
    const std::int32_t px = platform::FontPixels(format.Size);
    auto width = [&](std::u16string_view s) { return engine.Measure(format, px, s).Width; };
    const TObj& owner = Owner();
    const std::int64_t limit = std::int64_t{owner.Width} - 12;
    const std::u16string trimmed = Trim(text);

    // A number is not split over two lines; 1e5 fails the test and counts as text.
    if (IsDecimalNumber(trimmed)) {
        if (width(TrimRight(text)) <= limit) return text;
        const std::int32_t zero = width(u"0");
        if (zero <= 0) return text;
        // Room counted in widths of the digit zero: with 88 pixels and a zero 10 wide, n is 8.
        const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(limit / zero, -32, 32));
        const double value = std::strtod(platform::Utf16ToUtf8(trimmed).c_str(), nullptr);
        return platform::Utf8ToUtf16(FormatNumberToWidth(value, n, 255));
    }
    if (text.size() < 2) return text;

    // Breaks a line before the character that would run it past `room`, `step` giving what each
    // character takes of it.
    auto breakLines = [&](std::int64_t room, auto step) {
        std::u16string out;
        std::int64_t used = 0;
        // With room 88 and characters 20 wide, four use 80 and the fifth would reach 100, so a
        // break goes before it and it counts as the first 20 of the new line. A carriage return
        // restarts the count; other control characters are copied without taking room.
        for (char16_t c : text) {
            if (c >= 32) {
                const std::int64_t w = step(c);
                if (used + w > room) {
                    out += u"\r\n";
                    used = w;
                } else {
                    used += w;
                }
            } else if (c == u'\r') {
                used = 0;
            }
            out += c;
        }
        return out;
    };
    if (!Vertical) {
        // Two lines would not fit into the height, so a break would gain nothing and the text
        // stays whole.
        if (2 * px >= owner.Height || width(TrimRight(text)) <= limit) return text;
        return breakLines(limit, [&](char16_t c) { return width(std::u16string_view(&c, 1)); });
    }
    if (2 * px >= owner.Width) return text;
    const std::int32_t h = engine.Measure(format, px, trimmed).Height;
    const std::int64_t column = std::int64_t{owner.Height} - 12;
    // A negative line spacing can cancel the character height, and the sum is the divisor below.
    if (LineSpace + h <= 0) return text;
    const std::int64_t fits = column / (LineSpace + h);
    if (static_cast<std::int64_t>(TrimRight(text).size()) < fits) return text;
    return breakLines(column, [h](char16_t) { return h; });
}

// Prepares the style in the shared rich edit, loads the content there, shortens and breaks it,
// then takes it back as this part's text. A path of "*" means an empty text and an empty path
// means the clipboard; anything else is a file.
void TTextObjData::ImportText(const std::string& path, TObj* stylePart, std::int32_t maxChars) {
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    auto* style = stylePart && stylePart->Kind == KindText
                      ? dynamic_cast<TTextObjData*>(stylePart->KindData.get())
                      : nullptr;
    if (style) {
        style->LoadIntoRichEdit();
        // The first character's format has to be read before Clear removes that character; kept as
        // the default format, it outlives the old text.
        edit.SetDefaultFormat(edit.FormatAt(0));
        edit.Clear();
    } else {
        edit.Clear();
        platform::RichCharFormat f;
        f.Face = kDefaultTextFace;
        f.Charset = 1;
        f.Colour = 0;
        f.Size = 50;
        edit.SetDefaultFormat(f);
    }

    if (path == "*") {
        // An empty text in the prepared style.
    } else if (path.empty()) {
        platform::RichTextEngine& engine = platform::CurrentRichText();
        if (!engine.PasteRich(edit) || Trim(edit.Text()).empty()) {
            edit.Clear();
            edit.SetText(engine.ClipboardText());
        }
    } else if (!platform::LoadRichTextFile(path, edit, kMaxImportFileBytes)) {
        edit.Clear();
    } else if (edit.Length() == 0) {
        // RTF without text: the file's lines as plain text instead.
        platform::RichDocument plain;
        plain.SetDefaultFormat(edit.DefaultFormat());
        edit.Clear();
        if (platform::LoadRichTextFile(path, plain, kMaxImportFileBytes, true)) {
            const std::u16string all = plain.Text();
            edit.SetText(std::u16string_view(all).substr(0, kPlainImportChars));
        }
    }

    // Cut to the maximum: the line where the count first goes past it keeps max - 1 in all.
    std::int64_t before = 0;
    for (std::int32_t line = 0; line < edit.LineCount(); ++line) {
        const std::int32_t length = edit.LineLength(line);
        if (before + length > maxChars) {
            // With a maximum of 100 and two lines of 60, the second keeps 100 - 60 - 1 = 39. The
            // lower bound of 0 covers earlier lines that have already used the whole maximum.
            const std::int64_t keep = std::max<std::int64_t>(0, maxChars - before - 1);
            const std::int64_t from = edit.LineStart(line) + keep;
            edit.Delete(static_cast<std::int32_t>(from), edit.Length() - static_cast<std::int32_t>(from));
            break;
        }
        before += length;
    }

    // Lines and positions are walked from the end so that an inserted break does not move the
    // places still to be visited. A line of exactly 50 gives (50 - 1) / 50 * 50 = 0 and gets no
    // break.
    for (std::int32_t line = edit.LineCount() - 1; line >= 0; --line) {
        const std::int32_t start = edit.LineStart(line);
        for (std::int32_t at = (edit.LineLength(line) - 1) / kImportLineLength * kImportLineLength; at > 0;
             at -= kImportLineLength)
            edit.Insert(start + at, u"\r");
    }

    TakeFromRichEdit(&edit, true, nullptr);
    Owner().Text = platform::Utf16ToUtf8(Text);
}

// Multiplies the font sizes and the line spacing by one factor, the smaller of the width and
// height ratios, so the text keeps its proportions: measured 200 x 50 for a target of 100 x 50,
// the factor is 0.5 and size 40 becomes 20. Character spacing is left alone.
void TTextObjData::FitFontsToSize(std::int32_t width, std::int32_t height, TObj* sender) {
    LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    if (platform::CurrentRichText().Available()) {
        const IntRect r = MeasureText(1);
        const auto mw = static_cast<double>(r.Width());
        const auto mh = static_cast<double>(r.Height());
        if (mw != 0 && mh != 0) {
            const double s = std::min(width / mw, height / mh);
            LineSpace = static_cast<std::int32_t>(LineSpace * s);
            for (std::int32_t i = edit.Length() - 1; i >= 0; --i) {
                edit.ChangeFormat(i, 1, [s](platform::RichCharFormat& f) {
                    f.Size = std::max(1, static_cast<std::int32_t>(std::clamp(f.Size * s, -1e9, 1e9)));
                });
            }
        }
        // The rich edit is shared by all text parts, so the new sizes last only if written back to
        // Rtf.
        Rtf = platform::SaveRtf(edit);
        if (AutoSize) {
            const IntRect fitted = MeasureText(1);
            Owner().FitSizeToRect(fitted.left, fitted.top, fitted.right, fitted.bottom, sender);
        }
    }
    Save(sender);
    MarkChanged(sender);
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

}  // namespace tallisk
