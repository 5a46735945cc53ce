#pragma once

#include "ControlDrawing.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class HVSegmentedControl;
class QPainter;

// The drawing of the view-mode tabs: no bezel, each segment's image tinted (the accent for
// the selected one, the icon colour at 76% for the others) with its title, in one of two
// arrangements: icon mode (image over title, fixed-width segments) or text mode (image
// beside title).
class HVSegmentedCell final {
public:
    // A segment's title as drawn: 12-point system font, "TOOLBARITEM_ACTIVE_COLOR" when
    // selected, "TOOLBARITEM_INACTIVE_COLOR" otherwise.
    struct AttributedTitle {
        QString text;
        QFont font;
        QColor color;
    };

    static constexpr double kIconModeWidth = 58;
    static constexpr double kIconHeight = 22;
    static constexpr double kUnselectedOpacity = 0.76;

    [[nodiscard]] double theWidthForSegment(int segment, const HVSegmentedControl &control) const;
    [[nodiscard]] AttributedTitle attrTitleForSegment(int segment,
                                                      const HVSegmentedControl &control) const;

    void drawWithFrame(QPainter &painter, const QRectF &frame,
                       const HVSegmentedControl &control) const;
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame,
                               const HVSegmentedControl &control) const;
    void drawSegment(int segment, const QRectF &frame, QPainter &painter,
                     const HVSegmentedControl &control) const;

    // Where a segment's image and title go within its frame f.
    struct SegmentLayout {
        QRectF image;
        QRectF title;
    };
    [[nodiscard]] static SegmentLayout layoutSegment(const QRectF &f, const QSizeF &imageSize,
                                                     const QSizeF &titleSize, bool iconMode);
};

// The view-mode tabs: segments side by side, one selected at a time. A click on a segment
// selects it and emits segmentClicked, the control's action.
class HVSegmentedControl final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVSegmentedControl)

public:
    explicit HVSegmentedControl(QWidget *parent = nullptr);

    [[nodiscard]] bool iconMode() const { return m_iconMode; }
    void setIconMode(bool iconMode);

    [[nodiscard]] int segmentCount() const { return int(m_segments.size()); }
    void setSegmentCount(int count);
    [[nodiscard]] QString labelForSegment(int segment) const;
    void setLabel(const QString &label, int segment);
    [[nodiscard]] QImage imageForSegment(int segment) const;
    void setImage(const QImage &image, int segment);
    [[nodiscard]] double widthForSegment(int segment) const;
    void setWidth(double width, int segment);

    // -1 when none is selected.
    [[nodiscard]] int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    [[nodiscard]] bool isSelectedForSegment(int segment) const { return segment == m_selected; }

    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Each segment as wide as the cell wants (the second one 3 points narrower), and the
    // control as wide as they are together. The height stays.
    void sizeToFit();

    [[nodiscard]] const HVSegmentedCell &cell() const { return m_cell; }
    // A segment's frame: the segments sit side by side from x 0, as tall as the control.
    [[nodiscard]] QRectF frameForSegment(int segment) const;
    [[nodiscard]] int segmentAt(const QPointF &point) const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Segment {
        QString label;
        QImage image;
        double width = 0;
    };
    bool validSegment(int segment) const { return segment >= 0 && segment < segmentCount(); }

    std::vector<Segment> m_segments;
    HVSegmentedCell m_cell;
    bool m_iconMode = false;
    int m_selected = -1;
    int m_pressed = -1;
    int m_tag = 0;
};
