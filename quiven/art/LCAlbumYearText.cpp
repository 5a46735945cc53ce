/*
 * Draws a release-year badge. setYear and setYearFont store a value and schedule a repaint.
 * sizeToFit sizes the widget from the measured year and places it at its parent's bottom-right.
 * paintEvent lays out a black box and white text through drawingForSize.
 */
#include "LCAlbumYearText.h"

#include <hollin/HVTextMeasure.h>
#include <platform/Geometry.h>

#include <QPainter>

LCAlbumYearText::LCAlbumYearText(QWidget *parent)
    : QWidget(parent)
{
    // Clicks on the badge pass through to the cover view underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

LCAlbumYearText::~LCAlbumYearText() = default;

void LCAlbumYearText::setYear(const QString &year)
{
    m_year = year;
    QWidget::update();
}

void LCAlbumYearText::setYearFont(const QFont &font)
{
    m_font = font;
    QWidget::update();
}

LCAlbumYearText::FontAttributes LCAlbumYearText::year_fontAttr() const
{
    return { m_font, QColor(Qt::white) };
}

QSizeF LCAlbumYearText::yearSize() const
{
    return hollin::sizeOfText(m_year, year_fontAttr().font,
                              QSizeF(hollin::kUnboundedExtent, hollin::kUnboundedExtent));
}

void LCAlbumYearText::sizeToFit()
{
    const QSizeF size = yearSize();
    // The width is the text width plus 35 % of its height; for example, text 40 by 20 gives 40
    // plus 7, each passed through R.
    const double width = platform::R(size.width()) + platform::R(0.35 * size.height());
    const QWidget *parent = parentWidget();
    // Without a parent, the badge's own size stands in, so x comes out as 0.
    const double parentWidth = parent ? parent->width() : width;
    const double parentHeight = parent ? parent->height() : size.height();
    // y = 0 from the parent's bottom edge.
    const QRectF frame = platform::flipRectY(
        QRectF(parentWidth - width, 0, width, size.height()), parentHeight);
    setGeometry(frame.toAlignedRect());
}

LCAlbumYearText::Drawing LCAlbumYearText::drawingForSize(const QSizeF &bounds,
                                                         const QSizeF &textSize)
{
    const double W = bounds.width();
    const double H = bounds.height();
    // d is 9 % of the badge height; it sets both the box's inset and the text's shift.
    const double d = platform::R(0.09 * H);
    // In the badge's upward coordinates the box is the bounds inset by d, moved d right and
    // d down: (2d, 0, W - 2d, H - 2d); the text's rectangle starts d below the bottom.
    const QRectF box(2 * d, 0, W - 2 * d, H - 2 * d);
    // The text is centred on the badge and then moved d right, so it stays centred on the box,
    // which is shifted by the same amount.
    const QRectF text(platform::R(W / 2 - textSize.width() / 2) + d, -d, textSize.width(), H);
    return { platform::flipRectY(box, H), platform::flipRectY(text, H) };
}

void LCAlbumYearText::paintEvent(QPaintEvent *)
{
    const QSizeF textSize = yearSize();
    // The layout is worked out again from the current size on every paint, so a resize needs no
    // further call.
    const Drawing drawing = drawingForSize(size(), textSize);
    const FontAttributes attributes = year_fontAttr();
    QPainter painter(this);
    painter.fillRect(drawing.box, Qt::black);
    painter.setFont(attributes.font);
    painter.setPen(attributes.color);
    // The text is drawn on one line at the top-left of its rectangle; the horizontal centring
    // comes from drawingForSize.
    painter.drawText(drawing.text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), m_year);
}
