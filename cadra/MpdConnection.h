#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace cadra::mpd {

// Where and how to reach MPD. fromEnvironment() follows the conventions every MPD client
// shares (MPD_HOST as a host name, a unix socket path, "@abstract" or "password@host";
// MPD_PORT; MPD_TIMEOUT in seconds), resolved by libmpdclient so we read them exactly as
// other clients do.
struct ConnectionSettings {
    QString host; // host name or address, unix socket path, or "@name" (abstract socket)
    unsigned port = 0; // 0 for unix sockets
    QString password; // empty: none
    int timeoutMs = 30000;
    // With nothing configured the default socket is tried first, then localhost:6600.
    bool fallbackToLocalhost = false;

    [[nodiscard]] static ConnectionSettings fromEnvironment();
    [[nodiscard]] static ConnectionSettings unixSocket(const QString &path,
                                                       const QString &password = {});
    [[nodiscard]] bool isUnixSocket() const;
    // For messages: host and port or the socket path, never the password.
    [[nodiscard]] QString address() const;
};

enum class ErrorKind {
    None,
    Connect, // no connection could be made
    Timeout, // the server did not answer in time
    Closed, // the server closed the connection
    Protocol, // the server said something we cannot read
    Password, // the password was refused
    Permission, // the server refused the command for lack of permission
    Server, // the server answered the command with an error
    TooLarge, // a reply exceeded our bound
    Argument, // an argument cannot be sent (it holds a line break)
};

struct Pair {
    QByteArray name;
    QByteArray value;
};
using Pairs = std::vector<Pair>;

// The value of the first pair called `name` in a reply; empty when the reply has none (MPD
// leaves out what does not apply, such as "elapsed" while stopped).
[[nodiscard]] QByteArray valueOf(const Pairs &pairs, QByteArrayView name);

// Ends the waits of every connection that shares it, at once and for good: a program on its
// way out does not sit out a request to a stalled MPD. Any thread may trigger it.
class Interrupt final {
public:
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt &) = delete;
    Interrupt &operator=(const Interrupt &) = delete;

    void trigger();
    [[nodiscard]] bool triggered() const { return m_triggered; }
    // Readable once triggered; -1 when none could be made (a trigger then only stops the
    // next wait, not one already running).
    [[nodiscard]] int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_triggered { false };
};

// One connection to MPD, speaking its line protocol over a unix or TCP socket. Blocking,
// for one thread at a time; every request has a deadline (the settings' timeout), so a
// silent server can never hold a caller for longer than that.
class Connection final {
public:
    explicit Connection(ConnectionSettings settings);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects, reads the greeting and sends the password when one is set.
    bool open();
    // With inBackground, the input buffer is freed on a background thread: after a large
    // read it is as large as a reply.
    void close(bool inBackground = false);
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Lets the receive buffer go while nothing is left unread in it: a connection kept for
    // later (one of a pool) does not hold its largest reply's room meanwhile. The next
    // read makes it again.
    void releaseInputBuffer();
    // The socket, for a caller that waits on it together with other descriptors (the idle
    // listener waits for MPD or for its own wake-up); -1 when closed.
    [[nodiscard]] int socketDescriptor() const { return m_fd; }

    // Every wait of this connection (connecting, sending, receiving) also ends when
    // `interrupt` is triggered; the request then fails as a closed connection.
    void setInterrupt(std::shared_ptr<const Interrupt> interrupt);

    [[nodiscard]] const ConnectionSettings &settings() const { return m_settings; }
    [[nodiscard]] QByteArray serverVersion() const { return m_serverVersion; }
    [[nodiscard]] ErrorKind errorKind() const { return m_errorKind; }
    [[nodiscard]] QString errorString() const { return m_errorString; }
    // The numeric code of the last ACK ([code@index]), 0 when the failure was not an ACK.
    [[nodiscard]] int ackCode() const { return m_ackCode; }

    // Sends one command (each argument quoted) and reads its whole reply as pairs. A
    // "binary" pair's raw bytes arrive as a pair named "binary" holding the bytes.
    std::optional<Pairs> command(const QList<QByteArray> &args);

    // The bulk path: send a ready command line, then take its reply as raw bytes (the
    // terminating "OK" line removed). The bytes are swapped into `reply`, so a caller that
    // passes the same buffer again reuses its memory. Both false on any failure.
    bool sendCommandLine(const QByteArray &line);
    // Several ready command lines as one command list: MPD answers them with one reply (their
    // outputs one after another), taken by receiveRawReply(). An error in any of them ends
    // the list with that error. A single line is sent as it is.
    bool sendCommandList(const QList<QByteArray> &lines);
    bool receiveRawReply(QByteArray &reply);
    // The same, also counting the reply's lines that start with `lineKey` (not empty) into
    // `*lines`. They are counted as the bytes arrive, while the processor still has them.
    bool receiveRawReply(QByteArray &reply, QByteArrayView lineKey, qsizetype *lines);

    // readpicture / albumart: the whole picture, read chunk by chunk. Empty with no error
    // when MPD has no such picture. nullopt on failure or when the picture exceeds maxBytes.
    std::optional<QByteArray> readBinary(const QByteArray &command, const QByteArray &uri,
                                         qsizetype maxBytes, QByteArray *mimeType = nullptr);

    [[nodiscard]] static QByteArray quote(const QByteArray &arg);
    [[nodiscard]] static QByteArray commandLine(const QList<QByteArray> &args, bool *ok = nullptr);

    // A reply bigger than this is refused: the bytes come from outside and are held in memory.
    static constexpr qsizetype kMaxReplyBytes = qsizetype(256) << 20;
    // No line of MPD's is anywhere near this long (a tag value is capped far below it); a
    // server that sends one without end is not buffered up to the whole reply's bound.
    static constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

private:
    using Clock = std::chrono::steady_clock;

    bool connectSocket();
    bool connectTo(int family, const void *addr, unsigned addrLen);
    bool writeAll(const QByteArray &bytes);
    bool fillInput();
    std::optional<QByteArray> readLine();
    bool readExact(qsizetype n, QByteArray &out);
    bool fail(ErrorKind kind, const QString &message);
    bool failFromAck(const QByteArray &line);
    int remainingMs() const;
    void startRequest();
    // Waits for `events` on fd until the request's deadline: >0 ready, 0 timed out, -1 the
    // interrupt was triggered.
    int waitFor(int fd, short events);
    bool failInterrupted();

    ConnectionSettings m_settings;
    int m_fd = -1;
    QByteArray m_in; // received, not yet consumed bytes start at m_inPos
    qsizetype m_inPos = 0;
    Clock::time_point m_deadline {};
    QByteArray m_serverVersion;
    ErrorKind m_errorKind = ErrorKind::None;
    QString m_errorString;
    int m_ackCode = 0;
    std::shared_ptr<const Interrupt> m_interrupt;
};

[[nodiscard]] QString errorKindName(ErrorKind kind);

// The lines of `text` that start with `key` (not empty).
[[nodiscard]] qsizetype countLinesStartingWith(QByteArrayView text, QByteArrayView key);

} // namespace cadra::mpd
