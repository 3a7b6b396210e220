#include "media/MediaParts.h"

#include "media/Midiobjdata.h"
#include "media/Soundobjdata.h"
#include "parts/Connector.h"
#include "parts/Obj.h"

namespace tallisk {

std::string FileBaseName(const std::string& path) {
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

std::unique_ptr<TObj> MakeSoundPartFromWav(const std::string& path, std::uint32_t formatCode) {
    auto part = std::make_unique<TObj>(nullptr, FileBaseName(path), KindSound, -1);
    TSoundObjData* sound = SoundDataOf(*part);
    if (!sound || !sound->ImportWav(path, formatCode)) return nullptr;
    part->Memo = "ｸﾘｯｸで\"" + FileBaseName(path) + "\"ｻｳﾝﾄﾞを再生します。";
    part->SetPagePos(0);
    part->Settings.MouseByte() = 3;
    AddCentrePort(*part);
    return part;
}

std::unique_ptr<TObj> MakeMidiPartFromFile(const std::string& path) {
    auto part = std::make_unique<TObj>(nullptr, FileBaseName(path), KindMidi, -1);
    TMidiObjData* midi = MidiDataOf(*part);
    if (!midi || !midi->LoadFromFile(path)) return nullptr;
    part->Memo = "ｸﾘｯｸで\"" + FileBaseName(path) + "\"MIDIを再生します。";
    part->SetPagePos(0);
    part->Settings.MouseByte() = 3;
    return part;
}

}  // namespace tallisk
