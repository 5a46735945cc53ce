/*
 * Draws the themed table header. paintSection reads each section's title and alignment from the
 * model and hands them to LCDarkTableHeaderCell's static drawing. paintEvent fills the viewport
 * with the header colour both before and after the base painting, so the area past the last
 * section matches. Theme colours are looked up on every call.
 */
#include "LCDarkTableHeaderCell.h"

#include "CellText.h"
#include "theme/TBThemeFile.h"

#include <varnel/HVFont.h>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace {

QFont headerFont()
{
    // If makeFont gives no font, a default QFont is used.
    return HVFont::makeFont(QStringLiteral("HelveticaNeue"), 13).value_or(QFont());
}

} // namespace

void LCDarkTableHeaderCell::drawWithFrame(QPainter *painter, const QRectF &frame,
                                          const QString &title, Qt::Alignment alignment)
{
    const QColor fill = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TABLEHEADERCOLOR"));
    // Without a theme colour nothing is filled and the style's background shows.
    if (fill.isValid())
        painter->fillRect(frame, fill);
    drawInteriorWithFrame(painter, frame, title, alignment);
}

void LCDarkTableHeaderCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                                                  const QString &title, Qt::Alignment alignment)
{
    const QFont font = headerFont();
    const QFontMetricsF metrics(font);
    // The text box is 5 points in from each side and one font line high, centred. With a frame
    // height of 24 and a line height of 16, it starts 4 points below the frame's top. Its width is
    // never negative.
    const QRectF text(frame.x() + 5, frame.y() + (frame.height() - metrics.height()) / 2,
                      std::max(0.0, frame.width() - 10), metrics.height());
    quiven::drawSingleLineText(painter, text, title, font,
                               TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")),
                               alignment & Qt::AlignHorizontal_Mask);
}

LCDarkTableHeaderView::LCDarkTableHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setHighlightSections(false);
}

void LCDarkTableHeaderView::paintEvent(QPaintEvent *event)
{
    // The empty part past the last section gets the header colour too. The style draws its
    // own empty area there, so the part is filled again after the sections.
    const QColor fill = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TABLEHEADERCOLOR"));
    {
        // This painter is scoped to end before the base class opens its own on the viewport.
        QPainter painter(viewport());
        if (fill.isValid())
            painter.fillRect(event->rect(), fill);
    }
    QHeaderView::paintEvent(event);
    // end is where the sections stop in viewport coordinates. With a length of 500 and an offset
    // of 100 it is 400, so a 600-wide viewport is filled from 400 to 600.
    const int end = length() - offset();
    if (fill.isValid() && orientation() == Qt::Horizontal && end < viewport()->width()) {
        QPainter painter(viewport());
        // Only the part inside the repaint area is filled.
        painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height())
                             .intersected(event->rect()),
                         fill);
    }
}

void LCDarkTableHeaderView::paintSection(QPainter *painter, const QRect &rect,
                                         int logicalIndex) const
{
    const QString title
        = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QVariant align = model()
        ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole)
        : QVariant();
    const Qt::Alignment alignment
        = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::Alignment(Qt::AlignLeft);
    painter->save();
    // Clipped so an overlong title or fill stays inside its own section.
    painter->setClipRect(rect);
    LCDarkTableHeaderCell::drawWithFrame(painter, QRectF(rect), title, alignment);
    painter->restore();
}
