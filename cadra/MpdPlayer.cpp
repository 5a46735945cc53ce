#include "MpdPlayer.h"

#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdServerSettings.h"
#include "cadra/PlayerInfoListener.h"
#include "cadra/PlayerThread.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QtDebug>

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.player.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcPlayer, "quiven.player", QtInfoMsg)
} // namespace

namespace cadra::mpd {

namespace {

std::mutex s_sharedMutex;
std::shared_ptr<Player> s_shared;
bool s_postRoutineAdded = false;

void shutdownSharedPlayer()
{
    std::shared_ptr<Player> player;
    {
        std::lock_guard lock(s_sharedMutex);
        player = std::move(s_shared);
    }
    if (player)
        player->shutdown();
}

// MPD's ACK code for "not playing", the answer to "next" on a stopped player.
constexpr int kAckNotPlaying = 55;

} // namespace

// One termination notification per player, whoever notices first (the private MPD's
// process watch on the main thread or the idle listener's thread).
struct TerminationState {
    std::atomic<bool> posted { false };
    const void *sender = nullptr;

    void post(const QString &reason)
    {
        if (posted.exchange(true))
            return;
        qWarning("player terminated: %s", qUtf8Printable(reason));
        platform::runOnMainThread([sender = sender, reason] {
            platform::NotificationCenter::defaultCenter().post(
                kPlayerTerminatedNotification, sender, { { QStringLiteral("Reason"), reason } });
        });
    }
};

QString fourCharString(std::uint32_t code)
{
    const char text[4] = { char(code >> 24), char(code >> 16), char(code >> 8), char(code) };
    return QString::fromLatin1(text, 4);
}

SongTags songTagsFrom(const Pairs &song)
{
    SongTags tags;
    QByteArray uri;
    for (const Pair &p : song) {
        if (p.name == "file")
            uri = p.value;
        else if (p.name == "Title" && tags.name.isEmpty())
            tags.name = QString::fromUtf8(p.value);
        else if (p.name == "Artist" && tags.artist.isEmpty())
            tags.artist = QString::fromUtf8(p.value);
        else if (p.name == "Album" && tags.album.isEmpty())
            tags.album = QString::fromUtf8(p.value);
        else if (p.name == "duration")
            tags.duration = p.value.toDouble();
        else if (p.name == "Time" && tags.duration == 0)
            tags.duration = p.value.toDouble();
        else if (p.name == "Track")
            tags.trackNumber = int(numberBeforeSlash(p.value));
    }
    // The library names an untitled item after its file; the player does the same, so the
    // two sides show one name.
    if (tags.name.isEmpty() && !uri.isEmpty())
        tags.name = titleFromUri(uri);
    return tags;
}

// ---- PlayerTrack ----

PlayerTrack::PlayerTrack(std::shared_ptr<Player> player, QByteArray uri,
                         std::optional<SongTags> known)
    : m_player(std::move(player))
    , m_uri(std::move(uri))
    , m_known(known ? std::make_shared<const SongTags>(std::move(*known)) : nullptr)
{
}

QString PlayerTrack::persistentID() const
{
    if (isNull())
        return {};
    return persistentIDString(persistentIDForUri(m_uri));
}

std::optional<SongTags> PlayerTrack::tags() const
{
    if (m_known)
        return *m_known;
    if (isNull() || !m_player)
        return std::nullopt;
    return m_player->songTags(m_uri);
}

std::optional<QString> PlayerTrack::name() const
{
    if (const auto t = tags())
        return t->name;
    return std::nullopt;
}

std::optional<QString> PlayerTrack::artist() const
{
    if (const auto t = tags())
        return t->artist;
    return std::nullopt;
}

std::optional<QString> PlayerTrack::album() const
{
    if (const auto t = tags())
        return t->album;
    return std::nullopt;
}

std::optional<double> PlayerTrack::duration() const
{
    if (const auto t = tags())
        return t->duration;
    return std::nullopt;
}

std::optional<int> PlayerTrack::trackNumber() const
{
    if (const auto t = tags())
        return t->trackNumber;
    return std::nullopt;
}

bool PlayerTrack::playOnce(bool once) const
{
    if (isNull() || !m_player)
        return false;
    return m_player->playOnce(m_uri, once);
}

const QStringList &PlayerTrack::propertyNames()
{
    static const QStringList names { QStringLiteral("name"),     QStringLiteral("artist"),
                                     QStringLiteral("album"),    QStringLiteral("persistentID"),
                                     QStringLiteral("duration"), QStringLiteral("trackNumber") };
    return names;
}

bool PlayerTrack::respondsToProperty(const QString &name)
{
    return propertyNames().contains(name);
}

QMetaType PlayerTrack::propertyType(const QString &name)
{
    if (name == u"duration")
        return QMetaType::fromType<double>();
    if (name == u"trackNumber")
        return QMetaType::fromType<int>();
    if (respondsToProperty(name))
        return QMetaType::fromType<QString>();
    return {};
}

QVariant PlayerTrack::valueForProperty(const QString &name) const
{
    if (name == u"persistentID")
        return isNull() ? QVariant() : QVariant(persistentID());
    if (!respondsToProperty(name))
        return {};
    const auto t = tags();
    if (!t)
        return {};
    if (name == u"name")
        return t->name;
    if (name == u"artist")
        return t->artist;
    if (name == u"album")
        return t->album;
    if (name == u"duration")
        return t->duration;
    return t->trackNumber;
}

// ---- PlayerTrackList, PlayerPlaylist, PlayerSource ----

PlayerTrackList::PlayerTrackList(std::shared_ptr<Player> player, HeldUris held)
    : m_player(std::move(player))
    , m_held(std::move(held))
{
}

PlayerTrackList::PlayerTrackList(std::shared_ptr<Player> player, const QList<QByteArray> &uris)
    : m_player(std::move(player))
{
    m_ids.reserve(size_t(uris.size()));
    m_uris.reserve(size_t(uris.size()));
    for (const QByteArray &uri : uris)
        append(uri);
    squeeze();
}

PlayerTrackList::PlayerTrackList(std::shared_ptr<Player> player, const QList<QByteArray> &uris,
                                 QStringList ids)
    : PlayerTrackList(std::move(player), uris)
{
    ids.resize(uris.size());
    m_givenIds = std::move(ids);
}

const char *PlayerTrackList::store(QByteArrayView uri)
{
    // Blocks big enough that their count stays small, small enough that the unused end of
    // the last one does not matter.
    constexpr std::size_t kBlockBytes = std::size_t(64) << 10;
    const auto bytes = std::size_t(uri.size());
    if (bytes == 0)
        return nullptr;
    char *at = nullptr;
    if (bytes > kBlockBytes / 4) {
        // A long URI gets a block of its own; the shared block keeps its room.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        at = m_blocks.back().get();
    } else {
        if (bytes > m_blockFree) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            m_blockAt = m_blocks.back().get();
            m_blockFree = kBlockBytes;
        }
        at = m_blockAt;
        m_blockAt += bytes;
        m_blockFree -= bytes;
    }
    std::memcpy(at, uri.data(), bytes);
    return at;
}

