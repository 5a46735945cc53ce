/*
 * Draws and labels the frameless window's buttons. The Kind given to the constructor picks both
 * the accessible name and tooltip and the glyph painted. Hover, tracked in the enter and leave
 * events, and isDown() decide the round halo. The window's active state and hover decide how
 * strongly the glyph is drawn.
 */
#include "QVWindowButton.h"

#include "controls/ControlDrawing.h"

#include <QPainter>

namespace {

QString accessibleNameFor(QVWindowButton::Kind kind)
{
    switch (kind) {
    case QVWindowButton::Kind::Minimize:
        return QStringLiteral("Minimize");
    case QVWindowButton::Kind::Zoom:
        return QStringLiteral("Zoom");
    case QVWindowButton::Kind::Close:
        return QStringLiteral("Close");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

} // namespace

QVWindowButton::QVWindowButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    // NoFocus keeps a click on the button from taking keyboard focus from the window's contents.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(accessibleNameFor(kind));
    setToolTip(accessibleNameFor(kind));
    resize(kSide, kSide);
    quiven::repaintOnThemeChange(this);
}

void QVWindowButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QVWindowButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QVWindowButton::paintEvent(QPaintEvent *)
{
    QColor ink = quiven::themeColor("WINDOW_TEXTCOLOR");
    if (!ink.isValid())
        ink = palette().color(QPalette::WindowText);
    const bool active = window()->isActiveWindow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 5-point inset on each side: on the 28-point button the halo is an 18-point circle.
    const QRectF r = QRectF(rect()).adjusted(5, 5, -5, -5);
    if (m_hover || isDown()) {
        QColor halo = ink;
        // A pressed button gets a stronger halo (22% of the ink) than a hovered one (12%).
        halo.setAlphaF(isDown() ? 0.22f : 0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(r);
    }
    // The halo copied the ink before this dimming, so it is unaffected. A hovered button in an
    // inactive window keeps its full-strength glyph.
    if (!active && !m_hover)
        ink.setAlphaF(0.45f);
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const double g = 4.5; // half the glyph's side
    switch (m_kind) {
    case Kind::Minimize:
        p.drawLine(QPointF(c.x() - g, c.y() + 0.5), QPointF(c.x() + g, c.y() + 0.5));
        break;
    case Kind::Zoom:
        // Side 2g − 1 = 8, so the square runs from c − 4 to c + 4 on both axes.
        p.drawRect(QRectF(c.x() - g + 0.5, c.y() - g + 0.5, 2 * g - 1, 2 * g - 1));
        break;
    case Kind::Close:
        // The two diagonals span from c − 4.5 to c + 4.5 each way, crossing at the centre.
        p.drawLine(QPointF(c.x() - g, c.y() - g), QPointF(c.x() + g, c.y() + g));
        p.drawLine(QPointF(c.x() + g, c.y() - g), QPointF(c.x() - g, c.y() + g));
        break;
    }
}
