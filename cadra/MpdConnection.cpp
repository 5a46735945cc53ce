/*
 * Speaks MPD's text protocol over a non-blocking Unix or TCP socket. open() connects, falling back
 * to localhost:6600 when allowed, then checks the greeting and sends the password. Each request
 * calls startRequest for a fresh deadline, and every wait goes through waitFor, which also watches
 * the Interrupt's eventfd. Incoming bytes build up in m_in, with m_inPos marking the first unread
 * byte. command() and readBinary() parse replies into name/value pairs, while sendCommandLine or
 * sendCommandList followed by receiveRawReply hands back a whole reply undecoded. Failures are
 * recorded by fail(), which closes the socket unless the stream is known to still be in step.
 */
#include "MpdConnection.h"

#include "cadra/FreedMemory.h"

#include <mpd/client.h>

#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <memory>

namespace cadra::mpd {

namespace {

// Each recv is given at least 256 KiB of free room, so a large reply is read in few system calls.
constexpr qsizetype kMinFreeInput = qsizetype(256) << 10;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// Answers the first pair with that name, or an empty array when there is none.
QByteArray valueOf(const Pairs &pairs, QByteArrayView name)
{
    for (const Pair &p : pairs) {
        if (QByteArrayView(p.name) == name)
            return p.value;
    }
    return {};
}

ConnectionSettings ConnectionSettings::fromEnvironment()
{
    ConnectionSettings s;
    // With no host, port, password or timeout given, libmpdclient fills them from its defaults and
    // the environment.
    std::unique_ptr<mpd_settings, decltype(&mpd_settings_free)> resolved(
        mpd_settings_new(nullptr, 0, 0, nullptr, nullptr), &mpd_settings_free);
    // Without resolved settings the struct's defaults are returned unchanged.
    if (!resolved)
        return s;
    if (const char *host = mpd_settings_get_host(resolved.get()))
        s.host = QString::fromUtf8(host);
    if (s.host.isEmpty()) // MPD_HOST set but empty
        s.host = QStringLiteral("localhost");
    s.port = mpd_settings_get_port(resolved.get());
    if (const char *password = mpd_settings_get_password(resolved.get()))
        s.password = QString::fromUtf8(password);
    // A timeout of 0 keeps the default; anything longer than an hour is cut to 3 600 000 ms.
    if (const unsigned timeout = mpd_settings_get_timeout_ms(resolved.get()); timeout > 0)
        s.timeoutMs = int(qMin<unsigned>(timeout, 3600u * 1000u));
    // libmpdclient, like every MPD client, tries TCP on localhost when no host was given
    // and its default socket is not there.
    s.fallbackToLocalhost = qEnvironmentVariableIsEmpty("MPD_HOST");
    return s;
}

ConnectionSettings ConnectionSettings::unixSocket(const QString &path, const QString &password)
{
    ConnectionSettings s;
    s.host = path;
    s.password = password;
    return s;
}

bool ConnectionSettings::isUnixSocket() const
{
    // A leading '/' is a filesystem socket path and a leading '@' an abstract socket name;
    // anything else is a host name or address.
    return host.startsWith(u'/') || host.startsWith(u'@');
}

QString ConnectionSettings::address() const
{
    if (isUnixSocket())
        return host;
    // Port 0 stands for MPD's default, 6600, as in connectSocket.
    return host + u':' + QString::number(port ? port : 6600);
}

QString errorKindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::None:
        return QStringLiteral("none");
    case ErrorKind::Connect:
        return QStringLiteral("connect");
    case ErrorKind::Timeout:
        return QStringLiteral("timeout");
    case ErrorKind::Closed:
        return QStringLiteral("closed");
    case ErrorKind::Protocol:
        return QStringLiteral("protocol");
    case ErrorKind::Password:
        return QStringLiteral("password");
    case ErrorKind::Permission:
        return QStringLiteral("permission");
    case ErrorKind::Server:
        return QStringLiteral("server");
    case ErrorKind::TooLarge:
        return QStringLiteral("too large");
    case ErrorKind::Argument:
        return QStringLiteral("argument");
    }
    return {};
}

// Non-blocking, so the write in trigger() can never stall the triggering thread.
Interrupt::Interrupt()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

