/*
 * Gives access to the five services that script commands call, one per owning area. A getter and
 * its setter meet in the slot that SlotOf picks by interface type, so the setter's change reaches
 * later getter calls. The setters store the bare pointer, so an installed object must outlive its
 * use.
 */
#include "machine/RunCommandServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

TCommandMainWindow& CommandMainWindow() { return SlotOf<TCommandMainWindow>().Get(); }
TCommandRunEngine& CommandRunEngine() { return SlotOf<TCommandRunEngine>().Get(); }
TCommandInfoWindow& CommandInfoWindow() { return SlotOf<TCommandInfoWindow>().Get(); }
TCommandTables& CommandTables() { return SlotOf<TCommandTables>().Get(); }
TCommandRecording& CommandRecording() { return SlotOf<TCommandRecording>().Get(); }

void SetCommandMainWindow(TCommandMainWindow* s) { SlotOf<TCommandMainWindow>().installed = s; }
void SetCommandRunEngine(TCommandRunEngine* s) { SlotOf<TCommandRunEngine>().installed = s; }
void SetCommandInfoWindow(TCommandInfoWindow* s) { SlotOf<TCommandInfoWindow>().installed = s; }
void SetCommandTables(TCommandTables* s) { SlotOf<TCommandTables>().installed = s; }
void SetCommandRecording(TCommandRecording* s) { SlotOf<TCommandRecording>().installed = s; }

}  // namespace tallisk
