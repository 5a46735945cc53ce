#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quiven {

// The text cover of a small square (a grid cell, an artist cell): the theme's
// "BLANKALBUM_COLOR" with the title in light type from the top left and the subtitle under it
// at 40 % opacity, as the record and artist panes draw an album without artwork, but with the
// type sized for the square rather than for the window. Lines that do not fit are left out;
// the last one shown ends in an ellipsis when text was cut.
// textTop: where the text may begin, from the square's top (below a label drawn over it).
void drawTextCover(QPainter &painter, const QRectF &square, const QString &title,
                   const QString &subtitle, double textTop = 0);

// The type size for a square of that side: large enough to read in a 60-point square, small
// enough that a usual title fits a 120-point one on two or three lines.
[[nodiscard]] double textCoverFontSize(double side);

// The square's colour, and the title's.
[[nodiscard]] QColor textCoverBackground();
[[nodiscard]] QColor textCoverForeground();

} // namespace quiven
