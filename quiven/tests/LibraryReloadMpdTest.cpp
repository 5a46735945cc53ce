// A warm start shows the library of the last launch at once; when MPD's database changed in
// between, the library is read again in the background. The views then take the new library
// in place: the open record stays open on its album, the grid keeps its first visible album
// and its selection, the artist columns their first visible artist, their selection and the
// open artist pane, and a record whose album is gone closes.

#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "artists/LCArtistAlbumsViewController.h"
#include "artists/LCColumnTableView.h"
#include "preferences/LCPreferencesController.h"
#include "record/LCRecordAlbumViewController.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LibraryIndex.h"
#include "testsupport/MusicMpd.h"

#include <platform/MainThread.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kArtists = 10;
constexpr int kAlbumsPerArtist = 6;

// What a test's MPD serves: every artist with the same number of albums and tracks.
struct LibraryShape {
    int artists = kArtists;
    int albumsPerArtist = kAlbumsPerArtist;
    int tracksPerAlbum = 2;
};

QString artistName(int a)
{
    return QStringLiteral("Artist %1").arg(a + 1);
}
QString albumTitle(int a, int b)
{
    return QStringLiteral("Record %1-%2").arg(a + 1).arg(b + 1);
}

// Short tracks, at least six an artist: every artist has the items it needs to be listed.
bool writeLibrary(const QString &root, const LibraryShape &shape)
{
    for (int a = 0; a < shape.artists; ++a)
        for (int b = 0; b < shape.albumsPerArtist; ++b)
            if (!writeFixtureAlbum(root, artistName(a), albumTitle(a, b), QStringLiteral("song"),
                                   shape.tracksPerAlbum, 0.5))
                return false;
    return true;
}

// Where the application keeps this MPD's library between launches.
QString indexFile(const cadra::mpd::ConnectionSettings &settings)
{
    return cadra::LibraryIndex::filePath(cadra::LibraryIndex::defaultDirectory(),
                                         settings.address());
}

QString describe(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!album)
        return QStringLiteral("(none)");
    const auto artist = album->artist();
    return (artist ? artist->name() : QString()) + QStringLiteral(" / ") + album->title();
}

// The first album the grid shows (the smallest index meeting the visible part).
std::shared_ptr<LCiTunesAlbum> firstVisible(const LCRecordsImageBrowserView &grid)
{
    const QList<int> shown = grid.indexesOfItemsInRect(grid.visibleRect());
    if (shown.isEmpty())
        return nullptr;
    return grid.itemAtIndex(*std::min_element(shown.cbegin(), shown.cend()));
}

class LibraryReloadMpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const LibraryShape wanted = shape();
        ASSERT_TRUE(m_mpd.start(
            [wanted](const QString &folder) { return writeLibrary(folder, wanted); }));
    }
    void TearDown() override
    {
        if (m_mpd.hasMpd())
            QFile::remove(indexFile(m_mpd->settings()));
    }

    // Two short tracks an album, six albums an artist: the grid holds more rows than a
    // window shows.
    [[nodiscard]] virtual LibraryShape shape() const { return {}; }

    // A first launch reads the library from MPD and leaves the index for the next one.
    void launchOnceForTheIndex()
    {
        TestDelegate app(windowSize());
        ASSERT_TRUE(launchOnMpd(app, m_mpd->settings()));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(indexFile(m_mpd->settings())); }, 20000))
            << "no library index was written";
    }

    // MPD's database changes between two launches: the album's folder goes, and MPD reads
    // its music folder again at start (a second later, so that its update time differs).
    void removeAlbumAndRestartMpd(int artist, int album)
    {
        m_mpd->stop();
        ASSERT_TRUE(
            QDir(m_mpd.folder() + u'/' + artistName(artist) + u'/' + albumTitle(artist, album))
                .removeRecursively());
        QThread::msleep(1100);
        QString error;
        ASSERT_TRUE(m_mpd->start(&error)) << error.toStdString();
    }

    static LCAppDelegate::Options windowSize()
    {
        LCAppDelegate::Options size;
        size.windowSize = QSize(1000, 600);
        return size;
    }

    testsupport::MusicMpd m_mpd;
};

} // namespace

