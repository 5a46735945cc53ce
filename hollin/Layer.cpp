/*
 * Draws a layer into a widget's painter: render moves the origin to the frame, clips to the bounds
 * and scales opacity, then drawInContext fills the background and stretches the contents image
 * over it.
 */
#include "Layer.h"

#include <QPainter>

namespace hollin {

Layer::~Layer() = default;

void Layer::render(QPainter &painter) const
{
    if (m_hidden || m_frame.isEmpty())
        return;
    painter.save();
    painter.translate(m_frame.topLeft());
    painter.setClipRect(bounds(), Qt::IntersectClip);
    // Multiplied rather than set, so a layer drawn by an already faded painter stays faded.
    painter.setOpacity(painter.opacity() * m_opacity);
    drawInContext(painter);
    painter.restore();
}

void Layer::drawInContext(QPainter &painter) const
{
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0)
        painter.fillRect(bounds(), m_backgroundColor);
    if (!m_contents.isNull())
        painter.drawImage(bounds(), m_contents, QRectF(m_contents.rect()));
}

} // namespace hollin
