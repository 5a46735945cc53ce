// The disk cache of scaled covers, on its own and across library restarts, and the
// workers' MPD connections across an MPD restart.

#include "ArtworkTestSupport.h"

#include "cadra/ArtworkDiskCache.h"

#include "platform/OperationQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using namespace artworktest;

namespace {

// A 120 × 80 cover in two bands, the top half with blue 200 and the bottom half with red 220, so a
// reread can be checked by sampling one pixel in each band.
QImage sampleCover()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QPainter painter(&image);
    painter.fillRect(0, 40, 120, 40, QColor(220, 200, 20));
    return image;
}

// In field order: image, average pixel, data format code, data length; the first test expects each
// of them back unchanged.
cadra::ArtworkCacheEntry sampleEntry()
{
    return { sampleCover(), qRgba(120, 140, 110, 255), 1, 31337 };
}

// Reads the whole file, lets `change` alter the bytes, then truncates the file and writes them
// back; false when either open fails or the write is short.
bool rewrite(const QString &path, const std::function<void(QByteArray &)> &change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    change(bytes);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

TEST(ArtworkDiskCache, KeepsTheScaledCoverAndWhatIsKnownOfTheOriginal)
{
    QTemporaryDir dir;
    const cadra::ArtworkDiskCache cache(dir.filePath(QStringLiteral("covers")));
    // The key is persistent ID, last-modified time and long edge, as the newer key below copies
    // them; the file name check shows the ID written as 16 upper-case hex digits with a .cover
    // suffix.
    const cadra::ArtworkCacheKey key { 0x0123456789ABCDEFull, 1700000000, 512 };
    EXPECT_FALSE(cache.read(key, 256)) << "nothing yet";
    ASSERT_TRUE(cache.write(key, sampleEntry()));
    EXPECT_TRUE(cache.filePath(key).endsWith(QStringLiteral("/0123456789ABCDEF.cover")));

    const auto entry = cache.read(key, 256);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->image.size(), QSize(120, 80));
    EXPECT_EQ(entry->averagePixel, qRgba(120, 140, 110, 255));
    EXPECT_EQ(entry->dataFormat, 1);
    EXPECT_EQ(entry->dataLength, 31337);
    // JPEG at high quality: the two bands come back close to their colours.
    EXPECT_NEAR(qBlue(entry->image.pixel(60, 10)), 200, 8);
    EXPECT_NEAR(qRed(entry->image.pixel(60, 70)), 220, 8);

    // Written again (the song changed): the new entry replaces the old, and no temporary
    // files are left beside it.
    cadra::ArtworkCacheEntry changed = sampleEntry();
    changed.dataLength = 42;
    // Only lastModified differs, 60 seconds later, so the entry lands on the same file name and
    // must replace the old one.
    const cadra::ArtworkCacheKey newer { key.persistentID, key.lastModified + 60, 512 };
    ASSERT_TRUE(cache.write(newer, changed));
    EXPECT_EQ(cache.read(newer, 256)->dataLength, 42);
    // QDir::Hidden also lists dot-files, so any temporary file left beside the entry would push
    // the count above one.
    EXPECT_EQ(QDir(cache.directory()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ArtworkDiskCache, StaleAndDamagedEntriesAreDeletedAndReportedMissing)
{
    QTemporaryDir dir;
    const cadra::ArtworkDiskCache cache(dir.path());
    // Each case writes a fresh entry under `key`, may damage its file, then reads with the case's
    // key. A key with a newer time or another long edge must miss just as damaged bytes do, and in
    // every case the file must be gone afterwards.
    const cadra::ArtworkCacheKey key { 42, 1700000000, 512 };
    struct Case {
        const char *what;
        cadra::ArtworkCacheKey asked;
        std::function<void(QByteArray &)> damage;
    };
    const Case cases[] = {
        { "song modified since", { 42, 1700000001, 512 }, {} },
        { "shown at another size", { 42, 1700000000, 256 }, {} },
        { "a flipped byte in the picture", key,
          [](QByteArray &b) { b[b.size() - 40] = char(b[b.size() - 40] ^ 0x5A); } },
        { "cut short", key, [](QByteArray &b) { b.chop(b.size() / 2); } },
        { "not ours", key, [](QByteArray &b) { b = "plain text, not an entry"; } },
        { "empty", key, [](QByteArray &b) { b.clear(); } },
        { "another version", key, [](QByteArray &b) { b[7] = char(b[7] + 1); } },
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(cache.write(key, sampleEntry())) << c.what;
        if (c.damage) {
            ASSERT_TRUE(rewrite(cache.filePath(key), c.damage)) << c.what;
        }
        // A new capture for each case, so a log line from an earlier case cannot satisfy a later
        // check; the discarding line is required only when bytes were damaged.
        LogCapture log;
        EXPECT_FALSE(cache.read(c.asked, 256)) << c.what;
        EXPECT_FALSE(QFile::exists(cache.filePath(key))) << c.what << ": the entry is deleted";
        if (c.damage) {
            EXPECT_TRUE(log.contains(QStringLiteral("artwork cache: discarding"))) << c.what;
        }
    }
}

TEST(ArtworkDiskCache, WithoutADirectoryNothingIsStored)
{
    // An empty directory disables the cache: a write reports failure and a read finds nothing.
    const cadra::ArtworkDiskCache cache { QString() };
    EXPECT_FALSE(cache.isEnabled());
    EXPECT_FALSE(cache.write({ 1, 2, 512 }, sampleEntry()));
    EXPECT_FALSE(cache.read({ 1, 2, 512 }, 256));
}

class ArtworkAcrossRestarts : public ::testing::Test {
protected:
    // Each test gets its own MPD over the shared artwork library and a cache folder inside a
    // temporary directory owned by the fixture.
    void SetUp() override
    {
        testsupport::MpdFixture::Options options;
        options.musicDirectory = artworkLibrary();
        mpd = std::make_unique<testsupport::MpdFixture>(options);
        QString error;
        ASSERT_TRUE(startMpd(*mpd, &error)) << qPrintable(error);
        withCache = optionsWithoutDiskCache();
        withCache.cacheDirectory = cacheDir.filePath(QStringLiteral("covers"));
    }

    // Loads every album's cover through the album queue, as Albums mode does.
    static void loadAllCovers(LCiTunesPlaylist &library)
    {
        // Turns on albums mode and album images, then waits until the album-image queue holds no
        // operations.
        library.setLoadAlbumsMode_(true);
        library.set_LoadAlbumsMode_albumImages();
        const auto queue = library.albumsTab_albumImages_loadOperationQueue();
        ASSERT_TRUE(queue);
        ASSERT_TRUE(waitUntil([&] { return queue->operationCount() == 0; }));
    }
    // Sorted, so the comparison with the expected titles does not depend on album order.
    static QStringList titlesWithArt(const LCiTunesPlaylist &library)
    {
        QStringList out;
        for (const auto &a : library.albums()) {
            if (a->hasArt())
                out.append(a->title());
        }
        out.sort();
        return out;
    }

    std::unique_ptr<testsupport::MpdFixture> mpd;
    QTemporaryDir cacheDir;
    cadra::ArtworkOptions withCache;
};

TEST_F(ArtworkAcrossRestarts, SecondLaunchDrawsCoversFromTheDiskCacheWithoutMpd)
{
    QStringList expected = titlesWithCovers();
    expected.sort();
    QList<QRgb> firstAverages;
    {
        // The first library lives only inside this block; the cache folder is counted after it is
        // destroyed.
        auto first = loadLibrary(*mpd, withCache);
        ASSERT_TRUE(first);
        loadAllCovers(*first);
        EXPECT_EQ(titlesWithArt(*first), expected);
        const auto stats = first->artworkStatistics();
        EXPECT_EQ(stats.mpdReads, 9); // seven covers and the two broken pictures
        EXPECT_EQ(stats.diskCacheHits, 0);
        for (const auto &a : first->albums())
            firstAverages.append(a->dataImage()->averagePixel());
    }
    // Seven covers, and the three albums without a usable one remembered as such.
    EXPECT_EQ(QDir(withCache.cacheDirectory).entryList(QDir::Files).size(), 10);

    // The second launch reads the library from MPD, then MPD goes away: the covers still
    // come, from the disk, with their average colours, format codes and lengths.
    auto second = loadLibrary(*mpd, withCache);
    ASSERT_TRUE(second);
    // MPD stops after the second library is read but before any cover loads, so all ten entries
    // must come from disk, with no MPD reads and no failures.
    mpd->stop();
    LogCapture log;
    loadAllCovers(*second);
    EXPECT_EQ(titlesWithArt(*second), expected);
    const auto stats = second->artworkStatistics();
    EXPECT_EQ(stats.diskCacheHits, 10);
    EXPECT_EQ(stats.mpdReads, 0);
    EXPECT_EQ(stats.failures, 0); // the broken pictures were not read again
    QList<QRgb> secondAverages;
    for (const auto &a : second->albums())
        secondAverages.append(a->dataImage()->averagePixel());
    // Both lists follow albums() in the same way, so equal lists mean every album kept its own
    // average colour.
    EXPECT_EQ(secondAverages, firstAverages);
    const auto png = albumTitled(*second, QStringLiteral("Alder Png"));
    EXPECT_EQ(png->dataImage()->dataFormat(), ITLibArtworkFormatPNG);
    // The PNG album keeps its format code and its original byte length, the size of the same
    // fixture picture.
    EXPECT_EQ(png->dataImage()->dataLength(), fixtures::coverImage(0x20A040, 64, "png").size());
    // Whether a folder's pictures changed could not be asked; what was stored stands.
    EXPECT_TRUE(log.contains(QStringLiteral("artwork: cannot reach MPD")));
}

TEST_F(ArtworkAcrossRestarts, ReplacedCoverFileIsReadAgainAndNothingElse)
{
    QList<QRgb> firstAverages;
    {
        auto first = loadLibrary(*mpd, withCache);
        ASSERT_TRUE(first);
        loadAllCovers(*first);
        EXPECT_EQ(first->artworkStatistics().mpdReads, 9);
    }
    // Another picture as cover.jpg of one album; put back when the test ends, as other
    // tests share the library.
    const QString path = QDir(artworkLibrary()).filePath(QStringLiteral("A/Folder/cover.jpg"));
    // Opened read-write so that one handle can read the original, overwrite it and, in Restore's
    // destructor, put back its bytes, length and time even when an assertion ends the test early.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray original = file.readAll();
    const QDateTime originalTime = file.fileTime(QFileDevice::FileModificationTime);
    struct Restore {
        QFile &file;
        const QByteArray &bytes;
        const QDateTime &time;
        ~Restore()
        {
            file.seek(0);
            file.write(bytes);
            file.resize(bytes.size());
            file.setFileTime(time, QFileDevice::FileModificationTime);
        }
    } restore { file, original, originalTime };
    const QByteArray replacement = fixtures::coverImage(0x10F010, 64, "jpeg");
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(replacement), replacement.size());
    ASSERT_TRUE(file.resize(replacement.size()));
    // The modification time moved a minute forward is what marks the file as changed; only this
    // album is expected to be read from MPD again.
    ASSERT_TRUE(file.setFileTime(originalTime.addSecs(60), QFileDevice::FileModificationTime));
    file.flush();

    auto second = loadLibrary(*mpd, withCache);
    ASSERT_TRUE(second);
    loadAllCovers(*second);
    const auto stats = second->artworkStatistics();
    EXPECT_EQ(stats.mpdReads, 1); // that album's new cover, and no other
    EXPECT_EQ(stats.diskCacheHits, 9);
    const auto replaced = albumTitled(*second, QStringLiteral("Alder Folder"));
    ASSERT_TRUE(replaced->hasArt());
    const QRgb average = replaced->dataImage()->averagePixel();
    // The new picture's average must be strongly green with little blue, so the old cached colour
    // was not reused.
    EXPECT_GT(qGreen(average), 200) << std::hex << average;
    EXPECT_LT(qBlue(average), 60) << std::hex << average;
}

TEST_F(ArtworkAcrossRestarts, CorruptEntryIsDiscardedAndLoadedAgain)
{
    {
        auto first = loadLibrary(*mpd, withCache);
        ASSERT_TRUE(first);
        loadAllCovers(*first);
    }
    // Damage one entry in the middle of its picture.
    auto probe = loadLibrary(*mpd, withCache);
    ASSERT_TRUE(probe);
    const auto damaged = albumTitled(*probe, QStringLiteral("Birch Three"));
    const auto item = damaged->firstTrack()->itTrack();
    EXPECT_NE(item->lastModified(), 0) << "MPD's Last-Modified keys the cache";
    const cadra::ArtworkDiskCache cache(withCache.cacheDirectory);
    const cadra::ArtworkCacheKey key { item->persistentID(), item->lastModified(),
                                       withCache.displayLongEdge };
    ASSERT_TRUE(QFile::exists(cache.filePath(key)));
    ASSERT_TRUE(rewrite(cache.filePath(key), [](QByteArray &b) {
        // Inverts 16 bytes from the file's midpoint onward.
        for (qsizetype i = b.size() / 2; i < b.size() / 2 + 16; ++i)
            b[i] = char(~b[i]);
    }));
    // The probe library is released before the next load.
    probe.reset();

    auto second = loadLibrary(*mpd, withCache);
    ASSERT_TRUE(second);
    LogCapture log;
    loadAllCovers(*second);
    QStringList expected = titlesWithCovers();
    expected.sort();
    EXPECT_EQ(titlesWithArt(*second), expected);
    const auto stats = second->artworkStatistics();
    EXPECT_EQ(stats.diskCacheHits, 9);
    EXPECT_EQ(stats.mpdReads, 1); // the damaged one; the broken pictures are remembered
    EXPECT_TRUE(log.contains(QStringLiteral("artwork cache: discarding damaged entry")));
    // Rewritten whole.
    const auto entry = cache.read(key, 256);
    ASSERT_TRUE(entry);
    // A fresh read returns a 64 × 64 image, so the discarded entry was written again whole.
    EXPECT_EQ(entry->image.size(), QSize(64, 64));
}

TEST_F(ArtworkAcrossRestarts, WorkersReconnectAfterMpdRestarts)
{
    // Without a disk cache every cover must come from MPD, so the read count shows whether the
    // connection was opened again.
    auto library = loadLibrary(*mpd, optionsWithoutDiskCache());
    ASSERT_TRUE(library);
    const auto first = albumTitled(*library, QStringLiteral("Birch One"));
    library->loadArtForAlbum(first);
    ASSERT_TRUE(first->hasArt());

    // The pooled connection dies with this MPD; the next load opens a new one.
    mpd->stop();
    // The same fixture is started again; the library still holds its pooled connection to the MPD
    // that was stopped.
    QString error;
    ASSERT_TRUE(startMpd(*mpd, &error)) << qPrintable(error);
    LogCapture log;
    const auto second = albumTitled(*library, QStringLiteral("Birch Two"));
    library->loadArtForAlbum(second);
    EXPECT_TRUE(second->hasArt());
    EXPECT_EQ(library->artworkStatistics().failures, 0) << qPrintable(log.lines().join(u'\n'));
    // Two reads: one before the restart and one after it; a failed reconnection would have been
    // counted as a failure.
    EXPECT_EQ(library->artworkStatistics().mpdReads, 2);

    // With MPD gone for good, a load fails with a log line and nothing else.
    mpd->stop();
    // MPD is now stopped with no restart, so this load has nothing to reach.
    const auto third = albumTitled(*library, QStringLiteral("Birch Three"));
    library->loadArtForAlbum(third);
    EXPECT_FALSE(third->hasArt());
    EXPECT_TRUE(log.contains(QStringLiteral("artwork: cannot")));
}

} // namespace
