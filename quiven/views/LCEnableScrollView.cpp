/*
 * Swallows wheel events while scrolling is off. wheelEvent handles the events aimed at the view
 * itself. eventFilter catches those sent to the two scroll bars and to each widget registered
 * through watchWheelEventsOf. While scrolling is on, both hand the events to QScrollArea
 * unchanged.
 */
#include "LCEnableScrollView.h"

#include <QScrollBar>

#include <QWheelEvent>
#include <algorithm>

LCEnableScrollView::LCEnableScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    // A wheel over a scroll bar goes to the bar itself, past wheelEvent; watch the bars too.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void LCEnableScrollView::watchWheelEventsOf(QWidget *widget)
{
    if (!widget)
        return;
    // Entries are weak pointers, so a deleted widget's entry turns null and can no longer match an
    // event's source.
    m_watched.append(widget);
    widget->installEventFilter(this);
}

void LCEnableScrollView::wheelEvent(QWheelEvent *event)
{
    if (m_scrollEnabled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Accepting marks the wheel event handled, so Qt does not pass it on to an enclosing scroll
    // view.
    event->accept();
}

bool LCEnableScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && !m_scrollEnabled
        && (watched == verticalScrollBar() || watched == horizontalScrollBar()
            || std::find(m_watched.cbegin(), m_watched.cend(), watched) != m_watched.cend())) {
        event->accept();
        // Returning true stops the event before the bar or the watched widget sees it.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
