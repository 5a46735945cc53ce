#pragma once

#include <QWidget>

// A white placard with a light grey hairline along its bottom edge.
class LCPlacardView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCPlacardView)

public:
    explicit LCPlacardView(QWidget *parent = nullptr);

    [[nodiscard]] bool isOpaque() const { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
