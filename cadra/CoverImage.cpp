#include "CoverImage.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace cadra {

QSize boundedCoverSize(const QSize &size, int maxLongEdge)
{
    if (!size.isValid() || size.isEmpty() || maxLongEdge <= 0)
        return size;
    const int longEdge = std::max(size.width(), size.height());
    if (longEdge <= maxLongEdge)
        return size;
    const double scale = double(maxLongEdge) / double(longEdge);
    return QSize(std::clamp(int(std::lround(size.width() * scale)), 1, maxLongEdge),
                 std::clamp(int(std::lround(size.height() * scale)), 1, maxLongEdge));
}

namespace {

// libjpeg decodes at 1/2, 1/4 or 1/8 scale almost for free. Take the strongest reduction
// that still leaves the long edge at 90% of the bound or more, so a 1000-pixel cover becomes
// 500 pixels without any further scaling, and a 3000-pixel one is decoded at 750 and then
// scaled to the bound.
QSize jpegDecodeSize(const QSize &size, int maxLongEdge)
{
    const int longEdge = std::max(size.width(), size.height());
    for (int denominator : { 8, 4, 2 }) {
        const int reduced = (longEdge + denominator - 1) / denominator;
        if (reduced >= maxLongEdge * 9 / 10)
            return QSize((size.width() + denominator - 1) / denominator,
                         (size.height() + denominator - 1) / denominator);
    }
    return size;
}

} // namespace

DecodedCover decodeCover(const QByteArray &bytes, int maxLongEdge, int allocationLimitMB)
{
    DecodedCover out;
    if (bytes.isEmpty()) {
        out.error = QStringLiteral("no picture bytes");
        return out;
    }
    QByteArray copy = bytes; // QBuffer wants a non-const array; this shares, not copies
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB);
    const QSize size = reader.size();
    out.originalSize = size;
    if (!size.isValid() || size.isEmpty()) {
        out.error = QStringLiteral("not a readable picture (%1)").arg(reader.errorString());
        return out;
    }
    // Checked here as well as by the reader: some decoders allocate before they ask, and a
    // header claiming 60000 × 60000 pixels must not get that far.
    const qint64 fullBytes = qint64(size.width()) * size.height() * 4;
    if (fullBytes > qint64(allocationLimitMB) << 20) {
        out.error = QStringLiteral("picture of %1 x %2 pixels exceeds the %3 MB decode limit")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(allocationLimitMB);
        return out;
    }
    const QSize target = boundedCoverSize(size, maxLongEdge);
    QSize decodeSize = target;
    if (target != size && reader.format() == "jpeg")
        decodeSize = jpegDecodeSize(size, maxLongEdge); // scaled to the bound below if needed
    if (decodeSize != size)
        reader.setScaledSize(decodeSize);
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = QStringLiteral("cannot decode the picture (%1)").arg(reader.errorString());
        return out;
    }
    const QSize finalSize = boundedCoverSize(image.size(), maxLongEdge);
    if (image.size() != finalSize)
        image = image.scaled(finalSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format
        = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    out.image = std::move(image);
    return out;
}

QRgb averagePixel(const QImage &image)
{
    if (image.isNull())
        return 0;
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
            || image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool opaque = argb.format() == QImage::Format_RGB32;
    quint64 a = 0, r = 0, g = 0, b = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            a += opaque ? 255u : unsigned(qAlpha(p));
            r += unsigned(qRed(p));
            g += unsigned(qGreen(p));
            b += unsigned(qBlue(p));
        }
    }
    const quint64 n = quint64(argb.width()) * quint64(argb.height());
    auto mean = [n](quint64 sum) { return int((sum + n / 2) / n); };
    return qRgba(mean(r), mean(g), mean(b), mean(a));
}

} // namespace cadra
