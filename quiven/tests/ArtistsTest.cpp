#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "art/LCAlbumArtView.h"
#include "art/LCBlankAlbumLayer.h"
#include "art/TextCover.h"
#include "artists/ArtistGridLayout.h"
#include "artists/LCArtistAlbumsCollectionView.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "artists/LCColumnTableView.h"
#include "artists/LCTableItemView.h"
#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsViewController.h"
#include "records/TypeToSelect.h"
#include "views/LCView.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/tests/TestItems.h"

#include <hollin/HVScrollViewExtensions.h>
#include <hollin/HVSmoothTextLayer.h>
#include <hollin/HVTextMeasure.h>
#include <platform/NotificationCenter.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quiven::artists;

namespace {

LCiTunesArtistList makeArtists(int count)
{
    LCiTunesArtistList artists;
    for (int i = 0; i < count; ++i) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(QStringLiteral("Artist %1").arg(i));
        artists.append(artist);
    }
    return artists;
}

QImage solidImage(const QColor &color, QSize size = { 40, 40 })
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Records the areas a widget is asked to paint.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

void click(QWidget *widget, QPoint at = { 10, 10 })
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// --- The numbers -----------------------------------------------------------------------

TEST(ArtistGridNumbers, PlacesArtistsRowByRow)
{
    EXPECT_EQ(numberOfRows(0, 4), 0);
    EXPECT_EQ(numberOfRows(8, 4), 2);
    EXPECT_EQ(numberOfRows(9, 4), 3);
    EXPECT_EQ(placeOfArtist(8, 4), (GridPlace { 0, 2 }));
    EXPECT_EQ(placeOfArtist(7, 4), (GridPlace { 3, 1 }));
    EXPECT_EQ(artistIndexAt(0, 2, 4, 9), 8);
    // The rest of the last row is empty.
    for (int column : { 1, 2, 3 })
        EXPECT_EQ(artistIndexAt(column, 2, 4, 9), -1) << column;
}

TEST(ArtistGridNumbers, ArrowKeysWrapAndStopAtTheEdges)
{
    struct Case {
        const char *what;
        std::int64_t col, row, dc, dr, rows;
        std::int64_t wantCol, wantRow;
    };
    const Case cases[] = {
        { "left at the first place stays", 0, 0, -1, 0, 5, 0, 0 },
        { "left at column 0 wraps to the previous row's end", 0, 3, -1, 0, 5, 3, 2 },
        { "right at column 3 wraps to the next row's start", 3, 1, 1, 0, 5, 0, 2 },
        { "right at the last place stays in the last column", 3, 4, 1, 0, 5, 3, 4 },
        { "down on the last row stays", 2, 4, 0, 1, 5, 2, 4 },
        { "up on row 0 stays", 2, 0, 0, -1, 5, 2, 0 },
        { "an inner step", 1, 1, 1, 0, 5, 2, 1 },
    };
    for (const Case &c : cases) {
        const ArrowStep step = arrowKeyStep(c.col, c.row, c.dc, c.dr, 4, c.rows);
        EXPECT_EQ(step.column, c.wantCol) << c.what;
        EXPECT_EQ(step.row, c.wantRow) << c.what;
        EXPECT_TRUE(step.select) << c.what;
    }
    // Ten artists in four columns: the last row holds two, and its empty places are never
    // selected; a step towards them lands on the last artist (column 1, row 2).
    const Case partial[] = {
        { "down from column 3 into an empty place", 3, 1, 0, 1, 3, 1, 2 },
        { "down from column 2 into an empty place", 2, 1, 0, 1, 3, 1, 2 },
        { "right from the last artist", 1, 2, 1, 0, 3, 1, 2 },
        { "down onto an artist of the last row", 0, 1, 0, 1, 3, 0, 2 },
        { "left from the last artist", 1, 2, -1, 0, 3, 0, 2 },
    };
    for (const Case &c : partial) {
        const ArrowStep step = arrowKeyStep(c.col, c.row, c.dc, c.dr, 4, c.rows, 10);
        EXPECT_EQ(step.column, c.wantCol) << c.what;
        EXPECT_EQ(step.row, c.wantRow) << c.what;
        EXPECT_TRUE(step.select) << c.what;
    }
    // Nothing to select in an empty grid.
    EXPECT_FALSE(arrowKeyStep(0, 0, 1, 0, 4, 0).select);
    EXPECT_FALSE(arrowKeyStep(0, 0, 0, 1, 4, 0).select);
}

TEST(ArtistGridNumbers, WidthsAndHeights)
{
    EXPECT_EQ(columnWidthForBounds(1000, true), 246); // floor(985 / 4)
    EXPECT_EQ(columnWidthForBounds(1000, false), 250);
    EXPECT_EQ(bigRowHeightForBrowseWidth(1200), 100);
    EXPECT_EQ(bigRowHeightForBrowseWidth(1000), 83); // 83.33 rounds down
    EXPECT_EQ(bigRowHeightForBrowseWidth(1002), 84); // 83.5 rounds away from zero
    const auto frames = relaidColumns(1203);
    ASSERT_EQ(frames.size(), 4);
    const double xs[] = { 0, 301, 602, 903 };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(frames[k].width, 301) << k;
        EXPECT_EQ(frames[k].x, xs[k]) << k;
    }
}

