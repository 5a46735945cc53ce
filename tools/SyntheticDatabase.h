#pragma once

// Writes an MPD database file describing songs that do not exist on disk. MPD serves such a
// database as it is, without an update, which makes a library of any size cheap to set up:
// the large-library benchmark's input.

#include <QByteArray>
#include <QList>
#include <QString>

namespace fixtures {

struct SyntheticOptions {
    int songs = 100000;
    int artists = 1000;
    int albums = 8000;
    quint32 seed = 1;
    // When set, titles are padded so that a song takes about this many bytes in MPD's reply
    // (long work titles, as classical libraries have). 0: short titles.
    int songBytes = 0;
};

// The tags the database declares. MPD discards a database whose tag list lacks a tag it has
// enabled, so the MPD serving it must be configured with exactly these
// (metadata_to_use, see metadataToUseSetting()).
[[nodiscard]] QList<QByteArray> syntheticTagNames();
[[nodiscard]] QByteArray metadataToUseSetting();

// The database text (uncompressed; MPD reads it as it is).
[[nodiscard]] QByteArray syntheticDatabase(const SyntheticOptions &options);
bool writeSyntheticDatabase(const QString &path, const SyntheticOptions &options,
                            QString *error = nullptr);

} // namespace fixtures
