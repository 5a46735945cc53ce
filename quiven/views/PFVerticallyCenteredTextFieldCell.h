#pragma once

#include "CellText.h"

#include <QStyledItemDelegate>

// A one-line text cell whose text sits 7 points below the usual place: in the program's tall
// rows that brings single-line labels down to the middle. The text is cut at the tail.
// Used as an item delegate, or through drawInteriorWithFrame by views that draw text fields.
class PFVerticallyCenteredTextFieldCell : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFVerticallyCenteredTextFieldCell)

public:
    explicit PFVerticallyCenteredTextFieldCell(QObject *parent = nullptr);

    // The text cell's usual title rectangle, moved 7 points down.
    [[nodiscard]] virtual QRectF titleRectForBounds(const QRectF &bounds) const;
    // Draws the text, single-line and tail-truncated, into titleRectForBounds(frame).
    virtual void drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                                       const quiven::CellContent &content) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
