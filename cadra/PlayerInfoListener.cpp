#include "PlayerInfoListener.h"

#include "cadra/MpdLibraryReader.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace cadra::mpd {

bool PlayerInfo::operator==(const PlayerInfo &other) const
{
    return state == other.state && uri == other.uri && tags.name == other.tags.name
        && tags.artist == other.tags.artist && tags.album == other.tags.album;
}

QVariantMap PlayerInfo::userInfo() const
{
    QVariantMap info { { QStringLiteral("Player State"), state } };
    if (!uri.isEmpty()) {
        info.insert(QStringLiteral("PersistentID"),
                    QVariant::fromValue<quint64>(persistentIDForUri(uri)));
        info.insert(QStringLiteral("Name"), tags.name);
        info.insert(QStringLiteral("Artist"), tags.artist);
        info.insert(QStringLiteral("Album"), tags.album);
    }
    return info;
}

PlayerInfo playerInfoFrom(const Pairs &status, const Pairs &currentSong)
{
    PlayerInfo info;
    bool volumeKnown = false;
    const int volume = valueOf(status, "volume").toInt(&volumeKnown);
    info.volume = volumeKnown && volume >= 0 ? qMin(volume, 100) : -1;
    const QByteArray state = valueOf(status, "state");
    if (state == "play")
        info.state = QStringLiteral("Playing");
    else if (state == "pause")
        info.state = QStringLiteral("Paused");
    else
        info.state = QStringLiteral("Stopped");
    if (state == "play" || state == "pause") {
        info.uri = valueOf(currentSong, "file");
        if (!info.uri.isEmpty())
            info.tags = songTagsFrom(currentSong);
        info.elapsed = valueOf(status, "elapsed").toDouble();
        info.duration = valueOf(status, "duration").toDouble();
        if (info.duration <= 0)
            info.duration = info.tags.duration;
    }
    return info;
}

bool songRanToItsEnd(double elapsed, double secondsSince, double duration)
{
    // MPD stops a song of ours once its output has played it out, so the time carried forward
    // reaches the length, give or take the moment between MPD's answer and our clock reading;
    // a stop a second or more short of the end was asked for.
    constexpr double kEndSlackSeconds = 1.0;
    if (duration <= 0)
        return true;
    return elapsed + std::max(0.0, secondsSince) >= duration - kEndSlackSeconds;
}

PlayerInfoListener::PlayerInfoListener(Options options, GiveUp onGiveUp)
    : m_options(std::move(options))
    , m_onGiveUp(std::move(onGiveUp))
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_connection(m_options.settings)
{
    m_connection.setInterrupt(m_options.interrupt);
}

PlayerInfoListener::~PlayerInfoListener()
{
    quit();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void PlayerInfoListener::start()
{
    if (m_thread.joinable() || m_wakeFd < 0)
        return;
    m_thread = std::thread([this] { run(); });
}

void PlayerInfoListener::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void PlayerInfoListener::beginRequest()
{
    std::lock_guard lock(m_mutex);
    ++m_requestDepth;
}

void PlayerInfoListener::endRequest(bool answer)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_requestDepth > 0)
            --m_requestDepth;
        if (answer)
            ++m_answersOwed;
        m_recheck = true;
    }
    wake();
}

void PlayerInfoListener::wake()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void PlayerInfoListener::drainWake()
{
    std::uint64_t count = 0;
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}

bool PlayerInfoListener::hasGivenUp()
{
    std::lock_guard lock(m_mutex);
    return m_gaveUp;
}

bool PlayerInfoListener::quitRequested()
{
    std::lock_guard lock(m_mutex);
    return m_quit;
}

bool PlayerInfoListener::pause(int ms)
{
    pollfd p { m_wakeFd, POLLIN, 0 };
    if (::poll(&p, 1, ms) > 0)
        drainWake();
    return !quitRequested();
}

bool PlayerInfoListener::connectWithRetries(QString *reason)
{
    if (m_connection.open())
        return true;
    for (const int delay : m_options.reconnectDelaysMs) {
        if (!pause(delay))
            return false;
        if (m_connection.open())
            return true;
    }
    *reason = m_connection.errorString();
    return false;
}

