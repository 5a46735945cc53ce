/*
 * Lays out and runs the artist albums pane. FlowLayout maps an item index and a view width to a
 * square frame in rows. LCArtistAlbumsCollectionView asks its DataSource for the count and for
 * each item, takes each item's view as its child, places the views by the layout and sets its
 * minimum height to the content height. A click is mapped back to an index through the same layout
 * and reported to the owner. Each item builds its view on demand, a cover plus a title field, and
 * refreshes both with its album and the theme colours. The title field paints at most two wrapped,
 * centred lines.
 */
#include "LCArtistAlbumsCollectionView.h"

#include "app/TrackTitleFilter.h"
#include "art/LCAlbumArtView.h"
#include "theme/TBThemeFile.h"
#include "views/CellText.h"

#include <hollin/HVFonts.h>
#include <hollin/HVTextMeasure.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quiven::artists {

int FlowLayout::itemsPerRow(double width) const
{
    if (edge <= 0)
        return 1;
    // Every item but the last in a row needs a spacing after it, hence one spacing added back.
    // Width 940 and edge 200 give (940 - 56 + 28) / 228 = 4. An edge of 0 or less gives one per
    // row, which keeps the division in itemFrame defined.
    return std::max(1, int(std::floor((width - 2 * inset + spacing) / (edge + spacing))));
}

QRectF FlowLayout::itemFrame(int index, double width) const
{
    const int perRow = itemsPerRow(width);
    const int row = index / perRow;
    const int column = index % perRow;
    // Index 5 at 4 per row is row 1, column 1: origin (28 + 228, 28 + 228) = (256, 256) for edge
    // 200.
    return QRectF(inset + column * (edge + spacing), inset + row * (edge + spacing), edge, edge);
}

double FlowLayout::contentHeight(int count, double width) const
{
    // No items leaves just the two insets.
    if (count <= 0)
        return 2 * inset;
    const int rows = (count + itemsPerRow(width) - 1) / itemsPerRow(width);
    // Rows are rounded up: 5 items at 4 per row give 2 rows, so 56 + 400 + 28 = 484 for edge 200.
    return 2 * inset + rows * edge + (rows - 1) * spacing;
}

} // namespace quiven::artists

namespace {

QColor themeColor(const char *name, const QColor &fallback)
{
    const QColor c = TBThemeFile::colorNamed(QString::fromLatin1(name));
    return c.isValid() ? c : fallback;
}

} // namespace

// LCArtistAlbumTitleField

