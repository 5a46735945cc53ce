#pragma once

// Image operations of the toolkit. Images are QImage throughout (they may be made off the
// main thread); all drawing goes through a QPainter in Qt's own (y-down) coordinates, so a
// rectangle's y is its visual top edge.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace hollin {

// The content modes, in the usual order. Values outside 0...12 draw as ScaleToFill.
enum ContentMode : int {
    ContentModeScaleToFill = 0,
    ContentModeScaleAspectFit = 1,
    ContentModeScaleAspectFill = 2,
    ContentModeRedraw = 3,
    ContentModeCenter = 4,
    ContentModeTop = 5,
    ContentModeBottom = 6,
    ContentModeLeft = 7,
    ContentModeRight = 8,
    ContentModeTopLeft = 9,
    ContentModeTopRight = 10,
    ContentModeBottomLeft = 11,
    ContentModeBottomRight = 12,
};

// Where an image of imageSize lands when drawn into rect with a content mode, and whether
// the drawing is clipped to rect while it happens.
struct ContentModePlacement {
    QRectF rect;
    bool clipToRect = false;
};

// The pure arithmetic behind drawInRect(): floors as the drawing rules give them. An empty
// image size places nothing (an empty rectangle).
[[nodiscard]] ContentModePlacement contentModePlacement(const QRectF &rect, const QSizeF &imageSize,
                                                        int mode);

// Resource folders that imageNamed() looks in. The toolkit's own images live under
// HollinFrameworkBundle() (a Qt resource prefix).
[[nodiscard]] QString HollinFrameworkBundle();

} // namespace hollin

// Draws the whole image into the rectangle the content mode computes, composited
// source-over at opacity alpha; the painter's state is left as it was.
void drawInRect(QPainter &painter, const QImage &image, const QRectF &rect, int contentMode,
                double alpha = 1.0);
// The same, clipped to a rounded rectangle of that corner radius while drawing (mode 0,
// scale to fill, unless given). Named apart so that a radius is never taken for a mode.
void drawInRect_radius(QPainter &painter, const QImage &image, const QRectF &rect, double radius,
                       int contentMode = hollin::ContentModeScaleToFill);

// Starts the path afresh with rect as one closed subpath whose corners are quarter circles
// of that radius (a plain rectangle for 0).
void addRoundedRectToPath(QPainterPath &path, const QRectF &rect, float radius);

// A copy with the colour painted over the whole image area, source-atop: the shape and
// transparency stay, every visible pixel takes the colour.
[[nodiscard]] QImage imageTintedWithColor(const QImage &image, const QColor &color);

// The colours inverted, the alpha kept, same size.
[[nodiscard]] QImage invertedImage(const QImage &image);

// The image reduced to one premultiplied 8-bit RGBA pixel (an area average), given back
// as a straight colour. A fully transparent image answers alpha 0.
[[nodiscard]] QColor averageColor(const QImage &image);

// A new image of that size with the whole image drawn into it by copy, smoothly. A null
// image logs "Invalid Image" and answers a null image.
[[nodiscard]] QImage resizeImageToNewSize(const QImage &image, const QSizeF &newSize);

// The image file called name (with or without its extension) in the resource folder
// bundle, read afresh on each call; a null image when there is none.
[[nodiscard]] QImage imageNamed(const QString &name, const QString &bundle);
[[nodiscard]] QImage imageNamedFromHollin(const QString &name);
