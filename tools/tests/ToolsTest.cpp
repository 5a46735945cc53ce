/*
 * Checks the fixture library generator and the quiven-library tool from outside. The generator
 * tests compare MD5 digests of written trees across seeds and look into planned albums. The
 * LibraryTool suite starts one MPD on the shared fixture library for all its tests and runs the
 * tool as a child process aimed at that MPD's socket. It checks the tool's JSON listing, its
 * closing bench figures and its error line when the socket does not answer.
 */
#include "testsupport/MpdFixture.h"
#include "tools/FixtureLibrary.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Relative path -> digest of every file under root.
QMap<QString, QByteArray> digests(const QString &root)
{
    // Keys are paths with the root cut off but the leading '/' kept, such as "/01 Aurora
    // Vale/Second/cover.jpg", so trees in different temporary folders compare equal.
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened fails the test but is still entered, with the digest of
        // empty data.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        out.insert(path.mid(root.size()),
                   QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
    }
    return out;
}

TEST(FixtureLibrary, SameSeedSameFilesOtherSeedOtherContent)
{
    QTemporaryDir a, b, c;
    fixtures::FixtureOptions one;
    one.seed = 7;
    fixtures::FixtureOptions two;
    two.seed = 8;
    QString error;
    ASSERT_TRUE(fixtures::writeFixtureLibrary(a.path(), fixtures::planFixtureLibrary(one), &error));
    // The same plan is written twice, into a and b.
    ASSERT_TRUE(fixtures::writeFixtureLibrary(b.path(), fixtures::planFixtureLibrary(one), &error));
    ASSERT_TRUE(fixtures::writeFixtureLibrary(c.path(), fixtures::planFixtureLibrary(two), &error));
    const auto da = digests(a.path());
    // Equal digests for the same seed show that writing is deterministic, not only planning.
    EXPECT_EQ(da, digests(b.path()));
    const auto dc = digests(c.path());
    EXPECT_EQ(da.keys(), dc.keys()); // the same layout ...
    EXPECT_NE(da, dc); // ... with other titles and covers
    EXPECT_TRUE(da.contains(QStringLiteral("/01 Aurora Vale/Second/cover.jpg")));
}

TEST(FixtureLibrary, OptionalAlbums)
{
    fixtures::FixtureOptions options;
    options.awkwardCases = false;
    options.longAlbum = true;
    options.coverAlbums = 25;
    const auto plan = fixtures::planFixtureLibrary(options);
    int longTracks = 0;
    QSet<quint32> colours;
    for (const auto &album : plan) {
        for (const auto &track : album.tracks)
            longTracks += track.seconds > 12.0;
        // Cover albums are picked out by their folder prefix.
        if (album.folder.startsWith(QStringLiteral("80 Covers")))
            colours.insert(album.coverColour);
    }
    EXPECT_EQ(longTracks, 3);
    EXPECT_EQ(colours.size(), 25); // every cover album looks different
}

class LibraryTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One MPD, built on the shared fixture library, serves every test in the suite.
        s_mpd = std::make_unique<testsupport::MpdFixture>(testsupport::MpdFixture::Options {
            testsupport::MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 0 });
        QString error;
        ASSERT_TRUE(s_mpd->start(&error)) << qPrintable(error);
    }
    static void TearDownTestSuite() { s_mpd.reset(); }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };
    static Run run(const QStringList &args, const QString &host)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MPD_HOST"), host);
        // MPD_PORT is removed so that the host argument alone names the socket.
        env.remove(QStringLiteral("MPD_PORT"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUIVEN_LIBRARY_TOOL), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), process.readAllStandardOutput(),
                 process.readAllStandardError() };
    }

    static std::unique_ptr<testsupport::MpdFixture> s_mpd;
};
std::unique_ptr<testsupport::MpdFixture> LibraryTool::s_mpd;

