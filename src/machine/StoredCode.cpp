/*
 * Walks the compiled words of a part statement by statement and drops what does not hold together.
 * The walk only reads: it checks each statement's frame first, then steps through its body opcode
 * by opcode, testing operands against the part's own lists. The tree check runs that walk over a
 * part and its descendants, emptying the code of those that fail, and then removes event and
 * variable entries that point at no statement start. The second pass relies on the first having
 * finished for the whole tree.
 */
#include "machine/StoredCode.h"

#include <cstdint>
#include <vector>

#include "expr/Opcode.h"
#include "machine/ExecInternal.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

namespace {

// Holds references into the part, so it must not outlive the part or see its code list change
// during the walk.
class StoredCodeWalk {
public:
    explicit StoredCodeWalk(const TObj& part) : part_(part), code_(part.CodeList) {}

    // A statement is a begin word, a length word, the body, an end word and a last word with its
    // top bit set. The length counts all of them: at p = 0 a length of 6 puts the body at 2 and 3,
    // the end words at 4 and 5, and the next statement at 6. Empty code is sound.
    bool Sound() {
        const std::size_t size = code_.size();
        std::size_t p = 0;
        while (p < size) {
            if (p + 1 >= size || code_[p] != OpStatementBegin) return false;
            // Only the low 28 bits are the length; the top four are ignored here.
            const std::size_t length = static_cast<std::uint32_t>(code_[p + 1]) & 0x0FFFFFFFu;
            // Four words are the bare frame, so a shorter length would make the end words overlap
            // the header, and zero would never advance. Comparing with size - p avoids a sum that
            // could overflow.
            if (length < 4 || length > size - p) return false;
            const std::size_t end = p + length;
            if (code_[end - 2] != OpStatementEnd ||
                (static_cast<std::uint32_t>(code_[end - 1]) & 0x80000000u) == 0)
                return false;
            if (!BodySound(p + 2, end - 2)) return false;
            p = end;
        }
        return true;
    }

private:
    // Variables take two neighbouring entries and are named by the even one. With four entries, 0
    // and 2 pass, while 1 and 4 fail.
    bool Variable(std::int32_t index) const {
        return index >= 0 && index % 2 == 0 && static_cast<std::size_t>(index) + 1 < part_.VarList.size();
    }
    // -1 is accepted as an operand that names no variable.
    bool PartTarget(std::int32_t index) const { return index == -1 || Variable(index); }

    bool BodySound(std::size_t i, const std::size_t end) const {
        // Operand words are taken only while they stay inside the statement body.
        auto take = [&](std::int32_t& word) {
            if (i >= end) return false;
            word = code_[i++];
            return true;
        };
        std::int32_t a = 0;
        std::int32_t b = 0;
        while (i < end) {
            const auto op = static_cast<std::uint32_t>(code_[i++]);
            // Words above the last opcode take no operands here and are stepped over. The unsigned
            // cast sends negative words this way too.
            if (op > static_cast<std::uint32_t>(kLastOpcode)) continue;
            switch (op) {
                // Frame words may not occur where an opcode is expected inside a body, so
                // statements cannot nest.
                case OpStatementBegin:
                case OpStatementEnd:
                    return false;
                case OpDiscard:
                case OpPushInt:
                    if (!take(a)) return false;
                    break;
                case OpPushDouble:
                    if (!take(a) || a < 0 || static_cast<std::size_t>(a) >= part_.CodeRecords.size())
                        return false;
                    break;
                // -1 is a valid operand that refers to no stored string; anything lower is
                // refused.
                case OpPushString:
                    if (!take(a) || a < -1 ||
                        (a >= 0 && static_cast<std::size_t>(a) >= part_.StringConsts.size()))
                        return false;
                    break;
                case OpPushVariable:
                case OpAssignTarget:
                case OpCompoundTarget:
                case OpIfStore:
                    if (!take(a) || !Variable(a)) return false;
                    break;
                case OpPushElement:
                case OpAssignElementTarget:
                case OpCompoundElementTarget:
                case OpDeclareArray:
                case OpDeclareArrayAssign:
                    if (!take(a) || !Variable(a) || !take(b) || b < 0) return false;
                    break;
                case OpEquation:
                    if (!take(a) || a < 0 || static_cast<std::size_t>(a) >= part_.EquationList.size())
                        return false;
                    break;
                // A count, then that many words whose low 16 bits name a variable. The count is
                // held to the words left before the loop starts.
                case OpGuard:
                    if (!take(b) || b < 0 || static_cast<std::size_t>(b) > end - i) return false;
                    for (std::int32_t k = 0; k < b; ++k) {
                        if (!take(a) || !Variable(a & 0xFFFF)) return false;
                    }
                    break;
                // The distance counts from the word after the operand. With the operand at 5 and
                // `end` at 10, up to 4 is allowed, and 4 lands on the end word.
                case OpJumpIfFalse:
                case OpJump:
                    // Only forward jumps exist; the target may be the statement's end words.
                    if (!take(a) || a < 0 || static_cast<std::size_t>(a) > end - i) return false;
                    break;
                // The function's variable, a count, then one variable index for each counted word.
                case OpCallFunction:
                    if (!take(a) || !Variable(a) || !take(b) || b < 0 ||
                        static_cast<std::size_t>(b) > end - i)
                        return false;
                    for (std::int32_t k = 0; k < b; ++k) {
                        if (!take(a) || !Variable(a)) return false;
                    }
                    break;
                case OpPushZero:
                    if (!take(a) || !PartTarget(a)) return false;
                    break;
                case OpEnumerator:
                    if (!take(a)) return false;
                    break;
                default:
                    // The remaining opcodes have an operand only if the shared predicate says so;
                    // a wrong answer there would make the walk read operands as opcodes.
                    if (exec_internal::TakesPartOperand(op) && (!take(a) || !PartTarget(a))) return false;
                    break;
            }
        }
        return true;
    }

