#include "HVPathExtensions.h"

#include "platform/Geometry.h"

#include <QTransform>

#include <cmath>

namespace {

QPainterPath newPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

QPainterPath bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius)
{
    QPainterPath path = newPath();
    if (cornerRadius > 0)
        path.addRoundedRect(rect, cornerRadius, cornerRadius, Qt::AbsoluteSize);
    else
        path.addRect(rect);
    return path;
}

QPainterPath bezierPathWithRoundedRect(const QRectF &rect, int byRoundingCorners,
                                       const QSizeF &cornerRadii)
{
    const double minX = rect.left();
    const double maxX = rect.right();
    const double minY = rect.top();
    const double maxY = rect.bottom();
    const double rx = cornerRadii.width();
    const double ry = cornerRadii.height();
    auto has = [byRoundingCorners](int bit) { return (byRoundingCorners & bit) != 0; };

    QPainterPath path = newPath();
    path.moveTo(has(HVRectCornerMinXMinY) ? minX + rx : minX, minY);

    // Each cut runs from the point on the incoming edge to the point on the outgoing one.
    auto corner = [&](int bit, QPointF c, QPointF before, QPointF after) {
        if (!has(bit)) {
            path.lineTo(c);
            return;
        }
        path.lineTo(before);
        path.cubicTo(c, after, after);
    };
    corner(HVRectCornerMaxXMinY, { maxX, minY }, { maxX - rx, minY }, { maxX, minY + ry });
    corner(HVRectCornerMaxXMaxY, { maxX, maxY }, { maxX, maxY - ry }, { maxX - rx, maxY });
    corner(HVRectCornerMinXMaxY, { minX, maxY }, { minX + rx, maxY }, { minX, maxY - ry });
    corner(HVRectCornerMinXMinY, { minX, minY }, { minX, minY + ry }, { minX + rx, minY });
    path.closeSubpath();
    return path;
}

QPainterPath bezierPathWithTriangleInRect(const QRectF &rect, bool bottomOrTop)
{
    const double apexX = platform::R(rect.center().x());
    const double baseY = bottomOrTop ? rect.bottom() : rect.top();
    const double apexY = bottomOrTop ? rect.top() : rect.bottom();
    QPainterPath path = newPath();
    path.moveTo(rect.left(), baseY);
    path.lineTo(rect.right(), baseY);
    path.lineTo(apexX, apexY);
    path.closeSubpath();
    return path;
}

QPainterPath bezierPathWithTriangleInRect(const QRectF &rect)
{
    return bezierPathWithTriangleInRect(rect, true);
}

void addArcWithCenter(QPainterPath &path, const QPointF &center, double radius, double startAngle,
                      double endAngle, bool clockwise)
{
    double sweep = endAngle - startAngle;
    if (clockwise) {
        if (sweep > 0)
            sweep = std::fmod(sweep, 360.0) - 360.0;
    } else if (sweep < 0) {
        sweep = std::fmod(sweep, 360.0) + 360.0;
    }
    // QPainterPath measures its angles with y pointing up on screen (sin is subtracted); we
    // measure them with y as a number, so both the start and the sweep change sign.
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // A QPainterPath that has never been touched has no current point: the arc starts it.
    // Any other path (even a fresh one whose fill rule was set, which Qt gives a move to
    // the origin) is joined to the arc by a line, as arcTo does.
    if (path.elementCount() == 0)
        path.arcMoveTo(box, -startAngle);
    path.arcTo(box, -startAngle, -sweep);
}

QPainterPath bezierPathWithArcCenter(const QPointF &center, double radius, double startAngle,
                                     double endAngle, bool clockwise)
{
    QPainterPath path;
    addArcWithCenter(path, center, radius, startAngle, endAngle, clockwise);
    path.setFillRule(Qt::WindingFill);
    return path;
}

void addQuadCurveToPoint(QPainterPath &path, const QPointF &endPoint, const QPointF &controlPoint)
{
    const QPointF current = path.currentPosition();
    const QPointF c1 = current + (controlPoint - current) * (2.0 / 3.0);
    const QPointF c2 = endPoint + (controlPoint - endPoint) * (2.0 / 3.0);
    path.cubicTo(c1, c2, endPoint);
}

QPainterPath CGPath(const QPainterPath &path)
{
    QPainterPath closed = path;
    if (closed.elementCount() > 0)
        closed.closeSubpath();
    return closed;
}

void applyTransform(QPainterPath &path, double m11, double m12, double m21, double m22, double dx,
                    double dy)
{
    path = QTransform(m11, m12, m21, m22, dx, dy).map(path);
}

void fillWithBlendMode(QPainter &painter, const QPainterPath &path, QPainter::CompositionMode mode,
                       double alpha)
{
    painter.save();
    painter.setCompositionMode(mode);
    painter.setOpacity(alpha);
    painter.fillPath(path, painter.brush());
    painter.restore();
}

void strokeWithBlendMode(QPainter &painter, const QPainterPath &path,
                         QPainter::CompositionMode mode, double alpha)
{
    painter.save();
    painter.setCompositionMode(mode);
    painter.setOpacity(alpha);
    painter.strokePath(path, painter.pen());
    painter.restore();
}

bool usesEvenOddFillRule(const QPainterPath &path)
{
    return path.fillRule() == Qt::OddEvenFill;
}

void setUsesEvenOddFillRule(QPainterPath &path, bool evenOdd)
{
    path.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}
