/*
 * Shows one artist's albums as a grid of covers inside a pane. Once `load` runs, `buildGrid` puts
 * a scroll area holding an `LCArtistAlbumsCollectionView` into the pane's content view. The grid
 * reads its items through lambdas that call back into this controller. `m_sortedAlbums`, sorted by
 * release year, is the one index space that item creation, selection, badge refresh and cover
 * arrival all share. Cover loads are queued in the background, and each image notification
 * repaints the matching item; now-playing notifications refresh the badges. `removeObserver`
 * unregisters both observers and deletes the grid, and it runs before `close` and in the
 * destructor.
 */
#include "LCArtistAlbumsViewController.h"

#include "app/LCAppDelegate.h"
#include "artists/ArtistGridLayout.h"
#include "artists/LCArtistAlbumsCollectionView.h"
#include "theme/TBThemeFile.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include <hollin/HVAutoresizing.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

LCArtistAlbumsViewController::LCArtistAlbumsViewController(QObject *parent)
    : LCSelectedWindowViewController(parent)
{
}

LCArtistAlbumsViewController::~LCArtistAlbumsViewController()
{
    // The observers' callbacks and the grid's data source all capture `this`, so they are removed
    // here before the controller goes away.
    removeObserver();
}

void LCArtistAlbumsViewController::showArtistAgain(const std::shared_ptr<LCiTunesArtist> &artist)
{
    m_artist = artist;
    // Before `load` has built the grid, only the artist is stored; `buildGrid` sorts its albums
    // later.
    if (!m_albumsCollectionView)
        return;
    // A null artist gives an empty list, so the grid reloads with zero items.
    m_sortedAlbums = quiven::artists::albumsSortedByReleaseYear(m_artist ? m_artist->albums()
                                                                         : LCiTunesAlbumList());
    m_albumsCollectionView->reloadData();
    load_fullDiscography_images();
}

void LCArtistAlbumsViewController::load()
{
    LCSelectedWindowViewController::load();
    // The grid is built only once per load; after `removeObserver` has cleared it, a later `load`
    // builds it again.
    if (!m_albumsCollectionView)
        buildGrid();
}

void LCArtistAlbumsViewController::buildGrid()
{
    QWidget *content = contentView();
    // Without a content view nothing is built, and `m_albumsCollectionView` stays null, so later
    // methods that check it return early.
    if (!content)
        return;
    const QRect bounds = content->rect();
    const QColor background = [] {
        const QColor c = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
        // An invalid theme colour falls back to white.
        return c.isValid() ? c : QColor(Qt::white);
    }();

    auto *scrollView = new QScrollArea(content);
    scrollView->setObjectName(QStringLiteral("artistAlbumsScrollView"));
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setGeometry(bounds);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resizable widget keeps the grid as wide as the viewport, so no horizontal scrolling is
    // needed.
    scrollView->setWidgetResizable(true);
    HVAutoresizing::install(content);
    // The scroll area follows the content view's size as the pane resizes.
    HVAutoresizing::setMask(
        scrollView, platform::Autoresize::FlexibleWidth | platform::Autoresize::FlexibleHeight);

    auto *grid = new LCArtistAlbumsCollectionView;
    grid->setObjectName(QStringLiteral("artistAlbumsCollectionView"));
    grid->setBackgroundColor(background);
    LCArtistAlbumsCollectionView::DataSource source;
    // These lambdas capture `this`; the grid is deleted with the scroll area in `removeObserver`,
    // so it does not call them after the controller is torn down.
    source.numberOfItems = [this] { return collectionView_numberOfItemsInSection(); };
    source.itemForIndex = [this](int index) { return collectionView_itemForIndex(index); };
    source.didSelectItem = [this](int index) { selectionChanged(index); };
    grid->setDataSource(std::move(source));
    // The item edge comes from the visible width: four items and their 28-point gaps fill a
    // row exactly. A scroller that takes room (not an overlay one) is left out of that width
    // from the start, so a long discography still shows four to a row.
    QScrollBar *scroller = scrollView->verticalScrollBar();
    // A transient (overlay) scroller reports true and takes no width, so its width counts as 0.
    const bool legacyScroller
        = !scroller->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, scroller);
    const int scrollerWidth = legacyScroller
        ? scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller)
        : 0;
    // This width is kept so that `layOutItemsForWidth` subtracts the same amount on every resize;
    // with a 15-wide legacy scroller in 800-wide bounds, 785 is passed here.
    m_scrollerWidth = scrollerWidth;
    grid->setItemEdge(quiven::artists::artistAlbumItemEdge(bounds.width() - scrollerWidth));
    scrollView->setWidget(grid);
    // This gives the grid a size before the scroll area's first layout pass.
    grid->setGeometry(scrollView->viewport()->rect());
    m_scrollView = scrollView;
    m_albumsCollectionView = grid;
    scrollView->show();

    // The albums are sorted only after `m_albumsCollectionView` is set, because the item factory
    // reads the edge from it.
    m_sortedAlbums = quiven::artists::albumsSortedByReleaseYear(m_artist ? m_artist->albums()
                                                                         : LCiTunesAlbumList());
    grid->reloadData();
    load_fullDiscography_images();
    // The returned id is nonzero while registered; `removeObserver` uses it and resets it to 0.
    m_nowPlayingObserver = platform::NotificationCenter::defaultCenter().addObserver(
        quiven::kNowPlayingChangedNotification, nullptr, this,
        [this](const platform::Notification &) { updateNowPlayingBadges(); });
    // The filter catches resizes of the scroll area so that the item edge can follow them.
    scrollView->installEventFilter(this);
}

