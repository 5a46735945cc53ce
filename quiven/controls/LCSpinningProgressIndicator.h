#pragma once

#include <QTimer>
#include <QWidget>

// An indeterminate, spinning progress indicator of the regular control size: twelve spokes
// whose darkness runs round the circle. Drawn dark; a BrightnessEffect tints it for the
// theme.
class LCSpinningProgressIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCSpinningProgressIndicator)

public:
    static constexpr int kSide = 32;
    static constexpr int kSpokes = 12;

    explicit LCSpinningProgressIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    [[nodiscard]] bool isAnimating() const { return m_timer.isActive(); }
    // The spoke that is darkest now; moves on one spoke per tick.
    [[nodiscard]] int phase() const { return m_phase; }

    void sizeToFit() { resize(kSide, kSide); }
    [[nodiscard]] QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_phase = 0;
};
