#pragma once
// The decisions of the teaching-page builder, apart from its form and the board: which parts of a
// page hide an answer, the scripts of the generated buttons and answers, how the button row and the
// answers are laid out, and how the six fill-in variants draw their frames.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

// A part that covers an answer, as the hide pen and the transparent pen make them: two pages or
// more, neither a recording nor a sound, mouse byte 1 or 2.
bool IsHiddenPart(const TObj& part);
// The hidden parts placed on the board's current page, in placement order.
std::vector<TObj*> HiddenParts(TObj& board);

// A generated button: its caption and script.
struct TScriptButtonText {
    std::string Caption;
    std::string Script;
};
// "0%" .. "100%" of the step drill.
std::vector<TScriptButtonText> StepDrillButtons();
// "答え", "もう一度" and, when asked for, "シャッフル".
std::vector<TScriptButtonText> FillInButtons(bool shuffle);
// The script of the answer image of frame `frameName`; a group colour 0xRRGGBB, or -1 for none.
std::string AnswerScript(const std::string& frameName, std::int32_t group);

// The six fill-in variants (0..5: 穴埋め問題１..６): whether the frame is filled, framed, and whose
// second page is the image without lines.
struct TFillInVariant {
    bool Fill = false;
    bool Lines = false;
    bool SecondPageWithoutLines = false;
};
TFillInVariant FillInVariant(std::int32_t variant);
// Variants 2 and 5 and "全て正解後に変更" need the frames' second page.
bool NeedsTwoPageFrames(std::int32_t variant);

// The button row: the width S it takes (5 + each width + 5), and the X and Y of each button from the
// row's start x0 in board units (the board's Y axis points up; its centre is 0, 0).
struct TRowButton {
    std::int32_t Width = 0, Height = 0;
    double X = 0, Y = 0;
};
std::int32_t RowWidth(const std::vector<TRowButton>& buttons);
// Places the buttons in `order` from x0, each with its lower edge `margin` above the board's lower
// edge; a board narrower than the row leaves them where they are.
void PlaceButtonRow(std::vector<TRowButton>& buttons, const std::vector<std::size_t>& order, std::int32_t x0,
                    std::int32_t boardWidth, std::int32_t boardHeight, std::int32_t margin);
// The step drill's row is centred; the fill-in row ends at the right edge.
std::int32_t CentredRowStart(std::int32_t boardWidth, std::int32_t rowWidth);
std::int32_t RightRowStart(std::int32_t boardWidth, std::int32_t rowWidth);

// The answers in a row: slot s of n at X = (s + 1) × (D − S) / (n + 1) − D / 2.
std::int32_t AnswerSlotX(std::int32_t slot, std::int32_t count, std::int32_t boardWidth,
                         std::int32_t rowWidth);
// Each answer takes the first free slot from its drawn number r onwards (wrapping): the slot of
// each answer, in the order the draws are given.
std::vector<std::int32_t> ShuffleSlots(const std::vector<std::int32_t>& draws);

}  // namespace tallisk
