#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCBackButton.h"
#include "controls/LCButton.h"
#include "controls/LCMonochromeSlider.h"
#include "panes/HVWindowViewController.h"
#include "panes/LCSelectedWindowViewController.h"
#include "panes/TBSheetWindow.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "views/LCView.h"
#include "window/LCToolbarView.h"
#include "window/QVToolbarViewController.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/tests/TestItems.h"

#include <hollin/PFBackgroundColorView.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

LCAppDelegate::Options windowOfHeight(int height)
{
    LCAppDelegate::Options options;
    options.windowSize = QSize(849, height);
    return options;
}

LCSelectedWindowViewController *makePane(LCAppDelegate *app)
{
    auto *pane = new LCSelectedWindowViewController(app);
    pane->setAppDelegate(app);
    pane->setParentMainWindow(app->mainWindow());
    return pane;
}

// The pane's frame in the main window's own coordinates (y down).
QRect frameInWindow(const LCSelectedWindowViewController *pane, const LCMainWindow *window)
{
    const TBSheetWindow *sheet = pane->window();
    return QRect(sheet->mapTo(window, QPoint(0, 0)), sheet->size());
}

void pressKey(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// A live app whose main window shows, so visibility reads as the user sees it.
struct ShownApp {
    explicit ShownApp(int height = 800)
        : app(windowOfHeight(height))
    {
        app->awakeFromNib();
        app->mainWindow()->show();
    }
    ScopedSettings settings;
    TestDelegate app;
};

bool toolbarInPaneMode(LCAppDelegate *app)
{
    return app->viewModeTabs()->isHidden() && !app->selectedWindowPane__auxControls()->isHidden()
        && app->recordSizingSlider()->isHidden() && app->toolbarVC()->selected__onAuxilary();
}

bool toolbarInBrowsingMode(LCAppDelegate *app)
{
    return !app->viewModeTabs()->isHidden() && app->selectedWindowPane__auxControls()->isHidden()
        && !app->toolbarVC()->selected__onAuxilary();
}

} // namespace

TEST(ItemPaneGeometry, FramesInScreenCoordinates)
{
    // A pane over an 800-point window is 747 tall, with the window's origin and width.
    EXPECT_EQ(LCSelectedWindowViewController::paneFrame(QRectF(100, 40, 849, 800)),
              QRectF(100, 40, 849, 747));

    const QRectF screen(0, 0, 1440, 900);
    const QRectF parent(100, 40, 849, 800);
    struct Case {
        bool fullScreen;
        QRectF custom;
        QRectF expected;
    };
    const Case cases[] = {
        { false, {}, parent },
        { false, QRectF(10, 10, 500, 500), parent },
        // Full screen: the main screen, or the custom area, less the 22-point menu bar.
        { true, {}, QRectF(0, 0, 1440, 878) },
        { true, QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1058) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(HVWindowViewController::baseFrame(c.fullScreen, c.custom, screen, parent),
                  c.expected)
            << c.fullScreen << " " << c.custom.width();
}

TEST(ItemPaneGeometry, SquareTopAndRoundBottomCorners)
{
    const QPainterPath shape = TBSheetWindow::shapeForSize(QSizeF(400, 300));
    // Top corners are square (Qt's y 0 is the top edge).
    EXPECT_TRUE(shape.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(shape.contains(QPointF(399.5, 0.5)));
    // The bottom corners are cut by a radius of 10, and nothing more is cut.
    EXPECT_FALSE(shape.contains(QPointF(1, 299)));
    EXPECT_FALSE(shape.contains(QPointF(399, 299)));
    EXPECT_TRUE(shape.contains(QPointF(10, 299)));
    EXPECT_TRUE(shape.contains(QPointF(1, 290)));
    EXPECT_TRUE(shape.contains(QPointF(200, 150)));

    // The window clips itself (and everything in it) to that shape.
    TBSheetWindow sheet(QRectF(0, 0, 400, 300));
    const QRegion mask = sheet.mask();
    EXPECT_TRUE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(399, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 280)));
    EXPECT_FALSE(mask.contains(QPoint(0, 299)));
    EXPECT_FALSE(mask.contains(QPoint(399, 299)));
    EXPECT_FALSE(sheet.canBecomeKeyWindow());
    EXPECT_FALSE(sheet.canBecomeMainWindow());
    EXPECT_EQ(sheet.focusPolicy(), Qt::NoFocus);
    // No shadow: a plain child widget with no graphics effect.
    EXPECT_EQ(sheet.graphicsEffect(), nullptr);
}

