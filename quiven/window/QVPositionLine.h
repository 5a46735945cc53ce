#pragma once

#include <QWidget>

// The playing track's progress as a thin line along the toolbar's bottom edge: the played part
// in the theme's accent over the toolbar's border. A click or a drag moves the track there
// (the line follows the pointer while it is held; the seek is sent when it is let go). Shows
// nothing, and takes no clicks, while no track with a known length plays.
class QVPositionLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVPositionLine)

public:
    // The height that takes clicks; the line itself is kLineHeight points at the bottom.
    static constexpr int kHeight = 7;
    static constexpr int kLineHeight = 3;

    explicit QVPositionLine(QWidget *parent = nullptr);

    void setProgress(double elapsed, double duration);
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    [[nodiscard]] double duration() const { return m_duration; }
    // The part shown as played, 0 to 1 (the dragged place while the pointer is held).
    [[nodiscard]] double shownFraction() const;
    // The seconds a point `x` of a line `width` wide stands for.
    [[nodiscard]] static double secondsAt(double x, double width, double duration);

Q_SIGNALS:
    void seekRequested(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_elapsed = 0;
    double m_duration = 0;
    double m_dragSeconds = -1; // while held; -1 otherwise
};
