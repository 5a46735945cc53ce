#pragma once

// The player application: MPD driven through our own protocol client, offering the scripting
// operations the playback engine asks for (the library source and its Music playlist, the
// current track, the transport, the volume) and the player-information notification.

#include "cadra/MpdConnection.h"
#include "cadra/PrivateMpd.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace cadra::mpd {

class Player;
class PlayerInfoListener;
class PlayerThread;
struct TerminationState;

// The player's scripting interface answers with four-character codes.
[[nodiscard]] constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24)
        | (std::uint32_t(std::uint8_t(code[1])) << 16) | (std::uint32_t(std::uint8_t(code[2])) << 8)
        | std::uint32_t(std::uint8_t(code[3]));
}
[[nodiscard]] QString fourCharString(std::uint32_t code);

inline constexpr std::uint32_t kSourceKindLibrary = fourCharCode("kLib");
inline constexpr std::uint32_t kPlaylistSpecialKindMusic = fourCharCode("kSpZ");
inline constexpr std::uint32_t kPlayerStatePlaying = fourCharCode("kPSP");
inline constexpr std::uint32_t kPlayerStatePaused = fourCharCode("kPSp");
inline constexpr std::uint32_t kPlayerStateStopped = fourCharCode("kPSS");

// Posted on the main thread whenever what plays changes, and once in answer to each play
// and stop request. Keys: "Player State" ("Playing", "Paused", "Stopped"), and while a song
// is current "PersistentID" (quint64, the library item's persistentID), "Name", "Artist",
// "Album". The notification's object is the Player.
inline const QString kPlayerInfoNotification = QStringLiteral("com.apple.iTunes.playerInfo");
// Posted on the main thread, once, when the player is gone for good: our private MPD exited
// without being asked to, or a configured MPD stayed unreachable through every reconnect
// attempt. Key "Reason" (text, never holding the password).
inline const QString kPlayerTerminatedNotification = QStringLiteral("player terminated");
// Set in the player-information dictionary of the first state posted after the connection to
// MPD was lost and made again: what changed meanwhile is the outage's doing (a song cut off
// by MPD's restart), not a song that ended.
inline const QString kAfterReconnectKey = QStringLiteral("After Reconnect");
// Set in a "Stopped" player-information dictionary when the song that was playing ran to its
// end (MPD's elapsed time, carried forward while it played, reached the song's length): the
// song's persistent identifier (quint64). Absent when MPD was stopped part-way through.
inline const QString kTrackEndedKey = QStringLiteral("Track Ended");

// Posted on the main thread when MPD's volume changed (another client's `setvol`, say), without
// a player-information notification: "Volume" (int 0 to 100, -1 when the output has no mixer).
inline const QString kPlayerVolumeNotification = QStringLiteral("player volume");
// Posted on the main thread when the connection to MPD is lost for good or comes back:
// "Connected" (bool), "Host" (where MPD is, never with the password), "Reason" (text, when
// lost), "Restarted" (bool, our own MPD started again after it exited).
inline const QString kPlayerConnectionNotification = QStringLiteral("player connection");
// Posted on the main thread when a queue of another client was kept as a stored playlist
// before ours replaced it: "Name" (the stored playlist's name).
inline const QString kPlayerQueueSavedNotification = QStringLiteral("player queue saved");

// What a song of the player answers about itself.
struct SongTags {
    QString name; // the Title tag, else the file name without its extension
    QString artist;
    QString album;
    double duration = 0; // seconds
    int trackNumber = 0;
};
[[nodiscard]] SongTags songTagsFrom(const Pairs &song);

// One track of the player, by reference: its properties are read from MPD when asked (each
// a round trip), except for the current track, whose properties arrive with it.
class PlayerTrack final {
public:
    PlayerTrack() = default;
    PlayerTrack(std::shared_ptr<Player> player, QByteArray uri,
                std::optional<SongTags> known = std::nullopt);

