#pragma once
// The media's engines (the mixer, the microphone recorder of recording parts, the MIDI player made
// on demand) and their implementations of the lower folders' service interfaces, made once at
// start-up and installed by the program's start-up.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ServiceSlot.h"

class QKeyEvent;

namespace tallisk {

class TObj;
class TWaveM;
class TRecSoundForRecF;
class TMediaLinks;
class TWaveMEnvironment;
class TExportLinks;
class TCameraLinks;

class TMediaInstallation {
public:
    // `masterVolume` reads the window's volume in percent (-1: none applies); `editorKeys` takes the
    // keys the sound editor does not use (true: consumed).
    TMediaInstallation(std::function<std::int32_t()> masterVolume,
                       std::function<bool(const QKeyEvent&)> editorKeys = {});
    ~TMediaInstallation();
    TMediaInstallation(const TMediaInstallation&) = delete;
    TMediaInstallation& operator=(const TMediaInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

    // The window's volume changed: the MIDI output follows at once.
    void SetMidiVolume(std::int32_t percent);
    // A new sound part under `parent`, opened in the sound editor with the recorder first; it is
    // taken off the board again when the editor is cancelled.
    void AddSoundPart(TObj& parent);
    // The sound editor on an existing sound part.
    void EditSoundPart(TObj& part);
    // The recording format tried out in the sound editor on a trial part of `board`.
    void EditRecordingFormat(TObj& board, std::int32_t& format);
    // The cameras: the client, its dialogs and the camera parts.
    TCameraLinks& Cameras() { return *cameras_; }

private:
    std::unique_ptr<TWaveM> mixer_;
    std::unique_ptr<TRecSoundForRecF> microphone_;
    std::unique_ptr<TCameraLinks> cameras_;
    std::unique_ptr<TMediaLinks> links_;
    std::unique_ptr<TExportLinks> exports_;
    std::unique_ptr<TWaveMEnvironment> window_;
    std::function<bool(const QKeyEvent&)> editorKeys_;
};

}  // namespace tallisk
