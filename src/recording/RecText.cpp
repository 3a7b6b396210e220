// Record text: the readable form of a recorder's event list, one statement per event with waits
// between them.  The text is edited by users and stored in boards from anywhere, so the parser
// trusts no number in it: every value lands in a pool only after its statement proved whole.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/NameCompare.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "recording/RecObjData.h"
#include "recording/RecorderHub.h"

namespace tallisk {

namespace {

// Blank tokens placed after the real ones, so that look-ahead such as at(i + 1) at the last token
// stays inside the list.
constexpr std::int32_t kEndTokens = 10;
// Numbers one value may list; later ones end the statement's reading.
constexpr std::int32_t kMaxListed = 11;

// Warnings for the user, in order: no parent part to record or play against, variable not found,
// value not found, minus before a string constant, fewer than four zoom values, no number after #,
// and the syntax error used when a report has no message of its own.
const char* const kNoParent = "記録対象となる親部品がないため記録や再生が出来ません。";
const char* const kNoVariable = "設定する変数が見つかりません。";
const char* const kNoValue = "設定する値が見つかりません。";
const char* const kMinusString = "文字列定数にマイナスは付けられません。";
const char* const kZoomCount = "Zoomﾃﾞｰﾀが４つありません。";
const char* const kWaitNumber = "#の後に数値がありません。";
const char* const kSyntax = "文法エラーがあります。";

// Relies on the enum order: the kinds from TkIdentifier to TkOperand7 must stay one unbroken run
// of names.
bool IsName(const Token& t) { return t.Kind() >= TkIdentifier && t.Kind() <= TkOperand7; }
bool IsNumber(const Token& t) { return t.Kind() == TkIntConst || t.Kind() == TkDoubleConst; }
bool Is(const Token& t, const char* text) { return t.Entry && t.Text == text; }
bool IsMinus(const Token& t) { return t.Kind() == TkUnaryMinus || t.Kind() == TkBinaryMinus; }
bool IsPlus(const Token& t) { return t.Kind() == TkUnaryPlus || t.Kind() == TkBinaryPlus; }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An integer constant: its decimal reading; the texts that read as 0 that way ("0x1F") are read
// again as an unsigned 32-bit number in the base their prefix gives.  The sign applies to both.
double IntegerValue(const std::string& text) {
    // Base 10 comes first so that a leading zero is not taken for octal: 010 reads as 10. 0x1F
    // stops at the x with 0, and the second reading gives 31.
    double v = static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
    if (v == 0) v = static_cast<double>(static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 0)));
    return v;
}

double NumberValue(const Token& t) {
    return t.Kind() == TkIntConst ? IntegerValue(t.Text) : TextToNumber(t.Text);
}

// "D12" names blob 12: the letter and exactly the digits of the number.  `index` gets the number
// read after the letter (0 without one) in any case.
bool ParseBlobName(const std::string& name, std::int64_t& index) {
    // The caller has checked the first letter. Reading stops once the index passes RecPayloadMask,
    // which keeps a long digit run from overflowing.
    index = 0;
    std::size_t i = 1;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && index <= RecPayloadMask) {
        index = index * 10 + (name[i] - '0');
        ++i;
    }
    // Comparing with the number's own text refuses leading zeros: D12 passes, while D012 and D12x
    // fail with index 12 still set.
    return name.size() > 1 && name.size() == i && std::to_string(index) == name.substr(1);
}

std::string DecimalText(std::int64_t v) { return std::to_string(v); }

}  // namespace

// --- writing ---

