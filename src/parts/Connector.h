#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TVFile;
class TValData;
class TConnector;
class TSerialIdTable;

// Kinds of connectors.  Connecting: kind % 5 == 0; deforming: 1 and 3; fixing: 2 and 4.
enum ConnectorKind : std::uint8_t {
    ConnectAuto = 0,
    Deform = 1,
    FixInput = 2,
    DeformRotate = 3,
    FixOutput = 4,
    ConnectFixed = 5,
};

// The connector editor's label of a kind ("接続用ｺﾈｸﾀ（自動）" ...); empty for other values.
const char* ConnectorKindLabel(std::uint8_t kind);

class TConnectorFlowHooksNone;
// Owner: the script machine.  What links and part moves ask of its value flow and connector
// geometry.  The program's start-up installs the machine's implementation (SetConnectorFlowHooks;
// null restores the quiet answer, which does nothing).
class TConnectorFlowHooks {
public:
    using None = TConnectorFlowHooksNone;
    virtual ~TConnectorFlowHooks() = default;
    // Pushes property `code` of `part` into `target` (100 carries the constant 0).
    virtual void PushPartProperty(TConnector& /*target*/, TObj& /*part*/, std::int32_t /*code*/) = 0;
    // After a link was made: brings the values on the connector's side up to date.
    virtual void RefreshAfterLink(TConnector& /*connector*/) = 0;
    // After a link was cut: recomputes what the connector receives, given the driving variable
    // it had before and the connector that was cut away.
    virtual void RefreshAfterUnlink(TConnector& /*connector*/, TValData* /*before*/,
                                    TConnector& /*removed*/) = 0;
    // After the connector moved with its part: drags the parts pinned to it along.
    virtual void MoveLinkedPorts(TConnector& /*connector*/, TObj* /*source*/) = 0;
};

// TConnectorFlowHooks's quiet answer: does nothing and answers "none".
class TConnectorFlowHooksNone : public TConnectorFlowHooks {
public:
    void PushPartProperty(TConnector& /*target*/, TObj& /*part*/, std::int32_t /*code*/) override {}
    void RefreshAfterLink(TConnector& /*connector*/) override {}
    void RefreshAfterUnlink(TConnector& /*connector*/, TValData* /*before*/,
                            TConnector& /*removed*/) override {}
    void MoveLinkedPorts(TConnector& /*connector*/, TObj* /*source*/) override {}
};
TConnectorFlowHooks& ConnectorFlowHooks();
void SetConnectorFlowHooks(TConnectorFlowHooks* hooks);

// A port of a part: a small circle in the part's own frame, optionally bound to one of the
// part's own variables, linked to connectors of sibling parts.  Links are symmetric: each link is
// listed on both of its connectors.  The part owns its connectors; a connector owns its link list
// but not the connectors in it.
class TConnector {
public:
    // The stored record before the link ids.
    static constexpr int RecordSize = 48;

    // Unbound, unlinked, kind 0, no owner; the creator sets position, radius and id.
    TConnector();
    // Position, radius, kind, owner and board position of `source`; unbound, unlinked.  The part
    // copy then gives it its new owner, binds it by name and rebuilds the links.
    explicit TConnector(const TConnector& source);
    // Frees the link list only: the owner unlinks its connectors before destroying them.
    ~TConnector();
    TConnector& operator=(const TConnector&) = delete;

    double RelX = 0;
    double RelY = 0;
    std::int32_t Radius = 0;
    std::uint8_t Kind = ConnectAuto;
    bool PushBusy = false;
    bool DragBusy = false;
    TObj* Owner = nullptr;
    double AbsX = 0;
    double AbsY = 0;
    std::int32_t VarIndex = -1;
    // In the order the links were made; empty when there is none.
    std::vector<TConnector*> Links;
    std::int32_t SerialId = 0;

    bool IsConnecting() const { return Kind % 5 == 0; }
    bool IsDeforming() const { return Kind == Deform || Kind == DeformRotate; }
    bool IsFixing() const { return Kind == FixInput || Kind == FixOutput; }
    bool IsLinkedTo(const TConnector* other) const;
    // Position in the owner's connector list; -1 when the owner does not hold it.
    int IndexInOwner() const;

    // Writes the record and the link ids; returns the number of links.
    std::int32_t SaveToVFile(TVFile& file) const;
    // Reads a record into a connector whose owner is set.  Link ids resolve through `ids`
    // (placeholders for ids not met yet) or, without a table, among the connectors on the
    // owner's page.  False when the record is cut short or its link count is impossible.
    bool LoadFromVFile(TVFile& file, TSerialIdTable* ids);
    // The connector with this id on the current page of the owner's parent, the owner's excluded.
    TConnector* FindOnPageById(std::int32_t id) const;

    // Board position (the parent's frame, y downward) from the position in the owner's frame.
    void UpdateAbsolutePosition();

    // The bound entry's name; empty when unbound or the index is beyond the variable list.
    std::string GetVariableName() const;
    // Binds to the owner's own variable of that name (ASCII case ignored); unbinds without one.
    void BindVariableByName(const std::string& name);
    // Rebinds to entry `index` (-1 unbinds), keeping the variables' first-connector index.
    std::int32_t SetVariableIndex(std::int32_t index);
    // The bound variable when the entry is an own variable; null otherwise.
    TValData* BoundVariable() const;

    // Links both ways (once however often asked), reporting both owners to the change hub, and
    // brings the values on both sides up to date.
    void LinkTo(TConnector& other, TObj* source);
    // Cuts the link at `position` on both sides and recomputes what each side now receives.
    void UnlinkAt(int position, TObj* source);
    void UnlinkAll(TObj* source);
    // The first variable assigned or solved in its part that is reached over links from here.
    TValData* FindSourceVariable(std::vector<TConnector*>& visited);

    // The part that receives values arriving here while unbound: searched from `part` (normally
    // the owner) down through the parts under the connector, topmost and deepest first.
    TObj* FindTargetPart(TObj& part);
    // FindTargetPart without the press-mode rule and without the owner counting as hit by its
    // centre: whether the connector lies over `part` for its property changes.
    TObj* FindOverPart(TObj& part);
    // Links the connector to the best overlapping connector of a sibling part below it and cuts
    // links that no longer overlap.
    void RelinkAfterMove(TObj* source);
};

}  // namespace tallisk
