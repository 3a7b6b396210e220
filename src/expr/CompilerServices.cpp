/*
 * Gives the compiler its access to the run engine, the main window and the part kinds through one
 * service slot per interface. The getters return what the slot's Get() yields, and the setters
 * store a bare pointer without deleting the one it replaces.
 */
#include "expr/CompilerServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {

using platform::SlotOf;

TCompilerRunEngine& CompilerRunEngine() { return SlotOf<TCompilerRunEngine>().Get(); }
TCompilerMainWindow& CompilerMainWindow() { return SlotOf<TCompilerMainWindow>().Get(); }
TCompilerKinds& CompilerKinds() { return SlotOf<TCompilerKinds>().Get(); }

void SetCompilerRunEngine(TCompilerRunEngine* services) { SlotOf<TCompilerRunEngine>().installed = services; }
void SetCompilerMainWindow(TCompilerMainWindow* services) {
    SlotOf<TCompilerMainWindow>().installed = services;
}
void SetCompilerKinds(TCompilerKinds* services) { SlotOf<TCompilerKinds>().installed = services; }

}  // namespace tallisk
