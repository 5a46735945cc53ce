#include "LCRecordsViewController.h"

#include "records/LCTypeToSelectFauxSearchInterfaceView.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/LCiTunesArtist.h>
#include <platform/MainThread.h>

void LCRecordsViewController::cancelTypeToSelectTimeout()
{
    typeToSelectTimer().cancel();
}

void LCRecordsViewController::beginTypeToSelectTimeout()
{
    typeToSelectTimer().start(kTypeToSelectTimeoutSeconds, [this] { typeToSelectTimeout(); });
}

void LCRecordsViewController::arrowKeyIncrementCol(int column, int row, QKeyEvent *event)
{
    // Albums: the grid moves its selection one cell, as a keyboard selection that opens when
    // the keys stop; Artists: the artist columns. The other modes ignore arrow keys.
    if (m_recordsViewMode == Artists)
        artistsArrowKey(column, row);
    else if (m_recordsViewMode == Albums)
        passArrowKeyToRecordsGrid(event);
}

void LCRecordsViewController::setKeyDownBuffer(const QString &buffer)
{
    m_typeToSelectSearch.setKeyDownBuffer(buffer);
}

void LCRecordsViewController::setTypeToSelectTimer(std::unique_ptr<quiven::TypeToSelectTimer> timer)
{
    if (m_typeToSelectTimer)
        m_typeToSelectTimer->cancel();
    m_typeToSelectTimer = std::move(timer);
}

quiven::TypeToSelectTimer &LCRecordsViewController::typeToSelectTimer()
{
    if (!m_typeToSelectTimer)
        m_typeToSelectTimer = std::make_unique<quiven::DelayedCallTypeToSelectTimer>();
    return *m_typeToSelectTimer;
}

void LCRecordsViewController::setTypeToSelectArtistTable(
    std::function<void(const std::shared_ptr<LCiTunesArtist> &artist)> placeAndSelect)
{
    m_typeToSelectArtistTable = std::move(placeAndSelect);
}

void LCRecordsViewController::updateTypeToSelectInterface()
{
    if (auto *capsule = qobject_cast<LCTypeToSelectFauxSearchInterfaceView *>(m_typeToSelect)) {
        capsule->setKeyboardBuffer(m_typeToSelectSearch.keyDownBuffer());
        capsule->update();
    }
}

namespace {

template<typename List> std::vector<const void *> identities(const List &items)
{
    std::vector<const void *> ids;
    ids.reserve(std::size_t(items.size()));
    for (const auto &item : items)
        ids.push_back(item.get());
    return ids;
}

} // namespace

const quiven::TypeToSelectKeys &LCRecordsViewController::typeToSelectKeys()
{
    // The keys are made once per display order: a reshuffle or a mode change makes them
    // again at the next fresh search, never at every key.
    if (m_recordsViewMode == Artists) {
        auto ids = identities(m_sortedArtistsContent);
        if (!m_typeToSelectKeys.describes(ids)) {
            QStringList names;
            names.reserve(m_sortedArtistsContent.size());
            for (const auto &artist : m_sortedArtistsContent)
                names << (artist ? artist->name() : QString());
            m_typeToSelectKeys
                = quiven::TypeToSelectKeys(std::move(ids), names, m_typeToSelectKeyStore);
        }
    } else {
        auto ids = identities(m_sortedRecordsContent);
        if (!m_typeToSelectKeys.describes(ids)) {
            QStringList titles;
            titles.reserve(m_sortedRecordsContent.size());
            for (const auto &album : m_sortedRecordsContent)
                titles << (album ? album->title() : QString());
            m_typeToSelectKeys
                = quiven::TypeToSelectKeys(std::move(ids), titles, m_typeToSelectKeyStore);
        }
    }
    return m_typeToSelectKeys;
}

void LCRecordsViewController::prepareTypeToSelectKeysSoon()
{
    // Preparing folds every album title and artist name (a few hundredths of a second at
    // 100,000 songs): it waits until the library's first frame is on screen. A key typed
    // before then prepares what it needs itself.
    platform::performAfterDelay(this, QStringLiteral("prepareTypeToSelectKeys"), 0,
                                [this] { prepareTypeToSelectKeys(); });
}

void LCRecordsViewController::prepareTypeToSelectKeys()
{
    // A new library: its records may sit where the old library's were.
    m_typeToSelectKeys = quiven::TypeToSelectKeys();
    m_typeToSelectKeyStore.clear();
    if (!m_library)
        return;
    for (const auto albumList = m_library->albums(); const auto &album : albumList)
        if (album)
            (void)m_typeToSelectKeyStore.entryFor(album.get(), album->title());
    for (const auto artistList = m_library->artists(); const auto &artist : artistList)
        if (artist)
            (void)m_typeToSelectKeyStore.entryFor(artist.get(), artist->name());
}

void LCRecordsViewController::moreCharactersForTypeToSelect(const QString &characters)
{
    m_typeToSelectSearch.appendCharacters(characters);
    updateTypeToSelectInterface();

    qsizetype match = m_typeToSelectSearch.search(typeToSelectKeys());
    // No title matches: an album of an artist whose name does.
    if (match < 0 && m_recordsViewMode == Albums)
        match = firstAlbumOfMatchingArtist();
    // No match: the selection stays as it was, and the time-out opens nothing (the record
    // selected by the earlier keys is not what the text now asks for).
    if (match < 0) {
        m_typeToSelectedNew = false;
        return;
    }

    switch (m_recordsViewMode) {
    case Albums:
        if (m_recordsImageBrowserView) {
            m_recordsImageBrowserView->scrollToItemAtIndex(int(match));
            m_recordsImageBrowserView->selectItemAtIndex(int(match));
        }
        // The grid reports the new selection while text is typed, which makes it a keyboard
        // selection; marking it here as well keeps the time-out opening it when the match was
        // already the selected record and the grid saw no change.
        m_typeToSelectedNew = true;
        break;
    case Artists:
        if (m_typeToSelectArtistTable)
            m_typeToSelectArtistTable(m_sortedArtistsContent.at(match));
        m_typeToSelectedNew = true;
        break;
    default:
        // Tracks and Collections select nothing; the capsule still shows the text.
        break;
    }
}

qsizetype LCRecordsViewController::firstAlbumOfMatchingArtist()
{
    const QList<uint> pattern = quiven::typeToSelectPattern(m_typeToSelectSearch.keyDownBuffer());
    for (qsizetype i = 0; i < m_sortedRecordsContent.size(); ++i) {
        const auto &album = m_sortedRecordsContent.at(i);
        const auto artist = album ? album->artist() : nullptr;
        // The store keeps each artist's prepared name: a key press costs comparisons only.
        if (artist
            && quiven::typeToSelectEntryMatches(
                m_typeToSelectKeyStore.entryFor(artist.get(), artist->name()), pattern))
            return i;
    }
    return -1;
}

void LCRecordsViewController::typeToSelectTimeout()
{
    m_typeToSelectSearch.clear();
    updateTypeToSelectInterface();
    if (m_typeToSelectedNew) {
        m_typeToSelectedNew = false;
        popupSelected();
    }
}
