#include "HVHoverButton.h"

#include <QCursor>
#include <QEnterEvent>

HVHoverButton::HVHoverButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

void HVHoverButton::updateTrackingAreas()
{
    if (!isVisible())
        return;
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

void HVHoverButton::mouseEntered()
{
    m_mouseInside = true;
    update();
}

void HVHoverButton::mouseExited()
{
    m_mouseInside = false;
    update();
}

void HVHoverButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    mouseEntered();
}

void HVHoverButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    mouseExited();
}

void HVHoverButton::moveEvent(QMoveEvent *event)
{
    QPushButton::moveEvent(event);
    updateTrackingAreas();
}

void HVHoverButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateTrackingAreas();
}

void HVHoverButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    updateTrackingAreas();
}
