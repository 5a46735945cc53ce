// The library's artwork operations against a private MPD: the two queues, following the
// screen, announcements, text art, bad pictures and the memory budget.

#include "ArtworkTestSupport.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/MediaLibrary.h"

#include "platform/OperationQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace artworktest;
namespace QueuePriority = platform::QueuePriority;

namespace {

const QString kAlbumOperationName = QStringLiteral("ALBUMSTAB_LOADALBUMSMODE_LOADOPERATION_NAME");

class ArtworkQueues : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::MpdFixture::Options options;
        options.musicDirectory = artworkLibrary();
        s_mpd = new testsupport::MpdFixture(options);
        QString error;
        if (!startMpd(*s_mpd, &error))
            FAIL() << qPrintable(error);
    }
    static void TearDownTestSuite()
    {
        delete s_mpd;
        s_mpd = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_mpd && s_mpd->isRunning());
        library = loadLibrary(*s_mpd, optionsWithoutDiskCache());
        ASSERT_TRUE(library);
        ASSERT_EQ(library->artists().size(), 3);
        ASSERT_EQ(library->albums().size(), 10);
    }

    std::shared_ptr<LCiTunesAlbum> album(const QString &title) const
    {
        auto found = albumTitled(*library, title);
        EXPECT_TRUE(found) << qPrintable(title);
        return found;
    }
    std::shared_ptr<LCiTunesArtist> artist(const QByteArray &name) const
    {
        auto found = artistNamed(*library, QString::fromUtf8(name));
        EXPECT_TRUE(found) << name.constData();
        return found;
    }
    static bool drained(const std::shared_ptr<platform::OperationQueue> &queue)
    {
        return waitUntil([&] { return queue->operationCount() == 0; });
    }
    QStringList titlesWithArt() const
    {
        QStringList out;
        for (const auto &a : library->albums()) {
            if (a->hasArt())
                out.append(a->title());
        }
        out.sort();
        return out;
    }

    static testsupport::MpdFixture *s_mpd;
    std::shared_ptr<LCiTunesPlaylist> library;
};

testsupport::MpdFixture *ArtworkQueues::s_mpd = nullptr;

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

TEST_F(ArtworkQueues, OnScreenItemsLoadFirstUnderConcurrencyOne)
{
    Announcements seen(*library);
    library->observeOnScreenNotifications();

    // Artist queue: one leading album per artist, all very low until the first report.
    const auto artistQueue = library->loadQueue();
    artistQueue->setMaxConcurrentOperationCount(1);
    artistQueue->setSuspended(true);
    library->loadImagesForArtists();
    ASSERT_EQ(artistQueue->operationCount(), 3u);
    for (const auto &op : artistQueue->operations())
        EXPECT_EQ(op->queuePriority(), QueuePriority::VeryLow);

    const auto birch = artist(kArtistB);
    LCPostArtistsOnScreen({ birch });
    ASSERT_EQ(birch->loadOperations().size(), 1);
    const auto birchOperation = birch->loadOperations().first();
    for (const auto &op : artistQueue->operations()) {
        EXPECT_EQ(op->queuePriority(),
                  op == birchOperation ? QueuePriority::VeryHigh : QueuePriority::Normal);
    }
    artistQueue->setSuspended(false);
    ASSERT_TRUE(drained(artistQueue));
    // Birch's leading album first, though Alder stands before it; Cedar's leading album has
    // a broken cover and is not announced: its next albums are tried until its good one.
    EXPECT_EQ(seen.titles(),
              (QStringList { QStringLiteral("Birch Two"), QStringLiteral("Alder Png"),
                             QStringLiteral("Cedar Fine") }));

    // Album queue: everything not loaded yet, named, normal; the reported albums first.
    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    const auto albumQueue = library->albumsTab_albumImages_loadOperationQueue();
    ASSERT_TRUE(albumQueue);
    albumQueue->setMaxConcurrentOperationCount(1);
    ASSERT_EQ(albumQueue->operationCount(), 7u); // ten albums, three with covers already
    for (const auto &op : albumQueue->operations()) {
        EXPECT_EQ(op->name(), kAlbumOperationName);
        EXPECT_EQ(op->queuePriority(), QueuePriority::Normal);
    }
    LCPostAlbumsOnScreen(
        { album(QStringLiteral("Birch One")), album(QStringLiteral("Alder Embedded")) });
    EXPECT_EQ(album(QStringLiteral("Birch One"))->loadOperation()->queuePriority(),
              QueuePriority::VeryHigh);
    EXPECT_EQ(album(QStringLiteral("Birch Three"))->loadOperation()->queuePriority(),
              QueuePriority::Normal);

    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    ASSERT_TRUE(drained(albumQueue));
    // Equal priorities start in the order they were added (album order).
    EXPECT_EQ(seen.titles().mid(3),
              (QStringList { QStringLiteral("Alder Embedded"), QStringLiteral("Birch One"),
                             QStringLiteral("Alder Folder"), QStringLiteral("Birch Three") }));
    EXPECT_EQ(titlesWithArt(), sorted(titlesWithCovers()));
    for (const auto &a : library->albums())
        EXPECT_FALSE(a->loadOperation()) << qPrintable(a->title());
}

