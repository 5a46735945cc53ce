#pragma once

#include "cadra/LCiTunesArtist.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <memory>

class LCColumnTableView;
class LCTableRowView;
class QPainter;

namespace platform {
struct Notification;
}

// One place of the artist grid: the artist's first image as a square at the left edge and
// the name on a coloured band over the image's corner. The selected cell gets a thick frame
// and a full-width band in the selection colour. Cells are reused by the column tables: an
// artist change always comes as setItem followed by update.
class LCTableItemView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTableItemView)

public:
    explicit LCTableItemView(QWidget *parent = nullptr);
    ~LCTableItemView() override;

    // The columns view whose rowHeight sizes the image square and which opens the pane on a
    // click of the selected artist.
    void setColumnsView(LCColumnTableView *columns);
    [[nodiscard]] LCColumnTableView *columnsView() const { return m_columns; }
    // The table row this cell shows (the column table places it).
    void setRow(int row) { m_row = row; }
    [[nodiscard]] int row() const { return m_row; }

    [[nodiscard]] std::shared_ptr<LCiTunesArtist> item() const { return m_item; }
    // A different artist is kept and becomes the only artist whose new images this cell
    // hears of; the same artist again changes nothing.
    void setItem(const std::shared_ptr<LCiTunesArtist> &artist);
    [[nodiscard]] std::shared_ptr<LCiTunesArtist> lastDisplayedItem() const
    {
        return m_lastDisplayedItem;
    }
    // After every (re)use: a cell that now shows another artist is redrawn whole. (This
    // hides QWidget::update(); the cell's own repaints call QWidget::update directly.)
    void update();

    // The row view's selected state.
    [[nodiscard]] bool isSelected() const;

    // The side of the image square: the columns view's row height (86 without one).
    [[nodiscard]] double imageSquareSide() const;

    // The name's box at the cell's top-left corner, measured in the cell's size with the
    // label font; the lines that do not fit the height are cut.
    [[nodiscard]] QRectF nameRect() const;

    // The label font, "HelveticaNeue" at 15.5 points, built once for all cells.
    [[nodiscard]] static const QFont &labelFont();
    // The selection colour of the frame and band.
    [[nodiscard]] static QColor selectionColor();
    // The selection frame: the rectangle's outline stroked 16 points wide, square corners.
    static void drawAppleTVSelectionInRect(QPainter &painter, const QRectF &rect);

    // The drawing steps, in the order paintEvent runs them with the dirty rectangle.
    void drawRect(QPainter &painter, const QRectF &dirty);
    void drawArtistAlbumImages(QPainter &painter, const QRectF &dirty);
    void drawArtistLabel(QPainter &painter, const QRectF &dirty);
    void drawLabelBackground(QPainter &painter, const QRectF &nameRect);
    void drawArtistText(QPainter &painter, const QRectF &nameRect);

    // LCNewImageForArtistNotificationName for the shown artist: only a new first image, of
    // an album with a real cover, repaints, and only the image square.
    void newImageForArtist(const platform::Notification &notification);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void stopObserving();
    // Every album of the artist was looked up and none has a cover: the cell shows the
    // artist's text cover instead of an empty square.
    [[nodiscard]] bool artworkMissingForEveryAlbum() const;
    [[nodiscard]] const QImage &scaledFirstImage(const QImage &image, double side);

    QPointer<LCColumnTableView> m_columns;
    int m_row = -1;
    std::shared_ptr<LCiTunesArtist> m_item;
    std::shared_ptr<LCiTunesArtist> m_lastDisplayedItem;
    std::uint64_t m_observer = 0;
    std::uint64_t m_missingObserver = 0;

    // The first image scaled to cover the square, made when the image or the side changes:
    // scaling at every repaint would cost more than the rest of the cell's drawing.
    QImage m_scaled;
    qint64 m_scaledKey = 0;
    double m_scaledSide = 0;
    QRectF m_scaledRect;

    // The label band with its text, drawn once for what it shows.
    struct LabelKey {
        QString name;
        QSize size;
        bool selected = false;
        QRgb band = 0;
        QRgb text = 0;
        qreal dpr = 0;
        bool operator==(const LabelKey &) const = default;
    };
    LabelKey m_labelKey;
    QImage m_label;

    // The measured name box for the name and cell size it was measured for.
    mutable QString m_measuredName;
    mutable QSizeF m_measuredFor;
    mutable QRectF m_measuredRect;
};

// The row under an artist cell: it paints the window colour and, when selected, the
// selection colour as a rounded rectangle.
class LCTableRowView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTableRowView)

public:
    explicit LCTableRowView(QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // No highlight style draws no selection.
    [[nodiscard]] bool drawsSelectionHighlight() const { return m_highlight; }
    void setDrawsSelectionHighlight(bool on) { m_highlight = on; }

    void drawBackgroundInRect(QPainter &painter, const QRectF &rect);
    void drawSelectionInRect(QPainter &painter, const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    bool m_highlight = true;
};

// A small text cell: white text while its row is highlighted, black otherwise.
class LCTableItemCell final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTableItemCell)

public:
    explicit LCTableItemCell(QObject *parent = nullptr);

    void setBackgroundStyle(bool highlighted);
    [[nodiscard]] QColor textColor() const { return m_textColor; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QColor m_textColor = Qt::black;
};
