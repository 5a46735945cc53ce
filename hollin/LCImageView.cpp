#include "LCImageView.h"

#include "HVImageExtensions.h"

#include <QPaintEvent>
#include <QPainter>

LCImageView::LCImageView(QWidget *parent)
    : PFBackgroundColorView(parent)
{
}

LCImageView::~LCImageView() = default;

void LCImageView::setImage(const QImage &image)
{
    // QImage shares its data: the cache key tells the same picture from a different one
    // without comparing pixels.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
}

void LCImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawBackground(painter, event->rect());
    if (event->rect().intersects(rect()))
        drawInRect(painter, m_image, QRectF(rect()), hollin::ContentModeScaleAspectFill,
                   m_imageAlpha);
}
