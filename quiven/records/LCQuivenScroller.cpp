/*
 * A vertical QScrollBar drawn as one knob with a ring and two corner arrows, where pressing the
 * knob asks the records view controller to reshuffle instead of dragging, and pressing above or
 * below it pages. forHeight() derives every shape from the bar's height and its 0 to 1 value, and
 * both painting and hit-testing use it, so they agree. The hover state follows mouse moves and is
 * re-checked when the slider moves under a resting cursor; it repaints only when it changes.
 */
#include "LCQuivenScroller.h"

#include "LCShuffleTarget.h"

#include "platform/Geometry.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace {

QPainterPath triangle(const QPointF &a, const QPointF &b, const QPointF &apex)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(apex);
    path.closeSubpath();
    return path;
}

} // namespace

LCQuivenScrollerGeometry LCQuivenScrollerGeometry::forHeight(double height, double value)
{
    using K = LCQuivenScroller;
    LCQuivenScrollerGeometry g;
    // Clamped to zero, so a bar too short for the knob pins it at the inset; value 0 to 1 then
    // places the knob's top between the inset and inset plus travel.
    const double travel = std::max(0.0, height - K::kKnobHeight - 2 * K::kTravelInset);
    g.knob = QRectF(0, K::kTravelInset + value * travel, K::kWidth, K::kKnobHeight);
    const double d = platform::R(0.24 * g.knob.width());
    // The body is inset by d on each side and by one more vertically.
    g.body = g.knob.adjusted(d, d + 1, -d, -(d + 1));
    g.ring = g.knob.adjusted(8, 8, -8, -8);
    const double top = g.knob.top(), bottom = g.knob.bottom(), right = g.knob.right();
    // Corner cuts of 24 by 12 at the knob's top left and bottom right, filled with the background
    // before the arrows go in.
    g.startArrowCut = QRectF(0, top, 24, 12);
    g.endArrowCut = QRectF(right - 24, bottom - 12, 24, 12);
    g.startArrow = triangle(QPointF(0, top), QPointF(21, top), QPointF(11, top + 13));
    g.endArrow = triangle(QPointF(right - 21, bottom), QPointF(right, bottom),
                          QPointF(right - 10, bottom - 13));
    return g;
}

LCQuivenScroller::LCQuivenScroller(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedWidth(int(kWidth));
}

void LCQuivenScroller::setGrayStyle(bool gray)
{
    m_grayStyle = gray;
    update();
}

double LCQuivenScroller::scrollerValue() const
{
    const int range = maximum() - minimum();
    // Example: minimum 0, maximum 200, value 50 give 0.25; an empty range gives 0, the knob at the
    // top.
    return range > 0 ? double(value() - minimum()) / range : 0.0;
}

QRectF LCQuivenScroller::modifiedScrollerKnobRect() const
{
    return LCQuivenScrollerGeometry::forHeight(height(), scrollerValue()).knob;
}

QColor LCQuivenScroller::backgroundColor() const
{
    return m_grayStyle ? QColor::fromRgbF(0.07f, 0.07f, 0.07f) : QColor(Qt::black);
}

QColor LCQuivenScroller::knobColor() const
{
    return m_mouseInside ? QColor::fromRgbF(0.76f, 0.76f, 0.76f) : QColor::fromRgbF(1, 1, 1, 0.62f);
}

QColor LCQuivenScroller::arrowsColor() const
{
    return m_mouseInside ? arrowsHoverColor() : QColor(Qt::white);
}

QColor LCQuivenScroller::arrowsHoverColor()
{
    // White taken 77% of the way towards the desktop's selection colour.
    const QColor accent = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // Example: an accent red of 0 gives 1 + (0 - 1) * 0.77 = 0.23.
    const auto mix = [](float from, float to) { return from + (to - from) * 0.77f; };
    return QColor::fromRgbF(mix(1, accent.redF()), mix(1, accent.greenF()), mix(1, accent.blueF()));
}

QSize LCQuivenScroller::sizeHint() const
{
    return QSize(int(kWidth), QScrollBar::sizeHint().height());
}

QSize LCQuivenScroller::minimumSizeHint() const
{
    return QSize(int(kWidth), int(kKnobHeight));
}

void LCQuivenScroller::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = backgroundColor();
    painter.fillRect(rect(), background);
    // Without a knob only the background is painted.
    if (!hasKnob())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const auto g = LCQuivenScrollerGeometry::forHeight(height(), scrollerValue());

    const QColor arrows = arrowsColor();
    painter.setPen(QPen(arrows, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(g.ring, 3, 3);
    painter.setPen(Qt::NoPen);
    for (const auto &[cut, arrow] :
         { std::pair { g.startArrowCut, g.startArrow }, std::pair { g.endArrowCut, g.endArrow } }) {
        // Drawing order matters: ring, then the cuts over its corners, then the arrows, and the
        // body last over everything.
        painter.fillRect(cut, background); // cuts the ring's corner
        painter.fillPath(arrow, arrows);
    }
    painter.setBrush(knobColor());
    painter.drawRoundedRect(g.body, 3, 3);
}

void LCQuivenScroller::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The press is always accepted and never handed to QScrollBar, so no drag starts; presses
    // other than left ones, or with no knob, do nothing.
    if (event->button() != Qt::LeftButton || !hasKnob())
        return;
    const QRectF knob = modifiedScrollerKnobRect();
    const double y = event->position().y();
    if (knob.contains(event->position())) {
        // Pressing the knob never drags it: it reshuffles the records.
        if (m_recordsViewController)
            m_recordsViewController->quiven(this);
    } else if (y < knob.top()) {
        triggerAction(SliderPageStepSub);
    } else if (y > knob.bottom()) {
        triggerAction(SliderPageStepAdd);
    }
}

void LCQuivenScroller::mouseReleaseEvent(QMouseEvent *event)
{
    // Swallowed so the base class gets no release without a press.
    event->accept();
}

void LCQuivenScroller::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    updateHover(event->position());
}

void LCQuivenScroller::leaveEvent(QEvent *event)
{
    setMouseInside(false);
    QScrollBar::leaveEvent(event);
}

void LCQuivenScroller::sliderChange(SliderChange change)
{
    QScrollBar::sliderChange(change);
    // The knob moved under a resting mouse: the hover state follows without a mouse move.
    if (underMouse())
        updateTrackingAreas();
    update();
}

void LCQuivenScroller::updateTrackingAreas()
{
    const QPointF position = mapFromGlobal(QCursor::pos());
    // A cursor off the widget maps to (-1, -1), which lies outside the knob since the knob starts
    // at x 0.
    updateHover(rect().contains(position.toPoint()) ? position : QPointF(-1, -1));
}

void LCQuivenScroller::updateHover(const QPointF &position)
{
    setMouseInside(hasKnob() && modifiedScrollerKnobRect().contains(position));
}

void LCQuivenScroller::setMouseInside(bool inside)
{
    // No repaint when the state is unchanged.
    if (m_mouseInside == inside)
        return;
    m_mouseInside = inside;
    update();
}
