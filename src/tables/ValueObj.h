#pragma once
// Value parts: a variable of a script shown on the board in a table cell bound to it both ways,
// with a "Label" child naming it.  A worker made for one operation and destroyed after: the run
// engine hands it a text part typed on a running board (ConvertTextPart), the pointer handling a
// value part moved out of its part (RetargetValuePart), the main window a variable dragged out of
// the information window (DropVariable).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/TypedText.h"

namespace tallisk {

class TObj;

class TValueObjF {
public:
    TValueObjF() = default;

    std::int32_t CellWidth = 160;
    std::int32_t CellHeight = 40;
    // Colour of made labels (shown opaque) and of the tables' text.
    std::int32_t TextColor = 0;
    std::string LabelText;
    std::uint8_t RangeForm = 0;
    std::int32_t IfCount = 0;
    TObj* Holder = nullptr;
    TObj* ResultPart = nullptr;

    // --- a dropped variable ---
    // The part that takes the value part: the holder of the variable or the holder's parent.
    TObj* DropTarget = nullptr;
    // The board the main window shows, or null; the drop point in its units (y down).
    TObj* BoardRoot = nullptr;
    double DropX = 0;
    double DropY = 0;
    // The variable's dimensions, first first (0 dimensions: a scalar).
    std::int32_t DimCount = 0;
    std::array<std::int32_t, 4> Dims{};

    // A table bound both ways to the variable (its name as the list gives it: "x", "@X"), sized
    // from its dimensions, labelled, at the drop point.  Nothing when no part could be made.
    void DropVariable(const std::string& variable);
    TObj* CreateTablePart(const std::string& name, std::int32_t cols, std::int32_t rows);

    // --- typed text on a running board ---
    // The text part becomes a display, an input, a check box, a button, a range button, a
    // function or store part, or gives its table parent a new script.
    void ConvertTextPart(TObj& part);
    void MakeFunctionPart(TObj& part, const std::string& expression);
    void MakeStorePart(TObj& part, const std::string& expression);

    // --- the parts around a value part ---
    // Input parts (or, for bound "*", push buttons) for the plain names of the typed tokens.
    void MakeInputParts(TObj& value, const std::string& bound, const std::vector<TTypedToken>& tokens,
                        double scale, std::int32_t fontSize);
    void EnsureValueConnector(TObj& part, bool input);
    // " syntax error " and the failed part's compile messages, below the anchor.
    void ShowSyntaxError(TObj& failed, TObj& anchor);
    // Compiles the part's script and runs it when it compiled; true when it compiled.  A run-time
    // error of a script that compiled (a square root of a negative input) is no syntax error.
    static bool CompileAndRun(TObj& part);
    void EnsureReferencedPart(TObj& parent, const std::string& name, std::int32_t fontSize);
    static std::string FreeSiblingName(const TObj& part);

    // A value part moved from its part into that part's parent keeps naming the same variables.
    void RetargetValuePart(TObj& moved, TObj& source);

private:
    struct Conversion;
    void GenerateExpression(TObj& part, Conversion& c);
    void Prepare(TObj& part, Conversion& c);
    void RewriteTokens(TObj& part, Conversion& c);
    void FindRange(Conversion& c);
    bool TrialCompile(TObj& part, Conversion& c);
    void ConvertInsideValuePart(TObj& part, Conversion& c);
    void ToFunctionPart(TObj& part, Conversion& c);
    void ToButton(TObj& part, Conversion& c);
    void ToDisplay(TObj& part, Conversion& c);
    void Finish(TObj& part, Conversion& c, double scale, std::int32_t fontSize);
    void BindFunctionConnectors(TObj& part);
    TObj* MakeLabel(TObj& owner, const std::string& text, std::int32_t fontSize, TObj* style);
    static double TextScale(const TObj& part, std::int32_t& fontSize);
};

}  // namespace tallisk
