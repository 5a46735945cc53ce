#include "NowPlayingBadge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quiven {

QRectF nowPlayingBadgeRect(const QRectF &cover)
{
    // Big enough to see on the smallest records, never a blot on the largest.
    const double side
        = std::clamp(std::round(std::min(cover.width(), cover.height()) * 0.17), 18.0, 34.0);
    const double inset = std::round(side * 0.3);
    return QRectF(cover.left() + inset, cover.bottom() - inset - side, side, side);
}

void drawNowPlayingBadge(QPainter &painter, const QRectF &cover, bool paused)
{
    if (cover.width() < 24 || cover.height() < 24)
        return;
    const QRectF r = nowPlayingBadgeRect(cover);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Dark under white, so it reads on light and dark covers alike.
    painter.setPen(QPen(QColor(255, 255, 255, 210), std::max(1.0, r.width() / 18)));
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double s = r.width();
    if (paused) {
        const double barW = s * 0.14, barH = s * 0.4, gap = s * 0.1;
        const double top = r.center().y() - barH / 2;
        painter.drawRect(QRectF(r.center().x() - gap / 2 - barW, top, barW, barH));
        painter.drawRect(QRectF(r.center().x() + gap / 2, top, barW, barH));
    } else {
        // The triangle's weight sits a little right of the centre, as the eye expects.
        QPainterPath triangle;
        const QPointF c = r.center() + QPointF(s * 0.05, 0);
        triangle.moveTo(c + QPointF(-s * 0.16, -s * 0.22));
        triangle.lineTo(c + QPointF(s * 0.22, 0));
        triangle.lineTo(c + QPointF(-s * 0.16, s * 0.22));
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
    painter.restore();
}

} // namespace quiven
