// Listening with the window on a real MPD: what plays in the title bar and along the toolbar,
// seeking, the play badges, Play with nothing playing, Previous, Next Album, album shuffle
// across a relaunch, and an album of short tracks played to its end.

#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "art/LCAlbumArtView.h"
#include "artists/LCArtistAlbumsCollectionView.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "controls/LCButton.h"
#include "controls/LCToolbarButton.h"
#include "nowplaying/AlbumRounds.h"
#include "nowplaying/NowPlayingPosition.h"
#include "record/LCRecordAlbumViewController.h"
#include "record/LCTrackTableView.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "window/QVPositionLine.h"
#include "window/QVWindowTitlebarView.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"
#include "tools/FixtureLibrary.h"

#include <QAction>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::MpdFixture;

struct AlbumPlan {
    const char *artist;
    const char *album;
    int year;
    int tracks;
    double seconds;
};

// Five albums, two artists of at least six items each: Ann's three by year (1990, 1995, 2001),
// Bob's two (1980, 1985). "Alpha" is three 4-second tracks; "Epsilon" three of 30 seconds
// for watching one play; the rest are 3-second tracks (long enough to be seen playing on a
// loaded machine).
const AlbumPlan kFiveAlbums[] = {
    { "Ann Example", "Alpha", 1990, 3, 4.0 },   { "Ann Example", "Beta", 1995, 2, 3.0 },
    { "Ann Example", "Gamma", 2001, 2, 3.0 },   { "Bob Sample", "Delta", 1980, 3, 3.0 },
    { "Bob Sample", "Epsilon", 1985, 3, 30.0 },
};
// One long album, for a track list longer than the record pane.
const AlbumPlan kLongAlbum[] = {
    { "Cleo Long", "Many Songs", 2005, 24, 20.0 },
};

