#include "ToolbarImages.h"

#include "hollin/HVPathExtensions.h"

#include <QPainter>

QImage draw_shuffleIconImage(const QColor &color, qreal devicePixelRatio)
{
    const int side = 21;
    QImage image(int(side * devicePixelRatio), int(side * devicePixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 4, side - 8, side - 8), 3, 3);
    p.setPen(Qt::NoPen);
    // Top right: a gap in the loop and an arrowhead pointing down along its right side.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRectF(side - 9, 0, 9, 5), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Base on the top edge, apex below it.
    p.fillPath(bezierPathWithTriangleInRect(QRectF(side - 8, 0, 8, 5), false), color);
    // Bottom left, turned round: pointing up along the left side.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRectF(0, side - 5, 9, 5), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillPath(bezierPathWithTriangleInRect(QRectF(0, side - 5, 8, 5), true), color);
    return image;
}
