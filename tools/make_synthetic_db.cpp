// quiven-make-synthetic-db --out FILE [--songs N] [--artists A] [--albums B] [--seed N]
//                          [--song-bytes N]
// Writes an MPD database of N songs with no audio files behind them. Serve it with
// metadata_to_use set as printed.

#include "tools/SyntheticDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // A core application is enough here, because nothing is drawn.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quiven-make-synthetic-db"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic MPD database."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Database file."),
                                 QStringLiteral("file"));
    const QCommandLineOption songs(QStringLiteral("songs"), QStringLiteral("Songs."),
                                   QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption artists(QStringLiteral("artists"), QStringLiteral("Artists."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption albums(QStringLiteral("albums"), QStringLiteral("Albums."),
                                    QStringLiteral("n"), QStringLiteral("8000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption songBytes(QStringLiteral("song-bytes"),
                                       QStringLiteral("Pad titles to about this many bytes "
                                                      "a song in MPD's reply (0: short)."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({ out, songs, artists, albums, seed, songBytes });
    parser.process(app);
    fixtures::SyntheticOptions options;
    // One flag per numeric option, in the order songs, artists, albums, seed, song-bytes; each
    // flag is overwritten by its own conversion.
    bool ok[5] = {};
    options.songs = parser.value(songs).toInt(&ok[0]);
    options.artists = parser.value(artists).toInt(&ok[1]);
    options.albums = parser.value(albums).toInt(&ok[2]);
    options.seed = parser.value(seed).toUInt(&ok[3]);
    options.songBytes = parser.value(songBytes).toInt(&ok[4]);
    // A missing --out is caught here with the numbers, so it gets the same message and exit code
    // 2. Songs may be zero, but artists and albums need at least one; song-bytes is capped at 1 <<
    // 20, which is 1048576 bytes.
    if (!parser.isSet(out) || !ok[0] || !ok[1] || !ok[2] || !ok[3] || !ok[4]
        || options.songBytes < 0 || options.songBytes > (1 << 20) || options.songs < 0
        || options.artists < 1 || options.albums < 1) {
        std::fprintf(stderr, "quiven-make-synthetic-db: --out FILE and positive counts needed\n");
        return 2;
    }
    QString error;
    // Exit code 1 separates a failed write from the usage errors above.
    if (!fixtures::writeSyntheticDatabase(parser.value(out), options, &error)) {
        std::fprintf(stderr, "quiven-make-synthetic-db: %s\n", qPrintable(error));
        return 1;
    }
    // The quoted setting line is printed on standard output only after a successful write.
    std::printf("metadata_to_use \"%s\"\n", fixtures::metadataToUseSetting().constData());
    return 0;
}
