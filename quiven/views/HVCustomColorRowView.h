#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// A table row's selection drawn in a colour of the owner's choosing (the record pane keeps a
// selected track in the sleeve's colour). Tables call drawSelectionInRect for selected rows
// before their cells draw.
class HVCustomColorRowView final {
public:
    [[nodiscard]] QColor customSelectionColor() const { return m_color; }
    void setCustomSelectionColor(const QColor &color) { m_color = color; }

    // Fills the row's bounds with the colour, blended over what is beneath; nothing without
    // a colour.
    void drawSelectionInRect(QPainter *painter, const QRectF &bounds) const
    {
        if (!m_color.isValid())
            return;
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->fillRect(bounds, m_color);
        painter->restore();
    }

private:
    QColor m_color;
};
