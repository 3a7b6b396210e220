/*
 * Builds parentless sound and MIDI parts from files, checking each file before a part is made from
 * it. The result has three outcomes: a part, no part with Refused clear, which leaves the caller
 * free to treat the file as something else, or no part with Refused set after an error box.
 */
#include "media/MediaParts.h"

#include <fstream>

#include "common/MsgBox.h"
#include "media/MidiSequence.h"
#include "media/Midiobjdata.h"
#include "media/Soundobjdata.h"
#include "media/WavFile.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

const char* const kSoundReadError =
    "サウンド読込みエラーが発生しました。\rファイルからのサウンド読込みに失敗しました。";

}  // namespace

std::string FileBaseName(const std::string& path) {
    // Without a separator, find_last_of gives npos and adding 1 wraps to 0, so the whole string is
    // kept. "a/b.tar.gz" becomes "b.tar", while ".wav" stays whole because its only dot comes
    // first.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

void AddCentrePort(TObj& part) {
    auto connector = std::make_unique<TConnector>();
    connector->Kind = FixInput;
    connector->Owner = &part;
    connector->RelX = 0;
    connector->RelY = 0;
    connector->Radius = 10;
    part.Connectors.push_back(std::move(connector));
}

TMediaFilePart MakeSoundPartFromWav(const std::string& path, std::uint32_t formatCode) {
    {
        // Opened at the end so that tellg gives the size. The inner scope closes the file again
        // before ImportWav opens it by path.
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        const std::int64_t size = file ? static_cast<std::int64_t>(file.tellg()) : 0;
        TWavLayout layout;
        // Only a file that parses as WAV and is too short for its own layout is refused here; one
        // that does not parse goes on to ImportWav, whose failure gives an empty result without a
        // message.
        if (file && ParseWav(FileReadAt(file), size, layout) && WavDataCutShort(layout, size)) {
            // Played as it stands it would be a fraction of the sound it says it is.
            ShowErrorBox(kSoundReadError);
            return {nullptr, true};
        }
    }
    auto part = std::make_unique<TObj>(nullptr, FileBaseName(path), KindSound, -1);
    TSoundObjData* sound = SoundDataOf(*part);
    if (!sound || !sound->ImportWav(path, formatCode)) return {};
    part->Memo = "ｸﾘｯｸで\"" + FileBaseName(path) + "\"ｻｳﾝﾄﾞを再生します。";
    part->SetPagePos(0);
    part->Settings.MouseByte() = 3;
    AddCentrePort(*part);
    return {std::move(part), false};
}

bool IsPlayableMidiFile(const std::vector<std::uint8_t>& bytes) {
    TMidiSequence sequence;
    // A looping sequence would start over instead of reporting Done.
    sequence.Loop = false;
    if (!sequence.Open(bytes)) return false;
    // Every buffer that is not the last takes at least one event, so the file's size bounds the
    // buffers of a file that reads to its end.
    std::vector<platform::MidiStreamEvent> buffer;
    // The limit also ends the check if the converter keeps returning Ok without reaching an end;
    // such a file counts as unplayable.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        switch (sequence.FillBuffer(i == 0, buffer)) {
            case TMidiSequence::Fill::Ok:
                continue;
            case TMidiSequence::Fill::Done:
                // Reaching the end is not enough, since a sequence can finish and still have been
                // marked corrupt on the way.
                return !sequence.Corrupt();
            case TMidiSequence::Fill::Stuck:
            case TMidiSequence::Fill::Error:
                return false;
        }
    }
    return false;
}

TMediaFilePart MakeMidiPartFromFile(const std::string& path) {
    bool read = false;
    const std::string bytes = platform::ReadWholeFile(path, &read);
    // An unreadable file gives an empty result without a message, unlike one that was read but
    // cannot be played.
    if (!read) return {};
    if (!IsPlayableMidiFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) {
        ShowErrorBox("MIDIﾌｧｲﾙ\r" + path + "\rの読み込みｴﾗｰが発生しました。");
        return {nullptr, true};
    }
    auto part = std::make_unique<TObj>(nullptr, FileBaseName(path), KindMidi, -1);
    TMidiObjData* midi = MidiDataOf(*part);
    if (!midi || !midi->LoadFromFile(path)) return {};
    part->Memo = "ｸﾘｯｸで\"" + FileBaseName(path) + "\"MIDIを再生します。";
    part->SetPagePos(0);
    part->Settings.MouseByte() = 3;
    return {std::move(part), false};
}

}  // namespace tallisk
