#pragma once
#include "platform/Metafile.h"

namespace tallisk::platform {

// Metafile shapes through Qt's raster painter, and the clipboard's WMF or EMF picture.
class QtMetafileService final : public MetafileService {
public:
    bool Paint(Bitmap& target, const std::vector<MetafileShape>& shapes) override;
    std::string ClipboardMetafile() override;
};

}  // namespace tallisk::platform
