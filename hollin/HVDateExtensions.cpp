/*
 * Produces the user-facing texts for dates. intervalText sorts the whole-second gap between a date
 * and now into fixed bands, each with a short and a long translated text, and falls back to a
 * timestamp for future dates. humanDay names today, yesterday and tomorrow, and otherwise shapes
 * the locale's long date pattern into a shorter one. timeIntervalAgo gives the same gap as
 * fractional seconds.
 */
#include "HVDateExtensions.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdint>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("HVDateExtensions", text);
}

// The texts are printf-style with one "%u"; they are looked up as they stand so that the
// translation tables can use the same keys.
QString format(const char *text, std::int64_t n)
{
    // Only the "%u" placeholder is replaced after translation, so a translated text must keep it.
    return tr(text).replace(QLatin1String("%u"), QString::number(n));
}

QString description(const QDateTime &date)
{
    // Always UTC, whatever the date's own time zone.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

std::int64_t wholeSecondsUntil(const QDateTime &date, const QDateTime &now)
{
    // Whole seconds, truncated toward zero.
    return (date.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000;
}

struct Texts {
    const char *shortText;
    const char *longText;
};

QString intervalText(const QDateTime &date, const QDateTime &now, bool ago)
{
    const std::int64_t t = wholeSecondsUntil(date, now);
    auto pick = [ago](Texts texts) { return ago ? texts.longText : texts.shortText; };
    // Any date at least one whole second ahead shows its UTC timestamp, not a relative text.
    if (t >= 1)
        return description(date);
    if (t >= -59)
        return tr(pick({ "now", "just now" }));
    if (t >= -119)
        return tr(pick({ "1m", "a minute ago" }));
    // Counts are truncated, not rounded; for example t = -150 gives 150 / 60 = 2, so the texts are
    // "2m" or "2 minutes ago".
    if (t >= -2700)
        return format(pick({ "%um", "%u minutes ago" }), t / -60);
    if (t >= -5400)
        return tr(pick({ "1h", "an hour ago" }));
    if (t >= -10799)
        return tr(pick({ "2h", "2 hours ago" }));
    // For example t = -20000 gives 20000 / 3600 = 5, so the text is "5h".
    if (t >= -82799)
        return format(pick({ "%uh", "%u hours ago" }), t / -3600);
    if (t >= -129599)
        return tr(pick({ "1d", "a day ago" }));
    if (t >= -259199)
        return tr(pick({ "2d", "2 days ago" }));
    if (t >= -604799)
        return format(pick({ "%ud", "%u days ago" }), t / -86400);
    if (t >= -950399)
        return tr(pick({ "1 wk", "a week ago" }));
    if (t >= -1209599)
        return tr(pick({ "2 wks", "2 weeks ago" }));
    if (t >= -5443199)
        return format(pick({ "%u wks", "%u weeks ago" }), t / -604800);
    // Months are counted as 30 days, with 2592000 seconds each.
    if (t >= -49247999)
        return format(pick({ "%u mos", "%u months ago" }), t / -2592000);
    if (t >= -63071999)
        return tr(pick({ "1 yr", "a year ago" }));
    // Years are counted as 365 days, with 31536000 seconds each.
    return format(pick({ "%u yrs", "%u years ago" }), t / -31536000);
}

} // namespace

QString humanIntervalSinceNow(const QDateTime &date, const QDateTime &now)
{
    return intervalText(date, now, false);
}

QString humanIntervalAgoSinceNow(const QDateTime &date, const QDateTime &now)
{
    return intervalText(date, now, true);
}

QString humanDay(const QDate &date, const QDate &today, const QLocale &locale)
{
    // An invalid date gives an empty string, even when it equals an invalid today.
    if (!date.isValid())
        return {};
    if (date == today)
        return tr("Today");
    if (date == today.addDays(-1))
        return tr("Yesterday");
    if (date == today.addDays(1))
        return tr("Tomorrow");
    // Qt has a long and a short date form; the medium one is the long one without the
    // weekday and with the month abbreviated.
    QString medium = locale.dateFormat(QLocale::LongFormat);
    // The pattern removes "dddd" and the separator after it; for example "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy" and then "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    medium.remove(weekday);
    medium.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, medium.trimmed());
}

double timeIntervalAgo(const QDateTime &date, const QDateTime &now)
{
    // Positive for past dates, with millisecond precision.
    return (now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
}
