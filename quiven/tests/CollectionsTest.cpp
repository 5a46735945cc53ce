#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "art/TextCover.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "collections/QVAddItem_toCollection_MenuButton.h"
#include "collections/QVCollection.h"
#include "collections/QVCollectionsSaver.h"
#include "collections/QVCollections_ViewController.h"
#include "controls/HVSegmentedControl.h"
#include "panes/LCSelectedWindowViewController.h"
#include "record/LCRecordAlbumViewController.h"
#include "records/LCRecordsViewController.h"
#include "theme/TBThemeFile.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/tests/TestItems.h"

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using quiven::collections::GridLayout;

// Three artists of two albums each, in memory. Artist and album records come from the
// library's own grouping, as at launch. Artwork asked of it fails at once: its MPD socket
// does not exist. The panes reach the shared library, so the app's tests register theirs.
struct Library {
    explicit Library(const ITLibMediaItemList &items, bool shared = false)
    {
        const auto nowhere = cadra::mpd::ConnectionSettings::unixSocket(
            QStringLiteral("/nonexistent/quiven-collections-test.socket"));
        library = shared ? LCiTunesPlaylist::initWithITunesPlaylist(nullptr, nowhere)
                         : std::make_shared<LCiTunesPlaylist>(nullptr, nowhere);
        library->setTracks(items);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
    }
    std::shared_ptr<LCiTunesArtist> artist(const QString &name) const
    {
        for (const auto &a : library->artists())
            if (a->name() == name)
                return a;
        return nullptr;
    }
    std::shared_ptr<LCiTunesAlbum> album(const QString &title) const
    {
        for (const auto &a : library->artists())
            for (const auto &album : a->albums())
                if (album->title() == title)
                    return album;
        return nullptr;
    }
    std::shared_ptr<LCiTunesPlaylist> library;
};

ITLibMediaItemList threeArtists(testitems::Factory &items)
{
    ITLibMediaItemList tracks;
    for (const QString &artist :
         { QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy") })
        for (const QString &album : { QStringLiteral("One"), QStringLiteral("Two") })
            tracks.append(items.album(artist, artist + u' ' + album, 3));
    return tracks;
}

std::uint64_t idOf(const QVariant &entry)
{
    return entry.toMap().value(kCollectionItemIDKey).toULongLong();
}

QString typeOf(const QVariant &entry)
{
    return entry.toMap().value(kCollectionItemTypeKey).toString();
}

QString titleOf(const QVCollectionItem &item)
{
    if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item))
        return u"album " + (*album)->title();
    if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item))
        return u"artist " + (*artist)->name();
    return QStringLiteral("nothing");
}

QStringList titlesOf(const QList<QVCollectionItem> &items)
{
    QStringList titles;
    for (const auto &item : items)
        titles << titleOf(item);
    return titles;
}

// What the settings file holds on disk, read through a copy so that no settings object of
// this process answers from memory.
QVariant storedOnDisk(const QString &settingsFile, const QString &key = COLLECTIONS_K)
{
    static int serial = 0;
    const QString copy = settingsFile + QStringLiteral(".copy%1.conf").arg(++serial);
    QFile::remove(copy);
    if (!QFile::copy(settingsFile, copy))
        return {};
    QVariant value;
    {
        QSettings settings(copy, QSettings::IniFormat);
        value = settings.value(key);
    }
    QFile::remove(copy);
    return value;
}

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