Interrupt::~Interrupt()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Interrupt::trigger()
{
    // Only the first trigger writes; exchange makes concurrent calls agree on which one that is.
    if (m_triggered.exchange(true) || m_fd < 0)
        return;
    // Never read back: the descriptor stays readable, so every later wait ends too.
    const std::uint64_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void Connection::setInterrupt(std::shared_ptr<const Interrupt> interrupt)
{
    m_interrupt = std::move(interrupt);
}

// Answers -1 when interrupted, 0 when the deadline passed, and a positive number when `fd` is
// ready.
int Connection::waitFor(int fd, short events)
{
    // poll() skips an entry whose descriptor is negative.
    pollfd fds[2]
        = { { fd, events, 0 }, { m_interrupt ? m_interrupt->descriptor() : -1, POLLIN, 0 } };
    for (;;) {
        if (m_interrupt && m_interrupt->triggered())
            return -1;
        // Once the deadline is past, remainingMs() gives 0, so poll returns at once with 0 and the
        // caller reports a timeout.
        const int rc = ::poll(fds, 2, remainingMs());
        if (rc < 0 && errno == EINTR)
            continue;
        if (fds[1].revents & POLLIN)
            return -1;
        // Any other failure of poll() is left to the send or receive that follows to name.
        return rc < 0 ? 1 : rc;
    }
}

bool Connection::failInterrupted()
{
    // Reported as Closed, so fail() closes the connection and the unfinished request's reply is
    // never read.
    return fail(ErrorKind::Closed, QStringLiteral("the request to MPD was given up"));
}

Connection::Connection(ConnectionSettings settings)
    : m_settings(std::move(settings))
{
}

Connection::~Connection()
{
    close();
}

// Safe to call repeatedly; it also drops any unread input, so a new connection never sees the old
// one's bytes.
void Connection::close(bool inBackground)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The buffer is passed to cadra::releaseInBackground, leaving m_in empty either way.
    if (inBackground)
        cadra::releaseInBackground(std::exchange(m_in, QByteArray()));
    m_in.clear();
    m_inPos = 0;
}

bool Connection::fail(ErrorKind kind, const QString &message)
{
    m_errorKind = kind;
    m_errorString = message;
    // After a failure mid-reply the stream position is unknown; a half-read reply must
    // never be taken for the next one.
    if (kind != ErrorKind::Server && kind != ErrorKind::Permission && kind != ErrorKind::Argument)
        close();
    return false;
}

// For example, "ACK [50@0] {albumart} No file exists" gives code 50 and the message "No file
// exists". Without a '}', the whole line is the message.
bool Connection::failFromAck(const QByteArray &line)
{
    // "ACK [code@index] {command} message"
    m_ackCode = 0;
    const qsizetype open = line.indexOf('[');
    const qsizetype at = line.indexOf('@', open);
    if (open >= 0 && at > open)
        m_ackCode = line.mid(open + 1, at - open - 1).toInt();
    QByteArray text = line;
    if (const qsizetype brace = line.indexOf('}'); brace >= 0)
        text = line.mid(brace + 1).trimmed();
    const QString message = QString::fromUtf8(text);
    // ACK_ERROR_PASSWORD = 3, ACK_ERROR_PERMISSION = 4 in MPD's protocol.
    if (m_ackCode == 3)
        return fail(ErrorKind::Password,
                    QStringLiteral("MPD refused the password: %1").arg(message));
    if (m_ackCode == 4)
        return fail(ErrorKind::Permission,
                    QStringLiteral("MPD refused the request (permission): %1").arg(message));
    return fail(ErrorKind::Server, QStringLiteral("MPD error: %1").arg(message));
}

int Connection::remainingMs() const
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    // Never negative, so poll never gets -1, which would wait forever.
    return int(qMax<qint64>(0, left.count()));
}

void Connection::startRequest()
{
    // The deadline covers the whole request, from sending it to the last byte of its reply, not
    // each read separately.
    m_deadline = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
    m_errorKind = ErrorKind::None;
    m_errorString.clear();
    m_ackCode = 0;
}

