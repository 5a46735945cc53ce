#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace cadra::mpd {
class Player;
}

namespace quiven {

// How far into the playing song MPD is, for the title bar, the position line and the
// previous-track rule. MPD is asked (on the player's thread) when what plays changes and
// after a seek; in between, the time MPD gave is carried forward on a clock, and a tick once
// a second tells the views to show it. No request is made for the tick.
class NowPlayingPosition final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NowPlayingPosition)

public:
    // What MPD says of its song.
    struct Reading {
        bool answered = false;
        bool playing = false; // playing (not paused or stopped)
        bool hasSong = false; // a song is playing or paused
        double elapsed = 0; // seconds
        double duration = 0; // seconds; 0 when unknown
        QByteArray uri;
    };
    // Reads MPD's status on the player's thread and hands the reading back on this thread.
    using Reader = std::function<void(QObject *context, std::function<void(Reading)> answer)>;
    // Sends a seek to a position in seconds (MPD's `seekcur`); `done` follows on this thread
    // unless context has gone.
    using Seeker
        = std::function<void(QObject *context, double seconds, std::function<void()> done)>;
    // Seconds on a steady clock; tests turn it by hand.
    using Clock = std::function<double()>;

    // The defaults ask the process's shared player (none: nothing to ask).
    explicit NowPlayingPosition(QObject *parent = nullptr);
    ~NowPlayingPosition() override;

    void setReader(Reader reader) { m_reader = std::move(reader); }
    void setSeeker(Seeker seeker) { m_seeker = std::move(seeker); }
    void setClock(Clock clock);
    // Reads of the shared player (the defaults).
    [[nodiscard]] static Reader playerReader(std::function<std::shared_ptr<cadra::mpd::Player>()>);
    [[nodiscard]] static Seeker playerSeeker(std::function<std::shared_ptr<cadra::mpd::Player>()>);

    // Asks MPD again; a request while one is out is folded into one more after it.
    void refresh();
    // Moves the playing song to `seconds` (clamped into the song); shown at once.
    void seek(double seconds);

    // Seconds into the song now (carried forward while it plays, never past its length).
    [[nodiscard]] double elapsed() const;
    [[nodiscard]] double duration() const { return m_reading.duration; }
    [[nodiscard]] bool hasSong() const { return m_reading.hasSong; }
    [[nodiscard]] bool playing() const { return m_reading.playing; }
    [[nodiscard]] const QByteArray &uri() const { return m_reading.uri; }
    // Readings taken since this object was made (for tests that wait for a fresh one).
    [[nodiscard]] std::uint64_t readings() const { return m_readings; }

    // "m:ss" (or "h:mm:ss" from an hour on) of a number of seconds, rounded down.
    [[nodiscard]] static QString timeText(double seconds);

Q_SIGNALS:
    // The position to show changed: a new reading, a seek, or a second passed while playing.
    void changed();

private:
    void take(const Reading &reading);
    [[nodiscard]] double now() const;

    Reader m_reader;
    Seeker m_seeker;
    Clock m_clock;
    Reading m_reading;
    double m_readAt = 0;
    bool m_inFlight = false;
    bool m_again = false;
    std::uint64_t m_readings = 0;
    std::uint64_t m_observer = 0;
    QTimer m_tick;
};

} // namespace quiven
