// quiven-make-fixture-library --out DIR [--seed N] [--long-album] [--cover-albums N]
//                             [--cover-size N] [--plain] [--lyrics]
// quiven-make-fixture-library --out DIR --demo [--cover-size N]
// Writes the test music library: real FLAC files with tags and covers, the same for the
// same seed. With --demo, the demo collection instead (covers 600 pixels unless given).

#include "tools/DemoLibrary.h"
#include "tools/FixtureLibrary.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The demo covers set type, which needs fonts and so a GUI application; no display is
    // needed for drawing into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set before the QGuiApplication is built, because the application
    // reads it while being constructed; it is set only when empty, so a platform chosen by the
    // caller still applies.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quiven-make-fixture-library"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes Quiven's fixture music library."));
    parser.addHelpOption();
    // --out has a value name but no default, so isSet is the only way to tell that it was left
    // out; that check comes right after process().
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Library folder."),
                                 QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption longAlbum(QStringLiteral("long-album"),
                                       QStringLiteral("Add an album of three 13-second tracks."));
    const QCommandLineOption covers(QStringLiteral("cover-albums"),
                                    QStringLiteral("Add this many albums with distinct covers."),
                                    QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption coverSize(QStringLiteral("cover-size"),
                                       QStringLiteral("Cover edge in pixels (default 64)."),
                                       QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption plain(QStringLiteral("plain"),
                                   QStringLiteral("Leave out the awkward names and tags."));
    const QCommandLineOption lyrics(QStringLiteral("lyrics"),
                                    QStringLiteral("Give two tracks words (tags and a file)."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Write the demo collection instead."));
    parser.addOptions({ out, seed, longAlbum, covers, coverSize, plain, lyrics, demo });
    // process() handles --help and malformed or unknown options by printing and ending the
    // program, so the code below sees only options that parsed.
    parser.process(app);
    if (!parser.isSet(out)) {
        std::fprintf(stderr, "quiven-make-fixture-library: --out is required\n");
        // Exit code 2 marks a usage error; 1, further down, marks a failure while writing.
        return 2;
    }
    fixtures::FixtureOptions options;
    bool ok = true;
    // Each conversion reports through its own flag, so "abc", or a negative seed such as "-1"
    // (which toUInt rejects), is refused below rather than quietly becoming 0.
    options.seed = parser.value(seed).toUInt(&ok);
    bool coversOk = true;
    options.coverAlbums = parser.value(covers).toInt(&coversOk);
    bool sizeOk = true;
    // With --demo and no --cover-size the edge is 600 and sizeOk stays true; an explicit
    // --cover-size still wins under --demo, so "--demo --cover-size 200" gives 200.
    const int size = parser.isSet(demo) && !parser.isSet(coverSize)
        ? 600
        : parser.value(coverSize).toInt(&sizeOk);
    // Cover edges from 1 to 4096 pixels are accepted; a cover-album count of zero means none, and
    // a negative one is refused.
    if (!ok || !coversOk || !sizeOk || options.coverAlbums < 0 || size < 1 || size > 4096) {
        std::fprintf(stderr, "quiven-make-fixture-library: bad number\n");
        return 2;
    }
    options.longAlbum = parser.isSet(longAlbum);
    // Awkward names and tags are on by default; --plain turns them off.
    options.awkwardCases = !parser.isSet(plain);
    options.lyrics = parser.isSet(lyrics);
    QString error;
    // Under --demo the seed, long-album, cover-albums, plain and lyrics values are still parsed
    // and range-checked, but only the size reaches planDemoLibrary.
    const auto albums = parser.isSet(demo) ? fixtures::planDemoLibrary(size)
                                           : fixtures::planFixtureLibrary(options);
    // The chosen size goes to the writer as well as to the plan.
    if (!fixtures::writeFixtureLibrary(parser.value(out), albums, &error, size)) {
        std::fprintf(stderr, "quiven-make-fixture-library: %s\n", qPrintable(error));
        return 1;
    }
    // The file count comes from the plan, one per planned track, not from scanning the output
    // folder.
    qsizetype files = 0;
    for (const auto &album : albums)
        files += album.tracks.size();
    std::printf("%lld files in %lld albums\n", static_cast<long long>(files),
                static_cast<long long>(albums.size()));
    return 0;
}
