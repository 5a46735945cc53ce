// quiven-library: the library code on its own, for developers, benchmarks and bug reports.
// Connects like Quiven (MPD_HOST, MPD_PORT).
//
//   quiven-library list --json     the loaded library as one JSON object
//   quiven-library bench [--runs N] raw receive vs full load, and the model's memory
//   quiven-library covers [...]     every album's cover through the album queue, timed

#include "tools/CoversTool.h"
#include "tools/LibraryTool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: quiven-library list --json\n"
                 "       quiven-library bench [--runs N]\n"
                 "       quiven-library covers [--text-art] [--cache-dir DIR | "
                 "--no-disk-cache] [--budget-mb N] [--long-edge N] [--screen N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Text-art covers draw text, which needs the GUI application (offscreen is enough).
    const bool covers = argc > 1 && qstrcmp(argv[1], "covers") == 0;
    if (covers && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app
        = covers ? std::make_unique<QGuiApplication>(argc, argv)
                 : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quiven-library"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const auto settings = cadra::mpd::ConnectionSettings::fromEnvironment();

    if (args[0] == u"list") {
        if (args.size() != 2 || args[1] != u"--json")
            return usage();
        auto library = LCiTunesPlaylist::initWithITunesPlaylist(nullptr, settings);
        if (!library->loadFromITunes({})) {
            std::fprintf(stderr, "quiven-library: %s\n", qPrintable(library->loadError()));
            return 1;
        }
        const QByteArray json
            = QJsonDocument(tools::libraryJson(*library)).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }

    if (args[0] == u"bench") {
        int runs = 5;
        if (args.size() == 3 && args[1] == u"--runs") {
            bool ok = false;
            runs = args[2].toInt(&ok);
            if (!ok || runs < 1)
                return usage();
        } else if (args.size() != 1) {
            return usage();
        }
        tools::BenchResult result;
        QString error;
        if (!tools::runBench(settings, runs, &result, &error)) {
            std::fprintf(stderr, "quiven-library: %s\n", qPrintable(error));
            return 1;
        }
        for (const QString &line : result.lines)
            std::printf("%s\n", qPrintable(line));
        std::printf("tracks: %lld\n", static_cast<long long>(result.tracks));
        std::printf("raw_receive_s: %.4f\n", result.rawReceiveSeconds);
        std::printf("load_s: %.4f\n", result.loadSeconds);
        std::printf("ratio: %.3f\n",
                    result.rawReceiveSeconds > 0 ? result.loadSeconds / result.rawReceiveSeconds
                                                 : 0.0);
        std::printf("model_bytes_per_track: %.0f\n", result.modelBytesPerTrack);
        return 0;
    }
    if (args[0] == u"covers")
        return tools::runCovers(args.mid(1), settings);
    return usage();
}
