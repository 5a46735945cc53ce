#include "StartupTimeline.h"

#include <QCoreApplication>

#include <array>
#include <chrono>

Q_LOGGING_CATEGORY(lcStartup, "quiven.startup", QtWarningMsg)

namespace quiven::startup {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point s_begin;
bool s_begun = false;
std::array<bool, 6> s_reached {};

const char *nameOf(Stage stage)
{
    switch (stage) {
    case Stage::WindowShown:
        return "window shown";
    case Stage::LaunchFinished:
        return "launch finished";
    case Stage::PlayerReached:
        return "player reached";
    case Stage::LibraryReady:
        return "library ready";
    case Stage::ArtistsPainted:
        return "artists painted";
    case Stage::ArtistsOnScreen:
        return "artists on screen";
    }
    return "?";
}

} // namespace

void begin()
{
    s_begin = Clock::now();
    s_begun = true;
    if (!lcStartup().isInfoEnabled())
        return;
    // steady_clock is CLOCK_MONOTONIC here, the clock a launcher reads with clock_gettime or
    // Python's time.monotonic.
    const double monotonic = std::chrono::duration<double>(s_begin.time_since_epoch()).count();
    qCInfo(lcStartup, "startup: main began at %.6f s on the monotonic clock", monotonic);
}

void reached(Stage stage)
{
    // Every stage is reached on the main thread, so the flags need no lock.
    bool &done = s_reached[std::size_t(stage)];
    if (done || !s_begun)
        return;
    done = true;
    if (!lcStartup().isInfoEnabled())
        return;
    const double seconds = std::chrono::duration<double>(Clock::now() - s_begin).count();
    qCInfo(lcStartup, "startup: %s %.4f s after main", nameOf(stage), seconds);
    // A repaint runs to its end (the flush included) before the event loop turns again. The
    // window's update requests report that end themselves; a first frame painted for an
    // expose has no such report, and this call, queued behind what that repaint queued,
    // reports it instead.
    if (stage == Stage::ArtistsPainted)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { reached(Stage::ArtistsOnScreen); },
            Qt::QueuedConnection);
}

void windowFrameDone()
{
    if (s_reached[std::size_t(Stage::ArtistsPainted)])
        reached(Stage::ArtistsOnScreen);
}

} // namespace quiven::startup