TEST(ItemPanes, PaneCoversTheWindowBelowItsTopStripAndKeepsItsSize)
{
    // The window's frame as panes see it is its content view, below the 28-point title bar
    // we draw: 800 points tall here.
    ShownApp shown(800 + LCMainWindow::kTitlebarHeight);
    LCAppDelegate *app = shown.app.delegate.get();
    LCMainWindow *window = app->mainWindow();
    ASSERT_EQ(window->contentView()->height(), 800);
    LCSelectedWindowViewController *pane = makePane(app);
    EXPECT_EQ(pane->window(), nullptr);
    pane->show();
    ASSERT_NE(pane->window(), nullptr);
    EXPECT_TRUE(pane->shown());
    EXPECT_FALSE(pane->resizingWindow());
    EXPECT_EQ(pane->window()->collectionItem_controller(), pane);
    EXPECT_EQ(frameInWindow(pane, window), QRect(0, 28 + 53, 849, 747));
    // It starts where the toolbar ends and reaches the window's bottom edge.
    const QRect toolbar(app->toolbarVC()->view()->mapTo(window, QPoint(0, 0)),
                        app->toolbarVC()->view()->size());
    EXPECT_EQ(frameInWindow(pane, window).top(), toolbar.bottom() + 1);
    EXPECT_EQ(frameInWindow(pane, window).bottom(), window->height() - 1);
    EXPECT_EQ(pane->contentView()->size(), QSize(849, 747));
    // The key view: a zero-size LCView in the content view.
    ASSERT_NE(pane->keyView(), nullptr);
    EXPECT_EQ(pane->keyView()->parentWidget(), pane->contentView());
    EXPECT_EQ(pane->keyView()->size(), QSize(0, 0));

    // Above the records view, below the toolbar and the item-pane bar.
    QWidget *content = window->contentView();
    const QObjectList stack = content->children();
    const auto level = [&](QObject *o) { return stack.indexOf(o); };
    EXPECT_GT(level(pane->window()), level(app->recordsViewController()->view()));
    EXPECT_LT(level(pane->window()), level(app->toolbarVC()->view()));
    EXPECT_LT(level(pane->window()), level(app->selectedWindowPane__auxControls()));

    // The main window resized: the pane keeps its size.
    window->resize(1000, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->window()->size(), QSize(849, 747));
    window->resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->window()->size(), QSize(849, 747));
    // Shown again, it covers the new window.
    pane->show();
    EXPECT_EQ(frameInWindow(pane, window), QRect(0, 28 + 53, 600, 419));

    // Full-screen mode changes nothing for a pane: still the window less its top 53 points.
    pane->setFullScreenMode(true);
    pane->setCustomScreenSize(QRectF(0, 0, 3000, 2000));
    pane->show();
    EXPECT_EQ(frameInWindow(pane, window), QRect(0, 28 + 53, 600, 419));
}

