#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Short ("5m", "2 wks") and long ("5 minutes ago") texts for the time from date to now,
// in fixed bands of whole seconds; a date in the future reads as its description. Every
// text goes through the application's translations first.
[[nodiscard]] QString humanIntervalSinceNow(const QDateTime &date,
                                            const QDateTime &now = QDateTime::currentDateTime());
[[nodiscard]] QString humanIntervalAgoSinceNow(const QDateTime &date,
                                               const QDateTime &now = QDateTime::currentDateTime());

// The day in the locale's medium form ("Jan 5, 2024"), or the word for today, yesterday or
// tomorrow.
[[nodiscard]] QString humanDay(const QDate &date, const QDate &today = QDate::currentDate(),
                               const QLocale &locale = QLocale());

// Seconds from date to now, positive for past dates.
[[nodiscard]] double timeIntervalAgo(const QDateTime &date,
                                     const QDateTime &now = QDateTime::currentDateTime());