void clickAt(QWidget *target, const QPoint &point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF global = target->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

void clickGridItem(LCCollectionContentsCollectionView_ *grid, int index,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    clickAt(grid->viewport(), grid->itemRect(index).center(), modifiers);
}

// A collections controller on its own, shown at its first size, with throw-away settings.
struct Controller {
    Controller()
        : lib(threeArtists(items))
    {
        vc = std::make_unique<QVCollections_ViewController>();
        vc->view()->show();
        // Writes follow at once here; the delay itself is not what these tests are about.
        vc->saver()->setDelay(0);
    }
    ~Controller() { vc.reset(); }
    bool waitForSave()
    {
        return waitUntil([&] { return !vc->saver()->pending(); });
    }
    QString file() const { return settings.defaults().filePath(); }

    ScopedSettings settings;
    testitems::Factory items;
    Library lib;
    std::unique_ptr<QVCollections_ViewController> vc;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The record and its stored form

TEST(Collection, ANewCollectionIsUntitledAndEmptyAndGetsAFreshIdentifier)
{
    QVCollection a, b;
    EXPECT_EQ(a.name(), QStringLiteral("Untitled Collection"));
    EXPECT_TRUE(a.items().isEmpty());
    EXPECT_FALSE(a.UUID().isNull());
    EXPECT_NE(a.UUID(), b.UUID());
    const QVariantMap saved = a.savedCollection();
    EXPECT_EQ(saved.value(kCollectionNameKey).toString(), QStringLiteral("Untitled Collection"));
    EXPECT_TRUE(saved.value(kCollectionItemsKey).toList().isEmpty());
}

TEST(Collection, AnAlbumThenAnArtistAreStoredInOrderByTheirReferenceItemsAsNumbers)
{
    testitems::Factory items;
    Library lib(threeArtists(items));
    const auto album = lib.album(QStringLiteral("Bob Two"));
    const auto artist = lib.artist(QStringLiteral("Cy"));
    ASSERT_TRUE(album && artist);
    QVCollection collection;
    collection.setName(QStringLiteral("Evening"));
    collection.addItem(album);
    collection.addItem(artist);
    // The same record may go in twice.
    collection.addItem(album);

    const QVariantMap saved = collection.savedCollection();
    EXPECT_EQ(saved.value(kCollectionNameKey).toString(), QStringLiteral("Evening"));
    const QVariantList entries = saved.value(kCollectionItemsKey).toList();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(typeOf(entries[0]), QStringLiteral("album_type"));
    EXPECT_EQ(typeOf(entries[1]), QStringLiteral("artist_type"));
    EXPECT_EQ(entries[0].toMap().value(kCollectionItemIDKey).metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(idOf(entries[0]), album->tracks().first()->itTrack()->persistentID());
    EXPECT_EQ(idOf(entries[1]), artist->tracks().first()->persistentID());
    EXPECT_EQ(entries[2], entries[0]);

    // Read back against the same library: the same records in the same order.
    const auto rebuilt = QVCollection::collectionFromSaved(saved, QVCollectionIndex(*lib.library));
    EXPECT_EQ(rebuilt->name(), QStringLiteral("Evening"));
    EXPECT_EQ(titlesOf(rebuilt->items()),
              QStringList({ "album Bob Two", "artist Cy", "album Bob Two" }));
    EXPECT_NE(rebuilt->UUID(), collection.UUID());
}

TEST(Collection, EntriesResolveThroughTheirReferenceAndUnresolvedOnesKeepTheirPlace)
{
    testitems::Factory items;
    const ITLibMediaItemList all = threeArtists(items);
    Library before(all);
    const auto annOne = before.album(QStringLiteral("Ann One"));
    const auto bob = before.artist(QStringLiteral("Bob"));
    const auto cyTwo = before.album(QStringLiteral("Cy Two"));
    QVCollection collection;
    collection.addItem(annOne);
    collection.addItem(bob);
    collection.addItem(cyTwo);
    const QVariantMap saved = collection.savedCollection();

    // The next launch finds a library without Ann One's first track (a file renamed) and
    // without Bob's first item; the other items of both are still there. Artists need six
    // items to count, so both get a third album.
    ITLibMediaItemList later;
    for (const auto &item : all)
        if (item->persistentID() != idOf(saved.value(kCollectionItemsKey).toList()[0])
            && item->persistentID() != idOf(saved.value(kCollectionItemsKey).toList()[1]))
            later.append(item);
    later.append(items.album(QStringLiteral("Ann"), QStringLiteral("Ann Three"), 3));
    later.append(items.album(QStringLiteral("Bob"), QStringLiteral("Bob Three"), 3));
    Library after(later);
    ASSERT_TRUE(after.album(QStringLiteral("Ann One")));
    const QVCollectionIndex index(*after.library);

    const auto rebuilt = QVCollection::collectionFromSaved(saved, index);
    // The album lost its reference track: not shown, though its other tracks remain. Bob's
    // entry is not found either (its reference item is gone from every artist).
    EXPECT_EQ(titlesOf(rebuilt->items()), QStringList({ "album Cy Two" }));
    // Written back unchanged, in place: nothing is lost while the library is incomplete.
    EXPECT_EQ(rebuilt->savedCollection(), saved);

    // Removing the one shown item leaves the two unresolved entries where they were.
    rebuilt->removeItemsAtIndexes({ 0 });
    const QVariantList kept = rebuilt->savedCollection().value(kCollectionItemsKey).toList();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], saved.value(kCollectionItemsKey).toList()[0]);
    EXPECT_EQ(kept[1], saved.value(kCollectionItemsKey).toList()[1]);

    // Back in the full library, all three come back.
    EXPECT_EQ(
        titlesOf(
            QVCollection::collectionFromSaved(saved, QVCollectionIndex(*before.library))->items()),
        QStringList({ "album Ann One", "artist Bob", "album Cy Two" }));
}

TEST(Collection, AnArtistIsFoundThroughAnyOfItsItemsAndAnAlbumThroughAnyOfItsTracks)
{
    testitems::Factory items;
    Library lib(threeArtists(items));
    const auto bob = lib.artist(QStringLiteral("Bob"));
    const auto bobTwo = lib.album(QStringLiteral("Bob Two"));
    const QVCollectionIndex index(*lib.library);
    for (const auto &item : bob->tracks())
        EXPECT_EQ(index.artist(item->persistentID()), bob);
    for (const auto &track : bobTwo->tracks())
        EXPECT_EQ(index.album(track->itTrack()->persistentID()), bobTwo);
    EXPECT_EQ(index.artist(12345), nullptr);

    // Stored entries of another type, without a type, or with a damaged identifier are kept
    // and shown as nothing; a collection without a name gets one.
    const QVariantList entries {
        QVariantMap { { kCollectionItemTypeKey, QStringLiteral("playlist_type") },
                      { kCollectionItemIDKey,
                        QVariant::fromValue<qulonglong>(bob->tracks().last()->persistentID()) } },
        QVariantMap {},
        QVariantMap { { kCollectionItemTypeKey, kArtistType },
                      { kCollectionItemIDKey, QStringLiteral("not a number") } },
        QVariantMap { { kCollectionItemTypeKey, kArtistType },
                      { kCollectionItemIDKey,
                        QVariant::fromValue<qulonglong>(bob->tracks().last()->persistentID()) } },
    };
    const auto rebuilt = QVCollection::collectionFromSaved(
        QVariantMap { { kCollectionItemsKey, entries } }, index);
    EXPECT_EQ(rebuilt->name(), QStringLiteral("Untitled Collection"));
    EXPECT_EQ(titlesOf(rebuilt->items()), QStringList({ "artist Bob" }));
    EXPECT_EQ(rebuilt->savedCollection().value(kCollectionItemsKey).toList(), entries);
}

TEST(Collection, TheLibrarysIndexIsSharedWhileInUseAndNotKeptAfter)
{
    testitems::Factory items;
    Library lib(threeArtists(items));
    const auto bob = lib.artist(QStringLiteral("Bob"));
    auto index = QVCollectionIndex::forLibrary(lib.library);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->artist(bob->tracks().first()->persistentID()), bob);
    EXPECT_EQ(QVCollectionIndex::forLibrary(lib.library), index);
    // An entry for every item of the library: gone with its last holder, made again on demand.
    const std::weak_ptr<const QVCollectionIndex> held = index;
    index.reset();
    EXPECT_TRUE(held.expired());
    const auto again = QVCollectionIndex::forLibrary(lib.library);
    EXPECT_EQ(again->artist(bob->tracks().first()->persistentID()), bob);
}

