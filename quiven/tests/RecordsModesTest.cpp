#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "artists/LCColumnTableView.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCMonochromeSlider.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "views/LCView.h"
#include "window/QVToolbarViewController.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include <hollin/HVScrollViewExtensions.h>
#include <platform/NotificationCenter.h>
#include <platform/OperationQueue.h>

#include <QAbstractSlider>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A library in memory: artists and albums enough that two shuffles practically never agree.
std::shared_ptr<LCiTunesPlaylist> makeLibrary(int artists, int albums)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    LCiTunesArtistList artistList;
    for (int i = 0; i < artists; ++i) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(QStringLiteral("Artist %1").arg(i));
        artistList.append(artist);
    }
    LCiTunesAlbumList albumList;
    for (int i = 0; i < albums; ++i) {
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(QStringLiteral("Album %1").arg(i));
        albumList.append(album);
    }
    library->setArtists(artistList);
    library->setAlbums(albumList);
    return library;
}

// The records view controller as the application controller wires it: its content view in a
// window, the view-mode tabs, the two toolbar controls it shows and hides.
class RecordsModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        LCPreferencesController::registerDefaults();
        window.resize(800, 500);
        rvc.load(QRect(0, 0, 800, 500));
        tabs.setSegmentCount(4);
        rvc.setViewSegmentedControl(&tabs);
        rvc.setRecordSizingSlider(&slider);
        rvc.setTracksViewTypeControl(&tracksType);
        rvc.view()->setParent(&window);
        window.show();
    }
    void switchTo(int mode)
    {
        tabs.setSelectedSegment(mode);
        rvc.changeView(&tabs);
        // The mode's view goes in a moment later.
        ASSERT_TRUE(waitUntil([&] { return shownView() == rvc.viewForMode(mode); }, 2000));
    }
    // The mode view that sits in the content view now.
    QWidget *shownView() const
    {
        for (QObject *o : rvc.view()->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible())
                return w;
        return nullptr;
    }

    ScopedSettings settings;
    QWidget window;
    HVSegmentedControl tabs;
    QWidget slider, tracksType;
    LCRecordsViewController rvc;
};

} // namespace

