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

    // The outline is drawn on a layer of its own so that clearing the body's left side
    // clears only the outline, never what lies under the button.
    const qreal dpr = devicePixelRatioF();
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bodyPath(o.body));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(o.clearStrip, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawLine(o.arrowTop, o.arrowPoint);
        p.drawLine(o.arrowPoint, o.arrowBottom);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
    const QSizeF title = quiven::naturalTextSize(text(), font());
    quiven::drawTextAt(painter, QPointF(18, R(height() * 0.5 - title.height() * 0.5)), text(),
                       font(), color);
}