TEST(Collection, StoredIdentifiersAreReadBackExactly)
{
    struct Case {
        QVariant stored;
        std::optional<std::uint64_t> expected;
    };
    const std::uint64_t top = 0xF123456789ABCDEFull;
    const Case cases[] = {
        { QVariant::fromValue<qulonglong>(top), top },
        { QVariant::fromValue<qulonglong>(~0ull), ~0ull },
        // A signed 64-bit number carries the same bits.
        { QVariant::fromValue<qlonglong>(qlonglong(top)), top },
        { QVariant::fromValue<int>(7), 7 },
        { QVariant(QStringLiteral("17375705325400624623")), 17375705325400624623ull },
        { QVariant(9007199254740992.0), 9007199254740992ull },
        // Past 2^53 a double may stand for another number: not taken.
        { QVariant(18446744073709549568.0), std::nullopt },
        { QVariant(1.5), std::nullopt },
        { QVariant(QStringLiteral("12ab")), std::nullopt },
        { QVariant(), std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVCollection::identifierFromStored(c.stored), c.expected)
            << c.stored.toString().toStdString();
}

TEST(CollectionsStore, IdentifiersWithTheTopBitSetRoundTripThroughTheSettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quiven.conf"));
    const std::uint64_t ids[] = { 0x8000000000000000ull, ~0ull, 0xF123456789ABCDEFull, 0, 1 };
    // One collection (a list of one is written differently) and then several.
    for (int count : { 1, 3 }) {
        QVariantList collections;
        for (int c = 0; c < count; ++c) {
            QVariantList entries;
            for (std::uint64_t id : ids)
                entries.append(
                    QVariantMap { { kCollectionItemTypeKey, kAlbumType },
                                  { kCollectionItemIDKey, QVariant::fromValue<qulonglong>(id) } });
            collections.append(QVariantMap { { kCollectionNameKey, QStringLiteral("C%1").arg(c) },
                                             { kCollectionItemsKey, entries } });
        }
        ASSERT_TRUE(QVCollectionsSaver::writeCollections(file, collections));
        const QVariantList read = storedOnDisk(file).toList();
        ASSERT_EQ(read.size(), count);
        for (int c = 0; c < count; ++c) {
            const QVariantMap collection = read[c].toMap();
            EXPECT_EQ(collection.value(kCollectionNameKey).toString(),
                      QStringLiteral("C%1").arg(c));
            const QVariantList entries = collection.value(kCollectionItemsKey).toList();
            ASSERT_EQ(entries.size(), qsizetype(std::size(ids)));
            for (qsizetype i = 0; i < entries.size(); ++i)
                EXPECT_EQ(QVCollection::identifierFromStored(
                              entries[i].toMap().value(kCollectionItemIDKey)),
                          ids[i])
                    << count << " " << i;
        }
    }
}

namespace {

QVariantMap storedCollection(const QString &name, const QList<std::uint64_t> &ids,
                             const QVariantMap &extra = {})
{
    QVariantList entries;
    for (qsizetype i = 0; i < ids.size(); ++i)
        entries.append(
            QVariantMap { { kCollectionItemTypeKey, i % 2 ? kArtistType : kAlbumType },
                          { kCollectionItemIDKey, QVariant::fromValue<qulonglong>(ids[i]) } });
    QVariantMap collection { { kCollectionNameKey, name }, { kCollectionItemsKey, entries } };
    collection.insert(extra);
    return collection;
}

// Stored forms that reach every rule of the settings file's escaping: NUL bytes followed by
// hexadecimal digits, control and non-ASCII bytes, quotes, backslashes, the characters that
// make Qt quote a value, spaces at the ends, text beyond Latin-1, and the three list shapes.
QList<std::pair<const char *, QVariantList>> storedForms()
{
    QList<std::uint64_t> many;
    std::uint64_t id = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 40; ++i) {
        id = id * 6364136223846793005ull + 1442695040888963407ull;
        many.append(id);
    }
    many.append(
        { 0, 1, 0x0A0B0C0D0E0F1011ull, 0x8000000000000000ull, ~0ull, 0x2C3B3D2022205C00ull });
    return {
        { "no collections", {} },
        { "one empty collection", { storedCollection(QStringLiteral("Untitled"), {}) } },
        { "one collection", { storedCollection(QStringLiteral("Road"), many) } },
        { "several, with awkward names",
          { storedCollection(QStringLiteral("a, b; c = d"), many),
            storedCollection(QStringLiteral(" spaced "), { 7 }),
            storedCollection(QStringLiteral("quote \" and \\ backslash"), many.mid(3, 5)),
            storedCollection(QStringLiteral("tab\tnew\nline \x7f"), {}),
            storedCollection(QStringLiteral("Café 日本 🎵"), many.mid(10, 3)),
            storedCollection(QString(), { 0xFFFFFFFF00000000ull }) } },
        { "entries kept with keys of their own",
          { storedCollection(QStringLiteral("Kept"), { 42 },
                             { { QStringLiteral("note_k"), QStringLiteral("x") } }),
            QVariantMap { { kCollectionItemsKey,
                            QVariantList { QVariantMap {
                                { kCollectionItemTypeKey, QStringLiteral("playlist") } } } } } } },
    };
}

// The value of "COLLECTIONS_K=" in a settings file, as it stands in the file.
QByteArray storedLine(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : in.readAll().split('\n'))
        if (line.startsWith("COLLECTIONS_K="))
            return line.mid(int(qstrlen("COLLECTIONS_K=")));
    return {};
}

// A settings file as the program leaves it: other keys before and after the collections, a
// group, and collections stored already; written by Qt's own settings object.
void writeSeed(const QString &file, const QVariantList &collections)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("VIEWCHANGER_DEFAULT"), 2);
    settings.setValue(QStringLiteral("mainWindow_savedFrame_k"),
                      QStringLiteral("{{1, 2}, {849, 582}}"));
    settings.setValue(QStringLiteral("otherKey"), QStringLiteral("kept, with a comma"));
    settings.setValue(QStringLiteral("ZZ_last"), true);
    settings.setValue(QStringLiteral("Group/inside"), QStringLiteral("grouped"));
    settings.setValue(COLLECTIONS_K, collections);
    settings.sync();
}

} // namespace

