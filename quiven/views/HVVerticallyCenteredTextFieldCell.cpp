#include "HVVerticallyCenteredTextFieldCell.h"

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
    if (!(textHeight < r.height()))
        return r;
    QRectF out = r;
    out.moveTop(b.y() + platform::R(b.height() * 0.5 - textHeight * 0.5) - 1);
    out.setHeight(textHeight);
    return out;
}

QRectF HVVerticallyCenteredTextFieldCell::titleRectForBounds(const QRectF &bounds,
                                                             const quiven::CellContent &content)
{
    const QRectF r = quiven::textCellTitleRect(bounds);
    const double height = quiven::wrappedTextHeight(content.text, content.font, r.width());
    return centredTitleRect(bounds, r, height);
}

void HVVerticallyCenteredTextFieldCell::drawInteriorWithFrame(
    QPainter *painter, const QRectF &frame, const quiven::CellContent &content)
{
    const QColor color = content.highlighted ? QColor(Qt::white) : content.textColor;
    quiven::drawWrappedText(painter, titleRectForBounds(frame, content), content.text,
                            content.font, color, content.alignment);
}

void HVVerticallyCenteredTextFieldCell::paint(QPainter *painter,
                                              const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setClipRect(option.rect);
    drawInteriorWithFrame(painter, option.rect, quiven::CellContent::fromIndex(option, index));
    painter->restore();
}