TEST_F(RecordsModes, EachModeShowsItsViewAndItsToolbarControls)
{
    rvc.setupViewChanger(); // nothing stored: Artists
    EXPECT_EQ(rvc.recordsViewMode(), LCRecordsViewController::Artists);
    struct Case {
        int mode;
        bool sliderShown, tracksTypeShown;
    };
    const Case cases[] = {
        { LCRecordsViewController::Albums, true, false },
        { LCRecordsViewController::Artists, false, false },
        { LCRecordsViewController::Tracks, false, true },
        { LCRecordsViewController::Collections, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        tabs.setSelectedSegment(c.mode);
        rvc.changeView(&tabs);
        EXPECT_EQ(rvc.recordsViewMode(), c.mode);
        EXPECT_EQ(settings.defaults().integerForKey(VIEWCHANGER_DEFAULT), c.mode);
        EXPECT_EQ(slider.isHidden(), !c.sliderShown);
        EXPECT_EQ(tracksType.isHidden(), !c.tracksTypeShown);
        // The view goes in a moment after the switch, filling the content view.
        EXPECT_NE(shownView(), rvc.viewForMode(c.mode));
        ASSERT_TRUE(waitUntil([&] { return shownView() == rvc.viewForMode(c.mode); }, 2000));
        EXPECT_EQ(shownView()->geometry(), rvc.view()->rect());
    }
    // A switch without a sender does nothing.
    rvc.changeView(nullptr);
    EXPECT_EQ(rvc.recordsViewMode(), LCRecordsViewController::Collections);
    // The scroll view and scroller follow the mode.
    switchTo(LCRecordsViewController::Artists);
    EXPECT_EQ(rvc.scrollView(), rvc.artistsScrollView());
    switchTo(LCRecordsViewController::Albums);
    EXPECT_EQ(rvc.scrollView(), rvc.recordsScrollView());
    EXPECT_EQ(rvc.quivenScroller(), rvc.recordsScrollView()->verticalScrollBar());
}

TEST_F(RecordsModes, AnOrderSurvivesAModeSwitchUnlessTheOtherPaneScrolled)
{
    const auto library = makeLibrary(40, 60);
    switchTo(LCRecordsViewController::Albums);
    rvc.setupFromMusicLibrary(library);
    // Entering Albums scrolls the grid 0.1 s later, and that scroll counts as one.
    spin(150);
    switchTo(LCRecordsViewController::Albums);
    const LCiTunesAlbumList albums = rvc.sortedRecordsContent();
    ASSERT_EQ(albums.size(), 60);
    EXPECT_NE(albums, library->albums()); // shuffled

    // Albums -> Artists -> Albums without scrolling: the album order stays.
    switchTo(LCRecordsViewController::Artists);
    const LCiTunesArtistList artists = rvc.sortedArtistsContent();
    ASSERT_EQ(artists.size(), 40);
    // Each switch starts afresh (entering Albums scrolls the grid itself a moment later).
    tabs.setSelectedSegment(LCRecordsViewController::Albums);
    rvc.changeView(&tabs);
    EXPECT_FALSE(rvc.scrolledAfterSwitchingViewModes());
    switchTo(LCRecordsViewController::Albums);
    EXPECT_EQ(rvc.sortedRecordsContent(), albums);

    // Scrolling the artists in between: a new album order, freshly shuffled.
    // (Entering Albums scrolls the grid a tenth of a second later, which counts as scrolling:
    // the artists' order may have been renewed meanwhile.)
    switchTo(LCRecordsViewController::Artists);
    EXPECT_EQ(rvc.sortedArtistsContent().size(), 40);
    QScrollArea *area = rvc.artistsScrollView();
    area->widget()->setMinimumHeight(area->viewport()->height() * 3);
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 200; }));
    area->verticalScrollBar()->setValue(200);
    EXPECT_TRUE(rvc.scrolledAfterSwitchingViewModes());
    tabs.setSelectedSegment(LCRecordsViewController::Albums);
    rvc.changeView(&tabs);
    EXPECT_FALSE(rvc.scrolledAfterSwitchingViewModes());
    switchTo(LCRecordsViewController::Albums);
    ASSERT_EQ(rvc.sortedRecordsContent().size(), 60);
    EXPECT_NE(rvc.sortedRecordsContent(), albums);
    // Leaving Albums after scrolling it drops the artists' order instead.
    // Sixty records are taller than the window.
    QAbstractScrollArea *grid = rvc.recordsScrollView();
    ASSERT_TRUE(waitUntil([&] { return grid->verticalScrollBar()->maximum() > 0; }));
    spin(150); // past the Albums mode's own first scroll
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 100);
    switchTo(LCRecordsViewController::Tracks);
    EXPECT_TRUE(rvc.sortedArtistsContent().isEmpty());
    switchTo(LCRecordsViewController::Artists);
    EXPECT_EQ(rvc.sortedArtistsContent().size(), 40);
}

TEST_F(RecordsModes, ShuffleReordersTheCurrentModeOnly)
{
    const auto library = makeLibrary(40, 60);
    switchTo(LCRecordsViewController::Albums);
    rvc.setupFromMusicLibrary(library);
    switchTo(LCRecordsViewController::Artists);
    const LCiTunesAlbumList albums = rvc.sortedRecordsContent();
    const LCiTunesArtistList artists = rvc.sortedArtistsContent();
    rvc.shuffle();
    EXPECT_NE(rvc.sortedArtistsContent(), artists);
    EXPECT_EQ(rvc.sortedRecordsContent(), albums);
    EXPECT_FALSE(rvc.reloadingData());
    // The scroller's knob asks for the same as the shuffle button.
    switchTo(LCRecordsViewController::Albums);
    const LCiTunesArtistList artistsNow = rvc.sortedArtistsContent();
    rvc.quiven(nullptr);
    EXPECT_NE(rvc.sortedRecordsContent(), albums);
    EXPECT_EQ(rvc.sortedArtistsContent(), artistsNow);
    // Tracks shuffle themselves: nothing here changes.
    switchTo(LCRecordsViewController::Tracks);
    const LCiTunesAlbumList albumsNow = rvc.sortedRecordsContent();
    rvc.shuffle();
    EXPECT_EQ(rvc.sortedRecordsContent(), albumsNow);
}