TEST_F(ArtworkQueues, SuspendedAlbumQueueStartsNothingOutsideAlbumsMode)
{
    Announcements seen(*library);
    library->observeOnScreenNotifications();
    // Reported before the queue exists: those albums are made very high from the start.
    LCPostAlbumsOnScreen({ album(QStringLiteral("Birch One")) });

    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    const auto queue = library->albumsTab_albumImages_loadOperationQueue();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(library->albumImagesOperationsMade());
    EXPECT_TRUE(queue->isSuspended());
    EXPECT_EQ(queue->operationCount(), 10u);
    EXPECT_EQ(album(QStringLiteral("Birch One"))->loadOperation()->queuePriority(),
              QueuePriority::VeryHigh);

    // Time passes: nothing starts.
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(queue->operationCount(), 10u);
    for (const auto &op : queue->operations()) {
        EXPECT_FALSE(op->isExecuting());
        EXPECT_FALSE(op->isFinished());
    }
    EXPECT_TRUE(titlesWithArt().isEmpty());
    EXPECT_EQ(seen.count(), 0);

    // A grid reload outside Albums mode changes nothing; the operations are made once.
    library->set_LoadAlbumsMode_albumImages();
    EXPECT_EQ(library->albumsTab_albumImages_loadOperationQueue(), queue);
    EXPECT_EQ(queue->operationCount(), 10u);

    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    EXPECT_FALSE(queue->isSuspended());
    ASSERT_TRUE(drained(queue));
    EXPECT_EQ(titlesWithArt(), sorted(titlesWithCovers()));
    EXPECT_EQ(sorted(seen.titles()), sorted(titlesWithCovers()));
}

TEST_F(ArtworkQueues, HidingTheGridLetsItsWaitingLoadsGoAndShowingItMakesThemAgain)
{
    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    const auto queue = library->albumsTab_albumImages_loadOperationQueue();
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->operationCount(), 10u);
    // One load at a time, and a first one that holds the queue: the albums' loads wait.
    queue->setMaxConcurrentOperationCount(1);
    std::atomic<bool> release { false };
    const auto holder = queue->addOperation(
        [&release] {
            while (!release)
                QThread::msleep(5);
        },
        QueuePriority::VeryHigh + 1);
    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    ASSERT_TRUE(waitUntil([&] { return holder->isExecuting(); }));

    // The grid goes: what waits for it goes too; the running load is left to finish.
    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    EXPECT_TRUE(queue->isSuspended());
    EXPECT_EQ(queue->operationCount(), 1u);
    EXPECT_FALSE(library->albumImagesOperationsMade());
    for (const auto &a : library->albums())
        EXPECT_FALSE(a->loadOperation()) << qPrintable(a->title());
    release = true;
    ASSERT_TRUE(drained(queue));
    EXPECT_TRUE(titlesWithArt().isEmpty());

    // The grid comes back: the loads are made again, in the same queue, and every cover
    // arrives.
    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    EXPECT_EQ(library->albumsTab_albumImages_loadOperationQueue(), queue);
    EXPECT_TRUE(library->albumImagesOperationsMade());
    ASSERT_TRUE(drained(queue));
    EXPECT_EQ(titlesWithArt(), sorted(titlesWithCovers()));
}

