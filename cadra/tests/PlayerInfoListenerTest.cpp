// The listener against a scripted server speaking MPD's protocol, for answers a real MPD
// gives only in a narrow window of time.

#include "PlayerTestSupport.h"

#include "cadra/PlayerInfoListener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace cadra::mpd;
using playertest::NotificationRecorder;
using playertest::spinFor;
using playertest::waitUntil;

namespace {

// Accepts one client and answers its commands line by line: "status" and "currentsong"
// from the queues of replies given (the last one repeats), the first "idle" with a player
// change, later ones never; "noidle" gets no reply, as MPD gives none once an idle answered.
class ScriptedMpd final {
public:
    ScriptedMpd(std::deque<QByteArray> statuses, std::deque<QByteArray> songs)
        : m_statuses(std::move(statuses))
        , m_songs(std::move(songs))
    {
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("mpd.socket")));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, m_path.constData(), size_t(m_path.size()));
        m_ok = m_listener >= 0
            && ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::listen(m_listener, 4) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }

    ~ScriptedMpd()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString path() const { return QFile::decodeName(m_path); }
    [[nodiscard]] int statusCount() const { return m_statusCount; }

private:
    // Waits for input on fd for up to 50 ms at a time, until asked to stop.
    bool readable(int fd)
    {
        while (!m_stop) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }

    static void send(int fd, const QByteArray &text)
    {
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }

    static QByteArray next(std::deque<QByteArray> &replies)
    {
        const QByteArray reply = replies.front();
        if (replies.size() > 1)
            replies.pop_front();
        return reply;
    }

    void serve()
    {
        if (!readable(m_listener))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        send(client, "OK MPD 0.23.5\n");
        QByteArray pending;
        bool idleAnswered = false;
        while (readable(client)) {
            char buffer[512];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, n);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line == "status") {
                    ++m_statusCount;
                    send(client, next(m_statuses) + "OK\n");
                } else if (line == "currentsong") {
                    send(client, next(m_songs) + "OK\n");
                } else if (line.startsWith("idle")) {
                    if (!idleAnswered)
                        send(client, "changed: player\nOK\n");
                    idleAnswered = true;
                } else if (line != "noidle") {
                    send(client, "OK\n");
                }
            }
        }
        ::close(client);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_listener = -1;
    bool m_ok = false;
    std::deque<QByteArray> m_statuses, m_songs;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_statusCount { 0 };
    std::thread m_thread;
};

} // namespace

TEST(PlayerInfoListener, APlayWithoutASongAtTheQueuesEndIsAskedAgainNotPosted)
{
    // The song plays at the start; at the change MPD still says "play" but the queue's last
    // song has just ended, so it has no current song; asked again, it has stopped.
    ScriptedMpd mpd({ "state: play\nsong: 2\n", "state: play\n", "state: stop\n" },
                    { "file: a/3.flac\nTitle: Three\nArtist: Ann\nAlbum: Trio\n", "", "" });
    ASSERT_TRUE(mpd.ok());
    const int sender = 0;
    NotificationRecorder info(kPlayerInfoNotification, &sender);
    PlayerInfoListener::Options options;
    options.settings = ConnectionSettings::unixSocket(mpd.path());
    options.sender = &sender;
    PlayerInfoListener listener(options, {});
    listener.start();

    ASSERT_TRUE(waitUntil([&] { return info.count() > 0; }, 5000));
    spinFor(200); // anything more that would follow
    listener.quit();
    EXPECT_EQ(info.states(), QStringList { QStringLiteral("Stopped") });
    EXPECT_GE(mpd.statusCount(), 3);
}

// A stop is the song's end when MPD's elapsed time, carried forward while it played, reaches
// the song's length (within a second).
TEST(PlayerInfoListener, AStopIsTheSongsEndOnlyWhenItsTimeRanOut)
{
    struct Case {
        double elapsed, since, duration;
        bool ended;
    };
    const Case cases[] = {
        { 0.0, 4.2, 4.0, true }, // a 4-second song, told at its start, stopped 4.2 s later
        { 0.0, 3.2, 4.0, true }, // within the second of slack
        { 0.0, 2.0, 4.0, false }, // stopped half-way
        { 120.0, 1.0, 300.0, false }, // seeked to 2:00, stopped a second later
        { 298.5, 1.0, 300.0, true }, // seeked near the end, which came
        { 10.0, -5.0, 300.0, false }, // a clock that went back counts as no time
        { 5.0, 0.0, 0.0, true }, // a song of unknown length: nothing says it did not end
    };
    for (const Case &c : cases)
        EXPECT_EQ(songRanToItsEnd(c.elapsed, c.since, c.duration), c.ended)
            << c.elapsed << " + " << c.since << " of " << c.duration;
}
