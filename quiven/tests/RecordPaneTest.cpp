/*
 * Tests the record pane, which shows an album's cover, a sleeve in the cover's colour and a
 * scrollable track list. makeAlbum builds albums in memory from numberedTitles and an optional
 * redCover image; OpenRecord shows the controller over a window of its own and replaces playback
 * with lambdas that read the test's playing track and record each requested play. Tests assign
 * `playing` and call _updateForNowPlayingTrackAndScrollTrackList to move the now-playing track,
 * click rows through the track table, and grab windows to check painted pixels. The geometry
 * functions are checked alone with worked numbers, and the last test opens a record through the
 * application delegate to check that the cover closes it.
 */
#include "AppTestSupport.h"
#include "app/LCMainWindow.h"
#include "art/LCAlbumArtView.h"
#include "record/LCRecordAlbumViewController.h"
#include "record/LCRecordLPSleeveView.h"
#include "record/LCTrackListItemView.h"
#include "record/RecordPaneGeometry.h"
#include "views/LCScrollView.h"
#include "views/ListNumberWidth.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/MediaLibrary.h>
#include <dorren/QVTrackTextLayer.h>
#include <hollin/HVColorExtensions.h>
#include <platform/Geometry.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSoundEffect>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Tracks get identifiers from idBase on: two albums of one test need different bases, or
// their tracks count as the same library items.
std::shared_ptr<LCiTunesAlbum> makeAlbum(const QStringList &titles, const QImage &cover = {},
                                         std::uint64_t idBase = 1000)
{
    // The album exists first so that each track can be built with it as its album.
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setTitle(QStringLiteral("Sleeve Test"));
    // All tracks share one library album and one artist object.
    auto itAlbum = std::make_shared<const ITLibAlbum>(QStringLiteral("Sleeve Test"), 1);
    auto artist = std::make_shared<const ITLibArtist>(QStringLiteral("Tester"));
    LCiTunesTrackList tracks;
    for (int i = 0; i < titles.size(); ++i) {
        ITLibMediaItem::Fields fields;
        fields.title = titles.at(i).toUtf8();
        // The uri holds the base and the row index, so base 1000 row 2 gives "test/1000/2.flac"
        // and albums with different bases never share a uri.
        fields.uri = "test/" + QByteArray::number(idBase) + "/" + QByteArray::number(i) + ".flac";
        fields.artist = artist;
        fields.album = itAlbum;
        // With the default base of 1000 a twelve-track album uses identifiers 1000 to 1011; an
        // album at base 5000 stays apart unless one of them has more than 4000 tracks.
        fields.persistentID = idBase + static_cast<std::uint64_t>(i);
        // Track numbers are one-based, so row 0 is track 1.
        fields.trackNumber = static_cast<std::uint32_t>(i + 1);
        tracks.append(std::make_shared<LCiTunesTrack>(
            std::make_shared<const ITLibMediaItem>(std::move(fields)), album));
    }
    album->setTracks(tracks);
    // A data image is attached even with no cover, so the no-artwork case sees an image holder
    // that has no image.
    auto data = std::make_shared<PFDataImage>();
    if (!cover.isNull())
        data->setImage(cover);
    album->setDataImage(data);
    return album;
}

// Titles run from "Song 1" to "Song n" with the given stem; n of zero gives an empty list.
QStringList numberedTitles(int n, const QString &stem = QStringLiteral("Song"))
{
    QStringList titles;
    for (int i = 1; i <= n; ++i)
        titles << stem + QLatin1Char(' ') + QString::number(i);
    return titles;
}

// A cover that is mostly red, with a blue corner.
QImage redCover(const QColor &red = QColor(200, 24, 30))
{
    // The blue square covers 40x40 of the 200x200 image, a twenty-fifth of it, so any average of
    // the image stays strongly red.
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(red);
    QPainter painter(&image);
    painter.fillRect(0, 0, 40, 40, QColor(20, 20, 220));
    return image;
}

