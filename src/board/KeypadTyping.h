#pragma once
// What the on-screen keypad's keys are and what a press of one does to the text being typed.
#include <cstdint>
#include <string>

namespace tallisk {

enum class TKeypadPad { Numeric, Kana };

inline constexpr std::int32_t kKeypadNumericColumns = 3;
inline constexpr std::int32_t kKeypadNumericRows = 4;
inline constexpr std::int32_t kKeypadKanaColumns = 11;
inline constexpr std::int32_t kKeypadKanaRows = 5;
// The numeric pad's minus/point/erase key and its next-cell key.
inline constexpr std::int32_t kKeypadEraseKey = 9;
inline constexpr std::int32_t kKeypadNextCellKey = 11;

std::int32_t KeypadColumns(TKeypadPad pad);
std::int32_t KeypadRows(TKeypadPad pad);
// The text a key types ("≪" erases, "-" on the numeric pad goes to the next cell); empty for an
// index that is no key.
std::string KeypadKeyText(TKeypadPad pad, std::int32_t index);
// The label shown on a key where it differs from the text it types: the numeric digits are shown
// full-width.
std::string KeypadKeyLabel(TKeypadPad pad, std::int32_t index);

struct TKeypadStep {
    enum TAction { Write, NextCell, Close };
    TAction Action = Write;
    std::string Text;
};

// One key press: `typed` is the text typed into the cell so far, `cellWasEmpty` whether the cell
// held nothing when the press came.  NextCell asks for the next cell (Close when there is none is
// the caller's), Close ends the keypad with nothing written.
TKeypadStep KeypadPress(TKeypadPad pad, const std::string& typed, const std::string& key, bool cellWasEmpty);

}  // namespace tallisk
