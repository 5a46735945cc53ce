#pragma once

#include "cadra/LCiTunesPlaylist.h"
#include "testsupport/MpdFixture.h"
#include "tools/FixtureLibrary.h"

#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>

namespace artworktest {

// Album titles of the artwork library, by what their cover is.
inline const QByteArray kArtistA = "Artwork Alder"; // four albums
inline const QByteArray kArtistB = "Artwork Birch"; // three albums, all with covers
inline const QByteArray kArtistC = "Artwork Cedar"; // the broken covers
inline const QString kNoCoverTitle = QStringLiteral("Alder Bare");
inline const QString kGarbageTitle = QStringLiteral("Cedar Garbage");
inline const QString kEnormousTitle = QStringLiteral("Cedar Enormous");

// A small library of real FLAC files, two tracks an album: covers embedded (JPEG and PNG), as
// cover.jpg in the folder, absent, not a picture at all, and a picture header claiming
// 40000 × 40000 pixels. Written once per test binary.
QString artworkLibrary();
// The covers the library's albums should end up with: the title of every album that has a
// readable cover.
QStringList titlesWithCovers();

// A PNG that declares `width` × `height` pixels but holds almost nothing: what a hostile file
// looks like to a decoder that trusts the header.
QByteArray hugePngHeader(quint32 width, quint32 height);

// Starts MPD, trying again when it is slow to come up (the fixture gives it two seconds to
// answer while it builds its database, which a busy machine can exceed).
bool startMpd(testsupport::MpdFixture &mpd, QString *error);

// Processes events until `done` holds or `ms` pass; answers `done()`.
bool waitUntil(const std::function<bool()> &done, int ms = 20000);

// A library over `fixture`, loaded (synchronously) with the given options, not the shared
// one. Empty cache directory: no disk cache.
std::shared_ptr<LCiTunesPlaylist> loadLibrary(const testsupport::MpdFixture &fixture,
                                              const cadra::ArtworkOptions &options);
cadra::ArtworkOptions optionsWithoutDiskCache();

std::shared_ptr<LCiTunesAlbum> albumTitled(const LCiTunesPlaylist &library, const QString &title);
std::shared_ptr<LCiTunesArtist> artistNamed(const LCiTunesPlaylist &library, const QString &name);

// Records, on the main thread, the new-image announcements about one library's albums.
class Announcements final {
public:
    struct Entry {
        const void *object;
        std::shared_ptr<LCiTunesAlbum> album;
        qlonglong index;
    };

    explicit Announcements(const LCiTunesPlaylist &library);
    ~Announcements();
    Announcements(const Announcements &) = delete;
    Announcements &operator=(const Announcements &) = delete;

    [[nodiscard]] QList<Entry> entries() const;
    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] int allLoadedCount() const;

private:
    platform::ObserverToken m_newImage = 0;
    platform::ObserverToken m_allLoaded = 0;
    QList<Entry> m_entries;
    int m_allLoaded_ = 0;
};

// Captures log lines while alive.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] bool contains(const QString &text) const;
};

} // namespace artworktest
