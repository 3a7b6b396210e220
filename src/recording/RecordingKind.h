#pragma once
// The recording parts (kind 6) as one of the program's part kinds.
#include "platform/ServiceSlot.h"

namespace tallisk {

// Registers the recorder as the kind data of recording parts and as the keeper of their record
// text's warnings.
void RegisterRecordingKind();
void UnregisterRecordingKind();

// Start-up: registers the kind and installs what the run engine and the script machine ask of
// recording parts (stopping them, their record text, whether they play).
void InstallRecordingKind(platform::ServiceInstallations& services);

}  // namespace tallisk
