#pragma once

#include "cadra/MediaLibrary.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <cstdint>
#include <memory>
#include <vector>

// Every library item in display order, for both forms of the tracks list. The model keeps the
// library's own item list (shared, not copied) and the display order as positions into it:
// four bytes a track, and nothing made per row.
class LCTracksListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTracksListModel)

public:
    enum Column : int { TrackTitle = 0, Artist = 1, Album = 2 };
    static constexpr int kColumnCount = 3;

    explicit LCTracksListModel(QObject *parent = nullptr);

    // Shows `items` in the order given (positions into `items`); resets the model.
    void setItems(ITLibMediaItemList items, std::vector<std::uint32_t> order);
    // The item on a row; null outside the rows.
    [[nodiscard]] const ITLibMediaItem *itemAt(int row) const;
    [[nodiscard]] std::shared_ptr<const ITLibMediaItem> sharedItemAt(int row) const;
    // The items in display order (made on request).
    [[nodiscard]] ITLibMediaItemList itemsInOrder() const;
    // The bytes the display order takes beyond the library's own list.
    [[nodiscard]] std::size_t orderBytes() const
    {
        return m_order.capacity() * sizeof(std::uint32_t);
    }

    // The cells' type and colour, given to the delegate through the font and foreground roles.
    void setCellFont(const QFont &font) { m_font = font; }
    void setTextColor(const QColor &color) { m_textColor = color; }

    [[nodiscard]] static QString columnIdentifier(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    ITLibMediaItemList m_items;
    std::vector<std::uint32_t> m_order;
    QFont m_font;
    QColor m_textColor;
};
