// The animation and mouse settings block: defaults, setters with reports, page kinds, keywords.
#include <gtest/gtest.h>

#include "PartsTestSupport.h"
#include "ServiceFakes.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace anim_settings_test {

// Drives one part's animation and mouse settings through the setters, the raw settings bytes and
// the text keywords, and compares what is stored, read back and reported. Get and Set wrap the
// keyword calls and record a failure if a keyword is refused. Set passes the root as sender, which
// lets a test tell whose change a report carries. The fakes hold the recorded reports and
// refreshes and also supply the tool, focus and network state that some getters depend on. The
// tests set these fields in place, so within one test each step starts from what the steps before
// it left.
class AnimSettings : public ::testing::Test {
protected:
    AnimSettings() { part = new TObj(&root, "p", 5, 0); }
    std::string Get(const std::string& keyword, std::int32_t page = -1) {
        // EXPECT_TRUE does not stop the test, so a refused keyword returns "unset", which no
        // expected value matches.
        std::string text = "unset";
        EXPECT_TRUE(part->GetSettingByKeyword(keyword, page, text)) << keyword;
        return text;
    }
    void Set(const std::string& keyword, double value, std::int32_t page = -1) {
        EXPECT_TRUE(part->SetSettingByKeyword(keyword, value, page, &root)) << keyword;
    }

    // Members are built in this order and destroyed in reverse, so the environment and the fakes
    // exist for the whole life of the root.
    PartsEnv env;
    Fakes fakes;
    TObj root{nullptr, "R", 5, 0};
    TObj* part;
};

TEST_F(AnimSettings, NewPartDefaults) {
    const TObjSettings& s = part->Settings;
    EXPECT_EQ(s.Bytes[5], 0);
    EXPECT_EQ(s.Bytes[6], 4);
    EXPECT_EQ(s.Bytes[7], 1);
    EXPECT_EQ(s.Bytes[8], 1);
    EXPECT_EQ(s.DefaultPageTime(), 1000);
    // The effect word holds the mode from bit 16 up, the parameter in bits 8 to 15 and the time in
    // the low byte: 0x40000 is mode 4 with parameter 0 and time 0.
    EXPECT_EQ(s.DefaultEffect(), 0x40000);
    EXPECT_EQ(s.GlideTarget(), -1.0);
    EXPECT_EQ(s.TargetPage(), -1);
    TObj* recording = new TObj(&root, "r", KindRecording, 0);
    EXPECT_EQ(recording->GetMouseMode(), 1);
}

// Two modes share the mouse byte: the low nibble is the mouse mode, the high nibble the parent
// mode. The drag mode is the low nibble of the drag byte. A setter must leave the other nibble as
// it was.
TEST_F(AnimSettings, MouseNibblesReportTheOldBytes) {
    part->Settings.MouseByte() = 0x21;
    part->Settings.DragByte() = 0x14;
    // Cleared so that the 0x73 below can only come from the setter.
    part->DirtyFlags = 0;
    part->SetMouseMode(3, &root);
    EXPECT_EQ(part->Settings.MouseByte(), 0x23);
    EXPECT_EQ(part->DirtyFlags, 0x73);
    auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 96);
    // The old value packs both bytes as they were before the change, mouse byte first: 0x21 and
    // 0x14 give 0x2114.
    EXPECT_EQ(reports[0].oldInt, 0x2114);
    EXPECT_EQ(reports[0].source, &root);
    // Mode 3 is already stored, so this call reports nothing. The next two do, which makes three
    // reports with the first one.
    part->SetMouseMode(3, nullptr);
    part->SetMouseParentMode(5, nullptr);
    part->SetMouseDragMode(1, nullptr);
    EXPECT_EQ(part->Settings.MouseByte(), 0x53);
    EXPECT_EQ(part->Settings.DragByte(), 0x11);
    EXPECT_EQ(fakes.hub.Named("property").size(), 3u);
}

