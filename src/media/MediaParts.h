#pragma once
// New sound and MIDI parts made from files, and the fixed input port at their centre that lets
// scripts and connectors reach them.
#include <cstdint>
#include <memory>
#include <string>

namespace tallisk {

class TObj;

// A file's name without folder and extension: the name of a part made from it.
std::string FileBaseName(const std::string& path);
// A connector of kind 2 (fixed input), radius 10, at the part's centre.
void AddCentrePort(TObj& part);
// A new sound part (no parent) holding the WAV file: named after the file, "click to play"
// comment, page position 0, mouse mode 3 and the centre port.  Null when the file is not a WAV
// file that can be read.
std::unique_ptr<TObj> MakeSoundPartFromWav(const std::string& path, std::uint32_t formatCode);
// The same for a Standard MIDI File, copied byte for byte.  Null when the file cannot be read.
std::unique_ptr<TObj> MakeMidiPartFromFile(const std::string& path);

}  // namespace tallisk
