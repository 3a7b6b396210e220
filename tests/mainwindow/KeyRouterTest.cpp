// The key routing: which stage gets a key, volume and speed on Ctrl + arrows, Tab cycling, and the
// levels of forwarded keys.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/BoardKeys.h"
#include "common/Globals.h"
#include "mainwindow/KeyRouter.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QtKeys.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

// Tab and Pause are spelled as numbers here; the Qt mapping test below expects the same 0x09 for
// Backtab and 0x13 for Pause.
constexpr std::int32_t kTab = 0x09;
constexpr std::int32_t kPause = 0x13;

// Stands in for the window. Queries are answered from the public fields, which a test sets
// beforehand, and most actions are appended to log as text. The tests look for those exact
// strings, so rewording an entry means changing the tests that search for it.
class FakeKeyHost final : public TKeyHost {
public:
    bool KeysBlocked() override { return blocked; }
    bool ControlHasFocus() override { return false; }
    bool OpenMenuShown() override { return openMenu; }
    TObj* ShownPart() override { return shown; }
    void ToggleFullScreen() override { log.push_back("fullscreen"); }
    void PostCommand(std::uint8_t code) override { log.push_back("command " + std::to_string(code)); }
    void RequestTitleRefresh() override { ++titleRefreshes; }
    // Only the key stored in engineTakes is reported as used. Its default of -1 matches no key
    // code the tests send, so by default the engine declines and the key may travel on to the
    // script stage.
    bool EngineKeyDown(std::int32_t key, std::uint32_t, std::int32_t level, TObj*) override {
        log.push_back("engine down " + std::to_string(key) + " level " + std::to_string(level));
        return key == engineTakes;
    }
    bool EngineKeyUp(std::int32_t key, std::uint32_t, std::int32_t, TObj*) override {
        log.push_back("engine up " + std::to_string(key));
        return false;
    }
    bool EngineKeyPress(std::int32_t character, std::int32_t, TObj*) override {
        log.push_back("engine press " + std::to_string(character));
        return false;
    }
    TObj* FocusPart() override { return focus; }
    // Stores the part that FocusPart returns next, so consecutive Tab presses in one test build on
    // each other. A null part clears the selection and is logged as "none", since it has no Name
    // to read.
    void SelectRunObject(TObj* part) override {
        focus = part;
        log.push_back("select " + (part ? part->Name : std::string("none")));
    }
    void TogglePause() override { log.push_back("pause"); }
    // The key arrives by reference, so a script could change it; this one only records the value
    // it was given.
    void RunKeyDown(TObj*, std::int32_t& key, std::uint32_t) override {
        log.push_back("script down " + std::to_string(key));
    }
    void RunKeyUp(TObj*, std::int32_t& key) override { log.push_back("script up " + std::to_string(key)); }
    void RunKeyPress(TObj*, std::int32_t& character) override {
        log.push_back("script press " + std::to_string(character));
    }
    std::int32_t RunSpeed() override { return runSpeed; }
    void SetRunSpeed(std::int32_t percent) override { runSpeed = percent; }
    void SetMidiVolume(std::int32_t percent) override { midiVolume = percent; }
    bool RecordingArmed() override { return false; }
    void StartArmedRecording() override {}
    void ResetInputState() override {}

    bool blocked = false;
    bool openMenu = false;
    TObj* shown = nullptr;
    TObj* focus = nullptr;
    std::int32_t engineTakes = -1;
    std::int32_t runSpeed = 100;
    // Starts outside the 0 to 100 range of volumes, so an expected volume can only come from a
    // call to SetMidiVolume.
    std::int32_t midiVolume = -1;
    std::int32_t titleRefreshes = 0;
    std::vector<std::string> log;
};

