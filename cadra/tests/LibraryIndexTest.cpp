// The stored library: read back as it was written, and never trusted when damaged.

#include "cadra/LibraryIndex.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using cadra::LibraryIndexKey;
namespace LibraryIndex = cadra::LibraryIndex;

namespace {

// Items with the tags that go wrong in stored formats: none at all, empty ones, characters
// outside ASCII and the BMP, a NUL byte, a title far longer than a line, the extreme numbers.
ITLibMediaItemList awkwardItems()
{
    // Both titled albums and the untitled one get this same directory pointer, so every item
    // shares one root.
    auto music = std::make_shared<const QString>(QStringLiteral("/srv/mü sic"));
    auto a = std::make_shared<const ITLibArtist>(QStringLiteral("Élan \U0001F3B5"));
    // An artist with no name, used by loose.flac to check that a missing artist survives the round
    // trip.
    auto none = std::make_shared<const ITLibArtist>();
    auto b = std::make_shared<const ITLibArtist>(QStringLiteral("The Lanterns"));
    auto album1 = std::make_shared<const ITLibAlbum>(QStringLiteral("Hits"), 1,
                                                     QByteArray("Élan/Hits A"), music);
    auto album2 = std::make_shared<const ITLibAlbum>(QStringLiteral("Hits"), 2,
                                                     QByteArray("Élan/Hits B"), music);
    auto untitled = std::make_shared<const ITLibAlbum>(QString(), 0, QByteArray(), music);
    // 70000 bytes is more than 65535, so a length kept in 16 bits would cut this title short.
    const QByteArray longTitle(70000, 'x');
    ITLibMediaItemList items;
    auto add
        = [&](QByteArrayView uri, QByteArrayView title, auto artist, auto album, std::uint64_t id,
              std::uint32_t track, std::uint32_t plays, std::int32_t year, std::int64_t modified) {
              items.append(std::make_shared<const ITLibMediaItem>(uri, title, artist, album, id,
                                                                  track, plays, year, modified));
          };
    // Quotes, a backslash and non-ASCII characters in the title check that strings are stored as
    // raw bytes and not escaped text.
    add("Élan/Hits A/01.flac", "Ça \"va\"\\ 日本", a, album1, 1, 1, 0, 1999, 1700000000);
    // The largest id and track number with a negative year and modification time test every
    // numeric field at its limits.
    add("Élan/Hits B/01.flac", "", a, album2, std::numeric_limits<std::uint64_t>::max(),
        std::numeric_limits<std::uint32_t>::max(), 7, -1, -5);
    // The explicit length of 10 keeps the NUL and the bytes after it; a plain literal view would
    // stop at the NUL.
    add("loose.flac", QByteArrayView("nul\0inside", 10), none, untitled, 0, 0, 0, 0, 0);
    add("x/long.flac", longTitle, b, untitled, 42, 3, 1, 2024,
        std::numeric_limits<std::int64_t>::max());
    // An empty URI must come back empty, not dropped or merged with another item.
    add("", "no uri", b, album1, 43, 2, 0, 1, 1);
    return items;
}

const LibraryIndexKey kKey { QStringLiteral("/run/user/1000/quiven/mpd.socket"),
                             QStringLiteral("/srv/mü sic"), 1700000123 };

TEST(LibraryIndex, ReadsBackWhatWasWritten)
{
    const auto items = awkwardItems();
    const auto decoded = LibraryIndex::decode(LibraryIndex::encode(kKey, items));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->key, kKey);
    ASSERT_EQ(decoded->items.size(), items.size());
    // Both the UTF-8 and the QString title are compared, because the NUL and non-BMP characters
    // could survive one form and not the other.
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &x = *items[i];
        const auto &y = *decoded->items[i];
        EXPECT_EQ(y.uriUtf8(), x.uriUtf8());
        EXPECT_EQ(y.titleUtf8(), x.titleUtf8());
        EXPECT_EQ(y.title(), x.title());
        EXPECT_EQ(y.artistName(), x.artistName());
        EXPECT_EQ(y.albumTitle(), x.albumTitle());
        EXPECT_EQ(y.discNumber(), x.discNumber());
        EXPECT_EQ(y.album()->directory(), x.album()->directory());
        EXPECT_EQ(y.persistentID(), x.persistentID());
        EXPECT_EQ(y.trackNumber(), x.trackNumber());
        EXPECT_EQ(y.playCount(), x.playCount());
        EXPECT_EQ(y.year(), x.year());
        EXPECT_EQ(y.lastModified(), x.lastModified());
        EXPECT_EQ(y.location(), x.location());
    }
    // Artists and albums come back shared, as the grouping expects them.
    EXPECT_EQ(decoded->items[0]->artist(), decoded->items[1]->artist());
    EXPECT_NE(decoded->items[0]->album(), decoded->items[1]->album());
    EXPECT_EQ(decoded->items[2]->album(), decoded->items[3]->album());

    // An empty list still decodes to a value, so "no songs" is kept apart from "no usable
    // library".
    const auto empty = LibraryIndex::decode(LibraryIndex::encode(kKey, {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
}

TEST(LibraryIndex, DamagedOrCutBytesAreNeverTakenForALibrary)
{
    const QByteArray good = LibraryIndex::encode(kKey, awkwardItems());
    ASSERT_TRUE(LibraryIndex::decode(good));
    // One changed byte anywhere: in the magic, the version, the sizes, the checksum, the
    // key, the counts, an index, a string, the last number.
    for (const qsizetype at :
         { qsizetype(0), qsizetype(8), qsizetype(16), qsizetype(24), qsizetype(40), good.size() / 3,
           good.size() / 2, good.size() - 70010, good.size() - 1 }) {
        SCOPED_TRACE(at);
        QByteArray bad = good;
        // XOR with a nonzero constant always changes the byte, so every offset listed really is
        // damaged.
        bad[at] = char(bad[at] ^ 0x5a);
        QString error;
        EXPECT_FALSE(LibraryIndex::decode(bad, &error));
        // Each rejection must also explain itself through the error string.
        EXPECT_FALSE(error.isEmpty());
    }
    // Every prefix of a valid encoding, from nothing up to one byte short, must be refused.
    for (const qsizetype size : { qsizetype(0), qsizetype(7), qsizetype(31), qsizetype(32),
                                  qsizetype(100), good.size() / 2, good.size() - 1 }) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(LibraryIndex::decode(good.left(size)));
    }
    // One trailing byte is refused too, so the decoder insists the data ends exactly where the
    // encoding does.
    EXPECT_FALSE(LibraryIndex::decode(QByteArray(good + 'x')));
    QString error;
    QByteArray otherVersion = good;
    // Byte 8 holds the version, and a newer one must be reported as a version problem rather than
    // as general damage.
    otherVersion[8] = char(LibraryIndex::kVersion + 1);
    EXPECT_FALSE(LibraryIndex::decode(otherVersion, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("version"))) << qPrintable(error);
}

TEST(LibraryIndex, FileIsKeptPerMpdAndIgnoredWhenUnusable)
{
    QTemporaryDir dir;
    const QString path = LibraryIndex::filePath(dir.path(), kKey.host);
    EXPECT_NE(path, LibraryIndex::filePath(dir.path(), QStringLiteral("music.example:6600")));
    EXPECT_TRUE(path.startsWith(dir.path() + u'/'));

    QString error;
    // A missing file gives no library and an empty error, so callers can tell absence from damage.
    EXPECT_FALSE(LibraryIndex::read(path, kKey.host, &error));
    EXPECT_TRUE(error.isEmpty()); // no file is not an error

    // The folders a/b do not exist yet, so write must create them before the file.
    const QString nested = dir.filePath(QStringLiteral("a/b/index"));
    ASSERT_TRUE(LibraryIndex::write(nested, kKey, awkwardItems(), &error)) << qPrintable(error);
    const auto back = LibraryIndex::read(nested, kKey.host, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(back->items.size(), awkwardItems().size());

    // A file written for one MPD is never read for another, whatever its name.
    EXPECT_FALSE(LibraryIndex::read(nested, QStringLiteral("other:6600"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("another MPD"))) << qPrintable(error);

    // An oversized file is not even read (a sparse file: no disk is filled).
    QFile big(dir.filePath(QStringLiteral("big")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing without writing leaves the file one byte over the limit, so read must refuse it by
    // size alone.
    ASSERT_TRUE(big.resize(LibraryIndex::kMaxFileBytes + 1));
    big.close();
    EXPECT_FALSE(LibraryIndex::read(big.fileName(), kKey.host, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << qPrintable(error);
}

} // namespace
