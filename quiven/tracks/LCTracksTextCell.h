#pragma once

#include "views/HVVerticallyCenteredTextFieldCell.h"

// The plain list's text cell: the toolkit's vertically centred cell, with a quick way for the
// common case. A text that fits its cell on one line is centred and drawn as that one line
// without laying it out for wrapping twice (to measure, then to draw); a longer one goes the
// toolkit cell's way. A screen of a thousand cells draws in a fraction of the time, and looks
// the same.
class LCTracksTextCell final : public HVVerticallyCenteredTextFieldCell {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTracksTextCell)

public:
    explicit LCTracksTextCell(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
