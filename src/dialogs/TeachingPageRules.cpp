/*
 * Holds the rules for generated teaching pages as plain functions: which parts hide answers, what
 * the scripts say and where things stand. Positions are whole-number sums with the board's centre
 * at 0, 0. A caller takes the row width first, derives the row's start or the answer slots from
 * it, and then places the buttons.
 */
#include "dialogs/TeachingPageRules.h"

#include <cstdio>

#include "parts/Obj.h"

namespace tallisk {

namespace {

constexpr std::int32_t kKindRecording = 6;
constexpr std::int32_t kKindSound = 10;

std::string CardScript(const char* command) {
    return std::string("if(@d){@@Set(\"Card\",\"") + command + "\");}\r\n";
}

}  // namespace

bool IsHiddenPart(const TObj& part) {
    const std::uint8_t mouse = part.Settings.Bytes[5];
    return part.PageList.size() >= 2 && part.Kind != kKindRecording && part.Kind != kKindSound &&
           (mouse == 1 || mouse == 2);
}

std::vector<TObj*> HiddenParts(TObj& board) {
    std::vector<TObj*> parts;
    const auto page = static_cast<std::size_t>(board.CurPage);
    if (board.CurPage < 0 || page >= board.PageList.size()) return parts;
    for (const auto& placement : board.PageList[page].Placements)
        if (placement && placement->Child && IsHiddenPart(*placement->Child))
            parts.push_back(placement->Child);
    return parts;
}

std::vector<TScriptButtonText> StepDrillButtons() {
    std::vector<TScriptButtonText> buttons;
    for (const int step : {0, 20, 40, 60, 80, 100}) {
        const std::string n = std::to_string(step);
        buttons.push_back({n + "%", CardScript(("Step" + n).c_str())});
    }
    return buttons;
}

std::vector<TScriptButtonText> FillInButtons(bool shuffle) {
    std::vector<TScriptButtonText> buttons = {
        {"答え", CardScript("Anser")},
        {"もう一度", "@@Set(\"Card\",\"Move\"!!@d);\r\n"},
    };
    if (shuffle) buttons.push_back({"シャッフル", CardScript("Shuffle")});
    return buttons;
}

// The frame's name goes into the script text, so the name must be final before this is called. A
// group of 0xFF0000 adds the line "Group=0xff0000;".
std::string AnswerScript(const std::string& frameName, std::int32_t group) {
    std::string script = "@r,@t=\"BoxAnser_" + frameName + "\";\r\n";
    if (group != -1) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(group));
        script += std::string("Group=") + hex + ";\r\n";
    }
    return script + "if(@r){@@Set(\"Card\",\"Show\");}else{@@Set(\"Card\",\"Hide\");}\r\n";
}

// A variant outside 0..5 gets a frame with no fill, no lines and no different second page.
TFillInVariant FillInVariant(std::int32_t variant) {
    static constexpr TFillInVariant kVariants[6] = {
        {true, true, false},  {true, true, true},  {true, false, false},
        {false, true, false}, {false, true, true}, {false, false, false},
    };
    return variant >= 0 && variant < 6 ? kVariants[variant] : TFillInVariant{};
}

bool NeedsTwoPageFrames(std::int32_t variant) { return FillInVariant(variant).SecondPageWithoutLines; }

// Widths 60, 80 and 100 give 5 + 65 + 85 + 105 = 260.
std::int32_t RowWidth(const std::vector<TRowButton>& buttons) {
    std::int32_t width = 5;
    for (const TRowButton& b : buttons) width += b.Width + 5;
    return width;
}

void PlaceButtonRow(std::vector<TRowButton>& buttons, const std::vector<std::size_t>& order, std::int32_t x0,
                    std::int32_t boardWidth, std::int32_t boardHeight, std::int32_t margin) {
    // Y is set even when the row turns out too wide; only X is left alone then. With margin 30,
    // height 40 and board height 600, Y is 30 + 20 - 300 = -250, so the lower edge is at -270.
    for (TRowButton& b : buttons) b.Y = margin + b.Height / 2 - boardHeight / 2;
    if (boardWidth - RowWidth(buttons) < 0) return;
    for (const std::size_t i : order) {
        if (i >= buttons.size()) continue;
        buttons[i].X = x0 + buttons[i].Width / 2;
        x0 += buttons[i].Width + 5;
    }
}

std::int32_t CentredRowStart(std::int32_t boardWidth, std::int32_t rowWidth) {
    return (boardWidth - rowWidth) / 2 - boardWidth / 2;
}

// Board 800 and row 260 give 540 - 400 = 140.
std::int32_t RightRowStart(std::int32_t boardWidth, std::int32_t rowWidth) {
    return (boardWidth - rowWidth) - boardWidth / 2;
}

std::int32_t AnswerSlotX(std::int32_t slot, std::int32_t count, std::int32_t boardWidth,
                         std::int32_t rowWidth) {
    // Multiplies before dividing to lose less to rounding. Board 800, row 260 and three answers
    // give -265, -130 and 5.
    return (slot + 1) * (boardWidth - rowWidth) / (count + 1) - boardWidth / 2;
}

std::vector<std::int32_t> ShuffleSlots(const std::vector<std::int32_t>& draws) {
    const auto n = static_cast<std::int32_t>(draws.size());
    std::vector<bool> taken(draws.size(), false);
    std::vector<std::int32_t> slots;
    for (const std::int32_t draw : draws) {
        // The second modulo turns a negative remainder into a valid slot. Draws 7, 4, 1 all start
        // at slot 1 and end in slots 1, 2, 0. There are as many slots as draws, so the search for
        // a free one ends.
        std::int32_t slot = ((draw % n) + n) % n;
        while (taken[static_cast<std::size_t>(slot)]) slot = (slot + 1) % n;
        taken[static_cast<std::size_t>(slot)] = true;
        slots.push_back(slot);
    }
    return slots;
}

}  // namespace tallisk