class KeyRouterTest : public ::testing::Test {
protected:
    KeyRouterTest() {
        // These flags are globals that outlive the fixture. Each test starts from a running board
        // with drawing tools on, and the destructor switches both off again for the tests that
        // follow.
        BoardRunning = 1;
        DrawingToolsOn = true;
        RuntimeOnlyBoard = false;
        board_ = test::WindowTestEnv::NewBoard(400, 300);
        // The order of creation matters: the Tab test expects a, b, c to be visited in this
        // sequence.
        for (const char* name : {"a", "b", "c"})
            parts_.push_back(new TObj(board_.get(), name, KindControl, 0));
        host_.shown = board_.get();
    }
    ~KeyRouterTest() override {
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    // Matches a whole entry, not part of one: "engine down 13" would not find "engine down 13
    // level 3".
    bool Logged(const std::string& entry) const {
        return std::find(host_.log.begin(), host_.log.end(), entry) != host_.log.end();
    }

    // Declaration order is construction order. The environment exists before the board and goes
    // after it, and host_ must precede keys_, which is built from it.
    test::WindowTestEnv env_;
    std::unique_ptr<TObj> board_;
    std::vector<TObj*> parts_;
    FakeKeyHost host_;
    TKeyRouter keys_{host_};
};

// The two cells before the key, the key with its modifiers, and the two cells expected afterwards.
struct CtrlArrowCase {
    std::int32_t volume, speed, key;
    std::uint32_t shift;
    std::int32_t wantVolume, wantSpeed;
};

TEST_F(KeyRouterTest, CtrlArrowsStepVolumeAndSpeedWithinTheirLimits) {
    // Ctrl steps by 10 and Ctrl+Shift by 1, clamped at the ends: volume 95 goes up to 100 and 3
    // goes down to 0, speed 495 goes up to 500. At the low end speed moves by 1, so 10 goes down
    // to 9 and 9 up to 10, while 10 goes up to 20.
    const CtrlArrowCase cases[] = {
        {100, 10, VkLeft, KeyCtrl, 100, 9},     {100, 9, VkRight, KeyCtrl, 100, 10},
        {100, 10, VkRight, KeyCtrl, 100, 20},   {95, 100, VkUp, KeyCtrl, 100, 100},
        {3, 100, VkDown, KeyCtrl, 0, 100},      {50, 100, VkUp, KeyCtrl | KeyShift, 51, 100},
        {100, 495, VkRight, KeyCtrl, 100, 500}, {100, 100, VkLeft, KeyCtrl | KeyShift, 100, 99},
    };
    for (const CtrlArrowCase& c : cases) {
        keys_.VolumeCell = c.volume;
        keys_.SpeedCell = c.speed;
        host_.runSpeed = c.speed;
        // A copy is needed because the router takes the key by reference and can set it to 0.
        std::int32_t key = c.key;
        keys_.FormKeyDown(key, c.shift);
        EXPECT_EQ(keys_.VolumeCell, c.wantVolume) << c.volume << " key " << c.key;
        EXPECT_EQ(keys_.SpeedCell, c.wantSpeed) << c.speed << " key " << c.key;
        EXPECT_EQ(host_.runSpeed, c.wantSpeed);
        // Checked for the speed keys too: the first case presses Left, yet the host must have
        // received volume 100 in place of its initial -1.
        EXPECT_EQ(host_.midiVolume, c.wantVolume);
    }
}

// Up is a volume key, but the router passes the speed on as well. The engine runs at 100 while the
// window's cell says 150, and the key press brings the engine to 150.
TEST_F(KeyRouterTest, CtrlUpGivesTheRunEngineTheWindowsSpeedBack) {
    keys_.SpeedCell = 150;
    host_.runSpeed = 100;
    std::int32_t key = VkUp;
    keys_.FormKeyDown(key, KeyCtrl);
    EXPECT_EQ(host_.runSpeed, 150);
    EXPECT_GT(host_.titleRefreshes, 0);
}

TEST_F(KeyRouterTest, CtrlArrowsLeaveASelectedPartAndSwitchedOffCellsAlone) {
    host_.focus = parts_[0];
    std::int32_t key = VkUp;
    keys_.FormKeyDown(key, KeyCtrl);
    EXPECT_EQ(keys_.VolumeCell, 100);

    host_.focus = nullptr;
    // A cell at -1 is switched off. The router must test for that before stepping, or the
    // arithmetic would turn -1 into an ordinary value and push it to the engine.
    keys_.VolumeCell = -1;
    keys_.SpeedCell = -1;
    key = VkRight;
    keys_.FormKeyDown(key, KeyCtrl);
    EXPECT_EQ(keys_.VolumeCell, -1);
    EXPECT_EQ(keys_.SpeedCell, -1);
    EXPECT_EQ(host_.runSpeed, 100);
}

TEST_F(KeyRouterTest, AKeyTheEngineUsesReachesNoScript) {
    host_.engineTakes = 'A';
    std::int32_t key = 'A';
    keys_.FormKeyDown(key, 0);
    // A used key is set to 0, which is how the router marks it as consumed.
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(Logged("script down 65"));

    key = 'B';
    keys_.FormKeyDown(key, 0);
    EXPECT_TRUE(Logged("script down 66"));
}

TEST_F(KeyRouterTest, ForwardedKeysNeverMakeScriptEventsOrFullScreenButPauseWorks) {
    std::int32_t key = VkReturn;
    keys_.ForwardKeyDown(key, false, KeyAlt);
    EXPECT_FALSE(Logged("fullscreen"));
    EXPECT_TRUE(Logged("engine down 13 level 3"));
    EXPECT_FALSE(Logged("script down 13"));

    key = kPause;
    keys_.ForwardKeyDown(key, true, 0);
    EXPECT_TRUE(Logged("pause"));
    EXPECT_EQ(key, 0);

    std::int32_t character = 'x';
    keys_.ForwardKeyPress(character, false);
    EXPECT_FALSE(Logged("script press 120"));
    EXPECT_TRUE(Logged("engine press 120"));

    // The same Alt+Enter typed directly does switch full screen, which shows that the forwarding
    // path made the difference above. It has to come last, because the log is never cleared within
    // a test.
    key = VkReturn;
    keys_.FormKeyDown(key, KeyAlt);
    EXPECT_TRUE(Logged("fullscreen"));
}

TEST_F(KeyRouterTest, WithoutDrawingToolsTheEngineGetsNoKeys) {
    DrawingToolsOn = false;
    std::int32_t key = 'C';
    keys_.FormKeyDown(key, 0);
    EXPECT_FALSE(Logged("engine down 67 level 0"));
    EXPECT_TRUE(Logged("script down 67"));
}

// Key down, key up and typed character are each sent once. An empty log means that neither engine
// nor script nor any command was reached.
TEST_F(KeyRouterTest, KeysWhileCommandsBlockThemAreDropped) {
    host_.blocked = true;
    std::int32_t key = 'A';
    keys_.FormKeyDown(key, 0);
    keys_.FormKeyUp(key, 0);
    std::int32_t character = 'a';
    keys_.FormKeyPress(character);
    EXPECT_TRUE(host_.log.empty());
}

// Selection moves on key up. Without a focus part Tab picks a, then b; from c it clears the
// selection instead of wrapping to a. Shift+Tab runs the other way, from none to c and then to b.
TEST_F(KeyRouterTest, TabSelectsTheNextSiblingAndNothingAfterTheLast) {
    std::int32_t key = kTab;
    keys_.FormKeyUp(key, 0);
    EXPECT_EQ(host_.focus, parts_[0]);
    // The key is set afresh before each call, since the previous call may have changed it.
    key = kTab;
    keys_.FormKeyUp(key, 0);
    EXPECT_EQ(host_.focus, parts_[1]);
    host_.focus = parts_[2];
    key = kTab;
    keys_.FormKeyUp(key, 0);
    EXPECT_EQ(host_.focus, nullptr);
    key = kTab;
    keys_.FormKeyUp(key, KeyShift);
    EXPECT_EQ(host_.focus, parts_[2]) << "Shift + Tab without a focus part selects the last";
    key = kTab;
    keys_.FormKeyUp(key, KeyShift);
    EXPECT_EQ(host_.focus, parts_[1]);
}

TEST_F(KeyRouterTest, F1OnTheOpenMenuAsksForHelp) {
    host_.openMenu = true;
    DrawingToolsOn = false;
    std::int32_t key = VkF1;
    keys_.FormKeyDown(key, 0);
    EXPECT_TRUE(Logged("command 21"));
    std::int32_t character = 'a';
    keys_.FormKeyPress(character);
    EXPECT_FALSE(Logged("script press 97")) << "typed characters are off on the open menu";
}

struct QtKeyCase {
    int qt;
    bool keypad;
    std::int32_t vk;
};

// The keypad flag separates keys that Qt gives one code: 3 is 0x33 on the main row and 0x63 on the
// keypad. Backtab, which Qt reports for Shift+Tab, maps to plain Tab, so the router tells the
// direction from the shift state. A key without a mapping, such as VolumeUp, gives 0.
TEST(QtKeys, KeysMapToTheBoardsKeyCodes) {
    const QtKeyCase cases[] = {
        {Qt::Key_A, false, 0x41},          {Qt::Key_Z, false, 0x5A},       {Qt::Key_3, false, 0x33},
        {Qt::Key_3, true, 0x63},           {Qt::Key_F1, false, VkF1},      {Qt::Key_F11, false, VkF11},
        {Qt::Key_Left, false, VkLeft},     {Qt::Key_Down, false, VkDown},  {Qt::Key_Return, false, VkReturn},
        {Qt::Key_Enter, true, VkReturn},   {Qt::Key_Backtab, false, 0x09}, {Qt::Key_Delete, false, VkDelete},
        {Qt::Key_Insert, false, VkInsert}, {Qt::Key_Pause, false, 0x13},   {Qt::Key_Backspace, false, VkBack},
        {Qt::Key_VolumeUp, false, 0},
    };
    for (const QtKeyCase& c : cases) EXPECT_EQ(VirtualKeyOf(c.qt, c.keypad), c.vk) << c.qt;
}

// A script hears the key that typed a character: digits for the shifted digits, the symbol keys
// by the character on the key.
TEST(QtKeys, ShiftedDigitsAndSymbolsReachScriptsByTheirKeysName) {
    struct Case {
        int qt;
        const char* name;
    };
    // The pairs follow a Japanese keyboard, where Shift+2 types a double quote, Shift+7 an
    // apostrophe, and plus shares the semicolon key. Both characters of a key must therefore yield
    // one name.
    const Case cases[] = {
        {Qt::Key_Exclam, "1"},     {Qt::Key_QuoteDbl, "2"},    {Qt::Key_ParenRight, "9"},
        {Qt::Key_Apostrophe, "7"}, {Qt::Key_Semicolon, ";"},   {Qt::Key_Plus, ";"},
        {Qt::Key_Colon, ":"},      {Qt::Key_Asterisk, ":"},    {Qt::Key_At, "@"},
        {Qt::Key_QuoteLeft, "@"},  {Qt::Key_BracketLeft, "["}, {Qt::Key_BracketRight, "]"},
        {Qt::Key_Backslash, "\\"}, {Qt::Key_AsciiCircum, "^"}, {Qt::Key_Equal, "-"},
        {Qt::Key_Minus, "-"},      {Qt::Key_Less, ","},        {Qt::Key_Question, "/"},
    };
    for (const Case& c : cases) {
        const std::int32_t vk = VirtualKeyOf(c.qt, false);
        EXPECT_NE(vk, 0) << c.name;
        EXPECT_EQ(TSimMainF::KeyName(vk), c.name) << c.qt;
    }
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Asterisk, true), 0x6A) << "the keypad's own key stays MULTIPLY";
}

