#include "LCPlacardView.h"

#include <QPainter>

LCPlacardView::LCPlacardView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LCPlacardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The line sits on the bottom edge (y 0 with y growing upwards).
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgbF(0.91f, 0.91f, 0.91f));
}
