#pragma once
// What execution parts ask of the folders above them, one interface per owner.  Each does
// nothing by default and answers "none"; the program's start-up installs the implementation of
// each built owner (platform::SlotOf<T>().installed through its ordered service list).
#include <cstdint>
#include <optional>
#include <string>

#include "container/FileExec.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TExeObjData;

// Owner: the run engine and the block cache.
class TExeRunServices {
public:
    virtual ~TExeRunServices() = default;
    // Run steps since the run started (100 a second of run time); none without a run.
    virtual std::optional<std::uint32_t> SimTime() { return std::nullopt; }
    // The run's launch memo: 0 at the start of every run, then whatever the launcher kept in it.
    virtual std::int32_t ExecRunMemo() { return memo_; }
    virtual void SetExecRunMemo(std::int32_t value) { memo_ = value; }
    // Queues a file or program for the launch thread of the block cache, to be opened or started
    // as `how` says.
    virtual void QueueLaunch(const std::string& /*file*/, const std::string& /*parameters*/,
                             TLaunchHow /*how*/) {}

private:
    std::int32_t memo_ = 0;
};

// Not built yet: the main window will own it.
class TExeMainWindow {
public:
    virtual ~TExeMainWindow() = default;
    // Command 39: the camera part's recording becomes a new image part (its pages the frames,
    // the frame lists handed over) and the camera part is deleted.
    virtual void EndCameraRecording(TObj& /*part*/) {}
};

// Not built yet: the media's camera client will own it.  Codes: 1 connect the part and deliver
// frames into its working image, 4 connect again when the page position is not 0, 5 the part's
// size changed, 8 disconnect the part.
class TExeCameraClient {
public:
    virtual ~TExeCameraClient() = default;
    virtual void HandleCameraObj(std::int32_t /*code*/, TExeObjData& /*data*/) {}
};

// Not built yet: the serial module of network and links will own it.  The port text is the
// device name, optionally followed by ":" and the baud rate.
class TExeSerialModule {
public:
    virtual ~TExeSerialModule() = default;
    virtual void OpenPort(TObj& /*part*/, const std::string& /*portText*/) {}
    virtual void ClosePort(TObj& /*part*/) {}
    // Appends the byte that the part's text names to its pending output.
    virtual void QueueTextByte(TObj& /*part*/) {}
};

// Not built yet: the network sharing will own it.
class TExeSharing {
public:
    virtual ~TExeSharing() = default;
    // Queues the part's content for sending to linked machines.
    virtual void QueueObjForSend(TObj& /*part*/) {}
};

inline TExeRunServices& ExeRunServices() { return platform::SlotOf<TExeRunServices>().Get(); }
inline TExeMainWindow& ExeMainWindow() { return platform::SlotOf<TExeMainWindow>().Get(); }
inline TExeCameraClient& ExeCameraClient() { return platform::SlotOf<TExeCameraClient>().Get(); }
inline TExeSerialModule& ExeSerialModule() { return platform::SlotOf<TExeSerialModule>().Get(); }
inline TExeSharing& ExeSharing() { return platform::SlotOf<TExeSharing>().Get(); }

}  // namespace tallisk