TEST(ArtistGridNumbers, SelectingArtistLastsUnderTheInterval)
{
    EXPECT_FALSE(isSelectingArtist(0, 0.1)); // never selected
    EXPECT_TRUE(isSelectingArtist(100.0, 100.3));
    EXPECT_FALSE(isSelectingArtist(100.0, 100.4));
}

// --- The grid --------------------------------------------------------------------------

class ArtistGrid : public ::testing::Test {
protected:
    void build(int count, QSize size = { 1000, 600 })
    {
        artists = makeArtists(count);
        root.resize(size);
        area = new QScrollArea(&root);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setGeometry(0, 0, size.width(), size.height());
        LCColumnTableView::Hooks hooks;
        hooks.artists = [this] { return artists; };
        hooks.keyDownBuffer = [this] { return buffer; };
        hooks.clearKeyDownBuffer = [this] { buffer.clear(); };
        hooks.typeToSelectedNew = [this] { return typedNew; };
        hooks.setTypeToSelectedNew = [this](bool on) { typedNew = on; };
        hooks.selectedShown = [this] { return paneShown; };
        hooks.closeSelected = [this] {
            ++closes;
            paneShown = false;
        };
        hooks.selectedArtist = [this](const std::shared_ptr<LCiTunesArtist> &artist,
                                      const QRectF &rect, LCIndividualColumnTableView *table) {
            opened.append(artist);
            openedRect = rect;
            openedTable = table;
            paneShown = true;
        };
        hooks.browseWidth = [this] { return browseWidth; };
        columns = std::make_unique<LCColumnTableView>(std::move(hooks), [this] { return clock; });
        columns->setScrollView(area);
        root.show();
        columns->setupColumns();
        columns->reload();
        ASSERT_TRUE(waitUntil(
            [&] { return area->widget()->height() >= columns->tableViews().first()->height(); }));
        QCoreApplication::processEvents();
    }
    LCIndividualColumnTableView *table(int k) const { return columns->tableViews().at(k); }
    LCTableItemView *cell(int column, int row) const
    {
        return table(column)->viewAtRow(row, false);
    }

    ScopedSettings settings;
    LCView root; // the browsing view: keys from the columns end up here
    QScrollArea *area = nullptr;
    std::unique_ptr<LCColumnTableView> columns;
    LCiTunesArtistList artists;
    double clock = 1000;
    double browseWidth = 1200;
    QString buffer;
    bool typedNew = false;
    bool paneShown = false;
    int closes = 0;
    LCiTunesArtistList opened;
    QRectF openedRect;
    LCIndividualColumnTableView *openedTable = nullptr;
};

TEST_F(ArtistGrid, NineArtistsMakeThreeRowsWithTheLastAloneInColumnZero)
{
    build(9);
    ASSERT_EQ(columns->numberOfColumns(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(table(k)->numberOfRows(), 3) << k;
    for (int i = 0; i < 9; ++i) {
        LCIndividualColumnTableView *t = nullptr;
        int row = -1;
        ASSERT_TRUE(columns->getArtistPlacement(artists[i], &t, &row));
        EXPECT_EQ(t, table(i % 4)) << i;
        EXPECT_EQ(row, i / 4) << i;
        EXPECT_EQ(columns->artistForTableView(t, row), artists[i]);
        ASSERT_NE(cell(i % 4, i / 4), nullptr) << i;
        EXPECT_EQ(cell(i % 4, i / 4)->item(), artists[i]);
    }
    // The empty places of the last row have no cell.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(cell(k, 2), nullptr) << k;
        EXPECT_EQ(columns->artistForTableView(table(k), 2), nullptr) << k;
    }
    EXPECT_FALSE(columns->getArtistPlacement(std::make_shared<LCiTunesArtist>(), nullptr, nullptr));
}

TEST_F(ArtistGrid, ColumnsTakeTheSetUpWidthAndFollowTheContainer)
{
    build(9, { 1000, 600 });
    // The test style's scroller is always shown: 15 points come off.
    EXPECT_EQ(columns->columnWidth(), 246);
    EXPECT_EQ(columns->rowHeight(), 86);
    EXPECT_EQ(columns->bigRowHeight(), 100);
    browseWidth = 600; // computed once, kept
    EXPECT_EQ(columns->bigRowHeight(), 100);

    columns->containerView()->setMinimumWidth(0);
    area->setWidgetResizable(false);
    columns->containerView()->resize(1203, columns->containerView()->height());
    const int xs[] = { 0, 301, 602, 903 };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(table(k)->geometry().x(), xs[k]) << k;
        EXPECT_EQ(table(k)->width(), 301) << k;
        // The cells follow their table's width.
        EXPECT_EQ(cell(k, 0)->width(), 301) << k;
    }
    EXPECT_EQ(columns->columnWidth(), 246); // a resize keeps the set-up width
}