void PlayerTrackList::append(QByteArrayView uri, std::optional<std::uint32_t> heldAt)
{
    append(uri, persistentIDForUri(uri), heldAt);
}

void PlayerTrackList::append(QByteArrayView uri, std::uint64_t id,
                             std::optional<std::uint32_t> heldAt)
{
    m_ids.push_back(id);
    if (heldAt && *heldAt < kCopied && m_held && !uri.isEmpty() && m_held(*heldAt) == uri) {
        m_uris.push_back(*heldAt);
        return;
    }
    m_uris.push_back(kCopied | std::uint32_t(m_copyStarts.size()));
    m_copyStarts.push_back(store(uri));
    m_copySizes.push_back(std::uint32_t(uri.size()));
}

void PlayerTrackList::squeeze()
{
    m_ids.shrink_to_fit();
    m_uris.shrink_to_fit();
    m_copyStarts.shrink_to_fit();
    m_copySizes.shrink_to_fit();
}

QByteArrayView PlayerTrackList::uriAt(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    const std::uint32_t ref = m_uris[size_t(i)];
    if (!(ref & kCopied))
        return m_held(ref);
    const std::size_t copy = ref & ~kCopied;
    return QByteArrayView(m_copyStarts[copy], qsizetype(m_copySizes[copy]));
}

PlayerTrack PlayerTrackList::at(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    return PlayerTrack(m_player, uriAt(i).toByteArray());
}

