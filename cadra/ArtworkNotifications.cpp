/*
 * Wraps the on-screen reports in the default notification center: posting stores the list in the
 * user info under LCOnScreenItems, and reading takes it back out only when the stored type matches
 * the one asked for.
 */
#include "ArtworkNotifications.h"

#include "platform/NotificationCenter.h"

void LCPostArtistsOnScreen(const LCiTunesArtistList &artists)
{
    platform::NotificationCenter::defaultCenter().post(
        LCArtistsOnScreenChangedNotificationName, &artists,
        { { LCOnScreenItems, QVariant::fromValue(artists) } });
}

void LCPostAlbumsOnScreen(const LCiTunesAlbumList &albums)
{
    platform::NotificationCenter::defaultCenter().post(
        LCAlbumsOnScreenChangedNotificationName, &albums,
        { { LCOnScreenItems, QVariant::fromValue(albums) } });
}

LCiTunesArtistList LCArtistsOnScreen(const QVariantMap &userInfo)
{
    const QVariant value = userInfo.value(LCOnScreenItems);
    // A missing key gives an invalid variant, and a report of the other kind holds the other list
    // type; both yield an empty list.
    if (value.metaType() != QMetaType::fromType<LCiTunesArtistList>())
        return {};
    return value.value<LCiTunesArtistList>();
}

LCiTunesAlbumList LCAlbumsOnScreen(const QVariantMap &userInfo)
{
    const QVariant value = userInfo.value(LCOnScreenItems);
    if (value.metaType() != QMetaType::fromType<LCiTunesAlbumList>())
        return {};
    return value.value<LCiTunesAlbumList>();
}
