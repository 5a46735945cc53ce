/*
 * Tests the QPainterPath helpers: rounded rects with a chosen set of corners, triangles, quadratic
 * curves turned into cubics, arcs, closing open paths, the fill rule, six-number affine
 * transforms, and fills and strokes in a blend mode. Most tests compare the exact element list,
 * where one cubic is a CurveTo element followed by two CurveToData elements; the others check
 * containment, bounds or pixels.
 */
#include "hollin/HVPathExtensions.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One path element's type and point, copied out so lists can be compared field by field.
struct El {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<El> elementsOf(const QPainterPath &path)
{
    std::vector<El> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({ e.type, e.x, e.y });
    }
    return out;
}

void expectElements(const QPainterPath &path, const std::vector<El> &expected)
{
    const auto actual = elementsOf(path);
    // The size is asserted first so the loop never indexes past the shorter list. SCOPED_TRACE
    // reports which element differs.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_DOUBLE_EQ(actual[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(actual[i].y, expected[i].y);
    }
}

constexpr auto Move = QPainterPath::MoveToElement;
constexpr auto Line = QPainterPath::LineToElement;
constexpr auto Curve = QPainterPath::CurveToElement;
constexpr auto Data = QPainterPath::CurveToDataElement;

// Radii (3, 4): the top edge stops 3 short of the corner at x 40, and the cubic uses the corner
// (43, 0) as control 1 and its end (43, 4) as both control 2 and end point. The min-x corners are
// not rounded, so the path starts at (0, 0).
TEST(PathTest, RoundingTheTwoMaxXCornersCutsThemWithOneCubicEach)
{
    const QPainterPath path = bezierPathWithRoundedRect(
        QRectF(0, 0, 43, 20), HVRectCornerMaxXMinY | HVRectCornerMaxXMaxY, QSizeF(3, 4));
    expectElements(path,
                   {
                       { Move, 0, 0 },
                       { Line, 40, 0 },
                       { Curve, 43, 0 }, // control 1: the corner
                       { Data, 43, 4 }, // control 2: the end point
                       { Data, 43, 4 },
                       { Line, 43, 16 },
                       { Curve, 43, 20 },
                       { Data, 40, 20 },
                       { Data, 40, 20 },
                       { Line, 0, 20 },
                       { Line, 0, 0 }, // the close back to the start
                   });
}

// With every corner rounded, the path starts on the top edge one radius in, at (10 + 5, 10).
// Points near the corners fall outside, while the centre and a point just inside the top edge fall
// inside.
TEST(PathTest, RoundingAllCornersStartsAfterTheFirstCorner)
{
    const QPainterPath path
        = bezierPathWithRoundedRect(QRectF(10, 10, 20, 20), HVRectCornerAll, QSizeF(5, 5));
    const auto e = elementsOf(path);
    ASSERT_FALSE(e.empty());
    EXPECT_DOUBLE_EQ(e.front().x, 15);
    EXPECT_DOUBLE_EQ(e.front().y, 10);
    EXPECT_FALSE(path.contains(QPointF(10.3, 10.3)));
    EXPECT_FALSE(path.contains(QPointF(29.7, 29.7)));
    EXPECT_TRUE(path.contains(QPointF(20, 20)));
    EXPECT_TRUE(path.contains(QPointF(20, 10.5)));
}

// Rounding shrinks no edge, so the bounds stay the full 30 x 30 rect while points 0.5 from each
// corner fall outside.
TEST(PathTest, PlainRoundedRectRoundsEveryCorner)
{
    const QPainterPath path = bezierPathWithRoundedRect(QRectF(0, 0, 30, 30), 6.0);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 30, 30));
    for (QPointF corner :
         { QPointF(0.5, 0.5), QPointF(29.5, 0.5), QPointF(0.5, 29.5), QPointF(29.5, 29.5) })
        EXPECT_FALSE(path.contains(corner));
    EXPECT_TRUE(path.contains(QPointF(15, 0.5)));
}

TEST(PathTest, TriangleApexSitsAtTheRoundedMidX)
{
    // mid-x 2.5 rounds away from zero to 3.
    expectElements(bezierPathWithTriangleInRect(QRectF(0, 0, 5, 8)),
                   { { Move, 0, 8 }, { Line, 5, 8 }, { Line, 3, 0 }, { Line, 0, 8 } });
    // Passing false flips the triangle: the base runs along y 0 and the apex sits at y 8.
    expectElements(bezierPathWithTriangleInRect(QRectF(0, 0, 5, 8), false),
                   { { Move, 0, 0 }, { Line, 5, 0 }, { Line, 3, 8 }, { Line, 0, 0 } });
}

// Each cubic control lies two thirds of the way from an end point to the quad control (3, 3). From
// (0, 0) that gives (2, 2), and from (6, 0) it gives (4, 2).
TEST(PathTest, QuadCurveBecomesTheEquivalentCubic)
{
    QPainterPath path;
    path.moveTo(0, 0);
    addQuadCurveToPoint(path, QPointF(6, 0), QPointF(3, 3));
    expectElements(path, { { Move, 0, 0 }, { Curve, 2, 2 }, { Data, 4, 2 }, { Data, 6, 0 } });
}

