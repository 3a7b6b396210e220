// Card exercises: the commands scripts give a card part with `@Set("Card", ...)`, the home lists of
// its answer boxes, and the check whether every box lies on a matching card.
#include "run/CardData.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "machine/Operators.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "run/RunInternal.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr std::string_view kBoxPrefix = "BoxAnser_";

// Positions, scales and angles are stored as whole hundredths: 1.5 is kept as 150 and read back
// with / 100.0.
std::int32_t Hundredths(double v) { return TruncToInt32(v * 100); }

std::string Lower(std::string text) {
    // The cast matters because tolower is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Finds the first entry with the key. index is written on success only, and the returned pointer
// is good until the list changes.
const THomeEntry* FindEntry(const std::optional<THomeList>& list, const std::string& key,
                            std::size_t* index) {
    if (!list) return nullptr;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].Key != key) continue;
        if (index) *index = i;
        return &(*list)[i];
    }
    return nullptr;
}

bool Filled(const std::optional<THomeList>& list) { return list && !list->empty(); }

// The whole text as a whole number, 0 when it is none.
std::int32_t WholeNumber(const std::string& text) {
    // Accepts one sign followed by digits up to the end: "50" gives 50 and "-5" gives -5, while
    // "", "+" and "5a" give 0.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return 0;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return 0;
    return TruncToInt32(std::strtod(text.c_str(), nullptr));
}

// The first number of the part's own variable "Group".
std::optional<double> GroupOf(const TObj& part) {
    const int index = TProgF::FindVariableEntry(part, "Group");
    // The value sits in the entry after the one found, so that entry has to exist as well.
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= part.VarList.size()) return std::nullopt;
    const TValData* value = part.VarList[static_cast<std::size_t>(index) + 1].Value;
    if (!value) return std::nullopt;
    return value->GetFirstNumber();
}

// Widens before multiplying, so large rectangles do not overflow the integer type.
double Area(const IntRect& r) { return r.IsEmpty() ? 0 : static_cast<double>(r.Width()) * r.Height(); }

}  // namespace

// The prefix is what makes a part an answer box: "BoxAnser_cat" gives "cat". The prefix alone
// still gives a box, with an empty answer, while other text gives no value.
std::optional<std::string> BoxAnswer(const std::string& text) {
    if (text.compare(0, kBoxPrefix.size(), kBoxPrefix) != 0) return std::nullopt;
    return text.substr(kBoxPrefix.size());
}

std::vector<TObj*> TCardData::Children() const {
    return CardPart ? PlacedChildren(*CardPart, CardPart->CurPage) : std::vector<TObj*>{};
}

TObj* TCardData::HeldPart() const { return engine_.GetCurrentContact().DragPart; }

// Builds five parallel lists with one entry per box, so an index found in one fits the others.
// HomeX and HomeScaleX are keyed by the box's name, the rest by its answer. A lookup in HomeX
// therefore finds a box, and one in HomeY tells whether a part's text makes it a card.
void TCardData::FillHome(const std::vector<TObj*>& children) {
    for (auto* list : {&HomeX, &HomeY, &HomeScaleX, &HomeScaleY, &HomeAngle}) list->emplace();
    for (TObj* child : children) {
        const std::optional<std::string> answer = BoxAnswer(child->Text);
        if (!answer) continue;
        HomeX->push_back({child->Name, Hundredths(child->X)});
        HomeY->push_back({*answer, Hundredths(child->Y)});
        HomeScaleX->push_back({child->Name, Hundredths(child->ScaleX)});
        HomeScaleY->push_back({*answer, Hundredths(child->ScaleY)});
        HomeAngle->push_back({*answer, Hundredths(child->Angle)});
    }
}

void TCardData::EnsureHome() {
    // HomeX stands for all five lists: emptying it alone is how other methods ask for a refill.
    if (!Filled(HomeX)) FillHome(Children());
}

