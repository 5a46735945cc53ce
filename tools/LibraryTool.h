#pragma once

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdConnection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tools {

// The loaded library as one JSON object: "tracks", "artists" (library order, each with its
// albums in album order and their tracks) and "timings".
[[nodiscard]] QJsonObject libraryJson(const LCiTunesPlaylist &library);

struct BenchResult {
    double rawReceiveSeconds = 0; // median
    double loadSeconds = 0; // median
    double modelBytesPerTrack = 0;
    // MPD's processor time (user and system) for one load, median; -1 when not measured.
    double mpdCpuSeconds = -1;
    // From the start of a load to the library built from the stored index, median.
    double warmStartSeconds = 0;
    qsizetype tracks = 0;
    int pages = 0;
    qsizetype bytes = 0;
    QStringList lines; // one per run, for the report
};

// Alternates the raw receive of the song pages and the full library load, `runs` times
// each, against the same MPD, then times warm starts from a stored index. With `mpdPid`,
// MPD's processor time for each load is read from /proc. False with `error` set when a
// step fails.
bool runBench(const cadra::mpd::ConnectionSettings &settings, int runs, BenchResult *result,
              QString *error, qint64 mpdPid = 0);

[[nodiscard]] QJsonObject benchJson(const BenchResult &result);

} // namespace tools
