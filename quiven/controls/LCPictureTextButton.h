#pragma once

#include <QPushButton>
#include <QRectF>

// A pill-shaped toggle with a text label (the record's "Lyrics" switch): filled in
// "TOOLBARITEM_ICON_COLOR" with the title in "METALTOOLBAR_COLOR" when on, outlined in the
// icon colour with the title in it when off.
class LCPictureTextButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCPictureTextButton)

public:
    explicit LCPictureTextButton(QWidget *parent = nullptr);

    // The pill: 54 x 27 at the origin, inset by a point on each side when off.
    [[nodiscard]] static QRectF pillRect(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
};
