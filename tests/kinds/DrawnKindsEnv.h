#pragma once
// What the tests of the drawn kinds (pen, bucket fill, figure, tool, shape) share: a block cache,
// the kinds registered, a board "R" and helpers for the parts' files and pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "StreamBytes.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

class DrawnKindsEnv : public ::testing::Test {
protected:
    DrawnKindsEnv() {
        RegisterImageKind();
        RegisterDrawnKinds();
        BoardRunning = 0;
        root = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        root->Width = 400;
        root->Height = 300;
    }
    ~DrawnKindsEnv() override {
        root.reset();
        UnregisterDrawnKinds();
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        BoardRunning = 0;
    }

    TPFile& Container() { return *root->PFile; }
    std::string Read(const std::string& name) { return ReadStream(Container(), name); }
    void Write(const std::string& name, const std::string& bytes) { WriteStream(Container(), name, bytes); }
    std::uint64_t Version(const std::string& name) { return StreamVersion(Container(), name); }

    template <class Data>
    static Data& DataOf(TObj& part) {
        return dynamic_cast<Data&>(*part.KindData);
    }

    // The pixel at (x, y) from the image's top-left corner.
    static std::uint32_t At(const TImg& image, std::int32_t x, std::int32_t y) { return image.Row(y)[x]; }
    static std::uint32_t Alpha(std::uint32_t pixel) { return pixel >> 24; }

    platform::HeadlessUi ui;
    std::unique_ptr<TObj> root;

private:
    TempBlockCache cache_{platform::SystemTempFolder() + "/tallisk-drawn-kinds-test"};
};

}  // namespace tallisk::test
