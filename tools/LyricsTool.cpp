/*
 * Runs the lyrics fetch for one library item, named by its persistent identifier, from the command
 * line. Options start from the stored user settings and are then overridden by the flags after the
 * identifier. The library is loaded fresh from MPD and the item is found by scanning its tracks. A
 * local event loop then runs the fetch to its end before its source and words are printed.
 */
#include "LyricsTool.h"

#include "PlayTool.h"

#include "cadra/LBLyricsFetch.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LyricsText.h"
#include "cadra/MpdLibraryReader.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

namespace tools {

namespace {

int badArguments(const QString &why)
{
    // Every argument error ends here, so all of them share exit code 2; load and lookup failures
    // return 1 instead.
    std::fprintf(stderr, "quiven-library lyrics: %s\n", qUtf8Printable(why));
    return 2;
}

} // namespace

int runLyrics(const QStringList &args, const cadra::mpd::ConnectionSettings &settings)
{
    if (args.isEmpty())
        return badArguments(QStringLiteral("a persistent identifier is needed"));
    const auto id = parsePersistentID(args[0]);
    if (!id)
        return badArguments(QStringLiteral("not a persistent identifier: ") + args[0]);

    cadra::lyrics::FetchOptions options = cadra::lyrics::FetchOptions::fromUserDefaults(
        platform::UserDefaults::standardUserDefaults());
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A flag that needs a value but comes last fails this test and falls through to the
        // unknown-option branch, for example a trailing "--timeout-ms".
        const bool hasValue = i + 1 < args.size();
        QString error;
        if (arg == u"--lrclib-url" && hasValue) {
            // Giving a URL turns LRCLIB on even when the stored settings have it off.
            options.lrclib = true;
            options.lrclibBase = cadra::lyrics::webSourceBase(args[++i], &error);
            if (!options.lrclibBase.isValid())
                return badArguments(error);
        } else if (arg == u"--no-lrclib") {
            options.lrclib = false;
        } else if (arg == u"--page-host" && hasValue) {
            options.pageBase = cadra::lyrics::webSourceBase(args[++i], &error);
            if (!options.pageBase.isValid())
                return badArguments(error);
        } else if (arg == u"--timeout-ms" && hasValue) {
            bool ok = false;
            options.timeoutMs = args[++i].toInt(&ok);
            // Zero, negative and non-numeric values are refused; "250" gives 250 ms.
            if (!ok || options.timeoutMs < 1)
                return badArguments(QStringLiteral("bad time-out"));
        } else {
            return badArguments(QStringLiteral("unknown option ") + arg);
        }
    }

    auto library = LCiTunesPlaylist::initWithITunesPlaylist(nullptr, settings);
    if (!library->loadFromITunes({})) {
        std::fprintf(stderr, "quiven-library: %s\n", qUtf8Printable(library->loadError()));
        return 1;
    }
    std::shared_ptr<const ITLibMediaItem> item;
    for (const auto &candidate : library->tracks()) {
        // The first item with a matching identifier wins.
        if (candidate->persistentID() == *id) {
            item = candidate;
            break;
        }
    }
    if (!item) {
        std::fprintf(stderr, "quiven-library: no library item %s\n",
                     qUtf8Printable(cadra::mpd::persistentIDString(*id)));
        return 1;
    }

    LBLyricsFetch fetch;
    fetch.setTrack(item->title());
    fetch.setArtist(item->artistName());
    fetch.setAlbum(item->albumTitle());
    fetch.setFileLocation(item->location().toLocalFile());
    fetch.setOptions(options);
    QEventLoop loop;
    // The signal is connected before the fetch starts, and the loop is entered only when the fetch
    // has not already finished. A fetch that ends inside fetch_load has already emitted
    // fetchEnded, and exec() would then wait for a quit that never comes.
    QObject::connect(&fetch, &LBLyricsFetch::fetchEnded, &loop, &QEventLoop::quit);
    fetch.fetch_load();
    if (!fetch.isFinished())
        loop.exec();

    if (fetch.failed()) {
        std::fprintf(stderr, "quiven-library: a lyrics source could not be reached\n");
        // The source line still goes to standard output on this path.
        std::printf("source: none\n");
        return 1;
    }
    std::printf("source: %s\n", qUtf8Printable(cadra::lyrics::sourceName(fetch.lyricsSource())));
    if (fetch.lyrics()) {
        // The words are trimmed and written as raw UTF-8 bytes with one newline added; with no
        // words, only the source line appears.
        const QByteArray words = fetch.lyrics()->trimmed().toUtf8();
        std::fwrite(words.constData(), 1, size_t(words.size()), stdout);
        std::printf("\n");
    }
    return 0;
}

} // namespace tools
