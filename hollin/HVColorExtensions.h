#pragma once

#include <QColor>

// The text colour to put on a background of this colour: the background's brightness b
// (the largest RGB component) gives an opaque grey of 1 - R(b), so white on dark
// backgrounds (b below 0.5) and black from 0.5 up.
[[nodiscard]] QColor whiteOrBlackOnBackgroundColor(const QColor &background);

// The grey of a selected row in a source list: white level 0.86, opaque.
[[nodiscard]] QColor graySourceListSelectColor();