TEST_F(ArtworkQueues, ArtistsReportAfterAllLoadsAnswersAllLoadedAndChangesNothing)
{
    Announcements seen(*library);
    library->observeOnScreenNotifications();
    const auto artistQueue = library->loadQueue();
    artistQueue->setSuspended(true);
    library->loadImagesForArtists();

    // While loads are pending a report raises them instead.
    LCPostArtistsOnScreen({ artist(kArtistA) });
    EXPECT_EQ(seen.allLoadedCount(), 0);
    artistQueue->setSuspended(false);
    ASSERT_TRUE(drained(artistQueue));
    ASSERT_TRUE(waitUntil([&] { return seen.count() == 3; })); // Cedar's after its broken ones

    // An album queue with priorities of its own, which an artists report must not touch.
    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    const auto albumQueue = library->albumsTab_albumImages_loadOperationQueue();
    LCPostAlbumsOnScreen({ album(QStringLiteral("Birch One")) });
    std::map<const platform::Operation *, int> priorities;
    for (const auto &op : albumQueue->operations())
        priorities[op.get()] = op->queuePriority();
    QList<qsizetype> imageCounts;
    for (const auto &a : library->artists())
        imageCounts.append(a->images().size());

    LCPostArtistsOnScreen({ artist(kArtistA), artist(kArtistB), artist(kArtistC) });
    EXPECT_EQ(seen.allLoadedCount(), 1);
    EXPECT_EQ(artistQueue->operationCount(), 0u);
    for (const auto &op : albumQueue->operations())
        EXPECT_EQ(op->queuePriority(), priorities[op.get()]);
    EXPECT_EQ(priorities.size(), albumQueue->operationCount());
    QList<qsizetype> after;
    for (const auto &a : library->artists())
        after.append(a->images().size());
    EXPECT_EQ(after, imageCounts);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(seen.count(), 3);
}

TEST_F(ArtworkQueues, WholeDiscographyAppendsTheLeadingCoverAgain)
{
    Announcements seen(*library);
    const auto alder = artist(kArtistA);
    const auto queue = library->loadQueue();
    library->loadImagesFor_artist(alder, 1);
    ASSERT_TRUE(drained(queue));
    ASSERT_EQ(alder->images().size(), 1);
    const qint64 leading = alder->images().first().cacheKey();
    EXPECT_EQ(album(QStringLiteral("Alder Png"))->dataImage()->image().cacheKey(), leading);

    // The albums pane asks for every album, the loaded leading one included.
    library->loadImagesFor_artist(alder, 0);
    ASSERT_TRUE(drained(queue));
    const QList<QImage> images = alder->images();
    ASSERT_EQ(images.size(), 4); // Png twice, Folder, Embedded; Bare has no cover
    int leadingCount = 0;
    for (const QImage &image : images) {
        EXPECT_FALSE(image.isNull());
        leadingCount += image.cacheKey() == leading ? 1 : 0;
    }
    EXPECT_EQ(leadingCount, 2);
    EXPECT_EQ(seen.titles().count(QStringLiteral("Alder Png")), 2);
    ASSERT_EQ(seen.count(), 4);
    for (const auto &entry : seen.entries()) {
        EXPECT_EQ(entry.object, alder.get());
        EXPECT_GE(entry.index, 0);
        EXPECT_LT(entry.index, 4);
    }
    EXPECT_EQ(seen.entries().last().index, 3);
    EXPECT_TRUE(alder->loadOperations().isEmpty());
}

