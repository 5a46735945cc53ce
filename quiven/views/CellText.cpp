/*
 * Gathers what a text cell shows from a model index and draws text either as one elided line or as
 * word-wrapped lines that stop at the rectangle's height. fromIndex settles each role with a
 * fallback to the style option. alignedX places every measured line for both drawing functions.
 * drawWrappedText lays out all lines first and paints them afterwards, so it knows which line is
 * the last before any drawing starts.
 */
#include "CellText.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <hollin/HVTextMeasure.h>

#include <cmath>

namespace quiven {

CellContent CellContent::fromIndex(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    CellContent c;
    c.text = index.data(Qt::DisplayRole).toString();
    const QVariant font = index.data(Qt::FontRole);
    // A FontRole value that cannot become a QFont falls back to the option's font.
    c.font = font.canConvert<QFont>() ? font.value<QFont>() : option.font;
    c.highlighted = option.state.testFlag(QStyle::State_Selected);
    const QVariant fg = index.data(Qt::ForegroundRole);
    // A valid colour wins over a brush, and a brush counts only when it has a style; with neither,
    // the palette's text colour is used, chosen by whether the row is selected.
    if (fg.canConvert<QColor>() && fg.value<QColor>().isValid())
        c.textColor = fg.value<QColor>();
    else if (fg.canConvert<QBrush>() && fg.value<QBrush>().style() != Qt::NoBrush)
        c.textColor = fg.value<QBrush>().color();
    else
        c.textColor
            = option.palette.color(c.highlighted ? QPalette::HighlightedText : QPalette::Text);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    // Only the horizontal bits are kept, so vertical placement stays with whoever picks the
    // rectangle.
    if (align.isValid())
        c.alignment = Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask;
    return c;
}

QRectF textCellTitleRect(const QRectF &bounds)
{
    return bounds.adjusted(2, 0, -2, 0);
}

QSizeF naturalTextSize(const QString &text, const QFont &font)
{
    // Both limits are hollin's unbounded extent, so the text is neither wrapped nor cut.
    return hollin::sizeOfText(text, font,
                              QSizeF(hollin::kUnboundedExtent, hollin::kUnboundedExtent));
}

namespace {

// For rect left 10, width 100 and a 40-wide line: right alignment gives 70, centring gives 40,
// otherwise 10. A line wider than rect starts left of rect when centred or right-aligned.
double alignedX(const QRectF &rect, double lineWidth, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return rect.right() - lineWidth;
    if (alignment & Qt::AlignHCenter)
        return rect.left() + (rect.width() - lineWidth) / 2;
    return rect.left();
}

} // namespace

void drawSingleLineText(QPainter *painter, const QRectF &rect, const QString &text,
                        const QFont &font, const QColor &color, Qt::Alignment alignment)
{
    if (!color.isValid() || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    // The text is elided to rect's width before measuring, so alignment uses the width of what is
    // actually drawn.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const double width = metrics.horizontalAdvance(shown);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // The baseline sits one ascent below rect's top; rect's height is not consulted.
    painter->drawText(QPointF(alignedX(rect, width, alignment), rect.top() + metrics.ascent()),
                      shown);
    painter->restore();
}

void drawWrappedText(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::Alignment alignment)
{
    // A zero or negative width would leave no room for even one glyph, so nothing is drawn.
    if (!color.isValid() || text.isEmpty() || rect.width() <= 0)
        return;
    const QFontMetricsF metrics(font);
    // Line feeds break lines, as the measuring treats them.
    QString laidOut = text;
    // CRLF pairs are collapsed first, so each pair gives one break and not two.
    laidOut.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // QTextLayout takes the Unicode line separator as a forced break.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line {
        int start;
        int length;
        double y;
        double ascent;
    };
    std::vector<Line> lines;
    bool truncated = false;
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(std::min(rect.width(), 1.0e7));
        // A line that would pass rect's bottom by more than 0.01 stops the layout, except the
        // first line, which is always kept. With height 30 and 16-high lines, the second line ends
        // at 32, so only one line is drawn and it is marked truncated.
        if (y + line.height() > rect.height() + 0.01 && !lines.empty()) {
            truncated = true;
            break;
        }
        // Positions are copied out because the lines are painted only after endLayout.
        lines.push_back({ line.textStart(), line.textLength(), y, line.ascent() });
        y += line.height();
    }
    layout.endLayout();

    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const bool last = i + 1 == lines.size();
        // The truncated last line takes all remaining text, with breaks turned into spaces, and is
        // elided to the width.
        QString piece = last && truncated ? metrics.elidedText(
                            laidOut.mid(l.start).replace(QChar::LineSeparator, QLatin1Char(' ')),
                            Qt::ElideRight, rect.width())
                                          : laidOut.mid(l.start, l.length);
        // The break character and spaces at a wrap do not count toward the line's width.
        while (!piece.isEmpty()
               && (piece.back() == QChar::LineSeparator || piece.back() == QLatin1Char(' ')))
            piece.chop(1);
        // Width is measured after the trimming, so alignment uses the visible width.
        const double width = metrics.horizontalAdvance(piece);
        painter->drawText(QPointF(alignedX(rect, width, alignment), rect.top() + l.y + l.ascent),
                          piece);
    }
    painter->restore();
}

} // namespace quiven
