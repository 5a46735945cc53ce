/*
 * Tests the geometry helpers and the font-name mapping, each by checking concrete inputs against
 * exact expected outputs. The rounding cases pin down the order of steps: narrow to float first,
 * then round halves away from zero. The resizing cases use one frame inside a parent that grows by
 * 100 by 50, so each mask's share of that growth can be read straight from the expected rectangle.
 */
#include "platform/FontMap.h"
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Autoresize;
using platform::R;

TEST(Geometry, RoundsHalvesAwayFromZeroAfterNarrowingToFloat)
{
    struct Case
    {
        double in, out;
    };
    // 1e9 + 0.5 becomes exactly 1e9 once narrowed to float, because float spacing near 1e9 is 64,
    // so it rounds to 1e9 and not to 1e9 + 1. The -0.4 case expects -0, which compares equal to 0.
    const Case cases[] = {
        {2.5, 3},   {-2.5, -3}, {2.4999, 2}, {34.5, 35}, {-34.5, -35}, {43.75, 44},
        {0.0, 0},   {-0.4, -0}, {1e9 + 0.5, 1e9},
        // Just below n + 0.5 in double, exactly n + 0.5 once narrowed to float: rounds up.
        {15.499999999, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(R(c.in), c.out);
    }
}

TEST(Geometry, FlipIsItsOwnInverse)
{
    const QRectF upward(10, 20, 30, 40);
    const QRectF downward = platform::flipRectY(upward, 100);
    EXPECT_EQ(downward, QRectF(10, 40, 30, 40));
    EXPECT_EQ(platform::flipRectY(downward, 100), upward);
}

TEST(Geometry, AutoresizeSharesTheChangeAmongFlexibleParts)
{
    const QSizeF oldParent(200, 100), newParent(300, 150);
    const QRectF frame(20, 10, 100, 50);
    struct Case
    {
        platform::AutoresizeMask mask;
        QRectF expected;
    };
    // The parent grows by 100 in width and 50 in height. Flexible width and height give 100 + 100
    // and 50 + 50. Flexible left and top margins move the origin to 20 + 100 and 10 + 50. Flexible
    // right and bottom margins leave the frame where it was.
    const Case cases[] = {
        {Autoresize::None, QRectF(20, 10, 100, 50)},
        {Autoresize::FlexibleWidth | Autoresize::FlexibleHeight, QRectF(20, 10, 200, 100)},
        {Autoresize::FlexibleLeftMargin | Autoresize::FlexibleTopMargin, QRectF(120, 60, 100, 50)},
        {Autoresize::FlexibleRightMargin | Autoresize::FlexibleBottomMargin,
         QRectF(20, 10, 100, 50)},
        // Left margin 20, right margin 80 share 100 points as 20:80.
        {Autoresize::FlexibleLeftMargin | Autoresize::FlexibleRightMargin,
         QRectF(40, 10, 100, 50)},
    };
    // SCOPED_TRACE prints the mask's bits with any failure, so a failing case can be told apart
    // from the others.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask.toInt());
        EXPECT_EQ(platform::autoresizedFrame(frame, oldParent, newParent, c.mask), c.expected);
    }
    // Shrinking never yields a negative size.
    EXPECT_EQ(platform::autoresizedFrame(frame, oldParent, QSizeF(50, 100), Autoresize::FlexibleWidth)
                  .width(),
              0);
}

TEST(FontMap, DesignNamesMapToInterFaces)
{
    // The lookup is case-sensitive: the same name in lower case is not found, and an unknown name
    // comes back with valid false rather than a fallback face.
    EXPECT_EQ(platform::mapFontName(QStringLiteral("HelveticaNeue")).family, QStringLiteral("Inter"));
    EXPECT_EQ(platform::mapFontName(QStringLiteral("HelveticaNeue")).weight, 400);
    EXPECT_EQ(platform::mapFontName(QStringLiteral("HelveticaNeue-Light")).weight, 300);
    EXPECT_EQ(platform::mapFontName(QStringLiteral("HelveticaNeue-UltraLight")).weight, 200);
    EXPECT_EQ(platform::mapFontName(QStringLiteral("HelveticaNeue-Bold")).weight, 700);
    EXPECT_TRUE(platform::mapFontName(QStringLiteral("System")).systemFont);
    EXPECT_FALSE(platform::mapFontName(QStringLiteral("NoSuchFont")).valid);
    EXPECT_FALSE(platform::mapFontName(QStringLiteral("helveticaneue")).valid);
}
