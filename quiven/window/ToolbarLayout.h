#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// The toolbar's layout arithmetic, in the toolbar's own coordinates with y growing upwards
// from its bottom edge. The controller converts the frames once when it places the views.
namespace ToolbarLayout {

struct Item {
    QSizeF size;
    double yOffset = 0; // a right view's vertical offset; 0 for none
};

struct Result {
    std::vector<QRectF> left, right;
    std::optional<QRectF> middle;
};

// Left views from x = 71 with 5 points between them (plus the extra spacing before the view
// of the same index), centred 3 points low; the first middle view centred; right views from
// the right edge less 6, last first, centred, moved by their offset (then 2 points shorter).
[[nodiscard]] Result layout(const QSizeF &toolbar, const std::vector<Item> &left,
                            const std::vector<double> &extraSpacing,
                            const std::optional<Item> &middle, const std::vector<Item> &right);

} // namespace ToolbarLayout

namespace WindowFrame {

// The main window's first frame on a screen of that size: 849 x 582, a little above the
// centre. Y grows upwards from the screen's bottom edge, as the stored frame text has it.
[[nodiscard]] QRectF defaultWindowFrame(const QSizeF &screen);

// A saved frame moved (and if need be shrunk) into the screen's visible part, so that a frame
// kept from a monitor that is gone, or a larger screen, opens where it can be seen. A frame
// already inside is returned as it is. Both in the same coordinates.
[[nodiscard]] QRectF fittedIntoVisibleFrame(const QRectF &frame, const QRectF &visible);

// The same frame in Qt's screen coordinates (y down from the top of the screen).
[[nodiscard]] QRectF toScreenCoordinates(const QRectF &upwardFrame, const QRectF &screen);
[[nodiscard]] QRectF fromScreenCoordinates(const QRectF &qtFrame, const QRectF &screen);

} // namespace WindowFrame