QList<QByteArray> PlayerTrackList::uris() const
{
    QList<QByteArray> uris;
    uris.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        uris.append(uriAt(i).toByteArray());
    return uris;
}

QStringList PlayerTrackList::persistentIDs() const
{
    if (m_givenIds)
        return *m_givenIds;
    QStringList ids;
    ids.reserve(size());
    for (const std::uint64_t id : m_ids)
        ids.append(persistentIDString(id));
    return ids;
}

qsizetype PlayerTrackList::indexOfPersistentID(std::uint64_t persistentID) const
{
    if (m_givenIds) {
        QString hexID = QString::number(qulonglong(persistentID), 16).toUpper();
        qsizetype index = m_givenIds->indexOf(hexID);
        if (index < 0)
            index = m_givenIds->indexOf(hexID.rightJustified(16, u'0'));
        return index;
    }
    // Worked out from the URIs, every identifier has 16 digits: the two written forms name
    // the same number, and numbers are compared.
    const auto at = std::find(m_ids.begin(), m_ids.end(), persistentID);
    return at == m_ids.end() ? -1 : qsizetype(at - m_ids.begin());
}

PlayerPlaylist::PlayerPlaylist(std::shared_ptr<Player> player, QString name,
                               std::uint32_t specialKind)
    : m_player(std::move(player))
    , m_name(std::move(name))
    , m_specialKind(specialKind)
{
}

std::optional<PlayerTrackList> PlayerPlaylist::tracks(const FindHeld &find,
                                                      PlayerTrackList::HeldUris held) const
{
    if (!m_player)
        return std::nullopt;
    PlayerTrackList tracks(m_player, std::move(held));
    const bool ok = m_player->visitAllSongUris([&](QByteArrayView uri) {
        const std::uint64_t id = persistentIDForUri(uri);
        tracks.append(uri, id, find ? find(uri, id) : std::nullopt);
    });
    if (!ok)
        return std::nullopt;
    tracks.squeeze();
    return tracks;
}

PlayerSource::PlayerSource(std::shared_ptr<Player> player, QString name, std::uint32_t kind)
    : m_player(std::move(player))
    , m_name(std::move(name))
    , m_kind(kind)
{
}

QList<std::shared_ptr<PlayerPlaylist>> PlayerSource::playlists() const
{
    if (m_kind != kSourceKindLibrary)
        return {};
    // MPD's database is the library; its one Music playlist holds every song.
    return { std::make_shared<PlayerPlaylist>(m_player, QStringLiteral("Music"),
                                              kPlaylistSpecialKindMusic) };
}

// ---- Player ----

// Tells the listener that a request runs, so it posts nothing of the states MPD passes
// through on the way; the answer (when asked for) goes out when the request ends.
class Player::RequestScope {
public:
    // Made and ended with the player's mutex held (the request's own lock).
    RequestScope(Player &player, bool answer)
        : m_player(player)
        , m_answer(answer)
    {
        if (m_player.m_listener) {
            m_player.m_listener->beginRequest();
            m_generation = m_player.m_listenerGeneration;
        }
    }
    ~RequestScope()
    {
        // A request that reconnected may have met a new listener, which never heard of it.
        if (m_generation && m_player.m_listener && m_player.m_listenerGeneration == m_generation)
            m_player.m_listener->endRequest(m_answer && m_succeeded);
    }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
    bool succeeded(bool ok)
    {
        m_succeeded = ok;
        return ok;
    }

private:
    Player &m_player;
    bool m_answer;
    bool m_succeeded = false;
    std::uint64_t m_generation = 0;
};

namespace {

ConnectionSettings commandSettings(const PlayerOptions &options, const PrivateMpd *privateMpd)
{
    ConnectionSettings s = privateMpd ? privateMpd->settings() : options.settings;
    if (options.requestTimeoutMs > 0)
        s.timeoutMs = qMin(s.timeoutMs, options.requestTimeoutMs);
    return s;
}

} // namespace

std::shared_ptr<Player> Player::create(Options options)
{
    return std::make_shared<Player>(Passkey {}, std::move(options));
}

namespace {

std::shared_ptr<TerminationState> makeTermination(const void *sender)
{
    auto termination = std::make_shared<TerminationState>();
    termination->sender = sender;
    return termination;
}

} // namespace