void TCardData::RebuildHome() {
    if (!CardPart) return;
    if (CardPart->CurPage != CardPage) {
        CardPage = CardPart->CurPage;
        // Home positions belong to one page, so a page change makes them invalid.
        if (HomeX) HomeX->clear();
    }
    const bool complete =
        Filled(HomeX) && Filled(HomeY) && Filled(HomeScaleX) && Filled(HomeScaleY) && Filled(HomeAngle);
    // When everything is solved the boxes lie on their cards, and complete lists are kept rather
    // than taking those places as home.
    if (!complete || CountErrors() != 0) FillHome(Children());
    if (!Filled(HomeY)) return;
    const std::vector<TObj*> children = Children();
    const std::string& first = HomeY->front().Key;
    // If no part shows the first box's answer as its text, the cards' texts have been changed, and
    // they are set again from the part names.
    if (std::none_of(children.begin(), children.end(), [&](const TObj* c) { return c->Text == first; }))
        engine_.FixCardTexts(*CardPart);
}

// Picks the card whose bounds overlap the box most: overlaps of 40 and 60 choose the second, and
// on a tie the earlier child stays. Without any overlap the result is null. Page -1 means the
// current page.
TObj* TCardData::CardUnderBox(TObj& box, std::int32_t page) const {
    if (!CardPart || !HomeY) return nullptr;
    if (page == -1) page = CardPart->CurPage;
    if (page < 0 || page >= CardPart->PageCount()) return nullptr;
    const IntRect boxRect = box.GetTransformedBounds(CardPart, 1, 1, nullptr);
    TObj* best = nullptr;
    double bestArea = 0;
    for (TObj* child : PlacedChildren(*CardPart, page)) {
        if (!FindEntry(HomeY, child->Text, nullptr)) continue;
        const double area = Area(Intersect(boxRect, child->GetTransformedBounds(CardPart, 1, 1, nullptr)));
        if (area > bestArea) {
            bestArea = area;
            best = child;
        }
    }
    return best;
}

// A direct match needs no group. Otherwise, with boxes for "a" and "b" both in group 1, the card
// "b" is also accepted under the box for "a".
bool TCardData::AnswerMatches(const TObj& card, TObj& box, const std::string& answer) const {
    if (card.Text == answer) return true;
    const std::optional<double> group = GroupOf(box);
    if (!group || !box.Parent) return false;
    const double g = std::trunc(*group);
    // Boxes of one group accept each other's cards.
    for (TObj* other : PlacedChildren(*box.Parent, box.Parent->CurPage)) {
        if (other == &box) continue;
        const std::optional<std::string> otherAnswer = BoxAnswer(other->Text);
        const std::optional<double> otherGroup = GroupOf(*other);
        if (otherAnswer && otherGroup && *otherGroup == g && card.Text == *otherAnswer) return true;
    }
    return false;
}

std::int32_t TCardData::CountErrors() const {
    std::int32_t boxes = 0, errors = 0, cards = 0;
    for (TObj* child : Children()) {
        if (const std::optional<std::string> answer = BoxAnswer(child->Text)) {
            ++boxes;
            const TObj* card = CardUnderBox(*child, -1);
            if (!card || !AnswerMatches(*card, *child, *answer)) ++errors;
        } else if (FindEntry(HomeY, child->Text, nullptr)) {
            ++cards;
        }
    }
    // Cards beyond the number of boxes count as errors and missing ones cancel boxes that cannot
    // be filled. With 3 boxes, 4 cards and 1 unmatched box it is 1 + 4 - 3 = 2; with 3 boxes, 2
    // cards and 1 unmatched box it is 0.
    return HomeY ? errors + cards - boxes : errors;
}