bool writeAlbums(const QString &root, const AlbumPlan *plans, int count)
{
    for (int a = 0; a < count; ++a) {
        const AlbumPlan &plan = plans[a];
        const QString folder
            = root + u'/' + QString::fromUtf8(plan.artist) + u'/' + QString::fromUtf8(plan.album);
        QDir().mkpath(folder);
        for (int number = 1; number <= plan.tracks; ++number) {
            fixtures::FixtureTrack track;
            track.fileName = QStringLiteral("%1.flac").arg(number, 2, 10, QChar(u'0'));
            track.title = QByteArray(plan.album) + " track " + QByteArray::number(number);
            track.artist = plan.artist;
            track.album = plan.album;
            track.track = QByteArray::number(number);
            track.date = QByteArray::number(plan.year);
            track.seconds = plan.seconds;
            QString error;
            if (!fixtures::writeFlacFile(folder + u'/' + track.fileName, track, {}, {}, 0,
                                         quint32(a * 100 + number), &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
    }
    return true;
}

class ListeningMpdTest : public ::testing::Test {
protected:
    void startMpd(const AlbumPlan *plans, int count)
    {
        ASSERT_TRUE(m_music.isValid());
        ASSERT_TRUE(writeAlbums(m_music.path(), plans, count));
        MpdFixture::Options options;
        options.musicDirectory = m_music.path();
        m_mpd = std::make_unique<MpdFixture>(options);
        QString error;
        ASSERT_TRUE(m_mpd->start(&error)) << error.toStdString();
    }
    void SetUp() override { startMpd(kFiveAlbums, int(std::size(kFiveAlbums))); }
    void TearDown() override
    {
        // What MPD said of it, for a failure that is MPD's side of the story.
        if (HasFailure() && m_mpd)
            std::fprintf(stderr, "MPD's log:\n%s\n", qUtf8Printable(m_mpd->log()));
        m_app.reset();
        testsupport::releaseSharedPlayer();
        m_mpd.reset();
    }

    // The window on the test's MPD, its shuffle history in the test's folder.
    std::shared_ptr<LCiTunesPlaylist> launch(QSize size = QSize(1000, 700))
    {
        LCAppDelegate::Options options;
        options.windowSize = size;
        m_app = std::make_unique<TestDelegate>(options);
        (*m_app)->setAlbumRoundsPath(m_state.filePath(QStringLiteral("quiven/album-rounds")));
        auto library = launchOnMpd(*m_app, m_mpd->settings());
        if (library) {
            for (const auto &album : library->albums())
                m_albums[album->title()] = album;
            EXPECT_TRUE(waitUntil([&] { return (*m_app)->albumRoundsLoaded(); }, 5000));
        }
        return library;
    }
    LCAppDelegate &app() { return *m_app->delegate; }

    // MPD's own word, on a connection of the test's own.
    [[nodiscard]] cadra::mpd::Pairs status() const
    {
        cadra::mpd::Connection connection(m_mpd->settings());
        if (!connection.open())
            return {};
        return connection.command({ "status" }).value_or(cadra::mpd::Pairs {});
    }
    [[nodiscard]] QByteArray statusValue(const char *name) const
    {
        for (const auto &pair : status())
            if (pair.name == name)
                return pair.value;
        return {};
    }
    [[nodiscard]] QString mpdSong() const
    {
        cadra::mpd::Connection connection(m_mpd->settings());
        if (!connection.open())
            return {};
        for (const auto &pair :
             connection.command({ "currentsong" }).value_or(cadra::mpd::Pairs {}))
            if (pair.name == "file")
                return QString::fromUtf8(pair.value);
        return {};
    }
    // MPD plays the track and the window marks it.
    bool playsAndMarks(const std::shared_ptr<LCiTunesTrack> &track, int timeoutMs = 10000)
    {
        return waitUntil(
            [&] {
                return statusValue("state") == "play" && mpdSong() == track->itTrack()->uri()
                    && app().nowPlayingTrack() == track;
            },
            timeoutMs);
    }
    // The position reading is of the playing track.
    bool positionOf(const std::shared_ptr<LCiTunesTrack> &track)
    {
        return waitUntil([&] {
            return app().nowPlayingPosition()->uri() == track->itTrack()->uriUtf8()
                && app().nowPlayingPosition()->duration() > 0;
        });
    }
    // Stopped, MPD and the window both (the play's own reports all in).
    bool stopAndSettle()
    {
        app().nowPlaying().stopPlaying();
        const bool stopped = waitUntil(
            [&] {
                return statusValue("state") == "stop" && app().playingState() == 0
                    && !app().nowPlayingTrack();
            },
            5000);
        spin(500);
        return stopped && app().playingState() == 0 && !app().nowPlayingTrack();
    }
    std::shared_ptr<LCiTunesTrack> track(const char *album, int index) const
    {
        return m_albums.value(QString::fromUtf8(album))->tracks().value(index);
    }

    ScopedSettings m_settings;
    QTemporaryDir m_music;
    QTemporaryDir m_state;
    std::unique_ptr<MpdFixture> m_mpd;
    std::unique_ptr<TestDelegate> m_app;
    QHash<QString, std::shared_ptr<LCiTunesAlbum>> m_albums;
};

} // namespace

// While a track plays or is paused, the title bar and the window title read "Title — Artist",
// the time beside it counts on from MPD's elapsed time, and the position line shows the part
// played; a click at the line's middle moves MPD to the middle of the track.
TEST_F(ListeningMpdTest, TitleBarWindowTitleAndPositionLineFollowThePlayingTrackAndSeek)
{
    ASSERT_TRUE(launch());
    QVWindowTitlebarView *title = app().titlebarView();
    const QString before = app().mainWindow()->windowTitle();
    EXPECT_TRUE(title->nowPlayingText().isEmpty());

    double clock = 100;
    app().nowPlayingPosition()->setClock([&clock] { return clock; });
    const auto epsilon = track("Epsilon", 0);
    app().playTrack(epsilon);
    ASSERT_TRUE(playsAndMarks(epsilon));
    ASSERT_TRUE(positionOf(epsilon));
    const QString text = QStringLiteral("Epsilon track 1 \u2014 Bob Sample");
    EXPECT_EQ(title->nowPlayingText(), text);
    EXPECT_EQ(app().mainWindow()->windowTitle(), text);
    EXPECT_EQ(title->nowPlayingTime(), QStringLiteral("0:00 / 0:30"));

    // Twelve seconds on the clock (once the play's reports and their readings are in): the
    // tick shows them without asking MPD.
    spin(1000);
    const auto readings = app().nowPlayingPosition()->readings();
    const double start = app().nowPlayingPosition()->elapsed();
    ASSERT_LT(start, 1.0);
    clock += 12;
    EXPECT_TRUE(waitUntil([&] { return title->nowPlayingTime() == u"0:12 / 0:30"; }, 3000))
        << qPrintable(title->nowPlayingTime());
    EXPECT_EQ(app().nowPlayingPosition()->readings(), readings);
    QVPositionLine *line = app().positionLine();
    EXPECT_NEAR(line->shownFraction(), (start + 12) / 30, 0.01);

    // Paused: the same text, the time stands.
    app().playPause();
    ASSERT_TRUE(waitUntil([&] { return statusValue("state") == "pause"; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return app().nowPlayingPosition()->readings() > readings; }));
    ASSERT_TRUE(waitUntil([&] { return !app().nowPlayingPosition()->playing(); }));
    const QString pausedTime = title->nowPlayingTime();
    clock += 20;
    spin(1200);
    EXPECT_EQ(title->nowPlayingTime(), pausedTime);
    EXPECT_EQ(title->nowPlayingText(), text);
    EXPECT_EQ(app().mainWindow()->windowTitle(), text);
    app().playPause();
    ASSERT_TRUE(waitUntil([&] { return statusValue("state") == "play"; }, 5000));

    // A click at 50 %: MPD is asked to go to 0:15.
    ASSERT_TRUE(waitUntil([&] { return line->duration() > 0; }));
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() - 2));
    EXPECT_TRUE(waitUntil(
        [&] {
            const double elapsed = statusValue("elapsed").toDouble();
            return elapsed >= 14.5 && elapsed < 17.5;
        },
        5000))
        << statusValue("elapsed").constData();

    // Nothing plays: the title bar and the window title read as before.
    app().nowPlaying().stopPlaying();
    EXPECT_TRUE(waitUntil([&] { return title->nowPlayingText().isEmpty(); }, 5000));
    EXPECT_EQ(app().mainWindow()->windowTitle(), before);
    EXPECT_EQ(line->duration(), 0);
}

