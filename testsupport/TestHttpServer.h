#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests: each path answers what the test set, a path
// without an answer gets a 404. Answers can be held back until released, never come at all,
// or stream more bytes than any page should have. Lives on the test's thread.
class TestHttpServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestHttpServer)

public:
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body {};
        // Accept the request and say nothing, ever.
        bool silent = false;
        // Answer only when release() names this path.
        bool held = false;
        // Stream this many bytes of filler after the body (with a Content-Length to match
        // unless `announceLength` is false), for pages too large to be lyrics.
        qint64 streamBytes = 0;
        bool announceLength = true;
    };
    struct Request {
        QByteArray path; // without the query
        QByteArray target; // as sent, query included
        QHash<QByteArray, QByteArray> headers; // names lower-cased
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // "http://127.0.0.1:PORT".
    [[nodiscard]] QString baseUrl() const;
    void route(const QByteArray &path, Response response);
    void release(const QByteArray &path);
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] int requestCount(const QByteArray &path) const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QByteArray, QPointer<QTcpSocket>>> m_held;
};