bool Connection::connectTo(int family, const void *addr, unsigned addrLen)
{
    // Non-blocking from the start, so connect itself honours the deadline and the interrupt.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(ErrorKind::Connect, errnoText(errno));
    int rc = ::connect(fd, static_cast<const sockaddr *>(addr), addrLen);
    // A local socket whose listen queue is full refuses a non-blocking connect with EAGAIN
    // rather than queueing it; MPD is busy accepting, not gone. Try again until the deadline.
    while (rc < 0 && errno == EAGAIN && family == AF_UNIX) {
        const int left = remainingMs();
        if (left <= 0) {
            ::close(fd);
            return fail(ErrorKind::Timeout, QStringLiteral("connection timed out"));
        }
        if (m_interrupt && m_interrupt->triggered()) {
            ::close(fd);
            return failInterrupted();
        }
        ::poll(nullptr, 0, qMin(left, 10));
        rc = ::connect(fd, static_cast<const sockaddr *>(addr), addrLen);
    }
    if (rc < 0 && errno == EINPROGRESS) {
        rc = waitFor(fd, POLLOUT);
        if (rc < 0) {
            ::close(fd);
            return failInterrupted();
        }
        if (rc == 0) {
            ::close(fd);
            return fail(ErrorKind::Timeout, QStringLiteral("connection timed out"));
        }
        // After a non-blocking connect, writability only means it finished; SO_ERROR tells whether
        // it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            errno = err;
            rc = -1;
        } else {
            rc = 0;
        }
    }
    if (rc < 0) {
        const int err = errno;
        ::close(fd);
        return fail(ErrorKind::Connect, errnoText(err));
    }
    if (family != AF_UNIX) {
        // Disables Nagle's algorithm so short commands go out at once instead of waiting for more
        // data.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    m_fd = fd;
    return true;
}

bool Connection::connectSocket()
{
    if (m_settings.isUnixSocket()) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = m_settings.host.toLocal8Bit();
        // The path plus its terminating NUL must fit in sun_path.
        if (path.size() >= qsizetype(sizeof addr.sun_path))
            return fail(ErrorKind::Connect, QStringLiteral("socket path too long"));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (path.startsWith('@'))
            addr.sun_path[0] = '\0'; // abstract socket namespace
        // An abstract name is counted without a terminator, a path with one; for example, "/tmp/s"
        // gives offsetof(sun_path) + 7.
        const auto len = unsigned(offsetof(sockaddr_un, sun_path) + size_t(path.size())
                                  + (path.startsWith('@') ? 0 : 1));
        return connectTo(AF_UNIX, &addr, len);
    }

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const QByteArray host = m_settings.host.toUtf8();
    const QByteArray port = QByteArray::number(m_settings.port ? m_settings.port : 6600);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &list); rc != 0)
        return fail(ErrorKind::Connect, QString::fromLocal8Bit(gai_strerror(rc)));
    bool connected = false;
    // Each address is tried in turn until one connects; when all fail, the last attempt's error is
    // left in m_errorString.
    for (addrinfo *ai = list; ai && !connected; ai = ai->ai_next)
        connected = connectTo(ai->ai_family, ai->ai_addr, ai->ai_addrlen);
    ::freeaddrinfo(list);
    return connected;
}

bool Connection::open()
{
    // Any earlier connection and its buffered input are dropped before a new one is made.
    close();
    startRequest();
    if (m_interrupt && m_interrupt->triggered())
        return failInterrupted();
    bool connected = connectSocket();
    QString where = m_settings.address();
    // The fallback applies only when the settings came from the environment without MPD_HOST and
    // named a socket path.
    if (!connected && m_settings.fallbackToLocalhost && m_settings.isUnixSocket()) {
        where += QStringLiteral(" or localhost:6600");
        ConnectionSettings local = m_settings;
        local.host = QStringLiteral("localhost");
        local.port = 6600;
        // m_settings is swapped back afterwards, so address() and later reconnects still show the
        // configured socket.
        std::swap(local, m_settings);
        connected = connectSocket();
        std::swap(local, m_settings);
    }
    if (!connected) {
        // A timeout stays a timeout; every other connection failure is reported as Connect.
        return fail(m_errorKind == ErrorKind::Timeout ? ErrorKind::Timeout : ErrorKind::Connect,
                    QStringLiteral("cannot connect to MPD at %1: %2").arg(where, m_errorString));
    }

    const auto greeting = readLine();
    if (!greeting)
        return fail(m_errorKind,
                    QStringLiteral("no greeting from MPD at %1: %2")
                        .arg(m_settings.address(), m_errorString));
    if (!greeting->startsWith("OK MPD "))
        return fail(ErrorKind::Protocol,
                    QStringLiteral("%1 is not an MPD server").arg(m_settings.address()));
    // Keeps the text after the seven bytes "OK MPD ".
    m_serverVersion = greeting->mid(7);

    if (!m_settings.password.isEmpty()) {
        if (!command({ QByteArrayLiteral("password"), m_settings.password.toUtf8() })) {
            if (m_errorKind == ErrorKind::Password)
                m_errorString
                    = QStringLiteral("MPD at %1 refused the password").arg(m_settings.address());
            // A refused password may be reported as Permission, which fail() leaves open; closing
            // here means no connection survives a failed login.
            close();
            return false;
        }
    }
    return true;
}

