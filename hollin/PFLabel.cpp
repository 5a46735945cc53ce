/*
 * Lays out a label's plain text with QTextLayout, keeps the lines that fit the content box, and
 * cuts the last kept line with an ellipsis when text remains. PFLabel's paintEvent then draws each
 * line as a single line in its own rectangle. Rich text is left to QLabel's own painting.
 */
#include "PFLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace hollin {

std::vector<LabelLine> labelLines(const QString &text, const QFont &font, const QRectF &box,
                                  Qt::Alignment alignment)
{
    if (text.isEmpty() || !(box.width() > 0))
        return {};
    QString laidOut = text;
    // QTextLayout breaks a line at U+2028 but not at '\n', so hard newlines become line
    // separators.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(laidOut, font);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    struct Laid {
        int start;
        int length;
        double y;
        double height;
    };
    std::vector<Laid> laid;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(box.width());
        laid.push_back({ line.textStart(), line.textLength(), y, line.height() });
        y += line.height();
    }
    layout.endLayout();

    std::size_t visible = 0;
    // The first line is always kept, even when it is taller than the box; a later line is kept
    // only if its bottom fits. A 40-high box with 17-high lines keeps two (bottom 34), because a
    // third would end at 51.
    while (visible < laid.size()
           && (visible == 0 || laid[visible].y + laid[visible].height <= box.height()))
        ++visible;
    // used is the bottom of the last kept line, so alignment places the kept block and not the
    // whole text: 34 centred in 40 starts 3 down.
    const double used = visible ? laid[visible - 1].y + laid[visible - 1].height : 0;

    double top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - used) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - used;

    auto clean = [](QString s) {
        s.replace(QChar::LineSeparator, QLatin1Char(' '));
        return s;
    };
    std::vector<LabelLine> lines;
    for (std::size_t i = 0; i < visible; ++i) {
        // Only when lines were dropped does the last kept line take the rest of the text, from its
        // start to the end, so the ellipsis stands for everything cut.
        const bool lastKept = i + 1 == visible && visible < laid.size();
        QString lineText
            = lastKept ? laidOut.mid(laid[i].start) : laidOut.mid(laid[i].start, laid[i].length);
        lineText = clean(lineText);
        if (lastKept)
            lineText = QFontMetricsF(font).elidedText(lineText.simplified(), Qt::ElideRight,
                                                      box.width());
        else
            lineText = lineText.trimmed();
        lines.push_back(
            { lineText, QRectF(box.left(), top + laid[i].y, box.width(), laid[i].height) });
    }
    return lines;
}

} // namespace hollin

PFLabel::PFLabel(QWidget *parent)
    : QLabel(parent)
{
    setup();
}

PFLabel::PFLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setup();
}

PFLabel::~PFLabel() = default;

void PFLabel::setup()
{
    setFrameShape(QFrame::NoFrame);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    // No part of the label answers the mouse: presses, moves and wheels go to the widget
    // under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void PFLabel::paintEvent(QPaintEvent *event)
{
    // A text format set after construction hands painting back to QLabel.
    if (textFormat() != Qt::PlainText) {
        QLabel::paintEvent(event);
        return;
    }
    // Horizontal alignment is resolved for right-to-left layouts and applied per line. Vertical
    // placement is already in each line's rectangle, hence AlignTop.
    const Qt::Alignment horizontal
        = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // Keeps a first line that is taller than the box from spilling outside the contents.
    painter.setClipRect(contentsRect());
    for (const auto &line : hollin::labelLines(text(), font(), contentsRect(), alignment()))
        painter.drawText(line.rect, int(horizontal | Qt::AlignTop | Qt::TextSingleLine), line.text);
}
