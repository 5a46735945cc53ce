/*
 * Resolves stored collection entries to library records, and keeps each collection in both
 * resolved and stored form. QVCollectionIndex walks the library once into two posting lists: item
 * identifier to artist position, and track identifier to album position. It sorts them, merges
 * them into one sorted entry array and answers look-ups by binary search. forLibrary shares one
 * index per library through weak pointers, so the index lives only while a caller holds it. Each
 * QVCollection entry pairs the resolved item with its stored map. items and itemCount skip
 * unresolved entries, while savedCollection writes every stored map, so a record that is missing
 * keeps its place until it returns.
 */
#include "QVCollection.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LCiTunesTrack.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The index is wanted while the stored collections are read, once a launch; it holds an
// entry for every item of the library, so it is shared while in use and not kept after.
struct CachedIndex {
    // Weak pointers: the cache keeps neither the library nor the index alive. Once either is gone,
    // lock() gives null and forLibrary builds a new index.
    std::weak_ptr<LCiTunesPlaylist> library;
    std::weak_ptr<const QVCollectionIndex> index;
};

CachedIndex &cachedIndex()
{
    // A function-local static made on first use; nothing locks it.
    static CachedIndex cache;
    return cache;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// QVCollectionIndex

QVCollectionIndex::QVCollectionIndex(const LCiTunesPlaylist &library)
    : m_artistRecords(library.artists())
{
    // The artists' item count sizes both posting lists; for albums it is only an estimate, since
    // album tracks are counted separately.
    qsizetype items = 0;
    for (const auto &artist : std::as_const(m_artistRecords))
        items += artist->tracks().size();
    Postings artists, albums;
    artists.reserve(std::size_t(items));
    albums.reserve(std::size_t(items));
    for (qsizetype a = 0; a < m_artistRecords.size(); ++a) {
        const auto &artist = m_artistRecords.at(a);
        for (const auto itemList = artist->tracks(); const auto &item : itemList)
            if (item)
                artists.emplace_back(item->persistentID(), std::uint32_t(a));
        for (const auto albumList = artist->albums(); const auto &album : albumList) {
            // Album positions run across all artists in artist order. If artist 0 has two albums,
            // they get 0 and 1, and artist 1's first album gets 2.
            const auto position = std::uint32_t(m_albumRecords.size());
            m_albumRecords.append(album);
            for (const auto trackList = album->tracks(); const auto &track : trackList)
                if (track && track->itTrack())
                    albums.emplace_back(track->itTrack()->persistentID(), position);
        }
    }
    // After this, each list holds at most one posting per identifier, which the merge below relies
    // on.
    sortKeepingFirst(artists);
    sortKeepingFirst(albums);
    // Both sorted by identifier: one merge gives every identifier once, with both positions.
    m_entries.reserve(std::max(artists.size(), albums.size()));
    auto ar = artists.cbegin();
    auto al = albums.cbegin();
    // The artist posting is taken when the album list is done or its identifier is not larger; an
    // album with the same identifier then joins it. Example: artists [(5,0),(9,1)] and albums
    // [(5,3),(7,2)] give (5,0,3), (7,kNone,2) and (9,1,kNone). The entries stay sorted and unique,
    // as find needs.
    while (ar != artists.cend() || al != albums.cend()) {
        Entry entry { 0, kNone, kNone };
        if (al == albums.cend() || (ar != artists.cend() && ar->first <= al->first)) {
            entry.persistentID = ar->first;
            entry.artist = ar->second;
            ++ar;
        } else {
            entry.persistentID = al->first;
        }
        if (al != albums.cend() && al->first == entry.persistentID) {
            entry.album = al->second;
            ++al;
        }
        m_entries.push_back(entry);
    }
    m_entries.shrink_to_fit();
}

void QVCollectionIndex::sortKeepingFirst(Postings &postings)
{
    // Equal identifiers sort by position, so the first of each is the record a walk of the
    // library from its start would have found.
    std::sort(postings.begin(), postings.end());
    // Pairs sort by identifier, then by position, so std::unique keeps the lowest position for
    // each identifier.
    postings.erase(std::unique(postings.begin(), postings.end(),
                               [](const auto &a, const auto &b) { return a.first == b.first; }),
                   postings.end());
}

const QVCollectionIndex::Entry *QVCollectionIndex::find(std::uint64_t persistentID) const
{
    // Binary search, valid only because the merge left m_entries sorted by identifier.
    const auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), persistentID,
        [](const Entry &entry, std::uint64_t id) { return entry.persistentID < id; });
    return it != m_entries.end() && it->persistentID == persistentID ? &*it : nullptr;
}

