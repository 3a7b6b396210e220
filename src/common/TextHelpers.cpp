/*
 * Text helpers that mostly treat strings as UTF-8 bytes and act on ASCII characters alone, so
 * multi-byte characters pass through whole. The exceptions are the list comparison, which converts
 * to UTF-16, and ShownSafely, which decodes code points. InputNameDialog sends part names through
 * MakeValidPartName, so typed names follow the same rules as names checked directly. Dialogs and
 * queued messages go through shared services, and the tab-stop code needs the platform's font
 * measuring.
 */
#include "common/TextHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "platform/Codec.h"
#include "platform/RichText.h"

namespace tallisk {
namespace {

char16_t FoldUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would count as
// blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The 26 punctuation characters, the double quote and the blank.
const char kForbidden[] = ".?\\;:+-*%/,!=<>&|^~@()[]{}\" ";

const char kForbiddenWarning[] =
    ".? \\ ; : + - * / % ,  ! = < > && | ^ @ ~ (  )[  ]{  } \" \r"
    "の半角文字は、部品名に使用できません。\r\r名前から使用できない文字を削除しました。";

}  // namespace

// Length decides before any letter does, so "a2" sorts before "a10". Letters fold to upper case,
// which puts "_" (0x5F) after them: "ab" comes before "a_".
int CompareByLengthThenText(const std::string& a, const std::string& b) {
    const std::u16string wa = platform::Utf8ToUtf16(a);
    const std::u16string wb = platform::Utf8ToUtf16(b);
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        const char16_t ca = FoldUpper(wa[i]);
        const char16_t cb = FoldUpper(wb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

std::string EscapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

// Trimming comes first so that a blank after the digits does not hide them: "Lamp12 " gives
// "Lamp". A blank uncovered by removing digits stays, as in "Lamp 12".
std::string StripTrailingDigits(const std::string& name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && IsBlank(name[begin])) ++begin;
    while (end > begin && IsBlank(name[end - 1])) --end;
    while (end > begin && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return end > begin ? name.substr(begin, end - begin) : "_";
}

std::string MakeValidPartName(const std::string& name, bool warn) {
    // The forbidden characters are ASCII, so they never occur inside a multi-byte character.
    std::string out;
    out.reserve(name.size());
    // strchr also matches the terminator of `kForbidden`, hence the separate test that keeps zero
    // bytes.
    for (char c : name)
        if (std::strchr(kForbidden, c) == nullptr || c == '\0') out.push_back(c);
    // Compared before an underscore is added, so the lengths differ only when something was
    // removed.
    if (out.size() != name.size() && warn) ShowWarningBox(kForbiddenWarning);
    if (out.empty()) return "_0";
    // For "3-way" the hyphen is gone by now, and "3way" becomes "_3way".
    if (out[0] >= '0' && out[0] <= '9') out.insert(out.begin(), '_');
    return out;
}

std::string InputNameDialog(const std::string& caption, const std::string& initial, int kind) {
    const char* prompt;
    switch (kind) {
        case 0:
            prompt = "新しいﾍﾟｰｼﾞ名を入力してOKﾎﾞﾀﾝを押して下さい。";
            break;
        case 1:
            prompt = "新しい部品名を入力してOKﾎﾞﾀﾝを押して下さい。";
            break;
        case 2:
            prompt = "名前を変更または確認してOKﾎﾞﾀﾝを押して下さい。";
            break;
        default:
            prompt = "新しい値を入力してOKﾎﾞﾀﾝを押して下さい。";
            break;
    }
    const InputDialogResult result = CommonDialogs().RunInputDialog(caption, initial, prompt);
    // A part name is made valid whether or not the dialog was confirmed; only kind 2 marks a
    // dialog not closed with OK.
    if (kind == 1) return MakeValidPartName(result.text, true);
    if (kind == 2 && !result.ok) return "\r" + result.text;
    return result.text;
}

std::vector<int> RichEditTabStops(double fortyAWidthPixels, int pixelsPerInch) {
    std::vector<int> stops;
    if (pixelsPerInch <= 0) return stops;
    // The width of 40 letters in points, so 0.05 of it is two letters. With 300 pixels at 96 per
    // inch it is 225 points and the stops begin 11, 22, 33, 45: each is rounded down from the
    // exact multiple, so the error does not add up.
    const double width = fortyAWidthPixels * 72 / pixelsPerInch;
    for (int k = 1; k <= 40; ++k) stops.push_back(static_cast<int>(std::floor(k * width * 0.05)));
    return stops;
}

void SetRichEditTabs(platform::RichDocument& richEdit) {
    const platform::RichCharFormat& font = richEdit.DefaultFormat();
    const platform::TextExtent forty =
        platform::CurrentRichText().Measure(font, platform::FontPixels(font.Size), std::u16string(40, u'A'));
    if (forty.Width <= 0) return;
    richEdit.SetTabStops(RichEditTabStops(forty.Width, platform::kRichTextPixelsPerInch));
}

void PrintObjectMessage(const std::string* partPath, const std::string& text) {
    MessageLines().QueueMessageLine(partPath ? *partPath + " >> " + text : ">>" + text);
}

std::string ShownSafely(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length and the masks gather the payload bits: E2 80 AE
        // gives 0x202E, shown as <U+202E>. Continuation bytes are not checked. A sequence cut off
        // by the end of the text falls to a shorter form of at least one byte, so the loop always
        // advances and never reads past the end.
        std::size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xF0 && i + 3 < text.size()) {
            length = 4;
            code = (lead & 0x07u) << 18 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12 |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
        } else if (lead >= 0xE0 && i + 2 < text.size()) {
            length = 3;
            code = (lead & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        } else if (lead >= 0xC0 && i + 1 < text.size()) {
            length = 2;
            code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        }
        // The second range covers delete and the C1 controls; a stray byte from 0x80 to 0x9F also
        // lands here as its own value.
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        const bool direction = code == 0x061C || code == 0x200E || code == 0x200F ||
                               (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if (control || direction) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(code));
            shown += escaped;
        } else {
            shown.append(text, i, length);
        }
        i += length;
    }
    return shown;
}

}  // namespace tallisk
