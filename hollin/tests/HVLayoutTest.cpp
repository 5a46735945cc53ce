/*
 * Tests the layout helpers: fitting an even number of rows into a height, centring offsets,
 * rounding to an interval, the side-based overlap share and delay conversion. It also tests
 * main-thread timers that run a block after a delay, and debouncing per receiver or per message
 * name.
 */
#include "hollin/HVLayout.h"
#include "hollin/HVDebounce.h"
#include "hollin/HollinVersion.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Keeps the event loop running for the given milliseconds so queued timers can fire.
void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(HVLayout, RowFitting)
{
    // 700 / 44 = 15.9, which rounds to 16 rows; 700 / 16 = 43.75, which rounds back to a row
    // height of 44.
    EXPECT_EQ(HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(44, 700), 16);
    EXPECT_EQ(HVUIGetEvenRowHeightForUIStandardHeightWithView(44, 700), 44); // R(43.75)
    EXPECT_EQ(HVRowHeightRoundToIntegralForScreenHeight(44, 700), 44);
    // A quotient of exactly n + 0.5 rounds away from zero.
    EXPECT_EQ(HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(10, 25), 3);
    // Just below 15.5 in double precision, exactly 15.5 in single precision: rounds up too.
    EXPECT_EQ(HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(1, 15.499999999), 16);
    // 100 / 3 rows = 33.33 -> 33
    EXPECT_EQ(HVUIGetEvenRowHeightForUIStandardHeightWithView(30, 100), 33);
    // A view under half a row still has a finite row height.
    EXPECT_EQ(HVUIGetEvenRowHeightForUIStandardHeightWithView(44, 10), 10);
    // The offscreen platform has a screen; the screen functions read it.
    EXPECT_GT(HVUIScreenHeight(), 0);
    // With no view height given, the screen height is used.
    EXPECT_EQ(HVUIGetEvenNumberRowsForScreenFromUIStandardHeight(44),
              HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(44, HVUIScreenHeight()));
}

TEST(HVLayout, Centring)
{
    // (100 - 31) / 2 = 34.5 rounds to 35. Swapping the arguments gives -34.5, which rounds to -35.
    EXPECT_EQ(HVGetMidFloats(100, 31), 35);
    EXPECT_EQ(HVGetMidFloats(31, 100), -35);
    // Offsets only: the rectangle's origin is not added.
    EXPECT_EQ(HVGetMidXRectAndSize(QRectF(500, 500, 100, 50), QSizeF(31, 10)), 35);
    EXPECT_EQ(HVGetMidYRectAndSize(QRectF(500, 500, 100, 50), QSizeF(31, 9)), 21); // R(20.5)
}

TEST(HVLayout, RoundToNearestInterval)
{
    struct Case {
        double value, interval, expected;
    };
    // Traces: 7 / 5 = 1.4 gives 5, 7.5 / 5 = 1.5 gives 10 and 12.5 / 5 = 2.5 gives 15, so halves
    // round up. An interval of 0 gives 0. 1e12 is held to 2147483645, the largest multiple of 5
    // within a 32-bit int.
    const Case cases[] = {
        { 7, 5, 5 },
        { 8, 5, 10 },
        { 7.5, 5, 10 },
        { 12.4, 5, 10 },
        { 12.5, 5, 15 },
        { -8, 5, -5 },
        { -2, 5, 0 },
        { 10, 5, 10 },
        { 5, 0.4, 0 },
        { 5, 0, 0 },
        { 1e12, 5, 2147483645 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.interval);
        EXPECT_EQ(HVRoundToNearestInterval(c.value, c.interval), c.expected);
    }
}