TEST_F(AnimSettings, JumpPageAndFlagsReport) {
    part->SetMouseJumpPage(-2, nullptr);
    // Repeating the value must stay silent: one report for the jump page and two for the flags
    // make the three expected below.
    part->SetMouseJumpPage(-2, nullptr);
    part->SetAnimFlags(0, 0, 0, 1, nullptr);
    part->SetAnimFlags(1, 0, 1, 0, nullptr);
    EXPECT_EQ(part->Settings.StepAnim(), 0);
    const auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].code, 98);
    EXPECT_EQ(reports[0].oldInt, 0);
    EXPECT_EQ(reports[1].code, 99);
    EXPECT_EQ(reports[1].oldInt, 0);
    // The old value is what the first SetAnimFlags call left behind: flags 0, 0, 0, 1 pack to 1.
    EXPECT_EQ(reports[2].oldInt, 1);
}

// The count is copied into the runs left only while the animation runs. A count of -1 leaves 0
// there, and 5 leaves 5.
TEST_F(AnimSettings, AnimCountUpdatesARunningAnimation) {
    part->SetAnimCount(3);
    EXPECT_EQ(part->Settings.RunsLeft(), 0);
    part->Settings.AnimRunning() = 1;
    part->SetAnimCount(-1);
    EXPECT_EQ(part->Settings.RunsLeft(), 0);
    part->SetAnimCount(5);
    EXPECT_EQ(part->Settings.RunsLeft(), 5);
}

// The same byte 0x31 reads as parent mode 3 on a child but as 1 on the root, which has no parent.
// A zero nibble stays 0 on the root.
TEST_F(AnimSettings, ParentModeOfTheRoot) {
    root.Settings.MouseByte() = 0x31;
    part->Settings.MouseByte() = 0x31;
    EXPECT_EQ(root.GetMouseParentMode(), 1);
    EXPECT_EQ(part->GetMouseParentMode(), 3);
    root.Settings.MouseByte() = 0x01;
    EXPECT_EQ(root.GetMouseParentMode(), 0);
}

// The effective mode is the whole mouse byte, parent nibble included, unless something suppresses
// it. The root loses its parent nibble, so 0x21 becomes 0x01.
TEST_F(AnimSettings, EffectiveMouseMode) {
    part->Settings.MouseByte() = 0x21;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0x21);
    root.Settings.MouseByte() = 0x21;
    EXPECT_EQ(root.GetEffectiveMouseMode(), 0x01);
    // Mode 1 (to the last page) on its last page with a pen tool: nothing to click to.
    part->PageList.resize(2);
    part->Settings.AnimModeCode() = 3;
    part->CurPage = 1;
    fakes.tools.tool = 7;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0);
    fakes.tools.tool = 4;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0x21);
    // With tool 4 it is the focus that decides: the part's own focus suppresses the click, focus
    // on another part does not.
    fakes.sim.focus = part;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0);
    fakes.sim.focus = &root;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0x21);
    // Tool 3 suppresses the mode although the focus is still on the root.
    fakes.tools.tool = 3;
    EXPECT_EQ(part->GetEffectiveMouseMode(), 0);
}

// Without a maximum the wait is exactly the minimum. With one, both ends are allowed results, in
// milliseconds. The draw is random, so the loop checks the range and not particular values.
TEST_F(AnimSettings, RandomStartWait) {
    part->Settings.SetAnimMinWait(500);
    EXPECT_EQ(part->GetRandomAnimWait(), 500);
    part->Settings.SetAnimMaxWait(1500);
    for (int i = 0; i < 50; ++i) {
        const std::int32_t wait = part->GetRandomAnimWait();
        EXPECT_GE(wait, 500);
        EXPECT_LE(wait, 1500);
    }
}

