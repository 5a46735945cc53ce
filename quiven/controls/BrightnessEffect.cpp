/*
 * Brightens or darkens images by adding one offset to each pixel's straight RGB components. The
 * free function does the pixel work, and BrightnessEffect applies it to a widget's rendering,
 * redrawing whenever the brightness changes.
 */
#include "BrightnessEffect.h"

#include <QPainter>

#include <algorithm>

namespace quiven {

QImage imageWithBrightness(const QImage &image, double brightness)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The brightness is clamped to -1..1 and scaled to a 0–255 step; for example, 0.2 becomes 51.
    const int add = int(std::lround(std::clamp(brightness, -1.0, 1.0) * 255));
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Fully clear pixels are skipped, so they stay clear.
            if (qAlpha(p) == 0)
                continue;
            line[x] = qRgba(std::clamp(qRed(p) + add, 0, 255), std::clamp(qGreen(p) + add, 0, 255),
                            std::clamp(qBlue(p) + add, 0, 255), qAlpha(p));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double whiteComponent(const QColor &color)
{
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    // A pure grey returns its channel level rather than the weighted luma.
    if (rgb.red() == rgb.green() && rgb.green() == rgb.blue())
        return rgb.redF();
    return 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
}

} // namespace quiven

BrightnessEffect::BrightnessEffect(double brightness, QObject *parent)
    : QGraphicsEffect(parent)
    , m_brightness(brightness)
{
}

void BrightnessEffect::setBrightness(double brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    update();
}

void BrightnessEffect::draw(QPainter *painter)
{
    // At zero brightness the source draws directly, skipping the pixmap copy.
    if (m_brightness == 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    QImage image = quiven::imageWithBrightness(source.toImage(), m_brightness);
    image.setDevicePixelRatio(source.devicePixelRatio());
    painter->save();
    // The pixmap is already in device coordinates, so the transform is reset and the offset alone
    // places it.
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->restore();
}
