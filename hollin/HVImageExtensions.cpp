/*
 * Places, draws, tints, inverts, averages, resizes and loads QImages for the toolkit.
 * contentModePlacement() does the arithmetic that drawInRect() uses to place an image, and
 * drawInRect_radius() adds a rounded clip from addRoundedRectToPath() around the same drawing.
 * Every function that draws wraps its changes in save()/restore(), so the caller's painter state
 * comes back unchanged. imageNamed() tries the name as given and then, only for a name without a
 * suffix, a fixed list of extensions. It returns the first file that both exists and decodes.
 */
#include "HVImageExtensions.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

Q_LOGGING_CATEGORY(lcHollinImage, "quiven.image", QtInfoMsg)

namespace hollin {

ContentModePlacement contentModePlacement(const QRectF &rect, const QSizeF &imageSize, int mode)
{
    const double x = rect.x();
    const double y = rect.y();
    const double W = rect.width();
    const double H = rect.height();
    const double w = imageSize.width();
    const double h = imageSize.height();
    // A zero, negative or NaN image dimension fails these tests and yields an empty placement,
    // which drawInRect() treats as nothing to draw.
    if (!(w > 0) || !(h > 0))
        return {};

    // This covers an image of exactly the rect's size, scale to fill, redraw, and any mode below 0
    // or above 12: each stretches the image over the whole rect without a clip.
    if (imageSize == rect.size() || mode <= ContentModeScaleToFill || mode == ContentModeRedraw
        || mode > ContentModeBottomRight)
        return { rect, false };

    auto centred = [&](double dw, double dh) {
        return QRectF(x + std::floor(W / 2 - dw / 2), y + std::floor(H / 2 - dh / 2), dw, dh);
    };
    // Worked example: for rect 0,0,100x50 and a 40x40 image, 1 <= 2 makes the image narrower.
    // Aspect fit then gives centred(floor(50*40/40)=50, 50) = (25,0,50,50).
    const bool imageNarrower = w / h <= W / H;
    switch (mode) {
    case ContentModeScaleAspectFit:
        return { imageNarrower ? centred(std::floor(H * w / h), H)
                               : centred(W, std::floor(W * h / w)),
                 false };
    case ContentModeScaleAspectFill:
        return { imageNarrower ? centred(W, std::floor(W * h / w))
                               : centred(std::floor(H * w / h), H),
                 false };
    default:
        break;
    }

    // The origins that centre the image at its own size, floored as in centred(). Only the edge
    // and corner placements below set clipToRect.
    const double midX = x + std::floor(W / 2 - w / 2);
    const double midY = y + std::floor(H / 2 - h / 2);
    QPointF origin;
    switch (mode) {
    case ContentModeCenter:
        return { QRectF(QPointF(midX, midY), imageSize), false };
    case ContentModeTop:
        origin = { midX, y };
        break;
    case ContentModeBottom:
        origin = { midX, y + std::floor(H - h) };
        break;
    case ContentModeLeft:
        origin = { x, midY };
        break;
    case ContentModeRight:
        origin = { x + W - w, midY };
        break;
    case ContentModeTopLeft:
        origin = { x, y };
        break;
    case ContentModeTopRight:
        origin = { x + W - w, y };
        break;
    case ContentModeBottomLeft:
        origin = { x, y + std::floor(H - h) };
        break;
    default: // ContentModeBottomRight
        origin = { x + W - w, y + H - h };
        break;
    }
    return { QRectF(origin, imageSize), true };
}

QString HollinFrameworkBundle()
{
    return QStringLiteral(":/hollin");
}

} // namespace hollin

void drawInRect(QPainter &painter, const QImage &image, const QRectF &rect, int contentMode,
                double alpha)
{
    if (image.isNull())
        return;
    const auto placement
        = hollin::contentModePlacement(rect, image.deviceIndependentSize(), contentMode);
    // An empty placement comes from an empty or negative image size, so nothing is drawn and the
    // painter is never touched.
    if (placement.rect.isEmpty())
        return;
    painter.save();
    if (placement.clipToRect)
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The target comes from the device-independent size, so a high-dpi image is drawn at its
    // logical size rather than its pixel count.
    painter.drawImage(placement.rect, image, QRectF(image.rect()));
    painter.restore();
}

