/*
 * Answers property reads for one player track. Each known property is fetched once, and its value,
 * or a placeholder when the track gives none, is kept by name in a bounded cache.
 */
#include "iTunesTrackProxy.h"

iTunesTrackProxy::iTunesTrackProxy(cadra::mpd::PlayerTrack track)
    : m_track(std::move(track))
{
}

bool iTunesTrackProxy::respondsToSelector(const QString &name)
{
    return cadra::mpd::PlayerTrack::respondsToProperty(name);
}

QVariant iTunesTrackProxy::valueForKey(const QString &name)
{
    if (const QVariant *cached = m_cache.object(name))
        return *cached;
    const QMetaType type = cadra::mpd::PlayerTrack::propertyType(name);
    if (!type.isValid())
        return {};
    QVariant value = m_track.valueForProperty(name);
    if (!value.isValid()) {
        if (type == QMetaType::fromType<QString>())
            value = QStringLiteral("None");
        else
            value = QVariant(type); // 0 of the property's kind
    }
    // The cache takes ownership of the new QVariant and may delete it when it evicts that entry.
    m_cache.insert(name, new QVariant(value));
    return value;
}
