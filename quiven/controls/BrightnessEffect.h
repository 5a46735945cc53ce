#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>

namespace quiven {

// The brightness part of a colour-controls filter: brightness is added to each colour
// component (0 to 1 scale, clamped), alpha is kept. Works on the straight colours, so a
// half-transparent pixel brightens as much as an opaque one and a clear pixel stays clear.
[[nodiscard]] QImage imageWithBrightness(const QImage &image, double brightness);

// A colour's white component: its grey level (the luma of its RGB for colours that are no
// grey), 0 to 1.
[[nodiscard]] double whiteComponent(const QColor &color);

} // namespace quiven

// The same as a widget effect: the widget draws as usual and is brightened on its way to the
// screen.
class BrightnessEffect final : public QGraphicsEffect {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrightnessEffect)

public:
    explicit BrightnessEffect(double brightness, QObject *parent = nullptr);

    [[nodiscard]] double brightness() const { return m_brightness; }
    void setBrightness(double brightness);

protected:
    void draw(QPainter *painter) override;

private:
    double m_brightness = 0;
};
