// The library shown from the stored index at the next launch, against a real MPD: the same
// library as a fresh read, shown while MPD does not answer, replaced when MPD's database
// changed, and never taken from another MPD's index.

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LibraryIndex.h"
#include "cadra/MpdPlayer.h"

#include "testsupport/MpdFixture.h"
#include "tools/SyntheticDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using testsupport::MpdFixture;

namespace {

bool spinUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Artists, their albums and their tracks' identifiers, in library order.
QStringList shape(const LCiTunesPlaylist &library)
{
    QStringList out;
    for (const auto &artist : library.artists()) {
        out << artist->name();
        for (const auto &album : artist->albums()) {
            QString line = QStringLiteral("  ") + album->title() + u' '
                + QString::number(album->releaseYear());
            for (const auto &track : album->tracks())
                line += u' ' + QString::number(track->itTrack()->persistentID(), 16);
            out << line;
        }
    }
    return out;
}

bool writeDatabase(const QString &path, int songs, int artists, int albums, qint64 mtime)
{
    fixtures::SyntheticOptions options;
    options.songs = songs;
    options.artists = artists;
    options.albums = albums;
    if (!fixtures::writeSyntheticDatabase(path, options))
        return false;
    // MPD reports the database file's time as its "db_update".
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::fromSecsSinceEpoch(mtime),
                            QFileDevice::FileModificationTime);
}

MpdFixture::Options syntheticOptions(const QString &db)
{
    MpdFixture::Options o;
    o.databaseFile = db;
    o.metadataToUse = QString::fromLatin1(fixtures::metadataToUseSetting());
    o.stickers = false;
    return o;
}

TEST(WarmStart, IndexGivesTheSameLibraryAsMpd)
{
    MpdFixture mpd({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 0 });
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    QTemporaryDir cache;

    auto cold = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    cold->setIndexDirectory(cache.path());
    ASSERT_TRUE(cold->loadFromITunes({})) << qPrintable(cold->loadError());
    EXPECT_FALSE(cold->loadedFromIndex());
    ASSERT_TRUE(
        QFile::exists(cadra::LibraryIndex::filePath(cache.path(), mpd.settings().address())));

    auto warm = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    warm->setIndexDirectory(cache.path());
    ASSERT_TRUE(warm->loadFromITunes({}));
    EXPECT_TRUE(warm->loadedFromIndex()); // MPD's database did not change
    EXPECT_GT(warm->loadTimings().fromIndex, 0.0);
    EXPECT_EQ(shape(*warm), shape(*cold));
    EXPECT_EQ(warm->tracks().size(), cold->tracks().size());
    EXPECT_EQ(warm->ourTracksForPersistentIDs().keys().size(),
              cold->ourTracksForPersistentIDs().keys().size());
    // Files are found where MPD keeps them, as after a fresh read.
    const auto item = warm->albums().value(0)->firstTrack()->itTrack();
    EXPECT_EQ(item->location(), cold->albums().value(0)->firstTrack()->itTrack()->location());

    // A damaged index is ignored and the library read from MPD as usual, then stored again.
    const QString path = cadra::LibraryIndex::filePath(cache.path(), mpd.settings().address());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    auto afterDamage = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    afterDamage->setIndexDirectory(cache.path());
    ASSERT_TRUE(afterDamage->loadFromITunes({}));
    EXPECT_FALSE(afterDamage->loadedFromIndex());
    EXPECT_EQ(shape(*afterDamage), shape(*cold));
    EXPECT_TRUE(cadra::LibraryIndex::read(path, mpd.settings().address()));

    // Another MPD with the same cache folder finds no index of its own.
    MpdFixture other({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 0 });
    ASSERT_TRUE(other.start(&error)) << qPrintable(error);
    auto second = std::make_shared<LCiTunesPlaylist>(nullptr, other.settings());
    second->setIndexDirectory(cache.path());
    ASSERT_TRUE(second->loadFromITunes({}));
    EXPECT_FALSE(second->loadedFromIndex());
}

