/*
 * Drawing helpers shared by the controls: named fonts and theme colours, text placed by its
 * top-left corner, images drawn or tinted, image sizes in points, and a hook that repaints a
 * widget when the theme changes. The drawing helpers save and restore the painter, so the caller's
 * pen, font, opacity and clip are the same afterwards.
 */
#include "ControlDrawing.h"

#include "theme/TBThemeFile.h"

#include <hollin/HVFonts.h>
#include <hollin/HVImageExtensions.h>
#include <platform/NotificationCenter.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace quiven {

QFont designFont(const QString &name, double size)
{
    if (auto font = hollin::fontNamed(name, size))
        return *font;
    return hollin::systemFontOfSize(size);
}

QColor themeColor(const char *name)
{
    return TBThemeFile::colorNamed(QString::fromLatin1(name));
}

void drawTextAt(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font,
                const QColor &color)
{
    if (!color.isValid() || text.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // drawText takes the point as the baseline; adding the ascent puts the text's top at topLeft.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
    painter.restore();
}

void drawImageInRect(QPainter &painter, const QImage &image, const QRectF &target, double opacity)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Multiplied with the painter's own opacity, so an outer fade still applies: 0.5 times 0.76
    // gives 0.38.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image, QRectF(image.rect()));
    painter.restore();
}

QSizeF imagePointSize(const QImage &image)
{
    return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}

QImage tintedOrPlain(const QImage &image, const QColor &color)
{
    if (image.isNull() || !color.isValid())
        return image;
    QImage tinted = imageTintedWithColor(image, color);
    // Gives the copy the original's pixel ratio, so imagePointSize reports the same size for both.
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    return tinted;
}

void repaintOnThemeChange(QWidget *widget)
{
    // Null once the widget is destroyed, so later notifications do nothing.
    QPointer<QWidget> guard(widget);
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, widget, [guard](const platform::Notification &) {
            if (guard)
                guard->update();
        });
}

} // namespace quiven
