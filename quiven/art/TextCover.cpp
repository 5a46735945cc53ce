/*
 * Paints a text-only album cover into a square. It fills the square with the theme's blank-album
 * colour, or black when the theme has none, then sets the title and, if room is left, the subtitle
 * in wrapped light type sized from the square's side. drawTextCover works out the font, margins
 * and colours, and hands each text to drawWrapped. drawWrapped lays out lines down to a bottom
 * limit and ends the last line it shows with an ellipsis when more text remained. Both calls share
 * one cut flag, so the subtitle is skipped once the title was cut.
 */
#include "TextCover.h"

#include "theme/TBThemeFile.h"

#include <hollin/HVColorExtensions.h>
#include <hollin/HVFonts.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quiven {

namespace {

const QString kCoverFont = QStringLiteral("HelveticaNeue-Light");

// Draws text wrapped at words into width from top, stopping before bottom; returns where the
// next text would start. cut is set when lines were left out.
double drawWrapped(QPainter &painter, const QString &text, const QFont &font, double left,
                   double top, double width, double bottom, bool &cut)
{
    // Empty text draws nothing and returns top unchanged, so with an empty title the subtitle
    // starts where the title would have.
    if (text.isEmpty())
        return top;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const QFontMetricsF metrics(font);
    double y = top;
    int shown = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line that would cross bottom is never positioned and stops the loop, so shown counts
        // only the lines that fit.
        if (y + line.height() > bottom) {
            cut = true;
            break;
        }
        line.setPosition(QPointF(0, y - top));
        y += line.height();
        ++shown;
    }
    layout.endLayout();
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool last = i == shown - 1;
        // The loop leaves the line that did not fit in the layout, so lineCount exceeds shown
        // whenever text was left out. The last shown line is then replaced by all the remaining
        // text, whitespace simplified and elided to one line.
        if (last && (cut || i < layout.lineCount() - 1)) {
            // The rest does not fit: the last line shown says so.
            const QString rest = text.mid(line.textStart());
            const QString elided = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            painter.setFont(font);
            painter.drawText(QPointF(left, top + line.y() + line.ascent()), elided);
            cut = true;
        } else {
            line.draw(&painter, QPointF(left, top));
        }
    }
    return y;
}

} // namespace

double textCoverFontSize(double side)
{
    // A 120-point square gives 13.2 points; below a side of about 72.7 the 8-point floor holds.
    return std::max(8.0, side * 0.11);
}

QColor textCoverBackground()
{
    const QColor themed = TBThemeFile::colorNamed(QStringLiteral("BLANKALBUM_COLOR"));
    return themed.isValid() ? themed : QColor(Qt::black);
}

QColor textCoverForeground()
{
    return whiteOrBlackOnBackgroundColor(textCoverBackground());
}

void drawTextCover(QPainter &painter, const QRectF &square, const QString &title,
                   const QString &subtitle, double textTop)
{
    if (square.isEmpty())
        return;
    painter.save();
    painter.setClipRect(square, Qt::IntersectClip);
    painter.fillRect(square, textCoverBackground());
    const double side = std::min(square.width(), square.height());
    const double size = textCoverFontSize(side);
    const QFont font = hollin::fontNamed(kCoverFont, size).value_or(hollin::systemFontOfSize(size));
    // For a side of 120 the margin is round(8.4) = 8: text starts 8 in from the left, and may run
    // to 4 points above the square's bottom.
    const double margin = std::round(side * 0.07);
    const double left = square.x() + margin;
    const double width = std::max(1.0, square.width() - 2 * margin);
    const double bottom = square.bottom() - margin * 0.5;
    const QColor foreground = textCoverForeground();
    bool cut = false;
    painter.setPen(foreground);
    // The title starts 0.6 margins below the top, or at textTop when that is lower, so a label
    // drawn over the top is not overprinted.
    const double below
        = drawWrapped(painter, title, font, left, square.y() + std::max(margin * 0.6, textTop),
                      width, bottom, cut);
    // The subtitle starts where the title ended, and only when the whole title was shown.
    if (!cut && !subtitle.isEmpty()) {
        QColor faded = foreground;
        faded.setAlphaF(0.4);
        painter.setPen(faded);
        drawWrapped(painter, subtitle, font, left, below, width, bottom, cut);
    }
    painter.restore();
}

} // namespace quiven
