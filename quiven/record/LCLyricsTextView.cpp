/*
 * Lays out each lyrics line, then the optional source line, as separate centred and wrapped
 * QTextLayouts stacked down the widget, and paints them with the sung line banded and the others
 * dimmed. layoutFor does the stacking and also returns the total height, which fitToScrollArea
 * uses to size the widget inside its scroll area. setString, setSourceLine and resizeEvent set
 * m_laidWidth to -1, so the next relayout rebuilds m_laid. Viewport resizes reach fitToScrollArea
 * through the event filter. setElapsed moves the mark from the parsed stamps and scrolls it to the
 * middle.
 */
#include "LCLyricsTextView.h"

#include <hollin/HVFonts.h>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

namespace {

// Room above the first line and below the source line, and between verses, in line heights.
constexpr double kTopMargin = 1.0;
constexpr double kBottomMargin = 1.5;
constexpr double kLineGap = 0.28;
constexpr double kSourceGap = 1.2;
// Unmarked lines of timed words step back so the sung one stands out.
constexpr double kDimmedAlpha = 0.5;

// Creates lines until the text runs out, each the full width and stacked from 0, so their heights
// sum into *height; the whole layout is then placed at y. The caller owns the returned layout.
QTextLayout *makeLayout(const QString &text, const QFont &font, int width, double y, double *height)
{
    auto *layout = new QTextLayout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double h = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
    }
    layout->endLayout();
    layout->setPosition(QPointF(0, y));
    *height = h;
    return layout;
}

} // namespace

LCLyricsTextView::LCLyricsTextView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

LCLyricsTextView::~LCLyricsTextView() = default;

void LCLyricsTextView::setString(const QString &text)
{
    m_raw = text;
    m_lines = cadra::lyrics::parseLyricsLines(text);
    // New words drop the marked line, and -1 never equals a widget width, so the next relayout
    // lays out afresh.
    m_currentLine = -1;
    m_laidWidth = -1;
    fitToScrollArea();
    update();
    // New words start from the top of the scroller.
    if (m_area)
        m_area->verticalScrollBar()->setValue(0);
}

void LCLyricsTextView::setSourceLine(const QString &line)
{
    // An unchanged line skips the relayout and the resize.
    if (line == m_sourceLine)
        return;
    m_sourceLine = line;
    m_laidWidth = -1;
    fitToScrollArea();
    update();
}

void LCLyricsTextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void LCLyricsTextView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void LCLyricsTextView::setElapsed(double seconds)
{
    if (!isSynced())
        return;
    // Seconds become whole milliseconds rounded down, e.g. 12.3456 s gives 12345 ms. Repaint,
    // scroll and signal happen only when the line index changes.
    const int line
        = cadra::lyrics::currentLineAt(m_lines.timesMs, qint64(std::floor(seconds * 1000.0)));
    if (line == m_currentLine)
        return;
    m_currentLine = line;
    update();
    scrollCurrentLineToMiddle();
    Q_EMIT currentLineChanged(line);
}

QFont LCLyricsTextView::sourceFont() const
{
    // Falls back to the view's own font when the named one is unavailable.
    return hollin::fontNamed(QStringLiteral("HelveticaNeue"), 13).value_or(font());
}

std::vector<LCLyricsTextView::Laid> LCLyricsTextView::layoutFor(int width, double *height) const
{
    std::vector<Laid> laid;
    const double lineHeight = QFontMetricsF(font()).height();
    // Example with a line height of 20: the first line starts at 20, and each line advances by its
    // height (at least 20) plus round(5.6) = 6. The source line sits a further round(24) = 24
    // below, and round(30) = 30 is added at the bottom.
    double y = std::round(lineHeight * kTopMargin);
    // Each QTextLine gets a width of at least 1, even for a zero or negative width.
    const int w = std::max(width, 1);
    for (const QString &text : m_lines.lines) {
        double h = 0;
        // An empty line keeps a verse break of one line's height.
        std::unique_ptr<QTextLayout> layout(makeLayout(text, font(), w, y, &h));
        laid.push_back({ std::move(layout), QRectF(0, y, w, std::max(h, lineHeight)) });
        y += std::max(h, lineHeight) + std::round(lineHeight * kLineGap);
    }
    if (!m_sourceLine.isEmpty()) {
        // The source gap is only added when there are lines above; a source line alone starts at
        // the top margin. Its rect keeps its own height, with no one-line minimum.
        if (!m_lines.lines.isEmpty())
            y += std::round(lineHeight * kSourceGap);
        double h = 0;
        std::unique_ptr<QTextLayout> layout(makeLayout(m_sourceLine, sourceFont(), w, y, &h));
        laid.push_back({ std::move(layout), QRectF(0, y, w, h) });
        y += h;
    }
    *height = y + std::round(lineHeight * kBottomMargin);
    return laid;
}

