#pragma once
// Card exercises: a card part's current page holds answer boxes (children whose text begins with
// "BoxAnser_") that the pupil drags onto cards (children whose text is one of the answers).  One
// record per card part keeps the boxes' home geometry and the running moves that glide boxes over
// 101 run steps; after each command the cards show on page 1 whether they are answered correctly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TSimMainF;

// One entry of a home list: a box's name or answer, and a value × 100, truncated.
struct THomeEntry {
    std::string Key;
    std::int32_t Value = 0;
};
using THomeList = std::vector<THomeEntry>;

// One running move of a part: progress 0..100 in the low 16 bits with the wobble flag, and the
// from and to values × 100, truncated.
struct TCardMove {
    static constexpr std::int32_t WobbleFlag = 0x10000;
    TObj* Part = nullptr;
    std::int32_t Progress = 0;
    std::int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
    std::int32_t FromScaleX = 0, FromScaleY = 0, ToScaleX = 0, ToScaleY = 0;
    std::int32_t FromAngle = 0, ToAngle = 0;
};

class TCardData {
public:
    explicit TCardData(TSimMainF& engine) : engine_(engine) {}

    // One command, lower-cased ("show", "hide", "anser", "move1", "move0,0", "shuffle", "stepN").
    void RunCommand(const std::string& command, TObj* caller);
    // One run step; true when the record is to be deleted.
    bool Tick();
    // Before a save: the wrongly placed boxes' layout goes into the layout table's text.
    void SaveLayout();
    // The part is being destroyed: its running moves go, and the record's own part.
    void ForgetPart(const TObj& part);

    std::uint8_t ShowRequested = 0;
    std::uint8_t Done = 0;
    TObj* CardPart = nullptr;
    std::int32_t CardPage = -1;
    std::optional<THomeList> HomeX;
    std::optional<THomeList> HomeY;
    std::optional<THomeList> HomeScaleX;
    std::optional<THomeList> HomeScaleY;
    std::optional<THomeList> HomeAngle;
    std::optional<std::vector<TCardMove>> Moves;

private:
    // The parts placed on the card part's current page, in placement order.
    std::vector<TObj*> Children() const;
    void FillHome(const std::vector<TObj*>& children);
    void EnsureHome();
    void RebuildHome();
    TObj* CardUnderBox(TObj& box, std::int32_t page) const;
    bool AnswerMatches(const TObj& card, TObj& box, const std::string& answer) const;
    std::int32_t CountErrors() const;
    void Evaluate();
    void HideBoxes(TObj* caller);
    void ShowAnswers();
    void MoveToLayout(const std::string& layout);
    void SnapBoxes();
    void Shuffle();
    void StepCards(std::int32_t percent);
    bool HasMove(const TObj& part) const;
    TObj* HeldPart() const;
    // Appends a move from the part's present geometry to the target, when X or Y differs by more
    // than 0.1.
    void AddMove(TObj& part, double x, double y, double scaleX, double scaleY, double angle);
    void WobbleBoxes(double w, double previous);

    TSimMainF& engine_;
};

// The answer of an answer box ("BoxAnser_" and the answer), or nothing for another text.
std::optional<std::string> BoxAnswer(const std::string& text);

}  // namespace tallisk