TEST_F(LibraryReloadMpdTest, TheOpenRecordTheGridsPlaceAndItsSelectionOutliveTheReload)
{
    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Albums, VIEWCHANGER_DEFAULT);
    ASSERT_NO_FATAL_FAILURE(launchOnceForTheIndex());
    // Gone from the next launch's library: the first artist and its six albums, some of
    // which stand above the grid's first visible row, so that the rows below move up.
    m_mpd->stop();
    ASSERT_TRUE(QDir(m_mpd.folder() + u'/' + artistName(0)).removeRecursively());
    QThread::msleep(1100);
    QString error;
    ASSERT_TRUE(m_mpd->start(&error)) << error.toStdString();
    const QString goneArtist = artistName(0) + QStringLiteral(" / ");

    TestDelegate app(windowSize());
    bool fromIndex = false;
    QString opened, top, selectedBefore;
    int countBefore = 0, goneAbove = 0;
    double topOffset = 0;
    // Still inside the warm start's completion: the background reload cannot land before
    // this has scrolled the grid and opened a record.
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(), [&] {
        fromIndex = LCiTunesPlaylist::sharediTunes()->loadedFromIndex();
        LCRecordsImageBrowserView *grid = app->recordsViewController()->recordsImageBrowserView();
        ASSERT_NE(grid, nullptr);
        // Laid out in the window: a grid still outside it would be laid out again when it
        // goes in, and the place measured here would not be the one kept.
        ASSERT_TRUE(grid->isVisible()) << "the library was shown before the grid was in the window";
        countBefore = grid->numberOfItems();
        // Albums mode's entry scroll, due a moment after the launch, would undo the scroll
        // below; no user scrolls that fast.
        platform::cancelPreviousPerform(app->recordsViewController(),
                                        QStringLiteral("albumsEntryScroll"));
        const int columns = std::max(1, grid->numberOfColumns());
        const auto isGone
            = [&](int i) { return describe(grid->itemAtIndex(i)).startsWith(goneArtist); };
        // A row as far down as the grid scrolls, headed by an album that stays, preferably
        // with an album to go above it.
        // Two rows short of the end: the grid loses a row's worth of albums and cannot keep
        // a place beyond its new end.
        const double rowPitch
            = grid->itemFrameAtIndex(columns).top() - grid->itemFrameAtIndex(0).top();
        const double lastTop = grid->documentHeight() - grid->viewport()->height() - 2 * rowPitch;
        int index = -1;
        for (int row = 1; row * columns < countBefore; ++row) {
            const int start = row * columns;
            if (grid->itemFrameAtIndex(start).top() > lastTop)
                break;
            if (isGone(start))
                continue;
            bool goneBefore = false;
            for (int i = 0; i < start; ++i)
                goneBefore = goneBefore || isGone(i);
            if (index < 0 || goneBefore)
                index = start;
            if (goneBefore)
                break;
        }
        ASSERT_GE(index, 0) << "the grid does not scroll";
        grid->scrollPoint(QPointF(0, grid->itemFrameAtIndex(index).top()));
        const auto first = firstVisible(*grid);
        for (int i = 0; i < grid->indexOfItem(first.get()); ++i)
            goneAbove += isGone(i) ? 1 : 0;
        // The record opened: one in view that stays.
        int pick = grid->indexOfItem(first.get()) + 1;
        while (pick < countBefore && isGone(pick))
            ++pick;
        ASSERT_LT(pick, countBefore);
        const auto album = grid->itemAtIndex(pick);
        grid->selectItemAtIndex(pick);
        selectedBefore = describe(album);
        app->selectRecordAlbum(album, nullptr);
        // Where the grid stands once the record is open (the pane may change its layout).
        const auto head = firstVisible(*grid);
        top = describe(head);
        topOffset = grid->itemFrameAtIndex(grid->indexOfItem(head.get())).top()
            - grid->visibleRect().top();
        opened = describe(album);
    });
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    ASSERT_TRUE(fromIndex) << "the second launch did not start from the index";
    ASSERT_FALSE(top.isEmpty());
    ASSERT_FALSE(top.startsWith(goneArtist));
    EXPECT_EQ(countBefore, kArtists * kAlbumsPerArtist);
    // Whether the grid's rows move under the first visible album (the order is random).
    std::fprintf(stderr, "albums gone above the first visible one: %d\n", goneAbove);

    // The reload lands when the library no longer holds the album that went.
    ASSERT_TRUE(waitUntil([&] { return !library->loadedFromIndex(); }, 30000))
        << "the changed database was not read again";
    LCRecordsImageBrowserView *grid = app->recordsViewController()->recordsImageBrowserView();
    ASSERT_TRUE(
        waitUntil([&] { return grid->numberOfItems() == countBefore - kAlbumsPerArtist; }, 10000))
        << "the grid did not take the new library: " << grid->numberOfItems() << " items";

    const auto *record
        = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr) << "the record pane closed";
    EXPECT_TRUE(record->shown());
    EXPECT_EQ(describe(record->recordAlbum()), opened);
    // The pane shows the new library's album, not the one read from the index.
    EXPECT_TRUE(library->albums().contains(record->recordAlbum()));

    // The album that headed the visible part still stands in its top row, at the same height
    // (the rows below the albums that went moved up, so its row may start with another).
    int topNow = -1;
    for (int i = 0; i < grid->numberOfItems(); ++i)
        if (describe(grid->itemAtIndex(i)) == top)
            topNow = i;
    ASSERT_GE(topNow, 0);
    EXPECT_NEAR(grid->itemFrameAtIndex(topNow).top() - grid->visibleRect().top(), topOffset, 1.0)
        << "the first visible album moved";
    EXPECT_EQ(describe(grid->itemAtIndex(grid->selectionIndex())), selectedBefore);
    for (int i = 0; i < grid->numberOfItems(); ++i) {
        EXPECT_FALSE(describe(grid->itemAtIndex(i)).startsWith(goneArtist));
        EXPECT_TRUE(library->albums().contains(grid->itemAtIndex(i))) << i;
    }
}