// An artist's leading album without a cover is followed by its next album, and so on until
// one has a cover: an artist none of whose albums has one is then known as such (its cell
// draws its text cover), and one whose first album lacks a cover shows another album's.
TEST_F(ArtworkQueues, ALeadingAlbumWithoutACoverIsFollowedByTheNextUntilOneHasOne)
{
    Announcements seen(*library);
    library->observeOnScreenNotifications();
    const auto cedar = artist(kArtistC);
    const LCiTunesAlbumList albums = cedar->albums();
    const qsizetype fine = albums.indexOf(album(QStringLiteral("Cedar Fine")));
    ASSERT_GT(fine, 0) << "a broken cover must lead for this test";
    const auto queue = library->loadQueue();
    queue->setMaxConcurrentOperationCount(1);
    queue->setSuspended(true);
    library->loadImagesFor_artist(cedar, 1);
    ASSERT_EQ(queue->operationCount(), 1u); // the leading album only, to begin with
    const auto birch = artist(kArtistB);
    library->loadImagesFor_artist(birch, 1);
    // Cedar on screen: the albums that follow its leading one keep its raised priority, so
    // they all run before Birch's, which was queued before them.
    LCPostArtistsOnScreen({ cedar });
    queue->setSuspended(false);
    ASSERT_TRUE(drained(queue));
    ASSERT_TRUE(waitUntil([&] { return seen.count() == 2; }));
    ASSERT_EQ(seen.titles().size(), 2);
    EXPECT_EQ(seen.titles().first(), QStringLiteral("Cedar Fine"));

    ASSERT_EQ(cedar->images().size(), 1);
    EXPECT_TRUE(albums.at(fine)->hasArt());
    for (qsizetype i = 0; i < albums.size(); ++i) {
        // Tried and missing before the one with a cover; never asked for after it.
        EXPECT_EQ(albums.at(i)->artworkMissing(), i < fine) << qPrintable(albums.at(i)->title());
        if (i > fine) {
            EXPECT_FALSE(albums.at(i)->hasArt()) << qPrintable(albums.at(i)->title());
        }
    }
    EXPECT_TRUE(cedar->loadOperations().isEmpty());

    // An artist whose leading album has a cover asks for nothing more.
    int tried = 0;
    for (const auto &a : birch->albums())
        tried += a->hasArt() || a->artworkMissing() ? 1 : 0;
    EXPECT_EQ(tried, 1);
}

TEST_F(ArtworkQueues, AlbumWithoutArtworkGetsNothingUntilTextArtIsOn)
{
    Announcements seen(*library);
    const auto bare = album(kNoCoverTitle);
    ASSERT_FALSE(library->createTextArt());
    library->loadArtForAlbum(bare);
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(bare->hasArt());
    EXPECT_FALSE(bare->hasTextArtAsAlbumImage());
    // The miss itself is news: a view waiting for the cover draws its text cover instead.
    EXPECT_TRUE(bare->artworkMissing());
    EXPECT_EQ(bare->imageVersion(), 1u);
    EXPECT_TRUE(artist(kArtistA)->images().isEmpty());
    EXPECT_EQ(seen.count(), 0);

    library->setCreateTextArt(true);
    library->setRecordImageSize(QSizeF(90, 90));
    library->loadArtForAlbum(bare);
    ASSERT_TRUE(waitUntil([&] { return seen.count() == 1; }));
    EXPECT_FALSE(bare->hasArt());
    ASSERT_TRUE(bare->hasTextArtAsAlbumImage());
    EXPECT_EQ(bare->textArtImage().size(), QSize(90, 90));
    EXPECT_EQ(bare->imageVersion(), 2u);
    // The index names the artist's last image: there is none.
    EXPECT_EQ(seen.entries().first().index, -1);
    EXPECT_TRUE(artist(kArtistA)->images().isEmpty());
}