TEST_F(ArtistGrid, AClickOnANewArtistOpensItsPaneOnceAndAgainOnlyAfterTheInterval)
{
    build(9);
    click(cell(2, 1));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], artists[6]);
    EXPECT_EQ(openedTable, table(2));
    EXPECT_EQ(openedRect, QRectF(0, 86, table(2)->width(), 86));
    EXPECT_EQ(columns->selectedArtistRect(), QRectF(table(2)->x(), 86, table(2)->width(), 86));
    EXPECT_EQ(columns->selectedCol(), 2);
    EXPECT_EQ(columns->selectedRow(), 1);
    EXPECT_TRUE(cell(2, 1)->isSelected());

    // selectingArtist: true 0.3 s later, false 0.4 s later.
    clock += 0.3;
    EXPECT_TRUE(columns->selectingArtist());
    clock += 0.1;
    EXPECT_FALSE(columns->selectingArtist());

    // With the pane open, a click on the selected artist opens nothing more.
    click(cell(2, 1));
    EXPECT_EQ(opened.size(), 1);
    // Once it is closed, the same click opens it again.
    paneShown = false;
    click(cell(2, 1));
    EXPECT_EQ(opened.size(), 2);

    // A quick second click right after selecting another artist does not open it twice.
    paneShown = false;
    click(cell(0, 0));
    ASSERT_EQ(opened.size(), 3);
    paneShown = false;
    clock += 0.2;
    click(cell(0, 0));
    EXPECT_EQ(opened.size(), 3);
    // One selection across the columns.
    EXPECT_EQ(table(2)->selectedRow(), -1);
    EXPECT_FALSE(cell(2, 1)->isSelected());
    EXPECT_EQ(table(0)->selectedRow(), 0);
}

TEST_F(ArtistGrid, ArrowKeysSelectWithoutOpeningAndCloseAnOpenPane)
{
    build(9);
    click(cell(0, 0)); // opens artist 0's pane
    ASSERT_EQ(opened.size(), 1);
    buffer = QStringLiteral("x");
    columns->arrowKeyIncrementCol(1, 0);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_TRUE(typedNew);
    EXPECT_EQ(columns->selectedArtist(), artists[1]);
    EXPECT_EQ(opened.size(), 1); // not opened: the type-to-select time-out opens it
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(paneShown);

    // Down twice from column 1: row 1, then towards the empty place of the last row, which
    // lands on the last artist (column 0 of row 2) and selects no empty place.
    columns->arrowKeyIncrementCol(0, 1);
    EXPECT_EQ(columns->selectedArtist(), artists[5]);
    columns->arrowKeyIncrementCol(0, 1);
    EXPECT_EQ(columns->selectedRow(), 2);
    EXPECT_EQ(columns->selectedCol(), 0);
    EXPECT_EQ(columns->selectedArtist(), artists[8]);
    EXPECT_EQ(table(0)->selectedRow(), 2);
    EXPECT_EQ(table(1)->selectedRow(), -1);
    // Down and right again stay on it.
    columns->arrowKeyIncrementCol(0, 1);
    columns->arrowKeyIncrementCol(1, 0);
    EXPECT_EQ(columns->selectedArtist(), artists[8]);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(table(k)->selectedRow(), -1) << k;
    EXPECT_EQ(opened.size(), 1);
    // The way the pane opens after the keys (the type-to-select time-out) opens that artist.
    columns->showSelectedArtistAlbums();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), artists[8]);
}

TEST_F(ArtistGrid, AnArrowKeyOnAnEmptyGridSelectsNothing)
{
    build(0);
    EXPECT_EQ(table(0)->numberOfRows(), 0);
    columns->arrowKeyIncrementCol(0, 1);
    EXPECT_EQ(columns->selectedArtist(), nullptr);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(table(k)->selectedRow(), -1);
    EXPECT_TRUE(columns->getOnScreenArtists().isEmpty());
}

TEST_F(ArtistGrid, AKeyboardSelectionOutOfViewIsCentredAndAVisibleOneDoesNotScroll)
{
    build(80, { 1000, 400 }); // 20 rows of 86 in a 400-point view
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    typedNew = true;
    columns->selectTableView(table(1), 2); // row 2 is on screen
    EXPECT_EQ(bar->value(), 0);
    columns->selectTableView(table(3), 12);
    EXPECT_EQ(columns->selectedArtist(), artists[51]);
    const double mid = 12 * 86 + 43;
    EXPECT_EQ(bar->value(), int(mid - 0.5 * area->viewport()->height()));
    EXPECT_TRUE(columns->selectedArtistVisible());
    // The cell is made for the row now on screen, and is the selected one.
    ASSERT_NE(cell(3, 12), nullptr);
    EXPECT_TRUE(cell(3, 12)->isSelected());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ArtistGrid, OnScreenArtistsAreListedColumnByColumnAndPosted)
{
    build(40, { 1000, 200 }); // rows 0-2 show (0-86-172-200)
    LCiTunesArtistList posted;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCArtistsOnScreenChangedNotificationName, nullptr,
        [&](const platform::Notification &n) { posted = LCArtistsOnScreen(n.userInfo); });
    columns->scrolled();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    LCiTunesArtistList expected;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            expected.append(artists[column + 4 * row]);
    EXPECT_TRUE(posted == expected);
    EXPECT_TRUE(columns->onScreenArtists() == expected);

    // Scrolled down by five rows: rows 5-7.
    area->verticalScrollBar()->setValue(5 * 86);
    columns->scrolled();
    expected.clear();
    for (int column = 0; column < 4; ++column)
        for (int row = 5; row < 8; ++row)
            expected.append(artists[column + 4 * row]);
    EXPECT_TRUE(columns->onScreenArtists() == expected);
    // Rows off screen give their cells back for reuse: nothing grows with the list.
    EXPECT_EQ(cell(0, 0), nullptr);
    EXPECT_LE(table(0)->findChildren<LCTableItemView *>().size(), 6);
}

