// A server that speaks MPD's greeting and then lies: endless lines, a picture whose size
// grows from chunk to chunk, numbers too big for any integer. Each must end in its own
// error, not in a read that goes on until the request's deadline (or for ever).

#include "cadra/MpdConnection.h"
#include "testsupport/ScriptedServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using cadra::mpd::Connection;
using cadra::mpd::ErrorKind;

namespace {

using testsupport::ScriptedServer;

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
        // Far longer than any case should take: a case that ends by timing out fails on its
        // error kind, never by luck.
        Connection connection(server.settings(30000));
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
        // Far longer than any case should take: a case that ends by timing out fails on its
        // error kind, never by luck.
        Connection connection(server.settings(30000));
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
