#include "AppTestSupport.h"

#include "art/LCAlbumArtView.h"
#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "tracks/LCTracksListModel.h"
#include "tracks/LCTracksViewController.h"
#include "tracks/LCXPodTrackItemCell.h"
#include "tracks/TracksGeometry.h"
#include "views/HVInterfaceTableView.h"
#include "views/LCEnableScrollView.h"
#include "views/LCView.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include <hollin/PFBackgroundColorView.h>
#include <platform/NotificationCenter.h>
#include <platform/OperationQueue.h>
#include <varnel/HVFont.h>

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

using namespace quiven::tracks;

TEST(TracksGeometry, ColumnsAndCoverSquareFollowTheViewWidth)
{
    struct Case {
        double width;
        bool legacy;
        double track, side, coverX, edge;
    };
    const Case cases[] = {
        { 1000, true, 382, 191, 745, 240 },
        { 1000, false, 382, 191, 760, 240 },
        // 0.382 x 849 = 324.318, half 162.159; 0.24 x 849 = 203.76.
        { 849, true, 324, 162, 630, 204 },
        // Halves round away from zero: 0.382 x 125 x 0.5 = 23.875, 0.24 x 125 = 30.
        { 125, false, 48, 24, 95, 30 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const ColumnWidths widths = columnWidthsFor(c.width);
        EXPECT_EQ(widths.track, c.track);
        EXPECT_EQ(widths.artist, c.side);
        EXPECT_EQ(widths.album, c.side);
        const QRectF cover = coverSquareFrame(c.width, c.legacy);
        EXPECT_EQ(cover, QRectF(c.coverX, 0, c.edge, c.edge));
    }
}

TEST(TracksGeometry, PageSnapTargets)
{
    struct Case {
        double lastTarget, y, expected;
    };
    // H = 500: 0.14 of a page is 70 points.
    const Case cases[] = {
        // Downwards: past 70 points on to the next page, short of it back.
        { 0, 80, 500 },
        { 0, 60, 0 },
        { 1000, 1020, 1000 },
        { 1000, 1000, 1000 },
        { 0, 1700, 2000 },
        { 500, 571, 1000 },
        // Upwards: past 70 points up to the page reached, short of it back down to the page
        // the gesture began on.
        { 1000, 950, 1000 },
        { 1000, 900, 500 },
        { 1000, 400, 0 },
        { 1000, 929, 500 },
        { 2000, 1500, 1500 },
        { 500, 20, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("from %1 to %2").arg(c.lastTarget).arg(c.y).toStdString());
        EXPECT_EQ(pageSnapTarget(c.y, 500, c.lastTarget), c.expected);
    }
}

TEST(TracksGeometry, LargeRowLinesStandBesideTheCover)
{
    const LargeRowLayout row = largeRowLayout(QRectF(0, 168, 600, 84));
    EXPECT_EQ(row.cover, QRectF(0, 168, 84, 84));
    EXPECT_EQ(row.title.topLeft(), QPointF(97, 182));
    EXPECT_EQ(row.artist.topLeft(), QPointF(97, 202));
    EXPECT_EQ(row.album.topLeft(), QPointF(97, 222));
    EXPECT_EQ(row.title.height(), 20);
    // The text is cut short of the row's right edge.
    EXPECT_LE(row.title.right(), 600);
}

namespace {

// An in-memory library: `albums` albums of `perAlbum` tracks, each album of its own artist,
// the first `withCovers` of them with a cover of their own colour; and, past those, items of
// an artist with too few items to stand in any album of the library.
struct TestLibrary {
    std::shared_ptr<LCiTunesPlaylist> library;
    LCiTunesAlbumList albums;
    ITLibMediaItemList strays;
};

QColor coverColor(int album)
{
    return QColor::fromHsv((album * 47) % 360, 220, 220);
}

TestLibrary makeLibrary(int albums, int perAlbum, int withCovers, int strays = 0)
{
    TestLibrary t;
    t.library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    // No disk cache: a cover another test left there for the same identifier would stand in.
    cadra::ArtworkOptions artwork;
    artwork.cacheDirectory.clear();
    t.library->setArtworkOptions(artwork);
    ITLibMediaItemList items;
    LCiTunesArtistList artists;
    std::uint64_t id = 1;
    for (int a = 0; a < albums; ++a) {
        auto itArtist = std::make_shared<ITLibArtist>(QStringLiteral("Artist %1").arg(a));
        auto itAlbum = std::make_shared<ITLibAlbum>(QStringLiteral("Album %1").arg(a), 1);
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(itArtist->name());
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(itAlbum->title());
        album->setItAlbum(itAlbum);
        album->setArtist(artist);
        LCiTunesTrackList tracks;
        for (int n = 1; n <= perAlbum; ++n) {
            ITLibMediaItem::Fields f;
            f.title = QStringLiteral("Song %1 of %2").arg(n).arg(a).toUtf8();
            f.uri = QStringLiteral("a%1/%2.flac").arg(a).arg(n).toUtf8();
            f.artist = itArtist;
            f.album = itAlbum;
            f.persistentID = id++;
            f.trackNumber = std::uint32_t(n);
            auto item = std::make_shared<const ITLibMediaItem>(f);
            items.append(item);
            tracks.append(std::make_shared<LCiTunesTrack>(item, album));
        }
        album->setTracks(tracks);
        if (a < withCovers) {
            QImage cover(120, 120, QImage::Format_RGB32);
            cover.fill(coverColor(a));
            album->dataImage()->setImage(cover);
        }
        album->registerTrackPersistentIDs(*t.library);
        t.albums.append(album);
        artists.append(artist);
    }
    auto strayArtist = std::make_shared<ITLibArtist>(QStringLiteral("Stray"));
    auto strayAlbum = std::make_shared<ITLibAlbum>(QStringLiteral("Album 0"), 1);
    for (int s = 0; s < strays; ++s) {
        ITLibMediaItem::Fields f;
        f.title = QStringLiteral("Stray %1").arg(s).toUtf8();
        f.uri = QStringLiteral("stray/%1.flac").arg(s).toUtf8();
        f.artist = strayArtist;
        f.album = strayAlbum;
        f.persistentID = id++;
        auto item = std::make_shared<const ITLibMediaItem>(f);
        items.append(item);
        t.strays.append(item);
    }
    t.library->setTracks(items);
    t.library->setArtists(artists);
    t.library->setAlbums(t.albums);
    return t;
}

// Presses and double-clicks a table's row, as a user does.
void doubleClickRow(QTableView *table, int row)
{
    table->scrollTo(table->model()->index(row, 0));
    QWidget *viewport = table->viewport();
    const QRect r = table->visualRect(table->model()->index(row, 0));
    const QPointF at = QPointF(r.center());
    const QPointF global = viewport->mapToGlobal(at);
    for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

void selectRow(QTableView *table, int row)
{
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect
                                        | QItemSelectionModel::Rows);
}

int rowOf(const LCTracksViewController &tvc, const ITLibMediaItem &item)
{
    for (int row = 0; row < tvc.numberOfRows(); ++row)
        if (tvc.trackAtRow(row)->isEqual(item))
            return row;
    return -1;
}

// The tracks view in a 1000 x 600 window, as the records view shows it, with a form control
// and a player of the test's own.
class TracksView : public ::testing::Test {
protected:
    void SetUp() override
    {
        LCPreferencesController::registerDefaults();
        // The rows' cover cache is class-wide: each test starts with it empty.
        LCXPodTrackItemCell::rebuildAttributes();
        window.resize(1000, 600);
        makeController();
    }
    void makeController()
    {
        tvc = std::make_unique<LCTracksViewController>();
        tvc->setTracksView_ViewType_SegmentedControl(&control);
        tvc->setPlayTrack(
            [this](const std::shared_ptr<LCiTunesTrack> &track) { played.append(track); });
        tvc->view()->setParent(&window);
        tvc->view()->setGeometry(window.rect());
        window.show();
        tvc->view()->show();
    }
    void chooseForm(int form)
    {
        control.setSelectedSegment(form);
        Q_EMIT control.segmentClicked(form);
    }

    ScopedSettings settings;
    QWidget window;
    HVSegmentedControl control;
    std::unique_ptr<LCTracksViewController> tvc;
    LCiTunesTrackList played;
};

} // namespace

TEST_F(TracksView, ReloadListsEveryItemOnceInANewOrder)
{
    control.setSegmentCount(2);
    const TestLibrary lib = makeLibrary(20, 10, 20, 5);
    tvc->setLibrary(lib.library);
    EXPECT_FALSE(tvc->loaded());
    tvc->reload();
    EXPECT_TRUE(tvc->loaded());
    ASSERT_EQ(tvc->numberOfRows(), 205);
    EXPECT_EQ(tvc->XPod_TableView()->model()->rowCount(), 205);

    const auto ids = [](const ITLibMediaItemList &items) {
        QList<std::uint64_t> out;
        for (const auto &item : items)
            out.append(item->persistentID());
        return out;
    };
    const QList<std::uint64_t> libraryOrder = ids(lib.library->tracks());
    const QList<std::uint64_t> first = ids(tvc->tracks());
    QList<std::uint64_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, libraryOrder); // every item, each once
    EXPECT_NE(first, libraryOrder);
    tvc->reload();
    EXPECT_NE(ids(tvc->tracks()), first);
    // The large rows stay one column wide across reloads.
    EXPECT_FALSE(tvc->XPod_TableView()->isColumnHidden(0));
    EXPECT_TRUE(tvc->XPod_TableView()->isColumnHidden(1));
    EXPECT_TRUE(tvc->XPod_TableView()->isColumnHidden(2));
    // The library's own list is left as it was.
    EXPECT_EQ(ids(lib.library->tracks()), libraryOrder);

    // Cells: title, artist and album by column, in the theme's text font.
    const QModelIndex title = tvc->model()->index(0, 0);
    const auto item = tvc->trackAtRow(0);
    EXPECT_EQ(title.data().toString(), item->title());
    EXPECT_EQ(tvc->model()->index(0, 1).data().toString(), item->artistName());
    EXPECT_EQ(tvc->model()->index(0, 2).data().toString(), item->albumTitle());
    EXPECT_EQ(title.data(Qt::FontRole).value<QFont>(),
              HVFont::makeFont(QStringLiteral("HelveticaNeue"), 13).value_or(QFont()));
    QStringList headers;
    for (int column = 0; column < 3; ++column)
        headers << tvc->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList { "Track", "Artist", "Album" }));
}

