#include "PFBackgroundColorView.h"

#include <QPaintEvent>
#include <QPainter>

PFBackgroundColorView::PFBackgroundColorView(QWidget *parent)
    : QWidget(parent)
{
    updateOpaqueAttribute();
}

PFBackgroundColorView::~PFBackgroundColorView() = default;

void PFBackgroundColorView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    updateOpaqueAttribute();
}

void PFBackgroundColorView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    updateOpaqueAttribute();
}

void PFBackgroundColorView::setOpaqueBackground(bool opaque)
{
    m_opaqueBackground = opaque;
    updateOpaqueAttribute();
}

bool PFBackgroundColorView::isOpaque() const
{
    return m_opaqueBackground && m_drawsBackground;
}

bool PFBackgroundColorView::isFlipped() const
{
    return false;
}

void PFBackgroundColorView::updateOpaqueAttribute()
{
    // Qt skips painting what lies beneath an opaque widget, so the attribute follows what
    // is really filled, not what a subclass claims (a flipped view without a colour would
    // otherwise show stale pixels).
    setAttribute(Qt::WA_OpaquePaintEvent,
                 m_opaqueBackground && m_drawsBackground && m_backgroundColor.isValid());
}

void PFBackgroundColorView::drawBackground(QPainter &painter, const QRect &rect) const
{
    if (!m_drawsBackground || !m_backgroundColor.isValid())
        return;
    painter.save();
    painter.setCompositionMode(m_opaqueBackground ? QPainter::CompositionMode_Source
                                                  : QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect, m_backgroundColor);
    painter.restore();
}

void PFBackgroundColorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawBackground(painter, event->rect());
}