// The collections' text is made without Qt's settings writer but must be the very bytes it
// writes, so that the file reads back exactly as before.
TEST(CollectionsStore, TheStoredTextIsTheOneQtsSettingsWriterMakes)
{
    QTemporaryDir dir;
    int serial = 0;
    for (const auto &[what, form] : storedForms()) {
        SCOPED_TRACE(what);
        const QString file = dir.filePath(QStringLiteral("qt%1.conf").arg(++serial));
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(COLLECTIONS_K, form);
        }
        const auto text = QVCollectionsSaver::storedText(form);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, storedLine(file));

        // And what was made reads back as the same stored form.
        const QString made = dir.filePath(QStringLiteral("made%1.conf").arg(serial));
        QFile out(made);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\nCOLLECTIONS_K=" + *text + "\n");
        out.close();
        QSettings settings(made, QSettings::IniFormat);
        EXPECT_EQ(settings.value(COLLECTIONS_K).toList(), form);
    }
    // A list holding anything but collections is left to Qt's writer.
    EXPECT_FALSE(QVCollectionsSaver::storedText(
                     { storedCollection(QStringLiteral("A"), {}), QStringLiteral("stray") })
                     .has_value());
}

// A save over stored collections changes their line and nothing else, and leaves the file as
// Qt's settings object would: same bytes, still private, with a time stamp that moves on.
TEST(CollectionsStore, ASaveReplacesOnlyTheCollectionsAndKeepsTheFilePrivate)
{
    QTemporaryDir dir;
    const QVariantList before { storedCollection(QStringLiteral("Old"), { 1, 2, 3 }),
                                storedCollection(QStringLiteral("Older"), { 4 }) };
    int serial = 0;
    for (const auto &[what, form] : storedForms()) {
        SCOPED_TRACE(what);
        ++serial;
        const QString expected = dir.filePath(QStringLiteral("expected%1.conf").arg(serial));
        const QString file = dir.filePath(QStringLiteral("saved%1.conf").arg(serial));
        writeSeed(expected, before);
        writeSeed(file, before);
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // A time stamp ahead of the clock (a coarse or adjusted one): the new file's must still
        // be later, or a settings object that synced the old file would take it as unchanged.
        const QDateTime ahead = QDateTime::currentDateTime().addSecs(30);
        {
            QFile stamped(file);
            ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
            ASSERT_TRUE(stamped.setFileTime(ahead, QFileDevice::FileModificationTime));
        }
        {
            QSettings settings(expected, QSettings::IniFormat);
            settings.setValue(COLLECTIONS_K, form);
        }

        ASSERT_TRUE(QVCollectionsSaver::writeCollections(file, form));
        QFile saved(file), reference(expected);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), reference.readAll());
        const QFile::Permissions byClass = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFile::permissions(file) & byClass, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_GT(QFileInfo(file).lastModified(), ahead);
        EXPECT_EQ(storedOnDisk(file).toList(), form);
        EXPECT_EQ(storedOnDisk(file, QStringLiteral("otherKey")),
                  QStringLiteral("kept, with a comma"));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".lock")));
    }
}

// Lines Qt would not write itself (a comment, keys out of order) are kept as they are, and the
// program's own settings object on the file, synced before the save, reads the new
// collections at its next sync and writes no old ones back with its own next change.
TEST(CollectionsStore, TheProgramsSettingsObjectFollowsASaveAndKeepsIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quiven.conf"));
    const QVariantList road { storedCollection(QStringLiteral("Slow"), { 1, 2 }),
                              storedCollection(QStringLiteral("Trip"), { 3 }) };
    QByteArray seed = "[General]\n; kept by hand\nzeta=1\nCOLLECTIONS_K="
        + *QVCollectionsSaver::storedText(road) + "\nalpha=2\n\n[Group]\nkey=3\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(seed);
    }
    QSettings program(file, QSettings::IniFormat);
    ASSERT_EQ(program.value(COLLECTIONS_K).toList(), road);

    // "Slow" renamed "Snow": the file keeps its size (neither name has a letter that is
    // escaped after the NUL bytes of the stored text).
    QVariantList rock = road;
    rock[0] = storedCollection(QStringLiteral("Snow"), { 1, 2 });
    ASSERT_TRUE(QVCollectionsSaver::writeCollections(file, rock));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray after = saved.readAll();
    EXPECT_EQ(after.size(), seed.size());
    EXPECT_EQ(after,
              QByteArray(seed).replace(*QVCollectionsSaver::storedText(road),
                                       *QVCollectionsSaver::storedText(rock)));

    program.setValue(QStringLiteral("VIEWCHANGER_DEFAULT"), 3);
    program.sync();
    EXPECT_EQ(program.value(COLLECTIONS_K).toList(), rock);
    EXPECT_EQ(storedOnDisk(file).toList(), rock);
    EXPECT_EQ(storedOnDisk(file, QStringLiteral("VIEWCHANGER_DEFAULT")).toInt(), 3);
    EXPECT_EQ(storedOnDisk(file, QStringLiteral("Group/key")).toInt(), 3);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing from the controller

TEST(CollectionsStore, ChangesAreWrittenWithoutTerminationAndReadOnceAtTheNextLaunch)
{
    Controller c;
    c.settings.defaults().setObject(QStringLiteral("kept"), QStringLiteral("otherKey"));
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    c.vc->addCollection();
    c.vc->renameCollection(0, QStringLiteral("Road"));
    c.vc->addItem_toCollectionAtIndex(c.lib.album(QStringLiteral("Ann Two")), 0);
    c.vc->addItem_toCollectionAtIndex(c.lib.artist(QStringLiteral("Cy")), 0);
    c.vc->addCollection();
    ASSERT_TRUE(c.waitForSave());

    // On disk now, with nothing else of the file lost.
    const QVariantList onDisk = storedOnDisk(c.file()).toList();
    ASSERT_EQ(onDisk.size(), 2);
    EXPECT_EQ(onDisk[0].toMap().value(kCollectionNameKey).toString(), QStringLiteral("Road"));
    EXPECT_EQ(onDisk[1].toMap().value(kCollectionNameKey).toString(), QStringLiteral("Untitled"));
    EXPECT_EQ(storedOnDisk(c.file(), QStringLiteral("otherKey")).toString(),
              QStringLiteral("kept"));

    // The next launch reads them once, however often it is asked to.
    c.settings.relaunchDefaults();
    QVCollections_ViewController next;
    next.collections_loadCollectionsFromSaved(c.lib.library);
    next.collections_loadCollectionsFromSaved(c.lib.library);
    ASSERT_EQ(next.collections().size(), 2);
    EXPECT_EQ(next.collections()[0]->name(), QStringLiteral("Road"));
    EXPECT_EQ(titlesOf(next.collections()[0]->items()),
              QStringList({ "album Ann Two", "artist Cy" }));
    EXPECT_EQ(next.collectionsList()->count(), 2);
}

