// The kind data dispatch: factories by kind code and the hooks the tree calls.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// Checks which parts receive a kind data object and when the tree calls its hooks. The fixture
// zeroes the shared counters and registers one factory for each of two kinds, and the factories
// attach probes that add to those counters. A test then builds, copies, renames, writes or
// destroys parts and compares the counts or the resulting streams. Parts made with new belong to
// the Children list of their parent, so no test deletes them.
struct Counters {
    int made = 0;
    int destroyed = 0;
    int savedBeforeWrite = 0;
    int completedAfterRead = 0;
    int preparedForCopy = 0;
    int reopened = 0;
};
// Global because a probe is built by a registered free function that receives nothing but the
// owner.
Counters counters;

class ProbeData final : public TKindData {
public:
    explicit ProbeData(TObj& owner, std::int32_t limit) : TKindData(owner), limit_(limit) { ++counters.made; }
    ~ProbeData() override { ++counters.destroyed; }
    void SaveBeforeWrite(bool) override { ++counters.savedBeforeWrite; }
    void CompleteAfterRead() override { ++counters.completedAfterRead; }
    void PrepareFilesForCopy() override { ++counters.preparedForCopy; }
    void ReopenFiles() override { ++counters.reopened; }
    // The highest numbered stream a copy takes along, itself included: 1 lets !0 and !1 through
    // and stops !2.
    std::int32_t CopySuffixLimit() const override { return limit_; }

private:
    std::int32_t limit_;
};

std::unique_ptr<TKindData> MakeText(TObj& owner) { return std::make_unique<ProbeData>(owner, 1); }
std::unique_ptr<TKindData> MakePen(TObj& owner) { return std::make_unique<ProbeData>(owner, 0); }

class KindDataDispatch : public ::testing::Test {
protected:
    KindDataDispatch() {
        counters = {};
        RegisterKindData(KindText, &MakeText);
        RegisterKindData(KindPen, &MakePen);
    }
    // The registry is reached through free functions and outlives the fixture, so both kinds are
    // taken out again or their factories would stay for later tests.
    ~KindDataDispatch() override {
        UnregisterKindData(KindText);
        UnregisterKindData(KindPen);
    }
    PartsEnv env;
};

TEST_F(KindDataDispatch, RegisteredKindsGetTheirDataOthersNone) {
    TObj root(nullptr, "R", 5, 0);
    TObj* text = new TObj(&root, "t", KindText, 0);
    ASSERT_TRUE(text->KindData);
    EXPECT_EQ(&text->KindData->Owner(), text);
    EXPECT_EQ(text->GetKindName(), "ﾃｷｽﾄ");
    for (std::int32_t kind : {1, 5, 8, 9, 10, 12, 16}) {
        TObj* part = new TObj(&root, "p", kind, 0);
        EXPECT_FALSE(part->KindData) << kind;
        EXPECT_EQ(part->GetKindName(), "") << kind;
    }
    // Kind 8 has a display name by code, yet its part above, having no kind data, reported an
    // empty one.
    EXPECT_EQ(KindDisplayName(8), "画像");
    EXPECT_EQ(KindDisplayName(5), "");
    EXPECT_EQ(KindDisplayName(9), "");
}

TEST_F(KindDataDispatch, DestroyingTheBoardDestroysEveryKindData) {
    {
        TObj root(nullptr, "R", 5, 0);
        TObj* a = new TObj(&root, "a", KindText, 0);
        // The nested part counts too: a, b and c make three, while the root of kind 5 has no
        // factory.
        new TObj(a, "b", KindPen, 0);
        new TObj(&root, "c", KindText, 0);
    }
    EXPECT_EQ(counters.made, 3);
    EXPECT_EQ(counters.destroyed, 3);
}

TEST_F(KindDataDispatch, WritingAndReadingCallTheKindHooks) {
    TObj root(nullptr, "R", 5, 0);
    new TObj(&root, "t", KindText, 0);
    AssignPageIdsDeep(root);
    const std::string bytes = WriteTreeFile(root);
    EXPECT_EQ(counters.savedBeforeWrite, 1);
    auto board = OpenImage(ContainerImage({{"/", bytes}}));
    ASSERT_EQ(board->Kind, 5);
    ASSERT_TRUE(board->Children[0]->KindData);
    EXPECT_EQ(counters.completedAfterRead, 1);
}

TEST_F(KindDataDispatch, CopyTakesTheNumberedStreamsUpToTheKindsLimit) {
    TObj root(nullptr, "R", 5, 0);
    TObj* pen = new TObj(&root, "pen", KindPen, 0);
    TObj* text = new TObj(&root, "txt", KindText, 0);
    TObj* icon = new TObj(&root, "ico", KindPen, 0);
    // Each stream holds its own suffix as content, so a copy can be checked for the right data as
    // well as the right name.
    for (const char* suffix : {"!0", "!1", "!2", "!Effect"}) {
        WriteVirtualFile(*root.PFile, std::string("R/pen") + suffix, suffix);
        WriteVirtualFile(*root.PFile, std::string("R/txt") + suffix, suffix);
    }
    WriteVirtualFile(*root.PFile, "R/ico!Icon", "icon");
    new TObj(&root, *pen, true, -1);
    new TObj(&root, *text, true, -1);
    new TObj(&root, *icon, true, -1);
    EXPECT_EQ(counters.preparedForCopy, 3);
    const auto& c = *root.PFile;
    EXPECT_TRUE(c.HasFile("R/pen1!0"));
    EXPECT_FALSE(c.HasFile("R/pen1!1"));
    EXPECT_TRUE(c.HasFile("R/pen1!Effect"));
    EXPECT_TRUE(c.HasFile("R/txt1!0"));
    EXPECT_TRUE(c.HasFile("R/txt1!1"));
    EXPECT_FALSE(c.HasFile("R/txt1!2"));
    // A part without a main file still takes its other files along.
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "R/ico1!Icon"), "icon");
    EXPECT_EQ(ReadVirtualFile(*root.PFile, "R/txt1!Effect"), "!Effect");
}

TEST_F(KindDataDispatch, RenameReopensTheKindFiles) {
    TObj root(nullptr, "R", 5, 0);
    TObj* text = new TObj(&root, "t", KindText, 0);
    // Zeroed so that calls made during construction cannot count for the rename.
    counters.reopened = 0;
    text->Rename("u", false);
    EXPECT_EQ(counters.reopened, 1);
}

}  // namespace
}  // namespace tallisk::test