TEST_F(AnimSettings, PageKinds) {
    part->PageList.resize(2);
    part->CurPage = 1;
    // There is no effect list yet, so setting the kind of the current page creates one with an
    // entry per page, filled from the default word. The kind goes in from bit 24 up: 2 on top of
    // 0x40000 gives 0x2040000.
    part->SetPageKind(2);
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0x40000, 0x2040000}));
    EXPECT_EQ(part->GetStoredPageKind(1), 2);
    EXPECT_EQ(part->GetPageKind(1), 2);
    EXPECT_EQ(part->GetPageKind(0), 0);
    fakes.net.connected = true;
    // A network connection hides the kind from GetPageKind, while the stored kind stays as it was.
    EXPECT_EQ(part->GetPageKind(1), 0);
    // Page 5 does not exist, so the write is dropped and the entry for page 1 keeps its 2.
    part->CurPage = 5;
    part->SetPageKind(3);
    EXPECT_EQ(part->GetStoredPageKind(1), 2);
}

// A flag value is cut to a whole number first and then tested against zero: 2 and -1 switch on,
// 0.5 becomes 0 and switches off.
TEST_F(AnimSettings, FlagKeywords) {
    Set("dispanim", 2);
    Set("loopanim", 0.5);
    Set("autozeropage", -1);
    EXPECT_EQ(Get("dispanim"), "1");
    EXPECT_EQ(Get("loopanim"), "0");
    EXPECT_EQ(Get("autozeropage"), "1");
    EXPECT_EQ(fakes.sim.refreshed, (std::vector<TObj*>{part, part}));
    part->PageList.resize(3);
    // A position between two pages. Switching stepping on must bring it to a whole page: 1.6
    // becomes 1 and is not rounded up to 2.
    part->SetPagePos(1.6);
    Set("stepanim", 1);
    EXPECT_EQ(part->PagePos, 1);
    EXPECT_EQ(Get("stepanim"), "1");
    Set("mouseoveranim", 1);
    // The switch is bit 0x10 of the drag byte; the drag mode 4 in the low nibble survives both
    // changes.
    EXPECT_EQ(part->Settings.DragByte(), 0x14);
    EXPECT_EQ(Get("mouseoveranim"), "1");
    Set("mouseoveranim", 0);
    EXPECT_EQ(part->Settings.DragByte(), 0x04);
}

TEST_F(AnimSettings, NumberKeywordsAndTheirConversions) {
    // Three pages make 2 the highest page, which is where a jump page of 10 ends up.
    part->PageList.resize(3);
    struct Case {
        const char* keyword;
        double value;
        const char* read;
    };
    // Out-of-range values are clamped, not refused: animmode to 0..2, the mouse modes to what a
    // nibble holds, the effect parameter to a byte. Effect time is kept in quarter seconds up to
    // 4, so 0.6 becomes two quarters and reads as 0.5. Wait times are kept in milliseconds, so
    // 2.0004 reads as 2.
    const Case cases[] = {
        {"animcount", 4, "4"},
        {"animminwaittime", 1.5, "1.5"},
        {"animmaxwaittime", 2.0004, "2"},
        {"animmode", 1, "1"},
        {"animmode", 7, "2"},
        {"animmode", -3, "0"},
        {"mousemode", 20, "15"},
        {"mouseparentmode", -1, "0"},
        {"mousedragmode", 5.9, "5"},
        {"mousejumppage", -9, "-4"},
        {"mousejumppage", 10, "2"},
        {"animeffecttime", 9, "4"},
        {"animeffecttime", -1, "0"},
        {"animeffecttime", 0.6, "0.5"},
        {"animeffectparam", 300, "255"},
        {"animeffectmode", 3, "3"},
    };
    for (const Case& c : cases) {
        Set(c.keyword, c.value);
        EXPECT_EQ(Get(c.keyword), c.read) << c.keyword << " " << c.value;
    }
    EXPECT_EQ(part->Settings.AnimMinWait(), 1500);
    EXPECT_EQ(part->Settings.Bytes[7], 1);
}

TEST_F(AnimSettings, EffectKeywordsWriteTheDefaultWordWithoutAList) {
    Set("animeffecttime", 9);
    // The time is clamped to 4 seconds, which is 16 quarters or 0x10 in the low byte; the mode 4
    // above it is kept.
    EXPECT_EQ(part->Settings.DefaultEffect(), 0x40010);
    Set("animeffectmode", 2);
    EXPECT_EQ(part->Settings.DefaultEffect(), 0x20010);
    const auto reports = fakes.hub.Named("property");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].code, 97);
    EXPECT_EQ(reports[0].source, &root);
}

