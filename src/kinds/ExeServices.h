#pragma once
// What execution parts ask of the folders above them, one interface per owner.  The program's
// start-up installs each owner's implementation, or the main window's "not available" one
// (platform::SlotOf<T>().installed through its ordered service list).
#include <cstdint>
#include <optional>
#include <string>

#include "container/FileExec.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;
class TExeObjData;

class TExeRunServicesNone;
// Owner: the run engine and the block cache.
class TExeRunServices {
public:
    using None = TExeRunServicesNone;
    virtual ~TExeRunServices() = default;
    // Run steps since the run started (100 a second of run time); none without a run.
    virtual std::optional<std::uint32_t> SimTime() = 0;
    // The run's launch memo: 0 at the start of every run, then whatever the launcher kept in it.
    virtual std::int32_t ExecRunMemo() = 0;
    virtual void SetExecRunMemo(std::int32_t value) = 0;
    // Queues a file or program for the launch thread of the block cache, to be opened or started
    // as `how` says.
    virtual void QueueLaunch(const std::string& file, const std::string& parameters, TLaunchHow how) = 0;
};

// TExeRunServices's quiet answer: does nothing and answers "none".
class TExeRunServicesNone : public TExeRunServices {
public:
    std::optional<std::uint32_t> SimTime() override { return std::nullopt; }
    std::int32_t ExecRunMemo() override { return memo_; }
    void SetExecRunMemo(std::int32_t value) override { memo_ = value; }
    void QueueLaunch(const std::string& /*file*/, const std::string& /*parameters*/,
                     TLaunchHow /*how*/) override {}

private:
    std::int32_t memo_ = 0;
};

class TExeMainWindowNone;
// Owner: the main window.
class TExeMainWindow {
public:
    using None = TExeMainWindowNone;
    virtual ~TExeMainWindow() = default;
    // Command 39: the camera part's recording becomes a new image part (its pages the frames,
    // the frame lists handed over) and the camera part is deleted.
    virtual void EndCameraRecording(TObj& /*part*/) = 0;
};

// TExeMainWindow's quiet answer: does nothing and answers "none".
class TExeMainWindowNone : public TExeMainWindow {
public:
    void EndCameraRecording(TObj& /*part*/) override {}
};

class TExeCameraClientNone;
// Owner: the media's camera client.  Codes: 1 connect the part and deliver
// frames into its working image, 4 connect again when the page position is not 0, 5 the part's
// size changed, 8 disconnect the part.
class TExeCameraClient {
public:
    using None = TExeCameraClientNone;
    virtual ~TExeCameraClient() = default;
    virtual void HandleCameraObj(std::int32_t /*code*/, TExeObjData& /*data*/) = 0;
};

// TExeCameraClient's quiet answer: does nothing and answers "none".
class TExeCameraClientNone : public TExeCameraClient {
public:
    void HandleCameraObj(std::int32_t /*code*/, TExeObjData& /*data*/) override {}
};

class TExeSerialModuleNone;
// Owner: the serial module of network and links.  The port text is the
// device name, optionally followed by ":" and the baud rate.
class TExeSerialModule {
public:
    using None = TExeSerialModuleNone;
    virtual ~TExeSerialModule() = default;
    virtual void OpenPort(TObj& /*part*/, const std::string& /*portText*/) = 0;
    virtual void ClosePort(TObj& /*part*/) = 0;
    // Appends the byte that the part's text names to its pending output.
    virtual void QueueTextByte(TObj& /*part*/) = 0;
};

// TExeSerialModule's quiet answer: does nothing and answers "none".
class TExeSerialModuleNone : public TExeSerialModule {
public:
    void OpenPort(TObj& /*part*/, const std::string& /*portText*/) override {}
    void ClosePort(TObj& /*part*/) override {}
    void QueueTextByte(TObj& /*part*/) override {}
};

class TExeSharingNone;
// Owner: the network sharing.
class TExeSharing {
public:
    using None = TExeSharingNone;
    virtual ~TExeSharing() = default;
    // Queues the part's content for sending to linked machines.
    virtual void QueueObjForSend(TObj& /*part*/) = 0;
};

// TExeSharing's quiet answer: does nothing and answers "none".
class TExeSharingNone : public TExeSharing {
public:
    void QueueObjForSend(TObj& /*part*/) override {}
};

class TExeOpenMenuNone;
// Owner: the main window's board list.  Its tiles and buttons are launchers whose clicks open a
// board in the same window instead of launching a program.
class TExeOpenMenu {
public:
    using None = TExeOpenMenuNone;
    virtual ~TExeOpenMenu() = default;
    // The open board is the board list.
    virtual bool OpenMenuShown() = 0;
    // Ends the list's run and opens `document` in the same window: a board path, "*" a new board,
    // "**" a new transparent board; a non-empty `settings` is the settings file to use.
    virtual void OpenFromMenu(const std::string& document, const std::string& settings) = 0;
    // The settings dialog (command 61); with a settings file its settings are taken instead.
    virtual void ChangeSettings(const std::string& settingsFile) = 0;
    // The open-file dialog of the list; empty when cancelled.
    virtual std::string AskFileToOpen() = 0;
};

// TExeOpenMenu's quiet answer: no list is shown.
class TExeOpenMenuNone : public TExeOpenMenu {
public:
    bool OpenMenuShown() override { return false; }
    void OpenFromMenu(const std::string& /*document*/, const std::string& /*settings*/) override {}
    void ChangeSettings(const std::string& /*settingsFile*/) override {}
    std::string AskFileToOpen() override { return {}; }
};

inline TExeRunServices& ExeRunServices() { return platform::SlotOf<TExeRunServices>().Get(); }
inline TExeMainWindow& ExeMainWindow() { return platform::SlotOf<TExeMainWindow>().Get(); }
inline TExeCameraClient& ExeCameraClient() { return platform::SlotOf<TExeCameraClient>().Get(); }
inline TExeSerialModule& ExeSerialModule() { return platform::SlotOf<TExeSerialModule>().Get(); }
inline TExeSharing& ExeSharing() { return platform::SlotOf<TExeSharing>().Get(); }
inline TExeOpenMenu& ExeOpenMenu() { return platform::SlotOf<TExeOpenMenu>().Get(); }

}  // namespace tallisk