// Both arcs start at angle 0 (10, 0) and end at 90 (0, 10). Counter-clockwise passes 45 degrees at
// (d, d); clockwise goes the long way and passes -135 degrees at (-d, -d). The 0.05 tolerance
// allows for the Bezier approximation.
TEST(PathTest, ArcsRunTowardsIncreasingAnglesUnlessClockwise)
{
    const QPointF centre(0, 0);
    const QPainterPath ccw = bezierPathWithArcCenter(centre, 10, 0, 90, false);
    const QPainterPath cw = bezierPathWithArcCenter(centre, 10, 0, 90, true);
    for (const QPainterPath *p : { &ccw, &cw }) {
        EXPECT_NEAR(p->pointAtPercent(0).x(), 10, 1e-6);
        EXPECT_NEAR(p->pointAtPercent(0).y(), 0, 1e-6);
        EXPECT_NEAR(p->currentPosition().x(), 0, 1e-6);
        EXPECT_NEAR(p->currentPosition().y(), 10, 1e-6);
    }
    // A quarter turn one way, three quarters the other.
    const double d = 10 / std::sqrt(2.0);
    EXPECT_NEAR(ccw.pointAtPercent(0.5).x(), d, 0.05);
    EXPECT_NEAR(ccw.pointAtPercent(0.5).y(), d, 0.05);
    EXPECT_NEAR(cw.pointAtPercent(0.5).x(), -d, 0.05);
    EXPECT_NEAR(cw.pointAtPercent(0.5).y(), -d, 0.05);

    QPainterPath joined;
    joined.moveTo(-20, 0);
    // The path already has a current point at (-20, 0), so a line to the arc's start (-10, 0)
    // comes first. The arc ends at 360 degrees, (10, 0).
    addArcWithCenter(joined, centre, 10, 180, 360, false);
    EXPECT_EQ(joined.elementAt(1).type, Line); // joined to the arc's start by a line
    EXPECT_NEAR(joined.elementAt(1).x, -10, 1e-6);
    EXPECT_NEAR(joined.currentPosition().x(), 10, 1e-6);
}

// An open path gets one line back to its start. A path that is already closed keeps its element
// count, and an empty path stays empty.
TEST(PathTest, CGPathClosesAnOpenPathOnce)
{
    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(10, 0);
    open.lineTo(10, 10);
    const QPainterPath closed = CGPath(open);
    expectElements(closed, { { Move, 0, 0 }, { Line, 10, 0 }, { Line, 10, 10 }, { Line, 0, 0 } });

    EXPECT_EQ(CGPath(closed).elementCount(), closed.elementCount());
    EXPECT_EQ(CGPath(QPainterPath()).elementCount(), 0);
}

// The inner square lies inside the outer rect. It is filled under the path's default rule, and
// becomes a hole once even-odd is set.
TEST(PathTest, FillRuleDecidesWhetherAnInnerSquareIsAHole)
{
    QPainterPath path = bezierPathWithRoundedRect(QRectF(0, 0, 30, 30), 0.0);
    path.addRect(10, 10, 10, 10);
    EXPECT_FALSE(usesEvenOddFillRule(path));
    EXPECT_TRUE(path.contains(QPointF(15, 15)));
    setUsesEvenOddFillRule(path, true);
    EXPECT_TRUE(usesEvenOddFillRule(path));
    EXPECT_FALSE(path.contains(QPointF(15, 15)));
}

TEST(PathTest, ApplyTransformTakesSixNumbers)
{
    QPainterPath path = bezierPathWithRoundedRect(QRectF(1, 1, 2, 2), 0.0);
    // The six numbers map (x, y) to (2x + 10, 3y + 20). The rect at (1, 1) sized 2 x 2 becomes
    // (12, 23) sized 4 x 6.
    applyTransform(path, 2, 0, 0, 3, 10, 20);
    EXPECT_EQ(path.boundingRect(), QRectF(12, 23, 4, 6));
}

// Both helpers must put back the painter's composition mode and opacity. Clear empties the left
// two columns to alpha 0. The 1-point stroke at x 2.5 covers column 2 at 0.5 opacity, so black
// over white gives red near 128 at full alpha.
TEST(PathTest, BlendModeFillRestoresThePainter)
{
    QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setBrush(Qt::black);
    fillWithBlendMode(p, bezierPathWithRoundedRect(QRectF(0, 0, 2, 4), 0.0),
                      QPainter::CompositionMode_Clear, 1.0);
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    EXPECT_DOUBLE_EQ(p.opacity(), 1.0);
    p.setPen(QPen(Qt::black, 1));
    strokeWithBlendMode(p, bezierPathWithRoundedRect(QRectF(2.5, 0.5, 1, 3), 0.0),
                        QPainter::CompositionMode_SourceOver, 0.5);
    EXPECT_DOUBLE_EQ(p.opacity(), 1.0);
    p.end();
    EXPECT_EQ(canvas.pixelColor(0, 1).alpha(), 0); // cleared
    EXPECT_EQ(canvas.pixelColor(2, 1).alpha(), 255);
    EXPECT_NEAR(canvas.pixelColor(2, 1).red(), 128, 2); // half-strength black stroke
}

} // namespace