// Counts as CountErrors does, but also notes which cards were matched and shows the result through
// the cards' pages: page 1 for right, page 0 for wrong.
void TCardData::Evaluate() {
    std::vector<TObj*> cards;
    std::vector<const TObj*> matched;
    std::int32_t boxes = 0, errors = 0;
    for (TObj* child : Children()) {
        if (const std::optional<std::string> answer = BoxAnswer(child->Text)) {
            ++boxes;
            const TObj* card = CardUnderBox(*child, -1);
            if (card && AnswerMatches(*card, *child, *answer))
                matched.push_back(card);
            else
                ++errors;
        } else if (FindEntry(HomeY, child->Text, nullptr)) {
            cards.push_back(child);
        }
    }
    if (HomeY) errors += static_cast<std::int32_t>(cards.size()) - boxes;
    for (TObj* card : cards) {
        // A card with StepAnim set turns only when the whole exercise is free of errors; the
        // others turn as soon as a box matches them.
        const bool right = card->Settings.StepAnim()
                               ? errors == 0
                               : std::find(matched.begin(), matched.end(), card) != matched.end();
        const double page = right ? 1.0 : 0.0;
        // Leaves cards already on their page alone, so no needless page change is made.
        if (card->PagePos != page) card->ChangePagePos(nullptr, -1, page);
    }
}

void TCardData::HideBoxes(TObj* caller) {
    if (!HomeX || !CardPart) return;
    Tick();
    // A box that calls for itself resets just its own placement, provided the card part still
    // shows the exercise's page. Otherwise every box on that page is considered.
    const bool byCaller = caller && BoxAnswer(caller->Text) && CardPart->CurPage == CardPage;
    // CardPage can be -1, set at the end of this method, and must not be used as an index.
    if (CardPage >= 0 && CardPage < CardPart->PageCount()) {
        for (const auto& placement : CardPart->PageList[static_cast<std::size_t>(CardPage)].Placements) {
            TObj* part = placement ? placement->Child : nullptr;
            if (!part || (byCaller && part != caller)) continue;
            std::size_t d = 0;
            // Boxes are found by name in HomeX; the index then serves all five lists, whose
            // lengths are checked before use.
            if (!FindEntry(HomeX, part->Name, &d)) continue;
            const TObj* card = CardUnderBox(*part, CardPage);
            if (card && card->Settings.Bytes[2] != 0 /* "autozeropage" */ && d < HomeY->size() &&
                d < HomeScaleX->size() && d < HomeScaleY->size() && d < HomeAngle->size()) {
                // Changes the stored placement on the page, not the part's present position.
                placement->X = (*HomeX)[d].Value / 100.0;
                placement->Y = (*HomeY)[d].Value / 100.0;
                placement->ScaleX = (*HomeScaleX)[d].Value / 100.0;
                placement->ScaleY = (*HomeScaleY)[d].Value / 100.0;
                placement->Angle = (*HomeAngle)[d].Value / 100.0;
            }
            if (byCaller) break;
        }
    }
    if (!(byCaller && Filled(HomeX))) Done = 1;
    // Unbinds the record from the page that was left, so RebuildHome sees a difference and starts
    // with new home lists.
    if (CardPart->CurPage != CardPage) CardPage = -1;
}

// Only queues the move, from the part's present place, scale and angle to the target, all in
// hundredths.
void TCardData::AddMove(TObj& part, double x, double y, double scaleX, double scaleY, double angle) {
    if (!Moves) Moves.emplace();
    Moves->push_back(TCardMove{&part, 0, Hundredths(part.X), Hundredths(part.Y), Hundredths(x), Hundredths(y),
                               Hundredths(part.ScaleX), Hundredths(part.ScaleY), Hundredths(scaleX),
                               Hundredths(scaleY), Hundredths(part.Angle), Hundredths(angle)});
}

bool TCardData::HasMove(const TObj& part) const {
    return Moves &&
           std::any_of(Moves->begin(), Moves->end(), [&](const TCardMove& m) { return m.Part == &part; });
}

namespace {

// The tolerance of 0.1 is wider than the 0.01 steps of stored positions, so rounding alone does
// not start a move.
bool FarFrom(const TObj& part, double x, double y) {
    return std::abs(part.X - x) > 0.1 || std::abs(part.Y - y) > 0.1;
}

}  // namespace

