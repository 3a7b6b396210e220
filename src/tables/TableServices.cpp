/*
 * Gives table parts one service slot per interface to reach the other folders through;
 * SetTableServices writes its slot's installed pointer directly.
 */
#include "tables/TableServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

TTableServices& TableServices() { return platform::SlotOf<TTableServices>().Get(); }
void SetTableServices(TTableServices* services) { platform::SlotOf<TTableServices>().installed = services; }
TTableWindowServices& TableWindowServices() { return platform::SlotOf<TTableWindowServices>().Get(); }
TTableBoardServices& TableBoardServices() { return platform::SlotOf<TTableBoardServices>().Get(); }

}  // namespace tallisk
