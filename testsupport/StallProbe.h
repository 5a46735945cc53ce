#pragma once

// The longest time the calling thread's event loop did not turn, measured by a short timer:
// each gap between its firings beyond the interval is time the loop was busy elsewhere.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace testsupport {

class StallProbe final {
public:
    explicit StallProbe(int intervalMs = 5)
        : m_intervalMs(intervalMs)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    // Starts afresh; the stall counts from now.
    void start()
    {
        m_max = 0;
        m_ticks = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Ends the measurement, counting the time since the last turn as well.
    void stop()
    {
        tick();
        m_timer.stop();
    }
    [[nodiscard]] qint64 maxStallMs() const { return m_max; }
    [[nodiscard]] int ticks() const { return m_ticks; }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_max = std::max(m_max, now - m_last - m_intervalMs);
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_intervalMs = 5;
    qint64 m_last = 0;
    qint64 m_max = 0;
    int m_ticks = 0;
};

} // namespace testsupport