// The play badge sits on the playing album's cover in the grid and in the artist's pane, and
// moves with the album.
TEST_F(ListeningMpdTest, ThePlayBadgeMovesWithThePlayingAlbum)
{
    ASSERT_TRUE(launch());
    LCRecordsImageBrowserView *grid = app().recordsViewController()->recordsImageBrowserView();
    EXPECT_EQ(grid->nowPlayingAlbum(), nullptr);

    const auto epsilon = track("Epsilon", 0);
    app().playTrack(epsilon);
    ASSERT_TRUE(playsAndMarks(epsilon));
    EXPECT_EQ(grid->nowPlayingAlbum(), m_albums.value(QStringLiteral("Epsilon")));
    EXPECT_FALSE(grid->nowPlayingPaused());

    // Bob's pane: the badge on Epsilon's cover only.
    const auto bob = epsilon->album()->artist();
    app().selectedArtist(bob, {}, nullptr);
    auto *pane = qobject_cast<LCArtistAlbumsViewController *>(app().artistAlbumsViewController());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->albumsCollectionView() != nullptr; }));
    const auto badges = [&] {
        QStringList lit;
        const LCiTunesAlbumList &albums = pane->sortedAlbums();
        for (int i = 0; i < albums.size(); ++i) {
            const auto *item = pane->albumsCollectionView()->itemAtIndex(i);
            if (item && item->albumArt() && item->albumArt()->nowPlayingBadge() != 0)
                lit << QStringLiteral("%1:%2")
                           .arg(albums.at(i)->title())
                           .arg(item->albumArt()->nowPlayingBadge());
        }
        return lit;
    };
    EXPECT_EQ(badges(), QStringList { QStringLiteral("Epsilon:1") });

    // Paused: the badge says so.
    app().playPause();
    EXPECT_TRUE(grid->nowPlayingPaused());
    EXPECT_EQ(badges(), QStringList { QStringLiteral("Epsilon:2") });
    app().playPause();

    // Another album plays: the badge goes with it, in the grid and in the pane.
    const auto delta = track("Delta", 0);
    app().playTrack(delta);
    ASSERT_TRUE(waitUntil([&] { return app().nowPlayingAlbum() == delta->album(); }));
    EXPECT_EQ(grid->nowPlayingAlbum(), delta->album());
    EXPECT_EQ(badges(), QStringList { QStringLiteral("Delta:1") });

    // Stopped: no badge anywhere.
    app().nowPlaying().stopPlaying();
    EXPECT_EQ(grid->nowPlayingAlbum(), nullptr);
    EXPECT_TRUE(badges().isEmpty());
}

