/*
 * A hover button that paints a centred title between two bundle images on black. When the mouse is
 * away, a translucent black veil lies over everything. Hover changes from HVHoverButton call
 * update, and the redraw shows the title and images in hoverColor without the veil.
 */
#include "LCMenubarBackButton.h"

#include "ControlDrawing.h"
#include "app/ApplicationResources.h"
#include "views/CellText.h"

#include <hollin/HVViewExtensions.h>
#include <platform/Geometry.h>

#include <QPaintEvent>
#include <QPainter>

using platform::R;

LCMenubarBackButton::LCMenubarBackButton(QWidget *parent)
    : HVHoverButton(parent)
{
    setFlat(true);
    setText(QStringLiteral("BACK"));
    setFont(quiven::designFont(QStringLiteral("HelveticaNeue"), 19));
    setTextColor(this, QColor::fromRgbF(1, 1, 1, 1));
}

QRectF LCMenubarBackButton::titleRect() const
{
    const QSizeF size = quiven::naturalTextSize(text(), font());
    const QRectF bounds(rect());
    return QRectF(R(bounds.center().x() - size.width() * 0.5),
                  R(bounds.center().y() - size.height() * 0.5), size.width(), size.height());
}

void LCMenubarBackButton::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The exposed area is cleared to black first; when it misses the title, the black alone is
    // enough and the rest is skipped.
    painter.fillRect(event->rect(), Qt::black);
    const QRectF title = titleRect();
    if (!QRectF(event->rect()).intersects(title))
        return;

    QImage triangle = quiven::bundleImageNamed(QStringLiteral("backTri.png"));
    QImage esc = quiven::bundleImageNamed(QStringLiteral("esc2.png"));
    QColor titleColor = textColor(this);
    // Tinted only under the mouse; at rest the images are drawn as loaded.
    if (mouseInside()) {
        triangle = quiven::tintedOrPlain(triangle, hoverColor());
        esc = quiven::tintedOrPlain(esc, hoverColor());
        titleColor = hoverColor();
    }
    quiven::drawTextAt(painter, title.topLeft(), text(), font(), titleColor);
    const QRectF bounds(rect());
    const QSizeF triSize = quiven::imagePointSize(triangle);
    const QSizeF escSize = quiven::imagePointSize(esc);
    // The triangle ends kImageGap left of the title: with the title starting at 70 and a 10-point
    // triangle, it spans 51 to 61.
    quiven::drawImageInRect(painter, triangle,
                            QRectF(title.left() - triSize.width() - kImageGap,
                                   R(bounds.center().y() - triSize.height() * 0.5), triSize.width(),
                                   triSize.height()));
    quiven::drawImageInRect(painter, esc,
                            QRectF(title.right() + kImageGap,
                                   R(bounds.center().y() - escSize.height() * 0.5), escSize.width(),
                                   escSize.height()));
    // Painted last, so it dims the title and both images alike.
    if (!mouseInside())
        painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, kVeilAlpha));
}
