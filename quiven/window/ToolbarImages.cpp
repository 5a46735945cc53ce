#include "ToolbarImages.h"

#include "hollin/HVPathExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A transparent square of `side` points, drawn at the screen's pixel ratio.
QImage clearSquareImage(int side, qreal devicePixelRatio)
{
    QImage image(int(side * devicePixelRatio), int(side * devicePixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage draw_shuffleIconImage(const QColor &color, qreal devicePixelRatio)
{
    const int side = 21;
    QImage image = clearSquareImage(side, devicePixelRatio);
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

QImage draw_shuffleAlbumsIconImage(const QColor &color, qreal devicePixelRatio)
{
    const int side = 21;
    QImage image = clearSquareImage(side, devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The album behind: an outline up and to the right.
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8.5, 2.5, 10, 10), 1.5, 1.5);
    // The album in front, filled, with a clear margin where it overlaps the one behind.
    const QRectF front(3, 7, 11, 11);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(front.adjusted(-1.5, -1.5, 1.5, 1.5), 2.5, 2.5);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(color);
    p.drawRoundedRect(front, 1.5, 1.5);
    // The record inside: its hole.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(front.center(), 1.6, 1.6);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // "Next": an arrowhead at the bottom right, pointing right.
    QPainterPath arrow;
    arrow.moveTo(16, 14);
    arrow.lineTo(20.5, 17);
    arrow.lineTo(16, 20);
    arrow.closeSubpath();
    p.fillPath(arrow, color);
    return image;
}
