/*
 * Builds a reproducible test music library from a seed and a set of options, then writes it to
 * disk as FLAC files. planFixtureLibrary describes the albums as FixtureAlbum and FixtureTrack
 * values, drawing titles, years, lengths and colours from one Random in a fixed order, so the same
 * options always yield the same plan. writeFixtureLibrary walks that plan in order: it creates
 * each folder, draws a cover with coverImage when needed, and calls writeFlacFile for each track
 * with a tone seed that rises across the whole library. writeFlacFile encodes a short tone or tune
 * through libFLAC and uses appendComment for the tags. The two lyric helpers share one set of
 * verses.
 */
#include "FixtureLibrary.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace fixtures {

namespace {

// A small generator of our own: std's distributions differ between library versions, and
// the fixture must be the same everywhere.
class Random {
public:
    // The seed is mixed before use rather than taken as the state; seed 0, for example, starts
    // from 0x9E3779B9 instead of zero, where xorshift would stay stuck.
    explicit Random(quint32 seed)
        : m_state(seed * 2654435761u + 0x9E3779B9u)
    {
    }
    // One xorshift32 step with shifts 13, 17 and 5; each call advances the state, so every later
    // value depends on how many draws came before it.
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Returns 0..n-1 by modulo, e.g. below(3) gives 0, 1 or 2; for n = 0 it returns 0 without
    // advancing the state.
    quint32 below(quint32 n) { return n ? next() % n : 0; }
    // Costs exactly one draw from the generator, whatever the list's size.
    template<typename T> const T &pick(const QList<T> &list)
    {
        return list[qsizetype(below(quint32(list.size())))];
    }

private:
    quint32 m_state;
};

// The vocabulary for generated titles.
const QList<QByteArray> kWords = { "Morning", "Harbour", "Silver", "River", "Quiet", "Northern",
                                   "Lights",  "Garden",  "Winter", "Echo",  "Paper", "Stone",
                                   "Velvet",  "Orchard", "Signal", "Glass", "Ember", "Tide" };

// Joins `count` picked words with single spaces, so words may repeat; a count of 0 gives an empty
// array and uses no draws.
QByteArray words(Random &random, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += random.pick(kWords);
    }
    return out;
}

QByteArray num(int n)
{
    return QByteArray::number(n);
}

// Pads the number to at least two digits: trackFile(3) gives "03 Track.flac", while 100 widens to
// "100 Track.flac".
QString trackFile(int n, const QByteArray &stem = "Track")
{
    return QStringLiteral("%1 %2.flac").arg(n, 2, 10, QChar(u'0')).arg(QString::fromUtf8(stem));
}

// An album of `count` plain tracks 1..count by one artist.
FixtureAlbum plainAlbum(Random &random, const QString &folder, const QByteArray &artist,
                        const QByteArray &album, int count, Cover cover)
{
    // Draws are taken in a fixed order (colour, year, then per track the title length, its words
    // and the length), which keeps the plan reproducible.
    FixtureAlbum a;
    a.folder = folder;
    a.cover = cover;
    // Only the low 24 bits are kept, as an RGB value with no alpha.
    a.coverColour = random.next() & 0xFFFFFF;
    // A year from 1960 to 2019, shared by every track of the album.
    const QByteArray year = num(1960 + int(random.below(60)));
    for (int i = 1; i <= count; ++i) {
        FixtureTrack t;
        t.fileName = trackFile(i);
        t.title = words(random, 2 + int(random.below(2)));
        t.artist = artist;
        t.album = album;
        t.track = num(i);
        t.date = year;
        // Each track lasts 1.0, 1.5 or 2.0 seconds.
        t.seconds = 1.0 + double(random.below(3)) * 0.5;
        a.tracks.append(t);
    }
    return a;
}

} // namespace

