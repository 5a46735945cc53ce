#include "LibraryTool.h"

#include "cadra/FreedMemory.h"
#include "cadra/ItemArena.h"
#include "cadra/MpdLibraryReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <unistd.h>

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
    return __sanitizer_get_current_allocated_bytes() + cadra::ItemArena::mappedBytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + cadra::ItemArena::mappedBytes();
#endif
}

// A process's user and system time in seconds, from /proc/PID/stat; -1 when unreadable.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces; the fields count from after its end.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Fields 14 and 15 of the whole line (utime, stime) are 12 and 13 after the name.
    if (fields.size() < 14)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace

QJsonObject benchJson(const BenchResult &r)
{
    return QJsonObject {
        { QStringLiteral("tracks"), qint64(r.tracks) },
        { QStringLiteral("pages"), r.pages },
        { QStringLiteral("bytes"), qint64(r.bytes) },
        { QStringLiteral("load_s"), r.loadSeconds },
        { QStringLiteral("raw_receive_s"), r.rawReceiveSeconds },
        { QStringLiteral("ratio"),
          r.rawReceiveSeconds > 0 ? r.loadSeconds / r.rawReceiveSeconds : 0.0 },
        { QStringLiteral("mpd_cpu_s"), r.mpdCpuSeconds },
        { QStringLiteral("model_bytes_per_track"), r.modelBytesPerTrack },
        { QStringLiteral("warm_start_s"), r.warmStartSeconds },
    };
}

bool runBench(const cadra::mpd::ConnectionSettings &settings, int runs, BenchResult *result,
              QString *error, qint64 mpdPid)
{
    std::vector<double> raw, load, mpdCpu, warm;
    for (int run = 0; run < runs; ++run) {
        // Each measurement starts from a settled heap, as the program's one load at launch
        // does, not from the heap the previous run's teardown left behind.
        cadra::waitForReleases();
        malloc_trim(0);
        // The floor: the load's requests (its connection, tag selection and play counts,
        // then the pages, sized the same way) with their replies received and dropped. The
        // clock runs from the connection on, as the load's does.
        {
            QElapsedTimer clock;
            clock.start();
            cadra::mpd::Connection connection(settings);
            cadra::mpd::LibraryReader reader(connection);
            if (!connection.open() || !reader.prepare() || !reader.readPlayCounts()) {
                *error = connection.errorString();
                return false;
            }
            ITLibraryTimings timings;
            if (!reader.receivePagesRaw(&timings)) {
                *error = reader.errorString();
                return false;
            }
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            raw.push_back(seconds);
            result->lines << QStringLiteral("run %1 raw_receive_s: %2 (%3 pages, %4 bytes)")
                                 .arg(run + 1)
                                 .arg(seconds, 0, 'f', 4)
                                 .arg(timings.pages)
                                 .arg(timings.bytes);
        }
        // The whole load: connect, receive, parse, sort, group, albums and the maps.
        cadra::waitForReleases();
        malloc_trim(0);
        {
            auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
            const double cpuBefore = processCpuSeconds(mpdPid);
            QElapsedTimer clock;
            clock.start();
            if (!library->loadFromITunes({})) {
                *error = library->loadError();
                return false;
            }
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            load.push_back(seconds);
            const double cpuAfter = processCpuSeconds(mpdPid);
            if (cpuBefore >= 0 && cpuAfter >= 0)
                mpdCpu.push_back(cpuAfter - cpuBefore);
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
    cadra::waitForReleases();
    malloc_trim(0);
    const std::size_t before = heapInUse();
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
    if (!library->loadFromITunes({})) {
        *error = library->loadError();
        return false;
    }
    cadra::waitForReleases(); // what the load let go of is not the model
    const std::size_t after = heapInUse();
    const auto music = library->musicPlaylist();
    result->tracks = music ? music->items().size() : 0;
    result->modelBytesPerTrack
        = result->tracks ? double(qint64(after) - qint64(before)) / double(result->tracks) : 0;
    const auto read = library->loadTimings().read;
    result->pages = read.pages;
    result->bytes = read.bytes;
    result->rawReceiveSeconds = median(raw);
    result->loadSeconds = median(load);
    result->mpdCpuSeconds = mpdCpu.empty() ? -1 : median(mpdCpu);
    library.reset();

    // Warm starts: the library stored once, then built from the file again and again.
    QTemporaryDir cache;
    {
        auto cold = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
        cold->setIndexDirectory(cache.path());
        if (!cold->loadFromITunes({})) {
            *error = cold->loadError();
            return false;
        }
    }
    for (int run = 0; run < runs; ++run) {
        cadra::waitForReleases();
        malloc_trim(0);
        auto warmLibrary = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
        warmLibrary->setIndexDirectory(cache.path());
        if (!warmLibrary->loadFromITunes({}) || !warmLibrary->loadedFromIndex()) {
            *error = QStringLiteral("the stored library was not used");
            return false;
        }
        const auto t = warmLibrary->loadTimings();
        warm.push_back(t.fromIndex);
        result->lines << QStringLiteral("run %1 warm_start_s: %2 (file and items %3 sort %4 "
                                        "group %5)")
                             .arg(run + 1)
                             .arg(t.fromIndex, 0, 'f', 4)
                             .arg(t.fromIndex - t.sort - t.group, 0, 'f', 4)
                             .arg(t.sort, 0, 'f', 4)
                             .arg(t.group, 0, 'f', 4);
    }
    result->warmStartSeconds = median(warm);
    return true;
}

} // namespace tools