Player::Player(Passkey, Options options)
    : m_options(std::move(options))
    , m_termination(makeTermination(this))
    , m_private(m_options.usePrivateMpd ? std::make_unique<PrivateMpd>(
                    m_options.privateMpd, [this](const QString &reason) { privateExited(reason); })
                                        : nullptr)
    , m_connection(commandSettings(m_options, m_private.get()))
    , m_thread(std::make_unique<PlayerThread>())
{
    m_connection.setInterrupt(m_interrupt);
}

Player::~Player()
{
    shutdown();
}

bool Player::environmentNamesMpd()
{
    return !qEnvironmentVariableIsEmpty("MPD_HOST") || !qEnvironmentVariableIsEmpty("MPD_PORT");
}

std::shared_ptr<Player> Player::fromEnvironment(const QString &musicDirectory)
{
    Options options;
    if (environmentNamesMpd() && musicDirectory.isEmpty()) {
        options.settings = ConnectionSettings::fromEnvironment();
    } else if (const auto stored
               = storedServerSettings(platform::UserDefaults::standardUserDefaults());
               stored && musicDirectory.isEmpty()) {
        // The MPD named in the preferences; a music folder given for this run still means
        // our own MPD on it.
        options.settings = *stored;
    } else {
        options.usePrivateMpd = true;
        options.privateMpd.musicDirectory = musicDirectory;
    }
    return create(std::move(options));
}

std::shared_ptr<Player> Player::shared()
{
    std::lock_guard lock(s_sharedMutex);
    return s_shared;
}

void Player::setShared(std::shared_ptr<Player> player)
{
    std::lock_guard lock(s_sharedMutex);
    s_shared = std::move(player);
    if (!s_postRoutineAdded) {
        // The private MPD and the listener's thread must be gone before the application
        // object is; static destruction comes too late for both.
        qAddPostRoutine(shutdownSharedPlayer);
        s_postRoutineAdded = true;
    }
}

ConnectionSettings Player::settings() const
{
    return m_private ? m_private->settings() : m_options.settings;
}

bool Player::openLocked()
{
    if (m_shutDown)
        return false;
    if (!m_connection.open())
        return false;
    ensureListener();
    return true;
}

void Player::ensureListener()
{
    // A listener that gave up on an MPD that is back (launched again, or up again) is
    // replaced, so the notifications follow the new connection.
    if (m_listener && m_listener->hasGivenUp()) {
        m_listener->quit();
        m_listener.reset();
    }
    if (m_listener || m_shutDown)
        return;
    PlayerInfoListener::Options options;
    options.settings = settings();
    options.reconnectDelaysMs = m_options.reconnectDelaysMs;
    options.sender = this;
    options.interrupt = m_interrupt;
    // Our own MPD's exit is seen by its process watch; any other MPD is only known to be
    // gone when it stays unreachable.
    const bool processWatched = m_private && m_private->isRunning();
    m_listener = std::make_unique<PlayerInfoListener>(
        options, [this, processWatched](const QString &reason) {
            // A configured MPD that stays away is waited for: the window says so and the
            // program tries again every few seconds (reconnect()); only the user quits.
            if (!processWatched)
                postConnection(false, reason);
        });
    ++m_listenerGeneration;
    m_listener->start();
}

bool Player::isRunning()
{
    if (m_private && !m_privateReady)
        return false;
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return false;
    if (m_connection.isOpen() && m_connection.command({ "ping" }))
        return true;
    return openLocked();
}

bool Player::run()
{
    if (m_shutDown)
        return false;
    if (m_private) {
        // One that exited leaves its watch behind; it goes before a new MPD is launched.
        if (m_private->wasStarted() && !m_private->isRunning())
            m_private->stop();
        QString error;
        if (!m_private->start(&error)) {
            std::lock_guard lock(m_mutex);
            m_lastError = error;
            return false;
        }
        m_privateReady = true;
        m_termination->posted = false;
        std::lock_guard lock(m_mutex);
        m_lastError.clear();
        return openLocked();
    }
    std::lock_guard lock(m_mutex);
    if (openLocked())
        return true;
    for (const int delay : { 250, 750 }) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (openLocked())
            return true;
    }
    qWarning("player: cannot reach MPD: %s", qUtf8Printable(m_connection.errorString()));
    m_lastError = m_connection.errorString();
    return false;
}

