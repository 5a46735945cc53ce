/*
 * Measures cover loading: it turns the options into ArtworkOptions, loads the library, reports a
 * middle slice of the albums as on screen, then starts the album-image queue and runs the event
 * loop until the queue is empty. An observer of new-image notifications sorts albums into
 * real-cover and text-art sets and records when every album of the slice has ended. Settings,
 * artwork statistics and timings are printed to stdout as "key: value" lines. A usage error
 * returns 2, a failed library load returns 1.
 */
#include "CoversTool.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <unordered_set>

namespace tools {

namespace {

// The process's resident memory from /proc/self/status ("VmHWM": the peak, "VmRSS": now).
double residentMegabytes(const char *field)
{
    // If the file cannot be opened, as on a system without /proc, the figure is reported as 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: quiven-library covers [--text-art] [--cache-dir DIR | "
                 "--no-disk-cache] [--budget-mb N] [--long-edge N] [--screen N]\n");
    return 2;
}

} // namespace

int runCovers(const QStringList &args, const cadra::mpd::ConnectionSettings &settings)
{
    cadra::ArtworkOptions options;
    bool textArt = false;
    int screenSize = 40;
    // Options that take a value consume it with ++i. If such an option is the last argument,
    // hasValue is false, so it falls through to usage().
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == u"--text-art") {
            textArt = true;
        } else if (arg == u"--no-disk-cache") {
            // Options apply in order, so a later --cache-dir sets the directory again; the last of
            // the two wins.
            options.cacheDirectory.clear();
        } else if (arg == u"--cache-dir" && hasValue) {
            options.cacheDirectory = args[++i];
        } else if (arg == u"--budget-mb" && hasValue) {
            // Megabytes are shifted into bytes, so 64 becomes 67108864. Text that is not a number
            // clears ok, and a zero or negative result is rejected just below.
            options.memoryBudgetBytes = args[++i].toLongLong(&ok) << 20;
            ok = ok && options.memoryBudgetBytes > 0;
        } else if (arg == u"--long-edge" && hasValue) {
            options.displayLongEdge = args[++i].toInt(&ok);
            ok = ok && options.displayLongEdge > 0;
        } else if (arg == u"--screen" && hasValue) {
            screenSize = args[++i].toInt(&ok);
            ok = ok && screenSize > 0;
        } else {
            return usage();
        }
        if (!ok)
            return usage();
    }

    auto library = LCiTunesPlaylist::initWithITunesPlaylist(nullptr, settings);
    library->setArtworkOptions(options);
    library->setCreateTextArt(textArt);
    library->setRecordImageSize(QSizeF(256, 256));
    // On failure, loadError() is printed and the tool exits with 1 before any cover work starts.
    if (!library->loadFromITunes({})) {
        std::fprintf(stderr, "quiven-library: %s\n", qPrintable(library->loadError()));
        return 1;
    }
    const LCiTunesAlbumList albums = library->albums();
    std::printf("cache_dir: %s\n",
                options.cacheDirectory.isEmpty() ? "(none)" : qPrintable(options.cacheDirectory));
    std::printf("budget_mb: %lld\n", static_cast<long long>(options.memoryBudgetBytes >> 20));
    std::printf("long_edge: %d\n", options.displayLongEdge);
    std::printf("rss_after_load_mb: %.1f\n", residentMegabytes("VmRSS"));

    // The grid's first screen: albums from the middle of the list, as far from the queue's
    // own order as it gets.
    const qsizetype count = std::min<qsizetype>(screenSize, albums.size());
    // This takes the middle slice: 100 albums with a screen of 40 start at (100-40)/2 = 30 and
    // cover albums 30 to 69. With fewer albums than the screen size, the whole list is used from
    // 0.
    const LCiTunesAlbumList screen = albums.mid((albums.size() - count) / 2, count);
    // The sets compare albums by raw pointer. The albums list holds their shared_ptrs for the
    // whole run, so these pointers stay valid.
    std::unordered_set<const LCiTunesAlbum *> waiting;
    for (const auto &album : screen)
        waiting.insert(album.get());
    std::unordered_set<const LCiTunesAlbum *> withArt, withTextArt;

    QElapsedTimer clock;
    double firstScreen = -1;
    // An album of the screen is done when it has a cover, or its load has ended without one.
    auto checkScreen = [&] {
        // Once the first-screen time is recorded, later notifications do no further work.
        if (firstScreen >= 0)
            return;
        for (auto it = waiting.begin(); it != waiting.end();) {
            const LCiTunesAlbum *album = *it;
            const bool ended
                = withArt.count(album) || withTextArt.count(album) || !album->loadOperation();
            it = ended ? waiting.erase(it) : std::next(it);
        }
        if (waiting.empty())
            firstScreen = double(clock.nsecsElapsed()) / 1e9;
    };
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        LCNewImageForArtistNotificationName, nullptr, [&](const platform::Notification &n) {
            const auto album
                = n.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>();
            // Notifications that carry no album are ignored.
            if (!album)
                return;
            (album->hasTextArtAsAlbumImage() ? withTextArt : withArt).insert(album.get());
            checkScreen();
        });

    // This is called before the on-screen report is posted, so the library is observing when
    // LCPostAlbumsOnScreen fires.
    library->observeOnScreenNotifications();
    clock.start();
    // As the Albums grid does: it reports what it shows before it asks for the covers.
    LCPostAlbumsOnScreen(screen);
    library->setLoadAlbumsMode_(true);
    library->set_LoadAlbumsMode_albumImages();
    // The queue may be null. The poll treats a null queue the same as an empty one and ends at
    // once.
    const auto queue = library->albumsTab_albumImages_loadOperationQueue();

    double seconds = 0;
    QTimer poll;
    // Every 2 ms, the poll checks the queue. At the first tick that finds no operations, it
    // records the total time and leaves exec().
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (queue && queue->operationCount() > 0)
            return;
        seconds = double(clock.nsecsElapsed()) / 1e9;
        poll.stop();
        QCoreApplication::quit();
    });
    poll.start(2);
    QCoreApplication::exec();
    // Announcements queued by the last operations.
    QCoreApplication::processEvents();
    checkScreen();
    // The observer is removed before the lambda's captured locals go out of scope.
    center.removeObserver(token);

    const auto stats = library->artworkStatistics();
    std::printf("resident_covers: %lld\n", static_cast<long long>(stats.residentCovers));
    std::printf("resident_cover_mb: %.1f\n", double(stats.residentBytes) / (1 << 20));
    std::printf("dropped_covers: %lld\n", static_cast<long long>(stats.droppedCovers));
    std::printf("disk_cache_hits: %lld\n", static_cast<long long>(stats.diskCacheHits));
    std::printf("mpd_reads: %lld\n", static_cast<long long>(stats.mpdReads));
    std::printf("failures: %lld\n", static_cast<long long>(stats.failures));
    std::printf("albums: %lld\n", static_cast<long long>(albums.size()));
    std::printf("with_art: %zu\n", withArt.size());
    std::printf("text_art: %zu\n", withTextArt.size());
    std::printf("seconds: %.3f\n", seconds);
    // The rate counts only real covers, not text art, and is 0 when no time was measured.
    std::printf("covers_per_s: %.1f\n", seconds > 0 ? double(withArt.size()) / seconds : 0.0);
    if (firstScreen >= 0)
        std::printf("first_screen_s: %.3f\n", firstScreen);
    else
        std::printf("first_screen_s: n/a\n");
    std::printf("peak_rss_mb: %.1f\n", residentMegabytes("VmHWM"));
    return 0;
}

} // namespace tools
