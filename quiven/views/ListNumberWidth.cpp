/*
 * Measures each label "1." through "n.", keeps the widest in single precision, and passes 1.14
 * times that to platform::R. The font overload only supplies QFontMetricsF as the measure.
 */
#include "ListNumberWidth.h"

#include <platform/Geometry.h>

#include <QFontMetricsF>

#include <algorithm>

double maxWidthForListWithMaxOf(unsigned long n,
                                const std::function<double(const QString &)> &width)
{
    float widest = 0;
    // Every label is measured; with n of 0 the loop is skipped and 0 is passed on.
    for (unsigned long i = 1; i <= n; ++i)
        widest = std::max(widest, static_cast<float>(width(QString::number(i) + QLatin1Char('.'))));
    return platform::R(static_cast<double>(1.14f * widest));
}

double maxWidthForListWithMaxOf(const QFont &font, unsigned long n)
{
    const QFontMetricsF metrics(font);
    return maxWidthForListWithMaxOf(
        n, [&metrics](const QString &label) { return metrics.horizontalAdvance(label); });
}
