/*
 * Keeps one running instance per settings file. The constructor builds the lock and socket paths
 * from a hash of the cleaned settings path. claim either takes an exclusive flock on the lock file
 * and listens on the socket, or connects to the process that holds it and sends a show request,
 * retrying until waitMs passes. answer serves those requests by calling the show handler, or by
 * remembering the request until setShowWindowHandler supplies one. release closes the server and
 * the lock descriptor, and the destructor calls it.
 */
#include "SingleInstance.h"

#include "cadra/PrivateMpd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quiven {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("shown\n");

} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, const QString &runtimeDirectory,
                               QObject *parent)
    : QObject(parent)
    , m_runtimeDirectory(runtimeDirectory)
{
    // The key is the first 8 bytes of a SHA-256 hash as 16 hex characters; cleanPath gives
    // spellings such as "a//b" and "a/b" the same key.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QDir::cleanPath(settingsFile).toUtf8(), QCryptographicHash::Sha256)
            .left(8)
            .toHex());
    m_lockPath = runtimeDirectory + QStringLiteral("/instance-") + key + QStringLiteral(".lock");
    m_socketPath
        = runtimeDirectory + QStringLiteral("/instance-") + key + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Role SingleInstance::claim(QString *error, int waitMs)
{
    QString refused;
    if (!cadra::mpd::PrivateMpd::preparePrivateDirectory(m_runtimeDirectory, &refused)) {
        if (error)
            *error = refused;
        return Role::Unguarded;
    }
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of any program this process execs.
    m_lockFd
        = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        if (error)
            *error = QStringLiteral("Quiven cannot make its lock file %1: %2.")
                         .arg(m_lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Role::Unguarded;
    }
    // LOCK_NB fails at once instead of blocking; the lock lasts until the descriptor closes,
    // including when its process dies, so a crash leaves the file but not the lock.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // Ours. A socket left by a Quiven that crashed is in the way of listening.
        QLocalServer::removeServer(m_socketPath);
        m_server = new QLocalServer(this);
        // Only the same user may connect.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
        // A failed listen still returns First: the lock alone keeps the other launches out, and
        // they end as Silent.
        if (!m_server->listen(m_socketPath))
            qWarning("a later launch cannot reach this window: %s",
                     qUtf8Printable(m_server->errorString()));
        return Role::First;
    }
    ::close(m_lockFd);
    m_lockFd = -1;

    // The lock is held: the first Quiven may still be starting, so its socket may not be
    // there yet, or its event loop not yet turning to answer.
    QElapsedTimer clock;
    clock.start();
    QString lastError;
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(1000)) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(1000);
            QByteArray reply;
            // The wait is what remains of waitMs, kept at least 1 ms so it never reaches 0 or
            // below.
            while (!reply.contains('\n')
                   && socket.waitForReadyRead(int(qMax<qint64>(1, waitMs - clock.elapsed()))))
                reply += socket.readAll();
            // Only the exact reply counts; anything else is retried until the deadline.
            if (reply == kShowAnswer)
                return Role::Second;
        }
        lastError = socket.errorString();
        // With waitMs at 0 the do-while still makes one attempt.
        QThread::msleep(100);
    } while (clock.elapsed() < waitMs);
    if (error)
        *error = QStringLiteral("Another Quiven runs on these settings but does not answer (%1).")
                     .arg(lastError);
    return Role::Silent;
}

void SingleInstance::answer()
{
    // One newConnection signal may stand for several waiting sockets, so all of them are taken.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is understood; anything else closes the connection.
            if (socket->bytesAvailable() < kShowRequest.size()
                && !socket->peek(kShowRequest.size()).contains('\n'))
                return;
            const QByteArray request = socket->read(kShowRequest.size());
            if (request == kShowRequest) {
                qInfo("another launch asked for the window");
                // Without a handler, m_pending holds the request until setShowWindowHandler runs
                // it.
                if (m_showWindow)
                    m_showWindow();
                else
                    m_pending = true;
                socket->write(kShowAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::setShowWindowHandler(std::function<void()> handler)
{
    m_showWindow = std::move(handler);
    // exchange clears the flag, so a stored request runs only once.
    if (m_showWindow && std::exchange(m_pending, false))
        m_showWindow();
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace quiven