TEST(CollectionsStore, DeletingTheLastCollectionWritesTheEmptyList)
{
    Controller c;
    QVariantList stored { QVariantMap { { kCollectionNameKey, QStringLiteral("Old") },
                                        { kCollectionItemsKey, QVariantList() } } };
    c.settings.defaults().setObject(stored, COLLECTIONS_K);
    c.settings.relaunchDefaults();
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    ASSERT_EQ(c.vc->collections().size(), 1);
    c.vc->collectionsList()->setCurrentRow(0);
    pressKey(c.vc->collectionsList(), Qt::Key_Delete);
    EXPECT_TRUE(c.vc->collections().isEmpty());
    ASSERT_TRUE(c.waitForSave());
    EXPECT_TRUE(storedOnDisk(c.file()).toList().isEmpty());

    c.settings.relaunchDefaults();
    QVCollections_ViewController next;
    next.collections_loadCollectionsFromSaved(c.lib.library);
    EXPECT_TRUE(next.collections().isEmpty());
}

TEST(CollectionsStore, NothingIsWrittenBeforeTheStoredListWasRead)
{
    Controller c;
    const QVariantList stored { QVariantMap { { kCollectionNameKey, QStringLiteral("Old") } } };
    c.settings.defaults().setObject(stored, COLLECTIONS_K);
    c.settings.defaults().synchronize();
    // A load that never finished: no collection can be made and termination writes nothing
    // over the stored ones.
    EXPECT_FALSE(c.vc->addButton()->isEnabled());
    c.vc->addCollection();
    EXPECT_TRUE(c.vc->collections().isEmpty());
    EXPECT_FALSE(c.vc->saveCollections());
    EXPECT_EQ(storedOnDisk(c.file()).toList().size(), 1);
    // Read, and written at termination.
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    EXPECT_TRUE(c.vc->addButton()->isEnabled());
    c.vc->renameCollection(0, QStringLiteral("Renamed"));
    EXPECT_TRUE(c.vc->saveCollections());
    EXPECT_FALSE(c.vc->saver()->pending());
    EXPECT_EQ(storedOnDisk(c.file()).toList().value(0).toMap().value(kCollectionNameKey),
              QStringLiteral("Renamed"));
}

// A stored value that cannot be read as a list of collections (or entries in it that are no
// collections) is kept aside under a key of its own before the next save writes the readable
// collections over it; a launch that finds the same value again keeps no second copy.
TEST(CollectionsStore, AStoredValueThatCannotBeReadIsKeptAsideBeforeTheNextSave)
{
    const QVariantMap good { { kCollectionNameKey, QStringLiteral("Good") },
                             { kCollectionItemsKey, QVariantList() } };
    struct Case {
        const char *what;
        QVariant stored;
        QStringList readable;
    };
    const Case cases[] = {
        { "a text", QStringLiteral("Road trip"), {} },
        { "one collection, not in a list", good, {} },
        { "a list with an entry that is no collection",
          QVariantList { QStringLiteral("stray"), good },
          { "Good" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Controller ctl;
        ctl.settings.defaults().setObject(c.stored, COLLECTIONS_K);
        ctl.settings.defaults().synchronize();
        ctl.settings.relaunchDefaults();
        ctl.vc->collections_loadCollectionsFromSaved(ctl.lib.library);
        QStringList names;
        for (const auto &collection : ctl.vc->collections())
            names << collection->name();
        EXPECT_EQ(names, c.readable);
        ctl.vc->addCollection();
        ASSERT_TRUE(ctl.waitForSave());
        EXPECT_EQ(storedOnDisk(ctl.file()).toList().size(), c.readable.size() + 1);
        EXPECT_EQ(storedOnDisk(ctl.file(), QStringLiteral("COLLECTIONS_K_unreadable")), c.stored);

        // The same value found again at a later launch: kept once.
        ctl.settings.defaults().setObject(c.stored, COLLECTIONS_K);
        ctl.settings.defaults().synchronize();
        ctl.settings.relaunchDefaults();
        QVCollections_ViewController next;
        next.collections_loadCollectionsFromSaved(ctl.lib.library);
        EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().hasStoredValue(
            QStringLiteral("COLLECTIONS_K_unreadable_2")));
        EXPECT_EQ(storedOnDisk(ctl.file(), QStringLiteral("COLLECTIONS_K_unreadable")), c.stored);
    }
}

TEST(CollectionsStore, ChangesWithinTheDelayAreWrittenTogether)
{
    Controller c;
    c.vc->saver()->setDelay(300);
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    int writes = 0;
    QObject::connect(c.vc.get(), &QVCollections_ViewController::collectionsSaved, c.vc.get(),
                     [&](bool ok) { writes += ok ? 1 : 100; });
    for (int i = 0; i < 5; ++i)
        c.vc->addCollection();
    EXPECT_TRUE(c.vc->saver()->pending());
    ASSERT_TRUE(c.waitForSave());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storedOnDisk(c.file()).toList().size(), 5);
}

// ---------------------------------------------------------------------------------------------
// The view

