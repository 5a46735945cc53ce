#pragma once

#include <QPushButton>

// A button that knows whether the mouse is over it. Besides the enter and leave events it
// checks the pointer itself whenever it moves, resizes or shows, so that mouseInside is right
// even when the button slides under a mouse that stands still. Draws as a plain button.
class HVHoverButton : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVHoverButton)

public:
    explicit HVHoverButton(QWidget *parent = nullptr);

    [[nodiscard]] bool mouseInside() const { return m_mouseInside; }
    void setMouseInside(bool inside) { m_mouseInside = inside; }

    // Compares the pointer's position with the bounds and sends mouseEntered or mouseExited.
    void updateTrackingAreas();

    // Set mouseInside and repaint.
    virtual void mouseEntered();
    virtual void mouseExited();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_mouseInside = false;
};
