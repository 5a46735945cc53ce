#pragma once

#include <QColor>
#include <QRectF>
#include <QTableView>

#include <functional>
#include <utility>
#include <vector>

namespace quiven {

// Grid style bits as tables describe them: solid and dashed horizontal lines add two points
// between rows.
namespace TableGridStyle {
constexpr int None = 0;
constexpr int SolidVertical = 1;
constexpr int SolidHorizontal = 2;
constexpr int DashedHorizontal = 8;
} // namespace TableGridStyle

// What the striped background needs of a table, in its document coordinates (y down from
// the top of row 0).
struct TableStripeGeometry {
    int numberOfRows = 0;
    double rowHeight = 0;
    int gridStyleMask = TableGridStyle::None;
    std::function<QRectF(int row)> rectOfRow;
    // The rows that meet a rectangle, as [first, first + count).
    std::function<std::pair<int, int>(const QRectF &rect)> rowsInRect;
};

// The stripes to fill inside clip: the odd rows that meet it, then rows of the same pitch
// past the last row down to the clip's bottom, and, when the clip reaches above row 0 (an
// elastic overscroll), rows above it, so that the stripes run on without a seam.
[[nodiscard]] std::vector<QRectF> stripeRectsInClip(const QRectF &clip,
                                                    const TableStripeGeometry &geometry);

} // namespace quiven

// The program's list table: it paints its own selection (a plain fill in the system's
// selection colour under the row's cells) and, with an alternatingBackgroundColor, its own
// stripes on odd rows that continue into the empty area under the last row. Its row and text
// colours follow the theme.
class HVInterfaceTableView : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVInterfaceTableView)

public:
    explicit HVInterfaceTableView(QWidget *parent = nullptr);

    // The stripe colour; invalid (the default) leaves the background to Qt's own drawing.
    [[nodiscard]] QColor alternatingBackgroundColor() const { return m_alternatingColor; }
    void setAlternatingBackgroundColor(const QColor &color);

    // The fill under everything; the palette's base colour until set.
    [[nodiscard]] QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

    // The selection fill: the system's selection colour when the table was made.
    [[nodiscard]] QColor selectionFillColor() const { return m_selectionFill; }
    void setSelectionFillColor(const QColor &color);

    // Fills clip (viewport coordinates) as the background: see stripeRectsInClip.
    void drawBackgroundInClipRect(QPainter *painter, const QRectF &clip) const;
    // The table's geometry for the stripes, in document coordinates.
    [[nodiscard]] quiven::TableStripeGeometry stripeGeometry() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyPalette();

    QColor m_alternatingColor;
    QColor m_backgroundColor;
    QColor m_selectionFill;
    bool m_applyingPalette = false;
};