// A single generator serves the whole plan, so adding, removing or reordering an album changes the
// titles, years and colours of every album after it.
QList<FixtureAlbum> planFixtureLibrary(const FixtureOptions &options)
{
    Random random(options.seed);
    QList<FixtureAlbum> albums;

    // Ordinary artists; their titles, sizes and years follow the seed.
    albums.append(plainAlbum(random, QStringLiteral("01 Aurora Vale/First"), "Aurora Vale",
                             words(random, 2), 4, Cover::EmbeddedJpeg));
    albums.append(plainAlbum(random, QStringLiteral("01 Aurora Vale/Second"), "Aurora Vale",
                             words(random, 3), 3, Cover::FolderJpeg));
    albums.append(plainAlbum(random, QStringLiteral("02 Bright Season/Only"), "Bright Season",
                             words(random, 2), 6 + int(random.below(3)), Cover::EmbeddedPng));
    albums.append(plainAlbum(random, QStringLiteral("03 Copper Lane/Only"), "Copper Lane",
                             words(random, 1), 7, Cover::None));
    // The indices assume the four albums above, which have 4, 3, 6–8 and 7 tracks. The track with
    // synced lyrics and the track with a .txt sidecar are both lengthened to 40 seconds, against
    // 1–2 seconds elsewhere.
    if (options.lyrics) {
        FixtureTrack &timed = albums[0].tracks[1];
        timed.lyrics = fixtureSyncedLyrics();
        timed.seconds = 40.0;
        FixtureTrack &plain = albums[3].tracks[1];
        plain.sidecarSuffix = QStringLiteral(".txt");
        plain.sidecar = fixturePlainLyrics();
        plain.seconds = 40.0;
    }

    // Artist and album names in these cases are fixed, but track titles, years and colours still
    // come from the generator.
    if (options.awkwardCases) {
        // Three spellings of one name: the two without the article stand together and join;
        // "The Lanterns" sorts beside them but stays apart.
        albums.append(plainAlbum(random, QStringLiteral("10 Lanterns"), "Lanterns", "High Tide", 3,
                                 Cover::None));
        albums.append(plainAlbum(random, QStringLiteral("11 lanterns"), "lanterns", "Low Tide", 3,
                                 Cover::None));
        FixtureAlbum harbour = plainAlbum(random, QStringLiteral("12 The Lanterns"), "The Lanterns",
                                          "Harbour Lights", 6, Cover::EmbeddedJpeg);
        // A full ISO date, where the other albums carry a bare year.
        for (auto &t : harbour.tracks)
            t.date = QByteArray("2011-05-03");
        albums.append(harbour);

        // Equal under the diacritic-insensitive order, two artists all the same.
        albums.append(plainAlbum(random, QStringLiteral("20 \u00c9lan"), "\xc3\x89lan", "Premier",
                                 6, Cover::None));
        albums.append(
            plainAlbum(random, QStringLiteral("21 Elan"), "Elan", "Second", 5, Cover::None));

        // Names beginning with a digit or a bracket stand after every letter.
        albums.append(plainAlbum(random, QStringLiteral("30 10 Years"), "10 Years", "Numbers", 6,
                                 Cover::None));
        albums.append(plainAlbum(random, QStringLiteral("31 Parenthesis"), "(Parenthesis)",
                                 "Brackets", 6, Cover::None));

        // One item short of an artist, and an artist of exactly six items with no album.
        albums.append(plainAlbum(random, QStringLiteral("40 Five Items"), "Five Items",
                                 "Only Album", 5, Cover::EmbeddedJpeg));
        FixtureAlbum untitled = plainAlbum(random, QStringLiteral("41 Six Untitled"),
                                           "Six Untitled", {}, 6, Cover::None);
        // Clearing the optional means writeFlacFile writes no ALBUM comment at all, which differs
        // from an empty value.
        for (auto &t : untitled.tracks)
            t.album.reset();
        albums.append(untitled);
        FixtureAlbum orphans
            = plainAlbum(random, QStringLiteral("42 No Artist"), {}, "Orphans", 2, Cover::None);
        for (auto &t : orphans.tracks)
            t.artist.reset();
        albums.append(orphans);

        // Two discs whose files are stored disc 2 first: album order is disc, then track.
        FixtureAlbum twoDiscs;
        twoDiscs.folder = QStringLiteral("50 Multi Disc");
        twoDiscs.cover = Cover::FolderJpeg;
        twoDiscs.coverColour = random.next() & 0xFFFFFF;
        // Disc 2 is planned first. File names take the prefix 3 - disc, so disc 2 becomes "1-1
        // Song.flac".."1-3 Song.flac" and disc 1 becomes "2-1 Song.flac".. onward. Disc 2
        // therefore comes first on disk as well as in the list.
        for (int disc : { 2, 1 }) {
            for (int i = 1; i <= 3; ++i) {
                FixtureTrack t;
                t.fileName = QStringLiteral("%1-%2 Song.flac").arg(3 - disc).arg(i);
                t.title = "Disc " + num(disc) + " Song " + num(i);
                t.artist = "Multi Disc";
                t.album = "Double";
                t.track = num(i);
                // The disc tag takes the "n/total" form, e.g. "2/2".
                t.disc = num(disc) + "/2";
                t.date = "1999";
                twoDiscs.tracks.append(t);
            }
        }
        albums.append(twoDiscs);

        // One title on two platform albums (two folders): one album record, whose platform
        // album is that of disc 1, stored in the second folder.
        FixtureAlbum hitsA = plainAlbum(random, QStringLiteral("51 Same Title/Hits A"),
                                        "Same Title", "Greatest Hits", 3, Cover::EmbeddedPng);
        // Both folders hold tracks 1–3; only the disc tag tells them apart, with disc 2 in "Hits
        // A" and disc 1 in "Hits B".
        for (auto &t : hitsA.tracks)
            t.disc = QByteArray("2");
        FixtureAlbum hitsB = plainAlbum(random, QStringLiteral("51 Same Title/Hits B"),
                                        "Same Title", "Greatest Hits", 3, Cover::None);
        for (auto &t : hitsB.tracks)
            t.disc = QByteArray("1");
        albums.append(hitsA);
        albums.append(hitsB);

        // Titles differing only in case are two albums.
        albums.append(plainAlbum(random, QStringLiteral("52 Live Cases/Upper"), "Live Cases",
                                 "Live", 3, Cover::None));
        albums.append(plainAlbum(random, QStringLiteral("52 Live Cases/Lower"), "Live Cases",
                                 "live", 3, Cover::None));

        // Tags as they come in the wild.
        FixtureAlbum odd;
        odd.folder = QStringLiteral("60 Odd Tags");
        odd.cover = Cover::None;
        // std::nullopt leaves the tag out of the file, while an empty QByteArray writes the tag
        // with nothing after "=", as the empty date of the second track does.
        struct OddTrack {
            const char *file;
            std::optional<QByteArray> title, track, date;
        };
        // The long title is 305 bytes and the huge one is 5 + 65536 bytes.
        const QByteArray longTitle = QByteArray("Long ") + QByteArray(300, 'x');
        const QByteArray hugeTitle = QByteArray("Huge ") + QByteArray(64 * 1024, 'h');
        const QList<OddTrack> oddTracks = {
            { "01 Letter Track.flac", QByteArray("Letter Track"), QByteArray("A1"),
              QByteArray("2011-05-03") },
            { "02 Slash Track.flac", QByteArray("Slash Track"), QByteArray("3/12"),
              QByteArray("") },
            { "03 Wildcards.flac", QByteArray("What? Where*"), QByteArray("4"),
              QByteArray("May 1999") },
            { "04 Night Song.flac",
              QByteArray("\xe5\xa4\x9c\xe3\x81\xae\xe6\xad\x8c"),
              QByteArray("5"),
              {} },
            { "05 Clef.flac", QByteArray("Clef \xf0\x9d\x84\x9e Song"), QByteArray("6"), {} },
            { "06 Greek.flac",
              QByteArray("\xce\xa4\xcf\x81\xce\xb1\xce\xb3\xce\xbf\xcf\x8d\xce\xb4\xce\xb9"),
              QByteArray("7"),
              {} },
            { "07 Long.flac", longTitle, QByteArray("8"), {} },
            { "08 Huge.flac", hugeTitle, QByteArray("9"), {} },
            { "09 Control.flac", QByteArray("Bell\x07Tab\tEnd"), QByteArray("10"), {} },
            { "10 Broken.flac", QByteArray("Broken \xed\xa0\x80 Half"), QByteArray("11"), {} },
            { "11 No Title Here.flac", std::nullopt, QByteArray("12"), {} },
        };
        // This album takes no draws from the generator and sets no cover, because its cover is
        // Cover::None.
        for (const OddTrack &o : oddTracks) {
            FixtureTrack t;
            t.fileName = QString::fromUtf8(o.file);
            t.title = o.title;
            t.artist = "Odd Tags";
            t.album = "Odd";
            t.track = o.track;
            t.date = o.date;
            odd.tracks.append(t);
        }
        albums.append(odd);
    }

    // All three tracks of the slow album are held at 13 seconds. Its sibling keeps the usual 1–2
    // second tracks and a folder cover.
    if (options.longAlbum) {
        FixtureAlbum slow = plainAlbum(random, QStringLiteral("70 Long Player/Slow Album"),
                                       "Long Player", "Slow Album", 3, Cover::EmbeddedJpeg);
        for (auto &t : slow.tracks)
            t.seconds = 13.0;
        albums.append(slow);
        albums.append(plainAlbum(random, QStringLiteral("70 Long Player/Quick Album"),
                                 "Long Player", "Quick Album", 3, Cover::FolderJpeg));
    }

    // Ten albums go to each artist, one track apiece. For i = 12, for example, the artist index is
    // 1, giving "80 Covers/Artist 002/Cover 0013", "Cover Artist 2" and "Cover Album 13". Even i
    // embed a JPEG; odd i write cover.jpg.
    for (int i = 0; i < options.coverAlbums; ++i) {
        const int artist = i / 10;
        const QByteArray artistName = "Cover Artist " + num(artist + 1);
        FixtureAlbum a = plainAlbum(random,
                                    QStringLiteral("80 Covers/Artist %1/Cover %2")
                                        .arg(artist + 1, 3, 10, QChar(u'0'))
                                        .arg(i + 1, 4, 10, QChar(u'0')),
                                    artistName, "Cover Album " + num(i + 1), 1,
                                    i % 2 == 0 ? Cover::EmbeddedJpeg : Cover::FolderJpeg);
        // Distinct covers: the colour walks through the RGB cube.
        a.coverColour = quint32((i * 2654435761u) & 0xFFFFFF);
        // The colour set above replaces the one plainAlbum drew. That draw was still consumed, so
        // the draws for later albums stay the same.
        albums.append(a);
    }
    return albums;
}

