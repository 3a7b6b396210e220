#pragma once
// The value parts (variables shown and edited on the board) meet the board tools and the pointer
// handling through these two interfaces.
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// Owner: the board tools.  What making value and function parts asks of the drawing engine.
class TValuePartBoardNone;
class TValuePartBoard {
public:
    using None = TValuePartBoardNone;
    virtual ~TValuePartBoard() = default;
    // The part becomes a figure (a one-arrow wire framed with the current pen) that keeps its old
    // look as a locked child; returns the part.
    virtual TObj& ValuePartToPenFigure(TObj& part) = 0;
    // The board setting "計算作成時にｺﾈｸﾀ追加": value parts get a connector.
    virtual bool AddConnectorInTable() = 0;
};

// Without a board engine the part stays as it is and no connector is made.
class TValuePartBoardNone : public TValuePartBoard {
public:
    TObj& ValuePartToPenFigure(TObj& part) override { return part; }
    bool AddConnectorInTable() override { return false; }
};

// Owner: the value parts.  What the pointer handling asks when a part leaves its parent.
class TValuePartsNone;
class TValueParts {
public:
    using None = TValuePartsNone;
    virtual ~TValueParts() = default;
    // `moved` is a copy of `source` placed under source's grandparent: a value part showing its
    // old parent's variables is made to name them from its new place.
    virtual void RetargetValuePart(TObj& moved, TObj& source) = 0;
};

class TValuePartsNone : public TValueParts {
public:
    void RetargetValuePart(TObj&, TObj&) override {}
};

inline TValuePartBoard& ValuePartBoard() { return platform::SlotOf<TValuePartBoard>().Get(); }
inline TValueParts& ValueParts() { return platform::SlotOf<TValueParts>().Get(); }

}  // namespace tallisk
