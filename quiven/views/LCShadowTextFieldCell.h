#pragma once

#include "PFVerticallyCenteredTextFieldCell.h"

#include <QImage>
#include <QPointF>

#include <optional>

// A text shadow: colour, offset (Qt's y-down sense: positive y falls below the text) and blur
// radius in points.
struct LCTextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
};

// The vertically placed text cell with a heavy shadow: with a shadow set, the text and its
// shadow are drawn six times over, which thickens the soft shadow into a glow that keeps
// light text readable on busy artwork.
class LCShadowTextFieldCell final : public PFVerticallyCenteredTextFieldCell {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCShadowTextFieldCell)

public:
    static constexpr int kLayeredDraws = 6;

    explicit LCShadowTextFieldCell(QObject *parent = nullptr);

    [[nodiscard]] std::optional<LCTextShadow> shadow() const { return m_shadow; }
    void setShadow(std::optional<LCTextShadow> shadow) { m_shadow = std::move(shadow); }

    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                               const quiven::CellContent &content) const override;

    // The shadow of an image's opaque parts: its alpha blurred (three box passes, which come
    // close to a Gaussian of that radius) and filled with the colour.
    [[nodiscard]] static QImage shadowImage(const QImage &source, const QColor &color,
                                            double blurRadius);

private:
    std::optional<LCTextShadow> m_shadow;
};
