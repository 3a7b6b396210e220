/*
 * Gives the board commands one access point per service: a getter returns the interface held in
 * the slot of its type, and the matching setter replaces that slot's installed pointer. The
 * interface type alone selects the slot, so installing one service leaves the others as they are.
 * A setter affects later getter calls; a reference fetched earlier still names the previous
 * object.
 */
#include "machine/BoardCommandServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

TDrawStampService& DrawStampService() { return SlotOf<TDrawStampService>().Get(); }
TScriptPenLayer& ScriptPenLayer() { return SlotOf<TScriptPenLayer>().Get(); }
TToolButtonBar& ToolButtonBar() { return SlotOf<TToolButtonBar>().Get(); }
TToolButtonDialog& ToolButtonDialog() { return SlotOf<TToolButtonDialog>().Get(); }
TMainWindowCommands& MainWindowCommands() { return SlotOf<TMainWindowCommands>().Get(); }
TScriptHttp& ScriptHttp() { return SlotOf<TScriptHttp>().Get(); }

void SetDrawStampService(TDrawStampService* service) { SlotOf<TDrawStampService>().installed = service; }
void SetScriptPenLayer(TScriptPenLayer* service) { SlotOf<TScriptPenLayer>().installed = service; }
void SetToolButtonBar(TToolButtonBar* service) { SlotOf<TToolButtonBar>().installed = service; }
void SetToolButtonDialog(TToolButtonDialog* service) { SlotOf<TToolButtonDialog>().installed = service; }
void SetMainWindowCommands(TMainWindowCommands* service) {
    SlotOf<TMainWindowCommands>().installed = service;
}
void SetScriptHttp(TScriptHttp* service) { SlotOf<TScriptHttp>().installed = service; }

}  // namespace tallisk