TEST_F(LibraryReloadMpdTest, ARecordWhoseAlbumWentClosesAndTheOthersStayInPlace)
{
    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Albums, VIEWCHANGER_DEFAULT);
    ASSERT_NO_FATAL_FAILURE(launchOnceForTheIndex());
    ASSERT_NO_FATAL_FAILURE(removeAlbumAndRestartMpd(2, 1));
    const QString gone = artistName(2) + QStringLiteral(" / ") + albumTitle(2, 1);

    TestDelegate app(windowSize());
    QStringList orderBefore;
    bool openedGone = false;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(), [&] {
        LCRecordsImageBrowserView *grid = app->recordsViewController()->recordsImageBrowserView();
        ASSERT_NE(grid, nullptr);
        for (int i = 0; i < grid->numberOfItems(); ++i) {
            const auto album = grid->itemAtIndex(i);
            orderBefore << describe(album);
            if (describe(album) == gone) {
                app->selectRecordAlbum(album, nullptr);
                openedGone = app->recordAlbumViewController() != nullptr;
            }
        }
    });
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    ASSERT_TRUE(openedGone) << "the album to go was not in the library shown from the index";
    ASSERT_TRUE(waitUntil([&] { return !library->loadedFromIndex(); }, 30000))
        << "the changed database was not read again";
    LCRecordsImageBrowserView *grid = app->recordsViewController()->recordsImageBrowserView();
    ASSERT_TRUE(waitUntil([&] { return grid->numberOfItems() == orderBefore.size() - 1; }, 10000));

    const auto *record = app->recordAlbumViewController();
    EXPECT_TRUE(!record || !record->shown()) << "the pane of an album that is gone stayed open";
    // Nothing reshuffled: the albums that stayed keep their order.
    orderBefore.removeAll(gone);
    QStringList orderAfter;
    for (int i = 0; i < grid->numberOfItems(); ++i)
        orderAfter << describe(grid->itemAtIndex(i));
    EXPECT_EQ(orderAfter, orderBefore);
}

namespace {

// Artists mode: one album of six tracks an artist, enough artists for the columns to scroll.
class LibraryReloadArtistsMpdTest : public LibraryReloadMpdTest {
protected:
    [[nodiscard]] LibraryShape shape() const override { return { 36, 1, 6 }; }

    static LCAppDelegate::Options shortWindow()
    {
        LCAppDelegate::Options size;
        size.windowSize = QSize(1000, 450);
        return size;
    }
};

// The top of an artist's row in the columns, in the order shown.
double rowTop(const LCiTunesArtistList &order, const QString &name, double rowHeight)
{
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order.at(i)->name() == name)
            return double(i / 4) * rowHeight;
    return -1;
}

} // namespace

