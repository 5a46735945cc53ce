/*
 * Draws playback progress as a thin bar and turns presses into seeks. setProgress stores the
 * elapsed time and length. The mouse handlers keep m_dragSeconds at the pointer's place while the
 * left button is held, and shownFraction prefers that over the elapsed time. Release emits
 * seekRequested. A duration of zero or less hides the bar and lets clicks fall through.
 */
#include "QVPositionLine.h"

#include "controls/ControlDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QVPositionLine::QVPositionLine(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("positionLine"));
    setAccessibleName(QStringLiteral("Position"));
    // Clicks fall through until setProgress reports a known length.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setCursor(Qt::PointingHandCursor);
}

void QVPositionLine::setProgress(double elapsed, double duration)
{
    const bool shown = duration > 0;
    // Nothing playing: the toolbar under the line takes the clicks (it moves the window).
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The click-through flag is set before this early return, so it follows the duration even when
    // the values repeat.
    if (elapsed == m_elapsed && duration == m_duration)
        return;
    m_elapsed = elapsed;
    m_duration = duration;
    // A drag under way is dropped when there is no longer a length to seek in.
    if (!shown)
        m_dragSeconds = -1;
    update();
}

double QVPositionLine::secondsAt(double x, double width, double duration)
{
    if (width <= 0 || duration <= 0)
        return 0;
    // Clamped so a drag past either end seeks to the start or the end: x 150 on width 100 with
    // duration 200 gives 200; x 25 gives 50.
    return std::clamp(x / width, 0.0, 1.0) * duration;
}

double QVPositionLine::shownFraction() const
{
    if (m_duration <= 0)
        return 0;
    const double seconds = m_dragSeconds >= 0 ? m_dragSeconds : m_elapsed;
    return std::clamp(seconds / m_duration, 0.0, 1.0);
}

void QVPositionLine::paintEvent(QPaintEvent *)
{
    if (m_duration <= 0)
        return;
    QPainter painter(this);
    const QRectF line(0, height() - kLineHeight, width(), kLineHeight);
    const QColor track = quiven::themeColor("AQUATOOLBAR_BORDERCOLOR");
    QColor played = quiven::themeColor("TOOLBARITEM_ACTIVE_COLOR");
    if (!played.isValid())
        played = QColor(0, 112, 222);
    if (track.isValid())
        painter.fillRect(line, track);
    painter.fillRect(QRectF(line.x(), line.y(), line.width() * shownFraction(), line.height()),
                     played);
}

void QVPositionLine::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_duration <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragSeconds = secondsAt(event->position().x(), width(), m_duration);
    update();
}

void QVPositionLine::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a press in progress change nothing.
    if (m_dragSeconds < 0)
        return;
    m_dragSeconds = secondsAt(event->position().x(), width(), m_duration);
    update();
}

void QVPositionLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragSeconds < 0 || event->button() != Qt::LeftButton)
        return;
    const double seconds = secondsAt(event->position().x(), width(), m_duration);
    m_dragSeconds = -1;
    // Set at once so the line stays at the new place until setProgress reports the player's own
    // position.
    m_elapsed = seconds;
    update();
    Q_EMIT seekRequested(seconds);
}
