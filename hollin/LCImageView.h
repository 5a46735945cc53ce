#pragma once

#include "PFBackgroundColorView.h"

#include <QImage>

// A background view that fills itself with its image (aspect fill, not clipped) at
// imageAlpha.
class LCImageView : public PFBackgroundColorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCImageView)

public:
    explicit LCImageView(QWidget *parent = nullptr);
    ~LCImageView() override;

    [[nodiscard]] QImage image() const { return m_image; }
    // Redraws only when the image really changes: setting the same image again (the same
    // shared image data) costs nothing.
    void setImage(const QImage &image);

    [[nodiscard]] double imageAlpha() const { return m_imageAlpha; }
    void setImageAlpha(double alpha) { m_imageAlpha = alpha; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_imageAlpha = 1.0;
};
