// The declarations pass: the variable list, its flags words and the declaration errors.
#include "CompilerFixture.h"

namespace tallisk::test {
namespace {

using Declarations = OnePartTest;

// A script with a declaration error must give exactly one message and leave no code at all, not
// even for statements before the faulty one.
TEST_F(Declarations, ErrorTable) {
    struct Case {
        const char* script;
        const char* reason;
    } cases[] = {
        {"x = 1; int x;", "変数が２回以上か使用後に定義されています。"},
        {"int x; int x;", "変数が２回以上か使用後に定義されています。"},
        {"double m[][2];", "要素なし宣言の[]は、最後の次元にしか使用出来ません。"},
        {"int a[1][1][1][1][1];", "配列宣言は、４次元までしか使用出来ません。"},
        {"x = a[1][2][3][4][5];", "配列宣言は、４次元までしか使用出来ません。"},
        {"y = int x;", "変数定義は行の先頭にしか書けません。"},
        {"int @x;", "ｼｽﾃﾑ変数に対して変数定義は出来ません。"},
        {"int c@v;", "自分自身以外の変数に対して変数定義は出来ません。"},
        {"a.b = 1;", "変数名部分に.が含まれています。"},
        {"@zz = 1;", "変数が見つかりません。"},
        {"x = c@v@w;", "変数名部分に@が含まれています。"},
        {"x = @@;", "変数名がありません。"},
    };
    for (const auto& c : cases) {
        // A new part for each script keeps the variables of one case from affecting the next, as
        // in "x = 1; int x;", where earlier use matters.
        TObj* part = Compile(Part(root.get(), "P"), c.script);
        EXPECT_EQ(Reasons(), (std::vector<std::string>{c.reason})) << c.script;
        EXPECT_TRUE(part->CodeList.empty()) << c.script;
        // Reasons reads the root's whole list, so a message left here would show up in the next
        // case's comparison.
        prog.ClearObjectMessages(part, false);
    }
}

TEST_F(Declarations, TypesAndShapes) {
    // The type word covers its whole comma list: b keeps int despite its initial value, and e[3]
    // is an int array because it follows d.
    Compile(a, "int a, b = 2, c; int d = 1, e[3]; double m[2][3]; double n[2][]; string s; u = 1;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    for (const char* name : {"a", "b", "c", "d"}) {
        const TValData* v = Value(*a, name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->ElemType, ValInt) << name;
        EXPECT_EQ(v->DimCount, 0) << name;
        EXPECT_TRUE(v->Flags & ValDeclared) << name;
        EXPECT_EQ(Flags(*a, name) & 0xFF, ValInt) << name;
    }
    EXPECT_EQ(Value(*a, "e")->ElemType, ValInt);
    EXPECT_EQ(Value(*a, "e")->DimCount, 1);
    // A written size makes the array fixed. In n below, the empty last pair still counts as a
    // dimension, giving two, and makes the array dynamic.
    EXPECT_FALSE(Value(*a, "e")->Dynamic);
    EXPECT_EQ(Value(*a, "m")->ElemType, ValDouble);
    EXPECT_EQ(Value(*a, "m")->DimCount, 2);
    EXPECT_FALSE(Value(*a, "m")->Dynamic);
    EXPECT_EQ(Value(*a, "n")->DimCount, 2);
    EXPECT_TRUE(Value(*a, "n")->Dynamic);
    EXPECT_EQ(Value(*a, "s")->ElemType, ValString);
    // An undeclared variable: a double with one dynamic dimension, type byte 0 when made.
    EXPECT_EQ(Value(*a, "u")->ElemType, ValDouble);
    EXPECT_EQ(Value(*a, "u")->DimCount, 1);
    EXPECT_TRUE(Value(*a, "u")->Dynamic);
    // Compared as a whole word, so this also proves that the type byte is 0 and no further flag is
    // set.
    EXPECT_EQ(Flags(*a, "u"), VariableFlags::InUse | VariableFlags::Registered | VariableFlags::Assigned |
                                  (RefOwn << VariableFlags::KindShift));
}

TEST_F(Declarations, UndeclaredAgainKeepsItsTypeWithTypeByteNine) {
    Compile(a, "int k; k = 1;");
    ASSERT_EQ(Value(*a, "k")->ElemType, ValInt);
    TValData* before = Value(*a, "k");
    // The second script no longer declares k. The value object and its int type are kept, but the
    // shape changes from a plain int to one dynamic dimension and the declared mark goes.
    Compile(a, "k = 2;");
    EXPECT_EQ(Value(*a, "k"), before);
    EXPECT_EQ(Value(*a, "k")->ElemType, ValInt);
    EXPECT_EQ(Value(*a, "k")->DimCount, 1);
    EXPECT_TRUE(Value(*a, "k")->Dynamic);
    EXPECT_EQ(Flags(*a, "k") & 0xFF, 9);
    EXPECT_FALSE(Value(*a, "k")->Flags & ValDeclared);
}

TEST_F(Declarations, ReferenceFormsGiveTheirKinds) {
    // The child and the sibling are compiled first so that v and w already exist and the
    // references below can be compared with their value objects.
    TObj* child = Compile(Part(a, "c1"), "v = 1;");
    TObj* sibling = Compile(Part(root.get(), "S"), "w = 1;");
    Compile(a, "x = @y + @@q + c1@v + @S@w + @;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    auto kindOf = [&](const char* text) { return VarScope(Flags(*a, text)); };
    EXPECT_EQ(kindOf("x"), RefOwn);
    EXPECT_EQ(kindOf("@y"), RefProperty);
    EXPECT_EQ(kindOf("@@q"), RefParent);
    EXPECT_EQ(kindOf("c1@v"), RefChild);
    EXPECT_EQ(kindOf("@S@w"), RefSibling);
    EXPECT_EQ(kindOf("@"), RefProperty);
    // A lone "@" is accepted as a property reference and resolves to the repetition.
    EXPECT_EQ(VarPropertyId(Flags(*a, "@")), sysvar::Repetition);
    EXPECT_EQ(Value(*a, "c1@v"), Value(*child, "v"));
    EXPECT_EQ(Value(*a, "@S@w"), Value(*sibling, "w"));
    // The parent had no q: the reference made it there.
    EXPECT_EQ(Value(*a, "@@q"), Value(*root, "q"));
    EXPECT_TRUE(Flags(*root, "q") & VariableFlags::ByReference);
    // The type byte of a variable reference is the target's element type.
    EXPECT_EQ(Flags(*a, "c1@v") & 0xFF, ValDouble);
    EXPECT_EQ(Flags(*a, "@y") & 0xFF, 9);
}

TEST_F(Declarations, RootsDoubleAtNamesItsOwnVariable) {
    // The root has no parent to refer to, so the reference falls back to the root itself, and both
    // spellings find the same entry.
    Compile(root.get(), "@@v = 1;");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    EXPECT_EQ(VarScope(Flags(*root, "v")), RefOwn);
    EXPECT_EQ(Var(*root, "@@v"), Var(*root, "v"));
}

TEST_F(Declarations, ValuesSurviveRecompilationAndUnusedPairsGo) {
    Compile(a, "x = 1; y = 2;");
    TValData* x = Value(*a, "x");
    Compile(a, "z = 3; x = 4;");
    // The same object must survive although x is now named second; other parts may hold pointers
    // to it.
    EXPECT_EQ(Value(*a, "x"), x);
    EXPECT_EQ(Var(*a, "y"), -1);
    // Two pairs of two entries: x and z. The pair of y went because the new script doesn't name
    // it.
    EXPECT_EQ(a->VarList.size(), 4u);
    Compile(a, "");
    EXPECT_TRUE(a->VarList.empty());
}

TEST_F(Declarations, FindVariableEntry) {
    TObj* child = Compile(Part(a, "c1"), "v = 1;");
    (void)child;
    // The pairs follow the order of first naming: v at entry 0, c1@v at entry 2. Results are entry
    // positions, not pair numbers.
    Compile(a, "v = c1@v + @x;");
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "v"), 0);
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "@@v"), 0);  // an empty part text: own pairs qualify
    // Spaces and letter case are ignored in the variable's name, unlike in the part text checked
    // last.
    EXPECT_EQ(TProgF::FindVariableEntry(*a, " V "), 0);
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "c1@v"), 2);
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "@x"), -1);  // no second "@"
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "@"), -1);
    EXPECT_EQ(TProgF::FindVariableEntry(*a, ""), -1);
    EXPECT_EQ(TProgF::FindVariableEntry(*a, "C1@v"), -1);  // part texts compare exactly
}

