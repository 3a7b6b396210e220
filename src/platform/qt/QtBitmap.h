#pragma once
#include <QImage>

#include "platform/Bitmap.h"

namespace tallisk::platform {

// Straight-alpha 32-bit pictures cross to and from Qt without premultiplying.
QImage ToQImage(const Bitmap& bitmap);
Bitmap FromQImage(const QImage& image);

}  // namespace tallisk::platform
