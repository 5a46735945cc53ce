#pragma once

#include <QPainterPath>
#include <QPushButton>
#include <QRectF>

// The toolbar's back button: an outlined tag pointing left (a body with rounded right-hand
// corners whose left side becomes an arrow point) and the title "Back", all in
// "TOOLBARITEM_ICON_COLOR".
class LCBackButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCBackButton)

public:
    explicit LCBackButton(QWidget *parent = nullptr);

    // The outline's parts for a button of height H, in the button's coordinates.
    struct Outline {
        QRectF body; // stroked with its two right-hand corners rounded
        QRectF clearStrip; // cleared afterwards: the body's left side goes
        QPointF arrowTop, arrowPoint, arrowBottom;
    };
    [[nodiscard]] static Outline outlineForHeight(double H);
    [[nodiscard]] static QPainterPath bodyPath(const QRectF &body);

protected:
    void paintEvent(QPaintEvent *event) override;
};