TEST(WarmStart, APreloadedIndexGoesOnceToTheFirstLoadOfItsMpdAndFolder)
{
    MpdFixture mpd({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 0 });
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    QTemporaryDir cache, otherCache;
    const QString path = cadra::LibraryIndex::filePath(cache.path(), mpd.settings().address());
    auto cold = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    cold->setIndexDirectory(cache.path());
    ASSERT_TRUE(cold->loadFromITunes({})) << qPrintable(cold->loadError());

    // Built at once here; with the file gone, only a load that takes the preload can still
    // start from the index.
    LCiTunesPlaylist::preloadFromIndex(mpd.settings(), cache.path(), false);
    ASSERT_TRUE(QFile::remove(path));
    const auto loadFrom = [](const cadra::mpd::ConnectionSettings &settings,
                             const QString &directory, bool ownArtistClass = false) {
        auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
        library->setIndexDirectory(directory);
        if (ownArtistClass)
            library->setArtistClass([] { return std::make_shared<LCiTunesArtist>(); });
        EXPECT_TRUE(library->loadFromITunes({})) << qPrintable(library->loadError());
        return library;
    };
    // Not for another index folder, another MPD, or artists of another class.
    EXPECT_FALSE(loadFrom(mpd.settings(), otherCache.path())->loadedFromIndex());
    MpdFixture other({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 0 });
    ASSERT_TRUE(other.start(&error)) << qPrintable(error);
    EXPECT_FALSE(loadFrom(other.settings(), cache.path())->loadedFromIndex());
    EXPECT_FALSE(loadFrom(mpd.settings(), cache.path(), true)->loadedFromIndex());
    ASSERT_TRUE(QFile::remove(path)); // the load just made wrote it again

    int reloads = 0;
    auto warm = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    warm->setIndexDirectory(cache.path());
    warm->setReloadedHandler([&] { ++reloads; });
    ASSERT_TRUE(warm->loadFromITunes({}));
    EXPECT_TRUE(warm->loadedFromIndex());
    EXPECT_EQ(shape(*warm), shape(*cold));
    EXPECT_EQ(warm->ourTracksForPersistentIDs().keys().size(),
              cold->ourTracksForPersistentIDs().keys().size());
    for (const auto &artist : warm->artists())
        EXPECT_EQ(artist->library(), warm);
    // The index's key came along: MPD's unchanged database keeps the library as it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(warm->loadedFromIndex());
    // Taken once: the next load finds no index.
    EXPECT_FALSE(loadFrom(mpd.settings(), cache.path())->loadedFromIndex());

    // Built in the background while a load asks for it at once: the load waits for it, or
    // builds it itself when the task has not begun.
    LCiTunesPlaylist::preloadFromIndex(mpd.settings(), cache.path());
    const auto raced = loadFrom(mpd.settings(), cache.path());
    EXPECT_TRUE(raced->loadedFromIndex());
    EXPECT_EQ(shape(*raced), shape(*cold));
}

TEST(WarmStart, ShownWhileMpdIsStoppedAndReplacedWhenItsDatabaseChanged)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("db"));
    ASSERT_TRUE(writeDatabase(db, 240, 4, 20, 1700000000));
    MpdFixture mpd(syntheticOptions(db));
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    const QString cache = dir.filePath(QStringLiteral("cache"));
    {
        auto cold = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
        cold->setIndexDirectory(cache);
        ASSERT_TRUE(cold->loadFromITunes({})) << qPrintable(cold->loadError());
        ASSERT_EQ(cold->artists().size(), 4);
    }

    // MPD comes back with another database, and stops answering at once.
    mpd.stop();
    ASSERT_TRUE(writeDatabase(db, 300, 5, 25, 1700000500));
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    const auto pid = pid_t(mpd.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    // The player the library's tracks are played on: the same MPD.
    cadra::mpd::PlayerOptions playerOptions;
    playerOptions.settings = mpd.settings();
    const auto player = cadra::mpd::Player::create(playerOptions);
    cadra::mpd::Player::setShared(player);
    const struct PlayerGone {
        std::shared_ptr<cadra::mpd::Player> player;
        ~PlayerGone()
        {
            cadra::mpd::Player::setShared(nullptr);
            player->shutdown();
        }
    } playerGone { player };

    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    library->setIndexDirectory(cache);
    int completions = 0, reloads = 0;
    QString failure;
    library->setReloadedHandler([&] { ++reloads; });
    library->loadArtists([&] { ++completions; }, [&](const QString &e) { failure = e; });
    const bool shown = spinUntil([&] { return completions > 0; }, 20000);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(shown) << "the stored library was not shown while MPD was stopped";
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(library->artists().size(), 4);
    EXPECT_EQ(library->tracks().size(), 240);
    const std::weak_ptr<const ITLibMediaItem> fromIndex = library->tracks().value(0);

    ASSERT_TRUE(spinUntil([&] { return reloads > 0; })) << qPrintable(failure);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(library->loadedFromIndex());
    EXPECT_EQ(library->artists().size(), 5);
    EXPECT_EQ(library->tracks().size(), 300);
    EXPECT_EQ(library->albums().size(), 25);
    EXPECT_EQ(library->ourTracksForPersistentIDs().size(), 300);
    for (const auto &artist : library->artists())
        EXPECT_EQ(artist->library(), library);

    // The player's list goes with the new library: it has the songs MPD gained, points at the
    // new items' URIs, and no longer keeps the index's library alive.
    ASSERT_TRUE(spinUntil([&] {
        const auto tracks = library->slowTracks();
        return tracks && tracks->size() == 300;
    }));
    const auto tracks = library->slowTracks();
    EXPECT_EQ(tracks->heldCount(), 300);
    for (const auto &item : library->tracks()) {
        const auto track = library->scriptingBridgeTrackForITLibMediaItem(*item);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->uri(), item->uriUtf8());
    }
    EXPECT_TRUE(spinUntil([&] { return fromIndex.expired(); }, 10000));

    // The index now holds the new library.
    const auto stored = cadra::LibraryIndex::read(
        cadra::LibraryIndex::filePath(cache, mpd.settings().address()), mpd.settings().address());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->items.size(), 300);
    EXPECT_EQ(stored->key.databaseUpdate, 1700000500);
}

} // namespace
