#include "HVTextMeasure.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace hollin {

QSizeF sizeOfText(const QString &text, const std::optional<QFont> &font, const QSizeF &box)
{
    if (!font || text.isEmpty() || !(box.width() > 0) || !(box.height() > 0))
        return { 0, 0 };

    // Paragraphs are laid out one by one: QTextLayout itself treats a line feed as a
    // character, not a break.
    const QStringList paragraphs = QString(text)
                                       .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .split(QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The layout keeps widths in 26.6 fixed point; an "unbounded" width must stay inside it.
    const double lineWidth = std::min(box.width(), 1.0e7);
    double width = 0;
    double height = 0;
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, *font);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        bool full = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            if (height + line.height() > box.height()) {
                full = true;
                break;
            }
            height += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout.endLayout();
        if (full)
            break;
    }
    return { std::min(width, box.width()), height };
}

double heightOfTextForWidth(const QString &text, const std::optional<QFont> &font, double width)
{
    return sizeOfText(text, font, QSizeF(width, kUnboundedExtent)).height();
}

double widthOfTextForHeight(const QString &text, const std::optional<QFont> &font, double height)
{
    return sizeOfText(text, font, QSizeF(kUnboundedExtent, height)).width();
}

} // namespace hollin

double fontHeight(const QFont &font)
{
    // Taken from the layout itself, which rounds each line up to whole points, so that n
    // lines measure exactly n times this.
    QTextLayout layout(QStringLiteral("x"), font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1000);
    const double height = line.height();
    layout.endLayout();
    return height;
}