std::optional<Pairs> Player::requestLocked(const QList<QByteArray> &args, bool quiet)
{
    if (m_shutDown)
        return std::nullopt;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_connection.isOpen() && !openLocked())
            break;
        if (auto reply = m_connection.command(args))
            return reply;
        // MPD drops clients that stay quiet too long (connection_timeout); such a request
        // never reached it, so it is sent once more on a new connection.
        if (m_connection.errorKind() != ErrorKind::Closed)
            break;
    }
    // A request given up because the program quits is no failure worth a line.
    if (!m_shutDown && (!quiet || m_connection.errorKind() != ErrorKind::Server)) {
        qWarning("player: %s failed: %s", args.isEmpty() ? "" : args.first().constData(),
                 qUtf8Printable(m_connection.errorString()));
    }
    return std::nullopt;
}

std::optional<Pairs> Player::request(const QList<QByteArray> &args)
{
    std::lock_guard lock(m_mutex);
    return requestLocked(args);
}

QList<std::shared_ptr<PlayerSource>> Player::sources()
{
    {
        std::lock_guard lock(m_mutex);
        if (!requestLocked({ "ping" }))
            return {};
    }
    return { std::make_shared<PlayerSource>(shared_from_this(), QStringLiteral("Library"),
                                            kSourceKindLibrary) };
}

PlayerTrack Player::currentTrack()
{
    std::lock_guard lock(m_mutex);
    const auto status = requestLocked({ "status" });
    if (!status)
        return {};
    const QByteArray state = valueOf(*status, "state");
    if (state != "play" && state != "pause")
        return PlayerTrack(shared_from_this(), {}, SongTags {});
    const auto song = requestLocked({ "currentsong" });
    if (!song)
        return {};
    const QByteArray uri = valueOf(*song, "file");
    if (uri.isEmpty())
        return PlayerTrack(shared_from_this(), {}, SongTags {});
    return PlayerTrack(shared_from_this(), uri, songTagsFrom(*song));
}

bool Player::nextTrack()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection.isOpen() && !openLocked())
        return false;
    RequestScope scope(*this, false);
    if (requestLocked({ "next" }, true))
        return true;
    if (m_connection.errorKind() == ErrorKind::Server && m_connection.ackCode() != kAckNotPlaying)
        qWarning("player: next: %s", qUtf8Printable(m_connection.errorString()));
    return false;
}

std::uint32_t Player::playerState()
{
    std::lock_guard lock(m_mutex);
    const auto status = requestLocked({ "status" });
    const QByteArray state = status ? valueOf(*status, "state") : QByteArray();
    if (state == "play")
        return kPlayerStatePlaying;
    if (state == "pause")
        return kPlayerStatePaused;
    return kPlayerStateStopped;
}

int Player::soundVolume()
{
    std::lock_guard lock(m_mutex);
    const auto status = requestLocked({ "status" });
    if (!status)
        return 0;
    // Without a mixer MPD reports -1 or leaves the line out.
    bool ok = false;
    const int volume = valueOf(*status, "volume").toInt(&ok);
    return ok ? qBound(0, volume, 100) : 0;
}

void Player::setSoundVolume(int volume)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection.isOpen() && !openLocked())
        return;
    RequestScope scope(*this, false);
    if (requestLocked({ "setvol", QByteArray::number(qBound(0, volume, 100)) }, true))
        return;
    if (m_connection.errorKind() == ErrorKind::Server) {
        qCDebug(lcPlayer, "player: the volume stays as it is (%s)",
                qUtf8Printable(m_connection.errorString()));
    }
}

bool Player::playpause()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection.isOpen() && !openLocked())
        return false;
    RequestScope scope(*this, false);
    const auto status = requestLocked({ "status" });
    if (!status)
        return false;
    const QByteArray state = valueOf(*status, "state");
    if (state == "play")
        return scope.succeeded(requestLocked({ "pause", "1" }).has_value());
    if (state == "pause")
        return scope.succeeded(requestLocked({ "pause", "0" }).has_value());
    return scope.succeeded(requestLocked({ "play" }).has_value());
}

bool Player::stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection.isOpen() && !openLocked())
        return false;
    RequestScope scope(*this, true);
    return scope.succeeded(requestLocked({ "stop" }).has_value());
}

