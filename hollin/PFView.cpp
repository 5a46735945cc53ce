/*
 * Passes Qt move and resize events to QWidget first, then calls the overridable frameDidChange
 * hook.
 */
#include "PFView.h"

PFView::PFView(QWidget *parent)
    : QWidget(parent)
{
}

PFView::~PFView() = default;

void PFView::frameDidChange() { }

void PFView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    frameDidChange();
}

void PFView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    frameDidChange();
}
