#pragma once

#include "HVTextLine.h"

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class HVFont;
class QFont;

// Word wrapping for the track list: whole words per line, widest first line first.

// The string without its last word (the space before it stays), or none when it has fewer
// than two words.
[[nodiscard]] std::optional<QString> textBySubtractingLastWord(const QString &text);

// The longest run of whole words from the start that fits on one line of width - 20. A first
// word wider than the line on its own is broken inside the word (at a character boundary),
// so that no part of a title is ever lost.
[[nodiscard]] std::optional<HVTextLine> firstFullLineWithFont(const QString &text,
                                                              const HVFont &font, double width);

// All the lines of the string; an empty string gives none.
[[nodiscard]] std::vector<HVTextLine>
textIntoMultipleLinesWithFont(const QString &text, const HVFont &font, double width);

namespace dorren {

// The bounding box of text laid out in whole lines at the given width, height unlimited.
[[nodiscard]] QSizeF boundingSizeForWidth(const QString &text, const QFont &font, double width);

// The width text takes on one line.
[[nodiscard]] double widthOfText(const QString &text, const QFont &font);

// How many times the functions above have laid text out since the process started. Tests
// read it: a title is wrapped in one layout, whatever its length.
[[nodiscard]] std::uint64_t textLayoutPasses();

} // namespace dorren
