#pragma once

#include <QImage>
#include <QPushButton>

// A borderless momentary button (the album cover's play/pause): its image, or its alternate
// image while pressed, centred, the whole button at 86% opacity.
class LCButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCButton)

public:
    static constexpr double kAlpha = 0.86;

    explicit LCButton(QWidget *parent = nullptr);

    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage &image);
    [[nodiscard]] QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _setup();

    QImage m_image;
    QImage m_alternateImage;
};
