/*
 * Generates the text of an MPD database for songs that exist only in that text, deterministically
 * from a seed. A small xorshift generator picks names from a fixed word list, along with years and
 * durations. syntheticDatabase walks the artists, their albums and their songs in a fixed order,
 * drawing from the generator at each step, and every mtime is a constant, so equal options give
 * equal bytes. writeSyntheticDatabase saves the result through a QSaveFile.
 */
#include "SyntheticDatabase.h"

#include <QSaveFile>

namespace fixtures {

namespace {

class Random {
public:
    // The seed is scrambled because the xorshift steps below keep a zero state at zero forever;
    // seed 0, for instance, maps to a nonzero state.
    explicit Random(quint32 seed)
        : m_state(seed * 2654435761u + 0x6A09E667u)
    {
    }
    quint32 below(quint32 n)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // An n of 0 gives 0 instead of dividing by zero.
        return n ? m_state % n : 0;
    }

private:
    quint32 m_state;
};

const char *const kWords[]
    = { "Morning", "Harbour", "Silver", "River",   "Quiet",  "Northern", "Lights",  "Garden",
        "Winter",  "Echo",    "Paper",  "Stone",   "Velvet", "Orchard",  "Signal",  "Glass",
        "Ember",   "Tide",    "Hollow", "Crimson", "Meadow", "Letter",   "Distant", "Bloom" };
constexpr quint32 kWordCount = sizeof kWords / sizeof kWords[0];

QByteArray words(Random &random, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[random.below(kWordCount)];
    }
    return out;
}

} // namespace

QList<QByteArray> syntheticTagNames()
{
    return { "Artist", "Album", "Title", "Track", "Date", "Disc" };
}

QByteArray metadataToUseSetting()
{
    // Gives "Artist,Album,Title,Track,Date,Disc", the value for MPD's metadata_to_use.
    return syntheticTagNames().join(',');
}

QByteArray syntheticDatabase(const SyntheticOptions &o)
{
    // Clamped so there is at least one artist and at least one album per artist; songs may be 0,
    // which leaves the album directories empty.
    const int artists = qMax(1, o.artists);
    const int albums = qMax(artists, o.albums);
    const int songs = qMax(0, o.songs);
    Random random(o.seed);
    // A fixed mtime keeps the output independent of when it is generated.
    constexpr qint64 kTime = 1700000000;

    QByteArray db;
    db.reserve(qsizetype(songs) * 200 + 4096);
    db += "info_begin\nformat: 2\nmpd_version: 0.23.12\nfs_charset: UTF-8\n";
    for (const QByteArray &tag : syntheticTagNames())
        db += "tag: " + tag + '\n';
    db += "info_end\n";

    // Songs are spread evenly: album b holds songs [b*S/B, (b+1)*S/B), artist a albums
    // [a*B/A, (a+1)*B/A).
    for (int a = 0; a < artists; ++a) {
        // Each draw is taken in this order, so adding or moving a draw changes every later name
        // for the same seed. The artist's number is appended, which keeps names unique even when
        // the drawn words repeat.
        const QByteArray artistName
            = words(random, 1 + int(random.below(2))) + ' ' + QByteArray::number(a + 1);
        const QByteArray artistDir
            = QByteArray::number(a + 1).rightJustified(4, '0') + ' ' + artistName;
        db += "directory: " + artistDir + "\nmtime: " + QByteArray::number(kTime)
            + "\nbegin: " + artistDir + '\n';
        const int firstAlbum = int(qint64(a) * albums / artists);
        const int endAlbum = int(qint64(a + 1) * albums / artists);
        for (int b = firstAlbum; b < endAlbum; ++b) {
            const QByteArray albumTitle = words(random, 1 + int(random.below(3)));
            const QByteArray albumDir
                = QByteArray::number(b - firstAlbum + 1).rightJustified(2, '0') + ' ' + albumTitle;
            const QByteArray path = artistDir + '/' + albumDir;
            const QByteArray year = QByteArray::number(1960 + random.below(60));
            db += "directory: " + albumDir + "\nmtime: " + QByteArray::number(kTime)
                + "\nbegin: " + path + '\n';
            // The product is computed in 64 bits so it cannot overflow int. With 10 songs in 4
            // albums, the ranges are 0–2, 2–5, 5–7 and 7–10, so the albums hold 2, 3, 2 and 3
            // songs.
            const int firstSong = int(qint64(b) * songs / albums);
            const int endSong = int(qint64(b + 1) * songs / albums);
            for (int s = firstSong; s < endSong; ++s) {
                const int track = s - firstSong + 1;
                const QByteArray title = words(random, 2 + int(random.below(3)));
                db += "song_begin: " + QByteArray::number(track).rightJustified(2, '0') + ' '
                    + title + ".flac\n";
                db += "Time: " + QByteArray::number(120 + random.below(240)) + ".000000\n";
                // The file name stays short; only the tag grows. About 200 bytes of the
                // reply are the file, the other tags and MPD's own lines.
                QByteArray longTitle = title;
                // With songBytes under 200 the limit is negative and no padding is added. With
                // 1000, whole words are appended until the title reaches at least 800 bytes.
                while (longTitle.size() < o.songBytes - 200)
                    longTitle += ' ' + words(random, 1);
                db += "Title: " + longTitle + '\n';
                db += "Artist: " + artistName + '\n';
                db += "Album: " + albumTitle + '\n';
                db += "Track: " + QByteArray::number(track) + '\n';
                db += "Date: " + year + '\n';
                db += "Disc: 1\n";
                db += "Format: 44100:16:2\nmtime: " + QByteArray::number(kTime) + "\nsong_end\n";
            }
            db += "end: " + path + '\n';
        }
        db += "end: " + artistDir + '\n';
    }
    return db;
}

bool writeSyntheticDatabase(const QString &path, const SyntheticOptions &options, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(syntheticDatabase(options)) < 0
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace fixtures