TEST(CollectionsView, FramesKeepTheListWidthAndTheButtonsInTheBottomStrip)
{
    struct Case {
        QSize size;
        QRect list, grid, add, edit;
    };
    const Case cases[] = {
        { { 500, 500 },
          { 0, 0, 190, 460 },
          { 191, 0, 309, 460 },
          { 8, 468, 40, 24 },
          { 452, 468, 40, 24 } },
        { { 1200, 700 },
          { 0, 0, 190, 660 },
          { 191, 0, 1009, 660 },
          { 8, 668, 40, 24 },
          { 1152, 668, 40, 24 } },
    };
    for (const Case &c : cases) {
        const auto frames = quiven::collections::viewFrames(c.size);
        EXPECT_EQ(frames.list, c.list);
        EXPECT_EQ(frames.grid, c.grid);
        EXPECT_EQ(frames.addButton, c.add);
        EXPECT_EQ(frames.editButton, c.edit);
    }
    // 150-point items, 30 apart and 30 in: four to a row from 750 points on.
    EXPECT_EQ(GridLayout::columns(750), 4);
    EXPECT_EQ(GridLayout::columns(749), 3);
    EXPECT_EQ(GridLayout::columns(100), 1);
    EXPECT_EQ(GridLayout::itemFrame(0, 630), QRect(30, 30, 150, 150));
    EXPECT_EQ(GridLayout::itemFrame(2, 630), QRect(390, 30, 150, 150));
    EXPECT_EQ(GridLayout::itemFrame(3, 630), QRect(30, 210, 150, 150));
    EXPECT_EQ(GridLayout::contentHeight(4, 630), 30 + 150 + 30 + 150 + 30);
}

TEST(CollectionsView, AddRenameAndDeleteCollectionsInTheList)
{
    Controller c;
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    c.vc->addCollection();
    c.vc->addItem_toCollectionAtIndex(c.lib.album(QStringLiteral("Ann One")), 0);
    c.vc->addCollection();
    // The new one is last, called "Untitled", selected alone, with an empty grid.
    ASSERT_EQ(c.vc->collections().size(), 2);
    EXPECT_EQ(c.vc->collections()[1]->name(), QStringLiteral("Untitled"));
    EXPECT_EQ(c.vc->selected_collection(), c.vc->collections()[1]);
    EXPECT_EQ(c.vc->collectionsList()->selectedItems().size(), 1);
    EXPECT_EQ(c.vc->collectionContentsView()->itemCount(), 0);

    // Renamed in place; an empty name keeps the old one.
    QListWidgetItem *row = c.vc->collectionsList()->item(1);
    row->setText(QStringLiteral("Sunday"));
    EXPECT_EQ(c.vc->collections()[1]->name(), QStringLiteral("Sunday"));
    row->setText(QString());
    EXPECT_EQ(c.vc->collections()[1]->name(), QStringLiteral("Sunday"));
    EXPECT_EQ(row->text(), QStringLiteral("Sunday"));

    // Selecting the first shows its item; Delete removes the selected collection.
    c.vc->collectionsList()->setCurrentRow(0);
    EXPECT_EQ(c.vc->collectionContentsView()->itemCount(), 1);
    pressKey(c.vc->collectionsList(), Qt::Key_Delete);
    ASSERT_EQ(c.vc->collections().size(), 1);
    EXPECT_EQ(c.vc->collections()[0]->name(), QStringLiteral("Sunday"));
    // With no row selected, Delete removes nothing.
    c.vc->collectionsList()->clearSelection();
    pressKey(c.vc->collectionsList(), Qt::Key_Delete);
    EXPECT_EQ(c.vc->collections().size(), 1);
    EXPECT_EQ(c.vc->collectionsList()->count(), 1);
}

TEST(CollectionsView, EditModeRemovesTheSelectedItemsInOneStep)
{
    Controller c;
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    c.vc->addCollection();
    const QStringList titles { "Ann One", "Ann Two", "Bob One", "Bob Two", "Cy One" };
    for (const QString &t : titles)
        c.vc->addItem_toCollectionAtIndex(c.lib.album(t), 0);
    LCCollectionContentsCollectionView_ *grid = c.vc->collectionContentsView();
    grid->resize(700, 700);
    ASSERT_EQ(grid->itemCount(), 5);

    // Outside Edit mode Delete removes nothing.
    pressKey(grid, Qt::Key_Delete);
    EXPECT_EQ(c.vc->collections()[0]->items().size(), 5);

    c.vc->edit_collection();
    EXPECT_TRUE(c.vc->edit_mode());
    EXPECT_TRUE(c.vc->editButton()->isChecked());
    EXPECT_TRUE(grid->allowsMultipleSelection());
    clickGridItem(grid, 1);
    clickGridItem(grid, 3);
    EXPECT_EQ(grid->selectionIndexes(), QList<int>({ 1, 3 }));
    EXPECT_TRUE(grid->itemAtIndex(1)->isSelected());
    // A click on a selected item takes it away again.
    clickGridItem(grid, 0);
    clickGridItem(grid, 0);
    EXPECT_EQ(grid->selectionIndexes(), QList<int>({ 1, 3 }));
    pressKey(grid, Qt::Key_Delete);
    EXPECT_EQ(titlesOf(c.vc->collections()[0]->items()),
              QStringList({ "album Ann One", "album Bob One", "album Cy One" }));
    EXPECT_EQ(grid->itemCount(), 3);

    // Leaving Edit mode clears the selection.
    clickGridItem(grid, 2);
    c.vc->edit_collection();
    EXPECT_FALSE(c.vc->edit_mode());
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());
    ASSERT_TRUE(c.waitForSave());
    EXPECT_EQ(
        storedOnDisk(c.file()).toList().value(0).toMap().value(kCollectionItemsKey).toList().size(),
        3);
}

TEST(CollectionsView, ANewCoverRefreshesItsItem)
{
    Controller c;
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    c.vc->addCollection();
    const auto album = c.lib.album(QStringLiteral("Bob One"));
    const auto cy = c.lib.artist(QStringLiteral("Cy"));
    c.vc->addItem_toCollectionAtIndex(album, 0);
    c.vc->addItem_toCollectionAtIndex(cy, 0);
    EXPECT_TRUE(c.vc->isObserving_forNewAlbumImages());
    LCCollectionContentsCollectionView_ *grid = c.vc->collectionContentsView();
    ASSERT_EQ(grid->itemCount(), 2);
    EXPECT_EQ(grid->itemAtIndex(0)->title(), QStringLiteral("Bob One"));
    EXPECT_EQ(grid->itemAtIndex(1)->title(), QStringLiteral("Cy"));
    // Wait for the background loads asked for (they find no MPD and change nothing).
    spin(200);

    QImage cover(60, 60, QImage::Format_RGB32);
    cover.fill(Qt::red);
    auto data = std::make_shared<PFDataImage>();
    data->setImage(cover);
    album->setDataImage(data);
    cy->appendImage(cover);
    EXPECT_TRUE(grid->itemAtIndex(0)->image().isNull());
    platform::NotificationCenter::defaultCenter().post(
        LCNewImageForArtistNotificationName, album->artist().get(),
        { { LCNewImageAlbum, QVariant::fromValue(album) } });
    EXPECT_FALSE(grid->itemAtIndex(0)->image().isNull());
    EXPECT_TRUE(grid->itemAtIndex(1)->image().isNull());
    platform::NotificationCenter::defaultCenter().post(
        LCNewImageForArtistNotificationName, cy.get(),
        { { LCNewImageAlbum, QVariant::fromValue(cy->albums().first()) } });
    EXPECT_FALSE(grid->itemAtIndex(1)->image().isNull());
}