QByteArray Connection::quote(const QByteArray &arg)
{
    // For example, a"b becomes "a\"b", so the argument is read back as one word.
    QByteArray out;
    out.reserve(arg.size() + 2);
    out += '"';
    for (const char c : arg) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray Connection::commandLine(const QList<QByteArray> &args, bool *ok)
{
    QByteArray line;
    // An empty list has no command name and is never sent.
    bool good = !args.isEmpty();
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A line break would end the command early and let the rest be read as another
        // command; such an argument is never sent.
        if (args[i].contains('\n') || args[i].contains('\r') || args[i].contains('\0'))
            good = false;
        // The first element is the command name and goes unquoted; every argument after it is
        // quoted.
        if (i == 0) {
            line += args[i];
        } else {
            line += ' ';
            line += quote(args[i]);
        }
    }
    if (ok)
        *ok = good;
    return line;
}

bool Connection::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        const ssize_t n
            = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int rc = waitFor(m_fd, POLLOUT);
            if (rc < 0)
                return failInterrupted();
            if (rc == 0)
                return fail(ErrorKind::Timeout,
                            QStringLiteral("MPD did not take the request in time"));
            continue;
        }
        return fail(ErrorKind::Closed,
                    QStringLiteral("connection to MPD lost: %1").arg(errnoText(errno)));
    }
    return true;
}

// Frees the allocation only when every received byte has been consumed, so no pending reply data
// is lost.
void Connection::releaseInputBuffer()
{
    if (m_inPos >= m_in.size()) {
        m_in = QByteArray();
        m_inPos = 0;
    }
}

bool Connection::fillInput()
{
    if (m_fd < 0)
        return fail(ErrorKind::Closed, QStringLiteral("not connected to MPD"));
    qsizetype end = m_in.size();
    // m_in's size is its filled length; grow its allocation so each read can take a lot.
    if (m_in.capacity() - end < kMinFreeInput)
        m_in.reserve(qMax(m_in.capacity() * 2, end + kMinFreeInput));
    const qsizetype room = m_in.capacity() - end;
    // Only bytes not yet consumed count toward the reply bound.
    if (end - m_inPos > kMaxReplyBytes)
        return fail(ErrorKind::TooLarge, QStringLiteral("reply from MPD too large"));
    for (;;) {
        const int rc = waitFor(m_fd, POLLIN);
        if (rc < 0)
            return failInterrupted();
        if (rc == 0)
            return fail(ErrorKind::Timeout, QStringLiteral("MPD did not answer in time"));
        // recv writes straight into the array's spare capacity; the size is cut back afterwards to
        // what actually arrived.
        m_in.resize(end + room);
        const ssize_t n = ::recv(m_fd, m_in.data() + end, size_t(room), 0);
        if (n > 0) {
            m_in.resize(end + n);
            return true;
        }
        m_in.resize(end);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n == 0)
            return fail(ErrorKind::Closed, QStringLiteral("MPD closed the connection"));
        return fail(ErrorKind::Closed,
                    QStringLiteral("connection to MPD lost: %1").arg(errnoText(errno)));
    }
}

std::optional<QByteArray> Connection::readLine()
{
    // A later pass resumes at scanFrom, so bytes already searched for a line break are not
    // searched again.
    qsizetype scanFrom = m_inPos;
    for (;;) {
        const char *begin = m_in.constData() + scanFrom;
        const auto *nl
            = static_cast<const char *>(std::memchr(begin, '\n', size_t(m_in.size() - scanFrom)));
        if (nl) {
            const qsizetype lineEnd = nl - m_in.constData();
            QByteArray line(m_in.constData() + m_inPos, lineEnd - m_inPos);
            m_inPos = lineEnd + 1;
            // The buffer is emptied but keeps its allocation when the line ends exactly at the
            // data's end.
            if (m_inPos == m_in.size()) {
                m_in.resize(0);
                m_inPos = 0;
            }
            return line;
        }
        scanFrom = m_in.size();
        if (scanFrom - m_inPos > kMaxLineBytes) {
            fail(ErrorKind::TooLarge,
                 QStringLiteral("MPD sent a line longer than %1 MiB").arg(kMaxLineBytes >> 20));
            return std::nullopt;
        }
        if (!fillInput())
            return std::nullopt;
    }
}