namespace {

// Shapes over a diagonal gradient, then grain: deterministic from the colour.
void drawPhotoLike(QImage &image, quint32 rgb)
{
    // The image is taken to be square; its width serves as both sides.
    const int size = image.width();
    // The generator is seeded from the colour, so equal colours always give identical pictures.
    Random random(rgb ^ 0xA5A5A5u);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    // The corners run from a lightened version of the colour to a darkened one.
    gradient.setColorAt(0, QColor::fromRgb(rgb).lighter(140));
    gradient.setColorAt(1, QColor::fromRgb(rgb).darker(220));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        QColor colour = QColor::fromRgb(random.next() & 0xFFFFFF);
        colour.setAlpha(60 + int(random.below(150)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Shapes measure size/20 to about size/20 + size/3 on each side; for 600 pixels that is 30
        // to 229.
        const int w = size / 20 + int(random.below(quint32(size / 3)));
        const int h = size / 20 + int(random.below(quint32(size / 3)));
        // Centres are spread over the image and the shapes are centred on them, so shapes may hang
        // off any edge.
        const int x = int(random.below(quint32(size))) - w / 2;
        const int y = int(random.below(quint32(size))) - h / 2;
        if (i % 2)
            painter.drawEllipse(x, y, w, h);
        else
            painter.drawRect(x, y, w, h);
    }
    // Painting must end before the pixels are edited directly below.
    painter.end();
    for (int y = 0; y < size; ++y) {
        // The caller makes the image in Format_RGB32, which has one 32-bit QRgb per pixel, so a
        // scanline can be read as an array of them.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // The grain runs from -8 to +8 and is added equally to all three channels, with each
            // channel clamped to 0..255.
            const int grain = int(random.below(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
}

} // namespace

// Draws a square cover of the colour and returns it encoded in `format`.
QByteArray coverImage(quint32 rgb, int size, const char *format)
{
    QImage image(size, size, QImage::Format_RGB32);
    // Covers above 256 pixels get the detailed picture; smaller ones get a flat colour with one
    // band.
    if (size > 256) {
        drawPhotoLike(image, rgb);
    } else {
        // Sets the alpha byte so the 24-bit colour comes out opaque.
        image.fill(QColor::fromRgb(rgb | 0xFF000000u));
        QPainter painter(&image);
        // For a 96-pixel cover, the darker band starts at y = 64 and is 16 pixels high.
        painter.fillRect(QRect(0, size * 2 / 3, size, size / 6), QColor::fromRgb(rgb).darker(160));
        painter.end();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 85 is set only for "jpg"; other formats use the writer's defaults.
    if (qstrcmp(format, "jpg") == 0)
        writer.setQuality(85);
    writer.write(image);
    return bytes;
}

namespace {

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder *e) const { FLAC__stream_encoder_delete(e); }
};
struct MetadataDeleter {
    void operator()(FLAC__StreamMetadata *m) const { FLAC__metadata_object_delete(m); }
};
using MetadataPtr = std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter>;

// Always returns false, so callers can fail with a single `return setError(...)`; a null `error`
// is allowed.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// libFLAC refuses comments that are not valid UTF-8; files in the wild have them anyway.
// The entry is added with a stand-in of the same length and the real bytes put in after.
bool appendComment(FLAC__StreamMetadata *block, const char *name, const QByteArray &value)
{
    // The entry takes Vorbis comment form, NAME=value.
    const QByteArray entry = QByteArray(name) + '=' + value;
    QByteArray legal = entry;
    // Replacing each byte of 0x80 or above with '?' keeps the length, so the copy passes libFLAC's
    // check.
    for (char &c : legal) {
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    }
    FLAC__StreamMetadata_VorbisComment_Entry e;
    e.length = FLAC__uint32(legal.size());
    e.entry = reinterpret_cast<FLAC__byte *>(legal.data());
    if (!FLAC__metadata_object_vorbiscomment_append_comment(block, e, true))
        return false;
    // With copy set to true, libFLAC keeps its own buffer of legal.size() bytes, which is the
    // length of entry, so the original bytes fit over it exactly, non-UTF-8 bytes included.
    auto &stored = block->data.vorbis_comment.comments[block->data.vorbis_comment.num_comments - 1];
    std::memcpy(stored.entry, entry.constData(), size_t(entry.size()));
    return true;
}

} // namespace

// Writes one mono 16-bit 8 kHz FLAC file with the track's tags and an optional front cover,
// lasting track.seconds. It returns false with a message in `error` at the first failing step.
bool writeFlacFile(const QString &path, const FixtureTrack &track, const QByteArray &picture,
                   const QByteArray &pictureMime, int pictureSize, quint32 toneSeed, QString *error)
{
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder)
        return setError(error, QStringLiteral("out of memory"));
    constexpr unsigned kRate = 8000;
    FLAC__stream_encoder_set_channels(encoder.get(), 1);
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), 16);
    FLAC__stream_encoder_set_sample_rate(encoder.get(), kRate);
    FLAC__stream_encoder_set_compression_level(encoder.get(), 5);
    // Rounds the length to samples, e.g. 1.5 seconds gives 12000 samples.
    const auto samples = unsigned(std::lround(track.seconds * kRate));
    // Lets the encoder record the total length in the stream info up front.
    FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), samples);

    MetadataPtr comments(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
    // The tags are written in this order; an empty optional adds nothing, while an empty value
    // adds "NAME=".
    const std::pair<const char *, const std::optional<QByteArray> *> tags[] = {
        { "TITLE", &track.title },       { "ARTIST", &track.artist },   { "ALBUM", &track.album },
        { "TRACKNUMBER", &track.track }, { "DISCNUMBER", &track.disc }, { "DATE", &track.date },
        { "LYRICS", &track.lyrics },
    };
    for (const auto &[name, value] : tags) {
        if (value->has_value() && !appendComment(comments.get(), name, **value))
            return setError(error,
                            QStringLiteral("cannot add tag %1").arg(QLatin1StringView(name)));
    }
    std::vector<FLAC__StreamMetadata *> blocks { comments.get() };
    MetadataPtr pictureBlock;
    // An empty picture adds no picture block. The width and height are written as pictureSize on
    // both sides, which matches the square covers coverImage draws.
    if (!picture.isEmpty()) {
        pictureBlock.reset(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE));
        auto &p = pictureBlock->data.picture;
        p.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
        p.width = FLAC__uint32(pictureSize);
        p.height = FLAC__uint32(pictureSize);
        p.depth = 24;
        p.colors = 0;
        // The setters take non-const pointers, so the inputs are copied; with copy set to true,
        // libFLAC then copies them again into its own block.
        QByteArray mime = pictureMime;
        QByteArray bytes = picture;
        if (!FLAC__metadata_object_picture_set_mime_type(pictureBlock.get(), mime.data(), true)
            || !FLAC__metadata_object_picture_set_data(pictureBlock.get(),
                                                       reinterpret_cast<FLAC__byte *>(bytes.data()),
                                                       FLAC__uint32(bytes.size()), true))
            return setError(error, QStringLiteral("cannot add picture"));
        blocks.push_back(pictureBlock.get());
    }
    // The comment block always comes first and the picture block second, when there is one.
    FLAC__stream_encoder_set_metadata(encoder.get(), blocks.data(), unsigned(blocks.size()));

    // encodeName gives the path in the local file-system encoding that the C API expects.
    const QByteArray file = QFile::encodeName(path);
    if (FLAC__stream_encoder_init_file(encoder.get(), file.constData(), nullptr, nullptr)
        != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return setError(error, QStringLiteral("cannot create %1").arg(path));

    // A quiet tone whose pitch follows the seed, so files differ in content too; or a tune:
    // quarter-second notes of a pentatonic scale, each fading out, in an order the seed picks.
    const double frequency = 220.0 + double(toneSeed % 440);
    // Six ratios of a major pentatonic scale, the last being the octave.
    static constexpr double kPentatonic[] = { 1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3, 2.0 };
    // The root is one of five pitches from 196 Hz, in 22 Hz steps; seed 7, for example, gives 196
    // + 2·22 = 240 Hz.
    const double root = 196.0 + double(toneSeed % 5) * 22.0;
    // The buffer holds one second of samples, and the signal is encoded in pieces of at most that
    // size.
    std::vector<FLAC__int32> buffer(kRate);
    unsigned written = 0;
    while (written < samples) {
        // 12000 samples, for example, go to the encoder as 8000 and then 4000.
        const unsigned n = qMin<unsigned>(kRate, samples - written);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned sample = written + i;
            const double t = double(sample) / kRate;
            if (!track.melody) {
                // A plain sine of peak 2000 out of 32767. Seed 7, for example, gives 227 Hz.
                buffer[i] = FLAC__int32(std::lround(2000.0 * std::sin(2.0 * M_PI * frequency * t)));
                continue;
            }
            // Each note lasts 2000 samples, a quarter of a second.
            constexpr unsigned kNote = kRate / 4;
            const unsigned note = sample / kNote;
            // A hash of the note index and the seed picks the scale degree, so each file gets its
            // own tune and every run of the same file gets the same one.
            const quint32 pick = (note * 2654435761u + toneSeed * 40503u) >> 13;
            // Every 16 notes (4 seconds) the register switches: notes 0–15 sound an octave down
            // and notes 16–31 at the root.
            const double f = root * kPentatonic[pick % 6] * ((note / 16) % 2 ? 1.0 : 0.5);
            const double inNote = double(sample % kNote) / kNote;
            // Each note rises linearly over its first 2% (40 samples), then decays exponentially
            // to about e^-4 by its end.
            const double envelope = std::exp(-4.0 * inNote) * qMin(1.0, inNote * 50.0);
            // A fundamental plus a second harmonic at 0.3 keeps the peak under 3000 × 1.3 = 3900.
            buffer[i] = FLAC__int32(
                std::lround(3000.0 * envelope
                            * (std::sin(2.0 * M_PI * f * t) + 0.3 * std::sin(4.0 * M_PI * f * t))));
        }
        if (!FLAC__stream_encoder_process_interleaved(encoder.get(), buffer.data(), n))
            return setError(error, QStringLiteral("cannot encode %1").arg(path));
        written += n;
    }
    // Finishing flushes the last frame and completes the file; failure is reported.
    if (!FLAC__stream_encoder_finish(encoder.get()))
        return setError(error, QStringLiteral("cannot finish %1").arg(path));
    return true;
}

