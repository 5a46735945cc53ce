/*
 * Turns MPD's fixed-width UTC timestamp into Unix seconds. It checks the separators at fixed
 * offsets, reads each field with digits(), range-checks them, and adds a day count from
 * daysFromCivil to the time of day; any mismatch gives 0.
 */
#include "MpdTimestamp.h"

namespace cadra {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so a leap day falls at a year's end; 2024-01-31 is counted as month
    // 1 of year 2023.
    y -= m <= 2;
    // Floor division into 400-year eras, so negative years still round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    // Day within the March-based year, e.g. January 1 gives (153*10+2)/5 + 0 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace of 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

// No bounds check of its own; the caller's size check of 20 keeps every index in range. out is
// left unset on a non-digit.
bool digits(QByteArrayView text, qsizetype at, int count, unsigned *out)
{
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    *out = value;
    return true;
}

} // namespace

std::int64_t mpdTimestampSeconds(QByteArrayView text)
{
    // Exactly "YYYY-MM-DDTHH:MM:SSZ"; MPD writes no other form.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != 'Z')
        return 0;
    unsigned year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, &year) || !digits(text, 5, 2, &month) || !digits(text, 8, 2, &day)
        || !digits(text, 11, 2, &hour) || !digits(text, 14, 2, &minute)
        || !digits(text, 17, 2, &second))
        return 0;
    // Allows second 60 for a leap second. The day is not checked against its month, so "02-31"
    // passes and lands in March.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return 0;
    return daysFromCivil(year, month, day) * 86400 + std::int64_t(hour) * 3600
        + std::int64_t(minute) * 60 + second;
}

} // namespace cadra
