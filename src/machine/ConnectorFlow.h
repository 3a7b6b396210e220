#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/ExecServices.h"
#include "parts/Connector.h"

namespace tallisk {

class TObj;
class TValData;

// What the value flow through connectors asks of the folders above the machine: the table
// parts, the recording parts and the run engine.  Each does nothing by default (no table is
// changed, no recorder plays, nothing is pressed); the owning folders register their
// implementation at start-up (SetConnectorFlowPeers; null restores the default).
class TConnectorFlowPeers {
public:
    virtual ~TConnectorFlowPeers() = default;
    // The table's cells become the texts, one column, and the change is notified.
    virtual void SetTableCells(TObj& /*table*/, const std::vector<std::string>& /*texts*/, TObj* /*source*/) {
    }
    // A cell fed through connectors changed: the table solves the change back into its sources.
    virtual void ReadTableConnectorInputs(TObj& /*table*/) {}
    // True while the recording part's recorder plays.
    virtual bool RecorderPlaying(TObj& /*part*/) { return false; }
    // Clicks the part in run mode through the current pointer contact, the contact's current
    // part cleared around the click; nothing when there is no contact.
    virtual void PressThroughContact(TObj& /*part*/) {}
};
TConnectorFlowPeers& ConnectorFlowPeers();
void SetConnectorFlowPeers(TConnectorFlowPeers* peers);

// Three lookups per source connector that a table uses to solve an edited cell back into the
// variables feeding it: the source part's variables "w" and "in", and the table that the source
// part's "in" connector feeds.
struct TSourceTriple {
    TValData* W = nullptr;
    TValData* In = nullptr;
    TObj* Table = nullptr;
};

// The source connectors that feed `connector`: linked to its owner's connectors that lead to
// `target` (or, `byVariable`, that are bound to the connector's variable) and bound to a variable
// assigned in its own part.  Empty as soon as one such variable is named "in".
std::vector<TConnector*> CollectSources(TConnector& connector, TObj* target, bool byVariable);
double SumSources(const std::vector<TConnector*>& sources);
std::vector<TSourceTriple> BuildSourceTriples(const std::vector<TConnector*>& sources);
// Carries a changed variable's value into the connector and on.
void PushValue(TConnector& connector, const TValData& value, std::vector<TConnector*>& visited);
// Carries property `code` of `part` into the connector and on (100 carries 0).
void PushPartProperty(TConnector& connector, TObj& part, std::int32_t code,
                      std::vector<TConnector*>& visited);

// The machine's side of connectors: the value flow asked for by variables, parts and links, the
// dragging of pinned parts and the drawing of connectors.
class TConnectorFlow final : public TMachineConnectorFlow, public TConnectorFlowHooks {
public:
    void PushValue(TValData& value, TConnector& linked, std::vector<TConnector*>& visited) override;
    TObj* FindValuePartUnder(TConnector& connector, TObj& part) override;
    void PassChange(TConnector& linked, TObj& origin, std::int32_t event,
                    std::vector<TConnector*>& visited) override;
    void MoveLinkedPorts(TConnector& connector, TObj& part) override;
    IntRect DrawConnector(TConnector& connector, TImg& image, const TObjMatrix& transform,
                          double viewScale) override;

    void PushPartProperty(TConnector& target, TObj& part, std::int32_t code) override;
    void RefreshAfterLink(TConnector& connector) override;
    void RefreshAfterUnlink(TConnector& connector, TValData* before, TConnector& removed) override;
    void MoveLinkedPorts(TConnector& connector, TObj* source) override;
};

// Installs one TConnectorFlow as the machine's connector flow and as the links' flow hooks;
// RemoveConnectorFlow restores the do-nothing defaults.
void InstallConnectorFlow();
void RemoveConnectorFlow();

// The text a number takes in cells and data lines: it reads back as the same number.
std::string ConnectorNumberText(double value);

}  // namespace tallisk