bool Player::playOnce(const QByteArray &uri, bool once, QString *refused)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection.isOpen() && !openLocked())
        return false;
    RequestScope scope(*this, true);
    const auto status = requestLocked({ "status" });
    if (!status)
        return false;
    takeOverQueueLocked(*status);
    const qint64 length = qMax<qint64>(0, valueOf(*status, "playlistlength").toLongLong());
    // Added in front first, so a song MPD does not know leaves the queue as it was.
    const auto added = requestLocked({ "addid", uri, "0" });
    if (!added)
        return false;
    const QByteArray id = valueOf(*added, "Id");
    bool ok = true;
    if (length > 0)
        ok = ok && requestLocked({ "delete", "1:" + QByteArray::number(length + 1) }).has_value();
    ok = ok && requestLocked({ "repeat", "0" }).has_value();
    ok = ok && requestLocked({ "random", "0" }).has_value();
    ok = ok && requestLocked({ "single", once ? "1" : "0" }).has_value();
    ok = ok && requestLocked({ "consume", "0" }).has_value();
    // An error left from an earlier play would be read as this one's.
    ok = ok && requestLocked({ "clearerror" }).has_value();
    if (!ok)
        return false;
    if (requestLocked({ "playid", id }, true))
        return scope.succeeded(true);
    if (m_connection.errorKind() == ErrorKind::Server && refused) {
        // MPD answers a play it cannot sound with its output's failure.
        QString reason = m_connection.errorString();
        reason.remove(QStringLiteral("MPD error: "));
        *refused = reason;
    } else {
        qWarning("player: playid failed: %s", qUtf8Printable(m_connection.errorString()));
    }
    return false;
}

std::optional<SongTags> Player::songTags(const QByteArray &uri)
{
    std::lock_guard lock(m_mutex);
    const auto song = requestLocked({ "lsinfo", uri }, true);
    if (!song || valueOf(*song, "file").isEmpty())
        return std::nullopt;
    return songTagsFrom(*song);
}

std::optional<QList<QByteArray>> Player::allSongUris() const
{
    QList<QByteArray> uris;
    if (!visitAllSongUris([&](QByteArrayView uri) { uris.append(uri.toByteArray()); }))
        return std::nullopt;
    return uris;
}

bool Player::visitAllSongUris(const std::function<void(QByteArrayView uri)> &visit) const
{
    if (m_shutDown)
        return false;
    Connection connection(settings());
    if (!connection.open()) {
        qWarning("player: tracks: %s", qUtf8Printable(connection.errorString()));
        return false;
    }
    // Only the URIs are wanted; with no tags at all each song is one line.
    if (!connection.command({ "tagtypes", "clear" }) && !connection.isOpen())
        return false;

    // Pages, as for the library: MPD drops a client whose reply outgrows its output buffer.
    constexpr qsizetype kPage = 10000;
    QByteArray raw;
    for (qsizetype start = 0;; start += kPage) {
        if (!connection.sendCommandLine(songPageCommand(start, kPage))
            || !connection.receiveRawReply(raw)) {
            qWarning("player: tracks: %s", qUtf8Printable(connection.errorString()));
            return false;
        }
        qsizetype inPage = 0;
        qsizetype pos = 0;
        while (pos < raw.size()) {
            qsizetype end = raw.indexOf('\n', pos);
            if (end < 0)
                end = raw.size();
            const QByteArrayView line(raw.constData() + pos, end - pos);
            if (line.startsWith("file: ")) {
                visit(line.sliced(6));
                ++inPage;
            }
            pos = end + 1;
        }
        if (inPage < kPage)
            return true;
    }
}

Player::NotificationHold::NotificationHold(std::shared_ptr<Player> player)
    : m_player(std::move(player))
{
    if (!m_player)
        return;
    std::lock_guard lock(m_player->m_mutex);
    if (!m_player->m_connection.isOpen())
        m_player->openLocked();
    if (m_player->m_listener) {
        m_player->m_listener->beginRequest();
        m_generation = m_player->m_listenerGeneration;
    }
}

Player::NotificationHold::~NotificationHold()
{
    if (!m_player || !m_generation)
        return;
    std::lock_guard lock(m_player->m_mutex);
    // After a shutdown the listener is gone; there is nothing left to release.
    if (m_player->m_listener && m_player->m_listenerGeneration == m_generation)
        m_player->m_listener->endRequest(false);
}