TEST_F(TracksView, AnEmptyLibraryGivesTwoEmptyListsAndNothingToPlay)
{
    tvc->setLibrary(makeLibrary(0, 0, 0).library);
    tvc->reload();
    EXPECT_EQ(tvc->numberOfRows(), 0);
    tvc->doubleClick_playTrack();
    EXPECT_TRUE(played.isEmpty());
    EXPECT_FALSE(tvc->albumArt_PictureInPictureView()->isVisible());
}

TEST_F(TracksView, LayoutOfColumnsRowsAndCoverSquareInAThousandPointView)
{
    tvc->setLibrary(makeLibrary(3, 6, 3).library);
    tvc->reload();
    HVInterfaceTableView *plain = tvc->tracksTableView();
    EXPECT_EQ(plain->columnWidth(0), 382);
    EXPECT_EQ(plain->columnWidth(1), 191);
    EXPECT_EQ(plain->columnWidth(2), 191);
    EXPECT_EQ(plain->verticalHeader()->defaultSectionSize(), 36);
    EXPECT_EQ(tvc->XPod_TableView()->verticalHeader()->defaultSectionSize(), 84);
    // Fusion, the offscreen style, keeps its scroll bars visible: the legacy rule.
    ASSERT_TRUE(tvc->legacyScroller());
    EXPECT_EQ(tvc->albumArt_PictureInPictureView()->geometry(), QRect(745, 600 - 240, 240, 240));
    EXPECT_EQ(tvc->blackBg_albumArtL()->geometry(), QRect(745, 360, 240, 240));

    // A wider window: the square keeps to the bottom right, the columns share the growth.
    window.resize(1300, 700);
    tvc->view()->setGeometry(window.rect());
    EXPECT_EQ(tvc->albumArt_PictureInPictureView()->geometry(),
              QRect(1300 - 312 - 15, 388, 312, 312));
    EXPECT_EQ(plain->columnWidth(0) + plain->columnWidth(1) + plain->columnWidth(2), 764 + 300);
    EXPECT_EQ(plain->columnWidth(1), 291);
}