TEST(HVLayout, IntersectionPercentCountsSidesNotAreas)
{
    const QRectF r(0, 0, 100, 50);
    EXPECT_DOUBLE_EQ(CGRectGetIntersectionPercent(r, r), 1.0);
    EXPECT_DOUBLE_EQ(CGRectGetIntersectionPercent(r, QRectF(200, 0, 10, 10)), 0.0);
    // Overlap 50 x 50 of a 100 x 50 rectangle: (50 + 50) / 150, not an area ratio of 0.5.
    EXPECT_DOUBLE_EQ(CGRectGetIntersectionPercent(r, QRectF(50, 0, 100, 100)), 100.0 / 150.0);
    // A null rectangle overlaps nothing, so the share is 0.
    EXPECT_DOUBLE_EQ(CGRectGetIntersectionPercent(QRectF(), r), 0.0);
}

TEST(HVLayout, DelayConversionTruncatesNanoseconds)
{
    // 0.24 s is 240000000 ns. 1e-10 s is 0.1 ns, which truncates to 0, and negative delays keep
    // their sign.
    EXPECT_EQ(HVDelayNanoseconds(0.24), 240000000);
    EXPECT_EQ(HVDelayNanoseconds(1e-10), 0);
    EXPECT_EQ(HVDelayNanoseconds(-1.5), -1500000000);
}

TEST(HVLayout, BlockAfterDelayRunsOnceOnMainAfterTheDelay)
{
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    qint64 at = -1;
    blockAfterDelay(
        [&] {
            ++runs;
            at = clock.elapsed();
        },
        0.05);
    // At 20 ms the 50 ms delay has not passed. By about 170 ms it has, and the block has run
    // exactly once.
    spinFor(20);
    EXPECT_EQ(runs, 0);
    spinFor(150);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(at, 50);
}

TEST(HVDebounce, OnlyTheLastBlockRunsAfterTheLastCallsDelay)
{
    int receiver = 0;
    QElapsedTimer clock;
    clock.start();
    QStringList ran;
    qint64 at = -1, second = -1;
    timeoutToBlock(
        &receiver, [&] { ran << QStringLiteral("first"); }, 0.5);
    spinFor(100);
    second = clock.elapsed();
    // This second call, about 100 ms later, replaces the first block and starts the 0.5 s wait
    // again from now.
    timeoutToBlock(
        &receiver,
        [&] {
            ran << QStringLiteral("second");
            at = clock.elapsed();
        },
        0.5);
    spinFor(300);
    EXPECT_TRUE(ran.isEmpty()); // the first call's time has passed; it was pushed back
    spinFor(400);
    EXPECT_EQ(ran, QStringList { QStringLiteral("second") });
    // About 800 ms in, only the second block has run, and at least 500 ms after its own call.
    EXPECT_GE(at - second, 500);
    // blockTimeout runs the kept block on demand.
    blockTimeout(&receiver);
    EXPECT_EQ(ran.size(), 2);
    clearBlockTimeout(&receiver);
    blockTimeout(&receiver);
    EXPECT_EQ(ran.size(), 2);
}

TEST(HVDebounce, SelectorDebounceIsPerMessage)
{
    int receiver = 0;
    QStringList ran;
    // The two calls for "a" share one pending slot, so a2 replaces a1. "b" has its own slot and
    // runs too.
    timeoutToSelector(&receiver, QStringLiteral("a"), 0.03, [&] { ran << QStringLiteral("a1"); });
    timeoutToSelector(&receiver, QStringLiteral("a"), 0.03, [&] { ran << QStringLiteral("a2"); });
    timeoutToSelector(&receiver, QStringLiteral("b"), 0.03, [&] { ran << QStringLiteral("b"); });
    spinFor(120);
    // Sorted because the two timers may fire in either order.
    ran.sort();
    EXPECT_EQ(ran, (QStringList { QStringLiteral("a2"), QStringLiteral("b") }));
}

TEST(Hollin, VersionSymbols)
{
    EXPECT_EQ(HollinVersionNumber, 1.0);
    EXPECT_STREQ(reinterpret_cast<const char *>(HollinVersionString),
                 "@(#)PROGRAM:Hollin  PROJECT:Hollin-1\n");
}
