/*
 * A row of selectable tabs drawn without a bezel. HVSegmentedControl stores each segment's label,
 * image and width plus the selection, and hands painting to its HVSegmentedCell, which reads them
 * back through the control's getters. Segments sit side by side, each frame starting at the sum of
 * the widths before it, so widths must be set, directly or by sizeToFit, before a segment can be
 * drawn or clicked. A click selects a segment only when press and release fall on the same one,
 * and then emits segmentClicked.
 */
#include "HVSegmentedControl.h"

#include "ControlDrawing.h"
#include "views/CellText.h"

#include <hollin/HVFonts.h>
#include <platform/Geometry.h>

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using platform::R;

// --- the cell ---------------------------------------------------------------------------------

double HVSegmentedCell::theWidthForSegment(int segment, const HVSegmentedControl &control) const
{
    // Icon mode ignores the content: every segment is 58 points. Otherwise the width is image,
    // 3-point gap, title and 14 points of padding: a 16-point image with a 40-point title gives 16
    // + 3 + 40 + 14 = 73.
    if (control.iconMode())
        return kIconModeWidth;
    const AttributedTitle title = attrTitleForSegment(segment, control);
    const double imageWidth = quiven::imagePointSize(control.imageForSegment(segment)).width();
    return imageWidth + 3 + quiven::naturalTextSize(title.text, title.font).width() + 14;
}

HVSegmentedCell::AttributedTitle
HVSegmentedCell::attrTitleForSegment(int segment, const HVSegmentedControl &control) const
{
    // When the theme lacks the colour, it comes back invalid and drawTextAt skips the title.
    return { control.labelForSegment(segment), hollin::systemFontOfSize(12),
             quiven::themeColor(control.isSelectedForSegment(segment)
                                    ? "TOOLBARITEM_ACTIVE_COLOR"
                                    : "TOOLBARITEM_INACTIVE_COLOR") };
}

void HVSegmentedCell::drawWithFrame(QPainter &painter, const QRectF &frame,
                                    const HVSegmentedControl &control) const
{
    // No bezel: the tabs are only their images and titles.
    drawInteriorWithFrame(painter, frame, control);
}

void HVSegmentedCell::drawInteriorWithFrame(QPainter &painter, const QRectF &,
                                            const HVSegmentedControl &control) const
{
    // The frame passed in is ignored; frameForSegment places each segment.
    for (int i = 0; i < control.segmentCount(); ++i)
        drawSegment(i, control.frameForSegment(i), painter, control);
}

HVSegmentedCell::SegmentLayout HVSegmentedCell::layoutSegment(const QRectF &f,
                                                              const QSizeF &imageSize,
                                                              const QSizeF &titleSize,
                                                              bool iconMode)
{
    SegmentLayout out;
    if (iconMode) {
        // Scaled to the fixed 22-point icon height, keeping its aspect: a 32 x 16 image becomes 44
        // wide. An empty image gets no rectangle, so nothing is drawn for it.
        const double width
            = imageSize.isEmpty() ? 0 : imageSize.width() * kIconHeight / imageSize.height();
        if (!imageSize.isEmpty())
            out.image = QRectF(f.x() + R(f.width() * 0.5 - width * 0.5), 0, width, kIconHeight);
        // The title is centred horizontally and rests on the frame's bottom edge, under the image.
        out.title = QRectF(f.x() + R(f.width() * 0.5 - titleSize.width() * 0.5),
                           f.bottom() - titleSize.height(), titleSize.width(), titleSize.height());
    } else {
        // Text mode puts the image at its natural size 3 points below the frame's top, and the
        // title 3 points to its right, centred vertically and moved 2 points down.
        out.image = QRectF(QPointF(f.x(), f.y() + 3), imageSize);
        out.title = QRectF(out.image.right() + 3, R(f.center().y() - titleSize.height() * 0.5) + 2,
                           f.width(), titleSize.height());
    }
    return out;
}

