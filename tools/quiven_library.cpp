// quiven-library: the library code on its own, for developers, benchmarks and bug reports.
// Connects like Quiven (MPD_HOST, MPD_PORT).
//
//   quiven-library list --json     the loaded library as one JSON object
//   quiven-library bench [--runs N] [--mpd-pid PID] [--json]
//                                  raw receive vs full load, MPD's processor time, the
//                                  model's memory and the warm start from a stored index
//   quiven-library play HEX16      plays that item through the player application and prints
//                                  its notifications as JSON lines until "Playing"
//   quiven-library covers [...]     every album's cover through the album queue, timed
//   quiven-library lyrics HEX16 [--lrclib-url URL | --no-lrclib] [--page-host HOST]
//                                  that item's lyrics through the record's sources, and the
//                                  source they came from
//
// Before the command: --music-dir DIR uses a private MPD on that folder (started and stopped
// by the tool); --null-output gives that MPD a silent output, for machines without sound.

#include "tools/CoversTool.h"
#include "tools/LibraryTool.h"
#include "tools/LyricsTool.h"
#include "tools/PlayTool.h"

#include "cadra/MpdPlayer.h"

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
                 "usage: quiven-library [--music-dir DIR [--null-output]] list --json\n"
                 "       quiven-library [--music-dir DIR [--null-output]] play HEX16\n"
                 "       quiven-library bench [--runs N] [--mpd-pid PID] [--json]\n"
                 "       quiven-library [--music-dir DIR [--null-output]] covers [--text-art]\n"
                 "           [--cache-dir DIR | --no-disk-cache] [--budget-mb N] [--long-edge N]\n"
                 "           [--screen N]\n"
                 "       quiven-library [--music-dir DIR] lyrics HEX16 [--lrclib-url URL |\n"
                 "           --no-lrclib] [--page-host HOST] [--timeout-ms N]\n");
    return 2;
}

// The command word: the first argument after the tool's own options.
QByteArray commandOf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--music-dir") == 0)
            ++i;
        else if (qstrcmp(argv[i], "--null-output") != 0)
            return argv[i];
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    // Text-art covers draw text, which needs the GUI application (offscreen is enough).
    const bool covers = commandOf(argc, argv) == "covers";
    if (covers && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = covers
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quiven-library"));
    QStringList args = QCoreApplication::arguments().mid(1);
    QString musicDirectory;
    bool nullOutput = false;
    while (!args.isEmpty() && args[0].startsWith(QStringLiteral("--"))) {
        if (args[0] == u"--music-dir" && args.size() >= 2) {
            musicDirectory = args[1];
            args = args.mid(2);
        } else if (args[0] == u"--null-output") {
            nullOutput = true;
            args = args.mid(1);
        } else {
            return usage();
        }
    }
    if (args.isEmpty() || (nullOutput && musicDirectory.isEmpty()))
        return usage();
    auto settings = cadra::mpd::ConnectionSettings::fromEnvironment();

    // The player: a private MPD on the given folder, else as the program finds it.
    if (!musicDirectory.isEmpty() || args[0] == u"play") {
        auto player = cadra::mpd::Player::fromEnvironment(musicDirectory);
        if (nullOutput) {
            auto options = player->options();
            options.privateMpd.audioOutput = QStringLiteral("null");
            player = cadra::mpd::Player::create(options);
        }
        cadra::mpd::Player::setShared(player);
        if (!player->isRunning() && !player->run()) {
            std::fprintf(stderr, "quiven-library: the player cannot be reached\n");
            return 1;
        }
        settings = player->settings();
        player->waitForDatabase();
    }

    if (args[0] == u"play") {
        if (args.size() != 2)
            return usage();
        return tools::runPlay(args[1]);
    }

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
        qint64 mpdPid = 0;
        bool json = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            bool ok = true;
            if (args[i] == u"--runs" && i + 1 < args.size())
                runs = args[++i].toInt(&ok);
            else if (args[i] == u"--mpd-pid" && i + 1 < args.size())
                mpdPid = args[++i].toLongLong(&ok);
            else if (args[i] == u"--json")
                json = true;
            else
                ok = false;
            if (!ok || runs < 1 || mpdPid < 0)
                return usage();
        }
        tools::BenchResult result;
        QString error;
        if (!tools::runBench(settings, runs, &result, &error, mpdPid)) {
            std::fprintf(stderr, "quiven-library: %s\n", qPrintable(error));
            return 1;
        }
        if (json) {
            const QByteArray text
                = QJsonDocument(tools::benchJson(result)).toJson(QJsonDocument::Compact);
            std::printf("%s\n", text.constData());
            return 0;
        }
        for (const QString &line : result.lines)
            std::printf("%s\n", qPrintable(line));
        std::printf("tracks: %lld\n", static_cast<long long>(result.tracks));
        std::printf("pages: %d (%lld bytes)\n", result.pages, static_cast<long long>(result.bytes));
        std::printf("raw_receive_s: %.4f\n", result.rawReceiveSeconds);
        std::printf("load_s: %.4f\n", result.loadSeconds);
        std::printf("ratio: %.3f\n",
                    result.rawReceiveSeconds > 0 ? result.loadSeconds / result.rawReceiveSeconds
                                                 : 0.0);
        std::printf("mpd_cpu_s: %.3f\n", result.mpdCpuSeconds);
        std::printf("model_bytes_per_track: %.0f\n", result.modelBytesPerTrack);
        std::printf("warm_start_s: %.4f\n", result.warmStartSeconds);
        return 0;
    }
    if (args[0] == u"covers")
        return tools::runCovers(args.mid(1), settings);
    if (args[0] == u"lyrics")
        return tools::runLyrics(args.mid(1), settings);
    return usage();
}
