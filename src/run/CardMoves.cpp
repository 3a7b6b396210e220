// Card exercises on the run clock: the running moves glide boxes over 101 run steps (wobbling
// while the exercise is solved), and before a save the wrongly placed boxes' layout is written
// into the layout table.
#include <cmath>
#include <numbers>

#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "run/CardData.h"
#include "run/RunInternal.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// Progress runs from 0 to 100 inclusive, so a move is applied once at its exact start and once at
// its exact target.
constexpr std::int32_t kLastProgress = 100;
constexpr std::string_view kLayoutScript = "@@Set(\"Card\",\"Move\"!!@d)";

// The wobble angle at progress m: two swings back and forth of up to 0.1 radian over the move.
double Wobble(std::int32_t m) { return 0.1 * std::sin(4.0 * m * std::numbers::pi / 100); }

// Converts the × 100 integers back before weighting them: from 1000 to 3000 at m = 25 gives (75 *
// 10 + 25 * 30) / 100 = 15.
double Between(std::int32_t from, std::int32_t to, std::int32_t m) {
    return ((100 - m) * (from / 100.0) + m * (to / 100.0)) / 100;
}

}  // namespace

// Sets each box to a resting angle plus w. Tick passes the preceding step's wobble as previous, so
// the old swing can be told apart from a real tilt and does not accumulate.
void TCardData::WobbleBoxes(double w, double previous) {
    for (TObj* box : Children()) {
        if (!BoxAnswer(box->Text)) continue;
        double base = 0;
        // A box at the previous wobble has a resting angle of 0 and needs no card lookup.
        // Otherwise the box takes the tilt of the card under it, or 0 when there is none.
        if (std::abs(box->Angle - previous) > 1e-8) {
            const TObj* card = CardUnderBox(*box, -1);
            base = card ? card->Angle : 0;
        }
        const double angle = base + w;
        if (angle == box->Angle) continue;
        const double old = box->Angle;
        box->Angle = angle;
        box->SetAngleFrom(nullptr, &old);
    }
}

bool TCardData::Tick() {
    if (engine_.ExportRunning) return false;
    if (ShowRequested) {
        ShowRequested = 0;
        RebuildHome();
    }
    if (Done) return true;
    // A card part that has left the open board's tree ends the record before any move touches it.
    if (!CardPart || !engine_.Root || !engine_.Root->ContainsPart(CardPart)) return true;
    if (!Moves) return false;
    bool wobble = !Moves->empty() && (Moves->front().Progress & TCardMove::WobbleFlag) != 0;
    // Wobbling can start only on the first step of a single move, with no errors left. CountErrors
    // comes last so that it runs only at that moment.
    if (!wobble && Moves->size() == 1 && (Moves->front().Progress & 0xFFFF) == 0 && CountErrors() == 0) {
        Moves->front().Progress |= TCardMove::WobbleFlag;
        wobble = true;
    }
    double w = 0;
    if (wobble) {
        const std::int32_t m = Moves->front().Progress & 0xFFFF;
        w = Wobble(m);
        WobbleBoxes(w, Wobble(m > 0 ? m - 1 : 0));
    }
    // A held part is not repositioned, but its progress still counts; released at progress 60, it
    // continues from the 60 % point.
    TObj* held = HeldPart();
    for (std::size_t i = 0; Moves && i < Moves->size();) {
        const TCardMove move = (*Moves)[i];
        const std::int32_t m = move.Progress & 0xFFFF;
        TObj* part = move.Part;
        if (part && part != held) {
            const double x = Between(move.FromX, move.ToX, m), y = Between(move.FromY, move.ToY, m);
            const double sx = Between(move.FromScaleX, move.ToScaleX, m);
            const double sy = Between(move.FromScaleY, move.ToScaleY, m);
            const double angle = Between(move.FromAngle, move.ToAngle, m) + (wobble ? w : 0);
            const double oldX = part->X, oldY = part->Y, oldSX = part->ScaleX, oldSY = part->ScaleY;
            const double oldAngle = part->Angle;
            part->X = x;
            part->Y = y;
            // All changed geometry is stored before the first report, so handlers never see a
            // half-moved part. Scale and angle are reported only if one of them changed, X and Y
            // at each step.
            const bool reshaped = sx != oldSX || sy != oldSY || angle != oldAngle;
            if (reshaped) {
                part->ScaleX = sx;
                part->ScaleY = sy;
                part->Angle = angle;
            }
            part->SetXFrom(nullptr, &oldX);
            part->SetYFrom(nullptr, &oldY);
            if (reshaped) {
                part->SetScaleXFrom(nullptr, &oldSX);
                part->SetScaleYFrom(nullptr, &oldSY);
                part->SetAngleFrom(nullptr, &oldAngle);
            }
        }
        // The handlers of the reports may have changed the moves: find this one again.
        if (!Moves || i >= Moves->size() || (*Moves)[i].Part != move.Part) continue;
        // Progress 100 has just been applied. After the erase the next move sits at index i, so i
        // stays; Evaluate waits until the last move has gone.
        if (m + 1 > kLastProgress) {
            Moves->erase(Moves->begin() + static_cast<std::ptrdiff_t>(i));
            if (Moves->empty()) Evaluate();
            continue;
        }
        (*Moves)[i].Progress = (m + 1) | (wobble ? TCardMove::WobbleFlag : 0);
        ++i;
    }
    return Done != 0;
}

// Rebuilds the table's text from the boxes on the page, six fields per box: name, X, Y, scale X,
// scale Y, angle. Nothing is written once the card part shows another page.
void TCardData::SaveLayout() {
    if (!CardPart || !engine_.Root || !engine_.Root->ContainsPart(CardPart) || CardPart->CurPage != CardPage)
        return;
    TObj* table = nullptr;
    // Searched from the back, so the last matching table wins.
    for (auto it = CardPart->Children.rbegin(); it != CardPart->Children.rend() && !table; ++it) {
        TObj* child = it->get();
        if (child->Kind == KindTable && child->ExprSource.find(kLayoutScript) != std::string::npos)
            table = child;
    }
    if (!table) return;
    std::vector<std::string> fields;
    // Empty fields are kept, which preserves positions: "a,,b" gives three fields.
    for (std::size_t start = 0;;) {
        const std::size_t comma = table->Text.find(',', start);
        fields.push_back(
            table->Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string text;
    for (TObj* box : Children()) {
        const std::optional<std::string> answer = BoxAnswer(box->Text);
        if (!answer) continue;
        const TObj* card = CardUnderBox(*box, -1);
        const auto e = std::find(fields.begin(), fields.end(), box->Name);
        // A correctly placed box without an entry falls through and is written with its present
        // geometry.
        if (card && AnswerMatches(*card, *box, *answer) && e != fields.end()) {
            // A box on its card keeps the layout it had.
            const auto first = static_cast<std::size_t>(e - fields.begin());
            // Copies the name and its five values; an entry cut short is padded with empty fields.
            for (std::size_t k = first; k <= first + 5; ++k)
                text += (k < fields.size() ? fields[k] : "") + ",";
            continue;
        }
        text += box->Name + ",";
        for (double v : {box->X, box->Y, box->ScaleX, box->ScaleY, box->Angle}) text += NumberText(v) + ",";
    }
    // Unchanged text raises no report.
    if (text == table->Text) return;
    const std::string old = table->Text;
    table->Text = text;
    table->SetTextFrom(nullptr, &old);
}

}  // namespace tallisk