void TCardData::ShowAnswers() {
    // Replaces moves still under way. Each box is then sent to a part whose text is its answer,
    // unless it is already there.
    Moves.emplace();
    EnsureHome();
    const std::vector<TObj*> children = Children();
    for (TObj* box : children) {
        const std::optional<std::string> answer = BoxAnswer(box->Text);
        if (!answer) continue;
        for (TObj* target : children) {
            if (target->Text != *answer || !FarFrom(*box, target->X, target->Y)) continue;
            AddMove(*box, target->X, target->Y, target->ScaleX, target->ScaleY, target->Angle);
            break;
        }
    }
}

// Reads a box's name followed by x, y, X scale, Y scale and angle. In "b1,10,20,1,1,0," the name
// is field 0 and the values are fields 1 to 5; the last comma is needed for the angle to count.
// Absent or missing values read as 0.
void TCardData::MoveToLayout(const std::string& layout) {
    Moves.emplace();
    // Fields end at each ","; what follows the last one is no field.
    std::vector<std::string> fields;
    for (std::size_t start = 0, comma; (comma = layout.find(',', start)) != std::string::npos;
         start = comma + 1)
        fields.push_back(layout.substr(start, comma - start));
    EnsureHome();
    const auto field = [&](std::size_t i) { return i < fields.size() ? TextToNumber(fields[i]) : 0.0; };
    for (TObj* box : Children()) {
        if (!BoxAnswer(box->Text)) continue;
        std::size_t d = 0;
        if (!FindEntry(HomeX, box->Name, &d)) continue;
        std::optional<THomeList>* lists[] = {&HomeX, &HomeY, &HomeScaleX, &HomeScaleY, &HomeAngle};
        double target[5] = {};
        const auto e = std::find(fields.begin(), fields.end(), box->Name);
        for (std::size_t k = 0; k < 5; ++k) {
            THomeList& list = **lists[k];
            // Makes the index found in HomeX valid in a list that may be shorter.
            if (d >= list.size()) list.resize(d + 1);
            if (e != fields.end()) {
                target[k] = field(static_cast<std::size_t>(e - fields.begin()) + 1 + k);
                // A box named in the layout also gets it as its new home, so a later snap sends it
                // there. Boxes not named go back to the home they had.
                list[d].Value = Hundredths(target[k]);
            } else {
                target[k] = list[d].Value / 100.0;
            }
        }
        if (FarFrom(*box, target[0], target[1]))
            AddMove(*box, target[0], target[1], target[2], target[3], target[4]);
    }
}

void TCardData::SnapBoxes() {
    EnsureHome();
    // Keeps moves under way, unlike the other commands that queue moves; boxes that already have
    // one are skipped below.
    if (!Moves) Moves.emplace();
    TObj* held = HeldPart();
    for (TObj* box : Children()) {
        const std::optional<std::string> answer = BoxAnswer(box->Text);
        if (!answer) continue;
        // The box being dragged is not pulled from the pointer, only brought to the front.
        if (box == held) {
            if (!box->IsTopmost()) box->SetZOrder(-1, 99999, nullptr);
            continue;
        }
        if (HasMove(*box)) continue;
        TObj* card = CardUnderBox(*box, -1);
        if (!card) continue;
        if (AnswerMatches(*card, *box, *answer)) {
            if (FarFrom(*box, card->X, card->Y))
                AddMove(*box, card->X, card->Y, card->ScaleX, card->ScaleY, card->Angle);
            continue;
        }
        // A wrong card sends the box home.
        std::size_t d = 0;
        if (!FindEntry(HomeX, box->Name, &d) || d >= HomeY->size() || d >= HomeScaleX->size() ||
            d >= HomeScaleY->size() || d >= HomeAngle->size())
            continue;
        const double x = (*HomeX)[d].Value / 100.0, y = (*HomeY)[d].Value / 100.0;
        if (FarFrom(*box, x, y))
            AddMove(*box, x, y, (*HomeScaleX)[d].Value / 100.0, (*HomeScaleY)[d].Value / 100.0,
                    (*HomeAngle)[d].Value / 100.0);
    }
}

