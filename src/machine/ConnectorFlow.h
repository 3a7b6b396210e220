#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Connector.h"
#include "machine/ExecServices.h"

namespace tallisk {

class TObj;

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
