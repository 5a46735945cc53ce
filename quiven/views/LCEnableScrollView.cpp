#include "LCEnableScrollView.h"

#include <QScrollBar>
#include <QWheelEvent>

LCEnableScrollView::LCEnableScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    // A wheel over a scroll bar goes to the bar itself, past wheelEvent; watch the bars too.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void LCEnableScrollView::watchWheelEventsOf(QWidget *widget)
{
    if (!widget || m_watched.contains(widget))
        return;
    m_watched.append(widget);
    connect(widget, &QObject::destroyed, this,
            [this](QObject *gone) { m_watched.removeAll(gone); });
    widget->installEventFilter(this);
}

void LCEnableScrollView::wheelEvent(QWheelEvent *event)
{
    if (m_scrollEnabled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
}

bool LCEnableScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && !m_scrollEnabled
        && (watched == verticalScrollBar() || watched == horizontalScrollBar()
            || m_watched.contains(watched))) {
        event->accept();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