// An item whose artwork is known to be missing (an album's, or every album's of an artist) is
// drawn as the text cover; one whose artwork may still come keeps the quiet placeholder.
TEST(CollectionsView, AnItemWithoutArtworkShowsTheTextCover)
{
    Controller c;
    c.vc->collections_loadCollectionsFromSaved(c.lib.library);
    c.vc->addCollection();
    const auto album = c.lib.album(QStringLiteral("Bob One"));
    const auto cy = c.lib.artist(QStringLiteral("Cy"));
    c.vc->addItem_toCollectionAtIndex(album, 0);
    c.vc->addItem_toCollectionAtIndex(cy, 0);
    spin(200); // the background loads asked for (no MPD here) are over
    LCCollectionContentsCollectionView_ *grid = c.vc->collectionContentsView();
    ASSERT_EQ(grid->itemCount(), 2);
    const LCiTunesAlbumList cyAlbums = cy->albums();
    ASSERT_EQ(cyAlbums.size(), 2);

    const auto announceMissing = [](const std::shared_ptr<LCiTunesAlbum> &a, bool missing) {
        a->setArtworkMissing(missing);
        platform::NotificationCenter::defaultCenter().post(
            LCAlbumArtworkMissingNotificationName, a->artist().get(),
            { { LCNewImageAlbum, QVariant::fromValue(a) } });
    };
    // The bottom middle of an item's square, clear of the title written from its top left.
    const auto squarePoint = [&](int index) {
        const QRect frame = grid->itemRect(index);
        const int side
            = std::min(frame.width(), frame.height() - quiven::collections::kTitleHeight);
        return QPoint(frame.center().x(), frame.top() + side - 6);
    };
    const auto shot = [&] { return grid->viewport()->grab().toImage(); };
    const QColor cover = quiven::textCoverBackground();
    // The theme's colour as eight-bit pixels hold it.
    const auto isCover = [&cover](const QColor &seen) {
        return std::abs(seen.red() - cover.red()) <= 1
            && std::abs(seen.green() - cover.green()) <= 1
            && std::abs(seen.blue() - cover.blue()) <= 1;
    };

    for (const auto &a : { album, cyAlbums[0], cyAlbums[1] })
        announceMissing(a, false);
    QImage image = shot();
    EXPECT_FALSE(isCover(image.pixelColor(squarePoint(0))));
    EXPECT_FALSE(isCover(image.pixelColor(squarePoint(1))));
    const QColor placeholder = image.pixelColor(squarePoint(0));

    announceMissing(album, true);
    announceMissing(cyAlbums[0], true);
    image = shot();
    EXPECT_TRUE(isCover(image.pixelColor(squarePoint(0))));
    EXPECT_EQ(image.pixelColor(squarePoint(1)), placeholder); // one of Cy's albums may come
    // The title is written on the cover.
    const QRect frame = grid->itemRect(0);
    int text = 0;
    for (int y = frame.top() + 2; y < frame.top() + 40; ++y)
        for (int x = frame.left() + 2; x < frame.right() - 2; ++x)
            text += isCover(image.pixelColor(x, y)) ? 0 : 1;
    EXPECT_GT(text, 20);

    announceMissing(cyAlbums[1], true);
    EXPECT_TRUE(isCover(shot().pixelColor(squarePoint(1))));
}

// ---------------------------------------------------------------------------------------------
// Within the application: opening items, the pull-down button

namespace {

// The application with its window shown, the in-memory library, and the Collections
// controller the records view made, read and holding one collection.
struct CollectionsApp {
    CollectionsApp()
        : lib(threeArtists(items), true)
        , app([] {
            LCAppDelegate::Options options;
            options.windowSize = QSize(1000, 760);
            return options;
        }())
    {
        app->awakeFromNib();
        app->mainWindow()->show();
        vc = app->recordsViewController()->collectionsViewController();
        vc->saver()->setDelay(0);
        vc->collections_loadCollectionsFromSaved(lib.library);
    }
    ~CollectionsApp()
    {
        if (vc)
            waitUntil([&] { return !vc->saver()->pending(); });
    }
    LCAppDelegate *operator->() const { return app.delegate.get(); }
    void showCollectionsMode()
    {
        app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Collections);
        app->recordsViewController()->changeView(app->viewModeTabs());
    }
    // The menu's items as the user reads them; the hidden title item as "(title)".
    QStringList menuTexts()
    {
        auto *button = app->addItemToCollection_Button();
        button->collectionMenu_willShow__populateMenus();
        QStringList texts;
        for (QAction *a : button->menu()->actions())
            texts << (a->isSeparator()     ? QStringLiteral("---")
                          : a->isVisible() ? a->text()
                                           : u"(title)" + a->text());
        return texts;
    }
    QAction *menuItem(const QString &text)
    {
        auto *button = app->addItemToCollection_Button();
        button->collectionMenu_willShow__populateMenus();
        for (QAction *a : button->menu()->actions())
            if (a->text() == text && a->isVisible())
                return a;
        return nullptr;
    }

    ScopedSettings settings;
    testitems::Factory items;
    Library lib;
    TestDelegate app;
    QPointer<QVCollections_ViewController> vc;
};

} // namespace