bool Connection::readExact(qsizetype n, QByteArray &out)
{
    // Waits until at least n unread bytes are there; more may already have arrived and stay for
    // the next read.
    while (m_in.size() - m_inPos < n) {
        if (!fillInput())
            return false;
    }
    out = QByteArray(m_in.constData() + m_inPos, n);
    m_inPos += n;
    return true;
}

std::optional<Pairs> Connection::command(const QList<QByteArray> &args)
{
    bool ok = false;
    const QByteArray line = commandLine(args, &ok);
    // The deadline and error state are reset even when the arguments are refused, so the Argument
    // error is the one reported.
    startRequest();
    if (!ok) {
        fail(ErrorKind::Argument, QStringLiteral("argument cannot be sent to MPD"));
        return std::nullopt;
    }
    if (!isOpen()) {
        fail(ErrorKind::Closed, QStringLiteral("not connected to MPD"));
        return std::nullopt;
    }
    if (!writeAll(line + '\n'))
        return std::nullopt;

    Pairs pairs;
    qsizetype total = 0;
    for (;;) {
        auto reply = readLine();
        if (!reply)
            return std::nullopt;
        // A bare "OK" line ends the reply; an empty reply gives an empty list.
        if (*reply == "OK")
            return pairs;
        if (reply->startsWith("ACK ")) {
            failFromAck(*reply);
            return std::nullopt;
        }
        // A colon at position 0 or no ": " at all makes an unreadable line.
        const qsizetype colon = reply->indexOf(": ");
        if (colon <= 0) {
            fail(ErrorKind::Protocol, QStringLiteral("unreadable line from MPD"));
            return std::nullopt;
        }
        Pair pair { reply->left(colon), reply->mid(colon + 2) };
        // A binary pair is followed by that many raw bytes and a newline, which are read as bytes
        // rather than as lines.
        if (pair.name == "binary") {
            bool numberOk = false;
            const qsizetype n = pair.value.toLongLong(&numberOk);
            if (!numberOk || n < 0 || n > kMaxReplyBytes) {
                fail(ErrorKind::Protocol, QStringLiteral("bad binary length from MPD"));
                return std::nullopt;
            }
            QByteArray bytes;
            QByteArray newline;
            if (!readExact(n, bytes) || !readExact(1, newline))
                return std::nullopt;
            if (newline != "\n") {
                fail(ErrorKind::Protocol, QStringLiteral("binary chunk not terminated"));
                return std::nullopt;
            }
            pair.value = std::move(bytes);
        }
        // The sum of names and values is bounded across the whole reply, not per line.
        total += pair.name.size() + pair.value.size();
        if (total > kMaxReplyBytes) {
            fail(ErrorKind::TooLarge, QStringLiteral("reply from MPD too large"));
            return std::nullopt;
        }
        pairs.push_back(std::move(pair));
    }
}

// Sends without reading a reply; receiveRawReply must collect it before the next request is made.
bool Connection::sendCommandLine(const QByteArray &line)
{
    startRequest();
    if (!isOpen())
        return fail(ErrorKind::Closed, QStringLiteral("not connected to MPD"));
    if (line.contains('\n'))
        return fail(ErrorKind::Argument, QStringLiteral("argument cannot be sent to MPD"));
    return writeAll(line + '\n');
}

bool Connection::sendCommandList(const QList<QByteArray> &lines)
{
    // A single command is sent without command_list_begin and command_list_end.
    if (lines.size() == 1)
        return sendCommandLine(lines.front());
    startRequest();
    if (!isOpen())
        return fail(ErrorKind::Closed, QStringLiteral("not connected to MPD"));
    // The 32 extra bytes cover the list's begin and end lines.
    qsizetype size = 32;
    for (const QByteArray &line : lines)
        size += line.size() + 1;
    QByteArray list;
    list.reserve(size);
    list += "command_list_begin\n";
    for (const QByteArray &line : lines) {
        if (line.contains('\n'))
            return fail(ErrorKind::Argument, QStringLiteral("argument cannot be sent to MPD"));
        list += line;
        list += '\n';
    }
    list += "command_list_end\n";
    return writeAll(list);
}

