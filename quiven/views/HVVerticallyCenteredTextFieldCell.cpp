/*
 * A delegate that draws the style's item panel and then draws the cell's text itself, wrapped and
 * centred vertically. titleRectForBounds measures the text inside the inset title rectangle,
 * centredTitleRect places it, and drawInteriorWithFrame draws it with the wrapping rules of
 * CellText.
 */
#include "HVVerticallyCenteredTextFieldCell.h"

#include <hollin/HVTextMeasure.h>
#include <platform/Geometry.h>

#include <QApplication>
#include <QPainter>

HVVerticallyCenteredTextFieldCell::HVVerticallyCenteredTextFieldCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRectF HVVerticallyCenteredTextFieldCell::centredTitleRect(const QRectF &b, const QRectF &r,
                                                           double textHeight)
{
    // When the text is not shorter than r, and also for NaN, r is returned as it is and the text
    // starts at r's top.
    if (!(textHeight < r.height()))
        return r;
    QRectF out = r;
    // The top is bounds' y plus half the leftover height passed through platform::R, minus one
    // point. With y 100, height 30 and a 14-high text, it is 100 + R(8) - 1.
    out.moveTop(b.y() + platform::R(b.height() * 0.5 - textHeight * 0.5) - 1);
    out.setHeight(textHeight);
    return out;
}

QRectF HVVerticallyCenteredTextFieldCell::titleRectForBounds(const QRectF &bounds,
                                                             const quiven::CellContent &content)
{
    const QRectF r = quiven::textCellTitleRect(bounds);
    // Measured in the title rectangle's own size: lines that would not fit are not counted,
    // so an overlong text is centred as the lines that show.
    const double height = hollin::sizeOfText(content.text, content.font, r.size()).height();
    return centredTitleRect(bounds, r, height);
}

void HVVerticallyCenteredTextFieldCell::drawInteriorWithFrame(QPainter *painter,
                                                              const QRectF &frame,
                                                              const quiven::CellContent &content)
{
    // A selected cell draws white whatever colour the model gives.
    const QColor color = content.highlighted ? QColor(Qt::white) : content.textColor;
    quiven::drawWrappedText(painter, titleRectForBounds(frame, content), content.text, content.font,
                            color, content.alignment);
}

void HVVerticallyCenteredTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared, the style draws only the panel and the selection background.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    painter->save();
    // Clipped to the cell, so a first line taller than the cell cannot spill into neighbouring
    // cells.
    painter->setClipRect(option.rect);
    // The content comes from the caller's option and not from the initialised copy.
    drawInteriorWithFrame(painter, option.rect, quiven::CellContent::fromIndex(option, index));
    painter->restore();
}
