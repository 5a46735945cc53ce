#pragma once

#include <QColor>
#include <QImage>

// The shuffle button's 21 x 21 icon: a rounded loop with two arrowheads at opposite corners,
// in the given colour, drawn at the given device pixel ratio.
[[nodiscard]] QImage draw_shuffleIconImage(const QColor &color, qreal devicePixelRatio = 2);
