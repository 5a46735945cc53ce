#include "QVTrackTextLayer.h"

#include "TextWrapping.h"

#include "platform/Geometry.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.tracklist.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcTrackText, "quiven.tracklist", QtInfoMsg)
} // namespace

using platform::R;

std::shared_ptr<HVFont> tracklistFont()
{
    static const std::shared_ptr<HVFont> font
        = HVFont::fontWithName(QStringLiteral("HelveticaNeue"), 18.6);
    return font;
}

QVTrackTextLayer::QVTrackTextLayer()
    : m_font(tracklistFont())
{
}

void QVTrackTextLayer::load()
{
    m_font = tracklistFont();
    const std::optional<QFont> qfont = m_font->fontObj();
    const double W = m_frame.width();
    const double N = m_numberWidth;
    const double c = qfont ? QFontMetricsF(*qfont).capHeight() : 0.0;
    const double a = R(c * 0.4 * 0.24);
    const double m = R(c * 0.4 * 1.44);
    const double lineWidth = W - N - a - m;

    m_lines = textIntoMultipleLinesWithFont(m_trackTitle, *m_font, lineWidth);
    double H = 0;
    for (const HVTextLine &line : m_lines)
        H += line.lineHeight;

    if (H == 0 || W == 0 || !qfont) {
        qCDebug(lcTrackText, "zero size:  %f,  %f ", W, H);
        return;
    }

    const QString number = QString::number(m_trackNumber) + QLatin1Char('.');
    const double n = dorren::widthOfText(number, *qfont);
    // The lines are measured 20 points narrower than the line width, so they can start a
    // number margin further right than N + a + m and still end inside the row: a bare
    // one-point gap after the number reads as "1.Help".
    m_placement = Placement { N + a + m + m, lineWidth, N - n + m, n, a, m };

    // Made and filled once: a long title's picture is megabytes, and every extra pass over
    // fresh memory (a blank image, then its copy) cost more than drawing the text. The whole
    // new picture gets the background: with only the old bounds filled, a row that grew
    // would show a strip without its highlight.
    QImage image(std::max(0, int(std::ceil(W))), std::max(0, int(std::ceil(H))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill((m_selected || m_nowPlaying) ? selected_nowPlayingColor() : m_bgColor->objRef());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(*qfont);
        painter.setPen(m_textColor->objRef());
        double top = 0;
        for (const HVTextLine &line : m_lines) {
            painter.drawText(
                QRectF(m_placement.lineLeft, top, std::max(lineWidth, line.width), line.lineHeight),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.txt);
            top += line.lineHeight;
        }
        // Right-aligned so that it ends at N + m, on the first line.
        painter.drawText(QRectF(m_placement.numberX, 0, n + 1, m_lines.front().lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, number);
    }
    m_contents = image;
    m_frame.setSize(QSizeF(W, H));
}

double QVTrackTextLayer::rowHeight() const
{
    const std::shared_ptr<HVFont> font = m_font ? m_font : tracklistFont();
    return R(m_frame.height() + font->fullLineHeight() * 1.618);
}

QColor QVTrackTextLayer::selected_nowPlayingColor()
{
    const QColor bg = m_bgColor->objRef().toHsv();
    float h = 0, s = 0, v = 0;
    bg.getHsvF(&h, &s, &v);
    float litS = std::min(1.0f, s * 1.24f);
    float litV = std::min(1.0f, v * 1.24f);
    // Brightening does next to nothing at either end: white, black, very dark greys and
    // colours already at full brightness and saturation would show no lit row at all. Those
    // rows are set off the other way: a bright sleeve gets a darker row, a dark one a lighter.
    constexpr float kLeastVisibleChange = 0.06f;
    constexpr float kFallbackChange = 0.14f;
    if (std::max(litV - v, litS - s) < kLeastVisibleChange) {
        litS = s;
        litV = v > 0.5f ? v - kFallbackChange : v + kFallbackChange;
    }
    return QColor::fromHsvF(h, litS, litV, 1.0f);
}
