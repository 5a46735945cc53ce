#include "AppTestSupport.h"

#include "art/TextCover.h"
#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCQuivenScroller.h"
#include "records/LCRecordsImageBrowserCell.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "views/LCView.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

QColor colourOf(int i)
{
    return QColor::fromHsv((i * 37) % 360, 200, 90 + (i * 53) % 150);
}

std::shared_ptr<PFDataImage> solidImage(const QColor &colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    auto dataImage = std::make_shared<PFDataImage>();
    dataImage->setImage(image);
    return dataImage;
}

// Albums of five artists, each with a cover of its own colour, except those listed.
std::shared_ptr<LCiTunesPlaylist> makeLibrary(int albums, const QList<int> &withoutCover = {})
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    LCiTunesArtistList artists;
    for (int i = 0; i < 5; ++i) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(QStringLiteral("Artist %1").arg(i));
        artists.append(artist);
    }
    LCiTunesAlbumList list;
    for (int i = 0; i < albums; ++i) {
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(QStringLiteral("Album %1").arg(i));
        album->setArtist(artists.at(i % 5));
        album->setDataImage(withoutCover.contains(i) ? std::make_shared<PFDataImage>()
                                                     : solidImage(colourOf(i)));
        list.append(album);
    }
    library->setArtists(artists);
    library->setAlbums(list);
    return library;
}

void click(QWidget *widget, const QPointF &pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The records view controller in a window whose grid leaves 1,000 points to its cells
// (1,055 less the scroller's 55), with the record-sizing slider and pane hooks that record
// what they are asked.
class RecordsGrid : public ::testing::Test {
protected:
    static constexpr int kWidth = 1055;
    static constexpr int kHeight = 700;

    void SetUp() override
    {
        LCPreferencesController::registerDefaults();
        window.resize(kWidth, kHeight);
        rvc.load(QRect(0, 0, kWidth, kHeight));
        tabs.setSegmentCount(4);
        rvc.setViewSegmentedControl(&tabs);
        rvc.setRecordSizingSlider(&slider);
        rvc.view()->setParent(&window);
        LCRecordsViewController::ItemPaneHooks hooks;
        hooks.updateSelection = [this](const std::shared_ptr<LCiTunesAlbum> &album,
                                       const QRectF &rect, QWidget *view) {
            opened.append(album);
            openedFrom = rect;
            openedIn = view;
            paneShown = true;
        };
        hooks.selectedShown = [this] { return paneShown; };
        hooks.closeSelected = [this] {
            ++closes;
            paneShown = false;
        };
        rvc.setItemPaneHooks(hooks);
        window.show();
        tabs.setSelectedSegment(LCRecordsViewController::Albums);
        rvc.changeView(&tabs);
        ASSERT_TRUE(waitUntil([&] { return grid()->isVisible(); }, 2000));
    }
    void fill(const std::shared_ptr<LCiTunesPlaylist> &library)
    {
        rvc.setupFromMusicLibrary(library);
        spin(150); // the first scroll after entering Albums mode
    }
    LCRecordsImageBrowserView *grid() const { return rvc.recordsImageBrowserView(); }
    QPointF centreInViewport(int index) const
    {
        return grid()->itemFrameAtIndex(index).center()
            - QPointF(0, grid()->verticalScrollBar()->value());
    }
    QImage screen() const { return grid()->viewport()->grab().toImage(); }
    void key(Qt::Key k)
    {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        rvc.passArrowKeyToRecordsGrid(&event);
    }

    ScopedSettings settings;
    QWidget window;
    HVSegmentedControl tabs;
    QSlider slider { Qt::Horizontal };
    LCRecordsViewController rvc;

    LCiTunesAlbumList opened;
    QRectF openedFrom;
    QWidget *openedIn = nullptr;
    bool paneShown = false;
    int closes = 0;
};

} // namespace

