#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "app/AppInfo.h"
#include "app/ApplicationResources.h"
#include "app/LCAppDelegate.h"
#include "app/ProgramOptions.h"
#include "controls/SliderScrollWheel.h"
#include "theme/TBThemeFile.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiven"));
    QApplication::setOrganizationName(QStringLiteral("Quiven"));
    QApplication::setApplicationVersion(QStringLiteral(QUIVEN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("quiven"));
    quiven::ensureApplicationResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quiven.svg")));

    const quiven::ProgramOptions options = quiven::parseProgramOptions(
        QApplication::arguments(), qEnvironmentVariable("QUIVEN_THEME"));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "quiven: %s\n\n%s", qPrintable(options.error),
                     qPrintable(options.helpText));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", qPrintable(quiven::applicationDisplayName()), QUIVEN_VERSION);
        return 0;
    }
    // Every slider of the program scrolls by the program's wheel rule.
    quiven::installSliderScrollWheel(&app);
    if (!options.theme.isEmpty())
        TBThemeFile::setThemeForThisRun(options.theme);

    // PLAYER: with MPD_HOST unset, Quiven's own MPD is started here on
    // options.musicDirectory (else the saved folder, else the XDG music folder).

    LCAppDelegate::Options launch;
    launch.windowTitle = quiven::windowTitleForMusicDirectory(options.musicDirectory);
    launch.windowSize = options.windowSize;
    LCAppDelegate delegate(launch);
    delegate.awakeFromNib();
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             delegate.applicationWillBecomeActive();
                         else if (state == Qt::ApplicationInactive)
                             delegate.applicationWillResignActive();
                     });
    // The load starts once the event loop runs, as launching finishes.
    QTimer::singleShot(0, &delegate, &LCAppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