bool Player::waitForDatabase(int pollMs)
{
    if (!m_private || !m_privateReady)
        return true;
    return m_private->waitForDatabase(pollMs);
}

void Player::shutdown()
{
    // Set first: a job still running gives up at its next request instead of going on, and
    // the request it waits on now (a stalled MPD's) ends at once.
    const bool first = !m_shutDown.exchange(true);
    m_interrupt->trigger();
    if (m_thread)
        m_thread->stop();
    std::unique_ptr<PlayerInfoListener> listener;
    std::optional<QueueModes> modes;
    {
        std::lock_guard lock(m_mutex);
        if (first)
            modes = std::exchange(m_savedModes, std::nullopt);
        listener = std::move(m_listener);
        m_connection.close();
    }
    if (listener)
        listener->quit();
    if (modes)
        restoreModes(settings(), *modes);
    if (m_private)
        m_private->stop();
}

void Player::restoreModes(ConnectionSettings settings, const QueueModes &modes)
{
    // Best effort on the way out, and never long: an MPD that is stopped or gone keeps
    // whatever it has. One command list, so it is a single round trip.
    constexpr int kWaitMs = 700;
    settings.timeoutMs = kWaitMs;
    const QList<QByteArray> lines {
        "command_list_begin",
        "repeat " + Connection::quote(modes.repeat ? "1" : "0"),
        "random " + Connection::quote(modes.random ? "1" : "0"),
        "single " + Connection::quote(modes.single),
        "consume " + Connection::quote(modes.consume ? "1" : "0"),
        "command_list_end",
    };
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> restored = done->get_future();
    // Everything the thread uses is its own: when it is let go below, it may outlive us.
    std::thread worker([settings, lines, done] {
        Connection connection(settings);
        bool ok = connection.open();
        for (const QByteArray &line : lines)
            ok = ok && connection.sendCommandLine(line);
        QByteArray reply;
        ok = ok && connection.receiveRawReply(reply);
        done->set_value(ok);
    });
    // Open and answer, each within its own deadline, plus a little for the thread to start.
    if (restored.wait_for(std::chrono::milliseconds(2 * kWaitMs + 300))
        != std::future_status::ready) {
        qWarning("player: MPD did not answer; its queue modes stay as Quiven left them");
        worker.detach();
        return;
    }
    worker.join();
    if (!restored.get())
        qWarning("player: the queue modes could not be put back on MPD");
}

void Player::answerOnMainThread(std::function<void()> fn)
{
    platform::runOnMainThread(std::move(fn));
}

void Player::post(std::function<void(Player &)> job)
{
    if (m_shutDown || !m_thread)
        return;
    // The job gets the player by reference and must not own it: the last owner going away on
    // this thread would leave the thread to join itself.
    m_thread->post([this, job = std::move(job)] {
        if (!m_shutDown)
            job(*this);
    });
}

QString Player::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError.isEmpty() ? m_connection.errorString() : m_lastError;
}

int Player::pendingJobs() const
{
    return m_thread ? m_thread->pending() : 0;
}

bool Player::onPlayerThread() const
{
    return m_thread && m_thread->isCurrentThread();
}

QString Player::displayHost() const
{
    const ConnectionSettings s = settings();
    if (s.host.startsWith(u'/') || s.host.startsWith(u'@'))
        return s.host;
    return s.port > 0 ? QStringLiteral("%1:%2").arg(s.host).arg(s.port) : s.host;
}

void Player::postConnection(bool connected, const QString &reason, bool restarted) const
{
    QVariantMap info { { QStringLiteral("Connected"), connected },
                       { QStringLiteral("Host"), displayHost() },
                       { QStringLiteral("Restarted"), restarted } };
    if (!reason.isEmpty())
        info.insert(QStringLiteral("Reason"), reason);
    platform::runOnMainThread([sender = static_cast<const void *>(this), info] {
        platform::NotificationCenter::defaultCenter().post(kPlayerConnectionNotification, sender,
                                                           info);
    });
}

bool Player::reconnect()
{
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return false;
    const bool listenerLost = m_listener && m_listener->hasGivenUp();
    m_connection.close();
    if (!openLocked())
        return false;
    if (listenerLost)
        postConnection(true, {});
    return true;
}