int LCLyricsTextView::contentHeightForWidth(int width) const
{
    // Lays out a throwaway copy only to measure, leaving m_laid untouched, so any width can be
    // asked for.
    double height = 0;
    (void)layoutFor(width, &height);
    return int(std::ceil(height));
}

void LCLyricsTextView::relayout()
{
    // The cache holds only for the width it was built at.
    if (m_laidWidth == width())
        return;
    double height = 0;
    m_laid = layoutFor(width(), &height);
    m_laidWidth = width();
}

QRect LCLyricsTextView::lineRect(int line) const
{
    // Only lyrics lines count, so the source line's index gives an empty rect.
    if (line < 0 || line >= m_lines.lines.size())
        return {};
    // Uses the cache when it matches the current width; otherwise it lays out afresh without
    // storing the result.
    if (m_laidWidth == width() && size_t(line) < m_laid.size())
        return m_laid[size_t(line)].rect.toAlignedRect();
    double height = 0;
    const std::vector<Laid> laid = layoutFor(width(), &height);
    return laid[size_t(line)].rect.toAlignedRect();
}

void LCLyricsTextView::attachToScrollArea(QScrollArea *area, double widthInset)
{
    // Moving to another area, or to none, stops watching the old viewport first.
    if (m_area)
        m_area->viewport()->removeEventFilter(this);
    m_area = area;
    m_widthInset = widthInset;
    if (m_area)
        m_area->viewport()->installEventFilter(this);
    fitToScrollArea();
}

bool LCLyricsTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        fitToScrollArea();
    return QWidget::eventFilter(watched, event);
}

void LCLyricsTextView::fitToScrollArea()
{
    if (!m_area)
        return;
    // Example: an area 300 wide with an inset of 15.5 gives lround(284.5) = 285. The height is the
    // words' height at that width, or the viewport's if taller, so the view fills it. Resizing
    // only on a change avoids a needless cache drop and rescroll in resizeEvent.
    const int w = std::max(0, int(std::lround(m_area->width() - m_widthInset)));
    const int h = std::max(contentHeightForWidth(w), m_area->viewport()->height());
    if (size() != QSize(w, h))
        resize(w, h);
}

void LCLyricsTextView::scrollCurrentLineToMiddle()
{
    if (!m_area || m_currentLine < 0)
        return;
    relayout();
    const QRect rect = lineRect(m_currentLine);
    if (rect.isEmpty())
        return;
    // Puts the line's centre at the viewport's middle, e.g. centre 400 in a 200-high viewport
    // gives 300. QScrollBar clamps values beyond its range.
    m_area->verticalScrollBar()->setValue(rect.center().y() - m_area->viewport()->height() / 2);
}

void LCLyricsTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wrapping depends on width, so any size change drops the cache before recentring.
    m_laidWidth = -1;
    scrollCurrentLineToMiddle();
}

void LCLyricsTextView::paintEvent(QPaintEvent *)
{
    // Painting lays out lazily, so several setters in a row cost one layout.
    relayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    const bool synced = isSynced();
    QColor dimmed = m_textColor;
    // Halves the text colour's alpha, e.g. opaque black becomes 50% black.
    dimmed.setAlphaF(float(m_textColor.alphaF() * kDimmedAlpha));
    for (size_t i = 0; i < m_laid.size(); ++i) {
        const Laid &laid = m_laid[i];
        // m_laid holds the lyrics lines first and the source line last, so any index past the
        // lyrics is the source line, which is always dimmed.
        const bool isSource = i >= size_t(m_lines.lines.size());
        QColor color = m_textColor;
        if (isSource || (synced && int(i) != m_currentLine))
            color = dimmed;
        if (synced && int(i) == m_currentLine) {
            // The sung line: a band of the text's colour behind it, faint enough to read on.
            QColor band = m_textColor;
            band.setAlphaF(0.14f);
            QPainterPath path;
            // The band is the line's rect pulled in 6 px at each side and grown 3 px up and down,
            // with 6 px corners.
            path.addRoundedRect(laid.rect.adjusted(6, -3, -6, 3), 6, 6);
            painter.fillPath(path, band);
        }
        painter.setPen(color);
        // Each layout already holds its own y, so drawing at the origin puts it in place.
        laid.layout->draw(&painter, QPointF(0, 0));
    }
}