bool LCArtistAlbumsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the scroll area are acted on; every event still goes on to the base filter.
    if (watched == m_scrollView && event->type() == QEvent::Resize)
        layOutItemsForWidth();
    return LCSelectedWindowViewController::eventFilter(watched, event);
}

void LCArtistAlbumsViewController::layOutItemsForWidth()
{
    LCArtistAlbumsCollectionView *grid = m_albumsCollectionView;
    if (!grid || !m_scrollView)
        return;
    // The scroll area's outer width minus the stored scroller width is the same measure
    // `buildGrid` used.
    const double edge
        = quiven::artists::artistAlbumItemEdge(m_scrollView->width() - m_scrollerWidth);
    // An exact match means the new width gives the same edge, so no relayout is needed.
    if (edge == grid->layout().edge)
        return;
    grid->setItemEdge(edge);
}

void LCArtistAlbumsViewController::windowDidResize()
{
    // A pane that is not attached (closed, waiting as a record's way back) takes the window's
    // size when it is shown again.
    if (!isAttached() || resizingWindow())
        return;
    // The pane's frame is worked out again from the screen frame of its main window.
    setWindowFrame(paneFrame(screenFrameOf(parentMainWindow())));
}

void LCArtistAlbumsViewController::removeObserver()
{
    if (m_coverObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_coverObserver);
        // Resetting the id to 0 makes a second call skip removal.
        m_coverObserver = 0;
    }
    if (m_nowPlayingObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_nowPlayingObserver);
        m_nowPlayingObserver = 0;
    }
    // Deleting the scroll area also deletes the grid it holds as its widget.
    if (m_scrollView)
        delete m_scrollView.data();
    m_scrollView = nullptr;
    m_albumsCollectionView = nullptr;
}

void LCArtistAlbumsViewController::close()
{
    removeObserver();
    LCSelectedWindowViewController::close();
    // The reference is cleared only if the application still points at this pane, so a newer
    // artist pane stays registered.
    if (LCAppDelegate *app = appDelegate(); app && app->artistAlbumsViewController() == this)
        app->setArtistAlbumsViewController(nullptr);
}

int LCArtistAlbumsViewController::collectionView_numberOfItemsInSection() const
{
    return int(m_sortedAlbums.size());
}

