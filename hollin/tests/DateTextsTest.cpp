/*
 * Checks the short and long relative-time texts against a fixed noon UTC now, edge by edge of each
 * band. It also checks part-second truncation, the fallback for future dates, the signed
 * seconds-ago value and the day words near today.
 */
#include "hollin/HVDateExtensions.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

struct Band {
    qint64 seconds; // from now to the date: negative in the past
    const char *shortText;
    const char *longText;
};

TEST(IntervalTextTest, EachBandAtItsEdges)
{
    // The edges as this table sets them: hours start past 2700 s (45 min), days at 82800 s (23 h),
    // weeks at 604800 s (7 days), months at 5443200 s (63 days) and years at 49248000 s (570
    // days). -1209600 s, 14 days, still reads as 2 wks.
    const Band bands[] = {
        { 0, "now", "just now" },
        { -59, "now", "just now" },
        { -60, "1m", "a minute ago" },
        { -90, "1m", "a minute ago" },
        { -119, "1m", "a minute ago" },
        { -120, "2m", "2 minutes ago" },
        { -2700, "45m", "45 minutes ago" },
        { -2701, "1h", "an hour ago" },
        { -5400, "1h", "an hour ago" },
        { -5401, "2h", "2 hours ago" },
        { -10799, "2h", "2 hours ago" },
        { -10800, "3h", "3 hours ago" },
        { -82799, "22h", "22 hours ago" },
        { -82800, "1d", "a day ago" },
        { -129599, "1d", "a day ago" },
        { -129600, "2d", "2 days ago" },
        { -259199, "2d", "2 days ago" },
        { -259200, "3d", "3 days ago" },
        { -604799, "6d", "6 days ago" },
        { -604800, "1 wk", "a week ago" },
        { -950399, "1 wk", "a week ago" },
        { -950400, "2 wks", "2 weeks ago" },
        { -1209599, "2 wks", "2 weeks ago" },
        { -1209600, "2 wks", "2 weeks ago" },
        { -5443199, "8 wks", "8 weeks ago" },
        { -5443200, "2 mos", "2 months ago" },
        { -100 * 86400, "3 mos", "3 months ago" },
        { -49247999, "18 mos", "18 months ago" },
        { -49248000, "1 yr", "a year ago" },
        { -63071999, "1 yr", "a year ago" },
        { -63072000, "2 yrs", "2 years ago" },
        { -10 * 31536000LL, "10 yrs", "10 years ago" },
    };
    for (const auto &band : bands) {
        // Reports which offset failed, since every row runs inside this one test.
        SCOPED_TRACE(band.seconds);
        const QDateTime date = kNow.addSecs(band.seconds);
        EXPECT_EQ(humanIntervalSinceNow(date, kNow), QString::fromUtf8(band.shortText));
        EXPECT_EQ(humanIntervalAgoSinceNow(date, kNow), QString::fromUtf8(band.longText));
    }
}

TEST(IntervalTextTest, PartSecondsTruncateAndFutureDatesDescribeThemselves)
{
    // 59.9 s ago is t = -59: still "now"; 0.9 s ahead is t = 0.
    EXPECT_EQ(humanIntervalSinceNow(kNow.addMSecs(-59900), kNow), "now");
    EXPECT_EQ(humanIntervalSinceNow(kNow.addMSecs(900), kNow), "now");
    const QDateTime future = kNow.addSecs(1);
    // A date one second ahead gets neither relative text; both forms fall back to a full timestamp
    // with its zone offset.
    EXPECT_EQ(humanIntervalSinceNow(future, kNow), "2024-06-01 12:00:01 +0000");
    EXPECT_EQ(humanIntervalAgoSinceNow(future, kNow), "2024-06-01 12:00:01 +0000");
}

TEST(IntervalTextTest, SecondsAgo)
{
    EXPECT_DOUBLE_EQ(timeIntervalAgo(kNow.addSecs(-90), kNow), 90.0);
    // A date 1.5 s in the future gives a negative interval, not zero.
    EXPECT_DOUBLE_EQ(timeIntervalAgo(kNow.addMSecs(1500), kNow), -1.5);
}

TEST(HumanDayTest, RelativeWordsNearTodayAndTheMediumFormElsewhere)
{
    const QDate today(2024, 6, 1);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(humanDay(today, today, us), "Today");
    EXPECT_EQ(humanDay(today.addDays(-1), today, us), "Yesterday");
    EXPECT_EQ(humanDay(today.addDays(1), today, us), "Tomorrow");
    EXPECT_EQ(humanDay(QDate(2024, 1, 5), today, us), "Jan 5, 2024");
    // Other locales are only checked loosely: the year must appear, and the German weekday name
    // for that day must not, so the medium form carries no weekday.
    const QString german = humanDay(QDate(2024, 1, 5), today, QLocale(QLocale::German));
    EXPECT_TRUE(german.contains("2024")) << german.toStdString();
    EXPECT_FALSE(german.contains("Freitag")) << german.toStdString();
}

} // namespace
