#pragma once

#include <QWidget>

// The toolbar's own view: it draws only its bottom border, one point high, in the theme's
// toolbar border colour. Its controller lays out the controls on it.
class LCToolbarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCToolbarView)

public:
    static constexpr int kHeight = 53;

    explicit LCToolbarView(QWidget *parent = nullptr);

Q_SIGNALS:
    void frameChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
};
