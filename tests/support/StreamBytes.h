#pragma once
// Whole virtual files of a container as byte strings, for tests that build or check streams.
#include <cstdint>
#include <string>

#include "container/PFile.h"
#include "container/VFile.h"

namespace tallisk::test {

inline std::string ReadStream(TPFile& container, const std::string& name) {
    TVFile file(&container, name);
    std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
    file.Seek(0);
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

inline void WriteStream(TPFile& container, const std::string& name, const std::string& bytes) {
    TVFile file(&container, name);
    file.Clear();
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Changes whenever the named file is written.
inline std::uint64_t StreamVersion(TPFile& container, const std::string& name) {
    const auto list = container.FindExtentList(name);
    return list ? list->Version : 0;
}

}  // namespace tallisk::test
