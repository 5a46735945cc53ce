/*
 * Builds and shares the on-disk artwork library that the artwork tests load through MPD, plus the
 * helpers those tests lean on: polling the event loop, loading a private library with chosen
 * options, finding albums and artists by name, recording new-image notifications and capturing log
 * output. The library is written once per process into a temporary directory from a fixed plan of
 * ten albums, then two of its cover files are overwritten with bytes no decoder can turn into a
 * picture. Announcements recognises only the albums its library holds when it is constructed, so
 * it should be built after the load.
 */
#include "ArtworkTestSupport.h"

#include "cadra/ArtworkNotifications.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <array>
#include <unordered_set>

namespace artworktest {

namespace {

// Every album gets exactly two half-second tracks dated 2001; for "Birch One" they are "01
// Track.flac" titled "Birch One Song 1" and "02 Track.flac" titled "Birch One Song 2".
fixtures::FixtureAlbum album(const QString &folder, const QByteArray &artist, const QString &title,
                             fixtures::Cover cover, quint32 colour)
{
    fixtures::FixtureAlbum a;
    a.folder = folder;
    a.cover = cover;
    a.coverColour = colour;
    for (int i = 1; i <= 2; ++i) {
        fixtures::FixtureTrack t;
        // Field width 2 padded with '0', so track 1 becomes "01"; keeps the files sorting in track
        // order.
        t.fileName = QStringLiteral("%1 Track.flac").arg(i, 2, 10, QChar(u'0'));
        t.title = title.toUtf8() + " Song " + QByteArray::number(i);
        t.artist = artist;
        t.album = title.toUtf8();
        t.track = QByteArray::number(i);
        t.date = "2001";
        t.seconds = 0.5;
        a.tracks.append(t);
    }
    return a;
}

// The order and the cover kind of each entry fix what the tests expect: the titles here whose
// cover is not None, minus the Garbage and Enormous ones broken afterwards, are exactly the list
// titlesWithCovers returns.
QList<fixtures::FixtureAlbum> plan()
{
    using fixtures::Cover;
    return {
        album(QStringLiteral("A/Embedded"), kArtistA, QStringLiteral("Alder Embedded"),
              Cover::EmbeddedJpeg, 0xC04020),
        album(QStringLiteral("A/Folder"), kArtistA, QStringLiteral("Alder Folder"),
              Cover::FolderJpeg, 0x2040C0),
        album(QStringLiteral("A/Png"), kArtistA, QStringLiteral("Alder Png"), Cover::EmbeddedPng,
              0x20A040),
        album(QStringLiteral("A/Bare"), kArtistA, kNoCoverTitle, Cover::None, 0),
        album(QStringLiteral("B/One"), kArtistB, QStringLiteral("Birch One"), Cover::EmbeddedJpeg,
              0xE0E020),
        album(QStringLiteral("B/Two"), kArtistB, QStringLiteral("Birch Two"), Cover::EmbeddedJpeg,
              0x20E0E0),
        album(QStringLiteral("B/Three"), kArtistB, QStringLiteral("Birch Three"),
              Cover::EmbeddedJpeg, 0xE020E0),
        album(QStringLiteral("C/Garbage"), kArtistC, kGarbageTitle, Cover::FolderJpeg, 0x808080),
        album(QStringLiteral("C/Enormous"), kArtistC, kEnormousTitle, Cover::FolderJpeg, 0x404040),
        album(QStringLiteral("C/Fine"), kArtistC, QStringLiteral("Cedar Fine"), Cover::EmbeddedJpeg,
              0x102030),
    };
}

// Standard reflected CRC-32 as carried by every PNG chunk; the table is built once on first call,
// thread-safely as a function-local static.
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Start from all ones and invert at the end, as the standard requires; without both steps the
    // chunk checksums would not match.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, the byte order PNG uses for lengths and dimensions; for 40000
// (0x9C40) the result is 00 00 9C 40.
QByteArray bigEndian(quint32 v)
{
    QByteArray out(4, '\0');
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

// The length field counts only the data, while the CRC covers type and data; an empty IEND chunk
// comes out as 12 bytes: four zero length bytes, the type, and four CRC bytes.
QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

} // namespace

QByteArray hugePngHeader(quint32 width, quint32 height)
{
    // Eight bytes of width and height followed by five more make the 13-byte header data.
    QByteArray ihdr = bigEndian(width) + bigEndian(height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    // A zlib stream of one empty stored block: far too little for the declared pixels.
    const QByteArray idat("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11);
    // The chunks are correctly framed and checksummed, so a reader gets past the structure checks
    // and reaches the pixel size before finding the data missing.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat)
        + chunk("IEND", {});
}

// The directory and the flag are function-local statics: every caller in the process gets the same
// path, the files are written at most once even if tests call this from several threads, and the
// directory lives until exit.
QString artworkLibrary()
{
    static QTemporaryDir dir;
    static std::once_flag once;
    std::call_once(once, [] {
        QString error;
        // Any failure to write the library ends the test binary at once rather than letting later
        // tests fail on a half-written tree.
        if (!fixtures::writeFixtureLibrary(dir.path(), plan(), &error))
            qFatal("artwork library: %s", qPrintable(error));
        auto overwrite = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
                qFatal("cannot write %s", qPrintable(path));
        };
        // These run after writeFixtureLibrary so they replace the cover.jpg it wrote for the two
        // Cedar folders; the Enormous file keeps the .jpg name while holding PNG bytes.
        overwrite(dir.filePath(QStringLiteral("C/Garbage/cover.jpg")),
                  QByteArray("\xFF\xD8\xFF\xE0 this is not a picture at all", 34));
        overwrite(dir.filePath(QStringLiteral("C/Enormous/cover.jpg")),
                  hugePngHeader(40000, 40000));
    });
    return dir.path();
}

QStringList titlesWithCovers()
{
    return { QStringLiteral("Alder Embedded"), QStringLiteral("Alder Folder"),
             QStringLiteral("Alder Png"),      QStringLiteral("Birch One"),
             QStringLiteral("Birch Two"),      QStringLiteral("Birch Three"),
             QStringLiteral("Cedar Fine") };
}

bool startMpd(testsupport::MpdFixture &mpd, QString *error)
{
    // The fixture itself tries again when MPD is slow to come up.
    return mpd.start(error);
}

// Calls done before checking the deadline, so a condition already true returns at once even with
// ms of zero; otherwise each round runs events for up to 10 ms, then sleeps 2 ms.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // Returns false without the final event pass, leaving anything still queued unprocessed.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // What was queued to the main thread along with the last change arrives too.
    QCoreApplication::processEvents();
    return true;
}

cadra::ArtworkOptions optionsWithoutDiskCache()
{
    cadra::ArtworkOptions options;
    options.cacheDirectory.clear();
    return options;
}

// Parent is null and the settings come from the fixture, so the library talks to that MPD
// instance; the options are set before the load so they apply to it. Answers null when the load
// fails.
std::shared_ptr<LCiTunesPlaylist> loadLibrary(const testsupport::MpdFixture &fixture,
                                              const cadra::ArtworkOptions &options)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, fixture.settings());
    library->setArtworkOptions(options);
    if (!library->loadFromITunes({}))
        return nullptr;
    return library;
}