TEST(ItemPanes, StackingBackButtonAndEscapeCloseTheFrontPane)
{
    ShownApp shown;
    LCAppDelegate *app = shown.app.delegate.get();
    const bool albumsMode
        = app->recordsViewController()->recordsViewMode() == LCRecordsViewController::Albums;
    ASSERT_TRUE(toolbarInBrowsingMode(app));

    LCSelectedWindowViewController *first = makePane(app);
    first->show();
    EXPECT_TRUE(toolbarInPaneMode(app));
    EXPECT_FALSE(first->hasOther_navWindows__forBackButtonVisible());
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), first);

    LCSelectedWindowViewController *second = makePane(app);
    second->setNav_prevSelectedViewC(first);
    second->show();
    EXPECT_TRUE(first->hasOther_navWindows__forBackButtonVisible());
    EXPECT_TRUE(second->hasOther_navWindows__forBackButtonVisible());
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), second);
    EXPECT_EQ(second->nav_prevSelectedViewC(), first);

    // The back button closes the front pane; with another one open the toolbar stays.
    app->backButton()->click();
    EXPECT_FALSE(second->shown());
    EXPECT_TRUE(first->shown());
    EXPECT_TRUE(toolbarInPaneMode(app));
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), first);
    EXPECT_FALSE(first->hasOther_navWindows__forBackButtonVisible());

    // Escape in the main window's content closes the last one: the tabs come back, and the
    // current mode's controls.
    pressKey(app->recordsViewController()->view(), Qt::Key_Escape);
    EXPECT_FALSE(first->shown());
    EXPECT_TRUE(toolbarInBrowsingMode(app));
    EXPECT_EQ(app->recordSizingSlider()->isHidden(), !albumsMode);
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), nullptr);
    // Nothing left: Escape does nothing.
    pressKey(app->recordsViewController()->view(), Qt::Key_Escape);
    EXPECT_TRUE(toolbarInBrowsingMode(app));

    // A closed pane shows again in the same window.
    QPointer<TBSheetWindow> sheet = first->window();
    first->show();
    EXPECT_EQ(first->window(), sheet.data());
    EXPECT_TRUE(first->shown());
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), first);
    // Closing a pane that is not shown changes nothing while another pane is open.
    second->close();
    EXPECT_TRUE(first->shown());
    EXPECT_TRUE(toolbarInPaneMode(app));

    // Destroying a controller drops its window, and the toolbar leaves pane mode with it.
    delete first;
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(toolbarInBrowsingMode(app));
    // With no pane open, closing one that is not shown restores the toolbar (again).
    app->viewModeTabs()->hide();
    second->close();
    EXPECT_TRUE(toolbarInBrowsingMode(app));
}

// Going back with a click on the Back button leaves Escape working: the next Escape, sent where
// the window's keys go, closes the pane that going back uncovered. Both with the keys in the
// browsing view and with them in the front pane (its track list after a click).
TEST(ItemPanes, EscapeClosesThePaneThatTheBackButtonUncovered)
{
    for (const bool focusInFrontPane : { false, true }) {
        SCOPED_TRACE(focusInFrontPane ? "keys in the front pane" : "keys in the browsing view");
        ShownApp shown;
        LCAppDelegate *app = shown.app.delegate.get();
        app->recordsViewController()->focus();
        LCSelectedWindowViewController *first = makePane(app);
        first->show();
        LCSelectedWindowViewController *second = makePane(app);
        second->setNav_prevSelectedViewC(first);
        second->show();
        if (focusInFrontPane) {
            ASSERT_NE(second->keyView(), nullptr);
            second->keyView()->setFocus();
        }
        // A real click, which moves the focus the way the button's policy says.
        QWidget *back = app->backButton();
        ASSERT_TRUE(back->isVisible());
        const QPointF centre = QRectF(back->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, back->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, back->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(back, &press);
        QApplication::sendEvent(back, &release);
        ASSERT_FALSE(second->shown());
        ASSERT_TRUE(first->shown());

        QWidget *keys = app->mainWindow()->focusWidget();
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(keys->isVisible());
        pressKey(keys, Qt::Key_Escape);
        EXPECT_FALSE(first->shown());
        EXPECT_TRUE(toolbarInBrowsingMode(app));
    }
}

TEST(ItemPanes, KeysInsideAPaneActAsInTheMainWindow)
{
    ShownApp shown;
    LCAppDelegate *app = shown.app.delegate.get();
    LCSelectedWindowViewController *pane = makePane(app);
    pane->show();
    // A view in the pane that has the focus but does not want Escape (as a list would).
    auto *inPane = new QWidget(pane->contentView());
    inPane->setFocusPolicy(Qt::StrongFocus);
    inPane->show();
    pressKey(inPane, Qt::Key_Escape);
    EXPECT_FALSE(pane->shown());
    EXPECT_TRUE(toolbarInBrowsingMode(app));
}

TEST(ItemPanes, AResizeWhileAPaneIsOpenDoesNotBringTheSliderBackOverItsBar)
{
    ShownApp shown;
    LCAppDelegate *app = shown.app.delegate.get();
    // Albums mode shows the record-sizing slider while browsing.
    app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Albums);
    app->recordsViewController()->changeView(app->viewModeTabs());
    ASSERT_FALSE(app->recordSizingSlider()->isHidden());
    LCSelectedWindowViewController *pane = makePane(app);
    pane->show();
    ASSERT_TRUE(app->recordSizingSlider()->isHidden());
    app->mainWindow()->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->recordSizingSlider()->isHidden());
    pane->close();
    EXPECT_FALSE(app->recordSizingSlider()->isHidden());
}

