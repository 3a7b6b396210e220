#include "common/forms/QtRichEditTabs.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <vector>

#include "common/TextHelpers.h"

namespace tallisk {

void SetRichEditTabs(QPlainTextEdit& edit) {
    const int dpi = edit.logicalDpiX();
    const double forty = QFontMetricsF(edit.font()).horizontalAdvance(QString(40, QLatin1Char('A')));
    const std::vector<int> stops = RichEditTabStops(forty, dpi);
    if (stops.empty() || stops.front() <= 0) return;
    // The stops stand at whole points, evenly: the first one's distance is every one's.
    edit.setTabStopDistance(stops.front() * static_cast<double>(dpi) / 72.0);
}

}  // namespace tallisk