TEST_F(ArtistGrid, KeysOnAColumnReachTheBrowsingView)
{
    struct Handler final : LCTypeToSelectKeyHandler {
        void cancelTypeToSelectTimeout() override { }
        void beginTypeToSelectTimeout() override { }
        QString keyDownBuffer() const override { return {}; }
        void arrowKeyIncrementCol(int c, int r, QKeyEvent *) override { steps.append({ c, r }); }
        void moreCharactersForTypeToSelect(const QString &) override { }
        QList<QPair<int, int>> steps;
    } handler;
    build(9);
    root.setKeyHandlers(&handler, nullptr);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(table(0), &right);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(table(2), &up);
    ASSERT_EQ(handler.steps.size(), 2);
    EXPECT_EQ(handler.steps[0], qMakePair(1, 0));
    EXPECT_EQ(handler.steps[1], qMakePair(0, -1));
    root.setKeyHandlers(nullptr, nullptr);
}

TEST_F(ArtistGrid, ReloadKeepsTheSelectionOnItsArtist)
{
    build(9);
    click(cell(1, 0));
    ASSERT_EQ(columns->selectedArtist(), artists[1]);
    std::reverse(artists.begin(), artists.end()); // artist 1 is now at index 7
    columns->reload();
    EXPECT_EQ(table(3)->selectedRow(), 1);
    EXPECT_EQ(table(1)->selectedRow(), -1);
    ASSERT_NE(cell(3, 1), nullptr);
    EXPECT_TRUE(cell(3, 1)->isSelected());
}

// --- The cells -------------------------------------------------------------------------

class ArtistCell : public ArtistGrid {
protected:
    void SetUp() override { build(5); }
    void postNewImage(const std::shared_ptr<LCiTunesArtist> &artist, qlonglong index,
                      const std::shared_ptr<LCiTunesAlbum> &album)
    {
        platform::NotificationCenter::defaultCenter().post(
            LCNewImageForArtistNotificationName, artist.get(),
            { { LCNewImageIndex, index }, { LCNewImageAlbum, QVariant::fromValue(album) } });
    }
};

TEST_F(ArtistCell, OnlyANewFirstRealCoverRepaintsAndOnlyTheImageSquare)
{
    LCTableItemView *shown = cell(1, 0);
    ASSERT_NE(shown, nullptr);
    spin(50); // first paints done
    PaintRecorder paints(shown);
    auto album = std::make_shared<LCiTunesAlbum>();

    postNewImage(artists[1], 1, album); // a second image
    auto textArt = std::make_shared<LCiTunesAlbum>();
    textArt->setTextArtImage(solidImage(Qt::black));
    postNewImage(artists[1], 0, textArt); // a text-art stand-in
    postNewImage(artists[2], 0, album); // another artist's
    spin(50);
    EXPECT_TRUE(paints.rects.isEmpty());

    postNewImage(artists[1], 0, album);
    spin(50);
    ASSERT_FALSE(paints.rects.isEmpty());
    for (const QRect &r : paints.rects)
        EXPECT_TRUE(QRect(0, 0, 86, 86).contains(r)) << r.x() << "," << r.y() << " " << r.width();
}

