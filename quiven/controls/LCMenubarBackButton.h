#pragma once

#include "HVHoverButton.h"

#include <QRectF>

// The item panes' "BACK" button in the menubar: white title between a back triangle and an
// "esc" key cap, on black. At rest it sits under an 86% black veil; under the mouse the veil
// lifts and the title and both images turn blue.
class LCMenubarBackButton final : public HVHoverButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCMenubarBackButton)

public:
    static constexpr double kVeilAlpha = 0.86;
    static constexpr double kImageGap = 9;

    explicit LCMenubarBackButton(QWidget *parent = nullptr);

    [[nodiscard]] static QColor hoverColor() { return QColor::fromRgbF(0, 0.478f, 1, 1); }
    // The title's rectangle: its own size centred in the bounds.
    [[nodiscard]] QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