namespace {

// A pane standing in for the record and artist panes: it notes what the application
// controller asks of it.
class NotingPane final : public LCSelectedWindowViewController {
public:
    explicit NotingPane(QString what)
        : what(std::move(what))
    {
    }
    void _updateForNowPlayingTrackAndScrollTrackList(bool scroll) override { scrolls << scroll; }
    QString what;
    QWidget *tappedCell = nullptr;
    QList<bool> scrolls;
};

// Two artists' albums in memory.
struct SmallLibrary {
    SmallLibrary()
    {
        testitems::Factory items;
        ITLibMediaItemList tracks = items.album(QStringLiteral("Ann"), QStringLiteral("First"), 3);
        tracks.append(items.album(QStringLiteral("Ann"), QStringLiteral("Second"), 3));
        library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        library->setTracks(tracks);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
        ann = library->artists().value(0);
        for (const auto &album : ann->albums())
            (album->title() == u"First" ? first : second) = album;
    }
    std::shared_ptr<LCiTunesPlaylist> library;
    std::shared_ptr<LCiTunesArtist> ann;
    std::shared_ptr<LCiTunesAlbum> first, second;
};

NotingPane *noting(LCSelectedWindowViewController *pane)
{
    return dynamic_cast<NotingPane *>(pane);
}

struct RoutingApp : ShownApp {
    RoutingApp()
    {
        LCAppDelegate *a = app.delegate.get();
        a->setRecordPaneFactory([](const std::shared_ptr<LCiTunesAlbum> &album) {
            return new NotingPane(u"record " + album->title());
        });
        a->setArtistPaneFactory([](const std::shared_ptr<LCiTunesArtist> &artist, QWidget *cell) {
            auto *pane = new NotingPane(u"artist " + artist->name());
            pane->tappedCell = cell;
            return pane;
        });
        a->nowPlaying().setLibrary(lib.library);
    }
    LCAppDelegate *operator->() const { return app.delegate.get(); }
    SmallLibrary lib;
};

} // namespace

