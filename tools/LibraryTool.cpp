#include "LibraryTool.h"

#include "cadra/MpdLibraryReader.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <malloc.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer runtime (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QUIVEN_SANITIZER_HEAP 1
#endif

namespace tools {

QJsonObject libraryJson(const LCiTunesPlaylist &library)
{
    QJsonArray artists;
    for (const auto &artist : library.artists()) {
        QJsonArray albums;
        for (const auto &album : artist->albums()) {
            QJsonArray tracks;
            for (const auto &track : album->tracks()) {
                tracks.append(QJsonObject {
                    { QStringLiteral("title"), track->title() },
                    { QStringLiteral("trackNumber"), qint64(track->trackNumber()) },
                    { QStringLiteral("persistentID"),
                      cadra::mpd::persistentIDString(track->itTrack()->persistentID()) },
                });
            }
            albums.append(QJsonObject {
                { QStringLiteral("title"), album->title() },
                { QStringLiteral("year"), qint64(album->releaseYear()) },
                { QStringLiteral("tracks"), tracks },
            });
        }
        artists.append(QJsonObject {
            { QStringLiteral("name"), artist->name() },
            { QStringLiteral("items"), qint64(artist->tracks().size()) },
            { QStringLiteral("albums"), albums },
        });
    }
    const auto t = library.loadTimings();
    const QJsonObject timings {
        { QStringLiteral("connect"), t.read.connect },
        { QStringLiteral("receive"), t.read.receive },
        { QStringLiteral("parse"), t.read.parse },
        { QStringLiteral("sort"), t.sort },
        { QStringLiteral("group"), t.group },
        { QStringLiteral("total"), t.total },
    };
    const auto music = library.musicPlaylist();
    return QJsonObject {
        { QStringLiteral("tracks"), qint64(music ? music->items().size() : 0) },
        { QStringLiteral("artists"), artists },
        { QStringLiteral("timings"), timings },
    };
}

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Bytes the allocator has handed out and not yet taken back, large blocks included.
std::size_t heapInUse()
{
#ifdef QUIVEN_SANITIZER_HEAP
    // The sanitizers bring their own allocator, which malloc's statistics do not see.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

bool runBench(const cadra::mpd::ConnectionSettings &settings, int runs, BenchResult *result,
              QString *error)
{
    std::vector<double> raw, load;
    for (int run = 0; run < runs; ++run) {
        // Each measurement starts from a settled heap, as the program's one load at launch
        // does, not from the heap the previous run's teardown left behind.
        malloc_trim(0);
        // The floor: the same pages, with the same tag selection, received and dropped.
        {
            cadra::mpd::Connection connection(settings);
            cadra::mpd::LibraryReader reader(connection);
            if (!connection.open() || !reader.prepare()) {
                *error = connection.errorString();
                return false;
            }
            const auto count = reader.songCount();
            ITLibraryTimings timings;
            if (!count || !reader.receivePagesRaw(*count, &timings)) {
                *error = connection.errorString();
                return false;
            }
            raw.push_back(timings.receive);
            result->lines << QStringLiteral("run %1 raw_receive_s: %2 (%3 pages, %4 bytes)")
                                 .arg(run + 1)
                                 .arg(timings.receive, 0, 'f', 4)
                                 .arg(timings.pages)
                                 .arg(timings.bytes);
        }
        // The whole load: connect, receive, parse, sort, group, albums and the maps.
        malloc_trim(0);
        {
            auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
            QElapsedTimer clock;
            clock.start();
            if (!library->loadFromITunes({})) {
                *error = library->loadError();
                return false;
            }
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            load.push_back(seconds);
            const auto t = library->loadTimings();
            result->lines << QStringLiteral("run %1 load_s: %2 (receive %3 parse %4 sort %5 "
                                            "group %6)")
                                 .arg(run + 1)
                                 .arg(seconds, 0, 'f', 4)
                                 .arg(t.read.receive, 0, 'f', 4)
                                 .arg(t.read.parse, 0, 'f', 4)
                                 .arg(t.sort, 0, 'f', 4)
                                 .arg(t.group, 0, 'f', 4);
        }
    }

    // Memory: the heap held by one loaded library once the load has returned and its
    // buffers are gone, over its number of items.
    const std::size_t before = heapInUse();
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
    if (!library->loadFromITunes({})) {
        *error = library->loadError();
        return false;
    }
    const std::size_t after = heapInUse();
    const auto music = library->musicPlaylist();
    result->tracks = music ? music->items().size() : 0;
    result->modelBytesPerTrack
        = result->tracks ? double(qint64(after) - qint64(before)) / double(result->tracks) : 0;
    result->rawReceiveSeconds = median(raw);
    result->loadSeconds = median(load);
    return true;
}

} // namespace tools