TEST(RecordsGridSizing, SpacingSharesTheLeftoverWidth)
{
    struct Case {
        double width, side;
        bool legacy;
        double h, v;
    };
    const Case cases[] = {
        { 1000, 120, false, 4, 3 }, // rem 40 over 9 gaps; 4 × 0.738 = 2.952
        { 1000, 120, true, 2, 1 }, // 985: rem 25, 8 columns
        { 960, 120, false, 0, 0 }, // an exact division leaves nothing to share
        { 1545, 144, false, 9, 7 }, // rem 105 over 11 gaps; 6.642
        { 1000, 211, false, 31, 23 }, // 4 columns, rem 156 over 5 gaps; 22.878
        { 100, 120, false, 100, 74 }, // no whole column: all 100 points go to the one gap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.width).arg(c.side).toStdString());
        const auto s = LCRecordsViewController::recordSizingFor(c.width, c.side, c.legacy);
        EXPECT_EQ(s.side, c.side);
        EXPECT_EQ(s.horizontalSpacing, c.h);
        EXPECT_EQ(s.verticalSpacing, c.v);
    }
}

TEST(RecordsGridCell, FramesPutTheTextUnderTheImage)
{
    struct Case {
        double side, titleHeight, subtitleHeight, raise;
    };
    // The subtitle rises by R(0.34762 × its height).
    const Case cases[] = { { 120, 15, 15, 5 }, { 200, 15, 23, 8 }, { 90, 14, 1.4, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subtitleHeight);
        const auto defaults = LCRecordsImageBrowserCellFrames::defaults(
            QPointF(10, 20), c.side, c.titleHeight, c.subtitleHeight);
        // The defaults: text lines at the bottom, the image above them after a small gap.
        EXPECT_EQ(defaults.image.y(),
                  20 + c.subtitleHeight + c.titleHeight
                      + LCRecordsImageBrowserCellFrames::kTitleGap);
        EXPECT_EQ(
            defaults.frame.height(),
            LCRecordsImageBrowserCellFrames::cellHeight(c.side, c.titleHeight, c.subtitleHeight));
        LCRecordsImageBrowserCell cell(nullptr);
        cell.setDefaultFrames(defaults);
        EXPECT_EQ(cell.titleFrame(),
                  QRectF(10, defaults.image.y() - c.titleHeight, c.side, c.titleHeight));
        EXPECT_EQ(cell.subtitleFrame(), QRectF(10, 20 + c.raise, c.side, c.subtitleHeight));
        EXPECT_EQ(cell.selectionFrame(), QRectF(10, 20, c.side, defaults.selection.height() - 31));
        EXPECT_EQ(cell.imageFrame(), defaults.image);
    }
}

TEST(RecordsGridCell, NoPlaceholderNoSelectionMarkAndAHiddenForeground)
{
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setDataImage(solidImage(Qt::red));
    LCRecordsImageBrowserCell cell(album);
    cell.setDefaultFrames(LCRecordsImageBrowserCellFrames::defaults(QPointF(0, 0), 120, 15, 15));
    using T = LCRecordsImageBrowserCell::LayerType;

    for (const T type : { T::Placeholder, T::Selection }) {
        hollin::Layer *layer = cell.layerForType(type);
        ASSERT_TRUE(layer);
        EXPECT_TRUE(layer->contents().isNull());
        EXPECT_FALSE(layer->backgroundColor().isValid());
        EXPECT_EQ(cell.layerForType(type), layer); // made once
    }
    EXPECT_EQ(cell.layerForType(T::Foreground), nullptr); // never selected: the grid's own
    EXPECT_EQ(cell.layerForType(T::Background), nullptr);

    cell.setSelected(true);
    hollin::Layer *foreground = cell.layerForType(T::Foreground);
    ASSERT_TRUE(foreground);
    EXPECT_TRUE(foreground->isHidden());
    QRectF expected = cell.selectionFrame();
    expected.setHeight(expected.height() - 31);
    EXPECT_EQ(foreground->frame(), expected);
    // Once made it stays, hidden, whether the cell is selected or not.
    cell.setSelected(false);
    foreground->setHidden(false);
    EXPECT_EQ(cell.layerForType(T::Foreground), foreground);
    EXPECT_TRUE(foreground->isHidden());

    hollin::Layer image;
    cell.displayLayer(image);
    EXPECT_EQ(image.contents().pixelColor(3, 3), QColor(Qt::red));
    album->setDataImage(std::make_shared<PFDataImage>());
    cell.displayLayer(image);
    EXPECT_TRUE(image.contents().isNull());
}