namespace {

// The line breaks at [from, to) of `data` followed by `key`, whose bytes after each of
// those places are all there. Lines are short, so the breaks are looked for 16 bytes at a
// time, each with the key's first byte after it, and only those few places are compared.
qsizetype countKeyAfterBreaks(const char *data, qsizetype from, qsizetype to, QByteArrayView key)
{
    // A candidate is counted only when the whole key follows the break, since the vector test
    // checks just its first byte.
    qsizetype n = 0;
    const auto keyAfter = [&](qsizetype at) {
        return std::memcmp(data + at + 1, key.data(), size_t(key.size())) == 0;
    };
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i breaks = _mm_set1_epi8('\n');
    const __m128i firsts = _mm_set1_epi8(key[0]);
    for (; i + 16 <= to; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        // Each set bit marks a line break whose next byte equals the key's first byte; bits &=
        // bits - 1 clears the lowest bit after checking it.
        for (auto bits = unsigned(_mm_movemask_epi8(
                 _mm_and_si128(_mm_cmpeq_epi8(here, breaks), _mm_cmpeq_epi8(next, firsts))));
             bits != 0; bits &= bits - 1)
            n += keyAfter(i + std::countr_zero(bits)) ? 1 : 0;
    }
#endif
    // Handles the bytes the 16-byte loop left over, or all of them without SSE2.
    while (i < to) {
        const auto *nl = static_cast<const char *>(std::memchr(data + i, '\n', size_t(to - i)));
        if (!nl)
            break;
        i = nl - data;
        n += keyAfter(i) ? 1 : 0;
        ++i;
    }
    return n;
}

} // namespace

// For example, text "file: a\nfile: b\n" with key "file:" counts 1 for the start and 1 for the
// break at 7; the break at 15 lies beyond size - key size = 11, so it gives 2.
qsizetype countLinesStartingWith(QByteArrayView text, QByteArrayView key)
{
    Q_ASSERT(!key.isEmpty());
    if (text.size() < key.size())
        return 0;
    return (text.startsWith(key) ? 1 : 0)
        + countKeyAfterBreaks(text.data(), 0, text.size() - key.size(), key);
}

bool Connection::receiveRawReply(QByteArray &reply)
{
    return receiveRawReply(reply, {}, nullptr);
}

// When the reply ends with "OK", `reply` receives every data line, each ending in '\n', without
// the OK line, and `lines` receives how many of those lines start with `lineKey`. On "ACK" the
// reply is dropped and the server error recorded.
bool Connection::receiveRawReply(QByteArray &reply, QByteArrayView lineKey, qsizetype *lines)
{
    // Only the tail is examined after each read: the reply ends with an "OK" or "ACK" line,
    // and no data line of a song listing can look like either, so scanning the whole reply
    // line by line (the expensive part) is left to the caller. The newest bytes are looked
    // at for a line break, which is all the line bound needs.
    qsizetype currentLine = m_inPos;
    qsizetype scanned = m_inPos;
    // Counting: the line breaks before `counted` are looked at, and the first line once
    // `firstCounted`. A break is looked at once the key's length of bytes follows it.
    Q_ASSERT(!lines || !lineKey.isEmpty());
    // Counting covers the new bytes as they arrive, so the buffer is never read through twice.
    qsizetype counted = m_inPos;
    bool firstCounted = false;
    qsizetype found = 0;
    for (;;) {
        const qsizetype size = m_in.size();
        if (lines && size - m_inPos >= lineKey.size()) {
            if (!firstCounted) {
                firstCounted = true;
                found += QByteArrayView(m_in).sliced(m_inPos).startsWith(lineKey) ? 1 : 0;
            }
            if (const qsizetype until = size - lineKey.size(); until > counted) {
                found += countKeyAfterBreaks(m_in.constData(), counted, until, lineKey);
                counted = until;
            }
        }
        if (size > scanned) {
            // currentLine is the start of the unfinished last line, which is what the line-length
            // bound is measured on.
            const void *nl = memrchr(m_in.constData() + scanned, '\n', size_t(size - scanned));
            if (nl)
                currentLine = static_cast<const char *>(nl) - m_in.constData() + 1;
            scanned = size;
            if (size - currentLine > kMaxLineBytes)
                return fail(
                    ErrorKind::TooLarge,
                    QStringLiteral("MPD sent a line longer than %1 MiB").arg(kMaxLineBytes >> 20));
        }
        if (size > m_inPos && m_in.at(size - 1) == '\n') {
            const char *base = m_in.constData();
            qsizetype lineStart = m_inPos;
            // The last complete line starts after the break before its final '\n', or at m_inPos
            // when it is the reply's only line.
            if (size - 1 > m_inPos) {
                const void *prev = memrchr(base + m_inPos, '\n', size_t(size - 1 - m_inPos));
                if (prev)
                    lineStart = static_cast<const char *>(prev) - base + 1;
            }
            const QByteArrayView last(base + lineStart, size - 1 - lineStart);
            if (last == "OK") {
                // Bytes already consumed in front of the reply are removed, so the reply starts at
                // offset 0.
                if (m_inPos > 0) {
                    m_in.remove(0, m_inPos);
                    lineStart -= m_inPos;
                    m_inPos = 0;
                }
                m_in.truncate(lineStart);
                // The caller's old buffer is emptied and swapped in as the new input buffer, so
                // its allocation is reused for the next read.
                reply.truncate(0);
                m_in.swap(reply);
                // The breaks not looked at are in the last line's few bytes.
                if (lines)
                    *lines = found;
                return true;
            }
            if (last.startsWith("ACK ")) {
                const QByteArray ack = last.toByteArray();
                // The ACK ends the reply, so every buffered byte belongs to it; the connection
                // stays in step for the next request.
                m_in.resize(0);
                m_inPos = 0;
                return failFromAck(ack);
            }
        }
        if (!fillInput())
            return false;
    }
}

