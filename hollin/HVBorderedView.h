#pragma once

#include "PFView.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Which edges HVBorderedView draws. Top and bottom are meant visually: top is the bounds'
// maximum y in the y-up sense, that is Qt's row 0.
enum HVBorderEdge : int {
    HVBorderEdgeLeft = 1,
    HVBorderEdgeTop = 2,
    HVBorderEdgeRight = 4,
    HVBorderEdgeBottom = 8,
};

namespace hollin {

// The frame, in the y-up sense relative to the bordered view's bounds, that the kept view
// is given; none when the kept view is left where it is (autosizeView off).
[[nodiscard]] std::optional<QRectF> keptWithinBorderFrame(const QSizeF &bounds, int borderEdges,
                                                          bool autosizeView);

} // namespace hollin

// A view that draws 1-point borders on chosen edges and keeps one subview inside them.
class HVBorderedView : public PFView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVBorderedView)

public:
    explicit HVBorderedView(QWidget *parent = nullptr);
    ~HVBorderedView() override;

    [[nodiscard]] bool autosizeView() const { return m_autosizeView; }
    void setAutosizeView(bool autosize) { m_autosizeView = autosize; }

    [[nodiscard]] qint32 borderEdges() const { return m_borderEdges; }
    void setBorderEdges(qint32 edges) { m_borderEdges = edges; }

    // Invalid until set or first drawn (drawing stores grey 0.62 when none is set).
    [[nodiscard]] QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; }

    [[nodiscard]] QWidget *viewKeptWithinBorderBounds() const { return m_keptView; }
    void setViewKeptWithinBorderBounds(QWidget *view) { m_keptView = view; }

    // The default border grey.
    [[nodiscard]] static QColor defaultBorderColor();

    void frameDidChange() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_autosizeView = false;
    qint32 m_borderEdges = 0;
    QColor m_borderColor;
    QPointer<QWidget> m_keptView;
};
