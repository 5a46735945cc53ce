/*
 * Draws one-pixel borders on chosen edges and, when autosizing is on, fits a kept subview inside
 * them. keptWithinBorderFrame computes that frame in the y-up sense, and frameDidChange flips it
 * into Qt coordinates against the view's height.
 */
#include "HVBorderedView.h"

#include "platform/Geometry.h"

#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcHollinBorderedView, "quiven.borderedview", QtInfoMsg)

namespace hollin {

std::optional<QRectF> keptWithinBorderFrame(const QSizeF &bounds, int borderEdges,
                                            bool autosizeView)
{
    // Example: 100x50 bounds, all four edges, autosize on. Left gives width 98 and top gives
    // height 49. Bottom then gives height 47 at y 1, right gives width 97, and left moves x to 1,
    // so the result is (1, 1, 97, 47).
    QRectF frame(QPointF(0, 0), bounds);
    if (borderEdges & HVBorderEdgeLeft)
        frame.setWidth(frame.width() - 2);
    if (borderEdges & HVBorderEdgeTop)
        frame.setHeight(frame.height() - 1);
    // With autosize off the shrinking above is discarded and the kept view keeps its geometry.
    if (!autosizeView)
        return std::nullopt;
    if (borderEdges & HVBorderEdgeBottom) {
        frame.setHeight(frame.height() - 2);
        frame.moveTop(frame.top() + 1);
    }
    if (borderEdges & HVBorderEdgeRight)
        frame.setWidth(frame.width() - 1);
    if (borderEdges & HVBorderEdgeLeft)
        frame.moveLeft(frame.left() + 1);
    return frame;
}

} // namespace hollin

HVBorderedView::HVBorderedView(QWidget *parent)
    : PFView(parent)
{
}

HVBorderedView::~HVBorderedView() = default;

QColor HVBorderedView::defaultBorderColor()
{
    return QColor::fromRgbF(0.62f, 0.62f, 0.62f, 1.0f);
}

void HVBorderedView::frameDidChange()
{
    if (!m_keptView)
        return;
    const auto frame = hollin::keptWithinBorderFrame(size(), m_borderEdges, m_autosizeView);
    if (frame)
        m_keptView->setGeometry(platform::flipRectY(*frame, height()).toRect());
    // This is logged even when the geometry was left unchanged; the category's default level is
    // info, so this debug line is hidden unless enabled.
    const QRect kept = m_keptView->geometry();
    qCDebug(lcHollinBorderedView, "_viewKeptWithinBorderBounds.frame %s {{%d, %d}, {%d, %d}}",
            m_keptView->metaObject()->className(), kept.x(), kept.y(), kept.width(), kept.height());
}

void HVBorderedView::paintEvent(QPaintEvent *)
{
    if (!m_borderColor.isValid())
        m_borderColor = defaultBorderColor();
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (m_borderEdges & HVBorderEdgeLeft)
        painter.fillRect(QRect(0, 0, 1, h), m_borderColor);
    if (m_borderEdges & HVBorderEdgeRight)
        painter.fillRect(QRect(w - 1, 0, 1, h), m_borderColor);
    if (m_borderEdges & HVBorderEdgeTop)
        painter.fillRect(QRect(0, 0, w, 1), m_borderColor);
    if (m_borderEdges & HVBorderEdgeBottom)
        painter.fillRect(QRect(0, h - 1, w, 1), m_borderColor);
}