namespace {

// Blank lines, quotes, '&' and the <b> tags are kept as written, and both lyric helpers emit them
// unchanged.
const char *const kFixtureVerses[] = {
    "Lanterns on the water, drifting out to sea",
    "Every light a letter that you never sent to me",
    "",
    "Hold the rope a little longer",
    "Let the tide decide",
    "Morning finds the harbour \"quiet\" & the boats untied",
    "",
    "Lanterns on the water, <b>burning</b> low and slow",
    "Every light a question only you and I would know",
};

} // namespace

// Starts with an "[ar:...]" header, then gives each verse (blank ones included) a [mm:ss.cc]
// stamp. The first stamp is at 1 second, "[00:01.00]", and each later one is stepSeconds further
// on.
QByteArray fixtureSyncedLyrics(double stepSeconds)
{
    QByteArray out = "[ar:Aurora Vale]\n";
    double t = 1.0;
    for (const char *verse : kFixtureVerses) {
        // Milliseconds are rounded, then cut to hundredths: 65.437 seconds gives ms 65437, stamped
        // "[01:05.43]".
        const auto ms = qint64(std::lround(t * 1000));
        out += QStringLiteral("[%1:%2.%3]")
                   .arg(ms / 60000, 2, 10, QChar(u'0'))
                   .arg((ms / 1000) % 60, 2, 10, QChar(u'0'))
                   .arg((ms % 1000) / 10, 2, 10, QChar(u'0'))
                   .toLatin1()
            + verse + '\n';
        t += stepSeconds;
    }
    return out;
}