// An open record in a pane over a window of its own, with the now-playing state in the
// test's hands. The pane's content is `size`: the window is 53 points taller.
struct OpenRecord {
    // The default content of 1000 by 747 matches the height the geometry tests use.
    explicit OpenRecord(std::shared_ptr<LCiTunesAlbum> album, QSize size = {1000, 747})
    {
        // The window is 53 points taller so the pane's content comes out at exactly `size`.
        window.resize(size + QSize(0, 53));
        window.show();
        controller.setRecordAlbum(std::move(album));
        controller.setParentMainWindow(&window);
        LCRecordAlbumViewController::Playback playback;
        // Each callback reads the struct's fields through `this` when it is called, so a test
        // changes the playback state just by assigning `playing` or `selecting`.
        playback.nowPlayingTrack = [this] { return playing; };
        // The playing album follows the playing track, and is null when nothing plays.
        playback.nowPlayingAlbum = [this] { return playing ? playing->album() : nullptr; };
        playback.playTrack = [this](const std::shared_ptr<LCiTunesTrack> &t) {
            // Plays are only recorded; no player is involved.
            played.append(t);
        };
        playback.selectingTrack = [this] { return selecting; };
        controller.setPlayback(std::move(playback));
        controller.show();
    }

    LCTrackListItemView *cell(int row) const
    {
        // qobject_cast gives null when the row's view is not a track cell.
        return qobject_cast<LCTrackListItemView *>(
            controller.recordTrackList()->viewAtRow(row));
    }

    // The window is declared before the controller, so the controller is destroyed first and the
    // window it is shown in last.
    QWidget window;
    LCRecordAlbumViewController controller;
    // The track the callbacks report as now playing; null means nothing plays.
    std::shared_ptr<LCiTunesTrack> playing;
    // Every track the pane asked to play, in the order asked.
    QList<std::shared_ptr<LCiTunesTrack>> played;
    // While true, the callbacks tell the pane that the application itself is changing the
    // selection.
    bool selecting = false;
};

} // namespace

TEST(RecordPaneGeometry, CoverSleeveAndListWidths)
{
    struct Case {
        double width;
        bool legacy;
        double cover, sleeve, list;
    };
    // At width 1000 the cover is 620 and the sleeve 380; the list is 15 narrower than the sleeve
    // with legacy scrollers (365) and as wide as the sleeve otherwise. At 800 the cover is 0.62 ×
    // 800 = 496 and the sleeve 304.
    const Case cases[] = {
        {1000, true, 620, 380, 365},
        {1000, false, 620, 380, 380},
        // 0.62 x 1001 = 620.62: the cover takes the nearest whole point, the sleeve the rest.
        {1001, true, 621, 380, 365},
        {800, false, 496, 304, 304},
    };
    for (const Case &c : cases) {
        const RecordPaneGeometry g = recordPaneGeometry(c.width, 747, c.legacy);
        EXPECT_EQ(g.cover, QRectF(0, 0, c.cover, 747)) << c.width;
        EXPECT_EQ(g.sleeve, QRectF(c.cover, 0, c.sleeve, 747)) << c.width;
        EXPECT_EQ(g.trackList.width(), c.list) << c.width << " legacy " << c.legacy;
        EXPECT_EQ(g.trackList.height(), 747);
    }
}

TEST(RecordPaneGeometry, RowTextIsCentredRoundingHalvesAway)
{
    // Every result fits (first + second − third) / 2 rounded half away from zero: 53 and 22 give
    // 15.5, so 16, while 52 and 22 give exactly 15.
    EXPECT_EQ(centredTextOriginY(53, 0, 22), 16); // 15.5 rounds up
    EXPECT_EQ(centredTextOriginY(52, 0, 22), 15);
    EXPECT_EQ(centredTextOriginY(75, 0, 44), 16); // 15.5
    EXPECT_EQ(centredTextOriginY(53, 10, 22), 21); // 20.5: the extra height counts too
}