// Play (Space) with nothing playing: the open record from its first track, else the grid's
// selected record, else the last album from the track after the last one heard.
TEST_F(ListeningMpdTest, PlayWithNothingPlayingPlaysTheOpenThenTheSelectedThenTheLastAlbum)
{
    ASSERT_TRUE(launch());
    app().selectViewMode(LCRecordsViewController::Albums);
    ASSERT_TRUE(app().menuItem(QStringLiteral("Play/Pause")));
    app().validateMenuItems();
    EXPECT_TRUE(app().menuItem(QStringLiteral("Play/Pause"))->isEnabled());

    // The open record.
    app().selectRecordAlbum(m_albums.value(QStringLiteral("Gamma")), nullptr);
    app().playPause();
    EXPECT_TRUE(playsAndMarks(track("Gamma", 0)));
    ASSERT_TRUE(stopAndSettle());
    app().closeSelected();

    // The record selected in the grid (its pane opened and closed again).
    LCRecordsImageBrowserView *grid = app().recordsViewController()->recordsImageBrowserView();
    const int deltaIndex = grid->indexOfItem(m_albums.value(QStringLiteral("Delta")).get());
    ASSERT_GE(deltaIndex, 0);
    grid->selectItemAtIndex(deltaIndex);
    ASSERT_TRUE(waitUntil([&] { return app().selectedShown(); }, 5000));
    app().closeSelected();
    ASSERT_EQ(grid->selectionIndex(), deltaIndex);
    app().playPause();
    EXPECT_TRUE(playsAndMarks(track("Delta", 0)));

    // Let Delta's first track end by itself: its second is the last heard from.
    ASSERT_TRUE(playsAndMarks(track("Delta", 1), 15000));
    ASSERT_TRUE(stopAndSettle());
    grid->deselectAll();
    app().closeSelected();

    // Nothing open or selected: Delta again, from where listening stopped (its second track,
    // which was cut off).
    app().playPause();
    EXPECT_TRUE(playsAndMarks(track("Delta", 1)));
}

