/*
 * Draws a string into a layer's bounds with an antialiased, unhinted font looked up by name, and
 * sizes the layer's frame to the measured text. resolvedFont serves both sizeInWidth and
 * drawInContext, so measuring and drawing use the same font settings.
 */
#include "HVSmoothTextLayer.h"

#include "HVFonts.h"
#include "HVTextMeasure.h"

#include <QPainter>
#include <QTextOption>

HVSmoothTextLayer::HVSmoothTextLayer() = default;

HVSmoothTextLayer::~HVSmoothTextLayer() = default;

std::unique_ptr<HVSmoothTextLayer> HVSmoothTextLayer::layer()
{
    auto layer = std::make_unique<HVSmoothTextLayer>();
    layer->setBackgroundColor(Qt::transparent);
    return layer;
}

std::optional<QFont> HVSmoothTextLayer::resolvedFont() const
{
    auto font = hollin::fontNamed(m_fontName, m_fontSize);
    if (font) {
        font->setStyleStrategy(QFont::PreferAntialias);
        font->setHintingPreference(QFont::PreferNoHinting);
    }
    return font;
}

void HVSmoothTextLayer::sizeInWidth()
{
    // The width can shrink to the widest line but never grows. With no font or an empty string the
    // frame becomes 0 x 0.
    const QSizeF size = hollin::sizeOfText(m_string, resolvedFont(),
                                           QSizeF(frame().width(), hollin::kUnboundedExtent));
    setFrame(QRectF(frame().topLeft(), size));
}

void HVSmoothTextLayer::drawInContext(QPainter &painter) const
{
    // save and restore keep the font, pen and render hints from leaking into the caller's painter.
    painter.save();
    if (backgroundColor().isValid())
        painter.fillRect(bounds(), backgroundColor());
    const auto font = resolvedFont();
    if (font && !m_string.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(*font);
        painter.setPen(m_foregroundColor);
        // AlignTop is always added, so the text starts at the top like the height that sizeInWidth
        // measures.
        QTextOption option(m_alignment | Qt::AlignTop);
        option.setWrapMode(m_wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
        painter.drawText(bounds(), m_string, option);
    }
    painter.restore();
}
