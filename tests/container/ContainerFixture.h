#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// One directory entry of a hand-made container: its length word (0: the name's byte count),
// the name bytes as stored, and the data that its single extent covers.
struct FixtureEntry {
    std::string name;
    std::string data;
    std::int32_t lengthWord = 0;
};

// A plain container written from the board's byte layout, not by our writer: the header with the
// magic and directory fields, the directory right after it, then the data in directory order.
inline std::string BuildContainer(const std::vector<FixtureEntry>& entries,
                                  const std::string& magic = "Quorvelan 021000") {
    std::int32_t directorySize = 4;
    for (const auto& e : entries) directorySize += 4 + static_cast<std::int32_t>(e.name.size()) + 4 + 8;
    ByteWriter w;
    w.PadTo(2254).Raw(magic).PadTo(2272).I32(4096).I32(directorySize).PadTo(4096);
    w.I32(static_cast<std::int32_t>(entries.size()));
    std::int32_t at = 4096 + directorySize;
    for (const auto& e : entries) {
        w.I32(e.lengthWord != 0 ? e.lengthWord : static_cast<std::int32_t>(e.name.size())).Raw(e.name);
        w.I32(8).I32(at).I32(static_cast<std::int32_t>(e.data.size()));
        at += static_cast<std::int32_t>(e.data.size());
    }
    for (const auto& e : entries) w.Raw(e.data);
    return w.Bytes();
}

// The descriptor by which this process holds a file open, or -1: tests make the system fail on it.
inline int DescriptorOf(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A temporary folder as the program's temporary folder, headless message boxes and the block
// cache, for the lifetime of each test.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-container-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        savedTemp_ = ProgramTempFolder;
        ProgramTempFolder = folder_ + "/temp";
        LastOpenResult = 0;
        cache_ = std::make_unique<TFileM>(std::uint64_t{8} << 30);
    }
    void TearDown() override {
        cache_.reset();
        ProgramTempFolder = savedTemp_;
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        platform::File f = platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::None,
                                                platform::Disposition::CreateAlways);
        EXPECT_TRUE(f.IsOpen());
        f.WriteAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
        return path;
    }
    static std::string ReadFile(const std::string& path) { return platform::ReadWholeFile(path); }

    static std::string ReadAll(TPFile* pfile, const std::string& name) {
        TVFile f(pfile, name);
        std::string bytes(static_cast<std::size_t>(f.GetSize()), '\0');
        f.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }

    // The contents of every virtual file of a container.
    static std::map<std::string, std::string> Contents(TPFile* pfile) {
        std::map<std::string, std::string> out;
        for (const std::string& name : pfile->FileNames()) out[name] = ReadAll(pfile, name);
        return out;
    }

    std::vector<std::string> Boxes() const { return ui_.boxes.Texts(); }

    platform::HeadlessUi ui_;
    std::string folder_;
    std::string savedTemp_;
    std::unique_ptr<TFileM> cache_;
};

}  // namespace tallisk::test