LCArtistAlbumTitleField::LCArtistAlbumTitleField(QWidget *parent)
    : QWidget(parent)
    , m_font(hollin::fontNamed(QStringLiteral("HelveticaNeue"), 12)
                 .value_or(hollin::systemFontOfSize(12)))
{
    // paintEvent fills the whole field, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LCArtistAlbumTitleField::setText(const QString &text)
{
    // Setting the same text again skips the repaint.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void LCArtistAlbumTitleField::setColors(const QColor &background, const QColor &text)
{
    m_background = background;
    m_textColor = text;
    update();
}

double LCArtistAlbumTitleField::usedHeight() const
{
    const double twoLines = kMaximumLines * fontHeight(m_font);
    // The measure is bounded by the lesser of the field's height and two lines, so the result
    // never exceeds what paintEvent shows.
    return hollin::sizeOfText(m_text, m_font, QSizeF(width(), std::min(double(height()), twoLines)))
        .height();
}

void LCArtistAlbumTitleField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // White stands in until setColors gives a valid background.
    painter.fillRect(rect(), m_background.isValid() ? m_background : QColor(Qt::white));
    // The field is taller than two lines: the box is cut to two so a third never shows.
    const double twoLines = kMaximumLines * fontHeight(m_font);
    const QRectF box(0, 0, width(), std::min(double(height()), twoLines));
    quiven::drawWrappedText(&painter, box, m_text, m_font, m_textColor, Qt::AlignHCenter);
}

// LCArtistAlbum_CollectionViewItem

LCArtistAlbum_CollectionViewItem::LCArtistAlbum_CollectionViewItem(QObject *parent)
    : QObject(parent)
{
}

LCArtistAlbum_CollectionViewItem::~LCArtistAlbum_CollectionViewItem()
{
    // The view belongs to the grid while it shows it; one never shown is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

namespace {

// The item view: the cover keeps 22 points left, 23 right and the title band below it; the
// title band spans the width along the bottom.
class ItemView final : public QWidget {
public:
    // The parts are QPointers, so a deleted part becomes null and resizeEvent skips it.
    ItemView(LCAlbumArtView *art, LCArtistAlbumTitleField *title)
        : m_art(art)
        , m_title(title)
    {
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const double s = width();
        const double h = height();
        // A 245 x 245 item puts the cover at (22, 0), 200 x 200 with 23 points to its right, and
        // the title band at y 200, 45 high.
        const double artEdge = std::max(0.0, s - 45);
        if (m_art)
            m_art->setGeometry(QRectF(LCArtistAlbum_CollectionViewItem::kArtLeft, 0, artEdge,
                                      std::max(0.0, h - 45))
                                   .toRect());
        if (m_title)
            m_title->setGeometry(QRectF(0, h - LCArtistAlbum_CollectionViewItem::kTitleHeight, s,
                                        LCArtistAlbum_CollectionViewItem::kTitleHeight)
                                     .toRect());
    }

private:
    QPointer<LCAlbumArtView> m_art;
    QPointer<LCArtistAlbumTitleField> m_title;
};

} // namespace

void LCArtistAlbum_CollectionViewItem::load()
{
    // load builds the view once; later calls keep the existing one.
    if (m_view)
        return;
    auto *art = new LCAlbumArtView;
    art->setInCollectionView(true);
    auto *title = new LCArtistAlbumTitleField;
    auto *view = new ItemView(art, title);
    // The view parents both parts, so deleting the view deletes them. Until the grid takes the
    // view, the item's destructor owns it.
    art->setParent(view);
    title->setParent(view);
    // The view stays 0 x 0 until the grid sets its geometry; the resulting resizeEvent places the
    // parts.
    view->resize(0, 0);
    m_view = view;
    m_albumArt = art;
    m_textField = title;
}

void LCArtistAlbum_CollectionViewItem::update()
{
    if (!m_albumArt)
        load();
    m_albumArt->setAlbum(m_album);
    // A null album shows an empty title.
    m_textField->setText(m_album ? trackTitleFilteredForRemasteredEtc(m_album->title())
                                 : QString());
    // Read at every update, so a theme change shows at the next one.
    m_textField->setColors(themeColor("WINDOW_BACKGROUNDCOLOR", Qt::white),
                           themeColor("WINDOW_TEXTCOLOR", Qt::black));
}

// LCArtistAlbumsCollectionView

LCArtistAlbumsCollectionView::LCArtistAlbumsCollectionView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LCArtistAlbumsCollectionView::~LCArtistAlbumsCollectionView()
{
    // Item views parented to this widget are deleted with it as children. Since they have a
    // parent, the items' destructors leave them alone.
    for (const auto &item : std::as_const(m_items))
        delete item.data();
}

void LCArtistAlbumsCollectionView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void LCArtistAlbumsCollectionView::reloadData()
{
    for (const auto &item : std::as_const(m_items))
        if (item) {
            // The view is deleted first, so the item's QPointer is null by the time the item's
            // destructor runs, and the view is not deleted twice.
            delete item->view();
            delete item.data();
        }
    m_items.clear();
    // The indices are about to change, so the old selection cannot stand.
    m_selected = -1;
    // A missing callback counts as no items, and a negative count counts as 0.
    const int count = m_source.numberOfItems ? std::max(0, m_source.numberOfItems()) : 0;
    for (int i = 0; i < count; ++i) {
        LCArtistAlbum_CollectionViewItem *item
            = m_source.itemForIndex ? m_source.itemForIndex(i) : nullptr;
        // Null items keep their slot, so indices still match the source; they simply have no view
        // to place.
        m_items.append(item);
        if (item && item->view()) {
            // From here on the view has a parent, so the item's destructor no longer deletes it.
            item->view()->setParent(this);
            item->view()->show();
        }
    }
    placeItems();
}

LCArtistAlbum_CollectionViewItem *LCArtistAlbumsCollectionView::itemAtIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

void LCArtistAlbumsCollectionView::selectItem(int index)
{
    // An index out of range clears the selection.
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
}

int LCArtistAlbumsCollectionView::indexAt(const QPoint &point) const
{
    // Each item frame is tested in turn; points in the gaps and insets give -1.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_layout.itemFrame(i, width()).contains(QPointF(point)))
            return i;
    return -1;
}

void LCArtistAlbumsCollectionView::setItemEdge(double edge)
{
    m_layout.edge = edge;
    placeItems();
}

void LCArtistAlbumsCollectionView::placeItems()
{
    for (int i = 0; i < m_items.size(); ++i)
        if (const auto &item = m_items.at(i); item && item->view())
            item->view()->setGeometry(m_layout.itemFrame(i, width()).toRect());
    // The height is rounded up, so the widget is never shorter than its last row.
    const int height = int(std::ceil(m_layout.contentHeight(int(m_items.size()), width())));
    setMinimumHeight(height);
}

void LCArtistAlbumsCollectionView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed rect is filled; the item views paint themselves.
    painter.fillRect(event->rect(), m_background.isValid() ? m_background : QColor(Qt::white));
}

void LCArtistAlbumsCollectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = indexAt(event->position().toPoint());
    // A left click in a gap is accepted but changes nothing, and the current selection stays.
    event->accept();
    if (index < 0)
        return;
    // The selection is set before the owner is told, so selectedIndex already reads the new index
    // inside didSelectItem.
    m_selected = index;
    if (m_source.didSelectItem)
        m_source.didSelectItem(index);
}

void LCArtistAlbumsCollectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the items per row, so every frame and the minimum height are worked
    // out again.
    placeItems();
}