TEST(ItemPaneRouting, SelectingAlbumsAndArtistsOpensTheirPanes)
{
    RoutingApp app;
    // An album opens its record pane.
    app->updateSelection(app.lib.first, QRectF(), nullptr);
    NotingPane *record = noting(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->what, QStringLiteral("record First"));
    EXPECT_TRUE(record->shown());
    EXPECT_TRUE(app->selectedShown());
    EXPECT_EQ(app->selectedAlbum(), app.lib.first);
    EXPECT_FALSE(app->selectingAlbum());
    EXPECT_FALSE(app->popoverNowPlaying());
    EXPECT_TRUE(toolbarInPaneMode(app.app.delegate.get()));

    // An artist: the record pane closes first; the artist pane gets the tapped cell.
    QPointer<NotingPane> oldRecord = record;
    QWidget cell;
    app->selectedArtist(app.lib.ann, QRectF(), &cell);
    NotingPane *artist = noting(app->artistAlbumsViewController());
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->what, QStringLiteral("artist Ann"));
    EXPECT_EQ(artist->tappedCell, &cell);
    EXPECT_TRUE(artist->shown());
    EXPECT_EQ(app->recordAlbumViewController(), nullptr);
    EXPECT_TRUE(oldRecord.isNull() || !oldRecord->shown());

    // An album chosen in the artist pane opens over it; going back with the artist pane as
    // sender shows the artist pane again.
    app->selectRecordAlbum(app.lib.second, artist);
    record = noting(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    record->setNav_prevSelectedViewC(artist);
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), record);
    artist->close(); // as if it had been hidden while the record was up
    app->closeRecord(artist);
    EXPECT_EQ(app->recordAlbumViewController(), nullptr);
    EXPECT_TRUE(artist->shown());
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), artist);
    EXPECT_TRUE(toolbarInPaneMode(app.app.delegate.get()));
    // Back: the artist pane goes, and pane mode with it.
    app->tappedBack__closeFrontSelectedItemWindPane();
    EXPECT_FALSE(app->selectedShown());
    EXPECT_TRUE(toolbarInBrowsingMode(app.app.delegate.get()));

    // An album without an artist only closes what is open.
    app->updateSelection(app.lib.first, QRectF(), nullptr);
    ASSERT_TRUE(app->selectedShown());
    const auto orphan = std::make_shared<LCiTunesAlbum>();
    orphan->setTitle(QStringLiteral("Orphan"));
    app->updateSelection(orphan, QRectF(), nullptr);
    EXPECT_FALSE(app->selectedShown());
    EXPECT_EQ(app->recordAlbumViewController(), nullptr);
    EXPECT_TRUE(toolbarInBrowsingMode(app.app.delegate.get()));
    // Neither album nor artist: ignored (after closing).
    app->updateSelection(LCAppDelegate::SelectedItem {}, QRectF(), nullptr);
    EXPECT_FALSE(app->selectedShown());
}

TEST(ItemPaneRouting, TheNowPlayingRecordOpensFollowsAndIsMarked)
{
    RoutingApp app;
    // Nothing plays: nothing to show.
    app->showNowPlaying();
    EXPECT_EQ(app->recordAlbumViewController(), nullptr);

    const auto firstTrack = app.lib.first->tracks().value(1);
    app->_updateNowPlayingTrack(firstTrack);
    app->showNowPlaying();
    NotingPane *record = noting(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->what, QStringLiteral("record First"));
    EXPECT_TRUE(app->popoverNowPlaying());
    EXPECT_EQ(app->nowPlaying_dialog(), record);
    EXPECT_EQ(app->nowPlayingAlbum(), app.lib.first);
    // Shown again, not made again.
    record->close();
    app->showNowPlaying();
    EXPECT_EQ(app->recordAlbumViewController(), record);
    EXPECT_TRUE(record->shown());

    // The music moves on into the next album: the pane follows, and the new pane is told.
    const auto secondTrack = app.lib.second->tracks().value(0);
    app->_updateNowPlayingTrack(secondTrack);
    NotingPane *next = noting(app->recordAlbumViewController());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, record);
    EXPECT_EQ(next->what, QStringLiteral("record Second"));
    EXPECT_TRUE(next->shown());
    EXPECT_EQ(next->scrolls, QList<bool> { true });
    EXPECT_TRUE(toolbarInPaneMode(app.app.delegate.get()));
}

