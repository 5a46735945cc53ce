#include "TextWrapping.h"

#include "varnel/HVFont.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <atomic>

namespace {

std::atomic<std::uint64_t> g_layoutPasses { 0 };

} // namespace

namespace dorren {

std::uint64_t textLayoutPasses()
{
    return g_layoutPasses.load(std::memory_order_relaxed);
}

QSizeF boundingSizeForWidth(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    g_layoutPasses.fetch_add(1, std::memory_order_relaxed);
    QTextLayout layout(text, font);
    QTextOption option;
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

QTextOption wrappingOption()
{
    QTextOption option;
    // Like the platform's word wrapping: break between words, and inside a word only when
    // the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays the text out once at the line width and hands each line to the visitor until it returns
// false. One pass costs what the text's length costs: taking off a word and laying the whole
// candidate out again costs words x length for each line, which pinned the window for minutes
// on a title of 10,000 characters.
template<typename Visit>
void forEachLine(const QString &text, const QFont &font, double lineWidth, Visit visit)
{
    g_layoutPasses.fetch_add(1, std::memory_order_relaxed);
    QTextLayout layout(text, font);
    layout.setTextOption(wrappingOption());
    layout.setCacheEnabled(false);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, lineWidth));
        // Spaces at a line's ends never show; a line of nothing but spaces is no line.
        const QString txt = text.mid(line.textStart(), line.textLength()).trimmed();
        if (txt.isEmpty())
            continue;
        if (!visit(HVTextLine { txt, line.height(), line.naturalTextWidth() }))
            break;
    }
    layout.endLayout();
}

// Line breaks in a tag are not the title's lines: they wrap like spaces. Spaces at the ends
// never show and take no room on the first line.
QString flattened(const QString &text)
{
    QString out = text.trimmed();
    for (QChar &c : out) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace

std::optional<HVTextLine> firstFullLineWithFont(const QString &text, const HVFont &font,
                                                double width)
{
    const std::optional<QFont> qfont = font.fontObj();
    if (!qfont)
        return std::nullopt;
    std::optional<HVTextLine> first;
    forEachLine(flattened(text), *qfont, width - 20, [&](HVTextLine line) {
        first = std::move(line);
        return false;
    });
    return first;
}

std::vector<HVTextLine> textIntoMultipleLinesWithFont(const QString &text, const HVFont &font,
                                                      double width)
{
    std::vector<HVTextLine> lines;
    const std::optional<QFont> qfont = font.fontObj();
    if (!qfont)
        return lines;
    forEachLine(flattened(text), *qfont, width - 20, [&](HVTextLine line) {
        lines.push_back(std::move(line));
        return true;
    });
    return lines;
}
