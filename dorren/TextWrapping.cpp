#include "TextWrapping.h"

#include "varnel/HVFont.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace dorren {

QSizeF boundingSizeForWidth(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    QTextLayout layout(text, font);
    QTextOption option;
    // Like the platform's word wrapping: break between words, and inside a word only when
    // the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    double height = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, height);
}

double widthOfText(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace dorren

std::optional<QString> textBySubtractingLastWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return std::nullopt;
    return trimmed.left(trimmed.size() - parts.constLast().size());
}

namespace {

// The longest start of the first word that fits the line; at least one character, so that
// wrapping always moves forward even in a line narrower than a letter.
HVTextLine breakFirstWord(const QString &trimmed, const QFont &font, double lineWidth)
{
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? trimmed : trimmed.left(space);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype fits = graphemes.toNextBoundary(); // the first character always goes
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        if (dorren::widthOfText(word.left(next), font) > lineWidth)
            break;
        fits = next;
    }
    const QString part = word.left(std::max<qsizetype>(fits, 1));
    const QSizeF size = dorren::boundingSizeForWidth(part, font, lineWidth);
    return HVTextLine{part, size.height(), size.width()};
}

} // namespace

std::optional<HVTextLine> firstFullLineWithFont(const QString &text, const HVFont &font,
                                                double width)
{
    const std::optional<QFont> qfont = font.fontObj();
    if (!qfont)
        return std::nullopt;
    const double oneLine = font.fullLineHeight();
    const double lineWidth = width - 20;

    QString candidate = text;
    QSizeF size;
    bool first = true;
    for (;;) {
        if (!first) {
            const std::optional<QString> shorter = textBySubtractingLastWord(candidate);
            if (!shorter) {
                candidate.clear();
                size = QSizeF(0, 0);
                break;
            }
            candidate = *shorter;
        }
        first = false;
        size = dorren::boundingSizeForWidth(candidate, *qfont, lineWidth);
        if (size.height() <= oneLine)
            break;
    }

    const QString trimmed = candidate.trimmed();
    if (!trimmed.isEmpty())
        return HVTextLine{trimmed, size.height(), size.width()};
    // Not even the first word fits: break it rather than drop it and all that follows.
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return std::nullopt;
    return breakFirstWord(whole, *qfont, lineWidth);
}

std::vector<HVTextLine> textIntoMultipleLinesWithFont(const QString &text, const HVFont &font,
                                                     double width)
{
    std::vector<HVTextLine> lines;
    QString rest = text;
    for (std::optional<HVTextLine> line = firstFullLineWithFont(rest, font, width); line;
         line = firstFullLineWithFont(rest, font, width)) {
        const qsizetype at = rest.indexOf(line->txt);
        if (at < 0 || line->txt.isEmpty())
            break;
        rest = rest.mid(at + line->txt.size());
        lines.push_back(std::move(*line));
    }
    return lines;
}