// Previous 1 second into a track goes to the track before; 5 seconds in (the clock turned on)
// it starts the same track again.
TEST_F(ListeningMpdTest, PreviousAtOneSecondGoesBackAndAtFiveStartsTheTrackAgain)
{
    ASSERT_TRUE(launch());
    double clock = 100;
    app().nowPlayingPosition()->setClock([&clock] { return clock; });
    const auto second = track("Epsilon", 1);
    app().playTrack(second);
    ASSERT_TRUE(playsAndMarks(second));
    ASSERT_TRUE(positionOf(second));
    const QByteArray songId = statusValue("songid");

    clock += 5;
    app().prevTrack();
    // The same track, sent again: a new song in MPD's queue, from its start.
    ASSERT_TRUE(waitUntil(
        [&] { return statusValue("songid") != songId && statusValue("state") == "play"; }, 5000));
    EXPECT_EQ(mpdSong(), second->itTrack()->uri());
    EXPECT_EQ(app().nowPlayingTrack(), second);
    EXPECT_LT(statusValue("elapsed").toDouble(), 3.0);

    // A second in (the new reading in, the clock no further on): the track before.
    ASSERT_TRUE(waitUntil([&] {
        return app().nowPlayingPosition()->uri() == second->itTrack()->uriUtf8()
            && app().nowPlayingPosition()->elapsed() < 3.0;
    }));
    clock += 1;
    app().prevTrack();
    EXPECT_TRUE(playsAndMarks(track("Epsilon", 0)));
}

