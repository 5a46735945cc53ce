/*
 * Holds one QColor behind a mutex, returning a copy taken under the lock; a new handle holds a
 * default QColor, which is invalid.
 */
#pragma once

#include <QColor>

#include <mutex>

// A bare handle on a colour.
class HVColor final
{
public:
    HVColor() = default;
    HVColor(const HVColor &) = delete;
    HVColor &operator=(const HVColor &) = delete;

    [[nodiscard]] QColor objRef() const
    {
        std::lock_guard lock(m_mutex);
        return m_color;
    }
    void setObjRef(const QColor &color)
    {
        std::lock_guard lock(m_mutex);
        m_color = color;
    }

private:
    // Mutable so the const getter can still lock it.
    mutable std::mutex m_mutex;
    QColor m_color;
};