TEST_F(ArtistCell, DrawsOnlyTheFirstImageUnderTheLabel)
{
    LCTableItemView *shown = cell(0, 0);
    ASSERT_NE(shown, nullptr);
    const auto pixelAt = [&](QPoint p) {
        QImage out(shown->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        shown->render(&out);
        return out.pixelColor(p);
    };
    const QColor background = pixelAt({ 80, 80 });
    // A point in the square, below the label band; and one right of the square.
    const QPoint inSquare(60, 80);
    const QPoint rightOfSquare(150, 80);
    EXPECT_EQ(pixelAt(inSquare), background); // no images: just the window colour

    artists[0]->setImages({ solidImage(Qt::red, { 120, 60 }), solidImage(Qt::blue) });
    const QColor drawn = pixelAt(inSquare);
    // Red at 0.9 over the background, never the second image's blue.
    EXPECT_NEAR(drawn.red(), 0.9 * 255 + 0.1 * background.red(), 2);
    EXPECT_LT(drawn.blue(), 40);
    EXPECT_EQ(pixelAt(rightOfSquare), background);

    // The label band sits at the top-left corner and is as wide as the name plus 6.
    const QRectF name = shown->nameRect();
    EXPECT_EQ(name.topLeft(), QPointF(0, 0));
    EXPECT_GT(name.width(), 20);
    EXPECT_LT(name.height(), 40);
}

// A long name stays on one line in the label band, cut with an ellipsis before the band
// leaves the cell, so it never covers the artwork below the band.
TEST_F(ArtistCell, ALongNameIsElidedOnOneLine)
{
    artists[3]->setName(QStringLiteral("A very long artist name that cannot possibly fit on a "
                                       "single line of the cell and goes on and on and on"));
    columns->reload();
    LCTableItemView *shown = cell(3, 0);
    ASSERT_NE(shown, nullptr);
    const QRectF name = shown->nameRect();
    const double lineHeight = fontHeight(LCTableItemView::labelFont());
    EXPECT_LT(name.height(), 1.5 * lineHeight); // one line
    EXPECT_LE(name.width() + 4 + 6, shown->width()); // text inset and band inside the cell
    EXPECT_GT(name.width(), shown->width() / 2.0);

    // Drawn: the band ends inside the cell, and under the band the cell shows what it shows
    // without a label (here the window colour), not a second line of the name.
    QImage out(shown->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    shown->render(&out);
    const QColor background = out.pixelColor(shown->width() - 2, shown->height() - 2);
    const int belowBand = int(std::ceil(name.bottom())) + 3;
    for (int x = 0; x < shown->width(); x += 3)
        ASSERT_EQ(out.pixelColor(x, belowBand), background) << x;
    EXPECT_EQ(out.pixelColor(shown->width() - 2, int(name.center().y())), background);
    // A short name keeps its full width.
    EXPECT_NEAR(cell(0, 0)->nameRect().width(),
                QFontMetricsF(LCTableItemView::labelFont()).horizontalAdvance(artists[0]->name()),
                1.0);
}

// An artist none of whose albums has a cover shows its text cover in the image square, under
// the label; one whose covers are still loading shows the window colour there.
TEST_F(ArtistCell, AnArtistWithoutAnyArtworkShowsItsTextCover)
{
    testitems::Factory items;
    ITLibMediaItemList tracks = items.album(artists[2]->name(), QStringLiteral("One"), 3);
    tracks.append(items.album(artists[2]->name(), QStringLiteral("Two"), 3));
    artists[2]->setTracks(tracks);
    const LCiTunesAlbumList albums = artists[2]->albums();
    ASSERT_EQ(albums.size(), 2);
    LCTableItemView *shown = cell(2, 0);
    ASSERT_NE(shown, nullptr);
    const auto render = [&] {
        QImage out(shown->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        shown->render(&out);
        return out;
    };
    const double side = shown->imageSquareSide();
    const QPoint lowerRight(int(side) - 4, int(side) - 4);
    const QColor background = render().pixelColor(int(side) + 20, int(side) - 4);
    EXPECT_EQ(render().pixelColor(lowerRight), background);

    albums[0]->setArtworkMissing(true);
    EXPECT_EQ(render().pixelColor(lowerRight), background); // one album still to come
    albums[1]->setArtworkMissing(true);
    PaintRecorder paints(shown);
    platform::NotificationCenter::defaultCenter().post(
        LCAlbumArtworkMissingNotificationName, artists[2].get(),
        { { LCNewImageAlbum, QVariant::fromValue(albums[1]) } });
    spin(50);
    EXPECT_FALSE(paints.rects.isEmpty()); // the square is drawn again

    const QImage shot = render();
    QColor cover = quiven::textCoverBackground();
    // At 0.9 over the window colour, as the artwork is.
    const QColor expected = QColor::fromRgbF(0.9f * cover.redF() + 0.1f * background.redF(),
                                             0.9f * cover.greenF() + 0.1f * background.greenF(),
                                             0.9f * cover.blueF() + 0.1f * background.blueF());
    const QColor seen = shot.pixelColor(lowerRight);
    EXPECT_NEAR(seen.red(), expected.red(), 3);
    EXPECT_NEAR(seen.green(), expected.green(), 3);
    EXPECT_NEAR(seen.blue(), expected.blue(), 3);
    EXPECT_EQ(shot.pixelColor(int(side) + 20, int(side) - 4), background); // beside the square
    // The name is written on the cover, below the label band.
    int textPixels = 0;
    const int top = int(std::ceil(shown->nameRect().bottom())) + 2;
    for (int y = top; y < int(side); ++y)
        for (int x = 0; x < int(side); ++x)
            if (shot.pixelColor(x, y) != seen)
                ++textPixels;
    EXPECT_GT(textPixels, 20);
}

// --- The records view controller's Artists mode ----------------------------------------

namespace {

// The records view controller as the application controller wires it, in a window.
struct RecordsScreen {
    explicit RecordsScreen(int mode)
    {
        window.resize(800, 500);
        rvc = std::make_unique<LCRecordsViewController>();
        rvc->load(QRect(0, 0, 800, 500));
        tabs.setSegmentCount(4);
        tabs.setSelectedSegment(mode);
        rvc->setViewSegmentedControl(&tabs);
        rvc->view()->setParent(&window);
        window.show();
        rvc->changeView(&tabs);
    }
    ~RecordsScreen() { rvc.reset(); }
    QWidget window;
    HVSegmentedControl tabs;
    std::unique_ptr<LCRecordsViewController> rvc;
};

std::shared_ptr<LCiTunesPlaylist> libraryOf(int artistCount)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    library->setArtists(makeArtists(artistCount));
    return library;
}

} // namespace

TEST(ArtistsMode, TheScrollPositionIsKeptFromOneLaunchToTheNext)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    const auto library = libraryOf(200); // 50 rows
    int value = 0;
    {
        RecordsScreen screen(LCRecordsViewController::Artists);
        screen.rvc->setupFromMusicLibrary(library);
        QScrollArea *area = screen.rvc->artistsScrollView();
        ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 2000; }));
        area->verticalScrollBar()->setValue(1500);
        value = area->verticalScrollBar()->value();
        screen.rvc->applicationWillTerminate();
        EXPECT_FLOAT_EQ(settings.defaults().floatForKey(LCArtistsScrollPortionYKey),
                        float(scrollPortionY(area)));
    }
    const float stored = settings.defaults().floatForKey(LCArtistsScrollPortionYKey);
    {
        // A run that never shows the artists leaves the stored position alone.
        settings.relaunchDefaults();
        RecordsScreen screen(LCRecordsViewController::Albums);
        screen.rvc->setupFromMusicLibrary(library);
        spin(50);
        screen.rvc->applicationWillTerminate();
        EXPECT_FLOAT_EQ(settings.defaults().floatForKey(LCArtistsScrollPortionYKey), stored);
    }
    {
        settings.relaunchDefaults();
        RecordsScreen screen(LCRecordsViewController::Artists);
        screen.rvc->setupFromMusicLibrary(library);
        QScrollArea *area = screen.rvc->artistsScrollView();
        EXPECT_TRUE(waitUntil(
            [&] { return std::abs(area->verticalScrollBar()->value() - value) <= 1; }, 3000))
            << area->verticalScrollBar()->value() << " vs " << value;
    }
}

