#pragma once

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class LCiTunesPlaylist;

// What a collection holds: an album or an artist of the library (monostate: neither).
using QVCollectionItem
    = std::variant<std::monostate, std::shared_ptr<LCiTunesAlbum>, std::shared_ptr<LCiTunesArtist>>;

// The keys of the stored collections, in the settings file under "COLLECTIONS_K".
inline const QString COLLECTIONS_K = QStringLiteral("COLLECTIONS_K");
inline const QString kCollectionNameKey = QStringLiteral("name_k");
inline const QString kCollectionItemsKey = QStringLiteral("items_k");
inline const QString kCollectionItemTypeKey = QStringLiteral("type_k");
inline const QString kCollectionItemIDKey = QStringLiteral("uuid__randomMediaItem_k");
inline const QString kArtistType = QStringLiteral("artist_type");
inline const QString kAlbumType = QStringLiteral("album_type");

// Finds library records by the persistent identifier of one of their items. Built once per
// library (the library is never reloaded) in one walk, so that reading thousands of stored
// entries costs a hash look-up each instead of a walk of the whole library each.
class QVCollectionIndex final {
public:
    QVCollectionIndex() = default;
    explicit QVCollectionIndex(const LCiTunesPlaylist &library);

    // The index of that library: the one in use when there is one, else made afresh. Not
    // kept once its holders let it go (it has an entry for every item of the library).
    // Main thread only.
    [[nodiscard]] static std::shared_ptr<const QVCollectionIndex>
    forLibrary(const std::shared_ptr<LCiTunesPlaylist> &library);

    // The first artist, in library order, with an item of that identifier.
    [[nodiscard]] std::shared_ptr<LCiTunesArtist> artist(std::uint64_t persistentID) const;
    // The first album, in library order, with a track of that identifier.
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> album(std::uint64_t persistentID) const;

private:
    // Identifier and the record's position, sorted by identifier (the first record in library
    // order kept for each): flat arrays are built and searched faster than hash tables of a
    // hundred thousand entries each.
    using Postings = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    static void sortKeepingFirst(Postings &postings);
    // One entry per identifier with both positions: the index lives as long as the library,
    // and one array of both takes half the memory of one array for each.
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    struct Entry {
        std::uint64_t persistentID;
        std::uint32_t artist; // kNone: on no artist
        std::uint32_t album; // kNone: on no album
    };
    [[nodiscard]] const Entry *find(std::uint64_t persistentID) const;

    LCiTunesArtistList m_artistRecords;
    LCiTunesAlbumList m_albumRecords;
    std::vector<Entry> m_entries;
};

// A user-made, named list of albums and artists.
//
// Each entry is kept as it is stored (its type and the persistent identifier of its
// reference item) next to the record it resolved to. An entry whose record is not in the
// library at the moment (a music drive not mounted, a remote MPD in mid-update) shows
// nowhere but stays in the stored form, in its place, and comes back when its item does.
class QVCollection final {
public:
    QVCollection();
    QVCollection(const QVCollection &) = delete;
    QVCollection &operator=(const QVCollection &) = delete;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    [[nodiscard]] QUuid UUID() const { return m_uuid; }

    // The records shown, in the order added; entries not found in the library are left out.
    [[nodiscard]] QList<QVCollectionItem> items() const;
    [[nodiscard]] qsizetype itemCount() const;
    // Appends an album or an artist (the same one may be added more than once).
    void addItem(const QVCollectionItem &item);
    // Removes the shown items at these positions (of items()) in one step; positions out of
    // range are ignored. Entries not shown stay where they are.
    void removeItemsAtIndexes(const QList<int> &indexes);

    // The stored form: {"name_k", "items_k": [{"type_k", "uuid__randomMediaItem_k"}]}.
    [[nodiscard]] QVariantMap savedCollection() const;
    // Rebuilds a collection from its stored form, resolving the entries through the index.
    // A stored collection without a name is called "Untitled Collection".
    [[nodiscard]] static std::shared_ptr<QVCollection>
    collectionFromSaved(const QVariantMap &saved, const QVCollectionIndex &index);
    // The same against the shared library.
    [[nodiscard]] static std::shared_ptr<QVCollection>
    collectionFromSaved(const QVariantMap &saved);

    [[nodiscard]] static std::shared_ptr<LCiTunesArtist>
    artist_fromMediaUUID(std::uint64_t persistentID);
    [[nodiscard]] static std::shared_ptr<LCiTunesAlbum>
    album_fromMediaUUID(std::uint64_t persistentID);
    [[nodiscard]] static std::optional<std::uint64_t> persistentIDOf(const LCiTunesTrack *track);
    [[nodiscard]] static std::optional<std::uint64_t> persistentIDOf(const ITLibMediaItem *item);
    // The identifier an item is stored by: the artist's first library item, or the album's
    // first track; none for an empty record or anything else.
    [[nodiscard]] static std::optional<std::uint64_t> referenceIDOf(const QVCollectionItem &item);

    // A stored identifier read back exactly: an unsigned or a signed 64-bit number (the same
    // bits), a smaller integer, or a text of digits. None for anything else.
    [[nodiscard]] static std::optional<std::uint64_t> identifierFromStored(const QVariant &value);

private:
    struct Entry {
        QVCollectionItem item; // monostate: not found in the library
        QVariantMap stored; // the entry's stored form, written back as it is
    };
    [[nodiscard]] static bool shown(const Entry &entry)
    {
        return !std::holds_alternative<std::monostate>(entry.item);
    }

    QString m_name;
    const QUuid m_uuid;
    QList<Entry> m_entries;
};
