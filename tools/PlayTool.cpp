/*
 * Plays one library item, named by its persistent identifier, and reports the player's
 * notifications as JSON lines. runPlay loads the shared library and takes a kept track record for
 * the item, or builds one. It registers a notification observer, asks the player to play, then
 * runs the application's event loop. The loop ends through QCoreApplication::quit when the
 * observer sees "Playing" or when the time-out fires.
 */
#include "PlayTool.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlayer.h"

#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace tools {

QByteArray playerInfoJsonLine(const QVariantMap &userInfo)
{
    QJsonObject object;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
        // Only this key is rewritten, as a hexadecimal string; every other value keeps the JSON
        // form Qt gives its variant.
        if (it.key() == u"PersistentID")
            object.insert(it.key(), cadra::mpd::persistentIDString(it.value().toULongLong()));
        else
            object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    // Compact output has no line breaks, so each notification is one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<std::uint64_t> parsePersistentID(const QString &text)
{
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    bool ok = false;
    const qulonglong id = text.toULongLong(&ok, 16);
    // A sign or an "x" is refused even if the conversion took it, so only bare hex digits pass:
    // "ff" gives 255, while "0xff" and "-1" give nullopt.
    if (!ok || text.startsWith(u'-') || text.startsWith(u'+')
        || text.contains(u'x', Qt::CaseInsensitive))
        return std::nullopt;
    return id;
}

int runPlay(const QString &hexID, int timeoutMs)
{
    const auto id = parsePersistentID(hexID);
    if (!id) {
        std::fprintf(stderr, "quiven-library: not a persistent identifier: %s\n",
                     qUtf8Printable(hexID));
        return 2;
    }
    const auto library = LCiTunesPlaylist::sharediTunes();
    if (!library->loadFromITunes({})) {
        std::fprintf(stderr, "quiven-library: %s\n", qUtf8Printable(library->loadError()));
        return 1;
    }
    // A failure here is only reported, and the run goes on.
    if (!library->prepareScriptingLookup())
        std::fprintf(stderr, "quiven-library: the player's tracks could not be read\n");

    // A track record of a kept artist, else one made for the item (an artist with fewer
    // than six items is in no album, yet its items can be played).
    std::shared_ptr<LCiTunesTrack> track = library->ourTracksForPersistentIDs().value(*id);
    if (!track) {
        for (const auto &item : library->tracks()) {
            if (item->persistentID() == *id) {
                track = std::make_shared<LCiTunesTrack>(item);
                break;
            }
        }
    }
    if (!track) {
        std::fprintf(stderr, "quiven-library: no library item %s\n",
                     qUtf8Printable(cadra::mpd::persistentIDString(*id)));
        return 1;
    }

    // Starts as failure, so a quit by the time-out, or any quit without "Playing", returns 1.
    int exitCode = 1;
    bool done = false;
    QObject context;
    // Registered before play is requested, so notifications sent while the player starts are
    // printed as well.
    platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerInfoNotification, nullptr, &context,
        [&exitCode, &done](const platform::Notification &n) {
            // Notifications already queued may still arrive before the loop ends.
            if (done)
                return;
            const QByteArray line = playerInfoJsonLine(n.userInfo);
            std::printf("%s\n", line.constData());
            std::fflush(stdout);
            if (n.userInfo.value(QStringLiteral("Player State")).toString() == u"Playing") {
                exitCode = 0;
                done = true;
                QCoreApplication::quit();
            }
        });
    if (!track->iTunesPlay()) {
        std::fprintf(stderr, "quiven-library: the player has no track for %s\n",
                     qUtf8Printable(track->title()));
        return 1;
    }
    // The timer is bound to context, which is destroyed when this function returns, so its lambda
    // cannot run after the captured locals are gone.
    QTimer::singleShot(timeoutMs, &context, [&done] {
        done = true;
        std::fprintf(stderr, "quiven-library: the player did not report \"Playing\"\n");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return exitCode;
}

} // namespace tools
