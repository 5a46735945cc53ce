#pragma once

#include "collections/QVCollection.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>

class QVCollectionsSaver;
namespace platform {
struct Notification;
}

namespace quiven::collections {

// The Collections view's frames for a view of that size, in Qt's coordinates: the names list
// on the left keeps its width (190 points, 0.38 of the 500-point first size), the grid takes
// the rest, and the 40-point strip below both holds the "+" and "Edit" buttons.
struct ViewFrames {
    QRect list, grid, addButton, editButton;
};
[[nodiscard]] ViewFrames viewFrames(const QSize &size);
inline constexpr int kListWidth = 190;

// The grid's flow: 150 x 150 items, 30 points apart and 30 points in from every side.
struct GridLayout {
    static constexpr int kItem = 150;
    static constexpr int kSpacing = 30;
    static constexpr int kInset = 30;
    [[nodiscard]] static int columns(int width);
    [[nodiscard]] static QRect itemFrame(int index, int width);
    [[nodiscard]] static int contentHeight(int count, int width);
};

// The title band under a cover (45 points) and the cover's area above it.
inline constexpr int kTitleHeight = 45;

// The platform's alternate selected control colour: selected items and the Edit mode's title.
[[nodiscard]] QColor alternateSelectedControlColor();

} // namespace quiven::collections

class LCCollectionContentsCollectionView_;

// One item of the collection grid: the record, its cover and its title, drawn by the grid.
class QVCollectionItem_CollectionViewItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCollectionItem_CollectionViewItem)

public:
    explicit QVCollectionItem_CollectionViewItem(QObject *parent = nullptr);

    [[nodiscard]] const QVCollectionItem &item() const { return m_item; }
    void setItem(const QVCollectionItem &item) { m_item = item; }
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    // No cover to come: the album's was looked for and not found, or every album of the
    // artist's was. The grid then draws the text cover in its place.
    [[nodiscard]] bool artworkMissing() const { return m_artworkMissing; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    void setGrid(LCCollectionContentsCollectionView_ *grid);

    // Reads the record again: an artist's first image (kept when it has none) and name, an
    // album's cover and title, nothing else for anything else; then redraws.
    void update();

private:
    QVCollectionItem m_item;
    QImage m_image;
    QString m_title;
    QString m_subtitle;
    bool m_artworkMissing = false;
    bool m_selected = false;
    QPointer<LCCollectionContentsCollectionView_> m_grid;
};

// The list of collection names. The Delete key asks for deleteItem_SEL.
class LCCollectionsTableView_ final : public QListWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCCollectionsTableView_)

public:
    explicit LCCollectionsTableView_(QWidget *parent = nullptr);
    std::function<void()> deleteItem_SEL;
    void applyTheme();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The grid of the selected collection's items, one or (in Edit mode) several selectable.
class LCCollectionContentsCollectionView_ final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCCollectionContentsCollectionView_)

public:
    explicit LCCollectionContentsCollectionView_(QWidget *parent = nullptr);

    std::function<void()> deleteItem_SEL;
    // The items, asked for on every reload.
    std::function<int()> numberOfItems;
    std::function<QVCollectionItem_CollectionViewItem *(int index)> itemForIndex;

    void reloadData();
    [[nodiscard]] int itemCount() const { return int(m_items.size()); }
    [[nodiscard]] QVCollectionItem_CollectionViewItem *itemAtIndex(int index) const;
    [[nodiscard]] QList<int> selectionIndexes() const;
    // Selects exactly these items, as a click would (the selection signals follow).
    void selectItems(const QList<int> &indexes);
    void deselectAll();
    [[nodiscard]] bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool on) { m_multiple = on; }
    // The item's frame in the viewport (scrolled), and the item under a viewport point (-1).
    [[nodiscard]] QRect itemRect(int index) const;
    [[nodiscard]] int indexAt(const QPoint &point) const;
    void redrawItem(const QVCollectionItem_CollectionViewItem *item);
    void applyTheme();

Q_SIGNALS:
    void didSelectItems(const QList<int> &indexes);
    void didDeselectItems(const QList<int> &indexes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void changeSelection(const QList<int> &selected);
    void updateScrollRange();
    void paintItem(QPainter &painter, const QVCollectionItem_CollectionViewItem &item,
                   const QRect &frame) const;

    QList<QPointer<QVCollectionItem_CollectionViewItem>> m_items;
    bool m_multiple = false;
    int m_anchor = -1;
    QColor m_background;
    QColor m_text;
    QColor m_placeholder;
};

