/*
 * A tool button that draws a plus sign beside a downward triangle and pops up a menu for adding
 * the front item pane's artist or album to a collection. The menu is rebuilt from the shared
 * collections controller each time it is about to show. Each collection's action carries its
 * position as a tag. Choosing one reads the front pane again and hands the item and tag to that
 * controller. The edit entry closes item panes and switches the records view to its Collections
 * tab. glyph works out the shapes from the button's size, and paintEvent fills them in the theme
 * colour.
 */
#include "QVAddItem_toCollection_MenuButton.h"

#include "QVCollections_ViewController.h"
#include "app/LCAppDelegate.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "controls/HVSegmentedControl.h"
#include "panes/LCSelectedWindowViewController.h"
#include "record/LCRecordAlbumViewController.h"
#include "records/LCRecordsViewController.h"
#include "theme/TBThemeFile.h"
#include "theme/ThemedWidgets.h"

#include <platform/Geometry.h>

#include <QMenu>
#include <QPainter>

using platform::R;

QVAddItem_toCollection_MenuButton::QVAddItem_toCollection_MenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("addItemToCollection_Button"));
    setAccessibleName(QStringLiteral("Add to Collection"));
    setToolTip(QStringLiteral("Add to Collection"));
    // InstantPopup opens the menu on press, so aboutToShow fires, and the menu is rebuilt, before
    // every display.
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // Parented to the button so Qt deletes it with the button; setMenu does not take ownership of
    // it.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("addItemToCollectionMenu"));
    // A pop-up is a window of its own and takes no colours from the button: it wears the
    // theme itself, as the preferences window does.
    quiven::wearTheme(m_menu);
    setMenu(m_menu);
    // Filled on every opening rather than once, so collections added, renamed or removed since the
    // last opening show up.
    connect(m_menu, &QMenu::aboutToShow, this,
            &QVAddItem_toCollection_MenuButton::collectionMenu_willShow__populateMenus);
}

void QVAddItem_toCollection_MenuButton::collectionMenu_willShow__populateMenus()
{
    // clear() deletes the actions made by the last opening, and with them their connections, so no
    // earlier lambda stays attached.
    m_menu->clear();
    // The pull-down's title item: first in the menu, never shown in it.
    QAction *title = m_menu->addAction(QString());
    title->setVisible(false);
    QVCollections_ViewController *collections = QVCollections_ViewController::shared();
    // Worked out once per opening: every collection entry is disabled when the front pane yields
    // no artist or album.
    const bool canAdd
        = !std::holds_alternative<std::monostate>(front_artistOrAlbum_item___fromWindPane());
    // The tag counts from 0 in the order collections() returns, so it is the collection's position
    // (the third collection gets 2); the hidden title action is not counted.
    int tag = 0;
    for (const auto collectionList = collections->collections();
         const auto &collection : collectionList) {
        QAction *item = m_menu->addAction(collection->name());
        item->setData(tag);
        item->setEnabled(canAdd);
        // tag is captured by value, so each action keeps its own position after the loop moves on.
        connect(item, &QAction::triggered, this, [this, tag] { add_ToCollection(tag); });
        ++tag;
    }
    m_menu->addSeparator();
    QAction *edit = m_menu->addAction(QStringLiteral("Edit Collections..."));
    connect(edit, &QAction::triggered, this, &QVAddItem_toCollection_MenuButton::editCollections);
}

// qobject_cast yields null for any other pane type. So only an artist albums pane or a record
// album pane gives an item, and no delegate, no pane or a pane without its record gives monostate.
QVCollectionItem QVAddItem_toCollection_MenuButton::front_artistOrAlbum_item___fromWindPane()
{
    LCAppDelegate *app = LCAppDelegate::sharedAppDelegate();
    LCSelectedWindowViewController *pane = app ? app->front_artistOrAlbum_windowPaneC() : nullptr;
    if (const auto *artistPane = qobject_cast<LCArtistAlbumsViewController *>(pane))
        return artistPane->artist() ? QVCollectionItem(artistPane->artist()) : QVCollectionItem();
    if (const auto *recordPane = qobject_cast<LCRecordAlbumViewController *>(pane))
        return recordPane->recordAlbum() ? QVCollectionItem(recordPane->recordAlbum())
                                         : QVCollectionItem();
    return {};
}

void QVAddItem_toCollection_MenuButton::add_ToCollection(int tag)
{
    // Read again when chosen, not when the menu opened; if the pane has gone in between, nothing
    // is added.
    const QVCollectionItem item = front_artistOrAlbum_item___fromWindPane();
    if (std::holds_alternative<std::monostate>(item))
        return;
    QVCollections_ViewController::shared()->addItem_toCollectionAtIndex(item, tag);
}

void QVAddItem_toCollection_MenuButton::editCollections()
{
    LCAppDelegate *app = LCAppDelegate::sharedAppDelegate();
    if (!app)
        return;
    // Front first, until none is left; a pane that will not close ends the loop.
    LCSelectedWindowViewController *last = nullptr;
    // Each pass closes the front pane. If closing leaves the same pane in front, the comparison
    // with last stops the loop instead of spinning forever.
    while (LCSelectedWindowViewController *front = app->front_artistOrAlbum_windowPaneC()) {
        if (front == last)
            break;
        last = front;
        app->tappedBack__closeFrontSelectedItemWindPane();
    }
    if (HVSegmentedControl *tabs = app->viewModeTabs()) {
        // The segment is set before changeView is handed the control.
        tabs->setSelectedSegment(LCRecordsViewController::Collections);
        if (LCRecordsViewController *records = app->recordsViewController())
            records->changeView(tabs);
    }
}

QVAddItem_toCollection_MenuButton::Glyph
QVAddItem_toCollection_MenuButton::glyph(const QRectF &bounds, double frameHeight)
{
    const double h = bounds.height();
    const double w = bounds.width();
    // The plus sign's square has side s, the height less i above and below. m is half the width of
    // the whole group (square, one unit of gap and the triangle's width tw), so starting the
    // square at w/2 - m centres the group horizontally.
    const double t = R(0.24 * h);
    const double tw = R(1.382 * t);
    const double i = R(0.11 * h);
    const double s = h - 2 * i;
    const double b = R(0.14 * h);
    const double m = R((s + tw + 1) / 2);
    const QRectF square(R(w / 2 - m), bounds.y() + i, s, s);
    Glyph g;
    g.verticalBar = QRectF(square.center().x() - b / 2, square.top(), b, s);
    g.horizontalBar = QRectF(square.left(), square.center().y() - b / 2, s, b);
    // The triangle's box starts one unit right of the square and is centred vertically at 0.55 of
    // the frame height, not at the middle of bounds.
    const QRectF box(R(w / 2 - m + s + 1), R(0.55 * frameHeight - t / 2), tw, t);
    // Base along the box's top edge, apex at the middle of its bottom edge: a pull-down's
    // downward triangle in the button's downward coordinates.
    g.triangle
        = QPolygonF({ box.topLeft(), box.topRight(), QPointF(box.center().x(), box.bottom()) });
    return g;
}

void QVAddItem_toCollection_MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_INACTIVE_COLOR"));
    // Falls back to the palette's button text colour when the theme has no such colour.
    if (!color.isValid())
        color = palette().color(QPalette::ButtonText);
    // darker(140) divides the colour's value by 1.4 while the button is held down.
    if (isDown())
        color = color.darker(140);
    // rect() is as high as height(), so here frameHeight equals the bounds' height.
    const Glyph g = glyph(QRectF(rect()), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(g.verticalBar);
    painter.drawRect(g.horizontalBar);
    painter.drawPolygon(g.triangle);
}
