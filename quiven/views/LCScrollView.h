#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>

// A scroll view that follows vertical swipes only, so that a sideways swipe stays free for
// the window. It keeps three things for its owner, which decides what they are for.
class LCScrollView final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCScrollView)

public:
    explicit LCScrollView(QWidget *parent = nullptr);

    [[nodiscard]] static bool wantsScrollEventsForSwipeTrackingOnAxis(Qt::Orientation axis)
    {
        return axis == Qt::Vertical;
    }

    [[nodiscard]] QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    [[nodiscard]] std::function<void()> didScrollAction() const { return m_didScrollAction; }
    void setDidScrollAction(std::function<void()> action) { m_didScrollAction = std::move(action); }
    [[nodiscard]] QWidget *coversView() const { return m_coversView; }
    void setCoversView(QWidget *view) { m_coversView = view; }

private:
    QPointer<QObject> m_delegate;
    std::function<void()> m_didScrollAction;
    QPointer<QWidget> m_coversView;
};
