/*
 * Keeps a mouse-inside flag for a push button. Qt's enter and leave events set it, and it is
 * checked again against the cursor after every move, resize and show. Each change repaints, so
 * subclasses can draw a hover state from mouseInside.
 */
#include "HVHoverButton.h"

#include "theme/ThemedWidgets.h"

#include <QCursor>
#include <QEnterEvent>

HVHoverButton::HVHoverButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // Drawn as a plain button, in the theme's colours: Qt's light default stood out on the
    // black theme.
    quiven::followThemePalette(this);
}

void HVHoverButton::updateTrackingAreas()
{
    // A hidden button keeps its last state; the next showEvent checks again.
    if (!isVisible())
        return;
    // The cursor's global position is mapped into the button's coordinates before it is tested
    // against its rect.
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