TEST_F(ArtworkQueues, BrokenAndEnormousPicturesGiveNoImageAndALogLine)
{
    Announcements seen(*library);
    LogCapture log;
    for (const QString &title : { kGarbageTitle, kEnormousTitle }) {
        const auto broken = album(title);
        library->loadArtForAlbum(broken);
        EXPECT_FALSE(broken->hasArt()) << qPrintable(title);
        EXPECT_EQ(broken->imageVersion(), 0u);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("not a readable picture"))
                || log.contains(QStringLiteral("cannot decode")))
        << qPrintable(log.lines().join(u'\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("40000 x 40000 pixels exceeds")))
        << qPrintable(log.lines().join(u'\n'));
    EXPECT_EQ(library->artworkStatistics().failures, 2);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(seen.count(), 0);

    // The artist's good album still loads after them.
    const auto fine = album(QStringLiteral("Cedar Fine"));
    library->loadArtForAlbum(fine);
    EXPECT_TRUE(fine->hasArt());
}

TEST_F(ArtworkQueues, LoadedCoverFillsTheRecordsAndIsAnnouncedOnTheMainThread)
{
    Announcements seen(*library);
    struct Case {
        QString title;
        qint64 format;
        quint32 colour;
        QString folderCover; // relative path of cover.jpg when the cover is a file
    };
    const Case cases[] = {
        { QStringLiteral("Alder Embedded"), ITLibArtworkFormatJPEG, 0xC04020, {} },
        { QStringLiteral("Alder Png"), ITLibArtworkFormatPNG, 0x20A040, {} },
        { QStringLiteral("Alder Folder"), ITLibArtworkFormatJPEG, 0x2040C0,
          QStringLiteral("A/Folder/cover.jpg") },
    };
    const auto alder = artist(kArtistA);
    int n = 0;
    for (const Case &c : cases) {
        const auto target = album(c.title);
        // From a worker thread, as the queues do.
        std::thread worker([&] { library->loadArtForAlbum(target); });
        worker.join();
        ++n;
        ASSERT_TRUE(waitUntil([&] { return seen.count() == n; })) << qPrintable(c.title);
        const auto data = target->dataImage();
        EXPECT_EQ(data->image().size(), QSize(64, 64));
        EXPECT_EQ(data->dataFormat(), c.format);
        const QByteArray expectedBytes = c.folderCover.isEmpty()
            ? fixtures::coverImage(c.colour, 64, c.format == ITLibArtworkFormatPNG ? "png" : "jpg")
            : QByteArray();
        const qint64 expectedLength = c.folderCover.isEmpty()
            ? expectedBytes.size()
            : QFileInfo(artworkLibrary() + u'/' + c.folderCover).size();
        EXPECT_EQ(data->dataLength(), expectedLength) << qPrintable(c.title);
        EXPECT_TRUE(data->data().isEmpty()) << "the encoded bytes are not kept";
        EXPECT_EQ(data->description(),
                  QStringLiteral("format %1  length %2").arg(c.format).arg(expectedLength));
        // Mostly the cover colour, with a darker band.
        const QRgb average = data->averagePixel();
        EXPECT_NEAR(qRed(average), qRed(c.colour) * 0.9, 25) << qPrintable(c.title);
        EXPECT_NEAR(qBlue(average), qBlue(c.colour) * 0.9, 25) << qPrintable(c.title);
        EXPECT_EQ(target->imageVersion(), 1u);

        const auto entry = seen.entries().last();
        EXPECT_EQ(entry.object, alder.get());
        EXPECT_EQ(entry.album, target);
        EXPECT_EQ(entry.index, n - 1);
        EXPECT_EQ(alder->images().size(), n);
        EXPECT_EQ(alder->images().last().cacheKey(), data->image().cacheKey());
    }
}

TEST_F(ArtworkQueues, DisplaySizeIsBoundedAndTheFullSizeComesOnDemand)
{
    cadra::ArtworkOptions options = optionsWithoutDiskCache();
    options.displayLongEdge = 32;
    library->setArtworkOptions(options);
    const auto target = album(QStringLiteral("Birch Two"));
    library->loadArtForAlbum(target);
    EXPECT_EQ(target->dataImage()->image().size(), QSize(32, 32));

    EXPECT_EQ(library->fullSizeImageForAlbum(target).size(), QSize(64, 64));
    EXPECT_EQ(target->dataImage()->image().size(), QSize(32, 32)) << "the full size is not kept";

    QImage delivered;
    bool onMain = false;
    library->loadFullSizeImageForAlbum(target, [&](const QImage &image) {
        delivered = image;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(waitUntil([&] { return !delivered.isNull(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(delivered.size(), QSize(64, 64));
    EXPECT_TRUE(library->fullSizeImageForAlbum(album(kNoCoverTitle)).isNull());
}

TEST_F(ArtworkQueues, TinyBudgetDropsCoversOffScreenAndAReportBringsThemBack)
{
    // Covers here are 64 × 64 RGB32: 16 KiB each. Two and a half fit.
    constexpr qint64 kCover = 64 * 64 * 4;
    cadra::ArtworkOptions options = optionsWithoutDiskCache();
    options.memoryBudgetBytes = kCover * 5 / 2;
    library->setArtworkOptions(options);
    Announcements seen(*library);
    library->observeOnScreenNotifications();

    library->setLoadAlbumsMode_(false);
    library->set_LoadAlbumsMode_albumImages();
    const auto queue = library->albumsTab_albumImages_loadOperationQueue();
    queue->setMaxConcurrentOperationCount(1);
    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    ASSERT_TRUE(drained(queue));
    ASSERT_EQ(seen.count(), 7);

    // Loaded in album order; the two most recent stay.
    EXPECT_EQ(titlesWithArt(),
              (QStringList { QStringLiteral("Birch One"), QStringLiteral("Cedar Fine") }));
    auto stats = library->artworkStatistics();
    EXPECT_EQ(stats.residentBytes, 2 * kCover);
    EXPECT_EQ(stats.droppedCovers, 5);
    const auto folder = album(QStringLiteral("Alder Folder"));
    EXPECT_EQ(folder->imageVersion(), 2u) << "arrived, then dropped";
    // The artist's images let go of the pixels too, keeping their places.
    const auto alder = artist(kArtistA);
    ASSERT_EQ(alder->images().size(), 3);
    for (const QImage &image : alder->images())
        EXPECT_TRUE(image.isNull());
    EXPECT_NE(folder->dataImage()->averagePixel(), 0u) << "the average colour stays";

    // Back on screen: loaded again into the place it left, and announced with it.
    LCPostAlbumsOnScreen({ folder });
    ASSERT_TRUE(waitUntil([&] { return folder->hasArt() && seen.count() == 8; }));
    EXPECT_EQ(folder->imageVersion(), 3u);
    ASSERT_EQ(alder->images().size(), 3);
    EXPECT_EQ(alder->images()[1].cacheKey(), folder->dataImage()->image().cacheKey());
    EXPECT_EQ(seen.entries().last().album, folder);
    EXPECT_EQ(seen.entries().last().index, 1);
    // The oldest cover off screen made room.
    EXPECT_EQ(titlesWithArt(),
              (QStringList { QStringLiteral("Alder Folder"), QStringLiteral("Cedar Fine") }));

    // A screen needing more than the budget keeps everything it shows.
    const LCiTunesAlbumList birches { album(QStringLiteral("Birch One")),
                                      album(QStringLiteral("Birch Two")),
                                      album(QStringLiteral("Birch Three")) };
    LCPostAlbumsOnScreen(birches);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(birches.begin(), birches.end(),
                           [](const auto &a) { return a->hasArt(); });
    }));
    EXPECT_TRUE(drained(queue));
    EXPECT_EQ(titlesWithArt(),
              (QStringList { QStringLiteral("Birch One"), QStringLiteral("Birch Three"),
                             QStringLiteral("Birch Two") }));
    EXPECT_EQ(library->artworkStatistics().residentBytes, 3 * kCover);
    for (const QImage &image : artist(kArtistB)->images())
        EXPECT_FALSE(image.isNull());
    EXPECT_EQ(artist(kArtistB)->images().size(), 3);
    // Albums never dropped are not loaded again by a report.
    LCPostAlbumsOnScreen({ album(kNoCoverTitle) });
    EXPECT_FALSE(album(kNoCoverTitle)->loadOperation());
}

TEST_F(ArtworkQueues, LoadingStartsArtworkAndObservesTheScreen)
{
    Announcements seen(*library);
    auto fresh = std::make_shared<LCiTunesPlaylist>(nullptr, s_mpd->settings());
    fresh->setArtworkOptions(optionsWithoutDiskCache());
    const auto observersBefore = platform::NotificationCenter::defaultCenter().observerCount();
    bool completed = false;
    fresh->loadArtists([&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    // Leading albums load by themselves; the library answers the screen reports.
    ASSERT_TRUE(waitUntil([&] {
        const auto queue = fresh->loadQueue();
        return queue && queue->operationCount() == 0
            && albumTitled(*fresh, QStringLiteral("Birch Two"))->hasArt();
    }));
    EXPECT_TRUE(albumTitled(*fresh, QStringLiteral("Alder Png"))->hasArt());
    EXPECT_FALSE(albumTitled(*fresh, QStringLiteral("Alder Folder"))->hasArt());
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observersBefore + 2);
    LCPostArtistsOnScreen(fresh->artists());
    EXPECT_EQ(seen.allLoadedCount(), 1);
    fresh.reset();
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observersBefore);
}

TEST(ArtworkWithoutAlbums, UntitledTracksMakeOneRecordWhoseCoverLoads)
{
    // One artist of six items, none with an album title: kept, its tracks one record of its
    // own, whose cover loads through the album queue like any album's.
    QTemporaryDir music;
    fixtures::FixtureAlbum untitled;
    untitled.folder = QStringLiteral("Untitled");
    untitled.cover = fixtures::Cover::EmbeddedJpeg;
    untitled.coverColour = 0x336699;
    for (int i = 1; i <= 6; ++i) {
        fixtures::FixtureTrack t;
        t.fileName = QStringLiteral("%1.flac").arg(i);
        t.title = "Loose " + QByteArray::number(i);
        t.artist = "Only Singles";
        t.seconds = 0.5;
        untitled.tracks.append(t);
    }
    QString error;
    ASSERT_TRUE(fixtures::writeFixtureLibrary(music.path(), { untitled }, &error))
        << qPrintable(error);
    testsupport::MpdFixture::Options options;
    options.musicDirectory = music.path();
    testsupport::MpdFixture mpd(options);
    ASSERT_TRUE(startMpd(mpd, &error)) << qPrintable(error);

    auto library = loadLibrary(mpd, optionsWithoutDiskCache());
    ASSERT_TRUE(library);
    ASSERT_EQ(library->artists().size(), 1);
    ASSERT_EQ(library->albums().size(), 1);
    const auto record = library->albums().first();
    EXPECT_TRUE(record->looseTracks());
    EXPECT_EQ(record->tracks().size(), 6);
    Announcements seen(*library);
    library->observeOnScreenNotifications();

    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    EXPECT_TRUE(library->albumsTab_albumImages_loadOperationQueue());
    LCPostAlbumsOnScreen(library->albums());
    EXPECT_TRUE(waitUntil([&] { return record->hasArt(); }, 10000));
}

} // namespace
