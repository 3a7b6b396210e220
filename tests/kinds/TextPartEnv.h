#pragma once
// What the text part tests share: a block cache in a temporary folder, the text kind registered,
// and a board "R" holding one text part "t".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/VFile.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjRender.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

class TextPartEnv : public ::testing::Test {
protected:
    TextPartEnv() {
        RegisterTextKind();
        BoardRunning = 0;
        root = std::make_unique<TObj>(nullptr, "R", 5, 0);
        part = new TObj(root.get(), "t", KindText, 0);
    }
    ~TextPartEnv() override {
        TextHighQuality = false;
        root.reset();
        UnregisterKindData(KindText);
        BoardRunning = 0;
    }

    TTextObjData& Data() { return *dynamic_cast<TTextObjData*>(part->KindData.get()); }
    // The bytes of one of the part's files ("R/t!" and the suffix).
    std::string Stream(const std::string& suffix) {
        TVFile file(root->PFile.get(), "R/t!" + suffix);
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Seek(0);
        if (!bytes.empty()) file.ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }
    void SetStream(const std::string& suffix, const std::string& bytes) {
        TVFile file(root->PFile.get(), "R/t!" + suffix);
        file.Clear();
        file.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    std::int32_t StreamSize(const std::string& suffix) {
        return static_cast<std::int32_t>(Stream(suffix).size());
    }

    platform::HeadlessUi ui;
    std::unique_ptr<TObj> root;
    TObj* part = nullptr;

private:
    TempBlockCache cache_{platform::SystemTempFolder() + "/tallisk-text-test"};
};

}  // namespace tallisk::test