// Ctrl+S carries no text here, so its character is derived from the key: S is the 19th letter,
// giving 19. Escape likewise gives 27 without text, F5 gives 0, and the kana, which has no key
// code, is read from the text alone.
TEST(QtKeys, CtrlLettersTypeControlCharacters) {
    const QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(TypedCharacterOf(ctrlS), 19);
    EXPECT_EQ(KeyShiftOf(ctrlS), KeyCtrl);
    const QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(TypedCharacterOf(a), 'a');
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(TypedCharacterOf(escape), 27);
    const QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(TypedCharacterOf(f5), 0);
    const QKeyEvent kana(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("あ"));
    EXPECT_EQ(TypedCharacterOf(kana), 0x3042);
}

// A key with Alt types nothing, Enter, Escape, Tab and BackSpace included: Alt+Enter switches full
// screen and must not break the line of the text being typed.
TEST(QtKeys, KeysWithAltTypeNothing) {
    const struct {
        int key;
        const char* text;
    } cases[] = {{Qt::Key_Return, "\r"}, {Qt::Key_Enter, "\r"},     {Qt::Key_Escape, "\x1b"},
                 {Qt::Key_Tab, "\t"},    {Qt::Key_Backspace, "\b"}, {Qt::Key_A, "a"}};
    for (const auto& c : cases) {
        // The event carries its text even with Alt, so the 0 must come from the modifier and not
        // from missing text. The plain event with the same key and text is the counter-check.
        const QKeyEvent alt(QEvent::KeyPress, c.key, Qt::AltModifier, QString::fromUtf8(c.text));
        EXPECT_EQ(TypedCharacterOf(alt), 0) << c.key;
        const QKeyEvent plain(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromUtf8(c.text));
        EXPECT_NE(TypedCharacterOf(plain), 0) << c.key;
    }
}

// A character beyond the first 65536 comes from the window system as two halves; it is typed whole,
// and a lone half types nothing.
TEST(QtKeys, ACharacterOfTwoHalvesIsTypedWhole) {
    // The first text is the pair 0xD842, 0xDFB7: 0x10000 + 0x42 * 0x400 + 0x3B7 = 0x20BB7. Each
    // half is then sent alone and must give 0. The last case, 0xFF71, is a single unit above the
    // range of halves, so a bare "0xD800 or more" test would wrongly drop it.
    const struct {
        QString text;
        std::int32_t typed;
    } cases[] = {
        {QString::fromUtf8("𠮷"), 0x20BB7}, {QString::fromUtf8("😀"), 0x1F600}, {QString(QChar(0xD842)), 0},
        {QString(QChar(0xDFB7)), 0},        {QString::fromUtf8("ｱ"), 0xFF71},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, c.text);
        EXPECT_EQ(TypedCharacterOf(event), c.typed) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tallisk
