#pragma once

#include <QRectF>
#include <QSlider>

class QPainter;

// The toolbar's sliders (volume, record size): a plain horizontal slider with the program's
// wheel behaviour, drawn by the style but in the theme's greys: the filled part of the groove
// takes "TOOLBARITEM_ICON_COLOR" instead of the desktop's accent, the rest and the knob
// "METALWINDOW_INACTIVECOLOR", following theme changes.
class LCMonochromeSlider final : public QSlider {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCMonochromeSlider)

public:
    explicit LCMonochromeSlider(QWidget *parent = nullptr);

    // A white bar with rounded ends (radius 2.5) filling rect: the slider's own bar, offered
    // to whoever draws one; the slider itself draws in the style's way.
    static void drawBarInside(QPainter &painter, const QRectF &rect, bool flipped);

    // Re-reads the theme's icon colour into the palette.
    void applyThemeColors();

protected:
    void wheelEvent(QWheelEvent *event) override;
};
