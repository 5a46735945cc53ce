// The pieces of artwork loading on their own: timestamps, decoding, the budget's choices.

#include "ArtworkTestSupport.h"

#include "TestItems.h"

#include "cadra/ArtworkLoader.h"
#include "cadra/CoverImage.h"
#include "cadra/CoverMemory.h"
#include "cadra/MpdTimestamp.h"
#include "cadra/PFDataImage.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

TEST(MpdTimestamp, ReadsMpdsFormAndRejectsEverythingElse)
{
    const auto epoch = [](const char *iso) {
        return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
    };
    struct Case {
        const char *text;
        qint64 expected;
    };
    const Case cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "2024-02-29T12:34:56Z", epoch("2024-02-29T12:34:56Z") },
        { "1999-12-31T23:59:59Z", epoch("1999-12-31T23:59:59Z") },
        { "2038-01-19T03:14:08Z", epoch("2038-01-19T03:14:08Z") }, // past 32 bits
        { "", 0 },
        { "2024-02-29 12:34:56Z", 0 },
        { "2024-13-01T00:00:00Z", 0 },
        { "2024-02-29T12:34:56", 0 },
        { "20x4-02-29T12:34:56Z", 0 },
        { "2024-02-29T12:34:56+01:00", 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(cadra::mpdTimestampSeconds(QByteArrayView(c.text)), c.expected) << c.text;
}