std::optional<QByteArray> Connection::readBinary(const QByteArray &cmd, const QByteArray &uri,
                                                 qsizetype maxBytes, QByteArray *mimeType)
{
    QByteArray data;
    // The offset asked of MPD next, and also the count of bytes received so far.
    qsizetype offset = 0;
    // The picture's size as its first chunk gives it. A server whose size grows from chunk
    // to chunk would otherwise be read for ever; one that shrinks would cut what we have.
    qsizetype total = -1;
    for (;;) {
        auto pairs = command({ cmd, uri, QByteArray::number(offset) });
        if (!pairs) {
            // MPD answers "no such picture" with ACK_ERROR_NO_EXIST (50).
            if (m_errorKind == ErrorKind::Server && m_ackCode == 50)
                return QByteArray();
            return std::nullopt;
        }
        qsizetype size = -1;
        bool sizeGiven = false;
        const QByteArray *chunk = nullptr;
        for (const Pair &p : *pairs) {
            if (p.name == "size") {
                bool ok = false;
                // A number too big for 64 bits does not parse, and is refused as bad.
                const qlonglong value = p.value.toLongLong(&ok);
                sizeGiven = true;
                // -2 marks a size that was given but unreadable or negative, which is different
                // from no size at all (-1).
                size = ok && value >= 0 ? qsizetype(value) : -2;
            } else if (p.name == "type" && mimeType) {
                *mimeType = p.value;
            } else if (p.name == "binary") {
                chunk = &p.value;
            }
        }
        if (!chunk && offset == 0) // readpicture answers with nothing for a song without one
            return QByteArray();
        if (!chunk || !sizeGiven || size == -2) {
            fail(ErrorKind::Protocol,
                 QStringLiteral("MPD sent a picture chunk without a readable size"));
            return std::nullopt;
        }
        if (total < 0) {
            if (size > maxBytes) {
                fail(ErrorKind::TooLarge, QStringLiteral("picture too large"));
                return std::nullopt;
            }
            total = size;
        } else if (size != total) {
            fail(ErrorKind::Protocol,
                 QStringLiteral("MPD changed the picture's size from %1 to %2 bytes while sending "
                                "it")
                     .arg(total)
                     .arg(size));
            return std::nullopt;
        }
        // An empty chunk before the end would ask for the same offset again forever.
        if (chunk->isEmpty() && offset < total) {
            fail(ErrorKind::Protocol, QStringLiteral("empty picture chunk"));
            return std::nullopt;
        }
        if (data.isEmpty())
            data.reserve(total);
        // offset stays at most total (<= maxBytes) before this, and a chunk is bounded by the
        // reply bound: the sum cannot overflow.
        data += chunk->left(total - offset);
        offset += qMin(chunk->size(), total - offset);
        if (offset >= total)
            return data;
    }
}

} // namespace cadra::mpd