TEST_F(AnimSettings, PageTimeKeyword) {
    Set("pagetime", 2);
    EXPECT_FALSE(part->PageTimes);
    EXPECT_EQ(part->Settings.DefaultPageTime(), 2000);
    // This is 1.5 milliseconds and is stored as 2, so page times are rounded, not cut.
    Set("pagetime", 0.0015);
    EXPECT_EQ(part->Settings.DefaultPageTime(), 2);
    part->PageList.resize(3);
    part->Settings.SetDefaultPageTime(1000);
    // Naming an existing page creates the list: the entries are filled with the default 1000, then
    // page 1 gets 2000.
    Set("pagetime", 2, 1);
    EXPECT_EQ(*part->PageTimes, (std::vector<std::int32_t>{1000, 2000, 1000}));
    EXPECT_EQ(Get("pagetime", 1), "2");
    // A page number outside the list reads the default time, here 1 second.
    EXPECT_EQ(Get("pagetime", -5), "1");
    EXPECT_EQ(Get("pagetime", 9), "1");
    // A write to a missing page must not grow the list.
    Set("pagetime", 2, 5);
    EXPECT_EQ(part->PageTimes->size(), 3u);
    // -1 is a special value that reads back as -1, and a normal time can replace it afterwards.
    Set("pagetime", -1, -1);
    EXPECT_EQ(Get("pagetime"), "-1");
    Set("pagetime", 1.5, -1);
    EXPECT_EQ(Get("pagetime"), "1.5");
}

TEST_F(AnimSettings, PerPageEffectKeywords) {
    part->PageList.resize(3);
    part->PageEffects = std::vector<std::int32_t>{0, 0, 0};
    Set("animeffectmode", 2, 1);
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0, 0x20000, 0}));
    // Page -1 changes the parameter in every entry, 7 becoming 0x700, and leaves the mode of page
    // 1 alone.
    Set("animeffectparam", 7, -1);
    EXPECT_EQ(*part->PageEffects, (std::vector<std::int32_t>{0x700, 0x20700, 0x700}));
    EXPECT_EQ(Get("animeffectmode", 1), "2");
    EXPECT_EQ(Get("animeffectparam", 9), "7");
}

// Keeps the kind and text of runtime errors in the order they come; everything else falls to the
// do-nothing base.
class RecordingErrors final : public TValDataServicesNone {
public:
    std::vector<std::pair<std::int32_t, std::string>> reports;
    void ReportRuntimeError(TExecDM*, TObj*, std::int32_t kind, const std::string& text) override {
        reports.emplace_back(kind, text);
    }
};

TEST_F(AnimSettings, UnknownKeywordsAreReported) {
    std::string text = "before";
    EXPECT_FALSE(part->SetSettingByKeyword("xtitle", 1, -1, nullptr));
    EXPECT_FALSE(part->GetSettingByKeyword("nosuch", -1, text));
    // A failed read must leave the caller's text untouched.
    EXPECT_EQ(text, "before");
    RecordingErrors errors;
    SetValDataServices(&errors);
    TObj::ReportUnknownKeyword(*part, true, " Foo ");
    TObj::ReportUnknownKeyword(*part, false, "bar");
    // The service is held by pointer and the recorder is a local, so it has to be taken out before
    // the test returns.
    SetValDataServices(nullptr);
    ASSERT_EQ(errors.reports.size(), 2u);
    // The name goes into the message as given, spaces included, which is why two spaces stand on
    // either side of Foo. Kind 7 is for setting, 8 for reading.
    EXPECT_EQ(errors.reports[0], (std::pair<std::int32_t, std::string>{7, "@Set  Foo  is not found."}));
    EXPECT_EQ(errors.reports[1], (std::pair<std::int32_t, std::string>{8, "@Get bar is not found."}));
}

}  // namespace anim_settings_test
}  // namespace tallisk::test
