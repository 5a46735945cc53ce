#pragma once

// A unix socket that takes connections into its backlog and never says a word: an MPD that
// hangs before its greeting, for tests and benchmarks of a player that must not wait on it.

#include "cadra/MpdConnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

class SilentServer final {
public:
    SilentServer()
    {
        m_path = m_dir.filePath(QStringLiteral("silent.sock"));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_path);
        if (m_fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_fd, 64) == 0;
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] cadra::mpd::ConnectionSettings settings(int timeoutMs) const
    {
        cadra::mpd::ConnectionSettings s;
        s.host = m_path;
        s.timeoutMs = timeoutMs;
        return s;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
    bool m_ok = false;
};

} // namespace testsupport
