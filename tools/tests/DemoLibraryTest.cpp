/*
 * Tests the demo collection plan: its covers are decoded and checked for size and colour variety,
 * and its albums for artist counts, titles and track lengths. Planning twice must give the same
 * bytes, and no two albums may share a cover. The plan is also written to disk, served by a
 * private MPD and read back through the quiven-library tool's JSON listing, which must name every
 * planned artist. coverOf and coarseColours feed the first test.
 */
#include "tools/DemoLibrary.h"
#include "testsupport/MpdFixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The picture the album carries, decoded.
QImage coverOf(const fixtures::FixtureAlbum &album)
{
    QBuffer buffer;
    buffer.setData(album.picture);
    buffer.open(QIODevice::ReadOnly);
    // Empty or undecodable bytes give a null image, which the callers check with isNull.
    return QImageReader(&buffer).read();
}

// How many distinct colours a picture has, on a coarse 4-bit-per-channel grid: a flat square
// with a band has two or three, a drawn cover with gradients and type many.
int coarseColours(const QImage &image)
{
    QSet<int> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Only every third pixel in each direction is sampled, so a 200-pixel cover gives 67 × 67 =
    // 4489 samples.
    for (int y = 0; y < rgb.height(); y += 3) {
        for (int x = 0; x < rgb.width(); x += 3) {
            const QRgb p = rgb.pixel(x, y);
            // Each channel keeps its top four bits, packed into a 12-bit key: for example (0x3B,
            // 0x7D, 0xD9) becomes 0x37D, so there can be at most 4096 keys.
            colours.insert((qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4));
        }
    }
    return int(colours.size());
}

TEST(DemoLibrary, ReadsLikeASmallCollection)
{
    const auto plan = fixtures::planDemoLibrary(200);
    QMap<QString, int> tracksByArtist;
    QSet<QString> titles;
    int withoutCover = 0;
    for (const auto &album : plan) {
        ASSERT_FALSE(album.tracks.isEmpty());
        // Each album is counted under its first track's artist and album tag.
        const QString artist = QString::fromUtf8(*album.tracks.first().artist);
        tracksByArtist[artist] += int(album.tracks.size());
        titles.insert(QString::fromUtf8(*album.tracks.first().album));
        if (album.cover == fixtures::Cover::None) {
            ++withoutCover;
            EXPECT_TRUE(album.picture.isEmpty());
            continue;
        }
        const QImage cover = coverOf(album);
        ASSERT_FALSE(cover.isNull()) << qPrintable(album.folder);
        EXPECT_EQ(cover.size(), QSize(200, 200));
        // More than 40 coarse colours separates a drawn cover from a flat square with a band.
        EXPECT_GT(coarseColours(cover), 40) << qPrintable(album.folder);
        for (const auto &track : album.tracks) {
            EXPECT_TRUE(track.melody);
            EXPECT_GE(track.seconds, 16.0);
            EXPECT_LE(track.seconds, 40.0);
        }
    }
    EXPECT_GE(tracksByArtist.size(), 12);
    // Every artist has the six items that put an artist among the artists.
    for (auto it = tracksByArtist.cbegin(); it != tracksByArtist.cend(); ++it)
        EXPECT_GE(it.value(), 6) << qPrintable(it.key());
    EXPECT_GE(withoutCover, 2);
    // At least two albums, and fewer than a third of all albums, go without a cover.
    EXPECT_LT(withoutCover, plan.size() / 3);
    // Titles is a set, so equal sizes mean that no album title repeats.
    EXPECT_EQ(titles.size(), plan.size()); // no album title twice
}

TEST(DemoLibrary, CoversDifferAndAreDrawnTheSameEveryTime)
{
    const auto first = fixtures::planDemoLibrary(120);
    const auto second = fixtures::planDemoLibrary(120);
    ASSERT_EQ(first.size(), second.size());
    QSet<QByteArray> pictures;
    for (qsizetype i = 0; i < first.size(); ++i) {
        // Planning twice at the same size must give byte-identical pictures, so drawing has to be
        // deterministic.
        EXPECT_EQ(first[i].picture, second[i].picture) << qPrintable(first[i].folder);
        if (!first[i].picture.isEmpty())
            pictures.insert(first[i].picture);
    }
    qsizetype withCover = 0;
    for (const auto &album : first)
        withCover += !album.picture.isEmpty();
    // The number of distinct pictures must equal the number of albums with a cover, so no two
    // albums share a picture.
    EXPECT_EQ(pictures.size(), withCover);

    // The title is set in type: the title's area differs from the same design without it.
    const QImage titled = fixtures::demoCover(2, 0x3B7DD9, QStringLiteral("Northbound"),
                                              QStringLiteral("Marlowe Fields"), 300);
    const QImage untitled = fixtures::demoCover(2, 0x3B7DD9, QString(), QString(), 300);
    EXPECT_NE(titled, untitled);
}

// Written out and read by a real MPD, the whole collection loads: every artist is listed with
// its albums and years.
TEST(DemoLibrary, LoadsThroughMpdWithEveryArtist)
{
    QTemporaryDir music;
    const auto plan = fixtures::planDemoLibrary(160);
    QString error;
    ASSERT_TRUE(fixtures::writeFixtureLibrary(music.path(), plan, &error, 160))
        << qPrintable(error);
    testsupport::MpdFixture mpd({ music.path(), {}, {}, {}, false, 0 });
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MPD_HOST"), mpd.socketPath());
    // MPD_PORT is removed so that only the socket path in MPD_HOST tells the tool where to
    // connect.
    env.remove(QStringLiteral("MPD_PORT"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUIVEN_LIBRARY_TOOL),
                  { QStringLiteral("list"), QStringLiteral("--json") });
    // The tool has up to 60 seconds to connect, load and print.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    QSet<QString> planned;
    qsizetype files = 0;
    for (const auto &album : plan) {
        planned.insert(QString::fromUtf8(*album.tracks.first().artist));
        files += album.tracks.size();
    }
    // Every planned track file must come back as a track in the listing.
    EXPECT_EQ(root.value(QStringLiteral("tracks")).toInteger(), files);
    QSet<QString> listed;
    for (const auto &value : root.value(QStringLiteral("artists")).toArray()) {
        const QJsonObject artist = value.toObject();
        listed.insert(artist[QStringLiteral("name")].toString());
        for (const auto &album : artist[QStringLiteral("albums")].toArray())
            EXPECT_GT(album[QStringLiteral("year")].toInt(), 1900);
    }
    // The listed names must equal the planned names exactly, with none missing and none extra.
    EXPECT_EQ(listed, planned);
}

} // namespace