TEST(ArtistsMode, ArrowKeysAndScrollingReachTheColumns)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    RecordsScreen screen(LCRecordsViewController::Artists);
    screen.rvc->setupFromMusicLibrary(libraryOf(30));
    LCColumnTableView *columns = screen.rvc->artistsTableView();
    ASSERT_EQ(columns->numberOfColumns(), 4u);
    const LCiTunesArtistList order = screen.rvc->sortedArtistsContent();
    ASSERT_EQ(order.size(), 30);

    screen.rvc->arrowKeyIncrementCol(1, 0, nullptr);
    EXPECT_EQ(columns->selectedArtist(), order[1]);
    EXPECT_TRUE(screen.rvc->typeToSelectedNew());
    screen.rvc->arrowKeyIncrementCol(0, 1, nullptr);
    EXPECT_EQ(columns->selectedArtist(), order[5]);

    QScrollArea *area = screen.rvc->artistsScrollView();
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 100; }));
    spin(300); // past the mode switch's own report
    LCiTunesArtistList posted;
    int reports = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LCArtistsOnScreenChangedNotificationName, nullptr, [&](const platform::Notification &n) {
            posted = LCArtistsOnScreen(n.userInfo);
            ++reports;
        });
    area->verticalScrollBar()->setValue(100);
    // Reports made for the position before the scroll may still arrive first; the one that
    // counts has row 0 gone.
    EXPECT_TRUE(waitUntil(
        [&] { return reports > 0 && !posted.isEmpty() && !posted.contains(order[0]); }, 2000));
    EXPECT_TRUE(posted == columns->onScreenArtists());
    EXPECT_TRUE(posted.contains(order[8])); // row 2 is on screen
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// --- The artist albums pane -------------------------------------------------------------

TEST(ArtistAlbumsNumbers, AlbumsByYearWithYearlessLastAndFourItemsARow)
{
    const auto album = [](const char *title, int year) {
        auto a = std::make_shared<LCiTunesAlbum>();
        a->setTitle(QString::fromLatin1(title));
        a->setReleaseYear(year);
        return a;
    };
    const LCiTunesAlbumList albums { album("B", 1999), album("None", 0), album("A", 1971),
                                     album("Also none", 0), album("C", 1999) };
    QStringList titles;
    for (const auto &a : albumsSortedByReleaseYear(albums))
        titles << a->title();
    EXPECT_EQ(titles, (QStringList { "A", "B", "C", "None", "Also none" }));

    EXPECT_EQ(artistAlbumItemEdge(1000), 215);
    EXPECT_EQ(artistAlbumItemEdge(100), 0);
    const FlowLayout flow { 215, 28, 28 };
    EXPECT_EQ(flow.itemsPerRow(1000), 4);
    EXPECT_EQ(flow.itemFrame(3, 1000), QRectF(28 + 3 * 243, 28, 215, 215));
    EXPECT_EQ(flow.itemFrame(4, 1000), QRectF(28, 28 + 243, 215, 215));
    EXPECT_EQ(flow.contentHeight(5, 1000), 28 + 215 + 28 + 215 + 28);
}

