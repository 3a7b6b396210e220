/*
 * Makes the sound mixer, the microphone recorder, the camera client and the export links once, and
 * hands them to the rest of the program behind service interfaces. Calls from the run engine, the
 * recorders and the file import go through one adapter, which passes them to the engine concerned
 * or to a part's sound or MIDI data. The mixer and the MIDI player are reached through the globals
 * WaveM and MidiM; while one of these is null, calls to it do nothing. The services are installed
 * by reference, so the installation must outlive their use.
 */
#include "media/forms/MediaInstallation.h"

#include "common/FormServices.h"
#include "files/Import.h"
#include "media/MediaParts.h"
#include "media/Midi.h"
#include "media/Midiobjdata.h"
#include "media/RecSoundForRec.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "media/forms/CameraLinks.h"
#include "media/forms/DShow.h"
#include "media/forms/ExportLinks.h"
#include "media/forms/SoundEdit.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/alsa/AlsaSound.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"

namespace tallisk {

// Holds references to the microphone recorder and the camera client, so it must be destroyed
// before them. A part for which SoundDataOf or MidiDataOf gives null is passed over without an
// error.
class TMediaLinks final : public TRunMedia,
                          public TRecordingMedia,
                          public TMediaImportServices,
                          public TMediaServiceStep {
public:
    TMediaLinks(TRecSoundForRecF& microphone, TCameraLinks& cameras)
        : microphone_(microphone), cameras_(cameras) {}

    // --- the run engine ---
    void ClearMix() override {
        if (WaveM) WaveM->StopOutput();
    }
    void PauseSound(bool paused) override {
        if (WaveM) WaveM->Pause(paused);
    }
    void ResyncVoices() override {
        if (WaveM) WaveM->ApplyRunSpeed();
    }
    void StartSoundPlayback(TObj& part) override {
        if (TSoundObjData* sound = SoundDataOf(part)) sound->StartPlayback();
    }
    void StartMidiPlayback(TObj& part) override {
        if (TMidiObjData* midi = MidiDataOf(part)) midi->StartPlayback();
    }
    void StopSoundPlayback(TObj& part) override {
        if (TSoundObjData* sound = SoundDataOf(part)) sound->StopPlayback(true);
    }
    bool MidiExists() override { return MidiM != nullptr; }
    void PauseMidi(bool paused) override {
        if (MidiM) MidiM->Pause(paused);
    }
    void ResyncTempo() override {
        if (MidiM) MidiM->ApplyRunSpeed();
    }
    void StopMidiIfPlaying(TObj& part) override {
        if (TMidiObjData* midi = MidiDataOf(part)) midi->StopIfPlaying();
    }
    // The camera client copies the frames that arrived into the live camera parts.
    bool CameraExists() override { return cameras_.Exists(); }
    void CameraServiceStep() override { cameras_.ServiceStep(); }

    // --- the recorders ---
    void AddListener(TObj& recordPart) override { microphone_.AddListener(recordPart); }
    void RemoveListener(TObj& recordPart) override { microphone_.RemoveListener(recordPart); }
    // One recorder serves the recording parts together, so the part passed in is not used here or
    // in Resume.
    void PauseIfIdle(TObj& /*recordPart*/) override { microphone_.PauseIfIdle(); }
    void Resume(TObj& /*recordPart*/) override { microphone_.Resume(); }
    void ResetClock() override { microphone_.ResetClock(); }
    TObj* BeginSoundPart(TObj& recordingBoard) override {
        microphone_.BeginSoundPart(recordingBoard);
        return nullptr;
    }
    void EndSoundPart() override { microphone_.EndSoundPart(); }
    bool HasWave(TObj& sound) override {
        TSoundObjData* data = SoundDataOf(sound);
        return data && data->Voice();
    }
    bool WavePlaying(TObj& sound) override {
        TSoundObjData* data = SoundDataOf(sound);
        return data && data->Voice() && data->Voice()->Playing();
    }
    void SuspendWave(TObj& sound, bool suspend) override {
        TSoundObjData* data = SoundDataOf(sound);
        if (data && data->Voice()) data->Voice()->Suspend(suspend);
    }

    // --- file import ---
    Result ImportMovie(const std::string& path) override {
        TDShowF dialog;
        Result result;
        result.Part = dialog.ImportMedia(path, false);
        // Read after ImportMedia, which sets these flags. They let the caller tell a file with
        // picture or sound whose import gave no part from a file with neither.
        result.HadStream = dialog.HasVideo || dialog.HasAudio;
        return result;
    }
    Result ImportSound(const std::string& path) override {
        return FromFile(MakeSoundPartFromWav(path, microphone_.FormatCode));
    }
    Result ImportMidi(const std::string& path) override { return FromFile(MakeMidiPartFromFile(path)); }

    // --- between steps of long work and on each run tick ---
    // The mixer writes the blocks the output has played; the microphone hands over its buffers.
    void RefillSoundOutput() override {
        if (WaveM) WaveM->WaveTimerTimer();
    }
    void DrainMicrophoneBuffers() override { microphone_.DrainBuffers(); }

private:
    // Ownership of the part moves into the result. HadStream keeps its default, as ImportMovie
    // alone sets it.
    static Result FromFile(TMediaFilePart made) {
        Result result;
        result.Part = std::move(made.Part);
        result.Refused = made.Refused;
        return result;
    }

    TRecSoundForRecF& microphone_;
    TCameraLinks& cameras_;
};

namespace {

class TWindowVolume final : public TWaveMEnvironment {
public:
    explicit TWindowVolume(std::function<std::int32_t()> read) : read_(std::move(read)) {}
    // With no reader given the answer is -1, the value for "no volume applies".
    std::int32_t MasterVolume() override { return read_ ? read_() : -1; }

private:
    std::function<std::int32_t()> read_;
};

platform::AlsaSoundDevices& AlsaDevices() {
    // Built on the first call and kept until the program ends, so the devices do not depend on the
    // lifetime of an installation.
    static platform::AlsaSoundDevices devices;
    return devices;
}

}  // namespace

TMediaInstallation::TMediaInstallation(std::function<std::int32_t()> masterVolume,
                                       std::function<bool(const QKeyEvent&)> editorKeys)
    : window_(std::make_unique<TWindowVolume>(std::move(masterVolume))), editorKeys_(std::move(editorKeys)) {
    // The kinds are registered before the engines are made and taken off after they are gone, so
    // sound and MIDI parts are known for as long as an engine exists.
    RegisterSoundKind();
    RegisterMidiKind();
    mixer_ = std::make_unique<TWaveM>();
    microphone_ = std::make_unique<TRecSoundForRecF>();
    // A camera's capture server is this same program, started as a helper instance.
    cameras_ = std::make_unique<TCameraLinks>(nullptr, platform::ProgramFilePath());
    links_ = std::make_unique<TMediaLinks>(*microphone_, *cameras_);
    exports_ = std::make_unique<TExportLinks>();
}

TMediaInstallation::~TMediaInstallation() {
    // The MIDI player is not a member, so it is ended by hand. Then the members go in the reverse
    // order of their making; links_ must go before microphone_ and cameras_, which it refers to.
    // window_ is destroyed after this body, so the mixer's volume source outlives the mixer.
    DestroyMidiM();
    exports_.reset();
    links_.reset();
    cameras_.reset();
    microphone_.reset();
    mixer_.reset();
    UnregisterMidiKind();
    UnregisterSoundKind();
}

// One TMediaLinks object is installed under four interfaces and one TExportLinks object under two,
// so calls through different interfaces reach the same engines.
void TMediaInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<platform::SoundDevices>(AlsaDevices());
    services.Install<TWaveMEnvironment>(*window_);
    services.Install<TRunMedia>(*links_);
    services.Install<TRecordingMedia>(*links_);
    services.Install<TMediaImportServices>(*links_);
    services.Install<TMediaExportServices>(*exports_);
    services.Install<TRecordingExport>(*exports_);
    services.Install<TMediaServiceStep>(*links_);
    cameras_->InstallInto(services);
}

// `percent` is not used: setting the volumes last asked for once more is enough to make the player
// work out its output again.
void TMediaInstallation::SetMidiVolume(std::int32_t /*percent*/) {
    // The player reads the window's master volume itself and applies it with the part's volume.
    if (MidiM) MidiM->SetVolume(MidiM->RequestedLeft(), MidiM->RequestedRight());
}

void TMediaInstallation::AddSoundPart(TObj& parent) {
    TSoundEditF::AddNewSoundPart(parent, microphone_->FormatCode, editorKeys_);
}

void TMediaInstallation::EditSoundPart(TObj& part) { TSoundEditF::EditPart(part, editorKeys_); }

void TMediaInstallation::EditRecordingFormat(TObj& board, std::int32_t& format) {
    TSoundEditF::EditRecordingFormat(board, format, editorKeys_);
}

}  // namespace tallisk
