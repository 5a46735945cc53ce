/*
 * A flat three-column table model over a shared list of library items and a vector of positions
 * into it. Row r shows item m_items[m_order[r]], so reordering touches only the four-byte
 * positions. setItems replaces both inside a model reset. Text comes through the display role, and
 * one font and one colour serve every cell through the font and foreground roles.
 */
#include "LCTracksListModel.h"

LCTracksListModel::LCTracksListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The model is reset around the swap, so views drop their rows and selection. Positions are
// filtered, not deduplicated: with 3 items, {2, 5, 0, 0} becomes {2, 0, 0} and item 0 shows twice.
void LCTracksListModel::setItems(ITLibMediaItemList items, std::vector<std::uint32_t> order)
{
    beginResetModel();
    m_items = std::move(items);
    m_order = std::move(order);
    // An order that names items the list does not have would read past it.
    std::erase_if(m_order, [n = std::uint64_t(m_items.size())](std::uint32_t i) { return i >= n; });
    endResetModel();
}

const ITLibMediaItem *LCTracksListModel::itemAt(int row) const
{
    // Negative rows and rows past the order answer null; at() checks the position again.
    if (row < 0 || std::size_t(row) >= m_order.size())
        return nullptr;
    return m_items.at(m_order[std::size_t(row)]).get();
}

std::shared_ptr<const ITLibMediaItem> LCTracksListModel::sharedItemAt(int row) const
{
    if (row < 0 || std::size_t(row) >= m_order.size())
        return nullptr;
    return m_items.at(m_order[std::size_t(row)]);
}

// One shared pointer is copied per row, in row order; a position repeated in the order repeats the
// item.
ITLibMediaItemList LCTracksListModel::itemsInOrder() const
{
    ITLibMediaItemList list;
    list.reserve(qsizetype(m_order.size()));
    for (const std::uint32_t i : m_order)
        list.append(m_items.at(i));
    return list;
}

// Names for the three columns; any other number gives an empty string.
QString LCTracksListModel::columnIdentifier(int column)
{
    switch (column) {
    case TrackTitle:
        return QStringLiteral("trackTitle");
    case Artist:
        return QStringLiteral("artist");
    case Album:
        return QStringLiteral("album");
    default:
        return {};
    }
}

int LCTracksListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_order.size());
}

int LCTracksListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LCTracksListModel::data(const QModelIndex &index, int role) const
{
    const ITLibMediaItem *item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TrackTitle:
            return item->title();
        case Artist:
            return item->artistName();
        case Album:
            return item->albumTitle();
        default:
            return {};
        }
    case Qt::FontRole:
        return m_font;
    case Qt::ForegroundRole:
        // With no colour set, the foreground is left to the view's palette.
        return m_textColor.isValid() ? QVariant(m_textColor) : QVariant();
    default:
        return {};
    }
}

QVariant LCTracksListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; row headers get none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TrackTitle:
        return QStringLiteral("Track");
    case Artist:
        return QStringLiteral("Artist");
    case Album:
        return QStringLiteral("Album");
    default:
        return {};
    }
}

Qt::ItemFlags LCTracksListModel::flags(const QModelIndex &index) const
{
    // Selectable, never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
