// The library object's artwork operations: the two queues, following the screen, and the
// announcements. Finding, decoding and keeping covers is ArtworkLoader's.

#include "cadra/LCiTunesPlaylist.h"

#include "cadra/ArtworkLoader.h"
#include "cadra/ArtworkNotifications.h"
#include "cadra/FieldLock.h"
#include "cadra/FreedMemory.h"

#include "platform/MainThread.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>
#include <unordered_set>

using cadra::ArtworkStoreKind;
using cadra::detail::fieldLock;
namespace QueuePriority = platform::QueuePriority;

namespace {

const QString kAlbumOperationName = QStringLiteral("ALBUMSTAB_LOADALBUMSMODE_LOADOPERATION_NAME");

// Announcements on their way to the main thread, in order. Up to 24 workers finish covers
// at once; rather than each waking the main thread, they queue here and one wake-up runs
// everything queued by then. The wake-ups are requested under this mutex, one at a time:
// Qt's event list is guarded by a lock the thread sanitizer cannot see, so concurrent
// requests would look like races to it.
class Announcer {
public:
    void post(std::function<void()> announcement)
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(announcement));
        if (m_scheduled)
            return;
        m_scheduled = true;
        platform::runOnMainThread([this] { drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_pending.empty()) {
                    m_scheduled = false;
                    return;
                }
                next = std::move(m_pending.front());
                m_pending.pop_front();
            }
            next();
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
    bool m_scheduled = false;
};

Announcer &announcer()
{
    // Never destroyed: a wake-up may still be queued when the program ends.
    static auto *instance = new Announcer;
    return *instance;
}

} // namespace

cadra::ArtworkLoader &LCiTunesPlaylist::artwork() const
{
    std::call_once(m_artworkOnce,
                   [this] { m_artwork = std::make_shared<cadra::ArtworkLoader>(m_settings); });
    return *m_artwork;
}

void LCiTunesPlaylist::setArtworkOptions(const cadra::ArtworkOptions &options)
{
    artwork().setOptions(options);
}

cadra::ArtworkOptions LCiTunesPlaylist::artworkOptions() const
{
    return artwork().options();
}

cadra::ArtworkStatistics LCiTunesPlaylist::artworkStatistics() const
{
    return artwork().statistics();
}

void LCiTunesPlaylist::useArtworkSettings(const platform::UserDefaults &defaults)
{
    if (!artwork().optionsWereSet())
        artwork().setOptions(cadra::ArtworkOptions::fromUserDefaults(defaults));
}

std::shared_ptr<platform::OperationQueue>
LCiTunesPlaylist::albumsTab_albumImages_loadOperationQueue() const
{
    std::lock_guard lock(fieldLock(this));
    return m_albumQueue;
}

void LCiTunesPlaylist::loadImagesForArtists()
{
    for (const auto artistList = artists(); const auto &artist : artistList)
        loadImagesFor_artist(artist, 1);
}

void LCiTunesPlaylist::loadImagesFor_artist(const std::shared_ptr<LCiTunesArtist> &artist,
                                            qsizetype numberOfImages)
{
    const auto queue = loadQueue();
    if (!artist || !queue)
        return;
    const LCiTunesAlbumList albums = artist->albums();
    if (numberOfImages == 1) {
        // The leading album is followed by the next when it has no cover: an artist cell
        // draws the artist's text cover only once every album is known to have none, and one
        // whose leading album has none still shows another album's cover.
        if (!albums.isEmpty())
            queueArtLoad(*queue, albums.first(), artist, ArtworkStoreKind::Append,
                         QueuePriority::VeryLow, {}, true);
        return;
    }
    for (const auto &album : albums)
        queueArtLoad(*queue, album, artist, ArtworkStoreKind::Append, QueuePriority::VeryLow, {});
}

