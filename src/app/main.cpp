#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdlib>
#include <optional>

#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/WarmUp.h"
#include "platform/x11/SessionBus.h"

int main(int argc, char** argv) {
    // Window pixels are device pixels: sizes and tolerances scale by the board's own display percentage.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // Every pointer sample reaches the board: merged moves would cut corners off a pen stroke.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // The accessibility bridge looks for its bus right after the toolkit starts, while a missing
    // bus cannot be launched; then the environment is given back.
    std::optional<tallisk::platform::SessionBusLaunchGuard> noBusLaunch(std::in_place);
    QApplication app(argc, argv);
    if (noBusLaunch->Holding()) QAccessible::isActive();
    noBusLaunch.reset();
    QApplication::setApplicationName(QStringLiteral("Tallisk"));
    // The toolkit's own dialogs (choosing files, setting up printers) speak the board's language.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkitTexts);
    // The display scale of the first monitor: its logical DPI against the standard 96.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        tallisk::SetDisplayScalePercent(static_cast<int>(screen->logicalDotsPerInch() * 100 / 96));
    tallisk::TakeCommandLine(argc, argv);
    tallisk::InstallQtPlatform();
    tallisk::TProgramStartup engines;
    if (!engines.Ready()) return EXIT_FAILURE;
    // The start timer keeps the main thread idle for a while: the fonts the board's opening measures
    // with, then the art of its button bar, are made meanwhile.
    const tallisk::platform::BackgroundWarmUp warmUp({tallisk::SetUpFontsAhead, tallisk::DrawButtonArtAhead});

    // The window shows itself once it has opened the board.
    QApplication::setQuitOnLastWindowClosed(false);
    tallisk::TMainForRunF window;
    window.EndsProgramWhenClosed = true;
    const int result = QApplication::exec();
    return result == 0 ? EXIT_SUCCESS : result;
}