TEST_F(LibraryTool, ListPrintsTheLibraryAsJson)
{
    const Run r = run({ QStringLiteral("list"), QStringLiteral("--json") }, s_mpd->socketPath());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QJsonParseError parseError;
    const QJsonObject root = QJsonDocument::fromJson(r.out, &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << qPrintable(parseError.errorString());

    qsizetype files = 0;
    // The default plan is compared with what the tool loaded, so the track totals must agree.
    for (const auto &album : fixtures::planFixtureLibrary({}))
        files += album.tracks.size();
    EXPECT_EQ(root.value(QStringLiteral("tracks")).toInteger(), files);
    const QJsonArray artists = root.value(QStringLiteral("artists")).toArray();
    // Thirteen artists are expected, and the first and last names pin down the order of the
    // listing.
    ASSERT_EQ(artists.size(), 13);
    EXPECT_EQ(artists.first()[QStringLiteral("name")].toString(), QStringLiteral("Aurora Vale"));
    EXPECT_EQ(artists.last()[QStringLiteral("name")].toString(), QStringLiteral("10 Years"));

    // Persistent IDs must be exactly 16 uppercase hex digits.
    const QRegularExpression hex16(QStringLiteral("^[0-9A-F]{16}$"));
    for (const auto &artistValue : artists) {
        const QJsonObject artist = artistValue.toObject();
        // Every listed artist has at least six items.
        EXPECT_GE(artist[QStringLiteral("items")].toInt(), 6);
        for (const auto &albumValue : artist[QStringLiteral("albums")].toArray()) {
            const QJsonObject album = albumValue.toObject();
            EXPECT_TRUE(album.contains(QStringLiteral("year")));
            for (const auto &trackValue : album[QStringLiteral("tracks")].toArray()) {
                const QJsonObject track = trackValue.toObject();
                EXPECT_TRUE(
                    hex16.match(track[QStringLiteral("persistentID")].toString()).hasMatch());
                EXPECT_TRUE(track.contains(QStringLiteral("trackNumber")));
                EXPECT_TRUE(track.contains(QStringLiteral("title")));
            }
        }
    }
    // The multi-disc album lists its tracks in album order.
    const QJsonObject multi = artists[7].toObject();
    ASSERT_EQ(multi[QStringLiteral("name")].toString(), QStringLiteral("Multi Disc"));
    const QJsonArray tracks
        = multi[QStringLiteral("albums")][0][QStringLiteral("tracks")].toArray();
    ASSERT_EQ(tracks.size(), 6);
    EXPECT_EQ(tracks[3][QStringLiteral("title")].toString(), QStringLiteral("Disc 2 Song 1"));
    EXPECT_TRUE(root.value(QStringLiteral("timings"))[QStringLiteral("total")].isDouble());
}

TEST_F(LibraryTool, BenchEndsWithItsFigures)
{
    const Run r = run({ QStringLiteral("bench"), QStringLiteral("--runs"), QStringLiteral("1") },
                      s_mpd->socketPath());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Only the last six lines are checked; any lines before them may say anything.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    // The closing figures, in order; MPD's processor time is -1 (unknown) when its process is
    // not named.
    struct Figure {
        const char *key;
        bool mayBeUnknown;
    };
    const Figure figures[] = { { "raw_receive_s", false },
                               { "load_s", false },
                               { "ratio", false },
                               { "mpd_cpu_s", true },
                               { "model_bytes_per_track", false },
                               { "warm_start_s", false } };
    const qsizetype count = qsizetype(std::size(figures));
    ASSERT_GE(lines.size(), count);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray line = lines[lines.size() - count + i];
        EXPECT_TRUE(line.startsWith(QByteArray(QByteArray(figures[i].key) + ": ")))
            << line.constData();
        bool ok = false;
        // The number is whatever follows the first colon; a failed conversion leaves ok false,
        // which fails the check.
        const double value = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok);
        EXPECT_TRUE(ok && (figures[i].mayBeUnknown ? value >= -1 : value > 0)) << line.constData();
    }
}

TEST_F(LibraryTool, UnreachableMpdGivesAnErrorLine)
{
    QTemporaryDir dir;
    // The socket path lies inside an empty temporary folder, so nothing listens there.
    const Run r = run({ QStringLiteral("list"), QStringLiteral("--json") },
                      dir.filePath(QStringLiteral("nothing-here")));
    EXPECT_EQ(r.exitCode, 1);
    // A failed connection prints only the error line on standard error and nothing on standard
    // output.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("quiven-library: cannot connect to MPD")) << r.err.constData();
}

} // namespace
