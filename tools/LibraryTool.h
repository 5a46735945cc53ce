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
    qsizetype tracks = 0;
    QStringList lines; // one per run, for the report
};

// Alternates the raw receive of the song pages and the full library load, `runs` times
// each, against the same MPD. False with `error` set when either fails.
bool runBench(const cadra::mpd::ConnectionSettings &settings, int runs, BenchResult *result,
              QString *error);

} // namespace tools