TEST_F(TracksView, TheFormIsKeptAcrossARelaunch)
{
    control.setSegmentCount(2);
    tvc->setLibrary(makeLibrary(3, 6, 3).library);
    tvc->reload();
    EXPECT_EQ(tvc->tracksViewType(), 0);
    EXPECT_TRUE(tvc->sv()->isVisible());
    EXPECT_FALSE(tvc->XPod_TableView()->isVisible());
    chooseForm(1);
    EXPECT_EQ(tvc->tracksViewType(), 1);
    EXPECT_FALSE(tvc->sv()->isVisible());
    EXPECT_TRUE(tvc->XPod_TableView()->isVisible());

    settings.relaunchDefaults();
    control.setSelectedSegment(0);
    makeController();
    tvc->setLibrary(makeLibrary(3, 6, 3).library);
    tvc->reload();
    EXPECT_EQ(tvc->tracksViewType(), 1);
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_TRUE(tvc->XPod_TableView()->isVisible());
    EXPECT_FALSE(tvc->sv()->isVisible());

    // And back: the plain list comes back at the next launch.
    chooseForm(0);
    settings.relaunchDefaults();
    makeController();
    tvc->reload();
    EXPECT_EQ(tvc->tracksViewType(), 0);
    EXPECT_TRUE(tvc->sv()->isVisible());
}