// Linear scan with exact, case-sensitive comparison; with two albums of one title the first in the
// library's order wins, and no match answers null.
std::shared_ptr<LCiTunesAlbum> albumTitled(const LCiTunesPlaylist &library, const QString &title)
{
    for (const auto &album : library.albums()) {
        if (album->title() == title)
            return album;
    }
    return nullptr;
}

std::shared_ptr<LCiTunesArtist> artistNamed(const LCiTunesPlaylist &library, const QString &name)
{
    for (const auto &artist : library.artists()) {
        if (artist->name() == name)
            return artist;
    }
    return nullptr;
}

// Remembers the addresses of the library's albums at this moment; albums created later are ignored
// by the observer.
Announcements::Announcements(const LCiTunesPlaylist &library)
{
    // Held by shared pointer and captured by value so the set stays alive as long as the observer
    // callback does.
    auto mine = std::make_shared<std::unordered_set<const LCiTunesAlbum *>>();
    for (const auto &album : library.albums())
        mine->insert(album.get());
    auto &center = platform::NotificationCenter::defaultCenter();
    m_newImage = center.addObserver(
        LCNewImageForArtistNotificationName, nullptr,
        [this, mine](const platform::Notification &n) {
            // A missing or differently typed album entry yields an empty pointer, which the next
            // check drops.
            const auto album
                = n.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>();
            // Announcements of libraries of earlier tests may still be on their way.
            if (!album || !mine->count(album.get()))
                return;
            // A missing index entry reads as 0 through QVariant's conversion.
            m_entries.append({ n.object, album, n.userInfo.value(LCNewImageIndex).toLongLong() });
        });
    // Counts every all-loaded notification with no filter on sender, so announcements from other
    // libraries add to it too.
    m_allLoaded = center.addObserver(LCArtistImagesAllLoadedNotificationName, nullptr,
                                     [this](const platform::Notification &) { ++m_allLoaded_; });
}

// Both callbacks capture this, which is why copying is deleted and why they are removed here
// before the members go.
Announcements::~Announcements()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_newImage);
    center.removeObserver(m_allLoaded);
}

QList<Announcements::Entry> Announcements::entries() const
{
    return m_entries;
}

QStringList Announcements::titles() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out.append(e.album->title());
    return out;
}

int Announcements::count() const
{
    return int(m_entries.size());
}

int Announcements::allLoadedCount() const
{
    return m_allLoaded_;
}

namespace {

// Shared by all LogCapture objects and by the handler, which Qt may call from any thread, hence
// the mutex around every access to s_log.
std::mutex s_logMutex;
QStringList s_log;
QtMessageHandler s_previous = nullptr;

// Appends under the lock, then forwards outside it, so the previous handler never runs while the
// log is locked.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(s_logMutex);
        s_log.append(message);
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

// Clears what an earlier capture left and installs the handler, keeping the one it replaces so the
// destructor can restore it.
LogCapture::LogCapture()
{
    std::lock_guard lock(s_logMutex);
    s_log.clear();
    s_previous = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(s_previous);
}

QStringList LogCapture::lines() const
{
    std::lock_guard lock(s_logMutex);
    return s_log;
}

// Case-sensitive substring search over each captured line; true on the first line that holds text.
bool LogCapture::contains(const QString &text) const
{
    std::lock_guard lock(s_logMutex);
    for (const QString &line : std::as_const(s_log)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace artworktest
