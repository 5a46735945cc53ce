#include "CellText.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <cmath>

namespace quiven {

CellContent CellContent::fromIndex(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    CellContent c;
    c.text = index.data(Qt::DisplayRole).toString();
    const QVariant font = index.data(Qt::FontRole);
    c.font = font.canConvert<QFont>() ? font.value<QFont>() : option.font;
    c.highlighted = option.state.testFlag(QStyle::State_Selected);
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QColor>() && fg.value<QColor>().isValid())
        c.textColor = fg.value<QColor>();
    else if (fg.canConvert<QBrush>() && fg.value<QBrush>().style() != Qt::NoBrush)
        c.textColor = fg.value<QBrush>().color();
    else
        c.textColor = option.palette.color(c.highlighted ? QPalette::HighlightedText
                                                         : QPalette::Text);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    if (align.isValid())
        c.alignment = Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask;
    return c;
}

QRectF textCellTitleRect(const QRectF &bounds)
{
    return bounds.adjusted(2, 0, -2, 0);
}

QSizeF singleLineTextSize(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return {0, 0};
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

namespace {

// Lays the text out in lines of the given width; calls line(i, QTextLine) for each.
template<typename F>
void layOut(QTextLayout &layout, double width, F &&line)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QFontMetricsF metrics(layout.font());
    double y = 0;
    for (int i = 0;; ++i) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(std::max(0.0, width));
        l.setPosition(QPointF(0, y));
        y += metrics.height();
        if (!line(i, l, y))
            break;
    }
    layout.endLayout();
}

double alignedX(const QRectF &rect, double lineWidth, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return rect.right() - lineWidth;
    if (alignment & Qt::AlignHCenter)
        return rect.left() + (rect.width() - lineWidth) / 2;
    return rect.left();
}

} // namespace

double wrappedTextHeight(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    double height = 0;
    layOut(layout, width, [&](int, QTextLine &, double bottom) {
        height = bottom;
        return true;
    });
    return height;
}

void drawSingleLineText(QPainter *painter, const QRectF &rect, const QString &text,
                        const QFont &font, const QColor &color, Qt::Alignment alignment)
{
    if (!color.isValid() || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const double width = metrics.horizontalAdvance(shown);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(QPointF(alignedX(rect, width, alignment), rect.top() + metrics.ascent()),
                      shown);
    painter->restore();
}

void drawWrappedText(QPainter *painter, const QRectF &rect, const QString &text,
                     const QFont &font, const QColor &color, Qt::Alignment alignment)
{
    if (!color.isValid() || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    struct Line
    {
        int start;
        int length;
        double y;
    };
    std::vector<Line> lines;
    bool truncated = false;
    layOut(layout, rect.width(), [&](int, QTextLine &l, double bottom) {
        if (bottom > rect.height() + 0.01 && !lines.empty()) {
            truncated = true;
            return false;
        }
        lines.push_back({l.textStart(), l.textLength(), bottom - metrics.height()});
        return true;
    });
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        QString piece = text.mid(l.start, l.length);
        const bool last = i + 1 == lines.size();
        if (last && truncated)
            piece = metrics.elidedText(text.mid(l.start), Qt::ElideRight, rect.width());
        // Trailing spaces at a wrap do not count toward the line's width.
        while (!last && piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        const double width = metrics.horizontalAdvance(piece);
        painter->drawText(QPointF(alignedX(rect, width, alignment),
                                  rect.top() + l.y + metrics.ascent()),
                          piece);
    }
    painter->restore();
}

} // namespace quiven
