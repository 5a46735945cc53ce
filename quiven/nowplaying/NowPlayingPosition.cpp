/*
 * Tracks how far into its song MPD is. A Reader, by default asking the shared player for `status`
 * and `currentsong`, hands back a Reading, and take() stores it together with the clock time it
 * arrived. elapsed() then adds the clock time since that arrival while playing, capped at the
 * duration. Readings are asked for after each player-information notification and after a seek,
 * with at most one read out at a time. The one-second tick runs only while playing and only emits
 * changed().
 */
#include "NowPlayingPosition.h"

#include "cadra/MpdPlayer.h"
#include "platform/NotificationCenter.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quiven {

namespace {

// The timer starts on the first call, so times count from then; only differences between two calls
// are used.
double steadySeconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

NowPlayingPosition::NowPlayingPosition(QObject *parent)
    : QObject(parent)
{
    const auto shared = [] { return cadra::mpd::Player::shared(); };
    m_reader = playerReader(shared);
    m_seeker = playerSeeker(shared);
    // The views show whole seconds: one tick a second while the song plays, from the clock.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &NowPlayingPosition::changed);
    // What plays changed (a new song, a pause, a stop): MPD is asked where it is, once the
    // observers of the same notification have taken the new state in.
    m_observer = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerInfoNotification, nullptr, this, [this](const platform::Notification &) {
            QTimer::singleShot(0, this, &NowPlayingPosition::refresh);
        });
}

NowPlayingPosition::~NowPlayingPosition()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
}

void NowPlayingPosition::setClock(Clock clock)
{
    // The time carried forward so far stays: it is taken into the reading on the old clock.
    const double carried = elapsed();
    m_clock = std::move(clock);
    // Example: a reading of 10 s taken at old-clock 100 and read at 103 carries 13; with the new
    // clock at 5, m_readAt becomes 5, so at new-clock 6 elapsed() gives 14.
    m_reading.elapsed = carried;
    m_readAt = now();
}

double NowPlayingPosition::now() const
{
    return m_clock ? m_clock() : steadySeconds();
}

NowPlayingPosition::Reader
NowPlayingPosition::playerReader(std::function<std::shared_ptr<cadra::mpd::Player>()> player)
{
    return [player = std::move(player)](QObject *context, std::function<void(Reading)> answer) {
        const auto p = player();
        // With no player the answer is a Reading whose `answered` is false, so refresh() clears
        // m_inFlight but keeps the last reading.
        if (!p) {
            answer(Reading {});
            return;
        }
        p->ask<Reading>(
            context,
            [](cadra::mpd::Player &mpd) {
                Reading reading;
                const auto status = mpd.request({ "status" });
                if (!status)
                    return reading;
                reading.answered = true;
                const QByteArray state = cadra::mpd::valueOf(*status, "state");
                reading.playing = state == "play";
                reading.hasSong = state == "play" || state == "pause";
                // When stopped, elapsed and duration stay 0 and no `currentsong` request is made.
                if (!reading.hasSong)
                    return reading;
                reading.elapsed = cadra::mpd::valueOf(*status, "elapsed").toDouble();
                reading.duration = cadra::mpd::valueOf(*status, "duration").toDouble();
                if (const auto song = mpd.request({ "currentsong" })) {
                    reading.uri = cadra::mpd::valueOf(*song, "file");
                    // The song's own duration is used only when the status gave none.
                    if (reading.duration <= 0)
                        reading.duration = cadra::mpd::valueOf(*song, "duration").toDouble();
                }
                return reading;
            },
            std::move(answer));
    };
}

NowPlayingPosition::Seeker
NowPlayingPosition::playerSeeker(std::function<std::shared_ptr<cadra::mpd::Player>()> player)
{
    return [player = std::move(player)](QObject *context, double seconds,
                                        std::function<void()> done) {
        const auto p = player();
        // With no player `done` is never called, so the position seek() showed stays until the
        // next reading.
        if (!p)
            return;
        p->ask<bool>(
            context,
            [seconds](cadra::mpd::Player &mpd) {
                // Three decimals, e.g. 12.5 is sent as "12.500"; whether MPD accepted it is not
                // passed on.
                return mpd.request({ "seekcur", QByteArray::number(seconds, 'f', 3) }).has_value();
            },
            [done = std::move(done)](bool) {
                if (done)
                    done();
            });
    };
}

void NowPlayingPosition::refresh()
{
    if (!m_reader)
        return;
    if (m_inFlight) {
        m_again = true;
        return;
    }
    m_inFlight = true;
    m_reader(this, [this](Reading reading) {
        // Cleared before the repeat below, or that refresh() would only set m_again again.
        m_inFlight = false;
        if (reading.answered)
            take(reading);
        // Any number of refresh() calls made while the read was out lead to exactly one more read.
        if (std::exchange(m_again, false))
            refresh();
    });
}

void NowPlayingPosition::take(const Reading &reading)
{
    m_reading = reading;
    m_readAt = now();
    ++m_readings;
    if (m_reading.playing)
        m_tick.start();
    else
        m_tick.stop();
    Q_EMIT changed();
}

void NowPlayingPosition::seek(double seconds)
{
    if (!m_reading.hasSong)
        return;
    // Example: with a 200 s song, 250 becomes 200; with an unknown length, -3 becomes 0 and large
    // values pass.
    if (m_reading.duration > 0)
        seconds = std::clamp(seconds, 0.0, m_reading.duration);
    else
        seconds = std::max(0.0, seconds);
    // Shown at once; MPD's own answer follows.
    m_reading.elapsed = seconds;
    m_readAt = now();
    Q_EMIT changed();
    if (m_seeker) {
        m_seeker(this, seconds, [this] { refresh(); });
    }
}

double NowPlayingPosition::elapsed() const
{
    double seconds = m_reading.elapsed;
    // The max() keeps a clock that reads earlier than m_readAt from moving the position backwards.
    if (m_reading.playing)
        seconds += std::max(0.0, now() - m_readAt);
    if (m_reading.duration > 0)
        seconds = std::min(seconds, m_reading.duration);
    return seconds;
}

QString NowPlayingPosition::timeText(double seconds)
{
    // Example: 3725.9 floors to 3725, giving "1:02:05"; 75 gives "1:15"; negative seconds give
    // "0:00".
    const qint64 whole = qint64(std::floor(std::max(0.0, seconds)));
    const qint64 h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QChar(u'0'))
            .arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(s, 2, 10, QChar(u'0'));
}

} // namespace quiven