void TCardData::Shuffle() {
    // Parts still on their way keep heading for where they were going.
    std::vector<std::pair<const TObj*, std::pair<std::int32_t, std::int32_t>>> heading;
    // Copied before the list is emptied below, as the destinations would be lost with it.
    if (Moves)
        for (const TCardMove& m : *Moves) heading.push_back({m.Part, {m.ToX, m.ToY}});
    Moves.emplace();
    EnsureHome();
    const std::vector<TObj*> children = Children();
    std::vector<TObj*> candidates;
    for (TObj* child : children)
        if (BoxAnswer(child->Text) && child->Alpha != 0) candidates.push_back(child);
    // Without any visible answer box, other visible parts that can be dragged are shuffled
    // instead, except tables.
    if (candidates.empty()) {
        for (TObj* child : children)
            if (child->Alpha != 0 && MouseDragMode(*child) != 0 && child->Kind != KindTable)
                candidates.push_back(child);
    }
    const std::size_t n = candidates.size();
    // Nothing can trade places with fewer than two, and n - 1 below must not be 0 as a divisor.
    if (n <= 1) return;
    // A permutation in which no candidate keeps its own place.
    std::vector<std::int32_t> slots(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        // The offset is 1 to n - 1 and the search for a free slot wraps around. With n = 3 and
        // offsets 2, 1, 2, candidate 0 takes slot 2, 1 takes slot 1, and 2 finds slot 2 taken and
        // gets slot 0, giving slots 2, 1, 0.
        const std::size_t a = DrawRandom(32768) % (n - 1) + 1;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t s = (j + a) % n;
            if (slots[s] >= 0) continue;
            slots[s] = static_cast<std::int32_t>(i);
            break;
        }
    }
    // Trades a candidate in its own slot with slot 0, turning 2, 1, 0 into 1, 2, 0. Slot 0 never
    // holds candidate 0, since the first offset is at least 1, so the trade leaves no candidate in
    // place.
    for (std::size_t k = 0; k < n; ++k)
        if (slots[k] == static_cast<std::int32_t>(k)) std::swap(slots[k], slots[0]);
    const auto targetOf = [&](std::size_t k) { return candidates[static_cast<std::size_t>(slots[k])]; };
    // Each candidate takes its target's place in the z order, lowest first.
    std::vector<std::int32_t> z(n);
    // All heights are read before the first one is set, because setting one can shift the rest.
    for (std::size_t k = 0; k < n; ++k) z[k] = targetOf(k)->GetZOrder(-1);
    std::vector<bool> used(n, false);
    for (std::size_t round = 0; round < n; ++round) {
        std::size_t pick = n;
        for (std::size_t k = 0; k < n; ++k)
            if (!used[k] && (pick == n || z[k] < z[pick])) pick = k;
        used[pick] = true;
        candidates[pick]->SetZOrder(-1, z[pick], nullptr);
    }
    for (std::size_t k = 0; k < n; ++k) {
        TObj& part = *candidates[k];
        const TObj& target = *targetOf(k);
        double x = target.X, y = target.Y;
        // A target still moving is represented by its destination, not by the point it has
        // reached. Only the place is taken over; scale and angle remain the part's own.
        for (const auto& [p, to] : heading) {
            if (p != &target) continue;
            x = to.first / 100.0;
            y = to.second / 100.0;
        }
        AddMove(part, x, y, part.ScaleX, part.ScaleY, part.Angle);
    }
}