std::shared_ptr<platform::Operation>
LCiTunesPlaylist::queueArtLoad(platform::OperationQueue &queue,
                               const std::shared_ptr<LCiTunesAlbum> &album,
                               const std::shared_ptr<LCiTunesArtist> &owner, ArtworkStoreKind kind,
                               int priority, const QString &name, bool followOnMiss)
{
    cadra::ArtworkLoader &loader = artwork();
    // Records do not own their pending operations' work: an operation refers to them
    // weakly, and to this library plainly (the library waits for its queues when it goes).
    const std::weak_ptr<LCiTunesAlbum> weakAlbum = album;
    const std::weak_ptr<LCiTunesArtist> weakOwner = owner;
    auto self = std::make_shared<std::weak_ptr<platform::Operation>>();
    auto operation = std::make_shared<platform::Operation>(
        [this, weakAlbum, weakOwner, kind, name, followOnMiss, self] {
            const auto target = weakAlbum.lock();
            if (!target)
                return;
            loadArtForAlbum(target, kind);
            if (!followOnMiss || !target->artworkMissing())
                return;
            const auto me = self->lock();
            const auto artist = weakOwner.lock();
            const auto queue = loadQueue();
            // A library that is going cancels its operations: nothing follows them.
            if (!me || me->isCancelled() || !artist || !queue)
                return;
            const LCiTunesAlbumList albums = artist->albums();
            const qsizetype at = albums.indexOf(target);
            for (qsizetype i = at < 0 ? albums.size() : at + 1; i < albums.size(); ++i) {
                const auto &next = albums.at(i);
                // A cover loaded meanwhile (the grid, the artist's pane) is among the
                // artist's images already; an album known to have none is passed over.
                if (next->hasArt())
                    return;
                if (next->artworkMissing())
                    continue;
                // At this load's priority, raised while the artist is on screen, and kept
                // among the artist's pending loads, where the screen's reports find it.
                queueArtLoad(*queue, next, artist, kind, me->queuePriority(), name, true);
                return;
            }
        },
        name);
    operation->setQueuePriority(priority);
    // Runs after the work, and in its place when the operation is cancelled.
    operation->setCompletion([&loader, weakAlbum, weakOwner, self] {
        const auto me = self->lock();
        std::lock_guard lock(loader.operationsMutex());
        if (const auto artist = weakOwner.lock())
            artist->removeLoadOperation(me);
        if (const auto target = weakAlbum.lock(); target && target->loadOperation() == me)
            target->setLoadOperation(nullptr);
    });
    *self = operation;
    // Recorded as pending before it is queued, so that an operation finishing at once still
    // finds itself to remove.
    {
        std::lock_guard lock(loader.operationsMutex());
        if (owner)
            owner->addLoadOperation(operation);
        album->setLoadOperation(operation);
    }
    queue.addOperation(operation);
    return operation;
}

void LCiTunesPlaylist::loadArtForAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
{
    loadArtForAlbum(album, ArtworkStoreKind::Append);
}

void LCiTunesPlaylist::loadArtForAlbum(const std::shared_ptr<LCiTunesAlbum> &album,
                                       ArtworkStoreKind kind)
{
    if (!album)
        return;
    const auto artist = album->artist();
    std::optional<cadra::FoundArtwork> found;
    if (album->hasArt_AVAILABLE())
        found = artwork().find(*album);
    if (found) {
        album->setArtworkMissing(false);
        const qsizetype index = artwork().store(album, *found, kind);
        announceImage(artist, album, index);
        return;
    }
    // A view waiting for this album's cover draws its text cover instead.
    album->setArtworkMissing(true);
    if (createTextArt()) {
        album->createTextArtImage(recordImageSize());
        announceImage(artist, album, -1);
        return;
    }
    announcer().post([artist, album] {
        album->markImageVersionChanged();
        platform::NotificationCenter::defaultCenter().post(
            LCAlbumArtworkMissingNotificationName, artist.get(),
            { { LCNewImageAlbum, QVariant::fromValue(album) } });
    });
}

