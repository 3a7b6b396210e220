#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "parts/Connector.h"

namespace tallisk {

class TObj;
class TValData;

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

// The machine's side of links: the refreshes when links are made and cut, pushes of a part's
// property and the dragging of pinned parts.  The program's start-up installs one.
class TConnectorFlow final : public TConnectorFlowHooks {
public:
    void PushPartProperty(TConnector& target, TObj& part, std::int32_t code) override;
    void RefreshAfterLink(TConnector& connector) override;
    void RefreshAfterUnlink(TConnector& connector, TValData* before, TConnector& removed) override;
    void MoveLinkedPorts(TConnector& connector, TObj* source) override;
};

// The text a number takes in cells and data lines: it reads back as the same number.
std::string ConnectorNumberText(double value);

}  // namespace tallisk