void HVSegmentedCell::drawSegment(int segment, const QRectF &frame, QPainter &painter,
                                  const HVSegmentedControl &control) const
{
    const bool selected = control.isSelectedForSegment(segment);
    const QImage image = quiven::tintedOrPlain(
        control.imageForSegment(segment),
        quiven::themeColor(selected ? "TOOLBARITEM_ACTIVE_COLOR" : "TOOLBARITEM_ICON_COLOR"));
    const AttributedTitle title = attrTitleForSegment(segment, control);
    const SegmentLayout layout
        = layoutSegment(frame, quiven::imagePointSize(image),
                        quiven::naturalTextSize(title.text, title.font), control.iconMode());
    quiven::drawImageInRect(painter, image, layout.image, selected ? 1.0 : kUnselectedOpacity);
    quiven::drawTextAt(painter, layout.title.topLeft(), title.text, title.font, title.color);
}

// --- the control ------------------------------------------------------------------------------

HVSegmentedControl::HVSegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    quiven::repaintOnThemeChange(this);
}

void HVSegmentedControl::setIconMode(bool iconMode)
{
    m_iconMode = iconMode;
    update();
}

void HVSegmentedControl::setSegmentCount(int count)
{
    // A negative count gives zero segments. New segments start with an empty label, a null image
    // and width 0, so they take no room until a width is set.
    m_segments.resize(std::size_t(std::max(0, count)));
    // A selection past the new end is dropped.
    if (m_selected >= segmentCount())
        m_selected = -1;
    update();
}

QString HVSegmentedControl::labelForSegment(int segment) const
{
    return validSegment(segment) ? m_segments[std::size_t(segment)].label : QString();
}

void HVSegmentedControl::setLabel(const QString &label, int segment)
{
    if (!validSegment(segment))
        return;
    m_segments[std::size_t(segment)].label = label;
    update();
}

QImage HVSegmentedControl::imageForSegment(int segment) const
{
    return validSegment(segment) ? m_segments[std::size_t(segment)].image : QImage();
}

void HVSegmentedControl::setImage(const QImage &image, int segment)
{
    if (!validSegment(segment))
        return;
    m_segments[std::size_t(segment)].image = image;
    update();
}

double HVSegmentedControl::widthForSegment(int segment) const
{
    return validSegment(segment) ? m_segments[std::size_t(segment)].width : 0;
}

void HVSegmentedControl::setWidth(double width, int segment)
{
    if (!validSegment(segment))
        return;
    m_segments[std::size_t(segment)].width = width;
    // The width feeds sizeHint, so the layout is told to ask again.
    updateGeometry();
    update();
}

void HVSegmentedControl::setSelectedSegment(int segment)
{
    // An out-of-range index, -1 included, clears the selection.
    m_selected = validSegment(segment) ? segment : -1;
    update();
}

void HVSegmentedControl::sizeToFit()
{
    double total = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        double width = m_cell.theWidthForSegment(i, *this);
        if (i == 1)
            width -= 3;
        setWidth(width, i);
        total += width;
    }
    // Rounded up so a fractional total is never cut off.
    resize(int(std::ceil(total)), height());
}

QRectF HVSegmentedControl::frameForSegment(int segment) const
{
    double x = 0;
    // Sums the widths of all earlier segments: for segment 2 with widths 73 and 70, x is 143. An
    // out-of-range index gets width 0.
    for (int i = 0; i < segment && i < segmentCount(); ++i)
        x += widthForSegment(i);
    return QRectF(x, 0, widthForSegment(segment), height());
}

int HVSegmentedControl::segmentAt(const QPointF &point) const
{
    for (int i = 0; i < segmentCount(); ++i)
        if (frameForSegment(i).contains(point))
            return i;
    return -1;
}

QSize HVSegmentedControl::sizeHint() const
{
    double total = 0;
    for (const Segment &s : m_segments)
        total += s.width;
    // At least 36 tall, or the current height if that is greater.
    return QSize(int(std::ceil(total)), std::max(height(), 36));
}

void HVSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_cell.drawWithFrame(painter, QRectF(rect()), *this);
}

void HVSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembers the pressed segment, -1 when off all of them, for the release to compare against.
    m_pressed = segmentAt(event->position());
    event->accept();
}

void HVSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int segment = segmentAt(event->position());
    // Pressing on one segment and releasing on another, or outside all of them, selects nothing;
    // the press is forgotten either way.
    const bool clicked = segment >= 0 && segment == m_pressed;
    m_pressed = -1;
    event->accept();
    if (!clicked)
        return;
    setSelectedSegment(segment);
    Q_EMIT segmentClicked(segment);
}