TEST_F(RecordsGrid, LaysTheCellsOutWithTheSlidersSpacing)
{
    fill(makeLibrary(40));
    LCRecordsImageBrowserView *g = grid();
    // The slider: 0.09 and a fifth of the content width, starting at 120.
    EXPECT_EQ(slider.minimum(), 95);
    EXPECT_EQ(slider.maximum(), 211);
    EXPECT_EQ(slider.value(), 120);
    EXPECT_EQ(g->cellSize(), QSizeF(120, 120));
    EXPECT_EQ(g->intercellSpacing(), QSizeF(4, 3));
    EXPECT_EQ(g->numberOfColumns(), 8);
    const double h = g->cellHeight();
    EXPECT_EQ(g->itemFrameAtIndex(0), QRectF(4, 3, 120, h));
    EXPECT_EQ(g->itemFrameAtIndex(9), QRectF(128, 3 + h + 3, 120, h));
    // The last column ends with its 4 points of spacing at 996; 4 points are spare.
    EXPECT_EQ(g->itemFrameAtIndex(39).right(), 992);
    EXPECT_EQ(g->documentHeight(), 3 + 5 * (h + 3));
    EXPECT_TRUE(g->itemFrameAtIndex(40).isNull());

    // Moving the slider lays the grid out again: 211 leaves 4 columns and 156 points.
    slider.setValue(211);
    EXPECT_EQ(g->cellSize(), QSizeF(211, 211));
    EXPECT_EQ(g->intercellSpacing(), QSizeF(31, 23));
    EXPECT_EQ(g->numberOfColumns(), 4);
    // A narrower window is laid out as a launch at its width would be, keeping the picked
    // size within the new range (63 ... 140): cells of 140 with the spacing of 645 points.
    rvc.view()->resize(700, kHeight);
    ASSERT_TRUE(waitUntil([&] { return g->cellSize() == QSizeF(140, 140); }, 2000));
    EXPECT_EQ(slider.maximum(), 140);
    EXPECT_EQ(slider.value(), 140);
    const auto sizing = LCRecordsViewController::recordSizingFor(700 - 55, 140, false);
    EXPECT_EQ(g->intercellSpacing(), QSizeF(sizing.horizontalSpacing, sizing.verticalSpacing));
    EXPECT_EQ(g->numberOfColumns(), 4);
}

TEST_F(RecordsGrid, CellsInARectangleAreThoseAWalkOverEveryItemFinds)
{
    fill(makeLibrary(203));
    LCRecordsImageBrowserView *g = grid();
    const QRectF rects[] = {
        { 0, 0, 1000, 700 },    { 0, 150, 1000, 1 }, { 0, -500, 1000, 2100 }, { 500, 1200, 10, 10 },
        { 0, 4000, 1000, 400 }, { 0, 3, 1000, 157 }, { 0, 1e6, 1000, 700 },
    };
    for (const QRectF &rect : rects) {
        QList<int> walked;
        for (int i = 0; i < g->numberOfItems(); ++i)
            if (g->itemFrameAtIndex(i).intersects(rect))
                walked.append(i);
        EXPECT_EQ(g->indexesOfItemsInRect(rect), walked) << rect.y() << " " << rect.height();
    }
    // The point lookup agrees: a cell's centre is that cell, a gap is none.
    EXPECT_EQ(g->indexOfItemAtPoint(g->itemFrameAtIndex(17).center()), 17);
    EXPECT_EQ(g->indexOfItemAtPoint(QPointF(2, 100)), -1);
}

