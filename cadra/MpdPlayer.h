#pragma once

// The player application: MPD driven through our own protocol client, offering the scripting
// operations the playback engine asks for (the library source and its Music playlist, the
// current track, the transport, the volume) and the player-information notification.

#include "cadra/MpdConnection.h"
#include "cadra/PrivateMpd.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace cadra::mpd {

class Player;
class PlayerInfoListener;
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
class PlayerTrackList final {
public:
    PlayerTrackList() = default;
    // Identifiers worked out from the URIs.
    PlayerTrackList(std::shared_ptr<Player> player, QList<QByteArray> uris);
    // Identifiers as given, one per URI (for tests of the lookup).
    PlayerTrackList(std::shared_ptr<Player> player, QList<QByteArray> uris, QStringList ids);

    [[nodiscard]] qsizetype size() const { return m_uris.size(); }
    [[nodiscard]] bool isEmpty() const { return m_uris.isEmpty(); }
    [[nodiscard]] PlayerTrack at(qsizetype i) const;
    [[nodiscard]] const QList<QByteArray> &uris() const { return m_uris; }
    // The persistentID of every element, in element order: one property of the whole list
    // in one go, instead of one request per track.
    [[nodiscard]] const QStringList &persistentIDs() const { return m_ids; }

private:
    std::shared_ptr<Player> m_player;
    QList<QByteArray> m_uris;
    QStringList m_ids;
};

class PlayerPlaylist final {
public:
    PlayerPlaylist(std::shared_ptr<Player> player, QString name, std::uint32_t specialKind);
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] std::uint32_t specialKind() const { return m_specialKind; }
    [[nodiscard]] const std::shared_ptr<Player> &player() const { return m_player; }
    // Every song of MPD's database, read page by page on a connection of its own (so a
    // loading thread may call it while the main thread drives the player). nullopt when the
    // read fails part-way.
    [[nodiscard]] std::optional<PlayerTrackList> tracks() const;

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
};

// The player application. Requests block the caller until MPD answers, never longer than
// the request timeout; a connection found lost is opened again once before a request fails.
// Driven from one thread (the main thread in the program); the track sweep and the wait for
// the database may run on another.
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
    // object goes away; the player answers nothing afterwards.
    void shutdown();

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
    bool playOnce(const QByteArray &uri, bool once);
    [[nodiscard]] std::optional<SongTags> songTags(const QByteArray &uri);
    [[nodiscard]] std::optional<QList<QByteArray>> allSongUris() const;

private:
    class RequestScope;

    bool openLocked();
    // quiet: an ACK is an expected answer, logged by the caller if at all.
    std::optional<Pairs> requestLocked(const QList<QByteArray> &args, bool quiet = false);
    void ensureListener();

    const Options m_options;
    const std::shared_ptr<TerminationState> m_termination;
    std::unique_ptr<PrivateMpd> m_private;
    mutable std::mutex m_mutex; // the command connection and the listener pointer
    Connection m_connection;
    std::unique_ptr<PlayerInfoListener> m_listener;
    std::uint64_t m_listenerGeneration = 0; // counts the listeners made
    std::atomic<bool> m_privateReady { false };
    std::atomic<bool> m_shutDown { false };
};

} // namespace cadra::mpd
