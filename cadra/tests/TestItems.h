#pragma once

// Library items made in memory, for the grouping and ordering rules that need no MPD.

#include "cadra/MediaLibrary.h"
#include "cadra/MpdLibraryReader.h"

#include <QHash>

namespace testitems {

struct TestItem {
    QString artist;
    QString album;
    unsigned disc = 0;
    unsigned track = 0;
    QString title = QStringLiteral("Song");
    unsigned playCount = 0;
    int year = 0;
    QString folder = {}; // default: artist/album
};

// Items of one factory share their artist and album objects as the real reader does.
class Factory {
public:
    std::shared_ptr<const ITLibMediaItem> make(const TestItem &s)
    {
        auto &artist = m_artists[s.artist];
        if (!artist)
            artist = std::make_shared<const ITLibArtist>(s.artist);
        const QString folder = s.folder.isNull() ? s.artist + u'/' + s.album : s.folder;
        auto &album = m_albums[folder + u'\n' + s.album + u'\n' + QString::number(s.disc)];
        if (!album)
            album = std::make_shared<const ITLibAlbum>(s.album, s.disc, folder.toUtf8());
        ITLibMediaItem::Fields f;
        f.title = s.title.toUtf8();
        f.uri = (folder + u'/' + QString::number(++m_serial) + u' ' + s.title + u".flac").toUtf8();
        f.artist = artist;
        f.album = album;
        f.persistentID = cadra::mpd::persistentIDForUri(f.uri);
        f.trackNumber = s.track;
        f.playCount = s.playCount;
        f.year = s.year;
        return std::make_shared<const ITLibMediaItem>(std::move(f));
    }

    // n items of one album, tracks 1..n.
    ITLibMediaItemList album(const QString &artist, const QString &album, int n,
                             unsigned playCount = 0)
    {
        ITLibMediaItemList items;
        for (int i = 1; i <= n; ++i)
            items.append(make({ artist, album, 1, unsigned(i),
                                QStringLiteral("%1 %2").arg(album).arg(i), playCount }));
        return items;
    }

private:
    QHash<QString, std::shared_ptr<const ITLibArtist>> m_artists;
    QHash<QString, std::shared_ptr<const ITLibAlbum>> m_albums;
    int m_serial = 0;
};

} // namespace testitems