TEST(RecordPane, BuildsCoverSleeveAndListAtTheirSizes)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum(numberedTitles(12), redCover()));
    LCRecordAlbumViewController &c = record.controller;
    ASSERT_NE(c.recordView(), nullptr);
    // The record view fills the content size given to OpenRecord.
    EXPECT_EQ(c.recordView()->size(), QSize(1000, 747));
    EXPECT_EQ(c.recordImageView()->geometry(), QRect(0, 0, 620, 747));
    // The cover shows this album, its artwork, and the large year badge.
    EXPECT_EQ(c.recordImageView()->album(), c.recordAlbum());
    EXPECT_FLOAT_EQ(c.recordImageView()->yearScale(), 1.618f);
    EXPECT_NE(c.recordImageView()->imageLayer(), nullptr);
    EXPECT_EQ(c.recordLPSleeve()->geometry(), QRect(620, 0, 380, 747));
    // The scroll view has the sleeve's size and sits at 0,0 in its parent's coordinates, not at
    // the sleeve's 620 offset in the pane.
    EXPECT_EQ(c.trackListScrollView()->geometry(), QRect(0, 0, 380, 747));
    // With legacy scrollers the list gives up 15 points to the scroll bar, matching the geometry
    // cases.
    const int expectedList = c.usesLegacyScrollers() ? 365 : 380;
    EXPECT_EQ(c.recordTrackList()->width(), expectedList);
    EXPECT_EQ(c.recordTrackList()->numberOfRows(), 12);

    // The numbers' room is that of the widest label of a twelve-row list.
    const QFont font = *tracklistFont()->fontObj();
    // Twelve rows need two-digit numbers, so the room is wider than a list that stops at nine
    // needs.
    EXPECT_EQ(c.listNumbersWidth(), maxWidthForListWithMaxOf(font, 12));
    EXPECT_GT(c.listNumbersWidth(), maxWidthForListWithMaxOf(font, 9));
    // The last cell uses the same number width, so the numbers of every row line up.
    EXPECT_EQ(record.cell(11)->trackText()->numberWidth(), c.listNumbersWidth());

    // A second load only refreshes: the same views stay.
    QWidget *view = c.recordView();
    // A second load must reuse the existing views instead of building new ones.
    c.load();
    EXPECT_EQ(c.recordView(), view);
}

