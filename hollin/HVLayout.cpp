/*
 * Sizes rows to the primary screen or to a view, centres extents, snaps values to intervals,
 * compares rectangles by their sides and schedules delayed main-thread calls. Heights are turned
 * into whole row counts through R. Without a primary screen the height is 0, so any row count
 * derived from it is R(0 / standardHeight).
 */
#include "HVLayout.h"

#include "platform/Geometry.h"
#include "platform/MainThread.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

using platform::R;

QRectF HVUIScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF();
}

double HVUIScreenHeight()
{
    return HVUIScreen().height();
}

double HVUIGetEvenNumberRowsForScreenFromUIStandardHeight(double standardHeight)
{
    return R(HVUIScreenHeight() / standardHeight);
}

double HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(double standardHeight,
                                                                  double viewHeight)
{
    return R(viewHeight / standardHeight);
}

double HVUIGetEvenRowHeightForUIStandardHeightWithView(double standardHeight, double viewHeight)
{
    // Worked example: view 100 and standard 44 give R(2.27) = 2 rows of height 50. A view of 10
    // would round to 0 rows, and max() turns that into 1 row, which also avoids dividing by zero.
    const double rows = std::max(1.0, R(viewHeight / standardHeight));
    return R(viewHeight / rows);
}

double HVRowHeightRoundToIntegralForScreenHeight(double standardHeight, double screenHeight)
{
    return HVUIGetEvenRowHeightForUIStandardHeightWithView(standardHeight, screenHeight);
}

double HVGetMidXRectAndSize(const QRectF &rect, const QSizeF &size)
{
    return R(rect.width() * 0.5 - size.width() * 0.5);
}

double HVGetMidYRectAndSize(const QRectF &rect, const QSizeF &size)
{
    return R(rect.height() * 0.5 - size.height() * 0.5);
}

double HVGetMidFloats(double outer, double inner)
{
    return R(outer * 0.5 - inner * 0.5);
}

namespace {

// Single precision first, then the nearest whole number with halves away from zero,
// clamped into the 32-bit range the snapping works in.
qint32 toRoundedInt32(double value)
{
    const double r = R(value);
    // NaN is the only value not equal to itself; it maps to 0. Out-of-range values saturate at the
    // qint32 limits so the cast cannot overflow.
    if (!(r == r))
        return 0;
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

} // namespace

double HVRoundToNearestInterval(double value, double interval)
{
    const qint64 v = toRoundedInt32(value);
    const qint64 i = toRoundedInt32(interval);
    // A zero interval, including one that rounds to 0 such as 0.3, answers 0 instead of dividing
    // by zero.
    if (i == 0)
        return 0;
    const qint64 base = (v / i) * i;
    const qint64 remainder = v - base;
    // Worked example: value 17 and interval 5 give base 15 and remainder 2, and 2.5 > 2 answers
    // 15; value 18 leaves remainder 3 and answers 20. The test uses the unrounded interval.
    if (interval * 0.5 > double(remainder))
        return double(base);
    return double(base + i);
}

double CGRectGetIntersectionPercent(const QRectF &rect, const QRectF &other)
{
    // Normalising makes rectangles with negative widths or heights measure as positive.
    const QRectF a = rect.normalized();
    const double sides = a.width() + a.height();
    if (sides <= 0)
        return 0;
    const QRectF meet = a.intersected(other.normalized());
    if (meet.isEmpty())
        return 0;
    // Worked example: 0,0,10x10 against 5,0,10x10 meets in 5x10, giving (5+10)/(10+10) = 0.75.
    return (meet.width() + meet.height()) / sides;
}

qint64 HVDelayNanoseconds(double delay)
{
    const double ns = delay * 1000000000.0;
    if (!(ns == ns))
        return 0;
    // The limits sit just under 2^63 (≈9.22e18), so the cast below never overflows.
    if (ns >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (ns <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(ns); // truncates toward zero
}

void blockAfterDelay(std::function<void()> callback, double delay)
{
    if (!callback)
        return;
    // The delay goes through whole nanoseconds and back to seconds, so the scheduled delay is the
    // truncated value. An empty callback schedules nothing.
    platform::runOnMainThreadAfter(double(HVDelayNanoseconds(delay)) / 1e9, std::move(callback));
}
