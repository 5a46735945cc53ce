#pragma once

#include <QFont>
#include <QString>

#include <functional>

// The width a numbered list needs for its numbers ("1." to "n."): the widest of them, plus
// 14 per cent for air, rounded. 0 for an empty list. Worked in single precision, as the
// track list's column arithmetic is.
[[nodiscard]] double maxWidthForListWithMaxOf(const QFont &font, unsigned long n);
// The same with a measuring function of the caller's, giving a label's width.
[[nodiscard]] double maxWidthForListWithMaxOf(unsigned long n,
                                              const std::function<double(const QString &)> &width);
