/*
 * A flat push button that never takes focus. It paints its image, or its centred text when it has
 * no image, and all of it at kAlpha opacity. The alternate image replaces the normal one only
 * while the button is held down and only when it is not null.
 */
#include "LCButton.h"

#include "ControlDrawing.h"
#include "views/CellText.h"

#include <hollin/HVViewExtensions.h>

#include <QPainter>

LCButton::LCButton(QWidget *parent)
    : QPushButton(parent)
{
    _setup();
}

void LCButton::_setup()
{
    setFlat(true);
    setCheckable(false);
    setFocusPolicy(Qt::NoFocus);
}

void LCButton::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void LCButton::setAlternateImage(const QImage &image)
{
    m_alternateImage = image;
    update();
}

void LCButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter, so the image and the text both fade.
    painter.setOpacity(kAlpha);
    const QImage &shown = isDown() && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    const QRectF bounds(rect());
    if (!shown.isNull()) {
        // Centred at its own size, scaled down proportionally when it does not fit.
        QSizeF size = quiven::imagePointSize(shown);
        // Only shrinks: a 40 x 20 image in a 30 x 30 button becomes 30 x 15, placed from y 7.5. A
        // smaller image keeps its size.
        if (size.width() > bounds.width() || size.height() > bounds.height())
            size.scale(bounds.size(), Qt::KeepAspectRatio);
        const QRectF target(bounds.center().x() - size.width() / 2,
                            bounds.center().y() - size.height() / 2, size.width(), size.height());
        quiven::drawImageInRect(painter, shown, target);
        return;
    }
    const QSizeF title = quiven::naturalTextSize(text(), font());
    quiven::drawTextAt(
        painter,
        QPointF(bounds.center().x() - title.width() / 2, bounds.center().y() - title.height() / 2),
        text(), font(), textColor(this));
}
