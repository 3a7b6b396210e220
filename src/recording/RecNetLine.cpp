// Network event lines: one change of the send recorder as one statement for a peer, with its blob
// as a value block in front, and a received line turned back into events and applied.  A received
// line is outside input: its path only walks down the shown board's children by exact name, its
// counts are bounded by the pools, and the apply step keeps received clicks off launcher parts.
#include <cstdint>
#include <string>
#include <vector>

#include "container/MemoryStream.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecApply.h"
#include "recording/RecObjData.h"
#include "recording/RecTextTokens.h"

namespace tallisk {

using namespace rectext;

namespace {

// Turns one recorded change into statement text for a peer and turns such text back into events.
// Sending works on the first event triple only and appends to the caller's stream. Receiving
// rebuilds the recorder's event list and tables from nothing, parses each statement into a triple
// of target index, code word and value word, and calls ApplyStep once the whole line has been
// read. A line that breaks off in a target therefore changes nothing, while a statement with an
// unusable value is left out alone.
constexpr std::uint32_t kBlockFlag = 0x80000000u;
constexpr std::int32_t kNoPageIndex = 0xFFFF;
// A line lists at most this many numbers in one value.
constexpr std::size_t kMaxLineNumbers = 11;

}  // namespace

// Returns 0 when there is no complete triple or the first one is a wait. Otherwise the result is
// the page id of the code word, or NoPage for a variable, and kBlockFlag is added only if
// WriteNetBlock reports bytes written. The reader needs that flag to know that a block stands
// before the text.
std::int32_t TRecObjData::EncodeFirstEvent(TMemoryStream& stream) {
    if (events.size() < 3 || events[0] == RecWaitTarget) return 0;
    const std::int32_t codeWord = events[1];
    const std::int32_t valueWord = events[2];
    std::uint32_t result = RecIsVariable(codeWord) ? NoPage : static_cast<std::uint32_t>(RecPageId(codeWord));
    stream.Seek(stream.Size());
    if (RecValueKind(valueWord) == RecBlob) {
        const std::int32_t index = RecPayload(valueWord);
        LoadBlob(index);
        const auto at = static_cast<std::size_t>(index);
        if (at < blobs.size() && blobs[at] && blobs[at]->WriteNetBlock(stream) > 0) result |= kBlockFlag;
    }
    const std::string line = StatementText(0, true) + ";";
    stream.Write(line.data(), static_cast<std::int64_t>(line.size()));
    return static_cast<std::int32_t>(result);
}

// Sets only the count of the value pool to zero and keeps its storage for the next line. The
// tables have to go together with the events, since the event words are indices into them.
void TRecObjData::ResetDecodedEvents() {
    valueCount = 0;
    stringPool.clear();
    events.clear();
    objectTable.clear();
    variableTable.clear();
    blobs.clear();
}

void TRecObjData::DecodeNetworkLine(const std::string& text, TokenList& tokens, PositionList& positions,
                                    TRecArrayData* received) {
    // The pool is empty before first use and after DropEventsAndPools; size and valueCapacity are
    // set together because PushPoolValue relies on both agreeing.
    if (valuePool.empty()) {
        valueCapacity = PoolStep;
        valuePool.assign(static_cast<std::size_t>(valueCapacity), 0.0);
    }
    ResetDecodedEvents();
    skipToStatementEnd = false;
    TObj* board = TCommToKXLinkF::ShownBoard();
    if (!board) return;
    const std::int32_t pageId = received ? received->pageId : NoPage;
    const std::size_t realCount = tokens.size();
    // The extra end tokens let the parser look ahead, as in at(i + 1), without testing for the end
    // each time. Unpad cuts the caller's list back to its real length on every return path.
    tokens.resize(realCount + kEndTokens);
    struct Unpad {
        TokenList& tokens;
        std::size_t count;
        ~Unpad() { tokens.resize(count); }
    } unpad{tokens, realCount};
    const auto count = static_cast<std::int32_t>(realCount);
    const auto at = [&tokens](std::int32_t i) -> const Token& { return tokens[static_cast<std::size_t>(i)]; };
    const auto report = [&](std::int32_t i, const std::string& message) {
        // An index inside the padding is moved back to the end of the real tokens.
        ReportTextError(text, positions, std::min(i, count), message);
    };
    TObj& owner = Owner();

    // One statement from its first name; false when the line is to be dropped whole.
    const auto statement = [&](std::int32_t& i, bool ownName) {
        std::vector<std::int32_t> names;
        i = ReadTargetNames(at, i, ownName, names);
        const Token& end = at(i);
        if (end.Kind() != TkAssign || names.empty()) {
            // A bare name closed by a semicolon or by the end of the line drops the line without a
            // message; any other token in place of the assignment is reported first.
            if (end.Kind() != TkSemicolon && i < count) report(i, kNoVariable);
            return false;
        }
        const bool nextStep = end.Text == "#=";
        const auto nameText = [&](std::int32_t k) -> const std::string& {
            // A negative index stands for the recorder's own name, which has no token in the line.
            return k < 0 ? owner.Name : at(k).Text;
        };
        TObj* part = board;
        // The last name is left out of the walk, as it names a variable or system variable of the
        // part reached. With a single name the loop does not run and the part is the board itself.
        for (std::size_t k = 0; k + 1 < names.size(); ++k) {
            const std::string& name = nameText(names[k]);
            TObj* child = nullptr;
            for (const auto& c : part->Children)
                if (c->Name == name) {
                    child = c.get();
                    break;
                }
            if (!child) {
                report(std::max(names[k], 0), "部品名 " + name + " が見つかりません。");
                return false;
            }
            part = child;
        }
        // A name starting with @ is looked up as a system variable, any other among the part's
        // variables. An unknown name is not reported: its value is still parsed, then the
        // statement ends without an event.
        const std::string& last = nameText(names.back());
        std::int32_t code = 0;
        TValData* variable = nullptr;
        if (!last.empty() && last[0] == '@')
            code = ProgF ? ProgF->SystemVariableIdByName(last) : 0;
        else
            variable = FindVariable(*part, last);

        // The value.
        ++i;
        double sign = 1;
        if (IsMinus(at(i))) {
            sign = -1;
            ++i;
        }
        const std::int32_t valueToken = i;
        const Token& t = at(i++);
        std::int32_t valueWord = 0;
        bool usable = false;
        if (IsBlobName(t)) {
            if (!received)
                report(valueToken, "ﾃﾞｰﾀ D0 が記録ﾃﾞｰﾀにありません。");
            else {
                // Index 0 is right because the received blob becomes the first entry of blobs just
                // before ApplyStep.
                valueWord = RecValueWord(RecBlob, 0);
                usable = true;
            }
        } else if (IsNumber(t)) {
            std::vector<double> numbers{sign * NumberValue(t)};
            i = ReadMoreNumbers(at, i, numbers, kMaxLineNumbers);
            // The pool index has to fit the payload bits of the value word. Two to five numbers
            // are kept as a group; a longer list keeps only its first number, so 1,2,3 stores
            // three values and a list of seven stores one.
            if (std::int64_t{valueCount} + static_cast<std::int64_t>(numbers.size()) < RecPayloadMask) {
                valueWord = numbers.size() >= 2 && numbers.size() <= 5
                                ? EncodeDoubles(numbers.data(), static_cast<std::int32_t>(numbers.size()))
                                : EncodeDouble(numbers.front());
                usable = true;
            }
        } else if (t.Kind() == TkStringConst) {
            if (sign < 0)
                report(valueToken, kMinusString);
            else if (stringPool.size() < static_cast<std::size_t>(RecPayloadMask)) {
                valueWord = EncodeString(t.Text);
                usable = true;
            }
        }
        // Returning true gives up this statement only; the main loop goes on behind its semicolon.
        if (!usable) {
            report(valueToken, kNoValue);
            return true;
        }

        if (variable) {
            // The low bit of a variable's code word carries the `#=` form of the assignment.
            events.insert(events.end(),
                          {VariableIndex(*variable),
                           static_cast<std::int32_t>(RecVariableBit) | (nextStep ? 1 : 0), valueWord});
            return true;
        }
        if (code == 0) return true;
        std::int32_t pageIndex = kNoPageIndex;
        // For these two codes the page is looked up in the part itself, and a page not found (-1)
        // is masked to 0xFFFF, meaning no page. Other codes except 63 look in the parent's pages,
        // and there a missing page drops the statement.
        if (code == 97 || code == 106) {
            pageIndex = part->FindPageById(pageId);
        } else if (code != 63 && part->Parent) {
            pageIndex = part->Parent->FindPageById(pageId);
            if (pageIndex < 0 || pageIndex >= kNoPageIndex) return true;
        }
        // The board itself has no parent: its page turns, page lists and text commands carry no
        // page and apply as they are.
        events.insert(events.end(), {PartIndex(*part), code | ((pageIndex & kNoPageIndex) << 8), valueWord});
        return true;
    };

    // Each round handles one statement and stops on its semicolon, which the next round steps over
    // as a token that starts nothing.
    for (std::int32_t i = 0; i < count;) {
        const Token& t = at(i);
        bool keep = true;
        if (IsPlus(t) && Is(at(i + 1), "/")) {
            i += 2;
            keep = statement(i, true);
        } else if (IsName(t)) {
            keep = statement(i, false);
        } else {
            ++i;
            continue;
        }
        if (!keep) {
            events.clear();
            return;
        }
        while (i < count && at(i).Kind() != TkSemicolon) ++i;
    }

    playIndex = 0;
    // blobs owns its entries, so the caller's blob is only lent to it for ApplyStep. It must be
    // released before the clear below, which would otherwise delete it.
    if (received) blobs.emplace_back(received);
    ApplyStep(*this, true);
    // The caller keeps the received blob.
    if (received && !blobs.empty()) static_cast<void>(blobs.front().release());
    blobs.clear();
}

}  // namespace tallisk
