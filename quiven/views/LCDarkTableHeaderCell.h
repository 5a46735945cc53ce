#pragma once

#include <QHeaderView>
#include <QRectF>
#include <QString>

class QPainter;

// The table header cell of the themed tables: the frame filled with "WINDOW_TABLEHEADERCOLOR"
// and the title in "HelveticaNeue" 13 in "WINDOW_TEXTCOLOR", both read at every draw so a
// theme change shows at the next repaint.
class LCDarkTableHeaderCell final {
public:
    static void drawWithFrame(QPainter *painter, const QRectF &frame, const QString &title,
                              Qt::Alignment alignment = Qt::AlignLeft);
    // The title alone, placed as a header title is: 5 points in from the side it is aligned
    // to, centred vertically, cut at the tail when too long.
    static void drawInteriorWithFrame(QPainter *painter, const QRectF &frame, const QString &title,
                                      Qt::Alignment alignment = Qt::AlignLeft);
};

// A horizontal header whose every section draws as an LCDarkTableHeaderCell.
class LCDarkTableHeaderView final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCDarkTableHeaderView)

public:
    explicit LCDarkTableHeaderView(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
};
