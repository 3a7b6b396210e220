#pragma once
// What the run-mode keys ask of the folders above the run engine, one interface per owner.  Each
// does nothing and answers "none" until the program's start-up installs its owner's
// implementation (platform::SlotOf<T>().installed).
#include <cstdint>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// Owner: the board tools.
class TRunKeyBoard {
public:
    virtual ~TRunKeyBoard() = default;
    // "ｴﾝﾀｰや矢印ｷｰで次ﾍﾟｰｼﾞ": Enter, the arrows and the page keys turn pages.
    virtual bool KeyPagingEnabled() { return true; }
    // The board view's zoom items: 1:1, one step in and one step out around the pointer.
    enum ZoomItem : std::int32_t { Zoom100 = 0, ZoomIn = 1, ZoomOut = 2 };
    virtual void ZoomMenu(ZoomItem /*item*/) {}
    // A typed character goes into the focus text part, or into a new text part on `part`.
    virtual void KeyCharToTextPart(TObj& /*part*/, std::int32_t /*character*/) {}
};

// Owner: the table parts, which make a table of a text part.
class TRunTextToTable {
public:
    virtual ~TRunTextToTable() = default;
    // A text part of several lines becomes a table part; one line becomes a value part.
    virtual void TextPartToTable(TObj& /*part*/) {}
};

inline TRunKeyBoard& RunKeyBoard() { return platform::SlotOf<TRunKeyBoard>().Get(); }
inline TRunTextToTable& RunTextToTable() { return platform::SlotOf<TRunTextToTable>().Get(); }

}  // namespace tallisk
