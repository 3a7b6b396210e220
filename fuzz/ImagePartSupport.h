#pragma once
// What the targets on image parts share: the image kind registered, and canvases and pages above
// 4 MB refused as a failed allocation would be.
#include <cstddef>
#include <string>

#include "FuzzSupport.h"
#include "kinds/Kinds.h"

namespace tallisk::fuzz {

struct ImagePartSetup {
    explicit ImagePartSetup(const std::string& name) : files(name) {
        LimitPixelBuffers<std::size_t{4} << 20>();
        RegisterImageKind();
    }
    FuzzBlockCache files;
};

}  // namespace tallisk::fuzz