TEST_F(Declarations, CountArrayDimensions) {
    TokenList tokens;
    a->ExprSource = "a[1][2] a[] a[2][] a[][2];";
    prog.Tokenize(a, tokens, nullptr, {});
    // The position passed is that of the first "[". Counting tokens from 0, the four groups open
    // at 1, 8, 11 and 17. A negative result means that the last pair is empty: a[2][] gives -2.
    EXPECT_EQ(prog.CountArrayDimensions(*a, tokens, 1), 2);
    EXPECT_EQ(prog.CountArrayDimensions(*a, tokens, 8), -1);
    EXPECT_EQ(prog.CountArrayDimensions(*a, tokens, 11), -2);
    EXPECT_TRUE(root->MessageList.empty());
    // Counting stops at the empty first pair. The result equals that of the valid a[], so the
    // message is what tells the two apart.
    EXPECT_EQ(prog.CountArrayDimensions(*a, tokens, 17), -1);
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"要素なし宣言の[]は、最後の次元にしか使用出来ません。"}));
}

TEST_F(Declarations, ArrayAccessWithEmptyLastPairIsAllowed) {
    Compile(a, "x = a[];");
    EXPECT_TRUE(root->MessageList.empty());
}

TEST_F(Declarations, FunctionCallErrors) {
    // Arguments go through variables named after the function with _1, _2 and so on. The script
    // names area_1 but passes two arguments, so the second has no target.
    Compile(a, "r = area(w, h); area = area_1;");
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"引数 area_2 が見つかりません。"}));
    prog.ClearObjectMessages(a, false);
    Compile(Part(root.get(), "B"), "r = nothing@f(1);");
    // The missing child is met again in the lookups of the variable, the function and its
    // argument, so one call gives four messages, compared in order.
    EXPECT_EQ(Reasons(), (std::vector<std::string>{
                             "変数が見つかりません。子部品 nothing が見つかりません。",
                             "関数が見つかりません。子部品 nothing が見つかりません。",
                             "関数が見つかりません。",
                             "引数 f_1 が見つかりません。子部品 nothing が見つかりません。",
                         }));
}

TEST_F(Declarations, OwnFunctionHidesTheObjectFunction) {
    // Naming Set and Set_1 gives the child a function with one parameter, under the same name as
    // an object command.
    TObj* child = Compile(Part(a, "c1"), "Set = Set_1 * 2;");
    Compile(a, "r = c1@Set(3);");
    ASSERT_TRUE(root->MessageList.empty()) << Messages()[0];
    // The call's code holds positions in the caller's own variable list, so they are looked up
    // instead of being written as fixed numbers.
    const int f = Var(*a, "c1@Set");
    const int arg = Var(*a, "c1@Set_1");
    ASSERT_GE(f, 0);
    ASSERT_GE(arg, 0);
    EXPECT_EQ(Value(*a, "c1@Set"), Value(*child, "Set"));
    // r 0: a call of the child's function, not the @Set command.
    EXPECT_EQ(a->CodeList, Statement({8, 0, 3, 3, 47, f, 1, arg, 14, 2, 1}, 0));
}

}  // namespace
}  // namespace tallisk::test