    // No song: the request failed, or (with a player) nothing is current.
    [[nodiscard]] bool isNull() const { return m_uri.isEmpty(); }
    [[nodiscard]] const QByteArray &uri() const { return m_uri; }
    [[nodiscard]] const std::shared_ptr<Player> &player() const { return m_player; }

    // 16 upper-case hexadecimal digits, worked out from the URI exactly as the library item's
    // persistentID is, so the two sides agree; empty for no song.
    [[nodiscard]] QString persistentID() const;
    // nullopt when the player did not answer (or there is no player at all); empty text when
    // the song lacks the tag or no song is current.
    [[nodiscard]] std::optional<QString> name() const;
    [[nodiscard]] std::optional<QString> artist() const;
    [[nodiscard]] std::optional<QString> album() const;
    [[nodiscard]] std::optional<double> duration() const;
    [[nodiscard]] std::optional<int> trackNumber() const;

    // Makes this song the only one MPD plays, once: no repeat, no random, single mode, so
    // MPD stops at its end. `once` false leaves single mode off.
    bool playOnce(bool once = true) const;

    // Property reads by name, for the caching proxy: a text property answers a QString, a
    // number a double or int; an invalid QVariant when the player did not answer.
    [[nodiscard]] static const QStringList &propertyNames();
    [[nodiscard]] static bool respondsToProperty(const QString &name);
    // The type a property answers (QString, double or int); invalid for an unknown name.
    [[nodiscard]] static QMetaType propertyType(const QString &name);
    [[nodiscard]] QVariant valueForProperty(const QString &name) const;

private:
    [[nodiscard]] std::optional<SongTags> tags() const;

    std::shared_ptr<Player> m_player;
    QByteArray m_uri;
    std::shared_ptr<const SongTags> m_known;
};

// Every track of the player's Music playlist with their identifiers, taken in one sweep.
// A library of 200,000 songs has as many elements, kept for the program's life: the
// identifiers are kept as numbers, and a URI the library holds already is not copied again
// (the list refers to its position among the library's; the library stays alive with the
// list); the others are stored back to back in blocks of the list's own. No string object
// and no allocation per URI or per identifier.
class PlayerTrackList final {
public:
    // The URIs held elsewhere, by position: the URI at a position, or empty bytes for none.
    // What it reads from lives as long as the function.
    using HeldUris = std::function<QByteArrayView(std::uint32_t position)>;

    PlayerTrackList() = default;
    explicit PlayerTrackList(std::shared_ptr<Player> player, HeldUris held = {});
    // Identifiers worked out from the URIs.
    PlayerTrackList(std::shared_ptr<Player> player, const QList<QByteArray> &uris);
    // Identifiers as given, one per URI (for tests of the lookup); kept as written.
    PlayerTrackList(std::shared_ptr<Player> player, const QList<QByteArray> &uris, QStringList ids);

    // Adds one song at the end; its identifier is worked out from the URI. `heldAt` is the
    // position of the same URI among the held ones: the list then refers to it instead of
    // copying. A position holding other bytes (or none) is not taken: the URI is copied.
    void append(QByteArrayView uri, std::optional<std::uint32_t> heldAt = std::nullopt);
    // The same with the identifier worked out already (persistentIDForUri of the URI).
    void append(QByteArrayView uri, std::uint64_t id, std::optional<std::uint32_t> heldAt);
    // Gives back the room the appends left over.
    void squeeze();

    [[nodiscard]] qsizetype size() const { return qsizetype(m_ids.size()); }
    [[nodiscard]] bool isEmpty() const { return m_ids.empty(); }
    [[nodiscard]] PlayerTrack at(qsizetype i) const;
    [[nodiscard]] QByteArrayView uriAt(qsizetype i) const;
    // How many URIs are referred to among the held ones rather than copied into the list.
    [[nodiscard]] qsizetype heldCount() const { return size() - qsizetype(m_copyStarts.size()); }
    // Every URI, in element order (made on each call).
    [[nodiscard]] QList<QByteArray> uris() const;
    // The persistentID of every element, in element order: one property of the whole list
    // in one go, instead of one request per track (made on each call).
    [[nodiscard]] QStringList persistentIDs() const;
    // The position of the element with that identifier, or -1: the first whose identifier
    // is written as the number in upper-case hexadecimal without leading zeros, else the
    // first with all 16 digits. (Identifiers worked out here always have 16 digits.)
    [[nodiscard]] qsizetype indexOfPersistentID(std::uint64_t persistentID) const;

private:
    // Room for the copied URIs, in blocks that never move (a URI keeps its address while
    // the list grows).
    const char *store(QByteArrayView uri);
    // An element's URI: a position among the held ones, or with this bit, the number of a
    // copy.
    static constexpr std::uint32_t kCopied = std::uint32_t(1) << 31;