std::optional<int> Player::mixerVolume()
{
    std::lock_guard lock(m_mutex);
    const auto status = requestLocked({ "status" });
    if (!status)
        return std::nullopt;
    // Without a mixer MPD reports -1 or leaves the line out.
    bool ok = false;
    const int volume = valueOf(*status, "volume").toInt(&ok);
    return ok && volume >= 0 ? qMin(volume, 100) : -1;
}

PlayOutcome Player::confirmPlaying(int waitMs)
{
    constexpr qint64 kAtOnceMs = 1000;
    PlayOutcome outcome;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        std::optional<Pairs> status;
        {
            std::lock_guard lock(m_mutex);
            status = requestLocked({ "status" });
        }
        // No answer tells nothing about the sound; the lost connection is told elsewhere.
        if (!status)
            return outcome;
        outcome.sent = true;
        const QByteArray error = valueOf(*status, "error");
        const QByteArray state = valueOf(*status, "state");
        if (!error.isEmpty()) {
            outcome.error = QString::fromUtf8(error);
            return outcome;
        }
        if (state != "play") {
            // Only a state left at once says the output refused the song: when MPD was slow
            // to answer, a short song may simply have ended meanwhile.
            if (waited.elapsed() < kAtOnceMs)
                outcome.error = state == "pause" ? QStringLiteral("MPD paused at once")
                                                 : QStringLiteral("MPD stopped at once");
            return outcome;
        }
        // An output that cannot be opened fails within moments; once the clock runs, the
        // output took the song.
        if (valueOf(*status, "elapsed").toDouble() > 0.05 || waited.elapsed() >= waitMs)
            return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<QueueModes> Player::savedModes() const
{
    std::lock_guard lock(m_mutex);
    return m_savedModes;
}

void Player::takeOverQueueLocked(const Pairs &status)
{
    if (m_private || m_queueTakenOver)
        return;
    m_queueTakenOver = true;
    QueueModes modes;
    modes.repeat = valueOf(status, "repeat") == "1";
    modes.random = valueOf(status, "random") == "1";
    modes.single = valueOf(status, "single");
    if (modes.single.isEmpty())
        modes.single = "0";
    modes.consume = valueOf(status, "consume") == "1";
    m_savedModes = modes;
    if (valueOf(status, "playlistlength").toLongLong() <= 1)
        return;
    const QString name
        = QStringLiteral("Saved by Quiven %1")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!requestLocked({ "save", name.toUtf8() })) {
        qWarning("player: the other client's queue could not be saved as \"%s\"",
                 qUtf8Printable(name));
        return;
    }
    qInfo("player: the queue found on MPD is kept as the playlist \"%s\"", qUtf8Printable(name));
    platform::runOnMainThread([sender = static_cast<const void *>(this), name] {
        platform::NotificationCenter::defaultCenter().post(kPlayerQueueSavedNotification, sender,
                                                           { { QStringLiteral("Name"), name } });
    });
}

void Player::privateExited(const QString &reason)
{
    // Told on the process watch's thread, which the restart must not join: the player thread
    // does it.
    qWarning("player: %s", qUtf8Printable(reason));
    post([reason](Player &player) { player.restartPrivate(reason); });
}

void Player::restartPrivate(const QString &reason)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!m_restartTimes.empty() && now - m_restartTimes.front() > 60000)
        m_restartTimes.pop_front();
    if (int(m_restartTimes.size()) >= m_options.privateRestartsPerMinute) {
        m_termination->post(QStringLiteral("%1, again and again").arg(reason));
        return;
    }
    m_restartTimes.push_back(now);
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return;
    if (!m_private->isRunning()) {
        // The listener of the MPD that died gives way to one of the new MPD.
        m_connection.close();
        if (m_listener) {
            m_listener->quit();
            m_listener.reset();
        }
        m_private->stop();
        QString error;
        if (!m_private->start(&error)) {
            m_termination->post(
                QStringLiteral("%1; it could not be started again: %2").arg(reason, error));
            return;
        }
        qInfo("player: the private MPD was started again");
    } // else a request that found it gone started it already (run())
    openLocked();
    postConnection(true, {}, true);
}

} // namespace cadra::mpd