void LCiTunesPlaylist::make_albumImagesLoadOperations()
{
    const LCiTunesAlbumList all = albums();
    if (all.isEmpty())
        return;
    // Made suspended: nothing may start before the Albums mode says so. Made once: its
    // workers stay, and loads still running when the grid was hidden finish in it.
    auto queue = albumsTab_albumImages_loadOperationQueue();
    // Made again after the grid was hidden: an album found without a cover meanwhile has
    // had its answer, and MPD is not asked again.
    const bool again = queue != nullptr;
    if (!queue) {
        queue = std::make_shared<platform::OperationQueue>(16, QStringLiteral("album artwork"));
        queue->setSuspended(true);
        std::lock_guard lock(fieldLock(this));
        m_albumQueue = queue;
    }
    setAlbumImagesOperationsMade(true);
    // Albums a report named before the queue existed start first.
    std::unordered_set<const LCiTunesAlbum *> onScreen;
    for (const auto &album : artwork().albumsOnScreen())
        onScreen.insert(album.get());
    for (const auto &album : all) {
        if (album->loadOperation() || album->hasArt() || (again && album->artworkMissing()))
            continue;
        const int priority
            = onScreen.count(album.get()) ? QueuePriority::VeryHigh : QueuePriority::Normal;
        queueArtLoad(*queue, album, nullptr, ArtworkStoreKind::Append, priority,
                     kAlbumOperationName);
    }
}

void LCiTunesPlaylist::set_LoadAlbumsMode_albumImages()
{
    if (!albumImagesOperationsMade())
        make_albumImagesLoadOperations();
    const bool run = loadAlbumsMode_();
    const auto queue = albumsTab_albumImages_loadOperationQueue();
    const bool wasRunning = queue && !queue->isSuspended();
    if (queue)
        queue->setSuspended(!run);
    // The grid is not shown outside Albums mode: its covers need not stay.
    if (!run)
        artwork().setAlbumsOnScreen({});
    // Nor do the loads still waiting for it when it goes: one operation per album, a few
    // hundred bytes each, megabytes for a large library, held while nothing runs them. They
    // are made again when the grid shows again, for the albums still without a cover.
    if (!run && wasRunning) {
        queue->cancelAllOperations();
        setAlbumImagesOperationsMade(false);
        // Freed between the grid's other allocations, their pages go back to the system
        // only when the allocator is asked to (off this thread: it walks the whole heap).
        cadra::giveBackFreedMemory();
    }
}

void LCiTunesPlaylist::observeOnScreenNotifications()
{
    std::lock_guard lock(fieldLock(&m_onScreenObservers));
    if (!m_onScreenObservers.empty())
        return;
    const std::weak_ptr<LCiTunesPlaylist> weak = weak_from_this();
    auto handler = [weak](const platform::Notification &notification) {
        if (const auto self = weak.lock())
            self->onScreenChanged(notification);
    };
    auto &center = platform::NotificationCenter::defaultCenter();
    m_onScreenObservers.push_back(
        center.addObserver(LCArtistsOnScreenChangedNotificationName, nullptr, handler));
    m_onScreenObservers.push_back(
        center.addObserver(LCAlbumsOnScreenChangedNotificationName, nullptr, handler));
}

