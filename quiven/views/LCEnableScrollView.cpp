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
        && (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        event->accept();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
