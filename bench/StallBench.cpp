// The main thread's longest stall while MPD misbehaves: the real main window launched against
// a server that accepts and never answers, then against a real MPD (null output) that is
// stopped with SIGSTOP once the library is loaded, with a click on a track. Prints
// launch_max_stall_ms and click_max_stall_ms: the longest time the event loop did not turn.

#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/SilentServer.h"
#include "testsupport/StallProbe.h"
#include "tools/FixtureLibrary.h"

#include <platform/UserDefaults.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// Turns the event loop in passes of at most 20 ms with a 2 ms sleep between them until the
// condition holds. On timeout it checks the condition once more, so a condition met during the
// last pass still counts, and false means it failed that final check.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Keeps the event loop turning for the given time with no condition, in passes of at most 10 ms
// plus a 2 ms sleep, so the stall probe sees how long each pass takes while MPD is frozen.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Writes count FLAC files, 1.flac to count.flac, under root/Bench Artist/album, each tagged with
// its title, artist, album and track number and lasting the given seconds. It stops at the first
// file that fails, prints the error and returns false.
bool writeAlbum(const QString &root, const QString &album, int count, double seconds)
{
    const QString folder = root + QStringLiteral("/Bench Artist/") + album;
    QDir().mkpath(folder);
    for (int number = 1; number <= count; ++number) {
        fixtures::FixtureTrack track;
        track.fileName = QStringLiteral("%1.flac").arg(number);
        track.title = (album + QStringLiteral(" track %1").arg(number)).toUtf8();
        track.artist = "Bench Artist";
        track.album = album.toUtf8();
        track.track = QByteArray::number(number);
        track.seconds = seconds;
        QString error;
        if (!fixtures::writeFlacFile(folder + u'/' + track.fileName, track, {}, {}, 0,
                                     quint32(number), &error)) {
            std::fprintf(stderr, "cannot write the library: %s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

// The shared player and the library playlist are set up from the options before the delegate is
// made, then the window is built and the launch finished. The pointer shown is captured by the
// libraryShown handler and counts each showing, so it must outlive the returned delegate.
std::unique_ptr<LCAppDelegate> launch(const cadra::mpd::PlayerOptions &options, int *shown)
{
    const auto player = cadra::mpd::Player::create(options);
    cadra::mpd::Player::setShared(player);
    LCiTunesPlaylist::initWithITunesPlaylist(nullptr, player->settings());
    LCAppDelegate::Options window;
    window.windowSize = QSize(1000, 700);
    // The steps of the launch that run on the main thread before its loop turns again: the
    // launch's stall is their sum, so each is printed.
    QElapsedTimer step;
    step.start();
    auto app = std::make_unique<LCAppDelegate>(window);
    app->setTerminator([] {});
    QObject::connect(app.get(), &LCAppDelegate::libraryShown, app.get(), [shown] { ++*shown; });
    // restart returns the time since the last start and starts again, so made, built and finished
    // are each one step's time, not running totals.
    const qint64 made = step.restart();
    app->awakeFromNib();
    const qint64 built = step.restart();
    app->applicationDidFinishLaunching();
    const qint64 finished = step.elapsed();
    std::printf("  launch steps: controller %lld ms, window %lld ms, finishing %lld ms\n",
                static_cast<long long>(made), static_cast<long long>(built),
                static_cast<long long>(finished));
    return app;
}

// Shuts down the shared player if one is set and then clears it, so that the next launch installs
// its player over none; each scenario calls it after resetting its delegate.
void endPlayer()
{
    if (const auto player = cadra::mpd::Player::shared())
        player->shutdown();
    cadra::mpd::Player::setShared(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen when the application
    // object is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard paths point at test locations, so the launched window does not read or write the
    // user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QTemporaryDir dir;
    platform::UserDefaults::setStandardUserDefaults(
        std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("bench.conf"))));
    // Every Qt message is dropped, so only the bench's own lines reach the output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // One probe serves both scenarios: each measured span is bracketed by start and stop, and
    // maxStallMs is read after stop.
    testsupport::StallProbe probe;
    qint64 launchStall = 0;

    // 1: nothing ever answers. The launch runs until the failed-load alert.
    {
        testsupport::SilentServer server;
        if (!server.ok()) {
            std::fprintf(stderr, "cannot make the silent server\n");
            return 1;
        }
        cadra::mpd::PlayerOptions options;
        options.settings = server.settings(3000);
        int shown = 0;
        probe.start();
        auto app = launch(options, &shown);
        // What follows the window's building: the wait for MPD, the alert.
        testsupport::StallProbe after;
        after.start();
        // Waits up to two minutes for the alert; if it never comes, the stall is still measured
        // and printed, with "NOT shown".
        const bool alerted = waitUntil([&] { return app->currentAlert() != nullptr; }, 120000);
        after.stop();
        probe.stop();
        // This figure covers everything from before the launch to the alert, including the
        // window's building.
        launchStall = probe.maxStallMs();
        std::printf("  after the window was built, longest stall %lld ms\n",
                    static_cast<long long>(after.maxStallMs()));
        std::printf("silent server: alert after the launch %s, longest stall %lld ms\n",
                    alerted ? "shown" : "NOT shown", static_cast<long long>(launchStall));
        // The delegate goes first, then the player it was launched with.
        app.reset();
        endPlayer();
    }

    // 2: a real MPD, stopped once the library is loaded; then a click on a track.
    QTemporaryDir music;
    // Two albums of six four-second tracks, so the library holds 12 tracks.
    if (!writeAlbum(music.path(), QStringLiteral("First"), 6, 4.0)
        || !writeAlbum(music.path(), QStringLiteral("Second"), 6, 4.0))
        return 1;
    testsupport::MpdFixture::Options fixture;
    fixture.musicDirectory = music.path();
    fixture.mixerType = QStringLiteral("software");
    testsupport::MpdFixture mpd(fixture);
    QString error;
    if (!mpd.start(&error)) {
        std::fprintf(stderr, "cannot start MPD: %s\n", qPrintable(error));
        return 1;
    }
    cadra::mpd::PlayerOptions options;
    options.settings = mpd.settings();
    int shown = 0;
    probe.start();
    auto app = launch(options, &shown);
    // Both must hold within a minute each: the library was shown at least once and it has
    // identifiers. Otherwise the bench ends with 1.
    if (!waitUntil([&] { return shown > 0; }, 60000)
        || !waitUntil([&] { return !app->musicLibrary()->sbIDs().isEmpty(); }, 60000)) {
        std::fprintf(stderr, "the library did not load\n");
        return 1;
    }
    probe.stop();
    std::printf("real MPD: launch to the library shown, longest stall %lld ms\n",
                static_cast<long long>(probe.maxStallMs()));
    // The reported launch stall is the larger of the two scenarios' figures.
    launchStall = std::max(launchStall, probe.maxStallMs());

    // Picks the first track of the first album that has any; the loops run on to the end, but the
    // null check keeps that first choice.
    std::shared_ptr<LCiTunesTrack> track;
    for (const auto &artist : app->musicLibrary()->artists())
        for (const auto &album : artist->albums())
            if (!track && !album->tracks().isEmpty())
                track = album->tracks().first();
    // SIGSTOP freezes the server process, so the click is measured while MPD does not answer;
    // SIGCONT afterwards lets the fixture stop it normally.
    const pid_t pid = pid_t(mpd.processId());
    ::kill(pid, SIGSTOP);
    probe.start();
    // The probe covers the click and the three seconds of event loop that follow it.
    app->playTrack(track);
    spin(3000);
    probe.stop();
    ::kill(pid, SIGCONT);
    const qint64 clickStall = probe.maxStallMs();

    std::printf("launch_max_stall_ms: %lld\n", static_cast<long long>(launchStall));
    std::printf("click_max_stall_ms: %lld\n", static_cast<long long>(clickStall));
    app.reset();
    endPlayer();
    return 0;
}
