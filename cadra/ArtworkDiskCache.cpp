/*
 * Keeps each scaled cover in one file named after the song's persistent identifier, and reads a
 * file back only when it passes every check. write serialises a magic number, a version, the key
 * fields, the entry's metadata, the encoded picture and the picture's MD5 digest with QDataStream.
 * read parses the same fields in the same order. A bad header, a wrong version, extra or missing
 * bytes, a digest mismatch, a key mismatch or a picture that will not decode all delete the file
 * and report a miss. A noCover entry stores an empty picture, so a read can answer it without
 * decoding.
 */
#include "ArtworkDiskCache.h"

#include "cadra/CoverImage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QtDebug>

namespace cadra {

namespace {

constexpr quint32 kMagic = 0x51564356; // "QVCV"
constexpr quint32 kVersion = 2;
// An entry holds a cover of at most a few thousand pixels a side, encoded; anything far
// bigger is not one of ours.
constexpr qint64 kMaxEntryBytes = qint64(64) << 20;

QByteArray encodePicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is small and quick to decode; a cover with transparency keeps it in PNG.
    const bool alpha = image.hasAlphaChannel();
    QImageWriter writer(&buffer, alpha ? "png" : "jpeg");
    if (!alpha)
        writer.setQuality(90);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

ArtworkDiskCache::ArtworkDiskCache(QString directory)
    : m_directory(std::move(directory))
{
}

QString ArtworkDiskCache::filePath(const ArtworkCacheKey &key) const
{
    // The identifier is written as 16 upper-case hex digits, zero-padded, so persistent ID 500
    // gives "00000000000001F4.cover".
    return m_directory + u'/'
        + QStringLiteral("%1").arg(key.persistentID, 16, 16, QChar(u'0')).toUpper()
        + QStringLiteral(".cover");
}

std::optional<ArtworkCacheEntry> ArtworkDiskCache::read(const ArtworkCacheKey &key,
                                                        int allocationLimitMB) const
{
    if (!isEnabled())
        return std::nullopt;
    const QString path = filePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // not cached yet
    // The size is checked before readAll, so an oversized file is never pulled into memory, and it
    // is removed so that a later write replaces it.
    if (file.size() > kMaxEntryBytes) {
        qWarning("artwork cache: discarding oversized entry %s", qUtf8Printable(path));
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, averagePixel = 0;
    quint64 persistentID = 0, folderStamp = 0;
    qint64 lastModified = 0, dataFormat = 0, dataLength = 0;
    qint32 longEdge = 0;
    bool noCover = false;
    QByteArray picture, digest;
    in >> magic >> version;
    const bool ours = in.status() == QDataStream::Ok && magic == kMagic;
    // The remaining fields are read only for the current version. An entry of any other version
    // stops after the header and counts as damaged below.
    if (ours && version == kVersion) {
        in >> persistentID >> lastModified >> longEdge >> folderStamp >> noCover >> dataFormat
            >> dataLength >> averagePixel >> picture >> digest;
    }
    // A truncated file moves the stream's status away from Ok, atEnd rejects trailing bytes, and
    // the digest catches a picture whose bytes differ from the ones written.
    const bool intact = ours && version == kVersion && in.status() == QDataStream::Ok && in.atEnd()
        && digest == QCryptographicHash::hash(picture, QCryptographicHash::Md5);
    if (!intact) {
        qWarning("artwork cache: discarding damaged entry %s", qUtf8Printable(path));
        QFile::remove(path);
        return std::nullopt;
    }
    if (persistentID != key.persistentID || lastModified != key.lastModified
        || longEdge != key.longEdge || (key.folderStamp != 0 && folderStamp != key.folderStamp)) {
        // The song or the pictures beside it changed, or covers are now shown at another
        // size: the entry is stale.
        QFile::remove(path);
        return std::nullopt;
    }
    if (noCover) {
        ArtworkCacheEntry none;
        none.noCover = true;
        return none;
    }
    DecodedCover decoded = decodeCover(picture, 0, allocationLimitMB);
    if (decoded.image.isNull()) {
        qWarning("artwork cache: discarding undecodable entry %s: %s", qUtf8Printable(path),
                 qUtf8Printable(decoded.error));
        QFile::remove(path);
        return std::nullopt;
    }
    ArtworkCacheEntry entry;
    entry.image = std::move(decoded.image);
    entry.averagePixel = averagePixel;
    entry.dataFormat = dataFormat;
    entry.dataLength = dataLength;
    return entry;
}

bool ArtworkDiskCache::write(const ArtworkCacheKey &key, const ArtworkCacheEntry &entry) const
{
    // Without an image, only a noCover entry can be written.
    if (!isEnabled() || (entry.image.isNull() && !entry.noCover))
        return false;
    // A noCover entry stores an empty picture, so an empty result in the next check means only
    // that encoding a real image failed.
    const QByteArray picture = entry.noCover ? QByteArray() : encodePicture(entry.image);
    if (picture.isEmpty() && !entry.noCover) {
        qWarning("artwork cache: cannot encode the cover of %016llx",
                 static_cast<unsigned long long>(key.persistentID));
        return false;
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // The field order and casts here must match the reads in read exactly, since they fix each
        // field's width in the stream. A file with a different layout is rejected only when its
        // kVersion differs.
        out << kMagic << kVersion << quint64(key.persistentID) << qint64(key.lastModified)
            << qint32(key.longEdge) << quint64(key.folderStamp) << entry.noCover
            << qint64(entry.dataFormat) << qint64(entry.dataLength) << quint32(entry.averagePixel)
            << picture << QCryptographicHash::hash(picture, QCryptographicHash::Md5);
    }
    // The directory is created at the first write and at each one after, so a removed cache
    // directory comes back.
    if (!QDir().mkpath(m_directory)) {
        qWarning("artwork cache: cannot create %s", qUtf8Printable(m_directory));
        return false;
    }
    // Written beside the entry and renamed over it: a reader sees the old entry or the new
    // one, and a crash mid-write leaves no half entry behind.
    QSaveFile file(filePath(key));
    // A short write or a failed commit leaves the previous file in place, because QSaveFile
    // renames its temporary file only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("artwork cache: cannot write %s: %s", qUtf8Printable(file.fileName()),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace cadra
