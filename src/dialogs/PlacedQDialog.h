#pragma once
// A dialog of this folder placed through the shared dialog placement.
#include <QDialog>

#include "common/forms/ToolWindows.h"

namespace tallisk {

using TPlacedQDialog = TPlacedWidget;

}  // namespace tallisk