void TCardData::StepCards(std::int32_t percent) {
    std::vector<TObj*> cards;
    for (TObj* child : Children()) {
        if (child->PageCount() >= 2 && child->Kind != KindRecording && child->Kind != KindSound &&
            child->Settings.MouseByte() == 1)
            cards.push_back(child);
    }
    const auto count = static_cast<std::int64_t>(cards.size());
    // Rounds to the nearest card: 50 percent of 5 gives (250 + 50) / 100 = 3. Percentages below 0
    // or above 100 are limited to none or all.
    const std::int64_t down = std::clamp<std::int64_t>((std::int64_t{percent} * count + 50) / 100, 0, count);
    std::vector<TObj*> left = cards;
    for (std::int64_t i = 0; i < down; ++i) {
        // Drawn cards leave the list, so none is picked twice; what remains at the end goes to
        // page 1.
        const std::size_t pick = DrawRandom(32768) % left.size();
        left[pick]->ChangePagePos(nullptr, -1, 0.0);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    for (TObj* card : left) card->ChangePagePos(nullptr, -1, 1.0);
    Done = 1;
}

// Expects lower case, which CardCommand provides. Unknown commands change nothing themselves but
// still lead to Evaluate.
void TCardData::RunCommand(const std::string& command, TObj* caller) {
    if (command == "show") {
        ShowRequested = 1;
    } else if (command == "hide") {
        HideBoxes(caller);
    } else if (command == "anser") {
        ShowAnswers();
    } else if (command == "move1") {
        MoveToLayout(caller ? caller->Text : std::string());
    } else if (command == "move0,0") {
        SnapBoxes();
    } else if (command == "shuffle") {
        Shuffle();
    } else if (command.compare(0, 4, "step") == 0) {
        StepCards(WholeNumber(command.substr(4)));
        // Skips Evaluate, which would overwrite the pages just dealt out to cards of the exercise.
        return;
    }
    Evaluate();
}

void TCardData::ForgetPart(const TObj& part) {
    // Moves hold plain pointers, so they must go before the part does.
    if (Moves) std::erase_if(*Moves, [&](const TCardMove& m) { return m.Part == &part; });
}

// --- the engine's side ---

TCardData& TSimMainF::CardRecordFor(TObj& part) {
    // Records are made on first use and searched by part. The list holds pointers, so a returned
    // reference survives later additions, but not ForgetCardsOf.
    for (const auto& card : Cards)
        if (card->CardPart == &part) return *card;
    auto card = std::make_unique<TCardData>(*this);
    card->CardPart = &part;
    card->CardPage = part.CurPage;
    Cards.push_back(std::move(card));
    return *Cards.back();
}

void TSimMainF::CardCommand(TObj& part, const std::string& command, TObj* caller) {
    if (ExportRunning) return;
    const std::string lower = Lower(command);
    TCardData& card = CardRecordFor(part);
    card.Done = 0;
    if (lower == "show") {
        // A show on another page empties HomeX, which makes EnsureHome collect the home lists
        // again for the new page.
        if (part.CurPage != card.CardPage && card.HomeX) card.HomeX->clear();
        card.CardPart = &part;
        card.CardPage = part.CurPage;
    }
    // The record above exists in any case, but the command runs only for a part on the running
    // board.
    if (Root && Root->ContainsPart(&part)) card.RunCommand(lower, caller);
}

void TSimMainF::ForgetCardsOf(const TObj& part) {
    // Drops the part's own record first, then its moves in the records that remain.
    std::erase_if(Cards, [&](const std::unique_ptr<TCardData>& c) { return c->CardPart == &part; });
    for (const auto& card : Cards) card->ForgetPart(part);
}

void TSimMainF::ResetAllCards() {
    for (const auto& card : Cards) {
        card->SaveLayout();
        // An empty HomeX is enough for a full refill: FillHome replaces all five lists, HomeAngle
        // included.
        for (auto* list : {&card->HomeX, &card->HomeY, &card->HomeScaleX, &card->HomeScaleY})
            if (*list) (*list)->clear();
    }
}

void TSimMainF::FixCardTexts(TObj& part) {
    const std::vector<TObj*> children = PlacedChildren(part, part.CurPage);
    for (TObj* box : children) {
        const std::optional<std::string> answer = BoxAnswer(box->Text);
        if (!answer) continue;
        for (TObj* child : children) {
            // Finds the card by its name. For "BoxAnser_cat", a child named "cat" with another
            // text gets the text "cat" and a script line that sets it. Once the text is right the
            // child is skipped, so a repeated call does not add the line again.
            if (child->Name != *answer || child->Text == *answer) continue;
            child->SetText(*answer);
            // The answer is quoted into the script, so its quotes and backslashes are escaped.
            child->ExprSource = "@t=\"" + EscapeText(*answer) + "\"\r\n" + child->ExprSource;
            ProgServices().CompileObject(*child, false);
            break;
        }
    }
}

}  // namespace tallisk