    std::shared_ptr<Player> m_player;
    HeldUris m_held;
    std::vector<std::uint64_t> m_ids;
    std::vector<std::uint32_t> m_uris; // per element: held position or kCopied | copy
    std::vector<const char *> m_copyStarts; // per copy: where its bytes are
    std::vector<std::uint32_t> m_copySizes;
    std::vector<std::unique_ptr<char[]>> m_blocks; // the copies' bytes
    char *m_blockAt = nullptr; // the free end of the block copies go into
    std::size_t m_blockFree = 0; // bytes left there
    std::optional<QStringList> m_givenIds; // identifiers given as text, when they were
};

class PlayerPlaylist final {
public:
    PlayerPlaylist(std::shared_ptr<Player> player, QString name, std::uint32_t specialKind);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] std::uint32_t specialKind() const { return m_specialKind; }
    [[nodiscard]] const std::shared_ptr<Player> &player() const { return m_player; }
    // Every song of MPD's database, read page by page on a connection of its own (so a
    // loading thread may call it while the main thread drives the player). nullopt when the
    // read fails part-way. `find` answers, for a URI and its identifier, its position
    // among the URIs `held` gives (none when it is not there): those are not copied.
    using FindHeld
        = std::function<std::optional<std::uint32_t>(QByteArrayView uri, std::uint64_t id)>;
    [[nodiscard]] std::optional<PlayerTrackList> tracks(const FindHeld &find = {},
                                                        PlayerTrackList::HeldUris held = {}) const;

private:
    std::shared_ptr<Player> m_player;
    QString m_name;
    std::uint32_t m_specialKind = 0;
};

class PlayerSource final {
public:
    PlayerSource(std::shared_ptr<Player> player, QString name, std::uint32_t kind);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] std::uint32_t kind() const { return m_kind; }
    [[nodiscard]] QList<std::shared_ptr<PlayerPlaylist>> playlists() const;

private:
    std::shared_ptr<Player> m_player;
    QString m_name;
    std::uint32_t m_kind = 0;
};

struct PlayerOptions {
    // The MPD to drive when no private one is used.
    ConnectionSettings settings;
    // Launch and use our own MPD (the default when MPD_HOST and MPD_PORT are unset).
    bool usePrivateMpd = false;
    PrivateMpdOptions privateMpd;
    // Upper bound of each request from the program (the configured timeout applies when it
    // is shorter): these requests come from the interface thread.
    int requestTimeoutMs = 5000;
    // Waits between the idle listener's reconnect attempts after the connection was lost;
    // when the last one fails too, a configured MPD counts as terminated.
    QList<int> reconnectDelaysMs { 250, 500, 1000, 2000, 4000 };
    // Our own MPD is started again after it exited, at most this many times a minute; after
    // that it counts as terminated.
    int privateRestartsPerMinute = 3;
};

// The modes of MPD's queue that playing one track changes.
struct QueueModes {
    bool repeat = false;
    bool random = false;
    QByteArray single = "0"; // "0", "1" or "oneshot"
    bool consume = false;
};

// What came of a play request once MPD had a moment to start: nothing when it plays, else
// MPD's reason (its status `error`, or the state it stayed in).
struct PlayOutcome {
    bool sent = false; // MPD answered about its state
    QString error; // empty: playing, or MPD did not answer
};

