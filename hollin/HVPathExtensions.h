#pragma once

// Path operations of the toolkit, on QPainterPath. Coordinates are taken as numbers: "minimum
// y" is the smaller y value, which on a Qt widget (y grows downwards) is the visual top.
// Paths made here use the non-zero winding rule unless they are told otherwise.

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Corner bits for the corner-rounding path.
enum HVRectCorner : int {
    HVRectCornerMinXMinY = 1,
    HVRectCornerMaxXMinY = 2,
    HVRectCornerMinXMaxY = 4,
    HVRectCornerMaxXMaxY = 8,
    HVRectCornerAll = 15,
};

// A rectangle with every corner rounded at that radius on both axes.
[[nodiscard]] QPainterPath bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius);

// A closed path round rect in which each selected corner is cut by one cubic curve from the
// point radii.width() before the corner along the horizontal edge to the point
// radii.height() past it along the vertical one (or the other way round, in the direction of
// travel); its control points are the corner itself and the end point. The path starts at
// minimum y and runs through the corners max-x/min-y, max-x/max-y, min-x/max-y, min-x/min-y.
[[nodiscard]] QPainterPath bezierPathWithRoundedRect(const QRectF &rect, int byRoundingCorners,
                                                     const QSizeF &cornerRadii);

// A closed triangle filling rect. With bottomOrTop its base lies on the maximum-y edge and
// its apex at minimum y; otherwise the base is on the minimum-y edge and the apex at maximum
// y. The apex x is R(mid-x).
[[nodiscard]] QPainterPath bezierPathWithTriangleInRect(const QRectF &rect, bool bottomOrTop);
[[nodiscard]] QPainterPath bezierPathWithTriangleInRect(const QRectF &rect);

// Arcs with angles in degrees measured from the positive x axis towards positive y (the
// point at angle a is centre + radius (cos a, sin a)); clockwise runs towards decreasing
// angles. The arc is joined to the path's current point by a line, or starts a new subpath
// on an empty path.
[[nodiscard]] QPainterPath bezierPathWithArcCenter(const QPointF &center, double radius,
                                                   double startAngle, double endAngle,
                                                   bool clockwise);
void addArcWithCenter(QPainterPath &path, const QPointF &center, double radius, double startAngle,
                      double endAngle, bool clockwise);

// A quadratic curve from the current point, appended as the equivalent cubic.
void addQuadCurveToPoint(QPainterPath &path, const QPointF &endPoint, const QPointF &controlPoint);

// The path with its last subpath closed when it is not closed yet (a path that already ends
// with a close is not closed twice).
[[nodiscard]] QPainterPath CGPath(const QPainterPath &path);

// Applies the affine transform [m11 m12 m21 m22 dx dy].
void applyTransform(QPainterPath &path, double m11, double m12, double m21, double m22, double dx,
                    double dy);

// Fill with the painter's brush / stroke with its pen, in that composition mode and at that
// opacity; the painter's state is restored afterwards.
void fillWithBlendMode(QPainter &painter, const QPainterPath &path, QPainter::CompositionMode mode,
                       double alpha);
void strokeWithBlendMode(QPainter &painter, const QPainterPath &path,
                         QPainter::CompositionMode mode, double alpha);

[[nodiscard]] bool usesEvenOddFillRule(const QPainterPath &path);
void setUsesEvenOddFillRule(QPainterPath &path, bool evenOdd);
