#pragma once
// What the fuzz targets of the drawn kinds (pen, bucket fill, figure, tool, shape) share: the
// kinds registered once, a block cache of their own, and a board whose files take the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/headless/Headless.h"

namespace tallisk::fuzz {

class DrawnKindsFuzz {
public:
    explicit DrawnKindsFuzz(const std::string& name) : files(name) {
        RegisterImageKind();
        RegisterDrawnKinds();
    }
    FuzzBlockCache files;
};

// A board "R" for one input, with messages answered by the headless boxes.
struct FuzzBoard {
    platform::HeadlessUi ui;
    TObj root{nullptr, "R", KindControl, 0};

    bool Ready() const { return root.PFile != nullptr; }
    void Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
        TVFile file(root.PFile.get(), name);
        file.Clear();
        file.Write(data, static_cast<std::int32_t>(size));
    }
};

}  // namespace tallisk::fuzz
