#include "LCBackButton.h"

#include "ControlDrawing.h"
#include "views/CellText.h"

#include <hollin/HVFonts.h>
#include <hollin/HVPathExtensions.h>
#include <platform/Geometry.h>

#include <QPainter>

#include <cmath>

using platform::R;

LCBackButton::LCBackButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    // A click must leave the keys where they were: with the focus on the button, Escape no
    // longer reached the pane that going back uncovered.
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("Back"));
    setFont(hollin::systemFontOfSize(12));
    quiven::repaintOnThemeChange(this);
}

LCBackButton::Outline LCBackButton::outlineForHeight(double H)
{
    const double h = R(H * 0.5);
    const double y0 = R(H * 0.5 - h * 0.5);
    Outline o;
    o.body = QRectF(15.5, y0 - 0.5, 43, h + 1);
    o.clearStrip = QRectF(std::floor(o.body.x()) - 2, o.body.y(), 3, o.body.height());
    o.arrowTop = QPointF(16, o.body.top());
    o.arrowPoint = QPointF(0, h - 2);
    o.arrowBottom = QPointF(16, o.body.bottom());
    return o;
}

QPainterPath LCBackButton::bodyPath(const QRectF &body)
{
    return bezierPathWithRoundedRect(body, HVRectCornerMaxXMinY | HVRectCornerMaxXMaxY,
                                     QSizeF(3, 3));
}

void LCBackButton::paintEvent(QPaintEvent *)
{
    const QColor color = quiven::themeColor("TOOLBARITEM_ICON_COLOR");
    if (!color.isValid())
        return;
    const Outline o = outlineForHeight(height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);

    // The body is stroked with the strip clipped away, which is what clearing the strip
    // after stroking comes to, but leaves whatever lies under the button alone and stays
    // sharp at any pixel density.
    QPainterPath outsideStrip;
    outsideStrip.addRect(QRectF(rect()).united(o.body.adjusted(-1, -1, 1, 1)));
    QPainterPath strip;
    strip.addRect(o.clearStrip);
    painter.save();
    painter.setClipPath(outsideStrip.subtracted(strip));
    painter.drawPath(bodyPath(o.body));
    painter.restore();

    painter.drawLine(o.arrowTop, o.arrowPoint);
    painter.drawLine(o.arrowPoint, o.arrowBottom);

    const QSizeF title = quiven::naturalTextSize(text(), font());
    quiven::drawTextAt(painter, QPointF(18, R(height() * 0.5 - title.height() * 0.5)), text(),
                       font(), color);
}
