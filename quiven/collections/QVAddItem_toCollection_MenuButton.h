#pragma once

#include "collections/QVCollection.h"

#include <QPolygonF>
#include <QRectF>
#include <QToolButton>

class QMenu;

// The item-pane bar's pull-down button that puts the front pane's album or artist into a
// collection. Its menu is made afresh each time it opens: an empty title item (the pull-down's
// own, not shown), the collections by name, a separator and "Edit Collections...".
class QVAddItem_toCollection_MenuButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVAddItem_toCollection_MenuButton)

public:
    explicit QVAddItem_toCollection_MenuButton(QWidget *parent = nullptr);

    // Rebuilds the menu from the collections as they are now.
    void collectionMenu_willShow__populateMenus();
    // The menu item's tag is the collection's position.
    void add_ToCollection(int tag);
    // Closes every open item pane, front first, and shows the Collections mode.
    void editCollections();
    // The album of a front record pane or the artist of a front artist albums pane.
    [[nodiscard]] static QVCollectionItem front_artistOrAlbum_item___fromWindPane();

    // The glyph for bounds (x, y, w, h) of a button frameHeight high, in the button's own
    // downward coordinates: the plus sign's two bars and the triangle pointing down.
    struct Glyph {
        QRectF verticalBar, horizontalBar;
        QPolygonF triangle;
    };
    [[nodiscard]] static Glyph glyph(const QRectF &bounds, double frameHeight);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMenu *m_menu = nullptr;
};
