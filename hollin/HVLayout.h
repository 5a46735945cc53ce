#pragma once

#include <QRectF>
#include <QSizeF>

#include <functional>

// Row fitting, centring, interval snapping and the delayed main-thread call shared by the
// toolkit and the application. All rounding goes through platform::R.

// The main screen's whole frame (panels included); the zero rectangle without a screen.
[[nodiscard]] QRectF HVUIScreen();
[[nodiscard]] double HVUIScreenHeight();

[[nodiscard]] double HVUIGetEvenNumberRowsForScreenFromUIStandardHeight(double standardHeight);
[[nodiscard]] double HVUIGetEvenNumberRowsForScreenFromUIStandardHeightWithView(
    double standardHeight, double viewHeight);
// The row height near standardHeight that fills viewHeight with a whole number of rows.
// A view shorter than half a row would give no rows at all; it then counts as one row.
[[nodiscard]] double HVUIGetEvenRowHeightForUIStandardHeightWithView(double standardHeight,
                                                                     double viewHeight);
[[nodiscard]] double HVRowHeightRoundToIntegralForScreenHeight(double standardHeight,
                                                               double screenHeight);

// Offsets from the outer extent's start (the rectangle's origin is not added).
[[nodiscard]] double HVGetMidXRectAndSize(const QRectF &rect, const QSizeF &size);
[[nodiscard]] double HVGetMidYRectAndSize(const QRectF &rect, const QSizeF &size);
[[nodiscard]] double HVGetMidFloats(double outer, double inner);

// Snaps to a multiple of interval, halves going up; negative values go toward zero.
[[nodiscard]] double HVRoundToNearestInterval(double value, double interval);

// (width + height of the intersection) / (width + height of rect): sides, not areas.
// 0 for rectangles that do not meet, and for an empty rect.
[[nodiscard]] double CGRectGetIntersectionPercent(const QRectF &rect, const QRectF &other);

// Runs callback once on the main thread, delay seconds from now. Nothing cancels it.
void blockAfterDelay(std::function<void()> callback, double delay);

// The delay as the whole nanoseconds it is scheduled with (truncated toward zero).
[[nodiscard]] qint64 HVDelayNanoseconds(double delay);