TEST_F(RecordsGrid, OnScreenAlbumsSpanThreeVisibleHeightsInGridOrder)
{
    const auto library = makeLibrary(300);
    fill(library);
    LCRecordsImageBrowserView *g = grid();
    LCiTunesAlbumList reported;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCAlbumsOnScreenChangedNotificationName, nullptr,
        [&](const platform::Notification &n) { reported = LCAlbumsOnScreen(n.userInfo); });

    g->verticalScrollBar()->setValue(2000);
    spin(50);
    const QRectF visible = g->visibleRect();
    ASSERT_EQ(visible.y(), 2000);
    const double h = visible.height();
    const QRectF widened(0, 2000 - h, visible.width(), 3 * h);
    LCiTunesAlbumList expected;
    for (int i = 0; i < rvc.sortedRecordsContent().size(); ++i)
        if (g->itemFrameAtIndex(i).intersects(widened))
            expected.append(rvc.sortedRecordsContent().at(i));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(rvc.onScreenRecordItems(), expected);
    EXPECT_EQ(reported, expected);
    // It reaches a visible height above and below what is shown.
    const int first = int(rvc.sortedRecordsContent().indexOf(expected.first()));
    const int last = int(rvc.sortedRecordsContent().indexOf(expected.last()));
    EXPECT_LT(g->itemFrameAtIndex(first).top(), 2000 - h + g->cellHeight());
    EXPECT_GT(g->itemFrameAtIndex(last).bottom(), 2000 + 2 * h - g->cellHeight());
    // At the top nothing lies above: the list starts with the first album.
    g->verticalScrollBar()->setValue(0);
    spin(50);
    EXPECT_EQ(reported.first(), rvc.sortedRecordsContent().first());
    EXPECT_EQ(rvc.onScreenRecordItems(), reported);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RecordsGrid, DrawsCoversAndTextButNoPlaceholderOrSelection)
{
    const auto library = makeLibrary(30, { 3 });
    fill(library);
    LCRecordsImageBrowserView *g = grid();
    const QImage before = screen();
    const QColor background = g->backgroundColor();
    for (int index : { 0, 1, 3, 10 }) {
        const auto album = rvc.sortedRecordsContent().at(index);
        const int i = int(library->albums().indexOf(album));
        const QRectF frame = g->itemFrameAtIndex(index);
        const QPoint imageMiddle(int(frame.center().x()), int(frame.top() + 60));
        // A cover fills its square; an album whose load found none shows its text cover.
        EXPECT_EQ(before.pixel(imageMiddle),
                  (i == 3 ? quiven::textCoverBackground() : colourOf(i)).rgb())
            << i;
        // The title's line, right under the image, has text in the theme's text colour.
        bool text = false;
        for (int x = int(frame.left()); x < frame.right() && !text; ++x)
            for (int y = int(frame.top() + 120); y < frame.top() + 120 + 14 && !text; ++y)
                text = before.pixelColor(x, y) != background;
        EXPECT_TRUE(text) << i;
    }
    // Selecting a record changes nothing on screen.
    g->selectItemAtIndex(1);
    EXPECT_EQ(screen(), before);
}

TEST_F(RecordsGrid, RepaintsReuseScaledCoversAndNewArtworkRedrawsOneCell)
{
    // Three rows, all on screen: no cover is left for the background to scale meanwhile.
    const auto library = makeLibrary(24);
    fill(library);
    LCRecordsImageBrowserView *g = grid();
    (void)screen();
    const auto scaled = g->scaledCoverCount();
    EXPECT_GT(scaled, 0u);
    g->viewport()->repaint();
    (void)screen();
    EXPECT_EQ(g->scaledCoverCount(), scaled);

    // New artwork for a visible album: only its cover is scaled again, and it shows.
    const auto album = rvc.sortedRecordsContent().at(2);
    album->setDataImage(solidImage(Qt::white));
    album->markImageVersionChanged();
    platform::NotificationCenter::defaultCenter().post(
        LCNewImageForArtistNotificationName, album->artist().get(),
        { { LCNewImageAlbum, QVariant::fromValue(album) } });
    const QRectF frame = g->itemFrameAtIndex(2);
    const QImage after = screen();
    EXPECT_EQ(after.pixelColor(int(frame.center().x()), int(frame.top() + 60)), QColor(Qt::white));
    EXPECT_EQ(g->scaledCoverCount(), scaled + 1);

    // Another cell size scales what is drawn again.
    slider.setValue(150);
    (void)screen();
    EXPECT_GT(g->scaledCoverCount(), scaled + 1);
}

TEST_F(RecordsGrid, TitleLinesOfTheNextRowsAreDrawnAheadAndStayAhead)
{
    const auto library = makeLibrary(200);
    fill(library);
    LCRecordsImageBrowserView *g = grid();
    const double pitch = g->cellHeight() + g->intercellSpacing().height();
    // The cells within two rows of the visible part that a paint has not drawn yet.
    const auto expectedAhead = [&] {
        const QRectF visible = g->visibleRect();
        const QRectF band = visible.adjusted(0, -2 * pitch, 0, 2 * pitch);
        int count = 0;
        for (int i = 0; i < int(rvc.sortedRecordsContent().size()); ++i) {
            const QRectF frame = g->itemFrameAtIndex(i);
            count += frame.intersects(band) && !frame.intersects(visible);
        }
        return count;
    };
    (void)screen();
    spin(100);
    const auto first = g->prefetchedTextCount();
    EXPECT_EQ(first, std::uint64_t(expectedAhead()));
    EXPECT_GE(first, std::uint64_t(g->numberOfColumns())); // at least the next row

    // A row further down: the one row that came within reach is drawn ahead, no more.
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->value() + int(pitch));
    (void)screen();
    spin(100);
    EXPECT_EQ(g->prefetchedTextCount(), first + std::uint64_t(g->numberOfColumns()));
}