// The player application.
//
// Threads: the requests below block their caller until MPD answers (never longer than the
// request timeout; a connection found lost is opened again once before a request fails). The
// program never makes them on the main thread: it hands them to the player's own thread with
// post() or ask(), which owns the command connection and runs the jobs one at a time in the
// order given, and ask() brings the answer back as a queued call on the main thread (dropped
// when the context object has gone). A silent or stopped MPD therefore holds up the player
// thread, never the window. The idle listener follows MPD on a thread of its own and posts
// its notifications on the main thread; the track sweep and the wait for the database run on
// the loading thread with connections of their own. Tools and tests may still call the
// requests directly from any one thread.
class Player final : public std::enable_shared_from_this<Player> {
    struct Passkey { };

public:
    using Options = PlayerOptions;

    [[nodiscard]] static std::shared_ptr<Player> create(Options options);
    // The conventions of every MPD client: MPD_HOST and MPD_PORT name the MPD. With neither
    // set, our private MPD on `musicDirectory` (empty: the stored setting, else the XDG
    // music folder).
    [[nodiscard]] static std::shared_ptr<Player> fromEnvironment(const QString &musicDirectory
                                                                 = {});
    [[nodiscard]] static bool environmentNamesMpd();

    // The process-wide player (null until set); it is shut down when the application object
    // goes away.
    [[nodiscard]] static std::shared_ptr<Player> shared();
    static void setShared(std::shared_ptr<Player> player);

    Player(Passkey, Options options);
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // A connection to the MPD succeeds (for the private one: once it has been launched).
    bool isRunning();
    // Private MPD: launches it and waits for its socket (starting a database update when the
    // database is missing or older than the music folder). Configured MPD: connects, trying
    // a few times.
    bool run();

    [[nodiscard]] QList<std::shared_ptr<PlayerSource>> sources();
    // What plays or is paused; a track without song (empty name) when MPD is stopped, so a
    // stopped player has no current track even though MPD keeps its queue position.
    [[nodiscard]] PlayerTrack currentTrack();
    // Skips to the next song of MPD's queue; at its end MPD stops and nothing is current.
    bool nextTrack();
    [[nodiscard]] std::uint32_t playerState();
    // 0 to 100; an output without a mixer reads as 0 and ignores writes (with a log line).
    [[nodiscard]] int soundVolume();
    void setSoundVolume(int volume);
    // Pauses when playing, else plays.
    bool playpause();
    bool stop();

    [[nodiscard]] ConnectionSettings settings() const;
    [[nodiscard]] bool isPrivate() const { return m_options.usePrivateMpd; }
    [[nodiscard]] PrivateMpd *privateMpd() const { return m_private.get(); }
    [[nodiscard]] const Options &options() const { return m_options; }

    // Blocks until a database update of the private MPD has finished, posting its progress
    // (kPlayerDatabaseUpdateNotification). Returns at once when none is running or the MPD
    // is not ours. Any thread.
    bool waitForDatabase(int pollMs = 250);

    // Stops the idle listener and the private MPD we launched. Called when the application
    // object goes away; the player answers nothing afterwards. A request still waiting on MPD
    // is given up rather than waited for. The queue modes a play request changed on an MPD
    // that is not ours are put back, on a thread and a connection of their own, waited for
    // a second or two at most.
    void shutdown();

    // Runs job on the player thread; returns at once.
    void post(std::function<void(Player &)> job);
    // Runs job on the player thread, then answer(result) on the main thread unless context
    // has gone by then. Called on the main thread.
    template<class R>
    void ask(QObject *context, std::function<R(Player &)> job, std::function<void(R)> answer)
    {
        post([guard = QPointer<QObject>(context), job = std::move(job),
              answer = std::move(answer)](Player &player) mutable {
            R result = job(player);
            answerOnMainThread(
                [guard, answer = std::move(answer), result = std::move(result)]() mutable {
                    if (guard)
                        answer(std::move(result));
                });
        });
    }
    // Jobs posted and not finished yet.
    [[nodiscard]] int pendingJobs() const;
    [[nodiscard]] bool onPlayerThread() const;

