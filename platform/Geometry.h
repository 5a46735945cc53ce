#pragma once

#include <QFlags>
#include <QRectF>
#include <QSizeF>

namespace platform {

// The layout rounding used everywhere: the value is narrowed to single precision (nearest,
// ties to even), then rounded to a whole number with halves away from zero, then widened.
[[nodiscard]] double R(double x);

// Frames are worked out with y growing upwards from the parent's bottom-left corner;
// Qt's y grows downwards. Converts either way (the conversion is its own inverse).
[[nodiscard]] QRectF flipRectY(const QRectF &rect, double parentHeight);

// How a child's frame follows its parent's resize. Margins and sizes are in Qt's
// (y-down) sense: the top margin is the distance from the parent's top edge.
enum class Autoresize : unsigned {
    None = 0,
    FlexibleLeftMargin = 1u << 0,
    FlexibleWidth = 1u << 1,
    FlexibleRightMargin = 1u << 2,
    FlexibleTopMargin = 1u << 3,
    FlexibleHeight = 1u << 4,
    FlexibleBottomMargin = 1u << 5,
};
Q_DECLARE_FLAGS(AutoresizeMask, Autoresize)
Q_DECLARE_OPERATORS_FOR_FLAGS(AutoresizeMask)

// The new frame of a child when its parent goes from oldParent to newParent. On each axis
// the change is shared among the flexible parts in proportion to their current sizes
// (evenly when they are all zero); with no flexible part the frame keeps its place from
// the left/top edge.
[[nodiscard]] QRectF autoresizedFrame(const QRectF &frame, const QSizeF &oldParent,
                                      const QSizeF &newParent, AutoresizeMask mask);

} // namespace platform
