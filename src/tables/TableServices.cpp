#include "tables/TableServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

TTableServices& TableServices() { return platform::SlotOf<TTableServices>().Get(); }
void SetTableServices(TTableServices* services) { platform::SlotOf<TTableServices>().installed = services; }

}  // namespace tallisk