// The same verses, one per line, with no stamps or header.
QByteArray fixturePlainLyrics()
{
    QByteArray out;
    for (const char *verse : kFixtureVerses)
        out += QByteArray(verse) + '\n';
    return out;
}

// Creates the folders, covers, audio files and sidecars of the plan under `root`. It stops at the
// first failure; whatever was written before it stays on disk.
bool writeFixtureLibrary(const QString &root, const QList<FixtureAlbum> &albums, QString *error,
                         int coverSize)
{
    // The cover edge is clamped to 1..4096 pixels, and that value is also written as the picture
    // size in each file.
    const int edge = qBound(1, coverSize, 4096);
    // The seed rises by one for each track across the whole library, so every file's tone or tune
    // depends on its position in the plan.
    quint32 toneSeed = 0;
    for (const FixtureAlbum &album : albums) {
        const QString folder = root + u'/' + album.folder;
        if (!QDir().mkpath(folder))
            return setError(error, QStringLiteral("cannot create %1").arg(folder));
        // A supplied `picture` is used as it is, whatever format is asked for; otherwise a cover
        // is drawn from coverColour. Only the cover kinds that need one call this.
        const auto drawn = [&](const char *format) {
            return album.picture.isEmpty() ? coverImage(album.coverColour, edge, format)
                                           : album.picture;
        };
        QByteArray picture, mime;
        // With Cover::None no picture is made and the tracks carry no embedded image.
        if (album.cover == Cover::EmbeddedJpeg) {
            picture = drawn("jpg");
            mime = "image/jpeg";
        } else if (album.cover == Cover::EmbeddedPng) {
            picture = drawn("png");
            mime = "image/png";
        } else if (album.cover == Cover::FolderJpeg) {
            // A folder cover leaves `picture` empty, so these tracks embed nothing.
            QFile cover(folder + QStringLiteral("/cover.jpg"));
            if (!cover.open(QIODevice::WriteOnly) || cover.write(drawn("jpg")) < 0)
                return setError(error, QStringLiteral("cannot write %1").arg(cover.fileName()));
        }
        for (const FixtureTrack &track : album.tracks) {
            // The failure message has already been set by writeFlacFile.
            if (!writeFlacFile(folder + u'/' + track.fileName, track, picture, mime, edge,
                               toneSeed++, error))
                return false;
            if (track.sidecarSuffix.isEmpty())
                continue;
            const QFileInfo audio(folder + u'/' + track.fileName);
            // The sidecar is named after the audio file's base name: "02 Track.flac" with ".txt"
            // gives "02 Track.txt" beside it.
            QFile sidecar(audio.path() + u'/' + audio.completeBaseName() + track.sidecarSuffix);
            if (!sidecar.open(QIODevice::WriteOnly) || sidecar.write(track.sidecar) < 0)
                return setError(error, QStringLiteral("cannot write %1").arg(sidecar.fileName()));
        }
    }
    return true;
}

} // namespace fixtures