TEST_F(LibraryReloadArtistsMpdTest, TheColumnsKeepTheirFirstVisibleArtistAndTheSelection)
{
    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Artists, VIEWCHANGER_DEFAULT);
    ASSERT_NO_FATAL_FAILURE(launchOnceForTheIndex());
    // Four artists, a whole row's worth, gone from the next launch's library.
    constexpr int kGone = 4;
    m_mpd->stop();
    for (int a = 0; a < kGone; ++a)
        ASSERT_TRUE(QDir(m_mpd.folder() + u'/' + artistName(a)).removeRecursively());
    QThread::msleep(1100);
    QString error;
    ASSERT_TRUE(m_mpd->start(&error)) << error.toStdString();
    const auto isGone = [](const std::shared_ptr<LCiTunesArtist> &artist) {
        for (int a = 0; a < kGone; ++a)
            if (artist->name() == artistName(a))
                return true;
        return false;
    };

    TestDelegate app(shortWindow());
    bool fromIndex = false;
    QString top, selected;
    double topOffset = 0, rowHeight = 0;
    int goneAbove = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(), [&] {
        fromIndex = LCiTunesPlaylist::sharediTunes()->loadedFromIndex();
        LCRecordsViewController *records = app->recordsViewController();
        LCColumnTableView *columns = records->artistsTableView();
        QScrollArea *area = records->artistsScrollView();
        ASSERT_EQ(records->recordsViewMode(), LCRecordsViewController::Artists);
        ASSERT_EQ(columns->numberOfColumns(), 4u);
        ASSERT_TRUE(area->isVisible())
            << "the library was shown before the columns were in the window";
        // The scroll view takes the columns' height at its next layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        rowHeight = columns->rowHeight();
        const int visible = area->viewport()->height();
        const int count = int(records->sortedArtistsContent().size());
        ASSERT_EQ(count, 36);
        const double newMax = std::ceil(double(count - kGone) / 4) * rowHeight - visible;
        // A row headed by an artist that stays, with an artist to go above it, that the
        // columns can still scroll to once a row has gone; a cut of 30 points at its top.
        // The order is the shuffle's: shuffled again (Ctrl+R) until there is one.
        const double cut = 30;
        int row = -1;
        for (int attempt = 0; attempt < 100 && row < 0; ++attempt) {
            if (attempt > 0)
                records->shuffle();
            const LCiTunesArtistList order = records->sortedArtistsContent();
            for (int r = 1; r * 4 < count && row < 0; ++r) {
                int goneBefore = 0;
                for (int i = 0; i < r * 4; ++i)
                    goneBefore += isGone(order.at(i)) ? 1 : 0;
                const double newTop = double((r * 4 - goneBefore) / 4) * rowHeight;
                if (goneBefore > 0 && !isGone(order.at(r * 4))
                    && r * rowHeight + cut <= area->verticalScrollBar()->maximum()
                    && newTop + cut <= newMax)
                    row = r;
            }
        }
        ASSERT_GE(row, 0) << "no row to keep";
        area->verticalScrollBar()->setValue(int(row * rowHeight + cut));
        const LCiTunesArtistList order = records->sortedArtistsContent();
        for (int i = 0; i < row * 4; ++i)
            goneAbove += isGone(order.at(i)) ? 1 : 0;
        // A click on an artist of the next row that stays: it is selected and its pane opens.
        LCIndividualColumnTableView *table = nullptr;
        int at = -1;
        for (int i = (row + 1) * 4; i < (row + 2) * 4 && i < count && at < 0; ++i)
            if (!isGone(order.at(i)) && columns->getArtistPlacement(order.at(i), &table, &at))
                selected = order.at(i)->name();
        ASSERT_GE(at, 0) << "no artist to select";
        table->mouseDownOnRow(at);
        ASSERT_EQ(columns->selectedArtist()->name(), selected);
        top = order.at(row * 4)->name();
        topOffset = rowTop(order, top, rowHeight) - area->verticalScrollBar()->value();
    });
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    ASSERT_TRUE(fromIndex) << "the second launch did not start from the index";
    ASSERT_FALSE(top.isEmpty());
    EXPECT_GT(goneAbove, 0);
    ASSERT_NE(app->artistAlbumsViewController(), nullptr) << "the click opened no pane";

    ASSERT_TRUE(waitUntil([&] { return !library->loadedFromIndex(); }, 30000))
        << "the changed database was not read again";
    LCRecordsViewController *records = app->recordsViewController();
    ASSERT_TRUE(
        waitUntil([&] { return records->sortedArtistsContent().size() == 36 - kGone; }, 10000))
        << "the columns did not take the new library";
    spin(100);

    LCColumnTableView *columns = records->artistsTableView();
    QScrollArea *area = records->artistsScrollView();
    const LCiTunesArtistList order = records->sortedArtistsContent();
    for (const auto &artist : order) {
        EXPECT_FALSE(isGone(artist)) << qPrintable(artist->name());
        EXPECT_TRUE(library->artists().contains(artist)) << qPrintable(artist->name());
    }
    // The artist that headed the visible part stands where it stood, though a row went
    // above it.
    const double topNow = rowTop(order, top, rowHeight);
    ASSERT_GE(topNow, 0);
    EXPECT_NEAR(topNow - area->verticalScrollBar()->value(), topOffset, 1.0)
        << "the first visible artist moved";

    // The selection follows its artist into the new library and to its new place, alone.
    const auto chosen = columns->selectedArtist();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name(), selected);
    EXPECT_TRUE(library->artists().contains(chosen));
    LCIndividualColumnTableView *table = nullptr;
    int at = -1;
    ASSERT_TRUE(columns->getArtistPlacement(chosen, &table, &at));
    for (auto *column : columns->tableViews())
        EXPECT_EQ(column->selectedRow(), column == table ? at : -1);
    EXPECT_EQ(columns->selectedTableView(), table);
    EXPECT_EQ(columns->selectedRow(), at);

    // Its pane stays open, on the new library's artist.
    const auto *pane
        = qobject_cast<LCArtistAlbumsViewController *>(app->artistAlbumsViewController());
    ASSERT_NE(pane, nullptr) << "the artist pane closed";
    EXPECT_TRUE(pane->shown());
    EXPECT_EQ(pane->artist(), chosen);
}