void LCiTunesPlaylist::onScreenChanged(const platform::Notification &notification)
{
    cadra::ArtworkLoader &loader = artwork();
    std::unordered_set<const platform::Operation *> collected;
    std::shared_ptr<platform::OperationQueue> queue;

    if (notification.name == LCArtistsOnScreenChangedNotificationName) {
        const LCiTunesArtistList onScreen = LCArtistsOnScreen(notification.userInfo);
        loader.setArtistsOnScreen(onScreen);
        queue = loadQueue();
        // Covers of these artists that were dropped to save memory come back first.
        QList<std::pair<std::shared_ptr<LCiTunesArtist>, std::shared_ptr<LCiTunesAlbum>>> back;
        for (const auto &artist : onScreen) {
            for (const auto albumList = artist->albums(); const auto &album : albumList) {
                if (loader.wasDropped(*album) && !album->hasArt() && !album->loadOperation())
                    back.append({ artist, album });
            }
        }
        if ((!queue || queue->operationCount() == 0) && back.isEmpty()) {
            platform::NotificationCenter::defaultCenter().post(
                LCArtistImagesAllLoadedNotificationName);
            return;
        }
        if (!queue)
            return;
        for (const auto &artist : onScreen) {
            for (const auto operationList = artist->loadOperations();
                 const auto &operation : operationList) {
                operation->setQueuePriority(QueuePriority::VeryHigh);
                collected.insert(operation.get());
            }
        }
        for (const auto &[artist, album] : std::as_const(back)) {
            collected.insert(queueArtLoad(*queue, album, artist, ArtworkStoreKind::Restore,
                                          QueuePriority::VeryHigh, {})
                                 .get());
        }
    } else if (notification.name == LCAlbumsOnScreenChangedNotificationName) {
        const LCiTunesAlbumList onScreen = LCAlbumsOnScreen(notification.userInfo);
        loader.setAlbumsOnScreen(onScreen);
        queue = albumsTab_albumImages_loadOperationQueue();
        const auto reloadQueue = queue ? queue : loadQueue();
        for (const auto &album : onScreen) {
            if (const auto operation = album->loadOperation()) {
                operation->setQueuePriority(QueuePriority::VeryHigh);
                collected.insert(operation.get());
            } else if (reloadQueue && loader.wasDropped(*album) && !album->hasArt()) {
                collected.insert(queueArtLoad(*reloadQueue, album, nullptr,
                                              ArtworkStoreKind::Restore, QueuePriority::VeryHigh,
                                              kAlbumOperationName)
                                     .get());
            }
        }
    } else {
        return;
    }
    if (!queue)
        return;
    for (const auto operationList = queue->operations(); const auto &operation : operationList) {
        if (!collected.count(operation.get()))
            operation->setQueuePriority(QueuePriority::Normal);
    }
}

void LCiTunesPlaylist::_newImageForArtist(const std::shared_ptr<LCiTunesArtist> &artist,
                                          const std::shared_ptr<LCiTunesAlbum> &album)
{
    announceImage(artist, album, -1);
}

void LCiTunesPlaylist::announceImage(const std::shared_ptr<LCiTunesArtist> &artist,
                                     const std::shared_ptr<LCiTunesAlbum> &album, qsizetype index)
{
    announcer().post([artist, album, index] {
        album->markImageVersionChanged();
        // Read when posted: it names the artist's most recent image at that time.
        const qsizetype position = index >= 0 ? index : (artist ? artist->images().size() - 1 : -1);
        platform::NotificationCenter::defaultCenter().post(
            LCNewImageForArtistNotificationName, artist.get(),
            { { LCNewImageIndex, qlonglong(position) },
              { LCNewImageAlbum, QVariant::fromValue(album) } });
    });
}

QImage LCiTunesPlaylist::fullSizeImageForAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!album)
        return {};
    return artwork().fullSizeImage(*album);
}

void LCiTunesPlaylist::loadFullSizeImageForAlbum(const std::shared_ptr<LCiTunesAlbum> &album,
                                                 std::function<void(const QImage &)> done)
{
    // The work holds the loader, not the library: the library waits for it when it goes.
    cadra::ArtworkLoader &loader = artwork();
    loader.runInBackground([&loader, album, done = std::move(done)] {
        const QImage image = album ? loader.fullSizeImage(*album) : QImage();
        if (done)
            platform::runOnMainThread([done, image] { done(image); });
    });
}

void LCiTunesPlaylist::stopArtworkLoading()
{
    std::vector<platform::ObserverToken> tokens;
    {
        std::lock_guard lock(fieldLock(&m_onScreenObservers));
        tokens.swap(m_onScreenObservers);
    }
    // The process-wide library goes at exit, after the application object and possibly
    // after the notification centre: then the observers are left alone. They hold this
    // object only weakly, so they do nothing from now on anyway.
    if (QCoreApplication::instance()) {
        for (const auto token : tokens)
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    for (const auto &queue : { albumsTab_albumImages_loadOperationQueue(), loadQueue() }) {
        if (!queue)
            continue;
        // Suspended first: a load ending now may still queue its artist's next album, which
        // then waits with the queue rather than asking MPD while the library goes.
        queue->setSuspended(true);
        queue->cancelAllOperations();
        queue->waitUntilAllOperationsAreFinished();
    }
    std::shared_ptr<cadra::ArtworkLoader> loader;
    {
        std::lock_guard lock(fieldLock(this));
        loader = m_artwork;
    }
    if (loader)
        loader->stopBackgroundWork();
}