TEST(CoverImage, BoundedSizeKeepsTheAspectAndNeverGrows)
{
    struct Case {
        QSize in;
        int bound;
        QSize out;
    };
    const Case cases[] = {
        { { 1000, 1000 }, 512, { 512, 512 } }, { { 1000, 500 }, 512, { 512, 256 } },
        { { 500, 1000 }, 512, { 256, 512 } },  { { 300, 200 }, 512, { 300, 200 } },
        { { 5000, 4 }, 512, { 512, 1 } },      { { 2000, 2000 }, 0, { 2000, 2000 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(cadra::boundedCoverSize(c.in, c.bound), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST(CoverImage, DecodesToTheDisplayBoundFromJpegAndPng)
{
    // Sizes stay below the pixel counts at which Qt spreads image work over its own threads,
    // which the thread sanitizer cannot follow; the bounds scale down with them.
    QImage picture = filled(500, 300, QColor(200, 40, 20));
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 250, 300, QColor(20, 40, 200));
    }
    // A JPEG is decoded at a reduced scale that lands near the bound, and kept as it comes.
    const auto jpeg = cadra::decodeCover(encoded(picture, "jpeg"), 256, 256);
    ASSERT_FALSE(jpeg.image.isNull()) << qPrintable(jpeg.error);
    EXPECT_EQ(jpeg.originalSize, QSize(500, 300));
    EXPECT_EQ(jpeg.image.size(), QSize(250, 150));
    EXPECT_EQ(jpeg.image.format(), QImage::Format_RGB32);

    const auto png = cadra::decodeCover(encoded(picture, "png"), 256, 256);
    ASSERT_FALSE(png.image.isNull()) << qPrintable(png.error);
    EXPECT_EQ(png.image.size(), QSize(256, 154));
    // The left half stays blue and the right half red: scaled, not cropped or mirrored.
    EXPECT_GT(qBlue(png.image.pixel(30, 70)), 150);
    EXPECT_GT(qRed(png.image.pixel(230, 70)), 150);

    // Far above the bound: reduced at decode (1000 / 4 = 250), then scaled to the bound.
    const auto big = cadra::decodeCover(encoded(filled(1000, 1000, Qt::gray), "jpeg"), 200, 256);
    EXPECT_EQ(big.image.size(), QSize(200, 200));

    // Full size when there is no bound.
    const auto full = cadra::decodeCover(encoded(picture, "png"), 0, 256);
    EXPECT_EQ(full.image.size(), QSize(500, 300));
}

TEST(CoverImage, TransparencyIsKeptPremultiplied)
{
    const auto decoded = cadra::decodeCover(
        encoded(filled(40, 40, QColor(255, 0, 0, 128), QImage::Format_ARGB32), "png"), 512, 256);
    ASSERT_FALSE(decoded.image.isNull());
    EXPECT_EQ(decoded.image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(qAlpha(decoded.image.pixel(5, 5)), 128, 1);
}

TEST(CoverImage, BadPicturesGiveNoImageAndAReason)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        { "empty", QByteArray(), "no picture" },
        { "text", QByteArray("not a picture, just words"), "not a readable picture" },
        { "JPEG start, then nothing", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "" },
        { "40000 x 40000 header", artworktest::hugePngHeader(40000, 40000), "exceeds the 256 MB" },
        // Fits the limit by its header, but holds no pixel data.
        { "100 x 100 header only", artworktest::hugePngHeader(100, 100), "cannot decode" },
    };
    for (const Case &c : cases) {
        const auto decoded = cadra::decodeCover(c.bytes, 512, 256);
        EXPECT_TRUE(decoded.image.isNull()) << c.what;
        EXPECT_FALSE(decoded.error.isEmpty()) << c.what;
        EXPECT_TRUE(decoded.error.contains(QLatin1StringView(c.reason)))
            << c.what << ": " << qPrintable(decoded.error);
    }
}

TEST(CoverImage, AveragePixelIsTheMeanOfPremultipliedPixels)
{
    QImage halves(2, 1, QImage::Format_RGB32);
    halves.setPixel(0, 0, qRgb(255, 0, 0));
    halves.setPixel(1, 0, qRgb(0, 0, 255));
    EXPECT_EQ(cadra::averagePixel(halves), qRgba(128, 0, 128, 255));

    // A transparent half halves the alpha and, premultiplied, the colour.
    QImage half(2, 1, QImage::Format_ARGB32_Premultiplied);
    half.setPixel(0, 0, qRgba(200, 100, 50, 255));
    half.setPixel(1, 0, qRgba(0, 0, 0, 0));
    EXPECT_EQ(cadra::averagePixel(half), qRgba(100, 50, 25, 128));

    EXPECT_EQ(cadra::averagePixel(filled(7, 3, QColor(10, 20, 30))), qRgba(10, 20, 30, 255));
    EXPECT_EQ(cadra::averagePixel(QImage()), 0u);
}

TEST(CoverMemory, DropsLeastRecentlyUsedCoversThatAreNotOnScreen)
{
    int a = 0, b = 0, c = 0, d = 0;
    cadra::CoverMemory memory(300);
    EXPECT_TRUE(memory.admit(&a, 100).empty());
    EXPECT_TRUE(memory.admit(&b, 100).empty());
    EXPECT_TRUE(memory.admit(&c, 100).empty());
    EXPECT_EQ(memory.totalBytes(), 300);

    // a was used last, so b is now the oldest.
    memory.touch(&a);
    EXPECT_EQ(memory.admit(&d, 100), std::vector<cadra::CoverMemory::Id> { &b });
    EXPECT_FALSE(memory.contains(&b));
    EXPECT_EQ(memory.totalBytes(), 300);

    // On screen, c is passed over; a goes instead even though c is older.
    memory.setPinned({ &c });
    EXPECT_EQ(memory.admit(&b, 100), std::vector<cadra::CoverMemory::Id> { &a });

    // A cover that grows is counted at its new size, and pushes out the oldest it can.
    EXPECT_EQ(memory.admit(&b, 250), (std::vector<cadra::CoverMemory::Id> { &d }));
    EXPECT_EQ(memory.totalBytes(), 350); // c (pinned) and b (being admitted) both stay
    EXPECT_TRUE(memory.contains(&c));

    memory.remove(&c);
    EXPECT_EQ(memory.totalBytes(), 250);
    EXPECT_EQ(memory.count(), 1u);
    memory.remove(&c); // twice is harmless
    EXPECT_EQ(memory.totalBytes(), 250);
}

TEST(CoverMemory, ScreenLargerThanTheBudgetKeepsWhatItShows)
{
    int a = 0, b = 0, c = 0;
    cadra::CoverMemory memory(100);
    memory.setPinned({ &a, &b });
    EXPECT_TRUE(memory.admit(&a, 100).empty());
    EXPECT_TRUE(memory.admit(&b, 100).empty());
    // c is the newest and a, b are on screen: nothing can go.
    EXPECT_TRUE(memory.admit(&c, 100).empty());
    EXPECT_EQ(memory.totalBytes(), 300);
    // Scrolled on: the next cover brings the total back within the budget.
    memory.setPinned({});
    int e = 0;
    EXPECT_EQ(memory.admit(&e, 10), (std::vector<cadra::CoverMemory::Id> { &a, &b, &c }));
    EXPECT_EQ(memory.totalBytes(), 10);
}

TEST(PFDataImage, DescriptionNamesFormatAndLengthWithoutHoldingTheBytes)
{
    PFDataImage image;
    image.setDataFormat(2);
    image.setDataLength(123456);
    EXPECT_EQ(image.description(), QStringLiteral("format 2  length 123456"));
    EXPECT_TRUE(image.data().isEmpty());
    // setData keeps the bytes and their length together.
    image.setData(QByteArray(10, 'x'));
    EXPECT_EQ(image.description(), QStringLiteral("format 2  length 10"));
}

} // namespace

namespace {

// Three artists of two albums each (three tracks an album), grouped as a load groups them.
struct BudgetLibrary {
    BudgetLibrary()
        : library(std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {}))
    {
        testitems::Factory items;
        ITLibMediaItemList tracks;
        for (const char *artist : { "Ann", "Bob", "Cy" }) {
            tracks.append(items.album(QString::fromLatin1(artist), QStringLiteral("One"), 3));
            tracks.append(items.album(QString::fromLatin1(artist), QStringLiteral("Two"), 3));
        }
        library->setTracks(tracks);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
    }
    [[nodiscard]] std::shared_ptr<LCiTunesArtist> artist(const char *name) const
    {
        for (const auto &a : library->artists())
            if (a->name() == QLatin1String(name))
                return a;
        return nullptr;
    }
    std::shared_ptr<LCiTunesPlaylist> library;
};

// A 32 × 32 cover of 4 KiB; the loader's budget holds two and a half of them.
constexpr qint64 kCoverBytes = 32 * 32 * 4;

cadra::FoundArtwork coverOf(QColor colour)
{
    return { filled(32, 32, colour), 0, 0, 0 };
}

std::unique_ptr<cadra::ArtworkLoader> loaderWithRoomForTwoAndAHalf()
{
    auto loader = std::make_unique<cadra::ArtworkLoader>(cadra::mpd::ConnectionSettings {});
    cadra::ArtworkOptions options = loader->options();
    options.memoryBudgetBytes = kCoverBytes * 5 / 2;
    options.cacheDirectory.clear();
    loader->setOptions(options);
    return loader;
}

} // namespace