TEST(RecordPane, SleeveTakesTheCoverColourAndRowsContrastWithIt)
{
    ScopedSettings settings;
    OpenRecord red(makeAlbum(numberedTitles(3), redCover()));
    // The sleeve colour follows the cover's mostly red pixels: red stays high, green low, and blue
    // well under half of red.
    const QColor sleeve = red.controller.recordLPSleeve()->albumCoverColor();
    EXPECT_GT(sleeve.red(), 150);
    EXPECT_LT(sleeve.green(), 60);
    EXPECT_GT(sleeve.red(), sleeve.blue() * 2);
    EXPECT_EQ(red.controller.recordLPSleeve()->layerBackgroundColor(), sleeve);
    // A bright red takes black text; a deep red takes white.
    EXPECT_EQ(red.controller.trackListTextColor(), QColor(Qt::black));
    OpenRecord deepRed(makeAlbum(numberedTitles(3), redCover(QColor(110, 16, 20))));
    EXPECT_EQ(deepRed.controller.trackListTextColor(), QColor(Qt::white));
    EXPECT_EQ(deepRed.cell(0)->trackText()->textColor()->objRef(), QColor(Qt::white));
    // The sleeve is painted in that colour away from the rows.
    const QImage shot = red.window.grab().toImage();
    // The point 990,740 is in the sleeve's lower right corner, below the three short rows, so only
    // the sleeve paints it.
    EXPECT_EQ(QColor(shot.pixel(990, 740)).rgb(), sleeve.rgb());

    // The playing row is a brighter red.
    red.playing = red.controller.recordAlbum()->tracks().at(1);
    // Assigning `playing` and calling the update is how each test moves the now-playing track; the
    // pane reads it back through the playback callbacks.
    red.controller._updateForNowPlayingTrackAndScrollTrackList(true);
    const QColor lit = red.cell(1)->trackText()->selected_nowPlayingColor();
    // The lit colour keeps the sleeve's hue but is brighter and at least as saturated.
    EXPECT_EQ(lit.hue(), sleeve.hue());
    EXPECT_GT(lit.value(), sleeve.value());
    EXPECT_GE(lit.saturation(), sleeve.saturation());

    // No artwork: the theme's window background.
    OpenRecord plain(makeAlbum(numberedTitles(3)));
    EXPECT_EQ(plain.controller.recordLPSleeve()->albumCoverColor(),
              TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")));
}

TEST(RecordPane, SleeveColourSurvivesTheCoverBeingDroppedFromMemory)
{
    ScopedSettings settings;
    auto album = makeAlbum(numberedTitles(1), redCover());
    // The colour is read while the cover image is still present, to compare with the colour after
    // the image goes.
    const QColor withImage = LCRecordLPSleeveView::coverColorForAlbum(album.get());
    // What the artwork loader does when it drops a cover: the image goes, its average stays.
    const QImage one = redCover().convertToFormat(QImage::Format_ARGB32_Premultiplied).scaled(
        1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The average is stored before the image is cleared, so the pane can take its colour from the
    // average alone.
    album->dataImage()->setAveragePixel(one.pixel(0, 0));
    album->dataImage()->setImage({});
    EXPECT_EQ(LCRecordLPSleeveView::coverColorForAlbum(album.get()).rgb(), withImage.rgb());
}

TEST(RecordPane, RowsShowFilteredTitlesAndWrapIntoTallerRows)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum({QStringLiteral("Morning Song (Remastered 2009)"),
                                 QStringLiteral("Hey"),
                                 QStringLiteral("The Long And Winding Road Home Across The "
                                                "Hills And Far Away From Here")},
                                redCover()));
    LCTrackTableView *table = record.controller.recordTrackList();
    // Displayed titles are filtered: the parenthesised remaster suffix is dropped.
    EXPECT_EQ(record.cell(0)->trackText()->trackTitle(), QStringLiteral("Morning Song"));
    EXPECT_EQ(record.cell(0)->trackNumber(), 1u);
    EXPECT_EQ(record.cell(2)->trackNumber(), 3u);

    // Each row is as tall as its text layer says, and the long title's row is taller.
    double total = 0;
    // Rows are stacked without gaps: each row's top is the sum of the heights above it, and its
    // cell is as tall as the row.
    for (int row = 0; row < 3; ++row) {
        const QRectF r = table->rectOfRow(row);
        EXPECT_EQ(r.top(), total) << row;
        EXPECT_EQ(r.height(), record.cell(row)->trackText()->rowHeight()) << row;
        EXPECT_EQ(record.cell(row)->height(), r.height()) << row;
        total += r.height();
    }
    // The long title wraps onto more than one line, which makes its row taller than the one-line
    // rows, while the two short rows are equally tall.
    EXPECT_GT(record.cell(2)->trackText()->lines().size(), 1u);
    EXPECT_GT(table->rectOfRow(2).height(), table->rectOfRow(1).height());
    EXPECT_EQ(table->rectOfRow(0).height(), table->rectOfRow(1).height());
}

TEST(RecordPane, TextIsCentredInItsRow)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum({QStringLiteral("Hey"),
                                 QStringLiteral("The Long And Winding Road Home Across The "
                                                "Hills And Far Away")},
                                redCover()));
    // For each cell, the first and last pixel lines holding ink are found: a line counts once a
    // pixel's red and green differ from the sleeve by more than 90 in total, and the scan of that
    // line stops there.
    for (int row = 0; row < 2; ++row) {
        LCTrackListItemView *cell = record.cell(row);
        const QImage shot = cell->grab().toImage();
        const QColor bg = record.controller.recordLPSleeve()->albumCoverColor();
        // The rows of the picture that hold ink (text differs from the sleeve colour).
        int first = -1, last = -1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                if (p.alpha() > 0 && qAbs(p.red() - bg.red()) + qAbs(p.green() - bg.green()) > 90) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0) << row;
        // Text layer bounds placed with even room above and below (within a point).
        const QRectF text = platform::flipRectY(cell->trackText()->frame(), cell->height());
        EXPECT_NEAR(text.top(), cell->height() - text.bottom(), 1.0) << row;
        EXPECT_GE(first, text.top() - 1) << row;
        EXPECT_LE(last, text.bottom() + 1) << row;
        // Ink sits well away from both edges: the row has 0.809 line heights each side.
        EXPECT_GT(first, 8) << row;
        EXPECT_LT(last, cell->height() - 8) << row;
    }
}

