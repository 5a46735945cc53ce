#pragma once

#include "art/LCAlbumArtView.h"

#include "cadra/LCiTunesAlbum.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

class LCAlbumArtView;

namespace quiven::artists {

// Where item i of a flow of square items goes: rows from the top-left, items of edge `edge`
// at least `spacing` apart, `inset` from every side of a view `width` wide.
struct FlowLayout {
    double edge = 0;
    double spacing = 28;
    double inset = 28;

    [[nodiscard]] int itemsPerRow(double width) const;
    [[nodiscard]] QRectF itemFrame(int index, double width) const;
    [[nodiscard]] double contentHeight(int count, double width) const;
};

} // namespace quiven::artists

// The title under an album cover: centred, word-wrapped, at most two lines (the second cut
// with an ellipsis when the title goes on).
class LCArtistAlbumTitleField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCArtistAlbumTitleField)

public:
    static constexpr int kMaximumLines = 2;

    explicit LCArtistAlbumTitleField(QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    void setColors(const QColor &background, const QColor &text);
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    [[nodiscard]] QColor backgroundColor() const { return m_background; }
    [[nodiscard]] const QFont &font() const { return m_font; }
    // The height of the lines the title takes in this field's width.
    [[nodiscard]] double usedHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_background;
    QColor m_textColor;
    QFont m_font;
};

// One album of the artist albums pane: the cover (LCAlbumArtView) above a two-line title.
// The view is built only by load(); update() shows `album`.
class LCArtistAlbum_CollectionViewItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCArtistAlbum_CollectionViewItem)

public:
    // The height of the title band under the cover.
    static constexpr double kTitleHeight = 45;
    // The cover's distance from the item's left edge (and 23 from the right).
    static constexpr double kArtLeft = 22;

    explicit LCArtistAlbum_CollectionViewItem(QObject *parent = nullptr);
    ~LCArtistAlbum_CollectionViewItem() override;

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> album() const { return m_album; }
    void setAlbum(const std::shared_ptr<LCiTunesAlbum> &album) { m_album = album; }
    [[nodiscard]] LCAlbumArtView *albumArt() const { return m_albumArt; }
    [[nodiscard]] QWidget *view() const { return m_view; }
    [[nodiscard]] LCArtistAlbumTitleField *textField() const { return m_textField; }

    // Builds the item view (at 0 x 0; the grid gives it its size, and the parts follow).
    void load();
    // Shows `album`: its cover and its title without "(Remastered ...)" and the like.
    void update();

private:
    QString m_identifier;
    std::shared_ptr<LCiTunesAlbum> m_album;
    QPointer<QWidget> m_view;
    QPointer<LCAlbumArtView> m_albumArt;
    QPointer<LCArtistAlbumTitleField> m_textField;
};

// The album grid of the artist albums pane: square items in rows, one selectable at a time.
// Its owner gives the item count and makes each item; a click selects the item under it and
// tells the owner.
class LCArtistAlbumsCollectionView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCArtistAlbumsCollectionView)

public:
    struct DataSource {
        std::function<int()> numberOfItems;
        std::function<LCArtistAlbum_CollectionViewItem *(int index)> itemForIndex;
        std::function<void(int index)> didSelectItem;
    };

    explicit LCArtistAlbumsCollectionView(QWidget *parent = nullptr);
    ~LCArtistAlbumsCollectionView() override;

    void setDataSource(DataSource source) { m_source = std::move(source); }
    // Sets the item edge and places the items for it.
    void setItemEdge(double edge);
    [[nodiscard]] const quiven::artists::FlowLayout &layout() const { return m_layout; }
    void setBackgroundColor(const QColor &color);

    // Drops the items and asks for every item again.
    void reloadData();
    [[nodiscard]] int numberOfItems() const { return int(m_items.size()); }
    // The item shown at an index; null when there is none.
    [[nodiscard]] LCArtistAlbum_CollectionViewItem *itemAtIndex(int index) const;
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // Selects the item (programmatically: the owner is not told).
    void selectItem(int index);
    void deselectAll() { m_selected = -1; }
    [[nodiscard]] int indexAt(const QPoint &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeItems();

    DataSource m_source;
    quiven::artists::FlowLayout m_layout;
    QColor m_background;
    QList<QPointer<LCArtistAlbum_CollectionViewItem>> m_items;
    int m_selected = -1;
};
