#pragma once

// The notifications of artwork loading, and how the views report what they show.

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"

#include <QString>
#include <QVariant>

// Posted on the main thread when an album's cover (or text-art cover) is ready. Object: the
// album's artist. LCNewImageIndex: the artist's `images` position of the new image (qlonglong);
// LCNewImageAlbum: the album (std::shared_ptr<LCiTunesAlbum>, read it with
// `value<std::shared_ptr<LCiTunesAlbum>>()`).
inline const QString LCNewImageForArtistNotificationName
    = QStringLiteral("LCNewImageForArtistNotificationName");
inline const QString LCNewImageIndex = QStringLiteral("LCNewImageIndex");
inline const QString LCNewImageAlbum = QStringLiteral("LCNewImageAlbum");

// Posted on the main thread when an album's artwork load found no cover (the album then says
// artworkMissing), so that a view showing it draws its text cover. Object: the album's
// artist; LCNewImageAlbum: the album.
inline const QString LCAlbumArtworkMissingNotificationName
    = QStringLiteral("LCAlbumArtworkMissingNotificationName");

// Posted by the library when an artists report finds nothing left to load. No object.
inline const QString LCArtistImagesAllLoadedNotificationName
    = QStringLiteral("LCArtistImagesAllLoadedNotificationName");

// Posted by the views, on the main thread, with what they show: the artist columns and the
// records grid. Post them with LCPostArtistsOnScreen / LCPostAlbumsOnScreen: the list travels
// in the user info under LCOnScreenItems (the notification's object points at the same list,
// for identity only), and the library keeps its own copy.
inline const QString LCArtistsOnScreenChangedNotificationName
    = QStringLiteral("LCArtistsOnScreenChangedNotificationName");
inline const QString LCAlbumsOnScreenChangedNotificationName
    = QStringLiteral("LCAlbumsOnScreenChangedNotificationName");
inline const QString LCOnScreenItems = QStringLiteral("LCOnScreenItems");

void LCPostArtistsOnScreen(const LCiTunesArtistList &artists);
void LCPostAlbumsOnScreen(const LCiTunesAlbumList &albums);

// The list a report carries; empty when it carries none of that type.
[[nodiscard]] LCiTunesArtistList LCArtistsOnScreen(const QVariantMap &userInfo);
[[nodiscard]] LCiTunesAlbumList LCAlbumsOnScreen(const QVariantMap &userInfo);