TEST_F(TracksView, ADoubleClickPlaysTheSelectionOfTheFormOnScreenWithItsAlbum)
{
    control.setSegmentCount(2);
    const TestLibrary lib = makeLibrary(8, 6, 8);
    tvc->setLibrary(lib.library);
    tvc->reload();
    chooseForm(1);
    const int plainRow = 3, largeRow = 7;
    selectRow(tvc->tracksTableView(), plainRow);
    doubleClickRow(tvc->XPod_TableView(), largeRow);
    ASSERT_EQ(played.size(), 1);
    const auto track = played.first();
    EXPECT_TRUE(track->itTrack()->isEqual(*tvc->trackAtRow(largeRow)));
    EXPECT_FALSE(track->itTrack()->isEqual(*tvc->trackAtRow(plainRow)));
    EXPECT_EQ(tvc->selectedClicked__nowPlayTrack(), track);
    // Its album is the library's album holding it, so that the album can go on.
    const auto album = track->album();
    ASSERT_TRUE(album);
    EXPECT_TRUE(containsObject(album->tracks(), *track));
    EXPECT_TRUE(lib.albums.contains(album));

    // Return plays the selection too; in the plain form, the plain list's.
    chooseForm(0);
    tvc->tracksTableView()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(tvc->tracksTableView(), &enter);
    ASSERT_EQ(played.size(), 2);
    EXPECT_TRUE(played.at(1)->itTrack()->isEqual(*tvc->trackAtRow(plainRow)));

    // No selected row: nothing plays.
    tvc->tracksTableView()->clearSelection();
    tvc->doubleClick_playTrack();
    EXPECT_EQ(played.size(), 2);
}

