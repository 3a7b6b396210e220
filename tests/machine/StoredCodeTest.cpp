// Code read from a board is checked before it may run: what the compiler writes passes, words
// that would make the machine read or jump outside the part's code and tables do not.
#include <utility>
#include <vector>

#include "../expr/CompilerFixture.h"
#include "machine/Exec.h"
#include "machine/StoredCode.h"

namespace tallisk::test {
namespace {

// Compiles small scripts into part A, alters single words of the resulting code and checks whether
// StoredCodeIsSound still accepts it. Later tests call CheckStoredCodeTree on the root, which
// clears the code of a failing part, reports it and drops stored positions that name no statement.
// The last test reaches the same check through the services that the machine installs.
class StoredCode : public CompilerTest {
protected:
    TObj* a = nullptr;
    void SetUp() override {
        CompilerTest::SetUp();
        a = Part(root.get(), "A");
    }
};

TEST_F(StoredCode, EverythingTheCompilerWritesPasses) {
    const char* scripts[] = {
        "x = a + 1",
        "y = 2.5 * a; s = \"text\" !! a;",
        "if (a > 1) { b = 2; } else { b = 3; }",
        "y = a > 1 ? 2 : 3; z = a ? \"t\";",
        "int A[3]; A[1] = 5; y = A[0:2];",
        "double u, v; 2*u + 3*v = 10; u - v = 1;",
        "p #= q; q #= p; r += 1;",
    };
    for (const char* script : scripts) {
        Compile(a, script);
        // The message is read only when the assertion fails, so the index 0 is not used on an
        // empty list.
        ASSERT_TRUE(root->MessageList.empty()) << script << ": " << Messages()[0];
        // A script that produced no code would prove nothing about what the compiler writes.
        ASSERT_FALSE(a->CodeList.empty()) << script;
        EXPECT_TRUE(StoredCodeIsSound(*a)) << script;
    }
}

// The statement is 14 words long and fills the list, so a length of 15 reaches past it. Variable
// operands are even, x being 0 and a being 2, which makes 1 invalid although it is small enough.
TEST_F(StoredCode, WordsPointingOutsideTheTablesFail) {
    // x at index 0, a at index 2: {0, 14, 8, 0, 6, 2, 3, 1, 116, 14, 2, 1, 1, end}
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::int32_t>> words;  // position, new word
    } cases[] = {
        {"length past the end", {{1, 15}}},
        {"length too short", {{1, 3}}},
        {"odd variable index", {{3, 1}}},
        {"variable beyond the list", {{5, 40}}},
        {"negative variable", {{5, -2}}},
        {"double constant beyond the records", {{6, 4}}},
        {"string constant beyond the list", {{6, 5}}},
        {"statement begin inside the body", {{8, 0}}},
        {"jump past the statement", {{6, OpJump}, {7, 50}}},
        {"backward jump", {{6, OpJumpIfFalse}, {7, -5}}},
        {"equation that does not exist", {{6, OpEquation}, {7, 0}}},
        {"guard count beyond the statement", {{6, OpGuard}, {7, 9}}},
        {"end word without its mark", {{13, 0}}},
        {"missing end opcode", {{12, 2}}},
    };
    for (const Case& c : cases) {
        // The words are patched in place, so each case needs newly compiled code. The check before
        // the patch ties the failure to the changed word.
        Compile(a, "x = a + 1");
        ASSERT_TRUE(StoredCodeIsSound(*a));
        for (const auto& [at, word] : c.words) a->CodeList[at] = word;
        EXPECT_FALSE(StoredCodeIsSound(*a)) << c.what;
    }
}

TEST_F(StoredCode, OperandCutOffByTheStatementEndFails) {
    Compile(a, "x = a + 1");
    // A push of a double whose index word would be the end opcode.
    a->CodeList[10] = OpNop53;
    a->CodeList[11] = OpPushDouble;
    // With two records present, index 1 would be valid. The rejection must therefore come from the
    // operand lying on the end opcode at position 12.
    a->CodeRecords.push_back(1.0);
    a->CodeRecords.push_back(2.0);
    EXPECT_FALSE(StoredCodeIsSound(*a));
}

TEST_F(StoredCode, UnknownOpcodesAreOneWordNoOperations) {
    Compile(a, "x = a + 1");
    a->CodeList[10] = 5000;  // replaces the discard's opcode; its count word 1 then reads as an end
    EXPECT_FALSE(StoredCodeIsSound(*a));
    Compile(a, "x = a + 1");
    a->CodeList[10] = 5000;
    // With the count word replaced too, the walk passes both words singly and meets the end opcode
    // at 12 as expected.
    a->CodeList[11] = 5001;
    EXPECT_TRUE(StoredCodeIsSound(*a));
}

TEST_F(StoredCode, FailingPartLosesItsCodeAndIsReported) {
    TObj* b = Part(root.get(), "B");
    Compile(a, "x = a + 1");
    Compile(b, "y = 2");
    // Position 5 holds the variable operand of a, and 999 is far beyond the list.
    a->CodeList[5] = 999;
    root->MessageList.clear();
    CheckStoredCodeTree(*root);
    EXPECT_TRUE(a->CodeList.empty());
    EXPECT_FALSE(b->CodeList.empty());
    ASSERT_EQ(root->MessageList.size(), 1u);
    EXPECT_EQ(root->MessageList[0].Part, a);
}

TEST_F(StoredCode, StoredPositionsThatNameNoStatementAreDropped) {
    TObj* b = Part(root.get(), "B");
    Compile(a, "x = a + 1; y = 2;");  // statements at 0 and 14
    // Entries 0 and 14 begin statements in a; 3 lies inside one and 400 past the end. The value -1
    // is kept although it is no position in the code.
    b->Referrers = {THandler{1, a, 0}, THandler{2, a, 14}, THandler{3, a, 3}, THandler{4, a, -1},
                    THandler{5, a, 400}};
    TVarItem& x = a->VarList[1];
    ASSERT_TRUE(x.Owned);
    // Position 0 is dropped for b because b has no compiled code, while 14 in a stays.
    x.Owned->Dependents = std::vector<TValDependent>{{a, 14}, {a, 15}, {b, 0}, {a, -1}};
    CheckStoredCodeTree(*root);
    ASSERT_EQ(b->Referrers.size(), 3u);
    EXPECT_EQ(b->Referrers[0].Entry, 0);
    EXPECT_EQ(b->Referrers[1].Entry, 14);
    EXPECT_EQ(b->Referrers[2].Entry, -1);
    EXPECT_EQ(*x.Owned->Dependents, (std::vector<TValDependent>{{a, 14}, {a, -1}}));
    EXPECT_FALSE(a->CodeList.empty());
}

TEST_F(StoredCode, TheMachineChecksWhatTheBoardReaderHandsOver) {
    Compile(a, "x = a + 1");
    // The operand 1 that follows is now read as a record index, and this script has no double
    // constants.
    a->CodeList[6] = OpPushDouble;
    {
        TExecDM exec;
        // Declared after exec, so it is destroyed first, while the services it was given still
        // exist.
        platform::ServiceInstallations machineServices;
        machineServices.Install<TValDataServices>(exec.ValueServices());
        ValDataServices().CheckStoredCode(*root);
    }
    EXPECT_TRUE(a->CodeList.empty());
}

}  // namespace
}  // namespace tallisk::test