namespace {

// The application controller with its main window shown, a small library of one artist, and
// plain item panes standing in for the record pane.
struct PaneApp {
    explicit PaneApp(QSize windowSize = QSize(1000, 800))
        : app([windowSize] {
            LCAppDelegate::Options options;
            options.windowSize = windowSize;
            return options;
        }())
    {
        app->awakeFromNib();
        app->mainWindow()->show();
        app->setRecordPaneFactory([this](const std::shared_ptr<LCiTunesAlbum> &album) {
            opened.append(album);
            return new LCSelectedWindowViewController;
        });
        testitems::Factory items;
        ITLibMediaItemList tracks = items.album(QStringLiteral("Ann"), QStringLiteral("Late"), 2);
        tracks.append(items.album(QStringLiteral("Ann"), QStringLiteral("Undated"), 2));
        tracks.append(
            items.album(QStringLiteral("Ann"), QStringLiteral("Early (Remastered 2011)"), 2));
        library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        library->setTracks(tracks);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
        ann = library->artists().value(0);
        for (const auto &album : ann->albums())
            album->setReleaseYear(album->title() == u"Late"                 ? 1999
                                      : album->title().startsWith(u"Early") ? 1971
                                                                            : 0);
    }
    ScopedSettings settings;
    TestDelegate app;
    std::shared_ptr<LCiTunesPlaylist> library;
    std::shared_ptr<LCiTunesArtist> ann;
    LCiTunesAlbumList opened;
};

} // namespace

TEST(ArtistAlbumsPane, ShowsTheAlbumsByYearAndOpensTheChosenOneWithTheWayBack)
{
    PaneApp app;
    QWidget cell;
    app.app->selectedArtist(app.ann, QRectF(), &cell);
    auto *pane
        = qobject_cast<LCArtistAlbumsViewController *>(app.app->artistAlbumsViewController());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->shown());
    EXPECT_EQ(pane->artistCellTapped(), &cell);
    LCArtistAlbumsCollectionView *grid = pane->albumsCollectionView();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->numberOfItems(), 3);
    QStringList titles;
    for (int i = 0; i < 3; ++i)
        titles << grid->itemAtIndex(i)->textField()->text();
    // By year, the yearless last; the title without its remaster note.
    EXPECT_EQ(titles, (QStringList { "Early", "Late", "Undated" }));
    // Four to a row in the visible width (the test style's scroller takes its room).
    const double edge = grid->layout().edge;
    EXPECT_EQ(
        edge,
        artistAlbumItemEdge(pane->albumsScrollView()->width()
                            - pane->albumsScrollView()->verticalScrollBar()->sizeHint().width()));
    EXPECT_EQ(grid->layout().itemsPerRow(grid->width()), 4);
    EXPECT_EQ(grid->itemAtIndex(0)->view()->size(), QSize(int(edge), int(edge)));
    EXPECT_EQ(grid->itemAtIndex(0)->albumArt()->album(), pane->sortedAlbums().at(0));
    // The albums have no artwork: text covers, their type sized for the item's share of the
    // main window (not of the item itself, a window of its own before it is placed).
    const LCAlbumArtView *art = grid->itemAtIndex(0)->albumArt();
    const LCBlankAlbumLayer *cover = art->blankAlbum();
    ASSERT_NE(cover, nullptr);
    EXPECT_DOUBLE_EQ(
        cover->titleText()->fontSize(),
        LCBlankAlbumLayer::fontSizeForHeight(art->height(), app.app->mainWindow()->height()));

    // Choosing an album opens its record over the pane, linked back to it; the choice is
    // cleared, so the same album opens again.
    const QPoint second = grid->layout().itemFrame(1, grid->width()).center().toPoint();
    click(grid, second);
    ASSERT_EQ(app.opened.size(), 1);
    EXPECT_EQ(app.opened[0], pane->sortedAlbums().at(1));
    ASSERT_NE(app.app->recordAlbumViewController(), nullptr);
    EXPECT_EQ(app.app->recordAlbumViewController()->nav_prevSelectedViewC(), pane);
    EXPECT_EQ(grid->selectedIndex(), -1);
    click(grid, second);
    EXPECT_EQ(app.opened.size(), 2);
    // A click between the items chooses nothing.
    click(grid, QPoint(5, 5));
    EXPECT_EQ(app.opened.size(), 2);
}

