/*
 * Saves and loads a cache of the library's items as one binary file: a 32-byte header (magic,
 * version, reserved word, payload size, checksum), then a little-endian payload holding the key, a
 * table of artists, a table of albums, and the items, which refer to both tables by position.
 * encode and write build the payload with Writer, then the header from it. decode checks the
 * header before a Reader walks the payload and builds artists, albums and items in one arena. read
 * maps or reads the file, decodes it and refuses an index made for another host.
 */
#include "LibraryIndex.h"

#include "cadra/ItemArena.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace cadra::LibraryIndex {

namespace {

// "QVLIDX" and two bytes that no text file starts with.
constexpr char kMagic[8] = { 'Q', 'V', 'L', 'I', 'D', 'X', '\0', '\x1a' };
// magic, version, reserved, payload size, checksum
constexpr qsizetype kHeaderBytes = 8 + 4 + 4 + 8 + 8;
// The least an item takes in the payload: two indexes, two empty strings, the numbers.
constexpr qsizetype kMinItemBytes = 4 + 4 + 4 + 4 + 8 + 4 + 4 + 4 + 8;
// An artist is only its name, whose length prefix alone takes four bytes.
constexpr qsizetype kMinArtistBytes = 4;
// An album's title length prefix, its disc number and its directory length prefix.
constexpr qsizetype kMinAlbumBytes = 4 + 4 + 4;

// A 64-bit checksum of the payload, eight bytes at a time: it only has to notice damage, and
// the warm start reads the whole file, so it must cost far less than reading it.
quint64 checksum(QByteArrayView bytes)
{
    // Seeding with the size starts payloads of different lengths from different states.
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(bytes.size());
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    auto mix = [&h](quint64 w) {
        h ^= w * 0xBF58476D1CE4E5B9ull;
        h = (h << 27) | (h >> 37);
        h *= 0x94D049BB133111EBull;
    };
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
        p += 8;
        n -= 8;
    }
    quint64 tail = 0;
    // Copies the last 0 to 7 bytes into a zeroed word; their count in the top byte makes a 3-byte
    // tail and a 4-byte tail ending in a zero byte mix differently.
    std::memcpy(&tail, p, size_t(n));
    mix(tail ^ (quint64(n) << 56));
    return h ^ (h >> 31);
}

class Writer {
public:
    // Numbers go out little-endian whatever the host's byte order, and Reader converts them back
    // the same way.
    void u32(quint32 v) { raw(qToLittleEndian(v)); }
    void u64(quint64 v) { raw(qToLittleEndian(v)); }
    void i32(qint32 v) { raw(qToLittleEndian(v)); }
    void i64(qint64 v) { raw(qToLittleEndian(v)); }
    // Strings and raw bytes carry a 32-bit length prefix, so an empty one is four zero bytes,
    // which the minimum sizes above count on.
    void bytes(QByteArrayView b)
    {
        u32(quint32(b.size()));
        out.append(b);
    }
    void text(const QString &s) { bytes(s.toUtf8()); }
    QByteArray out;

private:
    template<typename T> void raw(T v) { out.append(reinterpret_cast<const char *>(&v), sizeof v); }
};

