#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QModelIndex;
class QStyleOptionViewItem;

namespace quiven {

// What a text cell draws: the text, its font and colour, its horizontal alignment and whether
// the cell is highlighted (its row selected).
struct CellContent {
    QString text;
    QFont font;
    QColor textColor; // invalid: draw nothing
    Qt::Alignment alignment = Qt::AlignLeft;
    bool highlighted = false;

    // From a model index: DisplayRole text, FontRole / ForegroundRole / TextAlignmentRole
    // when the model gives them, else the option's font and text colour.
    [[nodiscard]] static CellContent fromIndex(const QStyleOptionViewItem &option,
                                               const QModelIndex &index);
};

// The rectangle a text cell lays its text out in, inside the cell's bounds: text cells keep
// 2 points clear on the left and right so that text never touches a column edge.
[[nodiscard]] QRectF textCellTitleRect(const QRectF &bounds);

// A text at its own size: laid out with no width or height limit (the toolkit's measure).
[[nodiscard]] QSizeF naturalTextSize(const QString &text, const QFont &font);

// Word-wraps the text inside rect from its top, with the lines the toolkit's text measuring
// counts (so a measured height holds exactly the lines drawn); the last line that fits ends
// in an ellipsis when text remains. Draws nothing with an invalid colour.
void drawWrappedText(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::Alignment alignment);

// One line at the top of rect, cut at the tail with an ellipsis when too wide.
void drawSingleLineText(QPainter *painter, const QRectF &rect, const QString &text,
                        const QFont &font, const QColor &color, Qt::Alignment alignment);

} // namespace quiven
