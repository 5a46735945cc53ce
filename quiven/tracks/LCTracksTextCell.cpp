/*
 * Draws one text cell of the plain tracks list, drawing directly when the text fits on one line
 * and handing everything else to the base cell's paint.
 */
#include "LCTracksTextCell.h"

#include <QFontMetricsF>
#include <QPainter>

LCTracksTextCell::LCTracksTextCell(QObject *parent)
    : HVVerticallyCenteredTextFieldCell(parent)
{
}

void LCTracksTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const quiven::CellContent content = quiven::CellContent::fromIndex(option, index);
    const QRectF bounds(option.rect);
    const QRectF r = quiven::textCellTitleRect(bounds);
    const QFontMetricsF metrics(content.font);
    // One line of text is as high as the toolkit's measuring counts a line: leading included.
    const double lineHeight = metrics.lineSpacing();
    // The base cell draws when the text has a line break, a line is taller than the title
    // rectangle, or the text is wider than it.
    if (content.text.contains(QLatin1Char('\n')) || lineHeight > r.height()
        || metrics.horizontalAdvance(content.text) > r.width()) {
        HVVerticallyCenteredTextFieldCell::paint(painter, option, index);
        return;
    }
    const QColor color = content.highlighted ? QColor(Qt::white) : content.textColor;
    // An invalid colour or empty text draws nothing on this path.
    if (!color.isValid() || content.text.isEmpty())
        return;
    const QRectF title = centredTitleRect(bounds, r, lineHeight);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(content.font);
    painter->setPen(color);
    // The vertical place comes from the title rectangle, so the text is set at its top on a single
    // line.
    painter->drawText(title, int(content.alignment | Qt::AlignTop | Qt::TextSingleLine),
                      content.text);
    painter->restore();
}
