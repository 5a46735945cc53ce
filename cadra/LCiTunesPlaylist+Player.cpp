// The library object's side of playback: reaching the player application, its Music
// playlist and the player's track for a library item, and the markers of the program's own
// play requests.

#include "LCiTunesPlaylist.h"

#include "cadra/FieldLock.h"

#include <QDateTime>
#include <QtDebug>

#include <QLoggingCategory>
#include <mutex>
#include <optional>
#include <unordered_map>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.player.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcLibraryPlayer, "quiven.player", QtInfoMsg)
} // namespace

using cadra::detail::fieldLock;
using cadra::mpd::Player;
using cadra::mpd::PlayerPlaylist;
using cadra::mpd::PlayerSource;
using cadra::mpd::PlayerTrack;
using cadra::mpd::PlayerTrackList;

namespace {

std::mutex s_playlistMutex;
// The playlist found for this player; another player (tests swap it) is looked at afresh.
std::weak_ptr<Player> s_playlistOwner;
std::shared_ptr<PlayerPlaylist> s_playlist;

// 2001-01-01 00:00:00 UTC in seconds since 1970: the reference date of stored times.
constexpr double kReferenceDateOffset = 978307200.0;
// After a play request the player passes through "Stopped" while it starts the track;
// within this many seconds such a report is not the music stopping.
constexpr double kPlayRequestGraceSeconds = 12.0;

double systemNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

} // namespace

std::shared_ptr<Player> LCiTunesPlaylist::sharedPlayer()
{
    static std::mutex makeMutex;
    std::lock_guard lock(makeMutex);
    auto player = Player::shared();
    if (!player) {
        player = Player::fromEnvironment();
        Player::setShared(player);
    }
    return player;
}

std::shared_ptr<Player> LCiTunesPlaylist::_iTunes()
{
    auto player = sharedPlayer();
    if (!player->isRunning())
        player->run();
    return player;
}

bool LCiTunesPlaylist::iTunesRunning()
{
    return _iTunes()->isRunning();
}

std::shared_ptr<PlayerPlaylist> LCiTunesPlaylist::applescriptITunesPlaylist()
{
    const auto player = _iTunes();
    {
        std::lock_guard lock(s_playlistMutex);
        if (s_playlist && s_playlistOwner.lock() == player)
            return s_playlist;
    }
    const auto sources = player->sources();
    QStringList described;
    for (const auto &source : sources)
        described << QStringLiteral("%1 ('%2')")
                         .arg(source->name(), cadra::mpd::fourCharString(source->kind()));
    qCDebug(lcLibraryPlayer, "_iTunes.sources %s",
            qUtf8Printable(u'(' + described.join(QStringLiteral(", ")) + u')'));

    std::shared_ptr<PlayerSource> library;
    for (const auto &source : sources) {
        if (source->kind() == cadra::mpd::kSourceKindLibrary) {
            library = source;
            break;
        }
    }
    if (!library)
        return nullptr; // a later call looks again
    qCDebug(lcLibraryPlayer, "iTunesSource %s", qUtf8Printable(library->name()));
    for (const auto playlistList = library->playlists(); const auto &playlist : playlistList) {
        if (playlist->specialKind() == cadra::mpd::kPlaylistSpecialKindMusic) {
            std::lock_guard lock(s_playlistMutex);
            s_playlist = playlist;
            s_playlistOwner = player;
            return playlist;
        }
    }
    return nullptr;
}

std::optional<PlayerTrack>
LCiTunesPlaylist::scriptingBridgeTrackForITLibMediaItem(const ITLibMediaItem &item,
                                                        bool debug) const
{
    // The identifier as an unsigned number in upper-case hexadecimal without leading zeros
    // first; the player writes all 16 digits, so a miss is tried again padded.
    if (debug)
        qCDebug(lcLibraryPlayer, "%s  hexID %s", qUtf8Printable(item.title()),
                qUtf8Printable(QString::number(qulonglong(item.persistentID()), 16).toUpper()));

    const auto tracks = slowTracks();
    // The identifiers are kept as numbers: the written form, padded or not, names the same
    // number.
    const qsizetype index = tracks ? tracks->indexOfPersistentID(item.persistentID()) : -1;
    if (index < 0)
        return std::nullopt;
    return tracks->at(index);
}

