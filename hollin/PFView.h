#pragma once

#include <QWidget>

// A view base with a frame-change hook: frameDidChange() runs after every move and every
// resize. Qt hands a hidden widget its pending move and resize when it is shown, so a view
// built hidden hears of its frame at the latest when it first appears.
class PFView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFView)

public:
    explicit PFView(QWidget *parent = nullptr);
    ~PFView() override;

    // Does nothing here; subclasses that follow their frame override it.
    virtual void frameDidChange();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