void PlayerInfoListener::run()
{
    while (!quitRequested()) {
        if (!m_connection.isOpen()) {
            QString reason;
            if (!connectWithRetries(&reason)) {
                if (quitRequested())
                    break;
                {
                    std::lock_guard lock(m_mutex);
                    m_gaveUp = true;
                }
                if (m_onGiveUp)
                    m_onGiveUp(reason);
                // Nothing more to follow; wait to be told to quit.
                while (pause(-1)) { }
                break;
            }
            if (!m_lastPosted) {
                // The state found at the start is what later changes are told against; it is
                // not news in itself.
                m_lastPosted = readInfo();
                if (m_lastPosted)
                    noteSong(*m_lastPosted);
            } else {
                // Whatever changed while we were away is looked at, and posted if it differs.
                m_afterReconnect = true;
                std::lock_guard lock(m_mutex);
                m_recheck = true;
            }
        }
        handlePending();
        if (!m_connection.isOpen() || !m_connection.sendCommandLine("idle player mixer"))
            continue;

        pollfd fds[2] = { { m_connection.socketDescriptor(), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        int rc;
        do {
            rc = ::poll(fds, 2, -1);
        } while (rc < 0 && errno == EINTR);
        if (fds[1].revents & POLLIN)
            drainWake();
        if (quitRequested())
            break;

        // "noidle" ends the wait when MPD has nothing to say yet; when its answer is already
        // on the way MPD ignores it, so exactly one reply follows either way.
        QByteArray reply;
        if (!m_connection.sendCommandLine("noidle") || !m_connection.receiveRawReply(reply))
            continue; // lost: reconnect at the top
        if (reply.contains("changed: player") || reply.contains("changed: mixer")) {
            std::lock_guard lock(m_mutex);
            m_recheck = true;
        }
    }
    // Closing the socket is all MPD needs to forget an idling client.
    m_connection.close();
}

std::optional<PlayerInfo> PlayerInfoListener::readInfo()
{
    for (int attempt = 0;; ++attempt) {
        const auto status = m_connection.command({ "status" });
        if (!status)
            return std::nullopt;
        const auto song = m_connection.command({ "currentsong" });
        if (!song)
            return std::nullopt;
        PlayerInfo info = playerInfoFrom(*status, *song);
        // When the last song of the queue ends between the two questions, MPD still says
        // "play" but has no current song. That is no state to report (the program would take
        // it for an unknown track playing); the stop follows within moments, so ask again.
        if (info.uri.isEmpty() && info.state != u"Stopped" && attempt < kSonglessRetries) {
            if (!pause(kSonglessRetryMs))
                return std::nullopt;
            continue;
        }
        return info;
    }
}

void PlayerInfoListener::handlePending()
{
    int answers = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_requestDepth > 0 || (m_answersOwed == 0 && !m_recheck))
            return;
        answers = m_answersOwed;
        m_answersOwed = 0;
        m_recheck = false;
    }
    const auto info = readInfo();
    if (!info) {
        // The connection is gone; the same work waits for the reconnect.
        std::lock_guard lock(m_mutex);
        m_answersOwed += answers;
        m_recheck = true;
        return;
    }
    if (m_lastPosted && m_lastPosted->volume != info->volume)
        postVolume(info->volume);
    // Every look counts, posted or not: a seek is seen only here.
    m_ended = info->state == u"Stopped" ? endedSong() : std::nullopt;
    noteSong(*info);
    if (answers > 0) {
        for (int i = 0; i < answers; ++i)
            post(*info);
        // The answer is taken as the program's own (it is what the caller waits for); the
        // state that follows it is news, even when it is the same.
        if (info->state == u"Playing")
            post(*info);
        m_lastPosted = info;
        return;
    }
    if (!m_lastPosted || !(*m_lastPosted == *info))
        post(*info);
    m_lastPosted = info;
    m_afterReconnect = false;
}

void PlayerInfoListener::noteSong(const PlayerInfo &info)
{
    m_songSeen.uri = info.uri;
    m_songSeen.playing = info.state == u"Playing" && !info.uri.isEmpty();
    m_songSeen.elapsed = info.elapsed;
    m_songSeen.duration = info.duration;
    m_songSeen.at = std::chrono::steady_clock::now();
}

std::optional<quint64> PlayerInfoListener::endedSong() const
{
    if (!m_songSeen.playing)
        return std::nullopt;
    const double since
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_songSeen.at).count();
    if (!songRanToItsEnd(m_songSeen.elapsed, since, m_songSeen.duration))
        return std::nullopt;
    return persistentIDForUri(m_songSeen.uri);
}

void PlayerInfoListener::postVolume(int volume)
{
    platform::runOnMainThread([sender = m_options.sender, volume] {
        platform::NotificationCenter::defaultCenter().post(
            kPlayerVolumeNotification, sender, { { QStringLiteral("Volume"), volume } });
    });
}

void PlayerInfoListener::post(const PlayerInfo &info)
{
    QVariantMap userInfo = info.userInfo();
    if (m_ended && info.state == u"Stopped")
        userInfo.insert(kTrackEndedKey, QVariant::fromValue<quint64>(*m_ended));
    if (m_afterReconnect) {
        userInfo.insert(kAfterReconnectKey, true);
        m_afterReconnect = false;
    }
    platform::runOnMainThread([sender = m_options.sender, userInfo] {
        platform::NotificationCenter::defaultCenter().post(kPlayerInfoNotification, sender,
                                                           userInfo);
    });
}

} // namespace cadra::mpd