std::shared_ptr<const QVCollectionIndex>
QVCollectionIndex::forLibrary(const std::shared_ptr<LCiTunesPlaylist> &library)
{
    if (!library)
        return std::make_shared<const QVCollectionIndex>();
    CachedIndex &cache = cachedIndex();
    // Reused only when the same library is still alive and some caller still holds its index;
    // otherwise a new index replaces the cached pair.
    if (cache.library.lock() == library) {
        if (auto index = cache.index.lock())
            return index;
    }
    auto index = std::make_shared<const QVCollectionIndex>(*library);
    cache.library = library;
    cache.index = index;
    return index;
}

std::shared_ptr<LCiTunesArtist> QVCollectionIndex::artist(std::uint64_t persistentID) const
{
    const Entry *entry = find(persistentID);
    // QList::value returns a null pointer for a position out of range, as it does for kNone.
    return entry && entry->artist != kNone ? m_artistRecords.value(entry->artist) : nullptr;
}

std::shared_ptr<LCiTunesAlbum> QVCollectionIndex::album(std::uint64_t persistentID) const
{
    const Entry *entry = find(persistentID);
    return entry && entry->album != kNone ? m_albumRecords.value(entry->album) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// QVCollection

QVCollection::QVCollection()
    : m_name(QStringLiteral("Untitled Collection"))
    , m_uuid(QUuid::createUuid())
{
}

QList<QVCollectionItem> QVCollection::items() const
{
    QList<QVCollectionItem> result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        if (shown(entry))
            result.append(entry.item);
    return result;
}

qsizetype QVCollection::itemCount() const
{
    return std::count_if(m_entries.cbegin(), m_entries.cend(),
                         [](const Entry &entry) { return shown(entry); });
}

void QVCollection::addItem(const QVCollectionItem &item)
{
    Entry entry;
    entry.item = item;
    if (const auto id = referenceIDOf(item)) {
        entry.stored.insert(kCollectionItemTypeKey,
                            std::holds_alternative<std::shared_ptr<LCiTunesAlbum>>(item)
                                ? kAlbumType
                                : kArtistType);
        entry.stored.insert(kCollectionItemIDKey, QVariant::fromValue<qulonglong>(*id));
    } else if (std::holds_alternative<std::monostate>(item)) {
        return;
    }
    // A record without a reference item (an album with no tracks) shows for this run and is
    // written as an empty entry, which reads back as nothing.
    m_entries.append(std::move(entry));
}

void QVCollection::removeItemsAtIndexes(const QList<int> &indexes)
{
    // Positions count shown items only: map each shown position to its entry, mark, then
    // remove the marked ones, so that several go in one step without shifting.
    QList<bool> remove(m_entries.size(), false);
    // shownIndex counts only resolved entries. With entries [A shown, B unresolved, C shown] and
    // indexes {1}, C is removed and B keeps its place; duplicate, negative or too-large positions
    // match nothing more.
    int shownIndex = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!shown(m_entries.at(i)))
            continue;
        if (indexes.contains(shownIndex))
            remove[i] = true;
        ++shownIndex;
    }
    QList<Entry> kept;
    kept.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (!remove.at(i))
            kept.append(m_entries.at(i));
    m_entries = std::move(kept);
}

QVariantMap QVCollection::savedCollection() const
{
    QVariantList items;
    items.reserve(m_entries.size());
    // Every entry is written, shown or not, so entries not resolved this run survive a save
    // unchanged.
    for (const Entry &entry : m_entries)
        items.append(entry.stored);
    return { { kCollectionNameKey, m_name }, { kCollectionItemsKey, items } };
}