TEST_F(RecordsModes, AlbumArtworkIsWantedOnlyInAlbumsMode)
{
    const auto library = makeLibrary(8, 12);
    switchTo(LCRecordsViewController::Artists);
    rvc.setupFromMusicLibrary(library);
    EXPECT_FALSE(library->loadAlbumsMode_());
    EXPECT_FALSE(rvc.albumsView_init_firstReload());
    switchTo(LCRecordsViewController::Albums);
    EXPECT_TRUE(library->loadAlbumsMode_());
    EXPECT_TRUE(rvc.albumsView_init_firstReload());
    // The album covers' queue runs in Albums mode only.
    const auto queue = library->albumsTab_albumImages_loadOperationQueue();
    ASSERT_TRUE(queue);
    EXPECT_FALSE(queue->isSuspended());
    switchTo(LCRecordsViewController::Collections);
    EXPECT_FALSE(library->loadAlbumsMode_());
    EXPECT_TRUE(queue->isSuspended());
}

TEST_F(RecordsModes, AnEmptyLibraryLeavesTheFirstAlbumsReloadUndone)
{
    switchTo(LCRecordsViewController::Albums);
    rvc.setupFromMusicLibrary(makeLibrary(0, 0));
    EXPECT_TRUE(rvc.sortedRecordsContent().isEmpty());
    EXPECT_FALSE(rvc.albumsView_init_firstReload());
    EXPECT_TRUE(rvc.onScreenRecordItems().isEmpty());
}

TEST_F(RecordsModes, ArtistImagesAllLoadedIsRememberedAndTheArtistsPositionStored)
{
    EXPECT_FALSE(rvc.artistImagesAllLoaded());
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("LCArtistImagesAllLoadedNotificationName"));
    EXPECT_TRUE(rvc.artistImagesAllLoaded());

    switchTo(LCRecordsViewController::Artists);
    QScrollArea *area = rvc.artistsScrollView();
    area->widget()->setMinimumHeight(area->viewport()->height() * 4);
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 0; }));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    rvc.applicationWillTerminate();
    EXPECT_FLOAT_EQ(settings.defaults().floatForKey(LCArtistsScrollPortionYKey),
                    float(scrollPortionY(area)));
    EXPECT_GT(settings.defaults().floatForKey(LCArtistsScrollPortionYKey), 1.0f);
}

TEST_F(RecordsModes, ScrollStepsAreFoldedIntoOneReportPerPass)
{
    const auto library = makeLibrary(4, 60);
    switchTo(LCRecordsViewController::Albums);
    rvc.setupFromMusicLibrary(library);
    QAbstractScrollArea *grid = rvc.recordsScrollView();
    ASSERT_TRUE(waitUntil([&] { return grid->verticalScrollBar()->maximum() > 100; }));
    spin(400); // past the switch's own delayed reports

    int reports = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCAlbumsOnScreenChangedNotificationName, nullptr,
        [&](const platform::Notification &) { ++reports; });
    for (int value : { 10, 20, 30, 40, 50 })
        grid->verticalScrollBar()->setValue(value);
    EXPECT_EQ(reports, 0); // nothing until the event loop comes round
    spin(50);
    EXPECT_EQ(reports, 1);
    grid->verticalScrollBar()->setValue(60);
    grid->verticalScrollBar()->setValue(70);
    spin(50);
    EXPECT_EQ(reports, 2);
    // Other modes report no albums.
    switchTo(LCRecordsViewController::Artists);
    spin(400);
    const int before = reports;
    QScrollArea *artists = rvc.artistsScrollView();
    artists->widget()->setMinimumHeight(artists->viewport()->height() * 4);
    ASSERT_TRUE(waitUntil([&] { return artists->verticalScrollBar()->maximum() > 100; }));
    artists->verticalScrollBar()->setValue(80);
    spin(50);
    EXPECT_EQ(reports, before);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(RecordsViewController, AlbumsEntryScrollIsNearTheTop)
{
    // y-up: the visible part starts 1.01 heights below the document's top, so its top edge
    // is 0.01 heights down.
    EXPECT_EQ(LCRecordsViewController::albumsEntryScrollValue(3000, 500, 2500), 5);
    EXPECT_EQ(LCRecordsViewController::albumsEntryScrollValue(500, 500, 0), 0);
    EXPECT_EQ(LCRecordsViewController::albumsEntryScrollValue(3000, 1000, 2), 2);
}

