#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace quiven {

// A title as a control draws it: text, font and colour.
struct AttributedTitle {
    QString text;
    QFont font;
    QColor color;
};

// A design font ("HelveticaNeue", ...) at a size in points; the system font at that size when
// the name is unknown, so a missing face never leaves a control without a title.
[[nodiscard]] QFont designFont(const QString &name, double size);

// A theme colour by constant name; invalid when the theme has none (then nothing is drawn).
[[nodiscard]] QColor themeColor(const char *name);

// A text at its own size with its top-left corner at topLeft. Nothing with an invalid colour.
void drawTextAt(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font,
                const QColor &color);

// The image drawn whole into target, source-over at that opacity. Nothing for a null image.
void drawImageInRect(QPainter &painter, const QImage &image, const QRectF &target,
                     double opacity = 1.0);

// An image's size in points (a 2x image counts half its pixels).
[[nodiscard]] QSizeF imagePointSize(const QImage &image);

// A tinted copy, or the image unchanged when the colour is missing (no theme).
[[nodiscard]] QImage tintedOrPlain(const QImage &image, const QColor &color);

// Repaints the widget whenever the theme changes, for as long as the widget lives.
void repaintOnThemeChange(QWidget *widget);

} // namespace quiven
