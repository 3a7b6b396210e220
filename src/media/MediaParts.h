#pragma once
// New sound and MIDI parts made from files, and the fixed input port at their centre that lets
// scripts and connectors reach them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

// A file's name without folder and extension: the name of a part made from it.
std::string FileBaseName(const std::string& path);
// A connector of kind 2 (fixed input), radius 10, at the part's centre.
void AddCentrePort(TObj& part);
// A part made from a file, or none; `Refused` when the file is damaged and the user was told, so
// that nothing else is made of it.
struct TMediaFilePart {
    std::unique_ptr<TObj> Part;
    bool Refused = false;
};
// A new sound part (no parent) holding the WAV file: named after the file, "click to play"
// comment, page position 0, mouse mode 3 and the centre port.  No part when the file is not a
// WAV file that our reader takes; refused, after the error box, when its samples are cut short.
TMediaFilePart MakeSoundPartFromWav(const std::string& path, std::uint32_t formatCode);
// The same for a Standard MIDI File, copied byte for byte.  Refused, after the error box, when
// the file is not a Standard MIDI File that plays to its end.
TMediaFilePart MakeMidiPartFromFile(const std::string& path);
// Whether the bytes are a Standard MIDI File whose tracks all read to their end.
bool IsPlayableMidiFile(const std::vector<std::uint8_t>& bytes);

}  // namespace tallisk