TEST(RecordPane, PlayingRowIsLitOverItsWholeHeight)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum({QStringLiteral("Short"),
                                 QStringLiteral("A Title Long Enough To Wrap Onto A Second Line "
                                                "Of The Sleeve")},
                                redCover()));
    // The second track, whose long title wraps, is made the playing one, so its row is taller than
    // one line.
    record.playing = record.controller.recordAlbum()->tracks().at(1);
    record.controller._updateForNowPlayingTrackAndScrollTrackList(true);
    LCTrackListItemView *lit = record.cell(1);
    ASSERT_TRUE(lit->nowPlaying());
    EXPECT_FALSE(record.cell(0)->nowPlaying());
    ASSERT_GT(lit->trackText()->lines().size(), 1u);

    const QColor highlight = lit->trackText()->selected_nowPlayingColor();
    const QColor sleeve = record.controller.recordLPSleeve()->albumCoverColor();
    const QImage shot = record.window.grab().toImage();
    const QRect listInWindow(
        record.controller.recordTrackList()->mapTo(&record.window, QPoint(0, 0)),
        record.controller.recordTrackList()->size());
    const QRectF rowRect = record.controller.recordTrackList()->rectOfRow(1);
    // x is three points in from the list's left edge, clear of any text.
    const int x = listInWindow.left() + 3;
    // rectOfRow is in list coordinates, so the list's position in the window is added; bottom is
    // the last pixel line inside the row, one above the rectangle's bottom edge.
    const int top = listInWindow.top() + static_cast<int>(rowRect.top());
    const int bottom = listInWindow.top() + static_cast<int>(rowRect.bottom()) - 1;
    // The first and last pixel lines of the row, well outside the text's picture.
    EXPECT_EQ(QColor(shot.pixel(x, top)).rgb(), highlight.rgb());
    EXPECT_EQ(QColor(shot.pixel(x, bottom)).rgb(), highlight.rgb());
    // The right end of the last line checks that the highlight spans the row's width as well, two
    // pixels in from the list's right edge.
    EXPECT_EQ(QColor(shot.pixel(listInWindow.right() - 2, bottom)).rgb(), highlight.rgb());
    // The row above is not lit: the sleeve shows through.
    EXPECT_EQ(QColor(shot.pixel(x, top - 2)).rgb(), sleeve.rgb());
}

TEST(RecordPane, ClickingATrackPlaysItWithTheClick)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum(numberedTitles(4), redCover()));
    LCTrackTableView *table = record.controller.recordTrackList();
    const auto tracks = record.controller.recordAlbum()->tracks();
    // The sound counter is shared by the whole process, so the test compares against its value
    // before these clicks rather than against zero.
    const int sounds = LCRecordAlbumViewController::playTrackSoundStarts();

    // Clicking row 2 asks for the third track to play.
    table->clickRow(2);
    ASSERT_EQ(record.played.size(), 1);
    EXPECT_EQ(record.played.at(0), tracks.at(2));
    table->clickRow(0);
    ASSERT_EQ(record.played.size(), 2);
    EXPECT_EQ(record.played.at(1), tracks.at(0));
    // Each click starts the sound again, however soon after the last.
    EXPECT_EQ(LCRecordAlbumViewController::playTrackSoundStarts(), sounds + 2);
    // A selected row keeps the sleeve's colour.
    EXPECT_EQ(table->rowViewAtRow(0)->customSelectionColor(),
              record.controller.recordLPSleeve()->albumCoverColor());

    // While the application selects a track itself, a selection change plays nothing.
    record.selecting = true;
    // Neither a play nor a click sound follows, as the two checks after it confirm.
    table->clickRow(3);
    EXPECT_EQ(record.played.size(), 2);
    EXPECT_EQ(LCRecordAlbumViewController::playTrackSoundStarts(), sounds + 2);
}

