// A server that speaks MPD's greeting and then lies: endless lines, a picture whose size
// grows from chunk to chunk, numbers too big for any integer. Each must end in its own
// error, not in a read that goes on until the request's deadline (or for ever).

#include "cadra/MpdConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using cadra::mpd::Connection;
using cadra::mpd::ConnectionSettings;
using cadra::mpd::ErrorKind;

namespace {

// Serves one client on a unix socket: the greeting, then for each command line received
// the reply `respond` gives for it (called with the line and its number, from 0). A reply
// given as `kEndless` is a line of 'x' written until the client goes away.
class ScriptedServer {
public:
    static inline const QByteArray kEndless = QByteArrayLiteral("<endless>");
    using Respond = std::function<QByteArray(const QByteArray &line, int index)>;

    explicit ScriptedServer(Respond respond)
        : m_respond(std::move(respond))
    {
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("lying.socket")));
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, m_path.constData(), size_t(m_path.size()));
        m_ok = m_listen >= 0
            && ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::listen(m_listen, 1) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] ConnectionSettings settings() const
    {
        auto s = ConnectionSettings::unixSocket(QFile::decodeName(m_path));
        // Far longer than any case should take: a case that ends by timing out fails on its
        // error kind, never by luck.
        s.timeoutMs = 30000;
        return s;
    }

private:
    void serve()
    {
        pollfd p { m_listen, POLLIN, 0 };
        while (!m_stop && ::poll(&p, 1, 50) == 0) { }
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        sendAll(fd, "OK MPD 0.23.5\n");
        QByteArray pending;
        int index = 0;
        char buf[4096];
        while (!m_stop) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            pending.append(buf, n);
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                const QByteArray reply = m_respond(line, index++);
                if (reply == kEndless) {
                    const QByteArray block(64 * 1024, 'x');
                    while (!m_stop && sendAll(fd, block)) { }
                } else {
                    sendAll(fd, reply);
                }
            }
        }
        ::close(fd);
    }
    static bool sendAll(int fd, const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n
                = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_listen = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop { false };
    Respond m_respond;
    std::thread m_thread;
};

QByteArray pictureChunk(qint64 size, const QByteArray &bytes)
{
    return "size: " + QByteArray::number(size) + "\ntype: image/png\nbinary: "
        + QByteArray::number(bytes.size()) + '\n' + bytes + "\nOK\n";
}

} // namespace

TEST(LyingServer, AnEndlessLineEndsInAnErrorNotABuffer)
{
    // Through the pairs path and through the bulk path the library pages take.
    for (const bool bulk : { false, true }) {
        ScriptedServer server([](const QByteArray &, int) { return ScriptedServer::kEndless; });
        ASSERT_TRUE(server.ok());
        Connection connection(server.settings());
        ASSERT_TRUE(connection.open()) << qPrintable(connection.errorString());
        QElapsedTimer clock;
        clock.start();
        if (bulk) {
            ASSERT_TRUE(connection.sendCommandLine("search \"(base '')\" window 0:10000"));
            QByteArray reply;
            EXPECT_FALSE(connection.receiveRawReply(reply));
        } else {
            EXPECT_FALSE(connection.command({ "status" }));
        }
        EXPECT_EQ(connection.errorKind(), ErrorKind::TooLarge)
            << qPrintable(connection.errorString());
        EXPECT_TRUE(connection.errorString().contains(QStringLiteral("line longer than 1 MiB")))
            << qPrintable(connection.errorString());
        EXPECT_FALSE(connection.isOpen()); // a half-read reply is never read as the next one
        std::printf("endless line (%s): error after %lld ms\n", bulk ? "bulk" : "pairs",
                    static_cast<long long>(clock.elapsed()));
    }
}

TEST(LyingServer, APictureIsReadToTheSizeOfItsFirstChunk)
{
    const QByteArray part(4, 'p');
    const struct Case {
        const char *what;
        std::function<QByteArray(int chunk)> reply;
        std::optional<QByteArray> picture; // nullopt: an error
        ErrorKind kind;
    } cases[] = {
        { "a size that grows every chunk",
          [&](int chunk) { return pictureChunk(8 + 4 * chunk, part); }, std::nullopt,
          ErrorKind::Protocol },
        { "a size that shrinks", [&](int chunk) { return pictureChunk(chunk ? 4 : 12, part); },
          std::nullopt, ErrorKind::Protocol },
        { "a size beyond 64 bits",
          [&](int) { return QByteArray("size: 99999999999999999999999\nbinary: 4\npppp\nOK\n"); },
          std::nullopt, ErrorKind::Protocol },
        { "a negative size", [&](int) { return pictureChunk(-5, part); }, std::nullopt,
          ErrorKind::Protocol },
        { "a size past the bound", [&](int) { return pictureChunk(qint64(1) << 62, part); },
          std::nullopt, ErrorKind::TooLarge },
        { "a chunk length beyond 64 bits",
          [&](int) { return QByteArray("size: 8\nbinary: 18446744073709551617\n"); }, std::nullopt,
          ErrorKind::Protocol },
        { "a chunk longer than the picture",
          [&](int) { return pictureChunk(6, QByteArray(10, 'q')); }, QByteArray(6, 'q'),
          ErrorKind::None },
        { "an honest picture in two chunks", [&](int) { return pictureChunk(8, part); },
          QByteArray(8, 'p'), ErrorKind::None },
    };
    for (const Case &c : cases) {
        ScriptedServer server([&c](const QByteArray &, int index) { return c.reply(index); });
        ASSERT_TRUE(server.ok());
        Connection connection(server.settings());
        ASSERT_TRUE(connection.open()) << c.what;
        QElapsedTimer clock;
        clock.start();
        const auto picture = connection.readBinary("readpicture", "a.flac", 1 << 20);
        EXPECT_EQ(picture, c.picture) << c.what;
        if (!c.picture) {
            EXPECT_EQ(connection.errorKind(), c.kind)
                << c.what << ": " << qPrintable(connection.errorString());
        }
        std::printf("%s: %s after %lld ms\n", c.what,
                    picture ? "read" : qPrintable(connection.errorString()),
                    static_cast<long long>(clock.elapsed()));
    }
}
