/*
 * An item delegate that lets the style paint each row's panel, then draws the text itself on one
 * line through drawInteriorWithFrame, into a title rectangle moved 7 points down. Subclasses
 * override drawInteriorWithFrame or titleRectForBounds to change the text while paint stays the
 * same.
 */
#include "PFVerticallyCenteredTextFieldCell.h"

#include <QApplication>
#include <QPainter>

PFVerticallyCenteredTextFieldCell::PFVerticallyCenteredTextFieldCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRectF PFVerticallyCenteredTextFieldCell::titleRectForBounds(const QRectF &bounds) const
{
    return quiven::textCellTitleRect(bounds).translated(0, 7);
}

void PFVerticallyCenteredTextFieldCell::drawInteriorWithFrame(
    QPainter *painter, const QRectF &frame, const quiven::CellContent &content) const
{
    quiven::drawSingleLineText(painter, titleRectForBounds(frame), content.text, content.font,
                               content.textColor, content.alignment);
}

void PFVerticallyCenteredTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Cleared so the style's panel draws no text of its own under ours.
    opt.text.clear();
    // The row's panel (background, selection) as the style draws it; the text is ours.
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    painter->save();
    // Clipped to the cell, so text moved down cannot paint over the next row.
    painter->setClipRect(option.rect);
    drawInteriorWithFrame(painter, option.rect, quiven::CellContent::fromIndex(option, index));
    painter->restore();
}
