#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PartsTestSupport.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"

namespace tallisk::test {

// A container without a main file (its streams live in the temporary file) in the part tests'
// environment, for the records that parts keep in the part tree.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pfile_ = FileM->NewPFile("");
        ASSERT_NE(pfile_, nullptr);
    }
    void TearDown() override { pfile_.reset(); }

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

    std::vector<std::string> Boxes() const { return env_.Boxes(); }

    PartsEnv env_;
    std::unique_ptr<TPFile> pfile_;
};

}  // namespace tallisk::test