void TRecObjData::WriteRecordText() {
    recordText.clear();
    if (IsEventListEmpty()) return;
    TObj& owner = Owner();
    TObj* runBoard = SimMainServices().CurrentPart();
    const bool onRunBoard = runBoard && owner.Root == runBoard;
    // Children of the record part are written from +/, which the parser resolves to the record
    // part itself, so their statements do not depend on that part's name.
    const auto prefixOf = [&](const TObj& part) {
        if (part.Parent == &owner) return "+/" + part.Name + "/";
        return onRunBoard ? part.GetPathPrefixFrom(base) : part.GetPathPrefix();
    };
    const auto poolDoubles = [this](std::int32_t first, std::int32_t count) {
        std::string text;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int64_t at = std::int64_t{first} + k;
            if (k > 0) text += ",";
            text += NumberText(at < static_cast<std::int64_t>(valuePool.size())
                                   ? valuePool[static_cast<std::size_t>(at)]
                                   : 0.0);
        }
        return text;
    };

    std::string body;
    std::int64_t ticks = 0;
    for (std::size_t i = 0; i + 2 < events.size(); i += 3) {
        const std::int32_t target = events[i];
        const std::int32_t codeWord = events[i + 1];
        const std::int32_t valueWord = events[i + 2];
        if (target == RecWaitTarget) {
            // The sign goes into the text, but a negative wait counts by its size in the total.
            body += "#" + DecimalText(valueWord) + ";\r\n";
            ticks += std::llabs(std::int64_t{valueWord});
            continue;
        }
        const std::int32_t wait = RecTicks(codeWord);
        ticks += wait;
        // A wait packed in the event word becomes a statement of its own ahead of the event; the
        // parser folds it back into the next event. Wait 30 gives #30; and then the assignment.
        if (wait != 0) body += "#" + DecimalText(wait) + ";\r\n";
        const std::int32_t code = RecCode(codeWord);
        if (RecIsVariable(codeWord)) {
            const auto index = static_cast<std::size_t>(target);
            // A variable that no longer resolves falls back on the path kept in its table entry,
            // so the statement still names it.
            TValData* variable = ResolveVariable(target);
            if (variable && variable->Owner)
                body += prefixOf(*variable->Owner) + variable->GetName();
            else if (index < variableTable.size())
                body += variableTable[index].path;
            body += code != 0 ? "#=" : "=";
        } else if (code == reccode::Drawing) {
            // No part is named here or for the zoom: the parser gives both to the root part.
            body += "+qz=";
        } else if (code == sysvar::CommToKXZoomData) {
            body += "+zoom=";
        } else {
            const auto index = static_cast<std::size_t>(target);
            if (TObj* part = ResolvePart(target))
                body += prefixOf(*part);
            else if (index < objectTable.size() && !objectTable[index].path.empty())
                body += objectTable[index].path + "/";
            body += (ProgF ? ProgF->SystemVariableNameById(code) : std::string()) + "=";
        }

        const std::int32_t kind = RecValueKind(valueWord);
        const std::int32_t payload = RecPayload(valueWord);
        if (kind == RecInt) {
            body += DecimalText(RecImmediateValue(valueWord));
        } else if (const std::int32_t n = RecPoolDoubleCount(kind); n > 0) {
            body += poolDoubles(payload, n);
        } else if (kind == RecString) {
            const auto at = static_cast<std::size_t>(payload);
            body += "\"" + EscapeText(at < stringPool.size() ? stringPool[at] : std::string()) + "\"";
        } else if (RecIsPointKind(kind)) {
            body += DecimalText(RecPointX(valueWord)) + "," + DecimalText(RecPointY(valueWord));
        } else if (kind == RecBlob) {
            LoadBlob(payload);
            const auto at = static_cast<std::size_t>(payload);
            const TRecArrayData* blob = at < blobs.size() ? blobs[at].get() : nullptr;
            if (blob && blob->kind == BlobStrings && blob->strings && blob->strings->size() == 1 &&
                blob->ElementCount() == 1) {
                // A lone string is written out instead of as a blob name. Text that a trip through
                // a number gives back unchanged goes bare, and other text is quoted and escaped.
                const std::string& s = blob->strings->front();
                if (NumberText(TextToNumber(s)) == s)
                    body += s;
                else
                    body +=
                        (code == sysvar::D && !RecIsVariable(codeWord) ? "\" " : "\"") + EscapeText(s) + "\"";
            } else {
                // The text holds the blob's number, not its content, so it can be read back only
                // against the same blobs.
                body += "D" + DecimalText(payload);
            }
        }
        body += ";\r\n";
    }
    totalTicks =
        static_cast<std::int32_t>(std::min<std::int64_t>(ticks, std::numeric_limits<std::int32_t>::max()));

    char header[160];
    std::snprintf(header, sizeof header,
                  "// \r\n// 記録作成 %04d/%02d/%02d %02d:%02d:%02d(%.2fsec)\r\n// \r\n", startTime.Year,
                  startTime.Month, startTime.Day, startTime.Hour, startTime.Minute, startTime.Second,
                  static_cast<double>(ticks) * 0.01);
    recordText = header + body;
}