void drawInRect_radius(QPainter &painter, const QImage &image, const QRectF &rect, double radius,
                       int contentMode)
{
    QPainterPath clip;
    // The clip intersects any clip the caller already has, and the restore below removes it again;
    // drawInRect() nests its own save inside this one.
    addRoundedRectToPath(clip, rect, static_cast<float>(radius));
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    drawInRect(painter, image, rect, contentMode);
    painter.restore();
}

void addRoundedRectToPath(QPainterPath &path, const QRectF &rect, float radius)
{
    // Clearing first means the path holds only this rectangle, whatever it held before. A radius
    // of 0 or less gives square corners.
    path.clear();
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    else
        path.addRect(rect);
}

QImage imageTintedWithColor(const QImage &image, const QColor &color)
{
    if (image.isNull())
        return {};
    // The conversion gives the image an alpha channel, so source-atop has destination alpha to
    // keep. The fill covers the logical size because painting on a QImage uses device-independent
    // units.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    painter.end();
    return tinted;
}

QImage invertedImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // Straight alpha, so the colour inverts and the coverage stays.
    QImage inverted = image.convertToFormat(QImage::Format_ARGB32);
    inverted.invertPixels(QImage::InvertRgb);
    return inverted;
}

QColor averageColor(const QImage &image)
{
    if (image.isNull())
        return QColor::fromRgbF(0, 0, 0, 0);
    // Qt's smooth down-scaling averages every source pixel that falls into the target
    // pixel, so one pixel holds the area average of the whole image.
    const QImage pixel = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                             .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // In a premultiplied pixel every channel is at most its alpha. For a = 0 all the colour
    // channels are 0, so the result below is transparent black.
    const QRgb p = pixel.pixel(0, 0);
    const int r = qRed(p);
    const int g = qGreen(p);
    const int b = qBlue(p);
    const int a = qAlpha(p);
    if (a == 0)
        return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 0.0f);
    // The pixel is premultiplied: dividing by its alpha gives the colour that shows. (Scaling
    // it by alpha once more would darken every translucent image.)
    auto straight = [a](int c) { return std::min(1.0f, static_cast<float>(c) / a); };
    return QColor::fromRgbF(straight(r), straight(g), straight(b), a / 255.0f);
}

QImage resizeImageToNewSize(const QImage &image, const QSizeF &newSize)
{
    if (image.isNull()) {
        qCWarning(lcHollinImage, "Invalid Image");
        return {};
    }
    // toSize() rounds each side, so 0.4x10 becomes 0x10, counts as empty and is refused.
    const QSize size = newSize.toSize();
    if (size.isEmpty()) {
        qCWarning(lcHollinImage, "Invalid Image");
        return {};
    }
    QImage resized(size, QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    // Source copies each drawn pixel, alpha included, instead of blending it over the transparent
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, QRectF(image.rect()));
    painter.end();
    return resized;
}

QImage imageNamed(const QString &name, const QString &bundle)
{
    // Any name containing "..", even "a..b", is refused, so a candidate path cannot step out of
    // the bundle folder.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    const QDir dir(bundle);
    QStringList candidates { name };
    // Extensions are tried only when the name has no suffix: "icon" tries icon, icon.png, icon.svg
    // and so on, but "icon.v2" tries only itself.
    if (QFileInfo(name).suffix().isEmpty()) {
        for (const char *ext : { "png", "svg", "jpg", "jpeg", "tiff", "gif", "bmp" })
            candidates << name + QLatin1Char('.') + QLatin1String(ext);
    }
    for (const QString &candidate : std::as_const(candidates)) {
        const QString path = dir.filePath(candidate);
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path);
        // Applies the orientation stored in the file, so the image comes back upright.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        // A file that exists but does not decode does not end the search; the next candidate is
        // tried.
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage imageNamedFromHollin(const QString &name)
{
    return imageNamed(name, hollin::HollinFrameworkBundle());
}