// Space in a focused list plays or pauses, as it does everywhere else in the window; the
// table took it for a selection key and did nothing. After typed search text it is part of
// the search. The selection stays, and no track is started by it.
TEST_F(TracksView, SpaceInAFocusedListPlaysOrPausesAsElsewhere)
{
    struct Handlers final : LCTypeToSelectKeyHandler, LCApplicationKeyHandler {
        QStringList calls;
        QString buffer;
        void cancelTypeToSelectTimeout() override { }
        void beginTypeToSelectTimeout() override { }
        QString keyDownBuffer() const override { return buffer; }
        void arrowKeyIncrementCol(int, int, QKeyEvent *) override { calls << "arrow"; }
        void moreCharactersForTypeToSelect(const QString &text) override
        {
            calls << QStringLiteral("type [%1]").arg(text);
        }
        void tappedBack__closeFrontSelectedItemWindPane() override { calls << "close"; }
        void playPause() override { calls << "playPause"; }
    } handlers;
    // The browsing view the Tracks view sits in, as in the main window.
    LCView browsing(&window);
    browsing.setKeyHandlers(&handlers, &handlers);
    browsing.setGeometry(window.rect());
    tvc->view()->setParent(&browsing);
    tvc->view()->setGeometry(browsing.rect());
    browsing.show();
    tvc->view()->show();
    control.setSegmentCount(2);
    const TestLibrary lib = makeLibrary(8, 6, 8);
    tvc->setLibrary(lib.library);
    tvc->reload();

    const auto space = [](QWidget *to) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        key.setAccepted(false);
        QCoreApplication::sendEvent(to, &key);
        return key.isAccepted();
    };
    for (const int form : { 0, 1 }) {
        SCOPED_TRACE(form == 0 ? "plain list" : "large rows");
        chooseForm(form);
        QTableView *table = form == 0 ? tvc->tracksTableView() : tvc->XPod_TableView();
        selectRow(table, 2);
        table->setFocus();
        handlers.buffer.clear();
        handlers.calls.clear();
        EXPECT_TRUE(space(table));
        EXPECT_EQ(handlers.calls, QStringList { "playPause" });
        ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);

        handlers.buffer = QStringLiteral("mil");
        handlers.calls.clear();
        EXPECT_TRUE(space(table));
        EXPECT_EQ(handlers.calls, QStringList { "type [ ]" });
    }
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(TracksView, ATrackOfAnAlbumTitleAnotherArtistAlsoUsesPlaysOnItsOwn)
{
    // The stray items share the title "Album 0" with the first library album but stand in no
    // album of the library: they must not continue into that other artist's album.
    const TestLibrary lib = makeLibrary(2, 6, 2, 3);
    tvc->setLibrary(lib.library);
    tvc->reload();
    const int row = rowOf(*tvc, *lib.strays.at(1));
    ASSERT_GE(row, 0);
    selectRow(tvc->tracksTableView(), row);
    tvc->doubleClick_playTrack();
    ASSERT_EQ(played.size(), 1);
    const auto album = played.first()->album();
    ASSERT_TRUE(album);
    EXPECT_FALSE(lib.albums.contains(album));
    ASSERT_EQ(album->tracks().size(), 1);
    EXPECT_TRUE(album->tracks().first()->itTrack()->isEqual(*lib.strays.at(1)));
}

TEST_F(TracksView, TheCoverSquareFollowsTheSelection)
{
    // Album 0 has a cover, album 1 none.
    const TestLibrary lib = makeLibrary(2, 6, 1);
    tvc->setLibrary(lib.library);
    tvc->reload();
    auto *square = tvc->albumArt_PictureInPictureView();
    EXPECT_FALSE(square->isVisible());

    const int withCover = rowOf(*tvc, *lib.albums.at(0)->tracks().at(2)->itTrack());
    selectRow(tvc->tracksTableView(), withCover);
    EXPECT_TRUE(square->isVisible());
    EXPECT_EQ(square->album(), lib.albums.at(0));
    EXPECT_TRUE(tvc->blackBg_albumArtL()->isVisible());
    if (square->albumYearLabel()) {
        EXPECT_FALSE(square->albumYearLabel()->isVisible());
    }

    const int withoutCover = rowOf(*tvc, *lib.albums.at(1)->tracks().at(0)->itTrack());
    selectRow(tvc->tracksTableView(), withoutCover);
    EXPECT_TRUE(square->isVisible());
    EXPECT_EQ(square->album(), lib.albums.at(1));
    EXPECT_FALSE(tvc->blackBg_albumArtL()->isVisible());

    // Its cover arrives: the backing square comes.
    QImage cover(50, 50, QImage::Format_RGB32);
    cover.fill(Qt::red);
    lib.albums.at(1)->dataImage()->setImage(cover);
    lib.albums.at(1)->markImageVersionChanged();
    platform::NotificationCenter::defaultCenter().post(
        LCNewImageForArtistNotificationName, nullptr,
        { { LCNewImageAlbum, QVariant::fromValue(lib.albums.at(1)) } });
    EXPECT_TRUE(tvc->blackBg_albumArtL()->isVisible());

    tvc->tracksTableView()->clearSelection();
    EXPECT_FALSE(square->isVisible());
    EXPECT_FALSE(tvc->blackBg_albumArtL()->isVisible());
}