std::shared_ptr<QVCollection> QVCollection::collectionFromSaved(const QVariantMap &saved,
                                                                const QVCollectionIndex &index)
{
    auto collection = std::make_shared<QVCollection>();
    const QVariant name = saved.value(kCollectionNameKey);
    // Only a string replaces the constructor's default name; any other stored type keeps it.
    if (name.metaType().id() == QMetaType::QString)
        collection->m_name = name.toString();
    const QVariantList items = saved.value(kCollectionItemsKey).toList();
    collection->m_entries.reserve(items.size());
    for (const QVariant &value : items) {
        Entry entry;
        // A value that is not a map gives an empty map, hence no type and no identifier. The entry
        // stays monostate and is written back empty.
        entry.stored = value.toMap();
        const QString type = entry.stored.value(kCollectionItemTypeKey).toString();
        const auto id = identifierFromStored(entry.stored.value(kCollectionItemIDKey));
        if (id && type == kArtistType) {
            if (auto artist = index.artist(*id))
                entry.item = std::move(artist);
        } else if (id && type == kAlbumType) {
            if (auto album = index.album(*id))
                entry.item = std::move(album);
        }
        // Found or not, the entry keeps its place in the stored form.
        collection->m_entries.append(std::move(entry));
    }
    return collection;
}

std::shared_ptr<QVCollection> QVCollection::collectionFromSaved(const QVariantMap &saved)
{
    // The index is held only until this full expression ends, so if nothing else holds it, it is
    // freed once the collection is built.
    return collectionFromSaved(
        saved, *QVCollectionIndex::forLibrary(LCiTunesPlaylist::sharediTunesIfMade()));
}

std::shared_ptr<LCiTunesArtist> QVCollection::artist_fromMediaUUID(std::uint64_t persistentID)
{
    // Each call holds the index only for its own duration, so when no one else holds one, every
    // call walks the whole library again.
    return QVCollectionIndex::forLibrary(LCiTunesPlaylist::sharediTunesIfMade())
        ->artist(persistentID);
}

std::shared_ptr<LCiTunesAlbum> QVCollection::album_fromMediaUUID(std::uint64_t persistentID)
{
    return QVCollectionIndex::forLibrary(LCiTunesPlaylist::sharediTunesIfMade())
        ->album(persistentID);
}

std::optional<std::uint64_t> QVCollection::persistentIDOf(const LCiTunesTrack *track)
{
    if (!track || !track->itTrack())
        return std::nullopt;
    return track->itTrack()->persistentID();
}

std::optional<std::uint64_t> QVCollection::persistentIDOf(const ITLibMediaItem *item)
{
    if (!item)
        return std::nullopt;
    return item->persistentID();
}

std::optional<std::uint64_t> QVCollection::referenceIDOf(const QVCollectionItem &item)
{
    // An album is stored by its first track's identifier. If that first track has no library item,
    // the result is none, whatever the later tracks hold.
    if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item)) {
        if (!*album)
            return std::nullopt;
        const LCiTunesTrackList tracks = (*album)->tracks();
        return tracks.isEmpty() ? std::nullopt : persistentIDOf(tracks.first().get());
    }
    if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item)) {
        if (!*artist)
            return std::nullopt;
        const ITLibMediaItemList tracks = (*artist)->tracks();
        return tracks.isEmpty() ? std::nullopt : persistentIDOf(tracks.first().get());
    }
    return std::nullopt;
}

std::optional<std::uint64_t> QVCollection::identifierFromStored(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::LongLong:
        // The same 64 bits, as a writer without unsigned numbers would have kept them.
        return std::uint64_t(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
        return value.toULongLong();
    case QMetaType::Int:
    // Negative values keep their bits modulo 2^64, so -1 becomes 18446744073709551615.
    case QMetaType::Long: {
        const qlonglong v = value.toLongLong();
        return std::uint64_t(v);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // The text is trimmed and read as unsigned first. Negative text is then read as signed and
        // keeps its bits, so "-5" becomes 2^64 - 5.
        const QString text = value.toString().trimmed();
        const qulonglong v = text.toULongLong(&ok, 10);
        if (ok)
            return v;
        const qlonglong s = text.toLongLong(&ok, 10);
        if (ok)
            return std::uint64_t(s);
        return std::nullopt;
    }
    case QMetaType::Double: {
        // Only a whole number a double holds exactly; anything past 2^53 may be another one.
        const double d = value.toDouble();
        // For example, 3.0 gives 3, while 2.5 and -1.0 give none.
        if (d >= 0 && d <= double(std::uint64_t(1) << 53) && d == std::floor(d))
            return std::uint64_t(d);
        return std::nullopt;
    }
    default:
        // Any other type (bool, maps, an invalid value) gives none, which collectionFromSaved
        // treats as unresolved.
        return std::nullopt;
    }
}
