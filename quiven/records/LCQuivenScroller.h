#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QScrollBar>

class LCShuffleTarget;

// The frames of the records scroller's knob, for a scroller of height H at position v
// (0 at the start of the document, 1 at its end). Y grows downwards, as in the scroller.
struct LCQuivenScrollerGeometry {
    QRectF knob; // K
    QRectF body; // the small square in the middle
    QRectF ring; // stroked around the body
    QRectF startArrowCut, endArrowCut; // background-coloured boxes under the arrow heads
    QPainterPath startArrow, endArrow;

    [[nodiscard]] static LCQuivenScrollerGeometry forHeight(double height, double value);
};

// The records view's vertical scroller: a wide dark strip whose knob is a rounded ring with
// two arrow heads around a small square. The knob shows the position but is not dragged:
// pressing it reshuffles the records. It lights up while the mouse is over it.
class LCQuivenScroller final : public QScrollBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCQuivenScroller)

public:
    static constexpr double kWidth = 55;
    static constexpr double kKnobHeight = 57.2;
    // The knob stops this far from each end of the strip: at the ends of its travel its
    // arrow heads, whose flat sides lie on the knob's edges, were cut off by the grid's edge.
    static constexpr double kTravelInset = 3;

    explicit LCQuivenScroller(QWidget *parent = nullptr);

    [[nodiscard]] static double scrollerWidthForControlSize() { return kWidth; }
    [[nodiscard]] static bool isCompatibleWithOverlayScrollers() { return true; }

    [[nodiscard]] LCShuffleTarget *recordsViewController() const { return m_recordsViewController; }
    void setRecordsViewController(LCShuffleTarget *controller)
    {
        m_recordsViewController = controller;
    }
    [[nodiscard]] bool grayStyle() const { return m_grayStyle; }
    void setGrayStyle(bool gray);
    [[nodiscard]] bool mouseInside() const { return m_mouseInside; }

    // The scroller's position, 0 to 1.
    [[nodiscard]] double scrollerValue() const;
    // K, the knob rectangle.
    [[nodiscard]] QRectF modifiedScrollerKnobRect() const;
    // A knob is drawn (and can be pressed) only when the document is taller than the view.
    [[nodiscard]] bool hasKnob() const { return maximum() > minimum(); }
    // The hover state for where the pointer is now, without waiting for it to move: after
    // the knob moved under a pointer that stood still.
    void updateTrackingAreas();

    [[nodiscard]] QColor backgroundColor() const;
    [[nodiscard]] QColor knobColor() const;
    [[nodiscard]] QColor arrowsColor() const;
    [[nodiscard]] static QColor arrowsHoverColor();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    void updateHover(const QPointF &position);
    void setMouseInside(bool inside);

    LCShuffleTarget *m_recordsViewController = nullptr;
    bool m_mouseInside = false;
    bool m_grayStyle = false;
};