bool LCiTunesPlaylist::hasElapsedTime_forStream__allowPlayback() const
{
    const double start = playbackInitiated_webPlayStreaming___start_time();
    return start <= 0 || now() > start + kPlayRequestGraceSeconds;
}

bool LCiTunesPlaylist::prepareScriptingLookup()
{
    // A library made before the player answered has no playlist of its own; the player's,
    // found now that it answers, serves as well.
    auto playlist = iTunesPlaylist();
    if (!playlist)
        playlist = applescriptITunesPlaylist();
    if (!playlist)
        return false;
    // The library's items hold the same URIs: the list refers to them by position rather
    // than keeping a second copy of every one, and keeps the library's items alive for that.
    // Only a song the library lacks (the database changed between the two reads) is copied.
    std::shared_ptr<const ITLibPlaylist> music;
    {
        std::lock_guard lock(fieldLock(this));
        music = m_musicPlaylist;
    }
    const ITLibMediaItemList none;
    const ITLibMediaItemList &items = music ? music->items() : none;
    std::uint32_t next = 0;
    // Made on the first song met out of step, if any.
    std::optional<std::unordered_map<std::uint64_t, std::uint32_t>> positions;
    // The list takes a position only when its URI has the same bytes.
    const auto find = [&](QByteArrayView, std::uint64_t id) -> std::optional<std::uint32_t> {
        // Both reads walk MPD's database in the same order: the item after the last one
        // found is nearly always the one.
        if (next < std::uint32_t(items.size()) && items[next] && items[next]->persistentID() == id)
            return next++;
        if (!positions) {
            positions.emplace();
            positions->reserve(std::size_t(items.size()));
            for (std::uint32_t i = 0; i < std::uint32_t(items.size()); ++i) {
                if (items[i])
                    positions->emplace(items[i]->persistentID(), i);
            }
        }
        const auto at = positions->find(id);
        if (at == positions->end())
            return std::nullopt;
        next = at->second + 1;
        return at->second;
    };
    PlayerTrackList::HeldUris held;
    if (music) {
        held = [music](std::uint32_t position) {
            const ITLibMediaItemList &items = music->items();
            const auto &item = qsizetype(position) < items.size() ? items[position] : nullptr;
            return item ? item->uriUtf8() : QByteArrayView();
        };
    }
    auto tracks = playlist->tracks(
        music ? PlayerPlaylist::FindHeld(find) : PlayerPlaylist::FindHeld(), std::move(held));
    if (!tracks)
        return false;
    std::lock_guard lock(fieldLock(this));
    // A newer library came meanwhile (a reload): the list made for it stands, and this one
    // would keep the library it replaced alive.
    if (m_musicPlaylist != music && m_slowTracks)
        return true;
    m_slowTracks = std::make_shared<const PlayerTrackList>(std::move(*tracks));
    return true;
}

std::shared_ptr<const PlayerTrackList> LCiTunesPlaylist::slowTracks() const
{
    std::lock_guard lock(fieldLock(this));
    return m_slowTracks;
}

QStringList LCiTunesPlaylist::sbIDs() const
{
    const auto tracks = slowTracks();
    return tracks ? tracks->persistentIDs() : QStringList();
}

void LCiTunesPlaylist::setSlowTracks(std::shared_ptr<const PlayerTrackList> tracks)
{
    std::lock_guard lock(fieldLock(this));
    m_slowTracks = std::move(tracks);
}

bool LCiTunesPlaylist::waitForPlayerDatabase() const
{
    // Reading while our MPD still builds its database would give a part of the library.
    const auto player = Player::shared();
    if (!player || !player->isPrivate() || player->settings().host != m_settings.host)
        return true;
    return player->waitForDatabase();
}

void LCiTunesPlaylist::setClock(Clock clock)
{
    std::lock_guard lock(fieldLock(this));
    m_clock = std::move(clock);
}

double LCiTunesPlaylist::now() const
{
    Clock clock;
    {
        std::lock_guard lock(fieldLock(this));
        clock = m_clock;
    }
    return clock ? clock() : systemNow();
}
