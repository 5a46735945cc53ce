/*
 * Geometry helpers with no widgets involved. ToolbarLayout::layout turns item sizes into frames in
 * bottom-up toolbar coordinates. WindowFrame builds the main window's default frame, fits a frame
 * into a visible area, and converts between bottom-up frames and Qt's top-down screen coordinates.
 */
#include "ToolbarLayout.h"

#include <algorithm>

#include "platform/Geometry.h"

using platform::R;

namespace ToolbarLayout {

Result layout(const QSizeF &toolbar, const std::vector<Item> &left,
              const std::vector<double> &extraSpacing, const std::optional<Item> &middle,
              const std::vector<Item> &right)
{
    Result result;
    double x = 71;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double e = i < extraSpacing.size() ? extraSpacing[i] : 0;
        const QSizeF s = left[i].size;
        // A rounded centre, then 3 points toward the bottom, since y grows upward. A 20-high item
        // in a 40-high bar gets y 7.
        const double y = R(toolbar.height() * 0.5 - s.height() * 0.5) - 3;
        result.left.emplace_back(x + e, y, s.width(), s.height());
        // Extra spacing shifts this view and all later ones. Widths 30 and 40 with extras 0 and 4
        // put them at x 71 and 110.
        x = x + e + s.width() + 5;
    }
    if (middle)
        result.middle = QRectF(R(toolbar.width() * 0.5 - middle->size.width() * 0.5), 0,
                               middle->size.width(), middle->size.height());
    // Sized first so frames can be filled from the last index backwards while keeping input order.
    result.right.resize(right.size());
    x = toolbar.width() - 6;
    for (std::size_t n = right.size(); n-- > 0;) {
        QSizeF s = right[n].size;
        // Each view's right edge sits 5 points left of the previous edge. A 30-wide last view in
        // an 800-wide bar starts at 759.
        x = x - (s.width() + 5);
        double y = R(toolbar.height() * 0.5 - s.height() * 0.5);
        if (right[n].yOffset != 0) {
            y += right[n].yOffset;
            // An offset view loses 2 points of height after being centred on its full height.
            s.setHeight(s.height() - 2);
        }
        result.right[n] = QRectF(x, y, s.width(), s.height());
    }
    return result;
}

} // namespace ToolbarLayout

namespace WindowFrame {

QRectF defaultWindowFrame(const QSizeF &screen)
{
    // On a 1920 × 1080 screen the frame's origin is (535.5, 359.58).
    return QRectF(screen.width() * 0.5 - 424.5, screen.height() * 0.5 - 180.42, 849, 582);
}

QRectF fittedIntoVisibleFrame(const QRectF &frame, const QRectF &visible)
{
    // An empty visible area leaves the frame untouched.
    if (visible.isEmpty())
        return frame;
    const double w = std::min(frame.width(), visible.width());
    const double h = std::min(frame.height(), visible.height());
    // Width and height are shrunk first, so clamp's upper bound never falls below its lower bound.
    // A 900-wide frame at x 1500 in a 1920-wide area from 0 moves to x 1020.
    const double x = std::clamp(frame.x(), visible.x(), visible.x() + visible.width() - w);
    const double y = std::clamp(frame.y(), visible.y(), visible.y() + visible.height() - h);
    return QRectF(x, y, w, h);
}

QRectF toScreenCoordinates(const QRectF &upwardFrame, const QRectF &screen)
{
    // Flips y: a 582-high frame at upward y 300, on a 1080-high screen at y 0, lands at Qt y 198.
    return QRectF(screen.x() + upwardFrame.x(),
                  screen.y() + screen.height() - upwardFrame.y() - upwardFrame.height(),
                  upwardFrame.width(), upwardFrame.height());
}

QRectF fromScreenCoordinates(const QRectF &qtFrame, const QRectF &screen)
{
    // The inverse of toScreenCoordinates: Qt y 198 on that screen gives back 300.
    return QRectF(qtFrame.x() - screen.x(),
                  screen.height() - (qtFrame.y() - screen.y()) - qtFrame.height(), qtFrame.width(),
                  qtFrame.height());
}

} // namespace WindowFrame