// A resized window lays the albums pane out as a pane opened at that size: it covers the
// window below the toolbar and keeps four items to a row. Left at its first size, a widened
// window showed the artist columns beside the pane, and a narrowed one cut the grid off.
TEST(ArtistAlbumsPane, AResizedWindowLaysThePaneOutAsOneOpenedAtThatSize)
{
    struct Shown {
        QRect pane;
        double edge = 0;
        QList<QRect> items;
        bool operator==(const Shown &) const = default;
    };
    const auto shownPane = [](PaneApp &app) {
        Shown s;
        auto *pane
            = qobject_cast<LCArtistAlbumsViewController *>(app.app->artistAlbumsViewController());
        if (!pane || !pane->albumsCollectionView())
            return s;
        QWidget *window = app.app->mainWindow();
        s.pane = QRect(pane->window()->mapTo(window, QPoint(0, 0)), pane->window()->size());
        LCArtistAlbumsCollectionView *grid = pane->albumsCollectionView();
        s.edge = grid->layout().edge;
        for (int i = 0; i < grid->numberOfItems(); ++i)
            s.items.append(QRect(grid->itemAtIndex(i)->view()->mapTo(window, QPoint(0, 0)),
                                 grid->itemAtIndex(i)->view()->size()));
        return s;
    };
    const auto describe = [](const Shown &s) {
        QString text = QStringLiteral("pane %1,%2 %3x%4, edge %5, items")
                           .arg(s.pane.x())
                           .arg(s.pane.y())
                           .arg(s.pane.width())
                           .arg(s.pane.height())
                           .arg(s.edge);
        for (const QRect &r : s.items)
            text += QStringLiteral(" %1,%2").arg(r.x()).arg(r.y());
        return text.toStdString();
    };

    PaneApp resized(QSize(1600, 1000));
    resized.app->selectedArtist(resized.ann, QRectF(), nullptr);
    const QSize sizes[]
        = { { 700, 480 }, { 849, 582 }, { 1000, 800 }, { 1600, 1000 }, { 760, 900 } };
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        resized.app->mainWindow()->resize(size);
        spin(30);
        const Shown after = shownPane(resized);
        PaneApp fresh(size);
        fresh.app->selectedArtist(fresh.ann, QRectF(), nullptr);
        spin(30);
        const Shown launched = shownPane(fresh);
        ASSERT_FALSE(launched.items.isEmpty());
        EXPECT_EQ(after, launched)
            << describe(after) << "\n  opened at that size: " << describe(launched);
    }
}

TEST(ArtistAlbumsPane, ANewCoverRefreshesOnlyItsItemAndNothingAfterClosing)
{
    PaneApp app;
    app.app->selectedArtist(app.ann, QRectF(), nullptr);
    auto *pane
        = qobject_cast<LCArtistAlbumsViewController *>(app.app->artistAlbumsViewController());
    ASSERT_NE(pane, nullptr);
    LCArtistAlbumsCollectionView *grid = pane->albumsCollectionView();
    ASSERT_NE(grid, nullptr);
    spin(300);
    PaintRecorder first(grid->itemAtIndex(0)->albumArt());
    PaintRecorder second(grid->itemAtIndex(1)->albumArt());
    const auto post = [&](const std::shared_ptr<LCiTunesAlbum> &album) {
        platform::NotificationCenter::defaultCenter().post(
            LCNewImageForArtistNotificationName, app.ann.get(),
            { { LCNewImageIndex, qlonglong(0) }, { LCNewImageAlbum, QVariant::fromValue(album) } });
    };
    const auto album = pane->sortedAlbums().at(1);
    album->setTextArtImage(solidImage(Qt::darkGreen, { 200, 200 }));
    post(album);
    spin(50);
    EXPECT_TRUE(first.rects.isEmpty());
    EXPECT_FALSE(second.rects.isEmpty());

    post(std::make_shared<LCiTunesAlbum>()); // not this artist's
    pane->close();
    EXPECT_EQ(app.app->artistAlbumsViewController(), nullptr);
    EXPECT_EQ(pane->albumsCollectionView(), nullptr);
    post(album); // after closing: nothing to refresh, nothing breaks
    spin(20);
}

TEST(ArtistsMode, TypingSelectsTheArtistsPlaceAndOpensItsPaneWhenTheTypingStops)
{
    // The type-to-select time-out, fired by hand.
    struct HandTimer final : quiven::TypeToSelectTimer {
        explicit HandTimer(std::function<void()> &pending)
            : m_pending(pending)
        {
        }
        void start(double, std::function<void()> fire) override { m_pending = std::move(fire); }
        void cancel() override { m_pending = nullptr; }
        std::function<void()> &m_pending;
    };
    PaneApp app;
    LCRecordsViewController *rvc = app.app->recordsViewController();
    ASSERT_NE(rvc, nullptr);
    std::function<void()> timeout;
    rvc->setTypeToSelectTimer(std::make_unique<HandTimer>(timeout));
    auto library = libraryOf(40); // "Artist 0" ... "Artist 39", shuffled on screen
    rvc->setupFromMusicLibrary(library);
    if (rvc->recordsViewMode() != LCRecordsViewController::Artists) {
        app.app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Artists);
        rvc->changeView(app.app->viewModeTabs());
    }
    LCColumnTableView *columns = rvc->artistsTableView();
    ASSERT_EQ(columns->numberOfColumns(), 4u);

    rvc->moreCharactersForTypeToSelect(QStringLiteral("Artist 3"));
    rvc->moreCharactersForTypeToSelect(QStringLiteral("7"));
    const auto artist = columns->selectedArtist();
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->name(), QStringLiteral("Artist 37"));
    // Selected where the artist sits, but not opened while typing goes on.
    LCIndividualColumnTableView *table = nullptr;
    int row = -1;
    ASSERT_TRUE(columns->getArtistPlacement(artist, &table, &row));
    EXPECT_EQ(table->selectedRow(), row);
    EXPECT_EQ(app.app->artistAlbumsViewController(), nullptr);

    rvc->beginTypeToSelectTimeout(); // as the key handling does after each key
    ASSERT_TRUE(bool(timeout));
    timeout();
    auto *pane
        = qobject_cast<LCArtistAlbumsViewController *>(app.app->artistAlbumsViewController());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->artist(), artist);
}
