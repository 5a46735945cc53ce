#pragma once

#include "ControlDrawing.h"

#include <QImage>
#include <QPushButton>
#include <QRectF>

// A toolbar button with its image over its title: the image scaled to 22 points high and
// centred at the top, slightly see-through; the 11-point title centred along the bottom in
// "TOOLBARITEM_INACTIVE_COLOR".
class LCToolbarButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCToolbarButton)

public:
    static constexpr double kImageHeight = 22;
    static constexpr double kImageOpacity = 0.86;

    explicit LCToolbarButton(QWidget *parent = nullptr);

    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage &image);

    // A vertical offset the toolbar layout reads.
    [[nodiscard]] float YOffset() const { return m_yOffset; }
    void setYOffset(float offset) { m_yOffset = offset; }
    // Kept for whoever sets it; the title is always 11 points.
    [[nodiscard]] float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }

    // The title in the 11-point system font coloured "TOOLBARITEM_INACTIVE_COLOR".
    [[nodiscard]] quiven::AttributedTitle attrTitle() const;
    // Where the image and the title go in bounds.
    [[nodiscard]] static QRectF imageRect(const QRectF &bounds, const QSizeF &imageSize);
    [[nodiscard]] static QRectF titleRect(const QRectF &bounds, const QSizeF &titleSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    float m_yOffset = 0;
    float m_fontSize = 0;
};
