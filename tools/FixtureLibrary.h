#pragma once

// Makes a small music library of real FLAC files for tests, deterministically from a seed:
// the same seed gives the same files, byte for byte.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace fixtures {

enum class Cover {
    None,
    EmbeddedJpeg,
    EmbeddedPng,
    FolderJpeg, // cover.jpg beside the files
};

// One file. Tag values are raw bytes so that broken ones (invalid UTF-8) can be written;
// a missing optional leaves the tag out.
struct FixtureTrack {
    QString fileName;
    std::optional<QByteArray> title, artist, album, track, disc, date;
    // Words in the LYRICS comment.
    std::optional<QByteArray> lyrics;
    // A file beside the track with the same name and this suffix (".lrc", ".txt") holding
    // `sidecar`; none when the suffix is empty.
    QString sidecarSuffix;
    QByteArray sidecar;
    double seconds = 1.0;
    // A tune of short notes instead of one steady tone.
    bool melody = false;
};

struct FixtureAlbum {
    QString folder; // relative to the library root
    Cover cover = Cover::None;
    quint32 coverColour = 0; // RGB of the cover picture
    // The cover's encoded bytes, used instead of the drawn colour when set (JPEG for the
    // JPEG kinds, PNG for EmbeddedPng).
    QByteArray picture;
    QList<FixtureTrack> tracks;
};

struct FixtureOptions {
    quint32 seed = 1;
    // Adds the awkward cases (names differing in case, accents or article; digits and
    // brackets; artists of 5 and 6 items; untitled items; several discs; equal titles on
    // two platform albums; wildcard, long, non-Latin and broken tags).
    bool awkwardCases = true;
    // Adds "Long Player/Slow Album": three tracks of 13 s each.
    bool longAlbum = false;
    // Adds this many single-track albums, each with a cover of its own colour (embedded and
    // folder covers alternating): the cover benchmark's input.
    int coverAlbums = 0;
    // Gives words to two tracks, each 40 s long: Aurora Vale's first album's second track
    // timed words in its LYRICS comment, Copper Lane's second track plain words in a ".txt"
    // file beside it.
    bool lyrics = false;
};

// Timed words of a verse every `stepSeconds`, and the same words plain, for fixtures.
[[nodiscard]] QByteArray fixtureSyncedLyrics(double stepSeconds = 4.0);
[[nodiscard]] QByteArray fixturePlainLyrics();

// The plan of the library: what will be written, for tests to check against.
[[nodiscard]] QList<FixtureAlbum> planFixtureLibrary(const FixtureOptions &options);

// Writes the planned library under `root` (created when missing), covers `coverSize`
// pixels square. False with `error` set when a file cannot be written.
bool writeFixtureLibrary(const QString &root, const QList<FixtureAlbum> &albums,
                         QString *error = nullptr, int coverSize = 64);

// One FLAC file: a quiet tone of `seconds` at 8 kHz mono, the given Vorbis comments and,
// when `picture` is not empty, an embedded front cover.
bool writeFlacFile(const QString &path, const FixtureTrack &track, const QByteArray &picture,
                   const QByteArray &pictureMime, int pictureSize, quint32 toneSeed,
                   QString *error = nullptr);

// A square cover of one colour with a darker band (so it is not a flat colour), encoded.
// Covers above 256 pixels are drawn like a photograph instead (shapes over a gradient, with
// grain), following the colour, so that their encoded size and decoding cost are those of
// real album art rather than of a flat picture.
[[nodiscard]] QByteArray coverImage(quint32 rgb, int size, const char *format);

} // namespace fixtures