// Next Album without shuffle: the artist's next album by year, else the grid's next album.
TEST_F(ListeningMpdTest, NextAlbumGoesToTheArtistsNextByYearElseTheGridsNext)
{
    ASSERT_TRUE(launch());
    app().selectViewMode(LCRecordsViewController::Albums);
    ASSERT_FALSE(app().shuffleAlbums());
    // Bob: Delta (1980), then Epsilon (1985).
    app().playTrack(track("Delta", 1));
    ASSERT_TRUE(playsAndMarks(track("Delta", 1)));
    app().nextAlbum();
    EXPECT_TRUE(playsAndMarks(track("Epsilon", 0)));

    // Epsilon is Bob's last: the album after it in the grid (the first after the end).
    const LCiTunesAlbumList grid = app().recordsViewController()->sortedRecordsContent();
    const qsizetype at = grid.indexOf(m_albums.value(QStringLiteral("Epsilon")));
    ASSERT_GE(at, 0);
    const auto expected = grid.at((at + 1) % grid.size());
    // Through its shortcut, as the menubar routes it.
    QAction *item = app().menuItem(QStringLiteral("Next Album"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    app().validateMenuItems();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(playsAndMarks(expected->firstTrack()));
}

// Shuffle Albums over five albums: when an album ends the next comes from those not played in
// this round, every album once before any repeats (Next Album takes the same order); the
// round's history survives a relaunch.
TEST_F(ListeningMpdTest, ShuffleRoundsPlayEveryAlbumOnceBeforeAnyRepeatsAcrossARelaunch)
{
    ASSERT_TRUE(launch());
    // The switch in the toolbar, kept in the settings.
    LCToolbarButton *button = app().shuffleAlbumsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_TRUE(app().shuffleAlbums());
    EXPECT_TRUE(m_settings.defaults().boolForKey(kShuffleAlbumsKey));

    // The albums in the order they played, by title (a relaunch makes new album objects).
    QStringList order;
    const auto follow = [&] {
        const auto album = app().nowPlayingAlbum();
        if (album && (order.isEmpty() || order.last() != album->title()))
            order << album->title();
    };
    // Beta plays to its end by itself; the next album follows from the round.
    app().playTrack(track("Beta", 0));
    ASSERT_TRUE(playsAndMarks(track("Beta", 0)));
    follow();
    ASSERT_TRUE(waitUntil(
        [&] {
            follow();
            return order.size() >= 2 && statusValue("state") == "play";
        },
        20000));
    EXPECT_EQ(order.at(0), QStringLiteral("Beta"));
    EXPECT_NE(order.at(1), order.at(0));
    // One more through Next Album.
    app().nextAlbum();
    ASSERT_TRUE(waitUntil(
        [&] {
            follow();
            return order.size() >= 3;
        },
        10000));

    // Quit and launch again on the same settings and history.
    m_app.reset();
    testsupport::releaseSharedPlayer();
    m_settings.relaunchDefaults();
    ASSERT_TRUE(launch());
    EXPECT_TRUE(app().shuffleAlbums());
    EXPECT_TRUE(app().shuffleAlbumsButton()->isChecked());
    // Three played so far this round: the other two come next, then a new round.
    const auto resumed = m_albums.value(order.last());
    ASSERT_TRUE(resumed);
    app().playTrack(resumed->firstTrack());
    ASSERT_EQ(app().nowPlayingAlbum(), resumed);
    for (int i = 0; i < 3; ++i) {
        const qsizetype before = order.size();
        app().nextAlbum();
        ASSERT_TRUE(waitUntil(
            [&] {
                follow();
                return order.size() > before;
            },
            10000))
            << i;
    }
    ASSERT_EQ(order.size(), 6) << qPrintable(order.join(u','));
    // Five different albums, then a new round that does not open with the fifth.
    EXPECT_EQ(QSet<QString>(order.cbegin(), order.cbegin() + 5).size(), 5)
        << qPrintable(order.join(u','));
    EXPECT_NE(order.at(5), order.at(4));
}

// An album of three 4-second tracks plays through to its end; then the button shows play.
TEST_F(ListeningMpdTest, AnAlbumOfThreeFourSecondTracksPlaysToItsEndAndTheButtonShowsPlay)
{
    ASSERT_TRUE(launch());
    const auto tracks = m_albums.value(QStringLiteral("Alpha"))->tracks();
    ASSERT_EQ(tracks.size(), 3);
    app().playTrack(tracks.at(0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(playsAndMarks(tracks.at(i), 15000)) << i;
    ASSERT_TRUE(waitUntil([&] { return app().playingState() == 0; }, 15000));
    EXPECT_EQ(statusValue("state"), "stop");
    EXPECT_EQ(app().nowPlayingTrack(), nullptr);
    EXPECT_EQ(app().playPauseButton()->image(),
              app().toolbarImage_named(QStringLiteral("playButton")))
        << "the button still shows pause";
    spin(500);
    EXPECT_EQ(statusValue("state"), "stop");
}

class ListeningLongAlbumMpdTest : public ListeningMpdTest {
protected:
    void SetUp() override { startMpd(kLongAlbum, int(std::size(kLongAlbum))); }
};

// Opening the record whose track plays shows that track: the list is scrolled to it.
TEST_F(ListeningLongAlbumMpdTest, ReopeningThePlayingRecordScrollsToThePlayingTrack)
{
    ASSERT_TRUE(launch(QSize(760, 520)));
    const auto album = m_albums.value(QStringLiteral("Many Songs"));
    const auto playing = album->tracks().value(21);
    app().playTrack(playing);
    ASSERT_TRUE(playsAndMarks(playing));

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        app().selectRecordAlbum(album, nullptr);
        auto *record
            = qobject_cast<LCRecordAlbumViewController *>(app().recordAlbumViewController());
        ASSERT_NE(record, nullptr);
        LCTrackTableView *list = record->recordTrackList();
        ASSERT_NE(list, nullptr);
        QScrollArea *scroll = list->enclosingScrollView();
        ASSERT_NE(scroll, nullptr);
        const QRectF row = list->rectOfRow(21);
        const auto rowShown = [&] {
            const int top = scroll->verticalScrollBar()->value();
            const int height = scroll->viewport()->height();
            return height > 0 && row.top() >= top && row.bottom() <= top + height;
        };
        EXPECT_TRUE(waitUntil(rowShown, 3000))
            << "row " << row.top() << ".." << row.bottom() << ", shown from "
            << scroll->verticalScrollBar()->value() << " for " << scroll->viewport()->height();
        app().closeSelected();
        spin(100);
    }
}