TEST_F(TracksView, LargeRowsDrawTheirAlbumsCoverAndARowDrawsAgainWhenItsCoverArrives)
{
    control.setSegmentCount(2);
    const TestLibrary lib = makeLibrary(4, 6, 3);
    tvc->setLibrary(lib.library);
    tvc->reload();
    chooseForm(1);
    QTableView *large = tvc->XPod_TableView();
    const auto coverPixel = [&](int row) {
        large->scrollTo(large->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        const QRect r = large->visualRect(large->model()->index(row, 0));
        const QImage shot = large->viewport()->grab().toImage();
        return shot.pixelColor(r.x() + 42, r.y() + 42).rgb();
    };
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        const int row = rowOf(*tvc, *lib.albums.at(a)->tracks().at(1)->itTrack());
        EXPECT_EQ(coverPixel(row), coverColor(a).rgb());
    }
    const auto artless = lib.albums.at(3);
    const int row = rowOf(*tvc, *artless->tracks().at(4)->itTrack());
    EXPECT_NE(coverPixel(row), coverColor(3).rgb());
    QImage cover(200, 200, QImage::Format_RGB32);
    cover.fill(coverColor(3));
    artless->dataImage()->setImage(cover);
    artless->markImageVersionChanged();
    platform::NotificationCenter::defaultCenter().post(
        LCNewImageForArtistNotificationName, nullptr,
        { { LCNewImageAlbum, QVariant::fromValue(artless) } });
    EXPECT_EQ(coverPixel(row), coverColor(3).rgb());
    // Covers are kept one per album, at row size.
    EXPECT_LE(LCXPodTrackItemCell::cachedCoverCount(), 4);
}

