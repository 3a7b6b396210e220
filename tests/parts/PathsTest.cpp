// Part paths, stream names, lookups by path and reference, and the small descriptions of a part.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "common/Globals.h"
#include "parts/ObjData.h"
#include "parts/Valdata.h"
#include "platform/Codec.h"

namespace tallisk::test {
namespace {

// Builds the chain Board, A, B. The members' order matters: env is constructed before root and
// destroyed after it, so the block cache exists as long as the root's container does. The fixture
// does not delete a and b, which are handed to their parents.
class Paths : public ::testing::Test {
protected:
    Paths() : root(nullptr, "Board", 5, 0) {
        a = new TObj(&root, "A", 5, 0);
        b = new TObj(a, "B", 5, 0);
    }
    PartsEnv env;
    TObj root;
    TObj* a;
    TObj* b;
};

TEST_F(Paths, PathFormsFromTheRoot) {
    EXPECT_EQ(root.GetPath(), "Board");
    EXPECT_EQ(b->GetPath(), "Board/A/B");
    EXPECT_EQ(b->GetPathBelowRoot(), "A/B");
    EXPECT_EQ(b->GetPathPrefix(), "A/B/");
    EXPECT_EQ(root.GetPathBelowRoot(), "");
    EXPECT_EQ(root.GetPathPrefix(), "");
}

// An ancestor cuts the path off below itself, and a part seen from itself gives an empty text.
// With an unrelated part the two forms differ: GetPathFrom still leaves out the root's name
// ("A/B"), while GetPathPrefixFrom includes it ("Board/A/B/").
TEST_F(Paths, PathFormsFromAnAncestor) {
    TObj other(nullptr, "Other", 5, 0);
    EXPECT_EQ(b->GetPathFrom(a), "B");
    EXPECT_EQ(a->GetPathFrom(a), "");
    EXPECT_EQ(b->GetPathFrom(&other), "A/B");
    EXPECT_EQ(root.GetPathFrom(&other), "Board");
    EXPECT_EQ(b->GetPathPrefixFrom(a), "B/");
    EXPECT_EQ(a->GetPathPrefixFrom(a), "");
    EXPECT_EQ(b->GetPathPrefixFrom(&other), "Board/A/B/");
    EXPECT_EQ(root.GetPathPrefixFrom(&root), "");
}

TEST_F(Paths, StreamNamesArePathAndSuffix) {
    EXPECT_EQ(b->GetStreamName("!0"), "Board/A/B!0");
    EXPECT_EQ(b->GetStreamName("!Effect"), "Board/A/B!Effect");
    EXPECT_EQ(root.GetStreamName("!Icon"), "Board!Icon");
    // A rename carries the streams along: they are named by the new path.
    TVFile(root.PFile.get(), b->GetStreamName("!0")).WriteInt(7);
    // The stream was stored under B's old path, so renaming the parent A must move the streams of
    // its descendants too.
    a->Rename("C", false);
    EXPECT_TRUE(root.PFile->HasFile("Board/C/B!0"));
    EXPECT_FALSE(root.PFile->HasFile("Board/A/B!0"));
    EXPECT_EQ(b->GetStreamName("!0"), "Board/C/B!0");
}

TEST_F(Paths, FindByPath) {
    EXPECT_EQ(root.FindByPath("Board"), &root);
    EXPECT_EQ(root.FindByPath("Board/A/B"), b);
    // A leading slash stands in for the root's name. Otherwise the first segment must equal that
    // name in full, which is why "Boar/A" below finds nothing.
    EXPECT_EQ(root.FindByPath("/A/B"), b);
    EXPECT_EQ(root.FindByPath("/A"), a);
    EXPECT_EQ(root.FindByPath("Other/A"), nullptr);
    EXPECT_EQ(root.FindByPath("Boar/A"), nullptr);
    EXPECT_EQ(root.FindByPath("/A/Z"), nullptr);
    EXPECT_EQ(root.FindByPath(nullptr), nullptr);
}

TEST_F(Paths, FindChildAndDescendantByPath) {
    EXPECT_EQ(root.FindDescendantByPath(""), &root);
    // FindDescendantByPath accepts a trailing slash and takes an empty path as the part itself.
    // FindChildByPath returns null for "A/".
    EXPECT_EQ(root.FindDescendantByPath("A/"), a);
    EXPECT_EQ(root.FindDescendantByPath("A/B"), b);
    EXPECT_EQ(root.FindChildByPath("A/B"), b);
    EXPECT_EQ(root.FindChildByPath("A"), a);
    EXPECT_EQ(root.FindChildByPath("A/"), nullptr);
    EXPECT_EQ(b->FindChildByPath("x"), nullptr);
}

TEST_F(Paths, LookupsCompareNamesExactly) {
    TObj* upper = new TObj(&root, "Q", 5, 0);
    TObj* lower = new TObj(&root, "q", 5, 0);
    EXPECT_EQ(root.FindByPath("/Q"), upper);
    EXPECT_EQ(root.FindByPath("/q"), lower);
    EXPECT_EQ(root.FindDescendantByPath("q"), lower);
}

TEST_F(Paths, FindByReference) {
    // A last segment starting with "@" is left out of the lookup, so "A/@y" leads to A and "@y"
    // alone to the part asked. Without such a segment the whole reference is taken as a path.
    EXPECT_EQ(root.FindByReference("@y"), &root);
    EXPECT_EQ(root.FindByReference(""), &root);
    EXPECT_EQ(root.FindByReference("A/@y"), a);
    EXPECT_EQ(root.FindByReference("A/B/@x"), b);
    EXPECT_EQ(root.FindByReference("A/B"), b);
    EXPECT_EQ(root.FindByReference("A/Z"), nullptr);
}

TEST_F(Paths, ContainsPartAndKind) {
    TObj* text = new TObj(b, "t", KindText, 0);
    EXPECT_TRUE(root.ContainsPart(text));
    // A part counts as contained in itself, while null is contained in nothing.
    EXPECT_TRUE(a->ContainsPart(a));
    EXPECT_FALSE(b->ContainsPart(a));
    EXPECT_FALSE(a->ContainsPart(nullptr));
    EXPECT_TRUE(root.ContainsKind(KindText));
    EXPECT_FALSE(text->ContainsKind(KindControl));
}

TEST_F(Paths, NameNumber) {
    // The number is made of the digits at the end of the name; a name without them gives 0.
    EXPECT_EQ(TObj(nullptr, "abc12", 5, 0).GetNameNumber(), 12);
    EXPECT_EQ(TObj(nullptr, "abc", 5, 0).GetNameNumber(), 0);
    Fakes fakes;
    fakes.net.machine = 4;
    // While sharing exists the board answers with this machine's number.
    EXPECT_EQ(root.GetNameNumber(), 4);
    // Sharing changes the answer of the root alone: a child still reads its own name.
    EXPECT_EQ((new TObj(&root, "x7", 5, 0))->GetNameNumber(), 7);
}

TEST_F(Paths, InfoText) {
    TObj* p = new TObj(a, "P", 5, 0);
    p->PageList.resize(3);
    // The position is cut to one decimal, not rounded: 1.37 shows as 1.3. A whole position shows
    // no decimal, as in the root's "0/1". The memo loses its outer blanks and line break before it
    // is appended.
    p->PagePos = 1.37;
    EXPECT_EQ(p->GetInfoText(),
              "\x09"
              "A/P (1.3/3)");
    p->Memo = "  note \r\n";
    EXPECT_EQ(p->GetInfoText(),
              "\x0B"
              "A/P (1.3/3)\nnote");
    EXPECT_EQ(root.GetInfoText(),
              "\x07"
              "Board (0/1)");
    root.Memo = "m";
    EXPECT_EQ(root.GetInfoText(),
              "\x08"
              "Board (0/1)\nm");
}

TEST_F(Paths, VariableText) {
    // Each variable takes two neighbouring list entries, the name with its code and then the entry
    // that owns the value. The reference to the second is used before the next add can grow the
    // list.
    auto add = [&](const std::string& name, std::int32_t code, std::uint8_t type) {
        b->VarList.emplace_back(name, code);
        TVarItem& item = b->VarList.emplace_back("");
        auto value = std::make_unique<TValData>();
        value->ElemType = type;
        if (type == ValDouble) value->Current.Doubles = {0.5};
        if (type == ValInt) value->Current.Ints = {3};
        if (type == ValString) value->Current.Strings = {"first", "second"};
        item.SetOwned(std::move(value));
    };
    add("d", 0x100000, ValDouble);
    add("i", 0x100000, ValInt);
    add("s", 0x100000, ValString);
    add("parentRef", 0x400000, ValDouble);
    EXPECT_EQ(b->GetVariableText("d"), "0.5");
    EXPECT_EQ(b->GetVariableText("i"), "3");
    // A list of strings is represented by its first element.
    EXPECT_EQ(b->GetVariableText("s"), "first");
    // Names are compared with case, and a wrong name gives an empty text instead of an error. The
    // variable with code 0x400000 does the same although it holds a value.
    EXPECT_EQ(b->GetVariableText("D"), "");
    EXPECT_EQ(b->GetVariableText("parentRef"), "");
    EXPECT_EQ(b->GetVariableText("none"), "");
}

TEST_F(Paths, FirstTextLine) {
    TObj* text = new TObj(&root, "t", KindText, 0);
    // The line ends before the carriage return, and its outer blanks are dropped.
    text->Text = "  first line \r\nsecond";
    EXPECT_EQ(text->GetFirstTextLine(), u"first line");
    a->Text = "not a text part";
    EXPECT_EQ(a->GetFirstTextLine(), u"");
}

TEST_F(Paths, DocumentFolder) {
    // BaseFolder is global state, so it is cleared at the end for the tests that follow. It serves
    // as the answer just until the container has a path of its own.
    BaseFolder = "/base/";
    EXPECT_EQ(b->GetDocumentFolder(), "/base/");
    root.PFile->OpenPath = "/home/u/boards/lesson.jpg";
    EXPECT_EQ(b->GetDocumentFolder(), "/home/u/boards/");
    BaseFolder.clear();
}

}  // namespace
}  // namespace tallisk::test
