#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/AppInfo.h"
#include "app/ApplicationResources.h"
#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"
#include "app/ProgramOptions.h"
#include "app/SingleInstance.h"
#include "app/StartupTimeline.h"
#include "controls/SliderScrollWheel.h"
#include "mpris/AppMpris.h"
#include "preferences/LCPreferencesController.h"
#include "theme/TBThemeFile.h"

#include "cadra/MpdPlayer.h"
#include "cadra/PrivateMpd.h"

#include "hollin/HVApplication.h"

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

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

// SIGTERM (a logout, a kill) and SIGINT (Ctrl+C) end the event loop the ordinary way, so the
// collections are saved and our MPD is stopped rather than left running.
void quitOnSignals(QCoreApplication *app)
{
    static int fds[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = [](int) {
        const char byte = 1;
        (void)!::write(fds[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto *notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char byte;
        (void)!::read(fds[1], &byte, 1);
        QCoreApplication::quit();
    });
}

// The arguments of this run for a run that starts afresh on new settings: a music folder
// given for this run would hide the one just chosen.
std::vector<QByteArray> relaunchArguments(const QStringList &arguments)
{
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == u"--music-dir" || a == u"-music-dir") {
            ++i;
            continue;
        }
        if (a.startsWith(QStringLiteral("--music-dir=")))
            continue;
        out.push_back(QFile::encodeName(a));
    }
    return out;
}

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
    quiven::startup::begin();
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        const quiven::ProgramOptions options = quiven::parseProgramOptions(
            QCoreApplication::arguments(), qEnvironmentVariable("QUIVEN_THEME"));
        return answerWithText(options).value_or(0);
    }

    // The application object hands Ctrl keys to the menubar before anything else sees them.
    HVApplication app(argc, argv);
    nameApplication();
    // The identifier the desktop file, the AppStream metadata and the icon are installed
    // under; on Wayland it is the window's application id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quiven.Quiven"));
    quiven::ensureApplicationResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quiven.svg")));

    const quiven::ProgramOptions options = quiven::parseProgramOptions(
        QApplication::arguments(), qEnvironmentVariable("QUIVEN_THEME"));
    if (const std::optional<int> exitCode = answerWithText(options))
        return *exitCode;
    // One window per settings file: a second launch shows the first one's window and ends.
    quiven::SingleInstance instance(platform::UserDefaults::standardUserDefaults().filePath(),
                                    cadra::mpd::PrivateMpd::defaultRuntimeDirectory());
    QString instanceError;
    switch (instance.claim(&instanceError)) {
    case quiven::SingleInstance::Role::First:
        break;
    case quiven::SingleInstance::Role::Second:
        std::fprintf(stderr, "quiven: already running on these settings; showing that window\n");
        return 0;
    case quiven::SingleInstance::Role::Silent:
        std::fprintf(stderr, "quiven: %s\n", qPrintable(instanceError));
        return 1;
    case quiven::SingleInstance::Role::Unguarded:
        // Our MPD cannot start either, and its alert will say why; the window still opens.
        std::fprintf(stderr, "quiven: %s\n", qPrintable(instanceError));
        break;
    }
    quitOnSignals(&app);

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
    // A warm start: the library of the last launch is built while the window is made.
    delegate.preloadMusicLibrary();
    delegate.awakeFromNib();
    // The desktop's media controls, media keys and playerctl reach the player through MPRIS;
    // without a session bus Quiven runs on as before (one line says so).
    quiven::AppMpris mpris(delegate,
                           QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                               + QStringLiteral("/mpris-art"));
    mpris.start();
    instance.setShowWindowHandler([&delegate] {
        if (QWidget *window = delegate.mainWindow(); window && window->isMinimized())
            window->showNormal();
        delegate.showAddon();
    });
    // A new music folder or MPD in the preferences: Quiven starts again on it, in the same
    // window place, with the library read afresh.
    bool relaunch = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        LCMusicServerChanged_NotificationName, nullptr, &delegate,
        [&delegate, &relaunch](const platform::Notification &) {
            relaunch = true;
            delegate.terminate();
        });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             delegate.applicationWillBecomeActive();
                         else if (state == Qt::ApplicationInactive)
                             delegate.applicationWillResignActive();
                     });
    // Launching finishes at the event loop's first turn, without waiting for the window's
    // first frame: the player is reached on its own thread, so nothing in it holds the window
    // back, and the library a warm start has built meanwhile can be in that first frame.
    QTimer::singleShot(0, &delegate, &LCAppDelegate::applicationDidFinishLaunching);
    if (QWindow *window = delegate.mainWindow()->windowHandle()) {
        if (window->isExposed())
            quiven::startup::reached(quiven::startup::Stage::WindowShown);
        else
            window->installEventFilter(new ExposeWatcher(
                window, [] { quiven::startup::reached(quiven::startup::Stage::WindowShown); }));
    }
    const int code = app.exec();
    if (!relaunch)
        return code;
    // What the application object's end would do, done now: exec replaces the process.
    platform::UserDefaults::standardUserDefaults().synchronize();
    if (const auto player = cadra::mpd::Player::shared())
        player->shutdown();
    cadra::mpd::Player::setShared(nullptr);
    instance.release();
    std::vector<QByteArray> arguments = relaunchArguments(QApplication::arguments());
    std::vector<char *> argv;
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "quiven: cannot start again: %s\n", std::strerror(errno));
    return 1;
}
