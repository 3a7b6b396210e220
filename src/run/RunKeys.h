#pragma once
// What the run-mode keys ask of the folders above the run engine, one interface per owner.  The
// program's start-up installs each owner's implementation (platform::SlotOf<T>().installed).
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

class TRunKeyBoardNone;
// Owner: the board tools.
class TRunKeyBoard {
public:
    using None = TRunKeyBoardNone;
    virtual ~TRunKeyBoard() = default;
    // "ｴﾝﾀｰや矢印ｷｰで次ﾍﾟｰｼﾞ": Enter, the arrows and the page keys turn pages.
    virtual bool KeyPagingEnabled() = 0;
    // The board view's zoom items: 1:1, one step in and one step out around the pointer.
    enum ZoomItem : std::int32_t { Zoom100 = 0, ZoomIn = 1, ZoomOut = 2 };
    virtual void ZoomMenu(ZoomItem /*item*/) = 0;
    // A typed character goes into the focus text part, or into a new text part on `part`.
    virtual void KeyCharToTextPart(TObj& /*part*/, std::int32_t /*character*/) = 0;
};

// TRunKeyBoard's quiet answer: does nothing and answers "none".
class TRunKeyBoardNone : public TRunKeyBoard {
public:
    bool KeyPagingEnabled() override { return true; }
    void ZoomMenu(ZoomItem /*item*/) override {}
    void KeyCharToTextPart(TObj& /*part*/, std::int32_t /*character*/) override {}
};

class TRunTextToTableNone;
// Owner: the table parts, which make a table of a text part.
class TRunTextToTable {
public:
    using None = TRunTextToTableNone;
    virtual ~TRunTextToTable() = default;
    // A text part of several lines becomes a table part; one line becomes a value part.
    virtual void TextPartToTable(TObj& /*part*/) = 0;
};

// TRunTextToTable's quiet answer: does nothing and answers "none".
class TRunTextToTableNone : public TRunTextToTable {
public:
    void TextPartToTable(TObj& /*part*/) override {}
};

inline TRunKeyBoard& RunKeyBoard() { return platform::SlotOf<TRunKeyBoard>().Get(); }
inline TRunTextToTable& RunTextToTable() { return platform::SlotOf<TRunTextToTable>().Get(); }

}  // namespace tallisk
