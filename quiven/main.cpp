#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/AppInfo.h"
#include "app/ApplicationResources.h"
#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"
#include "app/ProgramOptions.h"
#include "controls/SliderScrollWheel.h"
#include "theme/TBThemeFile.h"

#include "cadra/MpdPlayer.h"

namespace {

// Calls back once, the first time the window is exposed (its first paint follows at once).
class ExposeWatcher final : public QObject {
public:
    ExposeWatcher(QWindow *window, std::function<void()> exposed)
        : QObject(window)
        , m_window(window)
        , m_exposed(std::move(exposed))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()
            && m_exposed)
            std::exchange(m_exposed, nullptr)();
        return QObject::eventFilter(watched, event);
    }

private:
    QWindow *m_window;
    std::function<void()> m_exposed;
};

// True when the command line asks only for a text (the help or the version). Those are printed
// without a window system: a QApplication aborts when there is no display, and `quiven --help`
// over ssh or in a script must still answer.
bool asksForTextOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quiven"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quiven"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUIVEN_VERSION));
}

// Prints what the options ask for when that is a text or an error; returns the exit code, or
// nothing when the program should run.
std::optional<int> answerWithText(const quiven::ProgramOptions &options)
{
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
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        const quiven::ProgramOptions options = quiven::parseProgramOptions(
            QCoreApplication::arguments(), qEnvironmentVariable("QUIVEN_THEME"));
        return answerWithText(options).value_or(0);
    }

    QApplication app(argc, argv);
    nameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("quiven"));
    quiven::ensureApplicationResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quiven.svg")));

    const quiven::ProgramOptions options = quiven::parseProgramOptions(
        QApplication::arguments(), qEnvironmentVariable("QUIVEN_THEME"));
    if (const std::optional<int> exitCode = answerWithText(options))
        return *exitCode;
    // Every slider of the program scrolls by the program's wheel rule.
    quiven::installSliderScrollWheel(&app);
    if (!options.theme.isEmpty())
        TBThemeFile::setThemeForThisRun(options.theme);

    // The player: the MPD that MPD_HOST and MPD_PORT name, else our own on the music folder
    // (the option, else the saved folder, else the XDG music folder). It is launched when
    // launching finishes, and stopped when the application object goes.
    cadra::mpd::Player::setShared(cadra::mpd::Player::fromEnvironment(options.musicDirectory));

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
    // Launching finishes once the window is on screen with its spinning indicator: reaching
    // the player may take a moment, and the window should not sit there unpainted meanwhile.
    // Without an expose (some desktops map windows late) it finishes shortly anyway.
    auto finish = [&delegate, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        QTimer::singleShot(0, &delegate, &LCAppDelegate::applicationDidFinishLaunching);
    };
    QTimer::singleShot(1000, &delegate, finish);
    if (QWindow *window = delegate.mainWindow()->windowHandle()) {
        if (window->isExposed())
            finish();
        else
            window->installEventFilter(new ExposeWatcher(window, finish));
    }
    return app.exec();
}
