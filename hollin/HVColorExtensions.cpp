/*
 * Colour helpers: a grey text colour from a background's largest RGB component, and the fixed grey
 * of a selected source-list row.
 */
#include "HVColorExtensions.h"

#include "platform/Geometry.h"

#include <algorithm>

QColor whiteOrBlackOnBackgroundColor(const QColor &background)
{
    // Converted first so colours given in another spec still yield RGB components.
    const QColor rgb = background.toRgb();
    const double brightness = std::max({ rgb.redF(), rgb.greenF(), rgb.blueF() });
    const double level = 1.0 - platform::R(brightness);
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level),
                            static_cast<float>(level), 1.0f);
}

QColor graySourceListSelectColor()
{
    return QColor::fromRgbF(0.86f, 0.86f, 0.86f, 1.0f);
}