// A small drawn push button with a rounded bezel: the "+" and "Edit" buttons.
class QVBezelButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVBezelButton)

public:
    explicit QVBezelButton(QWidget *parent = nullptr);
    // Draws a plus sign instead of the text.
    void setPlusGlyph(bool on) { m_plus = on; }
    // The title's colour while checked (else the theme's text colour).
    void setCheckedTextColor(const QColor &color) { m_checkedText = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_plus = false;
    QColor m_checkedText;
};

// The Collections view mode: the list of collections, the selected one's albums and artists
// as a grid of covers, adding, renaming and deleting collections and, in Edit mode, removing
// items. Owns the collections and writes them soon after every change.
class QVCollections_ViewController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCollections_ViewController)

public:
    // The instance made last; made now when there is none.
    [[nodiscard]] static QVCollections_ViewController *shared();
    // The instance made last, if any (never makes one).
    [[nodiscard]] static QVCollections_ViewController *sharedIfMade();

    explicit QVCollections_ViewController(QObject *parent = nullptr);
    ~QVCollections_ViewController() override;

    void load();

    // Reads "COLLECTIONS_K" and appends its collections; only the first call reads. Until it
    // has run no collection is made and nothing is written, so stored collections are never
    // replaced by a list that was never read.
    void collections_loadCollectionsFromSaved();
    // The same against that library (the shared one above).
    void collections_loadCollectionsFromSaved(const std::shared_ptr<LCiTunesPlaylist> &library);
    [[nodiscard]] bool collectionsRead() const { return m_read; }
    // Writes now, on this thread (termination); true when written.
    bool saveCollections();
    // A change to the collections: written within a second, off the main thread.
    void collectionsChanged();
    [[nodiscard]] QVCollectionsSaver *saver() const { return m_saver; }

    void addCollection();
    void deleteCollection();
    // The edited name of the collection at that row; an empty name keeps the old one.
    void renameCollection(int row, const QString &name);
    void selectedCollection_changed();
    [[nodiscard]] std::shared_ptr<QVCollection> selected_collection() const;
    // Adds an album or an artist to the collection at that position; a grid showing that
    // collection shows it at once.
    void addItem_toCollectionAtIndex(const QVCollectionItem &item, int index);

    void selectionChanged();
    void select_openAlbum_orArtist();
    void load_collectionsItems_images();
    void loaded_albumArt_forAlbum(const platform::Notification &notification);
    void edit_collection();
    void delete_collectionItem();

    [[nodiscard]] bool isObserving_forNewAlbumImages() const { return m_coverObserver != 0; }
    [[nodiscard]] bool edit_mode() const { return m_editMode; }
    [[nodiscard]] QWidget *view() const { return m_view; }
    [[nodiscard]] LCCollectionsTableView_ *collectionsList() const { return m_list; }
    [[nodiscard]] LCCollectionContentsCollectionView_ *collectionContentsView() const
    {
        return m_grid;
    }
    [[nodiscard]] const QList<std::shared_ptr<QVCollection>> &collections() const
    {
        return m_collections;
    }
    [[nodiscard]] QVBezelButton *editButton() const { return m_editButton; }
    [[nodiscard]] QVBezelButton *addButton() const { return m_addButton; }

Q_SIGNALS:
    // The collections were written by a background write (ok: the file was written).
    void collectionsSaved(bool ok);

private:
    void reloadList();
    void selectRow(int row);
    [[nodiscard]] QVariantList storedCollections() const;
    void applyTheme();
    QVCollectionItem_CollectionViewItem *itemForIndex(int index);

    QPointer<QWidget> m_view;
    QPointer<LCCollectionsTableView_> m_list;
    QPointer<LCCollectionContentsCollectionView_> m_grid;
    QPointer<QVBezelButton> m_addButton;
    QPointer<QVBezelButton> m_editButton;
    QList<std::shared_ptr<QVCollection>> m_collections;
    QVCollectionsSaver *m_saver = nullptr;
    bool m_editMode = false;
    bool m_read = false;
    bool m_reloadingList = false;
    std::uint64_t m_coverObserver = 0;
    std::uint64_t m_missingObserver = 0;
    std::uint64_t m_themeObserver = 0;
};
