#pragma once
#include <cstdint>

namespace tallisk {

// The instruction set of compiled scripts, shared by the compiler and the machine.  The numbers
// are stored in boards and must never change.  Each opcode word may be followed by operand words
// as noted; "a → b" is the stack effect.
enum MachineOp : std::int32_t {
    OpStatementBegin = 0,          // header word; marks the statement running
    OpStatementEnd = 1,            // 0x80000000 | first token index; next repetition or end
    OpDiscard = 2,                 // n; n → 0, leftover values of the expression
    OpPushInt = 3,                 // value; 0 → 1
    OpPushDouble = 4,              // record index; 0 → 1
    OpPushString = 5,              // string index, -1 = empty; 0 → 1
    OpPushVariable = 6,            // variable; 0 → 1 reference
    OpPushElement = 7,             // variable, k; reference above its k indices
    OpAssignTarget = 8,            // variable; target of = or #=
    OpCompoundTarget = 9,          // variable; 0 → 2, target and current value
    OpAssignElementTarget = 10,    // variable, k; element target of = or #=
    OpCompoundElementTarget = 11,  // variable, k; element reference and its current value
    OpDeclareArray = 12,           // variable, k; k dimension sizes → 1 reference
    OpDeclareArrayAssign = 13,     // variable, k; as 12, with an initial assignment
    OpStore = 14,                  // =; 2 → 1
    OpStoreElement = 15,           // = into an element; 2 → 1
    OpStoreDelayed = 16,           // #=; 2 → 1
    OpStoreElementDelayed = 17,    // #= into an element; 2 → 1
    OpUnaryPlus = 18,              // unary +; 1 → 1
    OpNegate = 19,                 // unary -; 1 → 1
    OpNot = 20,                    // !; 1 → 1
    OpBitNot = 21,                 // ~; 1 → 1
    OpTrace = 22,                  // ??; 1 → 1, prints the value
    OpMultiply = 23,               // * and *=; 2 → 1
    OpDivide = 24,                 // / and /=; 2 → 1
    OpRemainder = 25,              // % and %=; 2 → 1
    OpAddAlias = 26,               // add, same handler as 116; never emitted
    OpSubtract = 27,               // - and -=; 2 → 1
    OpLogicalAnd = 28,             // &&; 2 → 1
    OpLogicalOr = 29,              // ||; 2 → 1
    OpBitAnd = 30,                 // & and &=; 2 → 1
    OpBitXor = 31,                 // ^ and ^=; 2 → 1
    OpBitOr = 32,                  // | and |=; 2 → 1
    OpShiftLeft = 33,              // << and <<=; 2 → 1
    OpShiftRight = 34,             // >> and >>=; 2 → 1
    OpEqual = 35,                  // ==; 2 → 1
    OpNotEqual = 36,               // !=; 2 → 1
    OpGreater = 37,                // >; 2 → 1
    OpLess = 38,                   // <; 2 → 1
    OpGreaterEqual = 39,           // >=; 2 → 1
    OpLessEqual = 40,              // <=; 2 → 1
    OpComma = 41,                  // ,; 2 → 1, keeps the right operand
    OpEquation = 42,               // equation index; m → 0, solve
    OpGuard = 43,                  // n, n guard words; if/else block test
    OpIfStore = 44,                // If-variable; stores the condition's truth
    OpJumpIfFalse = 45,            // skip; 1 → 0, first branch of ? :
    OpJump = 46,                   // skip; end of the first branch of ? :
    OpCallFunction = 47,           // function variable, n, n argument variables; n → 1
    OpEnumerator = 48,             // @; argument count n; n → 1
    OpGetImage = 49,               // @GetImage (3); part target; 3 → 1
    OpAccumulateAdd = 50,          // =+=; 2 → 1
    OpAccumulateSubtract = 51,     // =-=; 2 → 1
    OpAccumulateMultiply = 52,     // =*=; 2 → 1
    OpNop53 = 53,                  // no operation
    OpAccumulateDivide = 54,       // =/=; 2 → 1
    OpDraw2 = 55,                  // @Draw (2); part target; 2 → 1
    OpSet2 = 56,                   // @Set (2); part target; 2 → 1
    OpSet3 = 57,                   // @Set (3); part target; 3 → 1
    OpRun2 = 58,                   // @Run (2); part target; 2 → 1
    OpRun0 = 59,                   // @Run (0); part target; 0 → 1
    OpRun1 = 60,                   // @Run (1); part target; 1 → 1
    OpStop = 61,                   // @Stop (0); part target; 0 → 1
    OpGoto1 = 62,                  // @Goto (1); part target; 1 → 1
    OpGoto2 = 63,                  // @Goto (2); part target; 2 → 1
    OpDraw3 = 64,                  // @Draw (3); part target; 3 → 1
    OpAccumulateRemainder = 65,    // =%=; 2 → 1
    OpSetPageTime1 = 66,           // @SetPageTime (1); part target; 1 → 1
    OpSetPageTime2 = 67,           // @SetPageTime (2); part target; 2 → 1
    OpAccumulateBitAnd = 68,       // =&=; 2 → 1
    OpStr2 = 69,                   // Str (2); 2 → 1
    OpStrPos2 = 70,                // StrPos (2); 2 → 1
    OpAccumulateBitOr = 71,        // =|=; 2 → 1
    OpAccumulateBitXor = 72,       // =^=; 2 → 1
    OpStrPos3 = 73,                // StrPos (3); 3 → 1
    OpAbs = 74,                    // numeric functions 74..102: n → 1
    OpACos = 75,
    OpACosh = 76,
    OpASin = 77,
    OpASinh = 78,
    OpATan = 79,
    OpATan2 = 80,
    OpATanh = 81,
    OpCeil = 82,
    OpCos = 83,
    OpCosh = 84,
    OpCoTan = 85,
    OpExp = 86,
    OpFact = 87,
    OpFloor = 88,
    OpHypot = 89,
    OpLog = 90,
    OpLog2 = 91,
    OpLog10 = 92,
    OpLogN = 93,
    OpPow = 94,
    OpRandG = 95,
    OpRand1 = 96,
    OpRand0 = 97,
    OpSin = 98,
    OpSinh = 99,
    OpSqrt = 100,
    OpTan = 101,
    OpTanh = 102,
    OpStr1 = 103,           // Str (1); 1 → 1
    OpStrF = 104,           // StrF; 2 → 1
    OpStrH2 = 105,          // StrH (2); 2 → 1
    OpCharsOfCode = 106,    // $; 1 → 1
    OpNum = 107,            // Num; 1 → 1
    OpCharCode = 108,       // CharCode; 1 → 1
    OpStrH1 = 109,          // StrH (1); 1 → 1
    OpSimStop = 110,        // SimStop; 0 → 1
    OpGetDays = 111,        // GetDays; 1 → 1
    OpGetDate = 112,        // GetDate; 1 → 1
    OpGet1 = 113,           // @Get (1); part target; 1 → 1
    OpGet2 = 114,           // @Get (2); part target; 2 → 1
    OpPushZero = 115,       // variable or -1 (unused); 0 → 1 int 0
    OpAdd = 116,            // + and +=; 2 → 1
    OpJoin = 117,           // !!; 2 → 1, joins as text
    OpGetBackImage = 118,   // @GetBackImage (4); part target; 4 → 1
    OpGetViewImage = 119,   // @GetViewImage (4); part target; 4 → 1
    OpSubString = 120,      // SubString; 3 → 1
    OpNop121 = 121,         // no operation
    OpRange = 122,          // : inside [ ]; 2 → 1
    OpStoreCompound = 123,  // store of += and its kin; 2 → 1
    OpSimStart = 124,       // SimStart; 0 → 1
    OpSimEnd = 125,         // SimEnd; 0 → 1
    OpLoad = 126,           // Load; 2 → 1
    OpLine2 = 127,          // Line (2); 2 → 1
    OpLine4 = 128,          // Line (4); 4 → 1
    OpLine5 = 129,          // Line (5); 5 → 1
    OpLine6 = 130,          // Line (6); 6 → 1
    OpDraw1 = 131,          // @Draw (1); part target; 1 → 1
    OpHttpGet = 132,        // @httpget; part target; 1 → 1
};

// Words above this are passed over as one-word no-ops.
constexpr std::int32_t kLastOpcode = OpHttpGet;

}  // namespace tallisk
