#include <QApplication>
#include <cstdlib>

#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/qt/QtCursor.h"
#include "platform/qt/QtRichText.h"
#include "platform/qt/QtTextRaster.h"
#include "platform/qt/QtUi.h"

int main(int argc, char** argv) {
    // Window pixels are device pixels: sizes and tolerances scale by the board's own display percentage.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallisk"));
    tallisk::platform::InstallQtUi();
    tallisk::platform::InstallQtTextRaster();
    tallisk::platform::InstallQtRichText();
    tallisk::platform::InstallQtCursors();
    tallisk::TProgramStartup engines;
    if (!engines.Ready()) return EXIT_FAILURE;

    tallisk::TMainForRunF window;
    window.show();
    const int result = QApplication::exec();
    return result == 0 ? EXIT_SUCCESS : result;
}