TEST_F(TracksView, AThemeChangeRebuildsTheRowAttributesWithAnEmptyCoverCache)
{
    tvc->setLibrary(makeLibrary(2, 6, 2).library);
    tvc->reload();
    chooseForm(1);
    (void)tvc->XPod_TableView()->viewport()->grab();
    EXPECT_GT(LCXPodTrackItemCell::cachedCoverCount(), 0);
    const QColor whiteText = LCXPodTrackItemCell::attributes().title.color;
    EXPECT_EQ(LCXPodTrackItemCell::attributes().titleHighlighted.color, QColor(Qt::white));
    EXPECT_EQ(LCXPodTrackItemCell::attributes().title.font,
              HVFont::makeFont(QStringLiteral("HelveticaNeue"), 14).value_or(QFont()));

    TBThemeFile::setAppearanceIsDarkProvider([] { return true; });
    TBThemeFile::setThemePref(TBNEXTBlackTheme2);
    EXPECT_EQ(LCXPodTrackItemCell::cachedCoverCount(), 0);
    EXPECT_NE(LCXPodTrackItemCell::attributes().title.color, whiteText);
    EXPECT_EQ(LCXPodTrackItemCell::attributes().title.color,
              TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")));
    EXPECT_EQ(LCXPodTrackItemCell::attributes().subtitle.color,
              TBThemeFile::colorNamed(QStringLiteral("WINDOW_SUBTEXT_TEXTCOLOR")));
}

TEST_F(TracksView, PagingSnapsThePlainListAfterAGestureWithScrollingBlockedMeanwhile)
{
    tvc->setLibrary(makeLibrary(40, 10, 0).library);
    tvc->reload();
    EXPECT_FALSE(tvc->scrollPaging_enabled());
    // The preferences window's check box: stored, then announced.
    settings.defaults().setBool(true, LCScrollPagingEnabled);
    platform::NotificationCenter::defaultCenter().post(LCScrollPagingChanged_NotificationName);
    ASSERT_TRUE(tvc->scrollPaging_enabled());

    QScrollBar *bar = tvc->tracksTableView()->verticalScrollBar();
    const int H = tvc->tracksTableView()->viewport()->height();
    // The table lays itself out on the next pass of the event loop.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 3 * H; }, 2000));
    const int y = int(0.2 * H);
    bar->setValue(y);
    tvc->scrollViewDidEndLiveScroll();
    EXPECT_TRUE(tvc->pagingAnimationRunning());
    EXPECT_FALSE(tvc->sv()->scrollEnabled());
    EXPECT_EQ(tvc->scrollView_paging_lastScrollY(), H);
    ASSERT_TRUE(waitUntil([&] { return !tvc->pagingAnimationRunning(); }, 3000));
    EXPECT_EQ(bar->value(), H);
    EXPECT_TRUE(tvc->sv()->scrollEnabled());

    // A small move back up returns to the page.
    bar->setValue(H - int(0.1 * H));
    tvc->scrollViewDidEndLiveScroll();
    ASSERT_TRUE(waitUntil([&] { return !tvc->pagingAnimationRunning(); }, 3000));
    EXPECT_EQ(bar->value(), H);

    // Paging off: the list stays where the gesture left it.
    settings.defaults().setBool(false, LCScrollPagingEnabled);
    platform::NotificationCenter::defaultCenter().post(LCScrollPagingChanged_NotificationName);
    bar->setValue(H + 100);
    tvc->scrollViewDidEndLiveScroll();
    EXPECT_FALSE(tvc->pagingAnimationRunning());
    EXPECT_EQ(bar->value(), H + 100);
}

TEST_F(TracksView, TheLargeRowsOnScreenAreTheAlbumQueuesFirstWork)
{
    control.setSegmentCount(2);
    // One track an album, none with a cover yet: every row is an album of its own to load.
    const TestLibrary lib = makeLibrary(80, 1, 0);
    LCiTunesAlbumList reported;
    int reports = 0;
    QObject context;
    platform::NotificationCenter::defaultCenter().addObserver(
        LCAlbumsOnScreenChangedNotificationName, nullptr, &context,
        [&](const platform::Notification &n) {
            reported = LCAlbumsOnScreen(n.userInfo);
            ++reports;
        });
    tvc->setLibrary(lib.library);
    tvc->reload();
    chooseForm(1);
    // In Tracks mode the album queue runs.
    const auto queue = lib.library->albumsTab_albumImages_loadOperationQueue();
    ASSERT_TRUE(queue);
    EXPECT_FALSE(queue->isSuspended());

    QTableView *large = tvc->XPod_TableView();
    const auto albumOfRow = [&](int row) { return tvc->coverAlbumForItem(tvc->trackAtRow(row)); };
    ASSERT_TRUE(waitUntil([&] { return reported.contains(albumOfRow(0)); }, 2000));
    const int visibleRows = large->viewport()->height() / 84;
    ASSERT_GE(visibleRows, 5);
    EXPECT_TRUE(reported.contains(albumOfRow(visibleRows - 1)));
    // The screen below is next; rows further on are not.
    EXPECT_TRUE(reported.contains(albumOfRow(visibleRows + 2)));
    EXPECT_FALSE(reported.contains(albumOfRow(3 * visibleRows + 2)));

    // Scrolled on: the new rows are reported, the rows left behind are not.
    large->scrollTo(large->model()->index(40, 0), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(waitUntil([&] { return reported.contains(albumOfRow(40)); }, 2000));
    EXPECT_FALSE(reported.contains(albumOfRow(0)));

    // Drawing alone asks for nothing: a repaint of the same rows reports nothing new.
    const int before = reports;
    large->viewport()->repaint();
    spin(50);
    EXPECT_EQ(reports, before);
}

TEST_F(TracksView, AnArtlessAlbumOfItsOwnIsRememberedUntilItsArtworkChanges)
{
    // The stray items stand in no album of the library: their cover loads on its own, and
    // with no MPD to ask, there is none.
    const TestLibrary lib = makeLibrary(1, 6, 1, 2);
    tvc->setLibrary(lib.library);
    tvc->reload();
    const int row = rowOf(*tvc, *lib.strays.at(0));
    ASSERT_GE(row, 0);
    const auto album = tvc->coverAlbumForItem(lib.strays.at(0));
    ASSERT_FALSE(lib.albums.contains(album));
    EXPECT_FALSE(tvc->knownArtless(*album));
    selectRow(tvc->tracksTableView(), row);
    EXPECT_EQ(tvc->albumArt_PictureInPictureView()->album(), album);
    ASSERT_TRUE(waitUntil([&] { return tvc->knownArtless(*album); }, 20000));
    // The other stray shares its platform album, and so its cover and what is known of it.
    EXPECT_EQ(tvc->coverAlbumForItem(lib.strays.at(1)), album);
    EXPECT_FALSE(tvc->blackBg_albumArtL()->isVisible());
    album->markImageVersionChanged();
    EXPECT_FALSE(tvc->knownArtless(*album));
}
