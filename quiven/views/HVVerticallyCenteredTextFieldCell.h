#pragma once

#include "CellText.h"

#include <QStyledItemDelegate>

// A text cell that centres its (possibly wrapped) text vertically in the cell: the text is
// measured at the cell's width, and when it is shorter than the cell it is placed in the
// middle, one point above centre. Text taller than the cell shows the lines that fit, the
// last one cut with an ellipsis, and those lines are centred. A highlighted (selected) cell draws
// its text white.
class HVVerticallyCenteredTextFieldCell : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVVerticallyCenteredTextFieldCell)

public:
    explicit HVVerticallyCenteredTextFieldCell(QObject *parent = nullptr);

    [[nodiscard]] static QRectF titleRectForBounds(const QRectF &bounds,
                                                   const quiven::CellContent &content);
    // The rule on its own: r is the usual title rectangle of bounds b, textHeight the text's
    // measured height in r's size.
    [[nodiscard]] static QRectF centredTitleRect(const QRectF &b, const QRectF &r,
                                                 double textHeight);

    static void drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                                      const quiven::CellContent &content);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
