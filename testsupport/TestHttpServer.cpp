/*
 * Serves set HTTP answers on a loopback port. Each socket's bytes build up in a buffer until a
 * blank line ends the headers. The request is then parsed and recorded, and its path's route
 * decides whether it is answered now, held for release(), or never answered. respond() writes the
 * head and body, then feeds any filler as the socket drains.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>

#include <memory>

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port. baseUrl() reads it back, and shows port 0 if
    // listening failed.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("test server: cannot listen: %s", qUtf8Printable(m_server.errorString()));
}

TestHttpServer::~TestHttpServer() = default;

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void TestHttpServer::route(const QByteArray &path, Response response)
{
    m_routes.insert(path, std::move(response));
}

int TestHttpServer::requestCount(const QByteArray &path) const
{
    int n = 0;
    // Only the path without its query is compared, so "/a?x=1" counts for "/a".
    for (const Request &r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Until the blank line has arrived, the bytes stay in the buffer for the next readyRead.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.target = requestLine.value(1);
    // For "/lyrics?q=a" the path is "/lyrics"; with no '?' the whole target is kept.
    request.path = request.target.left(
        request.target.indexOf('?') >= 0 ? request.target.indexOf('?') : request.target.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    Response response;
    if (m_routes.contains(request.path)) {
        response = m_routes.value(request.path);
    } else {
        response.status = 404;
        response.body = "<html><body>no such page</body></html>";
    }
    // A silent request is still recorded, but the socket stays open with no reply.
    if (response.silent)
        return;
    if (response.held) {
        // QPointer becomes null if the socket is deleted after a disconnect, so release() skips
        // that entry.
        m_held.append({ request.path, QPointer<QTcpSocket>(socket) });
        return;
    }
    respond(socket, response);
}

void TestHttpServer::release(const QByteArray &path)
{
    Response response = m_routes.value(path);
    response.held = false;
    // Walks backwards so that removeAt leaves the remaining indices valid. Every held request for
    // the path gets the route as it stands at release time.
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
        if (m_held[i].first != path)
            continue;
        if (QTcpSocket *socket = m_held[i].second)
            respond(socket, response);
        m_held.removeAt(i);
    }
}

void TestHttpServer::respond(QTcpSocket *socket, const Response &response)
{
    // Content-Length counts the body and the filler together: a 10-byte body with 1000 stream
    // bytes announces 1010.
    const qint64 length = response.body.size() + response.streamBytes;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    if (response.streamBytes <= 0) {
        socket->disconnectFromHost();
        return;
    }
    // Filler in blocks as the client takes them, until it is all sent or the client hangs up.
    auto left = std::make_shared<qint64>(response.streamBytes);
    // Adds 64 KiB blocks while less than 1 MiB is waiting to be written, so a large stream is
    // never queued all at once. It runs again on each bytesWritten and closes the socket once
    // nothing is left to write or send.
    const auto more = [socket, left] {
        while (*left > 0 && socket->bytesToWrite() < (qint64(1) << 20)) {
            const qint64 n = std::min<qint64>(*left, 64 * 1024);
            socket->write(QByteArray(n, 'x'));
            *left -= n;
        }
        if (*left <= 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}