// The album covers' queue takes the screen's albums first only if it hears of them before it
// starts: the grid's first report comes before the queue is made.
TEST_F(RecordsModes, TheGridReportsItsScreenBeforeAskingForCovers)
{
    const auto library = makeLibrary(4, 60);
    switchTo(LCRecordsViewController::Albums);
    int reports = 0;
    bool queueAtFirstReport = true;
    qsizetype firstReportSize = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCAlbumsOnScreenChangedNotificationName, nullptr, [&](const platform::Notification &n) {
            if (reports++ > 0)
                return;
            queueAtFirstReport = library->albumsTab_albumImages_loadOperationQueue() != nullptr;
            firstReportSize = LCAlbumsOnScreen(n.userInfo).size();
        });
    rvc.setupFromMusicLibrary(library);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_GT(reports, 0);
    EXPECT_FALSE(queueAtFirstReport);
    EXPECT_GT(firstReportSize, 0);
    EXPECT_LT(firstReportSize, 60); // the screen (three heights of it), not the whole library
    EXPECT_NE(library->albumsTab_albumImages_loadOperationQueue(), nullptr);
}

namespace {

// What a layout at one window size gives: the grid's columns, cell and spacing, the slider's
// range and value, the artist columns' frames and the width their cells share out.
struct LaidOut {
    int gridColumns = 0;
    QSizeF cell, spacing;
    int sliderMin = 0, sliderMax = 0, sliderValue = 0;
    QList<QRect> artistColumns;
    double artistColumnWidth = 0;
    bool operator==(const LaidOut &) const = default;
};

std::ostream &operator<<(std::ostream &out, const LaidOut &l)
{
    out << l.gridColumns << " columns, cell " << l.cell.width() << ", spacing " << l.spacing.width()
        << "x" << l.spacing.height() << ", slider " << l.sliderMin << "-" << l.sliderMax << "@"
        << l.sliderValue << ", artist column width " << l.artistColumnWidth << ", frames";
    for (const QRect &r : l.artistColumns)
        out << " " << r.x() << "+" << r.width();
    return out;
}

LaidOut laidOut(LCAppDelegate *app)
{
    LCRecordsViewController *rvc = app->recordsViewController();
    LaidOut l;
    l.gridColumns = rvc->recordsImageBrowserView()->numberOfColumns();
    l.cell = rvc->recordsImageBrowserView()->cellSize();
    l.spacing = rvc->recordsImageBrowserView()->intercellSpacing();
    const QAbstractSlider *slider = app->recordSizingSlider();
    l.sliderMin = slider->minimum();
    l.sliderMax = slider->maximum();
    l.sliderValue = slider->value();
    // The artist columns as Artists mode shows them (a hidden mode view takes its new size
    // when it is shown), then back to Albums.
    for (const int mode : { LCRecordsViewController::Artists, LCRecordsViewController::Albums }) {
        app->viewModeTabs()->setSelectedSegment(mode);
        rvc->changeView(app->viewModeTabs());
        spin(30);
        if (mode != LCRecordsViewController::Artists)
            continue;
        for (const auto *table : rvc->artistsTableView()->tableViews())
            l.artistColumns.append(table->geometry());
        l.artistColumnWidth = rvc->artistsTableView()->columnWidth();
    }
    return l;
}

// The application controller with its window shown at that size, both grids filled.
std::unique_ptr<TestDelegate> launchAt(QSize size, const std::shared_ptr<LCiTunesPlaylist> &library)
{
    LCAppDelegate::Options options;
    options.windowSize = size;
    auto app = std::make_unique<TestDelegate>(options);
    (*app)->awakeFromNib();
    (*app)->mainWindow()->show();
    LCRecordsViewController *rvc = (*app)->recordsViewController();
    rvc->setupFromMusicLibrary(library);
    // Both modes shown once, Albums last, as a user switching to them.
    for (int mode : { LCRecordsViewController::Artists, LCRecordsViewController::Albums }) {
        (*app)->viewModeTabs()->setSelectedSegment(mode);
        rvc->changeView((*app)->viewModeTabs());
    }
    spin(50);
    return app;
}

} // namespace