TEST(ItemPaneRouting, BecomingActiveWhilePlayingOpensTheNowPlayingRecordExceptInTracksMode)
{
    for (const bool tracksMode : { false, true }) {
        SCOPED_TRACE(tracksMode);
        RoutingApp app;
        if (tracksMode) {
            app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Tracks);
            app->recordsViewController()->changeView(app->viewModeTabs());
        }
        const auto track = app.lib.second->tracks().value(2);
        // The player reports it plays a track of the library.
        app->iTunesPlayerSync(QVariantMap {
            { quiven::kPlayerStateKey, quiven::kStatePlaying },
            { quiven::kPersistentIDKey, quint64(track->itTrack()->persistentID()) } });
        ASSERT_EQ(app->playingState(), 1);
        ASSERT_EQ(app->nowPlayingTrack(), track);
        // An artist pane is open.
        app->selectedArtist(app.lib.ann, QRectF(), nullptr);
        ASSERT_TRUE(app->selectedShown());

        app->applicationWillBecomeActive();
        NotingPane *record = noting(app->recordAlbumViewController());
        if (tracksMode) {
            EXPECT_EQ(record, nullptr);
            EXPECT_TRUE(app->artistAlbumsViewController()->shown());
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->what, QStringLiteral("record Second"));
            EXPECT_EQ(app->nowPlaying_dialog(), record);
            EXPECT_EQ(app->artistAlbumsViewController(), nullptr);
            // Once more: the record is up already; its list is marked without scrolling.
            app->applicationWillBecomeActive();
            EXPECT_EQ(app->recordAlbumViewController(), record);
            EXPECT_EQ(record->scrolls.value(record->scrolls.size() - 1), false);
        }
    }
}

TEST(ItemPaneRouting, PlayPauseButtonShowsPauseOnlyWhilePlaying)
{
    RoutingApp app;
    const QImage pause = app->toolbarImage_named(QStringLiteral("pauseButton"));
    const QImage play = app->toolbarImage_named(QStringLiteral("playButton"));
    ASSERT_NE(pause, play);
    const auto button = [&] { return app->playPauseButton()->image(); };
    EXPECT_EQ(button(), play);
    // The album's last track, so that its stop does not start another.
    const auto track = app.lib.first->tracks().value(2);
    const QVariantMap playing { { quiven::kPlayerStateKey, quiven::kStatePlaying },
                                { quiven::kPersistentIDKey,
                                  quint64(track->itTrack()->persistentID()) } };
    app->iTunesPlayerSync(playing);
    EXPECT_EQ(button(), pause);
    app->iTunesPlayerSync(QVariantMap { { quiven::kPlayerStateKey, quiven::kStatePaused } });
    EXPECT_EQ(button(), play);
    app->iTunesPlayerSync(playing);
    EXPECT_EQ(button(), pause);
    // Stopped (no play request pending): the play image again.
    app->iTunesPlayerSync(QVariantMap { { quiven::kPlayerStateKey, quiven::kStateStopped } });
    EXPECT_EQ(app->playingState(), 0);
    EXPECT_EQ(button(), play);
}

TEST(ItemPaneRouting, TheRecordsGridOpensTheSelectedAlbumThroughTheApplicationController)
{
    RoutingApp app;
    LCRecordsViewController *records = app->recordsViewController();
    app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Albums);
    records->changeView(app->viewModeTabs());
    records->setupFromMusicLibrary(app.lib.library);
    ASSERT_NE(records->recordsImageBrowserView(), nullptr);
    ASSERT_EQ(records->sortedRecordsContent().size(), 2);
    const auto album = records->sortedRecordsContent().at(1);
    records->recordsImageBrowserView()->selectItemAtIndex(1);
    records->popupSelected();
    NotingPane *record = noting(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->what, u"record " + album->title());
    EXPECT_TRUE(record->shown());
    EXPECT_EQ(app->selectedAlbum(), album);
}