TEST_F(RecordsGrid, AClickOpensAtOnceAndAClickOnTheOpenRecordClosesIt)
{
    fill(makeLibrary(40));
    LCRecordsImageBrowserView *g = grid();
    platform::ManualDelayClock clock;

    click(g->viewport(), centreInViewport(5));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), rvc.sortedRecordsContent().at(5));
    EXPECT_EQ(openedIn, g);
    EXPECT_EQ(openedFrom, g->itemFrameAtIndex(5).translated(0, -g->verticalScrollBar()->value()));
    EXPECT_FALSE(rvc.typeToSelectedNew());

    // The same record again: its pane closes; once more: it opens again.
    click(g->viewport(), centreInViewport(5));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(opened.size(), 1);
    click(g->viewport(), centreInViewport(5));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(closes, 1);

    // Another record opens at once; a click in a gap clears the selection and opens nothing.
    click(g->viewport(), centreInViewport(12));
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.last(), rvc.sortedRecordsContent().at(12));
    click(g->viewport(), QPointF(1, 50));
    EXPECT_EQ(g->selectionIndex(), -1);
    clock.advance(5);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(closes, 1);
}

TEST_F(RecordsGrid, ArrowKeysOpenTheRecord1Point4SecondsAfterTheLastKey)
{
    fill(makeLibrary(40));
    LCRecordsImageBrowserView *g = grid();
    platform::ManualDelayClock clock;

    key(Qt::Key_Right); // nothing selected: the first record
    EXPECT_EQ(g->selectionIndex(), 0);
    clock.advance(1.0);
    key(Qt::Key_Right);
    key(Qt::Key_Down); // a row is eight records
    EXPECT_EQ(g->selectionIndex(), 9);
    EXPECT_FALSE(rvc.selectingFromKeyboard());
    clock.advance(1.39);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(rvc.typeToSelectedNew());
    clock.advance(0.02);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), rvc.sortedRecordsContent().at(9));
    EXPECT_FALSE(rvc.typeToSelectedNew());
    clock.advance(5);
    EXPECT_EQ(opened.size(), 1);

    // At the edges the selection stays; a key that does not move it opens nothing new.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(g->selectionIndex(), 1);
    g->selectItemAtIndex(-1);
    clock.advance(0); // the clearing itself counts as a (mouse) change with nothing to open
    const int openedBefore = int(opened.size());
    g->selectItemAtIndex(39);
    clock.advance(0);
    ASSERT_EQ(opened.size(), openedBefore + 1); // selected by the program: opened at once
    key(Qt::Key_Right);
    EXPECT_EQ(g->selectionIndex(), 39);
    clock.advance(2);
    EXPECT_EQ(opened.size(), openedBefore + 1);
}