    const TObj& part_;
    const std::vector<std::int32_t>& code_;
};

}  // namespace

bool StoredCodeIsSound(const TObj& part) { return StoredCodeWalk(part).Sound(); }

namespace {

// Hops from frame to frame by the length words, so a position in the middle of a statement is not
// found. A negative position fails at the first step, and a zero length ends the search instead of
// looping forever.
bool IsStatementStart(const TObj& part, std::int32_t position) {
    const std::size_t size = part.CodeList.size();
    for (std::size_t p = 0; p + 1 < size;) {
        if (p == static_cast<std::size_t>(position)) return true;
        const std::size_t length = static_cast<std::uint32_t>(part.CodeList[p + 1]) & 0x0FFFFFFFu;
        if (length == 0 || static_cast<std::int64_t>(p) > position) return false;
        p += length;
    }
    return false;
}

// Children come first, so their messages precede the parent's. A failing part loses its constants
// along with its code, while its children keep theirs.
void CheckCode(TObj& part) {
    for (auto& child : part.Children) {
        if (child) CheckCode(*child);
    }
    if (StoredCodeIsSound(part)) return;
    part.CodeList.clear();
    part.CodeRecords.clear();
    part.StringConsts.clear();
    TObj* root = part.Root ? part.Root : &part;
    root->MessageList.push_back(
        TMessage{"** ｴﾗｰ ** " + part.GetPath() + " : 保存された関係式のコードが壊れています。", &part});
}

// Events and variables hand their code positions to the machine as they were stored: one that
// names no statement of its part is dropped, as a dependent whose part has no code would be.
void DropStrayEntries(TObj& part) {
    for (auto& child : part.Children) {
        if (child) DropStrayEntries(*child);
    }
    // -1 is kept whatever the target; any other entry needs a target and a statement starting
    // there.
    auto stray = [](const TObj* target, std::int32_t entry) {
        return entry != -1 && (!target || !IsStatementStart(*target, entry));
    };
    std::erase_if(part.Referrers, [&](const THandler& h) { return stray(h.Target, h.Entry); });
    for (TVarItem& item : part.VarList) {
        // Items that own no value, or whose value has no dependents, have nothing to filter.
        if (!item.Owned || !item.Owned->Dependents) continue;
        std::erase_if(*item.Owned->Dependents,
                      [&](const TValDependent& d) { return stray(d.Part, d.CodeIndex); });
    }
}

}  // namespace

// The order matters: entries may point into other parts, so all unsound code must be emptied
// before they are tested. Otherwise an entry could survive that points into code cleared later.
void CheckStoredCodeTree(TObj& part) {
    CheckCode(part);
    DropStrayEntries(part);
}

}  // namespace tallisk