// Reads the payload; every read checks the bytes left, and a failed read sticks, so a cut or
// damaged file ends in `ok == false` and never in a read past the end.
class Reader {
public:
    explicit Reader(QByteArrayView b)
        : p(b.data())
        , end(b.data() + b.size())
    {
    }
    quint32 u32() { return qFromLittleEndian(raw<quint32>()); }
    quint64 u64() { return qFromLittleEndian(raw<quint64>()); }
    qint32 i32() { return qFromLittleEndian(raw<qint32>()); }
    qint64 i64() { return qFromLittleEndian(raw<qint64>()); }
    QByteArrayView bytes()
    {
        const quint32 n = u32();
        // A prefix claiming more than remains, say 100 with 40 bytes left, fails the reader
        // instead of giving a view past the end.
        if (!ok || qsizetype(n) > end - p) {
            ok = false;
            return {};
        }
        QByteArrayView v(p, qsizetype(n));
        p += n;
        return v;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    // A count of records of at least `minBytes` each that the rest of the payload can hold.
    quint32 count(qsizetype minBytes)
    {
        const quint32 n = u32();
        // Divides rather than multiplies, so a huge count cannot overflow. With 40 bytes left and
        // minBytes 4, at most 10 records fit, so a count of 11 fails and returns 0, keeping a
        // damaged count from sizing a vector.
        if (ok && qsizetype(n) > (end - p) / minBytes)
            ok = false;
        return ok ? n : 0;
    }
    [[nodiscard]] bool atEnd() const { return p == end; }
    bool ok = true;

private:
    template<typename T> T raw()
    {
        T v {};
        // Once failed, every later read returns a zero value without moving, so a caller may read
        // a whole record and check `ok` once.
        if (!ok || end - p < qsizetype(sizeof v)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    const char *p;
    const char *end;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString defaultDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Empty when the platform gives no writable cache location.
    return base.isEmpty() ? QString() : base + QStringLiteral("/library");
}

QString filePath(const QString &directory, const QString &host)
{
    // The first 32 hex digits of the host's SHA-256 give a fixed-length file name of hex
    // characters only, whatever the host string holds.
    const QByteArray digest
        = QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return directory + u'/' + QString::fromLatin1(digest) + QStringLiteral(".index");
}

namespace {

QByteArray payloadOf(const LibraryIndexKey &key, const ITLibMediaItemList &items)
{
    // Artists and albums are stored once and items refer to them by number, as the library
    // shares them in memory.
    QHash<const ITLibArtist *, quint32> artistIndex;
    QHash<const ITLibAlbum *, quint32> albumIndex;
    std::vector<const ITLibArtist *> artists;
    std::vector<const ITLibAlbum *> albums;
    // Numbers follow first appearance: for items whose artists are X, Y, X, X gets 0 and Y gets 1,
    // and the third item stores 0. The keys are addresses, so two distinct objects with equal
    // names get two entries.
    for (const auto &item : items) {
        if (!artistIndex.contains(&item->artistRef())) {
            artistIndex.insert(&item->artistRef(), quint32(artists.size()));
            artists.push_back(&item->artistRef());
        }
        if (!albumIndex.contains(&item->albumRef())) {
            albumIndex.insert(&item->albumRef(), quint32(albums.size()));
            albums.push_back(&item->albumRef());
        }
    }

    Writer w;
    // Only a reservation against regrowth; a poor guess costs memory or copying, not the output.
    qsizetype estimate = 4096;
    for (const auto &item : items)
        estimate += item->uriUtf8().size() + 96;
    w.out.reserve(estimate);
    // Fields are written in exactly the order decode reads them back, so any change here has to be
    // matched there.
    w.text(key.host);
    w.text(key.musicDirectory);
    w.i64(key.databaseUpdate);
    w.u32(quint32(artists.size()));
    for (const ITLibArtist *artist : artists)
        w.text(artist->name());
    w.u32(quint32(albums.size()));
    for (const ITLibAlbum *album : albums) {
        w.text(album->title());
        w.u32(album->discNumber());
        w.bytes(album->directory());
    }
    w.u32(quint32(items.size()));
    for (const auto &item : items) {
        // value() always finds the artist and album, as the loop above entered every item's own.
        w.u32(artistIndex.value(&item->artistRef()));
        w.u32(albumIndex.value(&item->albumRef()));
        w.bytes(item->uriUtf8());
        w.bytes(item->titleUtf8());
        w.u64(item->persistentID());
        w.u32(item->trackNumber());
        w.u32(item->playCount());
        w.i32(item->year());
        w.i64(item->lastModified());
    }

    return std::move(w.out);
}

QByteArray headerOf(QByteArrayView payload)
{
    Writer header;
    header.out.append(kMagic, sizeof kMagic);
    header.u32(kVersion);
    // Reserved word, written as zero and skipped by decode.
    header.u32(0);
    header.u64(quint64(payload.size()));
    header.u64(checksum(payload));
    return std::move(header.out);
}

} // namespace

QByteArray encode(const LibraryIndexKey &key, const ITLibMediaItemList &items)
{
    const QByteArray payload = payloadOf(key, items);
    return headerOf(payload) + payload;
}

std::optional<LibraryIndexContents> decode(QByteArrayView bytes, QString *error)
{
    // Fails before reading anything when the input is shorter than a header or does not start with
    // the magic.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        setError(error, QStringLiteral("not a library index"));
        return std::nullopt;
    }
    // The 24 bytes after the magic: version, the reserved word, payload size and checksum.
    Reader header(bytes.sliced(sizeof kMagic, kHeaderBytes - qsizetype(sizeof kMagic)));
    const quint32 version = header.u32();
    (void)header.u32();
    const quint64 payloadSize = header.u64();
    const quint64 sum = header.u64();
    if (version != kVersion) {
        setError(error,
                 QStringLiteral("library index version %1, not %2").arg(version).arg(kVersion));
        return std::nullopt;
    }
    const QByteArrayView payload = bytes.sliced(kHeaderBytes);
    // The payload length must match exactly, catching a cut file and trailing bytes before any
    // checksum is computed.
    if (payloadSize != quint64(payload.size())) {
        setError(error, QStringLiteral("library index cut short or too long"));
        return std::nullopt;
    }
    if (checksum(payload) != sum) {
        setError(error, QStringLiteral("library index damaged (checksum)"));
        return std::nullopt;
    }

    Reader r(payload);
    LibraryIndexContents contents;
    contents.key.host = r.text();
    contents.key.musicDirectory = r.text();
    contents.key.databaseUpdate = r.i64();
    // A null pointer when the key has no music directory, else one string shared by every album.
    const auto musicDirectory = contents.key.musicDirectory.isEmpty()
        ? std::shared_ptr<const QString>()
        : std::make_shared<const QString>(contents.key.musicDirectory);

    // Artists and albums belong to the arena with the items: the items point at them
    // without a reference count each.
    const auto arena = ItemArena::create();
    // The count is checked against the bytes left, so a damaged count cannot make a huge table.
    std::vector<const ITLibArtist *> artists(r.count(kMinArtistBytes));
    for (auto &artist : artists)
        artist = &arena->keep(std::make_shared<const ITLibArtist>(r.text()));
    std::vector<const ITLibAlbum *> albums(r.count(kMinAlbumBytes));
    for (auto &album : albums) {
        QString title = r.text();
        const quint32 disc = r.u32();
        album = &arena->keep(std::make_shared<const ITLibAlbum>(
            std::move(title), disc, r.bytes().toByteArray(), musicDirectory));
    }
    const quint32 itemCount = r.count(kMinItemBytes);
    contents.items.reserve(itemCount);
    // Stops at the first failed read instead of building more items from zeros.
    for (quint32 i = 0; i < itemCount && r.ok; ++i) {
        const quint32 artist = r.u32();
        const quint32 album = r.u32();
        const QByteArrayView uri = r.bytes();
        const QByteArrayView title = r.bytes();
        const quint64 persistentID = r.u64();
        const quint32 track = r.u32();
        const quint32 plays = r.u32();
        const qint32 year = r.i32();
        const qint64 lastModified = r.i64();
        // Positions are checked against the tables just read, so a damaged item cannot refer past
        // them; the failure is reported below.
        if (!r.ok || artist >= artists.size() || album >= albums.size()) {
            r.ok = false;
            break;
        }
        contents.items.append(arena->make(uri, title, *artists[artist], *albums[album],
                                          persistentID, track, plays, year, lastModified));
    }
    // Bytes left over after the last item count as malformed too.
    if (!r.ok || !r.atEnd()) {
        setError(error, QStringLiteral("library index malformed"));
        return std::nullopt;
    }
    arena->shrinkToFit();
    return contents;
}

bool write(const QString &path, const LibraryIndexKey &key, const ITLibMediaItemList &items,
           QString *error)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("cannot make %1").arg(info.absolutePath()));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier index in place.
    QSaveFile file(path);
    // Header and payload written apart: a large library's index is not held twice over.
    const QByteArray payload = payloadOf(key, items);
    const QByteArray header = headerOf(payload);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size()
        || file.write(payload) != payload.size() || !file.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

std::optional<LibraryIndexContents> read(const QString &path, const QString &expectedHost,
                                         QString *error)
{
    // Cleared first, so a missing file returns nothing with an empty error, apart from every
    // failure, which sets one.
    setError(error, {});
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // The size is capped before the file is mapped or read.
    if (file.size() > kMaxFileBytes) {
        setError(error, QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size()));
        return std::nullopt;
    }
    // Mapped rather than read: the items are made straight from the file's pages, with no
    // copy of the whole file in between (a large library's index is tens of megabytes).
    QByteArray copy;
    QByteArrayView bytes;
    if (file.size() > 0) {
        if (const uchar *mapped = file.map(0, file.size()))
            bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), file.size());
    }
    // A zero-size file or a failed map falls back to readAll; an empty result then fails decode's
    // header check.
    if (bytes.isNull()) {
        copy = file.readAll();
        bytes = copy;
    }
    QString why;
    auto contents = decode(bytes, &why);
    if (!contents) {
        setError(error, QStringLiteral("%1: %2").arg(path, why));
        return std::nullopt;
    }
    // The host is checked only after a full decode, since the key sits inside the payload.
    if (contents->key.host != expectedHost) {
        setError(error, QStringLiteral("%1 belongs to another MPD").arg(path));
        return std::nullopt;
    }
    return contents;
}

} // namespace cadra::LibraryIndex
