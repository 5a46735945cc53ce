#pragma once

// Decoding covers: the bytes come from the user's files through MPD, so they are untrusted.
// Every decode is bounded in memory and may fail; a failure is a null image and a reason,
// never a crash.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace cadra {

struct DecodedCover {
    QImage image; // null on failure
    QSize originalSize; // as the picture declares it; invalid when unreadable
    QString error; // why there is no image
};

// The size a w × h picture is shown at: the same when its long edge is at most
// `maxLongEdge`, else scaled down to that long edge keeping the aspect ratio (each side at
// least 1). `maxLongEdge` <= 0 means no bound.
[[nodiscard]] QSize boundedCoverSize(const QSize &size, int maxLongEdge);

// Decodes `bytes`, refusing pictures whose full-size decode would need more than
// `allocationLimitMB` megabytes, and scales the result so its long edge is at most
// `maxLongEdge` (<= 0: full size). JPEGs are decoded at a reduced scale where that lands near
// the bound, which is several times faster than a full decode and a scale. The result is
// RGB32, or premultiplied ARGB32 when the picture has transparency. Safe on any thread;
// never called on the main thread by the artwork loader.
[[nodiscard]] DecodedCover decodeCover(const QByteArray &bytes, int maxLongEdge,
                                       int allocationLimitMB);

// The image drawn into a single pixel: the mean of its premultiplied ARGB pixels, rounded.
[[nodiscard]] QRgb averagePixel(const QImage &image);

} // namespace cadra
