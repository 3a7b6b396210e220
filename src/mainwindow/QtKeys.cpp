#include "mainwindow/QtKeys.h"

#include <QKeyEvent>

#include "board/BoardKeys.h"

namespace tallisk {

namespace {

struct KeyCode {
    int qt;
    std::int32_t vk;
};

constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},      {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14},   {Qt::Key_Escape, 0x1B},  {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},   {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},     {Qt::Key_Delete, 0x2E},  {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91},
};

// Qt names the character a key typed, the board the key itself: each character goes to the key of
// the Japanese keyboard that types it, shifted or not, so that a script hears "1" for "!" and "@"
// for "@" (the board's name of a symbol key is its code without the top bit).
constexpr KeyCode kSymbols[] = {
    {Qt::Key_Exclam, 0x31},      {Qt::Key_QuoteDbl, 0x32},     {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},      {Qt::Key_Percent, 0x35},      {Qt::Key_Ampersand, 0x36},
    {Qt::Key_Apostrophe, 0x37},  {Qt::Key_ParenLeft, 0x38},    {Qt::Key_ParenRight, 0x39},
    {Qt::Key_Colon, 0xBA},       {Qt::Key_Asterisk, 0xBA},     {Qt::Key_Semicolon, 0xBB},
    {Qt::Key_Plus, 0xBB},        {Qt::Key_Comma, 0xBC},        {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},       {Qt::Key_Equal, 0xBD},        {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},     {Qt::Key_Slash, 0xBF},        {Qt::Key_Question, 0xBF},
    {Qt::Key_At, 0xC0},          {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},   {Qt::Key_Backslash, 0xDC},    {Qt::Key_yen, 0xDC},
    {Qt::Key_Bar, 0xDC},         {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_AsciiCircum, 0xDE}, {Qt::Key_AsciiTilde, 0xDE},   {Qt::Key_Underscore, 0xE2},
};

// Keypad keys that have codes of their own.
constexpr KeyCode kKeypad[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F},
};

}  // namespace

std::int32_t VirtualKeyOf(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 0x60 : 0x30) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VkF1 + (qtKey - Qt::Key_F1);
    if (keypad)
        for (const KeyCode& k : kKeypad)
            if (k.qt == qtKey) return k.vk;
    for (const KeyCode& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    for (const KeyCode& k : kSymbols)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

std::int32_t TypedCharacterOf(const QKeyEvent& event) {
    const int key = event.key();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool alt = event.modifiers() & Qt::AltModifier;
    // A key with Alt is a command of the window (Alt+Enter: full screen), not typing.
    if (alt && !ctrl) return 0;
    if (ctrl && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) return 1 + (key - Qt::Key_A);
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    if (ctrl || alt) return 0;
    const QString text = event.text();
    if (text.isEmpty()) return 0;
    // A character beyond the first 65536 (such as 𠮷) comes as two halves: the whole of it goes on.
    const char32_t c = text.at(0).isHighSurrogate() && text.size() >= 2 && text.at(1).isLowSurrogate()
                           ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                           : text.at(0).unicode();
    if (QChar::isSurrogate(c)) return 0;
    return c >= 32 && c != 127 ? static_cast<std::int32_t>(c) : 0;
}

std::uint32_t KeyShiftOf(const QKeyEvent& event) {
    std::uint32_t shift = 0;
    if (event.modifiers() & Qt::ShiftModifier) shift |= KeyShift;
    if (event.modifiers() & Qt::AltModifier) shift |= KeyAlt;
    if (event.modifiers() & Qt::ControlModifier) shift |= KeyCtrl;
    return shift;
}

}  // namespace tallisk
