/*
 * A spinner of kSpokes radial spokes that ignores the mouse. The timer runs only between
 * startAnimation and stopAnimation; each tick moves the leading spoke on by one and repaints.
 */
#include "LCSpinningProgressIndicator.h"

#include <QPainter>

#include <cmath>

LCSpinningProgressIndicator::LCSpinningProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A full turn a second, one spoke at a time, as spinning indicators go.
    m_timer.setInterval(1000 / kSpokes);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSpokes;
        update();
    });
}

void LCSpinningProgressIndicator::startAnimation()
{
    m_timer.start();
}

void LCSpinningProgressIndicator::stopAnimation()
{
    m_timer.stop();
}

void LCSpinningProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 1;
    const double inner = outer * 0.5;
    const double thickness = side / 12.0;
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is darkest; those behind it fade.
        const int age = (m_phase - i + kSpokes) % kSpokes;
        QColor ink(0, 0, 0);
        // Age counts the steps behind the leading spoke: age 0 is opaque, and the oldest, kSpokes
        // - 1, drops to 0.25 alpha.
        ink.setAlphaF(float(1.0 - 0.75 * age / double(kSpokes - 1)));
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        p.setPen(QPen(ink, thickness, Qt::SolidLine, Qt::RoundCap));
        // The round cap adds half the thickness, so the spoke reaches outer. At side 24 (outer 11,
        // inner 5.5, thickness 2), the line runs from 5.5 to 10 and its cap ends at 11.
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        p.restore();
    }
}
