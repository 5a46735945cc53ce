#include "TracksGeometry.h"

#include <platform/Geometry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quiven::tracks {

ColumnWidths columnWidthsFor(double viewWidth)
{
    ColumnWidths widths;
    widths.track = platform::R(0.382 * viewWidth);
    widths.artist = platform::R(0.382 * viewWidth * 0.5);
    widths.album = widths.artist;
    return widths;
}

QRectF coverSquareFrame(double viewWidth, bool legacyScroller)
{
    const double edge = platform::R(0.24 * viewWidth);
    const double scroller = legacyScroller ? 15 : 0;
    return QRectF(viewWidth - edge - scroller, 0, edge, edge);
}

double pageSnapTarget(double y, double pageHeight, double lastTarget)
{
    const auto H = std::int64_t(pageHeight);
    if (H <= 0)
        return std::max(y, 0.0);
    const auto d = std::int64_t(y - lastTarget);
    const auto r = std::int64_t(y) % H;
    const double threshold = 0.14 * pageHeight;
    double offset = 0;
    if (lastTarget <= y) {
        offset = (lastTarget<y &&double(d)> threshold) ? double(H - r) : double(-r);
    } else if (double(-d) > threshold) {
        // Far enough up: the page the list has reached.
        offset = double(-r);
    } else {
        // Not far enough: back down to the page the gesture began on.
        offset = r == 0 ? 0.0 : double(H - r);
    }
    return std::max(y + offset, 0.0);
}

LargeRowLayout largeRowLayout(const QRectF &frame)
{
    const double h = frame.height();
    const double top = frame.y() + 12;
    const double lineHeight = (h - 24) / 3;
    const double x = frame.x() + h + 13;
    // The text ends a few points short of the row's right edge, where it is cut off.
    const double width = std::max(0.0, frame.right() - x - 8);
    LargeRowLayout layout;
    layout.cover = QRectF(frame.x(), frame.y(), h, h);
    const double titleTop = platform::R(top + 2);
    const double artistTop = platform::R(titleTop + lineHeight);
    const double albumTop = platform::R(artistTop + lineHeight);
    layout.title = QRectF(x, titleTop, width, lineHeight);
    layout.artist = QRectF(x, artistTop, width, lineHeight);
    layout.album = QRectF(x, albumTop, width, lineHeight);
    return layout;
}

} // namespace quiven::tracks
