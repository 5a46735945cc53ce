#pragma once

// A server that speaks MPD's greeting and then answers each command line as the test says:
// for the misbehaving servers no real MPD can be made to be (one that lies about sizes, sends
// a line without end, or drops the client when a reply outgrows a budget).

#include "cadra/MpdConnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Serves its clients one after another on a unix socket of its own. For each command line
// `respond` is called with the line and its number on that connection (from 0) and gives the
// bytes to send back; std::nullopt closes the connection (as MPD does when a reply overflows
// its output buffer), and kEndless sends a line of 'x' until the client goes away.
class ScriptedServer final {
public:
    static inline const QByteArray kEndless = QByteArrayLiteral("<endless>");
    using Respond = std::function<std::optional<QByteArray>(const QByteArray &line, int index)>;

    explicit ScriptedServer(Respond respond)
        : m_respond(std::move(respond))
    {
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("mpd.socket")));
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, m_path.constData(), size_t(m_path.size()));
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(m_listen, 4) != 0) {
            if (m_listen >= 0)
                ::close(m_listen);
            m_listen = -1;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    [[nodiscard]] bool ok() const { return m_listen >= 0; }
    [[nodiscard]] cadra::mpd::ConnectionSettings settings(int timeoutMs) const
    {
        auto s = cadra::mpd::ConnectionSettings::unixSocket(QFile::decodeName(m_path));
        s.timeoutMs = timeoutMs;
        return s;
    }
    [[nodiscard]] int connections() const { return m_connections; }
    // Replies go out in pieces of this many bytes (0: whole), a millisecond apart, so that
    // the client reads them piece by piece. Set before the first connection.
    void setPieceBytes(int bytes) { m_pieceBytes = bytes; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p { m_listen, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            talk(fd);
            ::close(fd);
        }
    }

    void talk(int fd)
    {
        if (!sendAll(fd, "OK MPD 0.23.5\n"))
            return;
        QByteArray in;
        int index = 0;
        while (!m_stop) {
            const qsizetype nl = in.indexOf('\n');
            if (nl < 0) {
                pollfd p { fd, POLLIN, 0 };
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                in.append(buf, n);
                continue;
            }
            const QByteArray line = in.left(nl);
            in.remove(0, nl + 1);
            const std::optional<QByteArray> reply = m_respond(line, index++);
            if (!reply)
                return;
            if (*reply == kEndless) {
                const QByteArray block(64 * 1024, 'x');
                while (!m_stop && sendAll(fd, block)) { }
                return;
            }
            if (m_pieceBytes > 0) {
                for (qsizetype at = 0; at < reply->size(); at += m_pieceBytes) {
                    if (!sendAll(fd,
                                 reply->sliced(
                                     at, std::min<qsizetype>(m_pieceBytes, reply->size() - at))))
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            } else if (!sendAll(fd, *reply)) {
                return;
            }
        }
    }

    static bool sendAll(int fd, QByteArrayView bytes)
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

    Respond m_respond;
    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_listen = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<int> m_pieceBytes { 0 };
};

} // namespace testsupport