TEST_F(RecordsGrid, AShuffleReloadsWithoutOpeningAnything)
{
    fill(makeLibrary(40));
    LCRecordsImageBrowserView *g = grid();
    platform::ManualDelayClock clock;
    const LCiTunesAlbumList order = rvc.sortedRecordsContent();
    g->selectItemAtIndex(3);
    ASSERT_EQ(opened.size(), 1);
    rvc.quiven(nullptr);
    clock.advance(2);
    EXPECT_NE(rvc.sortedRecordsContent(), order);
    EXPECT_EQ(g->selectionIndex(), -1);
    EXPECT_EQ(g->itemAtIndex(0), rvc.sortedRecordsContent().first());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(RecordsGrid, CentringAnItemAndTheSelectionOnScreen)
{
    fill(makeLibrary(200));
    LCRecordsImageBrowserView *g = grid();
    const double h = g->visibleRect().height();
    g->scrollToItemAtIndex(100);
    const QRectF frame = g->itemFrameAtIndex(100);
    // Scroll positions are whole points.
    EXPECT_EQ(g->verticalScrollBar()->value(),
              std::lround(frame.center().y() - std::round(0.5 * h)));
    EXPECT_NEAR(g->visibleRect().center().y(), frame.center().y(), 1);
    // Near the ends the scroll stops at the document's edge.
    g->scrollToItemAtIndex(0);
    EXPECT_EQ(g->verticalScrollBar()->value(), 0);
    g->scrollToItemAtIndex(199);
    EXPECT_EQ(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());

    EXPECT_FALSE(rvc.selectedVisible());
    g->selectItemAtIndex(199);
    EXPECT_TRUE(rvc.selectedVisible());
    g->scrollToItemAtIndex(0);
    EXPECT_FALSE(rvc.selectedVisible());
}

TEST_F(RecordsGrid, EnteringAlbumsScrollsNearTheTopATenthOfASecondLater)
{
    fill(makeLibrary(200));
    LCRecordsImageBrowserView *g = grid();
    QScrollBar *bar = g->verticalScrollBar();
    platform::ManualDelayClock clock;
    LCiTunesAlbumList reported;
    int reports = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCAlbumsOnScreenChangedNotificationName, nullptr, [&](const platform::Notification &n) {
            ++reports;
            reported = LCAlbumsOnScreen(n.userInfo);
        });
    const auto switchAway = [&] {
        tabs.setSelectedSegment(LCRecordsViewController::Tracks);
        rvc.changeView(&tabs);
        clock.advance(1);
    };
    const auto switchBack = [&] {
        tabs.setSelectedSegment(LCRecordsViewController::Albums);
        rvc.changeView(&tabs);
        reports = 0;
    };

    switchAway();
    bar->setValue(bar->maximum());
    clock.advance(1);
    switchBack();
    clock.advance(0.09);
    EXPECT_EQ(bar->value(), bar->maximum());
    clock.advance(0.02);
    const int top = LCRecordsViewController::albumsEntryScrollValue(
        g->documentHeight(), g->viewport()->height(), bar->maximum());
    EXPECT_EQ(bar->value(), top);
    EXPECT_LT(top, 10);
    // That scroll reports the albums now on screen, from the first one.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported.first(), rvc.sortedRecordsContent().first());
    clock.advance(1);

    // Back again with the grid already there: no scroll, and the switch's own report
    // comes 0.24 seconds after it.
    switchAway();
    switchBack();
    clock.advance(0.23);
    EXPECT_EQ(bar->value(), top);
    EXPECT_EQ(reports, 0);
    clock.advance(0.02);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, rvc.onScreenRecordItems());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RecordsGrid, TypedTextCentresTheMatchAndOpensItWhenTheTypingStops)
{
    fill(makeLibrary(200));
    LCRecordsImageBrowserView *g = grid();
    platform::ManualDelayClock clock;
    rvc.moreCharactersForTypeToSelect(QStringLiteral("album 17"));
    // "Album 17", "Album 170" ... "Album 179": the first of them in display order.
    int first = -1;
    for (int i = 0; i < rvc.sortedRecordsContent().size() && first < 0; ++i)
        if (rvc.sortedRecordsContent().at(i)->title().startsWith(QStringLiteral("Album 17")))
            first = i;
    ASSERT_GE(first, 0);
    EXPECT_EQ(g->selectionIndex(), first);
    const QRectF frame = g->itemFrameAtIndex(first);
    EXPECT_TRUE(g->visibleRect().contains(frame.center()));
    clock.advance(1.3);
    EXPECT_TRUE(opened.isEmpty());
    clock.advance(0.2);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), rvc.sortedRecordsContent().at(first));
}

TEST_F(RecordsGrid, FollowsTheThemeColoursAndTitleFont)
{
    fill(makeLibrary(16));
    LCRecordsImageBrowserView *g = grid();
    struct Case {
        const char *theme;
        QColor background, text;
    };
    // WINDOW_BACKGROUNDCOLOR and WINDOW_TEXTCOLOR of the two themes.
    const Case cases[] = {
        { "TBNEXTBlackTheme", QColor(0, 0, 0), QColor::fromRgbF(0.93f, 0.93f, 0.93f) },
        { "TBMacToolboxWhiteTheme", QColor(255, 255, 255), QColor::fromRgbF(0.13f, 0.13f, 0.13f) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.theme);
        TBThemeFile::setThemePref(QString::fromLatin1(c.theme));
        EXPECT_EQ(g->backgroundColor().rgb(), c.background.rgb());
        EXPECT_EQ(g->cellsTitleAttributes().foreground.rgb(), c.text.rgb());
        EXPECT_EQ(g->cellsTitleAttributes().font.family(), QStringLiteral("Inter"));
        EXPECT_EQ(g->cellsStyleMask(), 12);
        // Drawn: the gap left of the first cell is the background; the title line has text
        // in the text colour's direction (darker on white, lighter on black).
        const QImage image = screen();
        EXPECT_EQ(image.pixel(1, 40), c.background.rgb());
        const QRectF frame = g->itemFrameAtIndex(0);
        int extreme = c.background.lightness();
        for (int x = int(frame.left()); x < frame.right(); ++x)
            for (int y = int(frame.top() + 121); y < frame.top() + 134; ++y) {
                const int l = image.pixelColor(x, y).lightness();
                extreme
                    = c.background.lightness() == 0 ? std::max(extreme, l) : std::min(extreme, l);
            }
        EXPECT_GT(std::abs(extreme - c.background.lightness()), 150);
    }
}

