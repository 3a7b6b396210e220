#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// A block cache and a container without a main file, whose virtual files live in its temporary
// file: streams for image tests.
class ScratchStreams {
public:
    ScratchStreams() : container_(fileM_.NewPFile("")) {}

    std::unique_ptr<TVFile> Open(const std::string& name) {
        return std::make_unique<TVFile>(container_.get(), name);
    }

    static void Put(TVFile& stream, const std::string& bytes) {
        stream.Clear();
        stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    static std::string Contents(TVFile& stream) {
        std::string bytes(static_cast<std::size_t>(stream.GetSize()), '\0');
        stream.Seek(0);
        stream.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }

private:
    platform::HeadlessUi ui_;
    TFileM fileM_{std::uint64_t{1} << 32};
    std::unique_ptr<TPFile> container_;
};

}  // namespace tallisk::test
