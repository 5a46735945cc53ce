/*
 * Paints only a one-point line along the bottom edge in the theme's toolbar border colour. It
 * signals frameChanged after every resize or move so its controller can follow.
 */
#include "LCToolbarView.h"

#include "theme/TBThemeFile.h"

#include <QPainter>

LCToolbarView::LCToolbarView(QWidget *parent)
    : QWidget(parent)
{
}

void LCToolbarView::paintEvent(QPaintEvent *)
{
    const QColor border = TBThemeFile::colorNamed(QStringLiteral("AQUATOOLBAR_BORDERCOLOR"));
    // With no such colour in the theme, nothing is drawn.
    if (!border.isValid())
        return;
    QPainter(this).fillRect(QRectF(0, height() - 1, width(), 1), border);
}

void LCToolbarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT frameChanged();
}

void LCToolbarView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT frameChanged();
}