// A window resized to a width is laid out as a launch at that width: the grid's columns,
// cells and spacing, the slider's range, the artist columns. Narrowed from 1600 to 700 the
// grid kept its 1600-point cells and columns, with an empty band at the right.
TEST(RecordsResize, EveryResizeLaysOutAsALaunchAtThatSize)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    const auto library = makeLibrary(30, 200);
    auto resized = launchAt(QSize(1600, 1000), library);
    for (const int width : { 700, 849, 1000, 1333, 1600, 760 }) {
        SCOPED_TRACE(width);
        (*resized)->mainWindow()->resize(width, 800);
        spin(50);
        const LaidOut after = laidOut(resized->delegate.get());
        LaidOut fresh;
        {
            auto launched = launchAt(QSize(width, 800), library);
            fresh = laidOut(launched->delegate.get());
        }
        EXPECT_EQ(after, fresh);
    }
}

// A record size picked with the slider is kept through resizes, within each width's range.
TEST(RecordsResize, APickedRecordSizeIsKeptWithinTheNewRange)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    auto app = launchAt(QSize(1000, 800), makeLibrary(30, 200));
    LCRecordsViewController *rvc = (*app)->recordsViewController();
    QAbstractSlider *slider = (*app)->recordSizingSlider();
    slider->setValue(180); // as a drag does
    EXPECT_EQ(rvc->recordsImageBrowserView()->cellSize().width(), 180);
    (*app)->mainWindow()->resize(700, 800); // range 63 ... 140
    spin(50);
    EXPECT_EQ(slider->value(), 140);
    EXPECT_EQ(rvc->recordsImageBrowserView()->cellSize().width(), 140);
    (*app)->mainWindow()->resize(1100, 800);
    spin(50);
    EXPECT_EQ(slider->value(), 180);
    EXPECT_EQ(rvc->recordsImageBrowserView()->cellSize().width(), 180);
}

// Once the library has said every artist image is in, the Artists view still reports what it
// shows as it scrolls: a cover dropped since, to stay within the memory budget, comes back
// only when the loader hears that its artist is on screen. The library says "all loaded"
// again after such a report; that starts no report of its own.
TEST_F(RecordsModes, ArtistsOnScreenAreStillReportedAfterAllImagesLoaded)
{
    rvc.setupFromMusicLibrary(makeLibrary(200, 10));
    switchTo(LCRecordsViewController::Artists);
    QScrollArea *area = rvc.artistsScrollView();
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 200; }));
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(LCArtistImagesAllLoadedNotificationName);
    ASSERT_TRUE(rvc.artistImagesAllLoaded());
    spin(400);

    int reports = 0;
    LCiTunesArtistList last;
    const auto token = center.addObserver(LCArtistsOnScreenChangedNotificationName, nullptr,
                                          [&](const platform::Notification &n) {
                                              ++reports;
                                              last = LCArtistsOnScreen(n.userInfo);
                                              // What the library answers a report that finds
                                              // nothing to load.
                                              platform::NotificationCenter::defaultCenter().post(
                                                  LCArtistImagesAllLoadedNotificationName);
                                          });
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    spin(100);
    EXPECT_GE(reports, 1);
    EXPECT_FALSE(last.isEmpty());
    EXPECT_FALSE(last.contains(rvc.sortedArtistsContent().first()));
    EXPECT_TRUE(last.contains(rvc.sortedArtistsContent().last()));
    center.removeObserver(token);
}
