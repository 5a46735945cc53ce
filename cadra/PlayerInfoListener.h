#pragma once

#include "cadra/MpdConnection.h"
#include "cadra/MpdPlayer.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace cadra::mpd {

// What the player-information notification tells, read from MPD's status and current song.
struct PlayerInfo {
    QString state; // "Playing", "Paused" or "Stopped"
    QByteArray uri; // the current song; empty when none (always when stopped)
    SongTags tags;
    // MPD's volume, -1 without a mixer; not part of what plays (see operator==).
    int volume = -1;
    // Where in the song MPD was when asked, and the song's length (0: unknown); neither is
    // part of what plays.
    double elapsed = 0;
    double duration = 0;

    bool operator==(const PlayerInfo &other) const;
    [[nodiscard]] QVariantMap userInfo() const;
};
// A stopped MPD still names the song at its queue position; the player reports no song then,
// just as it has no current track.
[[nodiscard]] PlayerInfo playerInfoFrom(const Pairs &status, const Pairs &currentSong);

// Whether a song that MPD reported `elapsed` seconds into, `secondsSince` seconds before it
// stopped (playing all that while), had reached its end of `duration` seconds. A song of
// unknown length counts as ended: nothing says otherwise.
[[nodiscard]] bool songRanToItsEnd(double elapsed, double secondsSince, double duration);

// Follows MPD on a connection and a thread of its own: it waits in MPD's "idle" for player
// and mixer events and posts kPlayerInfoNotification on the main thread when what plays has
// changed. Requests of the player are told to it: while one runs nothing is posted (MPD
// passes through states on the way, such as the stop inside a play request), and a request
// that asks for it is answered with exactly one notification when it ends. After a play
// request's answer the "Playing" state is always posted again, so callers see the answer,
// then "Playing", then "Stopped" when the song ends.
class PlayerInfoListener final {
public:
    struct Options {
        ConnectionSettings settings;
        QList<int> reconnectDelaysMs;
        const void *sender = nullptr; // the notifications' object
        // Ends a request the listener waits on when the program goes (optional).
        std::shared_ptr<const Interrupt> interrupt;
    };
    // Called on the listener's thread when every reconnect attempt failed.
    using GiveUp = std::function<void(const QString &reason)>;

    PlayerInfoListener(Options options, GiveUp onGiveUp);
    // Quits and waits.
    ~PlayerInfoListener();
    PlayerInfoListener(const PlayerInfoListener &) = delete;
    PlayerInfoListener &operator=(const PlayerInfoListener &) = delete;

    void start();
    // Interrupts the wait (MPD's idle or a pause between reconnects), closes the connection
    // and waits for the thread. Never from the listener's own thread.
    void quit();

    void beginRequest();
    void endRequest(bool answer);

    // Every reconnect attempt failed; the listener follows nothing any more.
    [[nodiscard]] bool hasGivenUp();

private:
    void run();
    bool connectWithRetries(QString *reason);
    bool pause(int ms); // false when asked to quit
    void wake();
    void drainWake();
    [[nodiscard]] bool quitRequested();
    void handlePending();
    // The state and the current song; a moment's "play" without a song is asked again about,
    // up to kSonglessRetries times kSonglessRetryMs.
    std::optional<PlayerInfo> readInfo();
    static constexpr int kSonglessRetries = 10;
    static constexpr int kSonglessRetryMs = 50;
    void post(const PlayerInfo &info);
    void postVolume(int volume);

    const Options m_options;
    const GiveUp m_onGiveUp;
    std::thread m_thread;
    int m_wakeFd = -1;

    std::mutex m_mutex; // the fields below, shared with the requesting thread
    bool m_quit = false;
    bool m_gaveUp = false;
    int m_requestDepth = 0;
    int m_answersOwed = 0;
    bool m_recheck = false;

    // The song MPD played at the last look, and when that look was: a stop that follows
    // is judged against it (the song's end, or a stop part-way through).
    void noteSong(const PlayerInfo &info);
    [[nodiscard]] std::optional<quint64> endedSong() const;

    // The listener thread's own.
    Connection m_connection;
    std::optional<PlayerInfo> m_lastPosted;
    bool m_afterReconnect = false;
    struct SongSeen {
        QByteArray uri;
        bool playing = false;
        double elapsed = 0;
        double duration = 0;
        std::chrono::steady_clock::time_point at;
    };
    SongSeen m_songSeen;
    std::optional<quint64> m_ended; // for the "Stopped" about to be posted
};

} // namespace cadra::mpd
