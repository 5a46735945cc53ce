#pragma once

#include <QColor>
#include <QImage>

// The shuffle button's 21 x 21 icon: a rounded loop with two arrowheads at opposite corners,
// in the given colour, drawn at the given device pixel ratio.
[[nodiscard]] QImage draw_shuffleIconImage(const QColor &color, qreal devicePixelRatio = 2);

// The Shuffle Albums switch's 21 x 21 icon: two album covers fanned like records in a crate,
// the front one filled with a disc's hole punched out, and a small "next" arrowhead.
[[nodiscard]] QImage draw_shuffleAlbumsIconImage(const QColor &color, qreal devicePixelRatio = 2);
