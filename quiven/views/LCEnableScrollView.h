#pragma once

#include <QPointer>
#include <QScrollArea>

// A scroll view whose wheel scrolling can be switched off (the tracks list turns it off while
// it rebuilds). While off, wheel events are swallowed here: they neither scroll this view nor
// travel on to an enclosing one. Scroll bars and keys still work.
class LCEnableScrollView final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCEnableScrollView)

public:
    explicit LCEnableScrollView(QWidget *parent = nullptr);

    [[nodiscard]] bool scrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    // A view inside that scrolls itself (a table is its own scroll view): its wheel events
    // obey scrollEnabled too.
    void watchWheelEventsOf(QWidget *widget);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_scrollEnabled = true;
    // Held weakly: they may go before this view does.
    QList<QPointer<QObject>> m_watched;
};