LCArtistAlbum_CollectionViewItem *
LCArtistAlbumsViewController::collectionView_itemForIndex(int index)
{
    // An index outside the sorted list yields no item.
    if (index < 0 || index >= m_sortedAlbums.size())
        return nullptr;
    // A new item for every request; the grid owns it from here.
    auto *item = new LCArtistAlbum_CollectionViewItem;
    item->setIdentifier(kItemIdentifier);
    item->load();
    // With no grid the edge is 0. The view is sized before the album is set.
    const double edge = m_albumsCollectionView ? m_albumsCollectionView->layout().edge : 0;
    item->view()->resize(int(edge), int(edge));
    item->setAlbum(m_sortedAlbums.at(index));
    item->update();
    // A new item gets its badge straight away, instead of waiting for the next now-playing
    // notification.
    updateNowPlayingBadge(*item);
    return item;
}

void LCArtistAlbumsViewController::updateNowPlayingBadge(
    LCArtistAlbum_CollectionViewItem &item) const
{
    const LCAppDelegate *app = appDelegate();
    LCAlbumArtView *art = item.albumArt();
    if (!art)
        return;
    // An item is playing only if its album is the application's now-playing album and the state is
    // not Stopped; the badge is then 2 when Paused and 1 otherwise, and 0 for all others.
    const bool playing = app && app->nowPlayingAlbum() && item.album() == app->nowPlayingAlbum()
        && app->playingState() != quiven::LCNowPlaying::Stopped;
    art->setNowPlayingBadge(!playing                                                  ? 0
                                : app->playingState() == quiven::LCNowPlaying::Paused ? 2
                                                                                      : 1);
}

void LCArtistAlbumsViewController::updateNowPlayingBadges()
{
    if (!m_albumsCollectionView)
        return;
    // `itemAtIndex` can return null for indexes that have no item; such items get their badge when
    // they are made.
    for (int i = 0; i < m_sortedAlbums.size(); ++i)
        if (LCArtistAlbum_CollectionViewItem *item = m_albumsCollectionView->itemAtIndex(i))
            updateNowPlayingBadge(*item);
}

void LCArtistAlbumsViewController::selectionChanged(int index)
{
    LCAppDelegate *app = appDelegate();
    // While the application is itself selecting an album, selection changes from the grid are
    // ignored.
    if (!app || app->selectingAlbum())
        return;
    // An index of -1, or any other index outside the list, clears the application's selected
    // album.
    if (index < 0 || index >= m_sortedAlbums.size()) {
        app->setSelectedAlbum(nullptr);
        return;
    }
    app->selectRecordAlbum(m_sortedAlbums.at(index), this);
    // The record pane that now shows the album gets this pane as its way back.
    if (LCSelectedWindowViewController *record = app->recordAlbumViewController())
        record->setNav_prevSelectedViewC(this);
    // The same album can be chosen again at once.
    if (m_albumsCollectionView)
        m_albumsCollectionView->deselectAll();
}

void LCArtistAlbumsViewController::load_fullDiscography_images()
{
    if (!m_artist)
        return;
    // The observer is registered once, for notifications whose sender is the artist object held at
    // that time.
    if (!m_coverObserver)
        m_coverObserver = platform::NotificationCenter::defaultCenter().addObserver(
            LCNewImageForArtistNotificationName, m_artist.get(), this,
            [this](const platform::Notification &n) { loaded_albumArt_forAlbum(n); });
    // Queuing the loads walks every album of the artist: off the main thread.
    platform::runInBackground([artist = m_artist] {
        // An artist with no library queues nothing.
        if (const auto library = artist->library())
            library->loadImagesFor_artist(artist, 0);
    });
}

void LCArtistAlbumsViewController::loaded_albumArt_forAlbum(
    const platform::Notification &notification)
{
    // The album arrives in the notification's `userInfo` under `LCNewImageAlbum`.
    const auto album
        = notification.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>();
    if (!album || !m_albumsCollectionView)
        return;
    // `indexOf` compares the `shared_ptr` values, so only the same album object matches; albums
    // not in the grid are ignored.
    const auto index = m_sortedAlbums.indexOf(album);
    if (index < 0)
        return;
    // Only that item changes, and without animation: a plain repaint.
    if (LCArtistAlbum_CollectionViewItem *item = m_albumsCollectionView->itemAtIndex(int(index)))
        item->update();
}