TEST(RecordPane, ATrackWithoutALibraryItemOnlyClicks)
{
    ScopedSettings settings;
    auto album = makeAlbum(numberedTitles(2), redCover());
    LCiTunesTrackList tracks = album->tracks();
    // A track built with a null library item gives a row that can be clicked but not played; the
    // click sound still starts.
    tracks.append(std::make_shared<LCiTunesTrack>(nullptr, album));
    album->setTracks(tracks);
    OpenRecord record(album);
    ASSERT_EQ(record.controller.recordTrackList()->numberOfRows(), 3);
    const int sounds = LCRecordAlbumViewController::playTrackSoundStarts();
    record.controller.recordTrackList()->clickRow(2);
    EXPECT_TRUE(record.played.isEmpty());
    EXPECT_EQ(LCRecordAlbumViewController::playTrackSoundStarts(), sounds + 1);
}

TEST(RecordPane, ClickSoundIsOurShortWaveAtItsVolume)
{
    // The sound is read from the Qt resource system, under the same path the effect's qrc source
    // names.
    QFile file(QStringLiteral(":/sounds/playTrack.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 44 bytes is the size of a canonical WAV header, so sample data must follow it.
    ASSERT_GT(bytes.size(), 44);
    // "RIFF" at offset 0 and "WAVE" at offset 8 are the standard WAV file markers.
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("WAVE"));
    // Short: well under a quarter second of 16-bit mono at 44.1 kHz.
    EXPECT_LT(bytes.size(), 44100 * 2 / 4);
    QSoundEffect *sound = LCRecordAlbumViewController::playTrackSound();
    // Repeated calls return one shared effect object.
    EXPECT_EQ(sound, LCRecordAlbumViewController::playTrackSound());
    EXPECT_FLOAT_EQ(sound->volume(), 0.38f);
    EXPECT_EQ(sound->source(), QUrl(QStringLiteral("qrc:/sounds/playTrack.wav")));
}

TEST(RecordPane, FollowsThePlayingTrackAndScrollsOnlyForItsOwnAlbum)
{
    ScopedSettings settings;
    // Thirty long titles make the list taller than the 400-point pane, so it must scroll.
    auto album = makeAlbum(numberedTitles(30, QStringLiteral("A Fairly Long Song Title Number")),
                           redCover());
    OpenRecord record(album, {1000, 400});
    LCTrackTableView *table = record.controller.recordTrackList();
    QScrollBar *bar = record.controller.trackListScrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "thirty rows must not fit 400 points";
    EXPECT_EQ(bar->value(), 0);

    // Another album plays: the marks are reloaded, nothing here is marked, nothing scrolls.
    auto other = makeAlbum(numberedTitles(3), redCover(), 5000);
    record.playing = other->tracks().at(1);
    record.controller._updateForNowPlayingTrackAndScrollTrackList(true);
    EXPECT_EQ(bar->value(), 0);
    for (int row = 0; row < table->numberOfRows(); ++row)
        EXPECT_FALSE(record.cell(row)->nowPlaying()) << row;

    // Track 25 of this album starts: it is marked and scrolled into view.
    record.playing = album->tracks().at(24);
    record.controller._updateForNowPlayingTrackAndScrollTrackList(true);
    EXPECT_TRUE(record.cell(24)->nowPlaying());
    EXPECT_FALSE(record.cell(0)->nowPlaying());
    const QRectF row = table->rectOfRow(24);
    const int viewport = record.controller.trackListScrollView()->viewport()->height();
    EXPECT_GT(bar->value(), 0);
    // The playing row lies wholly inside the visible range: the scroll position is at or above its
    // top, and position plus viewport height reaches its bottom.
    EXPECT_LE(bar->value(), row.top());
    EXPECT_GE(bar->value() + viewport, row.bottom());

    // Nothing playing: the update changes nothing.
    const int value = bar->value();
    // With nothing playing, the mark and scroll position from the last update stay as they were.
    record.playing = nullptr;
    record.controller._updateForNowPlayingTrackAndScrollTrackList(true);
    EXPECT_EQ(bar->value(), value);
    EXPECT_TRUE(record.cell(24)->nowPlaying());
}

TEST(RecordPane, RowsAreRenderedOnceAndReusedNotRenderedWhileScrolling)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum(numberedTitles(30), redCover()), {1000, 400});
    LCTrackTableView *table = record.controller.recordTrackList();
    // The cell widgets are collected so that their identity can be compared after a reload.
    QSet<QWidget *> cells;
    for (int row = 0; row < table->numberOfRows(); ++row) {
        cells.insert(table->viewAtRow(row));
        EXPECT_EQ(record.cell(row)->renderCount(), 1) << row;
    }
    QScrollBar *bar = record.controller.trackListScrollView()->verticalScrollBar();
    // Scrolling in steps of 37 points through the whole range, grabbing the window each time so
    // that every position is painted.
    for (int v = 0; v <= bar->maximum(); v += 37) {
        bar->setValue(v);
        (void)record.window.grab();
    }
    for (int row = 0; row < table->numberOfRows(); ++row)
        EXPECT_EQ(record.cell(row)->renderCount(), 1) << row;

    // A reload hands the same cells out again, each rendered once more.
    table->reloadData();
    QSet<QWidget *> again;
    for (int row = 0; row < table->numberOfRows(); ++row)
        again.insert(table->viewAtRow(row));
    EXPECT_EQ(again, cells);
    int renders = 0;
    for (int row = 0; row < table->numberOfRows(); ++row)
        renders += record.cell(row)->renderCount();
    // 30 rows, each rendered once when built and once on reload, give 60.
    EXPECT_EQ(renders, 60);
}

