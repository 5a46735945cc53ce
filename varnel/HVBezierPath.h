/*
 * Holds one QPainterPath behind a mutex so threads can read and replace it. Each read returns by
 * value, so a later setObjRef never alters a path already handed out.
 */
#pragma once

#include <QPainterPath>

#include <mutex>

// A bare handle on a path.
class HVBezierPath final
{
public:
    HVBezierPath() = default;
    // Not copyable, since the mutex cannot be copied; share one handle instead.
    HVBezierPath(const HVBezierPath &) = delete;
    HVBezierPath &operator=(const HVBezierPath &) = delete;

    [[nodiscard]] QPainterPath objRef() const
    {
        std::lock_guard lock(m_mutex);
        return m_path;
    }
    void setObjRef(const QPainterPath &path)
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
    }

private:
    mutable std::mutex m_mutex;
    QPainterPath m_path;
};