// The Artists view never loses a cover it shows: every album of an artist on screen is kept,
// however many covers arrive after it.
TEST(ArtworkBudget, TheAlbumsOfArtistsOnScreenAreNeverDropped)
{
    BudgetLibrary lib;
    const auto ann = lib.artist("Ann");
    ASSERT_TRUE(ann);
    ASSERT_EQ(ann->albums().size(), 2);
    auto loader = loaderWithRoomForTwoAndAHalf();
    loader->setArtistsOnScreen({ ann });
    for (const auto &album : ann->albums())
        loader->store(album, coverOf(Qt::red), cadra::ArtworkStoreKind::Append);
    for (const char *other : { "Bob", "Cy" })
        for (const auto &album : lib.artist(other)->albums())
            loader->store(album, coverOf(Qt::blue), cadra::ArtworkStoreKind::Append);
    for (const auto &album : ann->albums()) {
        SCOPED_TRACE(album->title().toStdString());
        EXPECT_TRUE(album->hasArt());
        EXPECT_FALSE(loader->wasDropped(*album));
    }
    for (const QImage &image : ann->images())
        EXPECT_FALSE(image.isNull());
    EXPECT_GT(loader->statistics().droppedCovers, 0); // the others did make room
}

// Albums reported on screen count as just used: once off screen again they are the last to
// go, after covers that arrived before the report and were not shown since. The same for the
// albums of artists reported on screen.
TEST(ArtworkBudget, AReportedScreenMakesItsCoversTheMostRecentlyUsed)
{
    for (const bool throughArtists : { false, true }) {
        SCOPED_TRACE(throughArtists ? "artists on screen" : "albums on screen");
        BudgetLibrary lib;
        const auto ann = lib.artist("Ann");
        const auto bob = lib.artist("Bob");
        const auto first = ann->albums().at(0);
        const auto second = bob->albums().at(0);
        const auto third = lib.artist("Cy")->albums().at(0);
        auto loader = loaderWithRoomForTwoAndAHalf();
        loader->store(first, coverOf(Qt::red), cadra::ArtworkStoreKind::Append);
        loader->store(second, coverOf(Qt::green), cadra::ArtworkStoreKind::Append);
        // first is the oldest; shown and scrolled away, it becomes the newest.
        if (throughArtists) {
            loader->setArtistsOnScreen({ ann });
            loader->setArtistsOnScreen({});
        } else {
            loader->setAlbumsOnScreen({ first });
            loader->setAlbumsOnScreen({});
        }
        loader->store(third, coverOf(Qt::blue), cadra::ArtworkStoreKind::Append);
        EXPECT_TRUE(first->hasArt());
        EXPECT_FALSE(loader->wasDropped(*first));
        EXPECT_FALSE(second->hasArt());
        EXPECT_TRUE(loader->wasDropped(*second));
        EXPECT_TRUE(third->hasArt());
    }
}