    // Why the last run() or request failed, in MPD's or the connection's words.
    [[nodiscard]] QString lastError() const;
    // Where MPD is, for messages: the host (or socket) without the password.
    [[nodiscard]] QString displayHost() const;
    // Drops the command connection and opens it again, with a new idle listener when the old
    // one gave up; posts kPlayerConnectionNotification when that brings MPD back. Player thread.
    bool reconnect();
    // MPD's volume, -1 when the output has no mixer; nullopt when MPD did not answer.
    [[nodiscard]] std::optional<int> mixerVolume();
    // Waits (up to waitMs) to see MPD play after a play request: it plays once time moves on,
    // and has not when its status carries an error or it leaves the play state.
    [[nodiscard]] PlayOutcome confirmPlaying(int waitMs = 3000);
    // The modes found before the first play request changed them; none when MPD is ours or
    // nothing was played yet.
    [[nodiscard]] std::optional<QueueModes> savedModes() const;

    // While a hold lives, no player-information notification is posted; when it ends the
    // state is looked at again (and posted if it changed). A play request made during a
    // hold is answered when the hold ends, so a sequence of requests reads as one.
    class NotificationHold final {
    public:
        explicit NotificationHold(std::shared_ptr<Player> player);
        ~NotificationHold();
        NotificationHold(const NotificationHold &) = delete;
        NotificationHold &operator=(const NotificationHold &) = delete;

    private:
        std::shared_ptr<Player> m_player;
        std::uint64_t m_generation = 0; // of the listener told; 0: none
    };

    // For tracks and playlists.
    std::optional<Pairs> request(const QList<QByteArray> &args);
    // refused: MPD's reason when it took the song but refused to play it (its only output
    // cannot be opened, say); the song is then queued and the call answers false.
    bool playOnce(const QByteArray &uri, bool once, QString *refused = nullptr);
    [[nodiscard]] std::optional<SongTags> songTags(const QByteArray &uri);
    [[nodiscard]] std::optional<QList<QByteArray>> allSongUris() const;
    // Every song of the database on a connection of its own, in database order: `visit`
    // sees each URI (valid only during the call). False when the read fails part-way.
    bool visitAllSongUris(const std::function<void(QByteArrayView uri)> &visit) const;

private:
    class RequestScope;

    static void answerOnMainThread(std::function<void()> fn);
    // Puts the modes back on the MPD at `settings`, off the calling thread, waiting for it
    // a bounded while.
    static void restoreModes(ConnectionSettings settings, const QueueModes &modes);
    // Before our first play request replaces a configured MPD's queue: keeps a queue of more
    // than one song as a stored playlist and remembers the modes. Lock held.
    void takeOverQueueLocked(const Pairs &status);
    // Our MPD exited: start it again on the player thread, or give up when it keeps exiting.
    void privateExited(const QString &reason);
    void restartPrivate(const QString &reason);
    void postConnection(bool connected, const QString &reason, bool restarted = false) const;
    bool openLocked();
    // quiet: an ACK is an expected answer, logged by the caller if at all.
    std::optional<Pairs> requestLocked(const QList<QByteArray> &args, bool quiet = false);
    void ensureListener();

    const Options m_options;
    const std::shared_ptr<TerminationState> m_termination;
    // Triggered by shutdown(): the command connection and the listener stop waiting on MPD.
    const std::shared_ptr<Interrupt> m_interrupt = std::make_shared<Interrupt>();
    std::unique_ptr<PrivateMpd> m_private;
    mutable std::mutex m_mutex; // the command connection and the listener pointer
    Connection m_connection;
    std::unique_ptr<PlayerInfoListener> m_listener;
    std::uint64_t m_listenerGeneration = 0; // counts the listeners made
    std::atomic<bool> m_privateReady { false };
    std::atomic<bool> m_shutDown { false };
    bool m_queueTakenOver = false; // the rest under m_mutex
    std::optional<QueueModes> m_savedModes;
    std::deque<qint64> m_restartTimes; // player thread only
    QString m_lastError; // under m_mutex
    std::unique_ptr<PlayerThread> m_thread;
};

} // namespace cadra::mpd