TEST_F(RecordsGrid, TheScrollerLearnsOfTheMouseAfterTheKnobMovedUnderIt)
{
    fill(makeLibrary(200));
    auto *scroller = qobject_cast<LCQuivenScroller *>(rvc.quivenScroller());
    ASSERT_TRUE(scroller);
    EXPECT_EQ(grid()->quivenScroller(), scroller);
    EXPECT_EQ(scroller->width(), 55);
    // The pointer rests where the knob is at the top; then the grid scrolls away under it.
    QScrollBar *bar = grid()->verticalScrollBar();
    bar->setValue(0);
    const QPointF knob = scroller->modifiedScrollerKnobRect().center();
    QCursor::setPos(scroller->mapToGlobal(knob.toPoint()));
    if (scroller->mapFromGlobal(QCursor::pos()) != knob.toPoint())
        GTEST_SKIP() << "this platform does not move the pointer";
    scroller->updateTrackingAreas();
    EXPECT_TRUE(scroller->mouseInside());
    bar->setValue(bar->maximum());
    rvc.afterScrollDelayedUpdate();
    EXPECT_FALSE(scroller->mouseInside());
    bar->setValue(0);
    rvc.afterScrollDelayedUpdate();
    EXPECT_TRUE(scroller->mouseInside());
    // Pressing the knob reshuffles the records.
    const LCiTunesAlbumList order = rvc.sortedRecordsContent();
    click(scroller, knob);
    EXPECT_NE(rvc.sortedRecordsContent(), order);
    EXPECT_EQ(bar->value(), 0);
}

// An album whose artwork load found no cover shows its text cover, sized for the cell: the
// text-cover colour over the square with the title in it, in place of an empty square; an
// album whose cover is still on its way shows nothing yet.
TEST_F(RecordsGrid, AnAlbumWithoutArtworkShowsItsTextCover)
{
    const auto library = makeLibrary(30, { 3 });
    fill(library);
    LCRecordsImageBrowserView *g = grid();
    const QColor background = g->backgroundColor();
    const QColor coverColour = quiven::textCoverBackground();
    ASSERT_NE(coverColour, background);
    const auto missing = library->albums().at(3);
    missing->setArtworkMissing(true);
    missing->markImageVersionChanged();
    platform::NotificationCenter::defaultCenter().post(
        LCAlbumArtworkMissingNotificationName, missing->artist().get(),
        { { LCNewImageAlbum, QVariant::fromValue(missing) } });
    const QImage shot = screen();
    const auto squareOf = [&](const std::shared_ptr<LCiTunesAlbum> &album) {
        const QRectF frame = g->itemFrameAtIndex(int(rvc.sortedRecordsContent().indexOf(album)));
        return QRect(int(frame.left()), int(frame.top()), 120, 120);
    };
    const QRect square = squareOf(missing);
    // The lower right of the square is free of text: the cover's own colour.
    EXPECT_EQ(shot.pixel(square.right() - 4, square.bottom() - 4), coverColour.rgb());
    // The title's lines at the top of the square: pixels of the text colour's side.
    int textPixels = 0;
    for (int y = square.top(); y < square.top() + square.height() / 3; ++y)
        for (int x = square.left(); x < square.right(); ++x)
            if (shot.pixel(x, y) != coverColour.rgb())
                ++textPixels;
    EXPECT_GT(textPixels, 20);
    // The cover stays inside its square: the spacing beside it is the grid's background.
    EXPECT_EQ(shot.pixel(square.left() - 1, square.center().y()), background.rgb());
}