TEST(RecordPane, AnAlbumWithoutTracksShowsAnEmptyList)
{
    ScopedSettings settings;
    // No titles and no cover: an empty album with an empty data image.
    OpenRecord record(makeAlbum({}));
    LCTrackTableView *table = record.controller.recordTrackList();
    EXPECT_EQ(table->numberOfRows(), 0);
    EXPECT_EQ(record.controller.listNumbersWidth(), 0);
    // A click on row 0 of an empty table selects nothing and plays nothing.
    table->clickRow(0);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_TRUE(record.played.isEmpty());
}

TEST(RecordPane, ClickingTheCoverClosesTheRecord)
{
    ScopedSettings settings;
    OpenRecord record(makeAlbum(numberedTitles(2), redCover()));
    ASSERT_TRUE(record.controller.shown());
    LCAlbumArtView *cover = record.controller.recordImageView();
    // A left press at 30,30 inside the cover, sent straight to the cover widget.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), cover->mapToGlobal(QPointF(30, 30)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cover, &press);
    EXPECT_FALSE(record.controller.shown());
}

TEST(RecordPane, OpenedFromAnArtistPaneTheCoverGoesBackToIt)
{
    ScopedSettings settings;
    LCAppDelegate::Options options;
    options.windowSize = QSize(1000, 800);
    TestDelegate app(options);
    app->awakeFromNib();
    app->mainWindow()->show();

    // An LCSelectedWindowViewController is registered as the artist albums pane, so the record
    // opened from it has a pane to go back to.
    auto *artistPane = new LCSelectedWindowViewController(app.delegate.get());
    artistPane->setAppDelegate(app.delegate.get());
    artistPane->setParentMainWindow(app->mainWindow());
    app->setArtistAlbumsViewController(artistPane);
    artistPane->show();

    const auto album = makeAlbum(numberedTitles(5), redCover());
    app->selectRecordAlbum(album, artistPane);
    // QPointer turns null when the controller is deleted, which the last check waits for.
    QPointer<LCRecordAlbumViewController> record =
        qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr) << "albums open in record panes";
    ASSERT_TRUE(record->shown());
    EXPECT_EQ(record->recordAlbum(), album);
    EXPECT_EQ(record->recordTrackList()->numberOfRows(), 5);
    const int width = record->contentView()->width();
    EXPECT_EQ(record->recordImageView()->width(), platform::R(0.62 * width));

    artistPane->close(); // out of sight while the record is up
    LCAlbumArtView *cover = record->recordImageView();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), cover->mapToGlobal(QPointF(30, 30)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cover, &press);
    EXPECT_TRUE(artistPane->shown());
    // Closing from the cover clears the delegate's record pane and makes the artist pane the front
    // pane again.
    EXPECT_EQ(app->recordAlbumViewController(), nullptr);
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), artistPane);
    // The application controller lets the record go.
    EXPECT_TRUE(waitUntil([&] { return record.isNull(); }, 2000));
}