TEST(CollectionsInApp, TheRecordsViewShowsTheCollectionsInItsMode)
{
    CollectionsApp app;
    ASSERT_TRUE(app.vc);
    EXPECT_EQ(QVCollections_ViewController::shared(), app.vc);
    EXPECT_EQ(app->recordsViewController()->viewForMode(LCRecordsViewController::Collections),
              app.vc->view());
    app.showCollectionsMode();
    EXPECT_TRUE(waitUntil([&] { return app.vc->view()->isVisible(); }));
    EXPECT_EQ(app.vc->view()->size(), app->recordsViewController()->view()->size());
    EXPECT_EQ(app.vc->collectionsList()->width(), 190);
}

TEST(CollectionsInApp, AClickOutsideEditModeOpensTheItemAndClearsTheSelection)
{
    CollectionsApp app;
    app.vc->addCollection();
    const auto album = app.lib.album(QStringLiteral("Bob Two"));
    const auto ann = app.lib.artist(QStringLiteral("Ann"));
    app.vc->addItem_toCollectionAtIndex(album, 0);
    app.vc->addItem_toCollectionAtIndex(ann, 0);
    app.showCollectionsMode();
    ASSERT_TRUE(waitUntil([&] { return app.vc->view()->isVisible(); }));
    LCCollectionContentsCollectionView_ *grid = app.vc->collectionContentsView();

    clickGridItem(grid, 0);
    auto *record = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->recordAlbum(), album);
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());

    app->closeSelected();
    clickGridItem(grid, 1);
    auto *artistPane
        = qobject_cast<LCArtistAlbumsViewController *>(app->artistAlbumsViewController());
    ASSERT_NE(artistPane, nullptr);
    EXPECT_EQ(artistPane->artist(), ann);
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());
}

TEST(CollectionsInApp, ThePullDownListsTheCollectionsAndAddsTheFrontPanesItem)
{
    CollectionsApp app;
    auto *button = app->addItemToCollection_Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), app->selectedWindowPane__auxControls());
    EXPECT_EQ(button->size(), QSize(47, 34));

    app.vc->addCollection();
    app.vc->addCollection();
    app.vc->renameCollection(0, QStringLiteral("Mornings"));
    EXPECT_EQ(app.menuTexts(),
              QStringList({ "(title)", "Mornings", "Untitled", "---", "Edit Collections..." }));

    // With no pane open the collections cannot be chosen.
    EXPECT_FALSE(app.menuItem(QStringLiteral("Mornings"))->isEnabled());

    // The second collection's grid is open while a record is added to it: it shows at once.
    app.vc->collectionsList()->setCurrentRow(1);
    const auto album = app.lib.album(QStringLiteral("Cy One"));
    app->selectRecordAlbum(album);
    QAction *untitled = app.menuItem(QStringLiteral("Untitled"));
    ASSERT_TRUE(untitled && untitled->isEnabled());
    untitled->trigger();
    EXPECT_EQ(titlesOf(app.vc->collections()[1]->items()), QStringList({ "album Cy One" }));
    EXPECT_EQ(app.vc->collectionContentsView()->itemCount(), 1);

    // The front pane counts: an artist pane over it is what goes in next.
    const auto bob = app.lib.artist(QStringLiteral("Bob"));
    app->closeSelected();
    app->selectedArtist(bob, QRectF(), nullptr);
    app.menuItem(QStringLiteral("Mornings"))->trigger();
    EXPECT_EQ(titlesOf(app.vc->collections()[0]->items()), QStringList({ "artist Bob" }));
}

TEST(CollectionsInApp, EditCollectionsClosesEveryPaneAndShowsTheCollectionsMode)
{
    CollectionsApp app;
    app->viewModeTabs()->setSelectedSegment(LCRecordsViewController::Albums);
    app->recordsViewController()->changeView(app->viewModeTabs());
    app->selectedArtist(app.lib.artist(QStringLiteral("Ann")), QRectF(), nullptr);
    app->selectRecordAlbum(app.lib.album(QStringLiteral("Ann Two")));
    ASSERT_TRUE(app->recordAlbumViewController() && app->artistAlbumsViewController());
    ASSERT_NE(app->front_artistOrAlbum_windowPaneC(), nullptr);

    app.menuItem(QStringLiteral("Edit Collections..."))->trigger();
    EXPECT_EQ(app->front_artistOrAlbum_windowPaneC(), nullptr);
    EXPECT_FALSE(app->selectedShown());
    EXPECT_EQ(app->viewModeTabs()->selectedSegment(), LCRecordsViewController::Collections);
    EXPECT_EQ(app->recordsViewController()->recordsViewMode(),
              LCRecordsViewController::Collections);
}

TEST(AddToCollectionButton, DrawsAPlusAndADownwardTriangle)
{
    // The toolbar's 47 x 34 button: t 8, tw 11, inset 4, side 26, bar 5, m 19.
    const auto g = QVAddItem_toCollection_MenuButton::glyph(QRectF(0, 0, 47, 34), 34);
    EXPECT_EQ(g.verticalBar, QRectF(15.5, 4, 5, 26));
    EXPECT_EQ(g.horizontalBar, QRectF(5, 14.5, 26, 5));
    ASSERT_EQ(g.triangle.size(), 3);
    EXPECT_EQ(g.triangle[0], QPointF(32, 15));
    EXPECT_EQ(g.triangle[1], QPointF(43, 15));
    EXPECT_EQ(g.triangle[2], QPointF(37.5, 23));
}

// The pull-down's menu is a window of its own: it wears the theme, and follows a change of it.
TEST(AddToCollectionButton, TheMenuIsDrawnInTheThemesColours)
{
    ScopedSettings settings(false);
    TBThemeFile::setThemePref(QStringLiteral("TBNEXTBlackTheme"));
    QVAddItem_toCollection_MenuButton button;
    QMenu *menu = button.menu();
    ASSERT_NE(menu, nullptr);
    menu->addAction(QStringLiteral("Favourites"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Edit Collections..."));
    const auto meanLightness = [&] {
        const QImage image = menu->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixelColor(x, y).lightness();
        return sum / std::max(1, image.width() * image.height());
    };
    EXPECT_EQ(menu->palette().color(QPalette::Window),
              TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")));
    EXPECT_LT(meanLightness(), 90);
    TBThemeFile::setThemePref(QStringLiteral("TBMacToolboxWhiteTheme"));
    EXPECT_GT(meanLightness(), 180);
}
