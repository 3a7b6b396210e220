#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ByteWriter.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// A container without a main file (its streams live in the temporary file), headless message
// boxes and a private temporary folder, for the records that parts keep in the part tree.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        savedTemp_ = ProgramTempFolder;
        ProgramTempFolder = folder_ + "/temp";
        cache_ = std::make_unique<TFileM>(std::uint64_t{8} << 30);
        pfile_ = cache_->NewPFile("");
        ASSERT_NE(pfile_, nullptr);
    }
    void TearDown() override {
        pfile_.reset();
        cache_.reset();
        ProgramTempFolder = savedTemp_;
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // A stream holding exactly these bytes, positioned at 0.
    std::unique_ptr<TVFile> StreamWith(const std::string& bytes, const std::string& name = "rec") {
        auto file = std::make_unique<TVFile>(pfile_.get(), name);
        file->Clear();
        if (!bytes.empty()) file->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        file->Seek(0);
        return file;
    }
    std::unique_ptr<TVFile> EmptyStream(const std::string& name = "out") { return StreamWith("", name); }

    static std::string Contents(TVFile& file) {
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        const std::int32_t keep = file.GetPosition();
        file.Seek(0);
        file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        file.Seek(keep);
        return bytes;
    }

    std::vector<std::string> Boxes() const { return ui_.boxes.Texts(); }

    platform::HeadlessUi ui_;
    std::string folder_;
    std::string savedTemp_;
    std::unique_ptr<TFileM> cache_;
    std::unique_ptr<TPFile> pfile_;
};

}  // namespace tallisk::test
