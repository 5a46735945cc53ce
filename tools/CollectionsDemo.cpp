// Writes two collections of the library into a settings file, for screenshots and for trying
// the Collections mode without making them by hand: "Evening Records" (albums) and "Artists
// and Albums" (artists, then albums). Reads the library from the MPD that MPD_HOST and
// MPD_PORT name.
//
//   quiven-collections-demo SETTINGS-FILE [--mode]
//
// --mode also makes the Collections mode the one Quiven opens in.

#include "collections/QVCollection.h"
#include "collections/QVCollectionsSaver.h"

#include "cadra/LCiTunesPlaylist.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1).startsWith(u'-')) {
        std::fprintf(stderr, "usage: quiven-collections-demo SETTINGS-FILE [--mode]\n");
        return 2;
    }
    auto library = std::make_shared<LCiTunesPlaylist>(
        nullptr, cadra::mpd::ConnectionSettings::fromEnvironment());
    if (!library->loadFromITunes({})) {
        std::fprintf(stderr, "the library could not be read: %s\n",
                     qPrintable(library->loadError()));
        return 1;
    }
    const LCiTunesArtistList artists = library->artists();
    if (artists.isEmpty()) {
        std::fprintf(stderr, "the library has no artists\n");
        return 1;
    }
    QVCollection albums;
    albums.setName(QStringLiteral("Evening Records"));
    for (const auto &artist : artists)
        for (const auto &album : artist->albums().mid(0, 2))
            if (albums.itemCount() < 6)
                albums.addItem(album);
    QVCollection mixed;
    mixed.setName(QStringLiteral("Artists and Albums"));
    for (const auto &artist : artists.mid(0, 3))
        mixed.addItem(artist);
    for (const auto &artist : artists.mid(1, 2))
        mixed.addItem(artist->albums().value(0));

    if (!QVCollectionsSaver::writeCollections(
            args.at(1), { albums.savedCollection(), mixed.savedCollection() })) {
        std::fprintf(stderr, "%s could not be written\n", qPrintable(args.at(1)));
        return 1;
    }
    if (args.contains(QStringLiteral("--mode"))) {
        QSettings settings(args.at(1), QSettings::IniFormat);
        // The stored view mode: 3 is Collections.
        settings.setValue(QStringLiteral("VIEWCHANGER_DEFAULT"), 3);
    }
    std::printf("%s: %lld albums, %lld items\n", qPrintable(args.at(1)),
                qlonglong(albums.itemCount()), qlonglong(mixed.itemCount()));
    return 0;
}
