/*
 * Turns presses on an on-screen keypad into text, for a numeric pad and a kana pad. Keys are
 * numbered row by row; KeypadKeyText turns a number into the key's text, and KeypadPress applies
 * that text to what has been typed. No state is kept between presses: the caller passes in the
 * typed text and gets back the new text with an action. The signs ≪, -, 〝 and ° act as commands,
 * and other keys append their text.
 */
#include "board/KeypadTyping.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tallisk {

namespace {

constexpr std::array<std::string_view, 12> kNumericText = {"7", "8", "9", "4", "5", "6",
                                                           "1", "2", "3", "≪", "0", "-"};
// Runs parallel to kNumericText. The two command keys have an empty label here, though their key
// text is not empty.
constexpr std::array<std::string_view, 12> kNumericLabel = {"７", "８", "９", "４", "５", "６",
                                                            "１", "２", "３", "",   "０", ""};
// One string per keypad row, one character per column. Each string must hold as many characters as
// the pad has columns, or the later keys of its row come out empty.
constexpr std::array<std::string_view, 5> kKanaRows = {"ゃわらやまはなたさかあ", "ゅをりゆみひにちしきい",
                                                       "ょんるよむふぬつすくう", "っーれ〝めへねてせけえ",
                                                       "≪　ろ°もほのとそこお"};

// The code points of a UTF-8 text, each as its own UTF-8 string.
template <class F>
void ForEachCharacter(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte gives the length: あ starts with 0xE3 and takes three bytes. A stray
        // continuation byte counts as one character.
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        // A text cut off in mid-character yields the bytes that are left instead of running past
        // the end.
        n = std::min(n, text.size() - i);
        f(text.substr(i, n));
        i += n;
    }
}

std::size_t LastCharacterStart(const std::string& text) {
    std::size_t at = text.size();
    while (at > 0) {
        --at;
        // Bytes of the form 10xxxxxx continue a character, so the search steps back over them. An
        // empty text gives 0, which makes erasing from it harmless.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) break;
    }
    return at;
}

std::string CharacterAt(std::string_view text, std::int32_t index) {
    std::string found;
    std::int32_t k = 0;
    ForEachCharacter(text, [&](std::string_view c) {
        if (k++ == index) found = c;
    });
    return found;
}

// The last character replaced by its partner in `to` when it stands in `from`.
std::string Voiced(const std::string& typed, std::string_view from, std::string_view to) {
    // The two lists must run in parallel: は at position 15 of the first list is replaced by ば at
    // position 15 of the second. A last character not in `from` leaves the text as it was.
    if (typed.empty()) return typed;
    const std::size_t start = LastCharacterStart(typed);
    const std::string last = typed.substr(start);
    std::int32_t k = 0;
    std::int32_t found = -1;
    ForEachCharacter(from, [&](std::string_view c) {
        if (found < 0 && c == last) found = k;
        ++k;
    });
    if (found < 0) return typed;
    return typed.substr(0, start) + CharacterAt(to, found);
}

bool Blank(const std::string& text) {
    // An empty text counts as blank too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

std::int32_t KeypadColumns(TKeypadPad pad) {
    return pad == TKeypadPad::Numeric ? kKeypadNumericColumns : kKeypadKanaColumns;
}

std::int32_t KeypadRows(TKeypadPad pad) {
    return pad == TKeypadPad::Numeric ? kKeypadNumericRows : kKeypadKanaRows;
}

std::string KeypadKeyText(TKeypadPad pad, std::int32_t index) {
    if (index < 0 || index >= KeypadColumns(pad) * KeypadRows(pad)) return {};
    if (pad == TKeypadPad::Numeric) return std::string(kNumericText[static_cast<std::size_t>(index)]);
    return CharacterAt(kKanaRows[static_cast<std::size_t>(index / kKeypadKanaColumns)],
                       index % kKeypadKanaColumns);
}

std::string KeypadKeyLabel(TKeypadPad pad, std::int32_t index) {
    if (pad == TKeypadPad::Numeric && index >= 0 && index < 12)
        return std::string(kNumericLabel[static_cast<std::size_t>(index)]);
    return KeypadKeyText(pad, index);
}

TKeypadStep KeypadPress(TKeypadPad pad, const std::string& typed, const std::string& key, bool cellWasEmpty) {
    TKeypadStep step;
    std::string text = typed;
    // This one key cycles through sign, point and erase. In an empty cell a blank text becomes
    // "-", and pressing again removes it; if the cell held something, a blank text becomes empty.
    if (key == "≪" && pad == TKeypadPad::Numeric) {
        if (Blank(text)) {
            text.assign(cellWasEmpty ? 1 : 0, '-');
        } else if (text != "-" && std::find(text.begin(), text.end(), '.') == text.end()) {
            // "12" becomes "12.", and the next press leads to the erase branch below.
            text.push_back('.');
        } else {
            // A trailing point goes together with the digit before it, so "12." becomes "1", while
            // "1.5" loses only the 5. The text is not blank here, so back() is valid.
            text.resize(text.size() - (text.back() == '.' && text.size() >= 2 ? 2 : 1));
        }
    } else if (key == "≪") {
        // Kana take several bytes each, so the cut is made at the start of the last character.
        text.resize(LastCharacterStart(text));
    } else if (key == "-" && pad == TKeypadPad::Numeric) {
        if (Blank(text)) {
            step.Action = TKeypadStep::Close;
            return step;
        }
        // The returned text is empty, ready for the next cell; the finished entry is only in the
        // caller's `typed`.
        step.Action = TKeypadStep::NextCell;
        text.clear();
    } else if (key == "〝") {
        text = Voiced(text, "かきくけこさしすせそたちつてとはひふへほ",
                      "がぎぐげござじずぜぞだぢづでどばびぶべぼ");
    } else if (key == "°") {
        text = Voiced(text, "はひふへほ", "ぱぴぷぺぽ");
    } else {
        text += key;
    }
    step.Text = text;
    return step;
}

}  // namespace tallisk