// --- compiling ---

void TRecObjData::CompileRecordText() {
    DropEventsAndPools();
    if (warnings)
        warnings->clear();
    else
        warnings.emplace();
    TokenList tokens;
    PositionList positions;
    if (!recordText.empty() && ProgF) ProgF->Tokenize(&Owner(), tokens, &positions, recordText);
    // Cleared after Tokenize, so a flag raised by reading the record text does not stay set;
    // faults are counted in parseErrors instead.
    if (ProgF) ProgF->CompileErrorFlag = false;
    parseErrors = 0;
    ParseRecordText(recordText, tokens, positions);
    // A text with errors gets a zero wait in front. HeaderEnd then stops at index 0, so
    // ApplyStartState applies no part or variable event of it. An empty result gets the same
    // triple, so the list is never empty after compiling.
    if (parseErrors != 0)
        events.insert(events.begin(), {RecWaitTarget, 0, 0});
    else if (events.empty())
        events.insert(events.end(), {RecWaitTarget, 0, 0});
    relativeParts.reset();
    relativeTotals.reset();
    RecorderHub().RemoveRelativeListener(Owner());
}

void TRecObjData::ReportTextError(const std::string& text, const PositionList& positions,
                                  std::int32_t tokenIndex, const std::string& message) {
    // Makes the main loop drop the rest of the statement. Flag and count are set even without
    // ProgF, because CompileRecordText acts on the count.
    skipToStatementEnd = true;
    ++parseErrors;
    if (!ProgF) return;
    // The token's length in characters: up to the next token's start, nothing for the last one.
    std::int32_t length = 0;
    const auto at = static_cast<std::size_t>(tokenIndex);
    if (at + 1 < positions.size()) {
        const auto from = static_cast<std::size_t>(std::max(positions[at] - 1, 0));
        const auto to = std::min(static_cast<std::size_t>(std::max(positions[at + 1] - 1, 0)), text.size());
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
        // three-byte character adds one.
        for (std::size_t i = from; i < to; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++length;
    }
    ProgF->AddRecordWarning(&Owner(), text, tokenIndex, message.empty() ? std::string(kSyntax) : message,
                            length);
}

namespace {

// One statement's value as read: a list of numbers, a string or a blob index.
struct ReadValue {
    // Only the field that kind names holds a value; None means nothing was read, and no event may
    // be made from it.
    enum Kind { None, Numbers, Text, Blob } kind = None;
    std::vector<double> numbers;
    std::string text;
    std::int32_t blob = 0;
};

}  // namespace

// Rebuilds events, tables and pools from the tokens; blobs are not rebuilt, as the text refers to
// them by number. The main loop at the end picks a statement reader by the first token. Each
// reader returns the index to go on from, and marks a bad statement through skipToStatementEnd
// instead of ending the parse.
void TRecObjData::ParseRecordText(const std::string& text, TokenList& tokens, PositionList& positions) {
    relativeParts.reset();
    relativeTotals.reset();
    RecorderHub().RemoveRelativeListener(Owner());
    events.clear();
    objectTable.clear();
    variableTable.clear();
    valueCount = 0;
    valueCapacity = PoolStep;
    valuePool.assign(static_cast<std::size_t>(valueCapacity), 0.0);
    stringPool.clear();
    skipToStatementEnd = false;
    const std::size_t realCount = tokens.size();
    // The list belongs to the caller, so the padding is taken off again before each return.
    tokens.resize(realCount + kEndTokens);
    const auto count = static_cast<std::int32_t>(realCount);
    const auto at = [&tokens](std::int32_t i) -> const Token& { return tokens[static_cast<std::size_t>(i)]; };
    const auto report = [&](std::int32_t i, const std::string& message) {
        ReportTextError(text, positions, std::min(i, count), message);
    };

    TObj& owner = Owner();
    // Paths are resolved from base, so without it or a parent no statement is read.
    if (!owner.Parent || !base) {
        report(0, kNoParent);
        tokens.resize(realCount);
        return;
    }

    // Ticks read but not yet given to an event. Waits add up here until an event takes them, a
    // long or negative wait forces them out, or the text ends.
    std::int64_t pendingWait = 0;
    const auto appendWait = [this](std::int64_t ticks) {
        events.insert(events.end(), {RecWaitTarget, 0, static_cast<std::int32_t>(ticks)});
    };
    // A wait too long for the event's tick bits goes before it on its own.
    const auto flushLongWait = [&] {
        if (pendingWait > RecMaxEventTicks) {
            appendWait(pendingWait);
            pendingWait = 0;
        }
    };
    const auto appendEvent = [&](std::int32_t target, std::int32_t codeBits, std::int32_t valueWord) {
        // The shift needs pendingWait within the tick bits, so flushLongWait must run before each
        // call.
        events.insert(events.end(),
                      {target, static_cast<std::int32_t>(pendingWait << 24) | codeBits, valueWord});
        pendingWait = 0;
    };
    // Pool indexes live in 24 bits; a text asking for more values than that is cut off there.
    const auto poolsFull = [this](std::size_t doubles) {
        return std::int64_t{valueCount} + static_cast<std::int64_t>(doubles) > RecPayloadMask ||
               stringPool.size() >= static_cast<std::size_t>(RecPayloadMask);
    };

    // A blob reference at token i; reports a number beyond the blobs.
    const auto readBlob = [&](std::int32_t i, ReadValue& value) {
        std::int64_t index = 0;
        const bool exact = ParseBlobName(at(i).Text, index);
        // The range is checked on the number even when the name is not exact. An inexact name in
        // range leaves the value unread without a report, and the caller reports it.
        if (index >= static_cast<std::int64_t>(blobs.size())) {
            report(i, "ﾃﾞｰﾀ D" + DecimalText(index) + " が記録ﾃﾞｰﾀにありません。");
            return;
        }
        if (exact) {
            value.kind = ReadValue::Blob;
            value.blob = static_cast<std::int32_t>(index);
        }
    };

    // The value of an assignment from token i; returns the token after the value.
    const auto readValue = [&](std::int32_t i, ReadValue& value) {
        double sign = 1;
        if (IsMinus(at(i))) {
            sign = -1;
            ++i;
        }
        const Token& t = at(i);
        const std::int32_t valueToken = i;
        ++i;
        if (IsName(t) && (t.Text[0] == 'D' || t.Text[0] == 'd')) {
            readBlob(valueToken, value);
        } else if (IsNumber(t)) {
            value.kind = ReadValue::Numbers;
            value.numbers.push_back(sign * NumberValue(t));
            // Commas are passed over and a minus holds for the next number only, so 1,-2,3 gives
            // 1, -2 and 3. The token that ends the list is used up as well, so the returned index
            // lies behind it.
            double nextSign = 1;
            while (static_cast<std::int32_t>(value.numbers.size()) < kMaxListed) {
                const Token& more = at(i++);
                if (Is(more, ",")) continue;
                if (IsMinus(more)) {
                    nextSign = -1;
                    continue;
                }
                if (!IsNumber(more)) break;
                value.numbers.push_back(nextSign * NumberValue(more));
                nextSign = 1;
            }
        } else if (t.Kind() == TkStringConst) {
            if (sign < 0)
                report(valueToken, kMinusString);
            else {
                value.kind = ReadValue::Text;
                value.text = t.Text;
            }
        }
        if (value.kind == ReadValue::None) report(valueToken, kNoValue);
        return i;
    };

    // Stores a read value for an event of `code` (a variable's events take any value the same way).
    const auto valueWordOf = [&](const ReadValue& value, std::int32_t code, bool variable) -> std::int32_t {
        switch (value.kind) {
            case ReadValue::Blob:
                return RecValueWord(RecBlob, value.blob);
            case ReadValue::Text:
                return EncodeString(value.text);
            default:
                break;
        }
        const auto& n = value.numbers;
        // Two numbers for this code are packed into the value word itself as a point and take no
        // pool space.
        if (!variable && code == sysvar::M && n.size() == 2)
            return RecPointWord(TruncToInt32(n[0]), TruncToInt32(n[1]));
        if (n.size() >= 2 && n.size() <= 5)
            return EncodeDoubles(n.data(), static_cast<std::int32_t>(n.size()));
        // One number, or more than five: only the first is stored.
        return EncodeDouble(n.front());
    };

    // Keyed by the path as written, so a different case costs a new search but finds the same
    // part. Only fully resolved paths are stored.
    std::map<std::string, TObj*> partCache;

    // Assignment from token i, the first name (`ownName`: "+/" stood for the record part).
    const auto assignment = [&](std::int32_t i, bool ownName) {
        // Token indexes of the path's names, with -1 for the record part, which has no token of
        // its own.
        std::vector<std::int32_t> names;
        if (ownName) names.push_back(-1);
        while (IsName(at(i)) || Is(at(i), "/")) {
            if (IsName(at(i))) names.push_back(i);
            ++i;
        }
        const Token& end = at(i);
        if (end.Kind() != TkAssign || names.empty()) {
            if (end.Kind() == TkSemicolon || i >= count)
                skipToStatementEnd = true;
            else
                report(i, kNoVariable);
            return i + 1;
        }
        const bool nextStep = end.Text == "#=";
        const auto nameText = [&](std::int32_t k) -> const std::string& {
            return k < 0 ? owner.Name : at(k).Text;
        };
        // The path starts at base, and -1 moves it to the record part. The last name is left out:
        // it is the variable, not a part.
        TObj* part = base;
        if (names.size() > 1) {
            std::string path;
            for (std::size_t k = 0; k + 1 < names.size(); ++k) path += nameText(names[k]) + "/";
            if (const auto found = partCache.find(path); found != partCache.end()) {
                part = found->second;
            } else {
                for (std::size_t k = 0; k + 1 < names.size(); ++k) {
                    if (names[k] < 0) {
                        part = &owner;
                        continue;
                    }
                    TObj* child = nullptr;
                    for (const auto& c : part->Children)
                        if (SameTextNoCase(c->Name, at(names[k]).Text)) {
                            child = c.get();
                            break;
                        }
                    if (!child) {
                        // A child missing directly under the record part drops the statement
                        // without counting an error; elsewhere a missing part is reported.
                        if (part == &owner)
                            skipToStatementEnd = true;
                        else
                            report(names[k], "部品名 " + at(names[k]).Text + " が見つかりません。");
                        return i + 1;
                    }
                    part = child;
                }
                partCache[path] = part;
            }
        }
        const std::int32_t lastToken = names.back();
        const std::string& last = nameText(lastToken);
        std::int32_t code = 0;
        TValData* variable = nullptr;
        if (!last.empty() && last[0] == '@')
            code = ProgF ? ProgF->SystemVariableIdByName(last) : 0;
        else
            variable = FindVariable(*part, last);

        ReadValue value;
        // Read before the event list or a pool is touched, so a failed value leaves neither half
        // written. A wait before the statement stays pending for the next event.
        i = readValue(i + 1, value);
        if (value.kind == ReadValue::None) return i;
        if (poolsFull(value.numbers.size())) {
            report(lastToken, kNoValue);
            return i;
        }
        flushLongWait();
        if (variable) {
            const std::int32_t target = VariableIndex(*variable);
            // The low code bit tells #= from =; ApplyStartState takes the same choice from it.
            appendEvent(target, static_cast<std::int32_t>(RecVariableBit) | (nextStep ? 1 : 0),
                        valueWordOf(value, 0, true));
        } else if (code == 0) {
            // lastToken is -1 when the text names only +/, so the report goes to token 0.
            report(std::max(lastToken, 0), kNoVariable);
        } else {
            const std::int32_t target = PartIndex(*part);
            appendEvent(target, code, valueWordOf(value, code, false));
        }
        return i;
    };

    // "+qz=" and "+zoom=" from the token after "+".
    const auto boardStatement = [&](std::int32_t i) {
        const std::string word = IsName(at(i)) ? Lower(at(i).Text) : std::string();
        if (word != "qz" && word != "zoom") {
            report(i, "+の後の " + at(i).Text + " に一致する単語が見つかりません。");
            return i + 1;
        }
        ++i;
        if (at(i).Kind() != TkAssign || at(i).Text != "=") {
            report(i, "+" + word + "の後の=がありません。");
            return i + 1;
        }
        ++i;
        // Both statements act on the root part, or on the record part when it has no root.
        TObj& root = owner.Root ? *owner.Root : owner;
        const std::string noValue = "+" + word + "に設定する値が見つかりません。";
        if (word == "qz") {
            ReadValue value;
            if (IsName(at(i)) && (at(i).Text[0] == 'D' || at(i).Text[0] == 'd')) readBlob(i, value);
            if (value.kind != ReadValue::Blob) {
                report(i, noValue);
                return i + 1;
            }
            flushLongWait();
            appendEvent(PartIndex(root), reccode::Drawing, RecValueWord(RecBlob, value.blob));
            return i + 1;
        }
        // Places not read keep these values: 3,4 gives 3, 4, 1, 1.
        double view[4] = {0, 0, 1, 1};
        std::int32_t read = 0;
        while (read < 4) {
            const Token& t = at(i);
            if (IsNumber(t))
                view[read++] = NumberValue(t);
            else if (t.Kind() == TkStringConst)
                view[read++] = TextToNumber(t.Text);
            else
                break;
            ++i;
            if (!Is(at(i), ",")) break;
            ++i;
        }
        if (read == 0 || poolsFull(4)) {
            report(i, noValue);
            return i + 1;
        }
        // Too few values are an error, yet the event is still added with the defaults filled in.
        if (read < 4) report(i, kZoomCount);
        flushLongWait();
        appendEvent(PartIndex(root), sysvar::CommToKXZoomData, EncodeDoubles(view, 4));
        return i;
    };

    // "#" waits from the token after "#".
    const auto waitStatement = [&](std::int32_t i) {
        constexpr std::int64_t kLongest = std::numeric_limits<std::int32_t>::max();
        if (at(i).Kind() == TkIntConst) {
            // Waits in a row add up, so #100; and #50; make 150, capped at the largest 32-bit
            // value a wait triple can hold.
            pendingWait =
                std::min(pendingWait + static_cast<std::int64_t>(IntegerValue(at(i).Text)), kLongest);
            return i + 1;
        }
        if (IsMinus(at(i)) && at(i + 1).Kind() == TkIntConst) {
            // Tick bits hold no sign, so a negative wait goes in as its own triple, after the wait
            // already pending so the order stays.
            if (pendingWait != 0) appendWait(pendingWait);
            pendingWait = 0;
            appendWait(-std::min(static_cast<std::int64_t>(IntegerValue(at(i + 1).Text)), kLongest));
            return i + 2;
        }
        report(i, kWaitNumber);
        return i + 1;
    };

    for (std::int32_t i = 0; i < count;) {
        const Token& t = at(i);
        if (t.Kind() == TkSemicolon) {
            ++i;
            continue;
        }
        // Must come before the plain plus, or boardStatement would take +/ for an unknown word.
        // Tokens that start no statement are passed over one by one without a report.
        if (IsPlus(t) && Is(at(i + 1), "/"))
            i = assignment(i + 2, true);
        else if (IsName(t))
            i = assignment(i, false);
        else if (IsPlus(t))
            i = boardStatement(i + 1);
        else if (Is(t, "#"))
            i = waitStatement(i + 1);
        else
            ++i;
        if (skipToStatementEnd) {
            skipToStatementEnd = false;
            while (i < count && at(i).Kind() != TkSemicolon) ++i;
            ++i;
        }
    }
    // A wait with no event after it is kept, so the recording does not end early.
    if (pendingWait != 0) appendWait(pendingWait);
    tokens.resize(realCount);
    valueCapacity = valueCount;
    valuePool.resize(static_cast<std::size_t>(valueCapacity));
}

}  // namespace tallisk
