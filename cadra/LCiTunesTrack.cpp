/*
 * Wraps one library item, fixed for the record's life, with a weak link to its album that is read
 * and replaced under the per-object lock from fieldLock. Title and track number come straight from
 * the item, or empty and zero without one; equality and the list search compare items.
 */
#include "LCiTunesTrack.h"

#include "cadra/FieldLock.h"

using cadra::detail::fieldLock;

LCiTunesTrack::LCiTunesTrack(std::shared_ptr<const ITLibMediaItem> itTrack,
                             const std::shared_ptr<LCiTunesAlbum> &album)
    : m_itTrack(std::move(itTrack))
    , m_album(album)
{
}

std::shared_ptr<LCiTunesAlbum> LCiTunesTrack::album() const
{
    std::lock_guard lock(fieldLock(this));
    // Empty once the album has been destroyed, since the record holds only a weak link.
    return m_album.lock();
}

void LCiTunesTrack::setAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
{
    std::lock_guard lock(fieldLock(this));
    m_album = album;
}

QString LCiTunesTrack::title() const
{
    return m_itTrack ? m_itTrack->title() : QString();
}

unsigned LCiTunesTrack::trackNumber() const
{
    return m_itTrack ? m_itTrack->trackNumber() : 0;
}

bool LCiTunesTrack::isEqual(const LCiTunesTrack &other) const
{
    // The same pointer, both null included, is equal at once; otherwise both items must exist and
    // compare equal.
    if (m_itTrack == other.m_itTrack)
        return true;
    return m_itTrack && other.m_itTrack && m_itTrack->isEqual(*other.m_itTrack);
}

qsizetype indexOfObject(const LCiTunesTrackList &list, const LCiTunesTrack &track)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Null entries in the list are passed over rather than compared.
        if (list[i] && list[i]->isEqual(track))
            return i;
    }
    return -1;
}

bool containsObject(const LCiTunesTrackList &list, const LCiTunesTrack &track)
{
    return indexOfObject(list, track) >= 0;
}
