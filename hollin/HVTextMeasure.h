#pragma once

// Text measuring: the size a text takes when Qt's text layout sets it in a box of a given
// width and height, wrapping at word boundaries (a word longer than the width is broken
// anywhere) and never hyphenating. Every line is fontHeight() high. Lines that do not fit into the
// box's height are not counted.

#include <QFont>
#include <QSizeF>
#include <QString>

#include <limits>
#include <optional>

namespace hollin {

inline constexpr double kUnboundedExtent = std::numeric_limits<double>::max();

// Without a font (or with no text) the size is zero.
[[nodiscard]] QSizeF sizeOfText(const QString &text, const std::optional<QFont> &font,
                                const QSizeF &box);
[[nodiscard]] double heightOfTextForWidth(const QString &text, const std::optional<QFont> &font,
                                          double width);
[[nodiscard]] double widthOfTextForHeight(const QString &text, const std::optional<QFont> &font,
                                          double height);

} // namespace hollin

// The layout's default line height for the font: ascent + descent + leading, rounded up to
// whole points as the layout rounds every line.
[[nodiscard]] double fontHeight(const QFont &font);
