/*
 * A checkable flat button that paints a fixed 54 x 27 rounded pill in the theme's icon colour,
 * filled when checked and stroked when not, with its text centred over the whole widget.
 */
#include "LCPictureTextButton.h"

#include "ControlDrawing.h"
#include "views/CellText.h"

#include <hollin/HVFonts.h>
#include <hollin/HVPathExtensions.h>
#include <platform/Geometry.h>

#include <QPainter>

using platform::R;

LCPictureTextButton::LCPictureTextButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCheckable(true);
    setFont(hollin::systemFontOfSize(14));
    quiven::repaintOnThemeChange(this);
}

QRectF LCPictureTextButton::pillRect(bool on)
{
    const QRectF pill(0, 0, 54, 27);
    // Inset when off, so the 1-point stroke, centred on the path, stays inside the 54 x 27 area.
    return on ? pill : pill.adjusted(1, 1, -1, -1);
}

void LCPictureTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QColor icon = quiven::themeColor("TOOLBARITEM_ICON_COLOR");
    const QPainterPath pill = bezierPathWithRoundedRect(pillRect(on), 3);
    QColor titleColor;
    if (on) {
        if (icon.isValid())
            painter.fillPath(pill, icon);
        titleColor = quiven::themeColor("METALTOOLBAR_COLOR");
    } else {
        if (icon.isValid()) {
            painter.setPen(QPen(icon, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(pill);
        }
        // When off, the title shares the pill's colour, so a theme without an icon colour leaves
        // out both pill and title.
        titleColor = icon;
    }
    const QSizeF title = quiven::naturalTextSize(text(), font());
    quiven::drawTextAt(
        painter,
        QPointF(R(width() * 0.5 - title.width() * 0.5), R(height() * 0.5 - title.height() * 0.5)),
        text(), font(), titleColor);
}
