/*
 * Exercises what OK in the frame and effect dialogs does to a text part, with no dialog open: the
 * two apply functions get settings built by hand. A hub installed around each test receives the
 * replacement and samples the old part while the call runs, so a test can set the look before the
 * change against the part's data after it. The frame tests then read the part's frame records, and
 * the effect test reads the stored stream back.
 */
#include <gtest/gtest.h>

#include "TextPartEnv.h"
#include "imaging/Effect.h"
#include "kinds/KindStorage.h"
#include "kinds/TextDialogsApply.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// Keeps what the replaced part looked like when the change reached the hub.
class ReplaceHub final : public TChangeHubNone {
public:
    int replaced = 0;
    TObj* newPart = nullptr;
    bool oldHadFrame = false;
    // Stays -1 when the old part has no root or no file, so a 0 means the old stream was really
    // opened and found empty.
    std::int32_t oldEffectSize = -1;
    void NotifyObjReplaced(TObj* oldPart, TObj* part, std::int32_t page, TObj* source) override {
        ++replaced;
        newPart = part;
        EXPECT_EQ(page, -1);
        EXPECT_EQ(source, nullptr);
        // A failed ASSERT leaves only this override: the test goes on, with the sampled fields at
        // their earlier values.
        ASSERT_NE(oldPart, nullptr);
        ASSERT_NE(oldPart, part);
        auto* data = dynamic_cast<TTextObjData*>(oldPart->KindData.get());
        oldHadFrame = data && data->Page0Frame;
        if (oldPart->Root && oldPart->Root->PFile) {
            TVFile effect(oldPart->Root->PFile.get(), KindFileName(*oldPart, "Effect"));
            oldEffectSize = effect.GetSize();
        }
    }
};

class TextDialogsApplyTest : public TextPartEnv {
protected:
    // The hub member is built before this body runs and destroyed after the destructor's body, so
    // it is installed only while it exists.
    TextDialogsApplyTest() { SetChangeHub(&hub); }
    ~TextDialogsApplyTest() override { SetChangeHub(nullptr); }
    ReplaceHub hub;
};

TEST_F(TextDialogsApplyTest, FrameOkReachesTheHubWithTheOldLook) {
    TTextBkColorData framed;
    framed.FrameType = 1;
    TTextBkColorData plain;
    ApplyFrameDialog(*part, nullptr, framed, plain, false, false);
    EXPECT_EQ(hub.replaced, 1);
    EXPECT_EQ(hub.newPart, part);
    EXPECT_FALSE(hub.oldHadFrame);
    ASSERT_NE(Data().Page0Frame, nullptr);
    EXPECT_EQ(Data().Page0Frame->FrameType, 1);
    EXPECT_EQ(Data().OtherPageFrame, nullptr);
    EXPECT_EQ(part->PageCount(), 1);

    // All-default settings drop the record again.
    ApplyFrameDialog(*part, nullptr, plain, plain, false, false);
    EXPECT_EQ(hub.replaced, 2);
    EXPECT_TRUE(hub.oldHadFrame);
    EXPECT_EQ(Data().Page0Frame, nullptr);
}

TEST_F(TextDialogsApplyTest, SeparatePagesGiveASecondPageAndClickToNextPage) {
    TTextBkColorData plain;
    TTextBkColorData other;
    // Type 1 in the low 16 bits and 0xFF in the top byte: a setting that differs from the
    // defaults.
    other.BkType = 1 | static_cast<std::int32_t>(0xFF000000u);
    ApplyFrameDialog(*part, nullptr, plain, other, true, true);
    ASSERT_NE(Data().OtherPageFrame, nullptr);
    EXPECT_EQ(part->PageCount(), 2);
    EXPECT_EQ(part->GetMouseMode(), 1);
    // The same other-pages record goes in again; only the two flags changed, so they alone make
    // the record and the click action go away.
    ApplyFrameDialog(*part, nullptr, plain, other, false, false);
    EXPECT_EQ(Data().OtherPageFrame, nullptr);
    EXPECT_EQ(part->GetMouseMode(), 0);
}

TEST_F(TextDialogsApplyTest, EffectOkWritesTheStreamAndReachesTheHub) {
    Data().SetText(u"ABC", 20, nullptr);
    TEffect effect;
    effect.Shadow = true;
    effect.ShadowLen = 9;
    ApplyEffectDialog(*part, effect);
    EXPECT_EQ(hub.replaced, 1);
    EXPECT_EQ(hub.oldEffectSize, 0);
    TVFile stream(root->PFile.get(), KindFileName(*part, "Effect"));
    ASSERT_GT(stream.GetSize(), 0);
    stream.Seek(0);
    TEffect read(&stream);
    EXPECT_TRUE(read.Shadow);
    EXPECT_EQ(read.ShadowLen, 9);
}

}  // namespace
}  // namespace tallisk::test
