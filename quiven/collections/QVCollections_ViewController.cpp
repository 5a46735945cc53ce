/*
 * Builds and runs the Collections pane: a list of named collections on the left, a grid of the
 * selected collection's albums and artists on the right, and Add and Edit buttons below.
 * QVCollections_ViewController owns the collections and reads them from the settings once per
 * launch. It hands every later change to QVCollectionsSaver, whose snapshot callback reads them
 * back through storedCollections. Selecting a list row rebuilds the grid through its numberOfItems
 * and itemForIndex callbacks; each grid cell is a QVCollectionItem_CollectionViewItem that caches
 * an image, titles and a missing-art flag and asks its grid to repaint it. Cover loads run in the
 * background and return through notifications that refresh the matching cells.
 */
#include "QVCollections_ViewController.h"

#include "QVCollectionsSaver.h"
#include "app/LCAppDelegate.h"
#include "art/TextCover.h"
#include "theme/TBThemeFile.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesPlaylist.h"

#include <hollin/HVFonts.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>

namespace {

// The controller that shared() hands out. The constructor sets it and the destructor clears it, so
// sharedIfMade never returns a destroyed controller.
QVCollections_ViewController *g_shared = nullptr;

// A name the theme file does not give (an invalid QColor) falls back to the default, so every
// caller still gets a colour to paint with.
QColor themeColorOr(const QString &name, const QColor &fallback)
{
    const QColor c = TBThemeFile::colorNamed(name);
    return c.isValid() ? c : fallback;
}

QColor windowBackground()
{
    return themeColorOr(QStringLiteral("WINDOW_BACKGROUNDCOLOR"), Qt::white);
}

QColor windowText()
{
    return themeColorOr(QStringLiteral("WINDOW_TEXTCOLOR"), Qt::black);
}

// A colour between the window's background and its text: dividers, bezels, empty covers.
QColor mixed(const QColor &a, const QColor &b, double amount)
{
    // Linear blend per channel: amount 0 gives a and 1 gives b. With a white background and black
    // text, 0.16 gives 1 + (0 − 1) × 0.16 = 0.84 on each channel, a light grey. Alpha is not
    // blended, so the result is always opaque.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * amount),
                            float(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            float(a.blueF() + (b.blueF() - a.blueF()) * amount));
}

QFont titleFont()
{
    // When the named font is not available, the system font of the same size is used.
    return hollin::fontNamed(QStringLiteral("HelveticaNeue"), 12)
        .value_or(hollin::systemFontOfSize(12));
}

// The Collections view: the window's colour, a hairline between list and grid and above the
// button strip, and its children placed by viewFrames on every resize.
class CollectionsView final : public QWidget {
public:
    explicit CollectionsView(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("collectionsView"));
        setAutoFillBackground(false);
    }
    QPointer<QWidget> list, grid, add, edit;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Children are placed from the same frames that paintEvent uses, so the hairlines fall in
        // the one-pixel gaps between them. A QPointer that went null skips a child already
        // deleted.
        const auto frames = quiven::collections::viewFrames(size());
        if (list)
            list->setGeometry(frames.list);
        if (grid)
            grid->setGeometry(frames.grid);
        if (add)
            add->setGeometry(frames.addButton);
        if (edit)
            edit->setGeometry(frames.editButton);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor background = windowBackground();
        painter.fillRect(rect(), background);
        const QColor line = mixed(background, windowText(), 0.16);
        const auto frames = quiven::collections::viewFrames(size());
        // The vertical hairline sits in the gap at x = list width, between list and grid, and is
        // as tall as the list. The horizontal one runs just below the list, above the button
        // strip, across the whole width.
        painter.fillRect(QRect(frames.list.right() + 1, 0, 1, frames.list.height()), line);
        painter.fillRect(QRect(0, frames.list.bottom() + 1, width(), 1), line);
    }
};

// Draws a name row: vertically centred, the alternate selected colour behind a selected row.
class NameCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Paints the whole cell itself instead of calling the base delegate, so a selected row
        // uses the same fixed blue as the grid's titles, with white text.
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? quiven::collections::alternateSelectedControlColor()
                                   : windowBackground());
        painter->setPen(selected ? QColor(Qt::white) : windowText());
        painter->setFont(option.font);
        // The text sits 10 px in from the left and 6 from the right. The name is elided to that
        // width, so a long name ends in an ellipsis.
        const QRect text = option.rect.adjusted(10, 0, -6, 0);
        painter->drawText(
            text, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every row is 26 px high whatever the font; only the width comes from the base delegate.
        // The list uses uniform item sizes, so this one height serves all rows.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 26);
    }
};

// Lays a title out in at most two centred lines, the second cut with an ellipsis when the
// title goes on.
void drawTitle(QPainter &painter, const QString &title, const QRect &band, const QFont &font)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(title, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QString> lines;
    // At most two lines are laid out. When the title goes on past the second line, that line is
    // replaced by all the remaining text elided to the band's width, so the cut shows as an
    // ellipsis.
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // 4 px margin on each side of the band; the same width, band.width() − 8, is used for line
        // breaking, eliding and drawing.
        line.setLineWidth(band.width() - 8);
        const QString text = title.mid(line.textStart(), line.textLength()).trimmed();
        // textStart + textLength short of the title's size means text is left over after the
        // second line.
        if (n == 1 && line.textStart() + line.textLength() < title.size())
            lines.append(metrics.elidedText(title.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                            band.width() - 8));
        else
            lines.append(text);
    }
    layout.endLayout();
    painter.setFont(font);
    // Lines start 4 px below the band's top and step down by the font's line spacing. Each line's
    // rectangle is one metrics.height() tall.
    double y = band.top() + 4;
    for (const QString &line : lines) {
        painter.drawText(QRectF(band.left() + 4, y, band.width() - 8, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.lineSpacing();
    }
}

bool isDeleteKey(const QKeyEvent *event)
{
    // The platform's "delete" is the key left of backspace's place on other keyboards: both
    // keys remove here.
    return event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

namespace quiven::collections {

// The pane's frames for a given size. For 500 × 500: the list is (0, 0, kListWidth, 460); the grid
// runs from x = kListWidth + 1 to the right edge at the same height; Add sits at (8, 468) and Edit
// at (452, 468), both 40 × 24.
ViewFrames viewFrames(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // The bottom strip holds the buttons: an 8 px margin, a 24 px button and 8 px more.
    const int strip = 40;
    // A view less than 40 px high gives list and grid a height of 0, never a negative one.
    const int listHeight = std::max(0, h - strip);
    ViewFrames frames;
    frames.list = QRect(0, 0, kListWidth, listHeight);
    // The 1 px column at x = kListWidth is left free for the hairline that CollectionsView paints.
    frames.grid = QRect(kListWidth + 1, 0, std::max(0, w - kListWidth - 1), listHeight);
    // (8, 8, 40, 24) and (width - 48, 8, 40, 24) up from the bottom edge.
    frames.addButton = QRect(8, h - 8 - 24, 40, 24);
    frames.editButton = QRect(w - 8 - 40, h - 8 - 24, 40, 24);
    return frames;
}

int GridLayout::columns(int width)
{
    // Solves n × kItem + (n − 1) × kSpacing + 2 × kInset ≤ width for the largest n. Adding
    // kSpacing to both sides gives n × (kItem + kSpacing) ≤ width − 2 × kInset + kSpacing. A
    // viewport too narrow for one item still gets one column, so the divisions below never divide
    // by zero.
    return std::max(1, (width - 2 * kInset + kSpacing) / (kItem + kSpacing));
}

QRect GridLayout::itemFrame(int index, int width)
{
    // Row-major order: with 3 columns, index 5 falls on row 1, column 2. Frames are in content
    // coordinates; itemRect subtracts the scroll offset.
    const int perRow = columns(width);
    const int row = index / perRow;
    const int column = index % perRow;
    return QRect(kInset + column * (kItem + kSpacing), kInset + row * (kItem + kSpacing), kItem,
                 kItem);
}

int GridLayout::contentHeight(int count, int width)
{
    // An empty grid has no height at all, insets included, so its scroll range is zero.
    if (count <= 0)
        return 0;
    // Rounds up: 5 items in 2 columns take (5 + 1) / 2 = 3 rows, so the height is 2 × kInset + 3 ×
    // kItem + 2 × kSpacing.
    const int rows = (count + columns(width) - 1) / columns(width);
    return 2 * kInset + rows * kItem + (rows - 1) * kSpacing;
}

QColor alternateSelectedControlColor()
{
    // A fixed colour, not a theme colour, so the selected list row, the selected grid title and
    // the checked Edit text stay one blue in every theme.
    return QColor(0x00, 0x63, 0xE1);
}

} // namespace quiven::collections

using quiven::collections::GridLayout;

// ---------------------------------------------------------------------------------------------
// QVCollectionItem_CollectionViewItem

QVCollectionItem_CollectionViewItem::QVCollectionItem_CollectionViewItem(QObject *parent)
    : QObject(parent)
{
}

void QVCollectionItem_CollectionViewItem::setGrid(LCCollectionContentsCollectionView_ *grid)
{
    // The grid that update() asks to repaint this cell; the cell does not own it.
    m_grid = grid;
}

void QVCollectionItem_CollectionViewItem::update()
{
    // The item holds an artist, an album or nothing. In each case the image, title, subtitle and
    // missing-art flag are taken again, then the cell repaints. A null pointer is handled as the
    // empty case.
    if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&m_item);
        artist && *artist) {
        const QList<QImage> images = (*artist)->images();
        if (!images.isEmpty())
            m_image = images.first();
        m_title = (*artist)->name();
        m_subtitle.clear();
        // Albums are built by the library load; an item never builds them itself.
        const LCiTunesAlbumList albums
            = (*artist)->albumsLoaded() ? (*artist)->albums() : LCiTunesAlbumList();
        // std::all_of is true on an empty list. The non-empty test stops an artist whose albums
        // are not loaded from showing a text cover: only an artist with no image whose every album
        // lacks art gets one.
        m_artworkMissing = m_image.isNull() && !albums.isEmpty()
            && std::all_of(albums.cbegin(), albums.cend(),
                           [](const auto &a) { return a && a->artworkMissing(); });
    } else if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&m_item);
               album && *album) {
        const auto data = (*album)->dataImage();
        m_image = data ? data->image() : QImage();
        m_title = (*album)->title();
        m_subtitle = (*album)->subtitle();
        // An album whose cover has already loaded never shows the text cover, even when it is
        // flagged as missing art.
        m_artworkMissing = m_image.isNull() && (*album)->artworkMissing();
    } else {
        m_image = QImage();
        m_title.clear();
        m_subtitle.clear();
        m_artworkMissing = false;
    }
    // A cell not yet given a grid updates its fields but repaints nothing.
    if (m_grid)
        m_grid->redrawItem(this);
}

// ---------------------------------------------------------------------------------------------
// LCCollectionsTableView_

LCCollectionsTableView_::LCCollectionsTableView_(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("collectionsList"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming starts on a double click, the platform's edit key, or a click on the row already
    // selected. The edited text comes back through itemChanged.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setItemDelegate(new NameCellDelegate(this));
    setUniformItemSizes(true);
    if (auto font = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 13))
        setFont(*font);
    // Colours are set here once and again by applyTheme on each theme change.
    applyTheme();
}

void LCCollectionsTableView_::applyTheme()
{
    // The palette is set as well as the delegate, because the list's area below the last row is
    // filled from it.
    QPalette p = palette();
    p.setColor(QPalette::Base, windowBackground());
    p.setColor(QPalette::Window, windowBackground());
    p.setColor(QPalette::Text, windowText());
    p.setColor(QPalette::Highlight, quiven::collections::alternateSelectedControlColor());
    p.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(p);
    viewport()->update();
}

void LCCollectionsTableView_::keyPressEvent(QKeyEvent *event)
{
    // While a name is being edited, Delete and Backspace belong to the editor. Otherwise they
    // remove the selected collection through the callback, and they never reach the base class,
    // whether or not a callback is set.
    if (isDeleteKey(event) && state() != QAbstractItemView::EditingState) {
        if (deleteItem_SEL)
            deleteItem_SEL();
        event->accept();
        return;
    }
    // Return renames the selected collection, as on other desktops' lists.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != QAbstractItemView::EditingState && currentItem()) {
        editItem(currentItem());
        event->accept();
        return;
    }
    // Other keys keep the list's own handling. Arrow keys move the selection, which fires
    // itemSelectionChanged and so reloads the grid.
    QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// LCCollectionContentsCollectionView_

LCCollectionContentsCollectionView_::LCCollectionContentsCollectionView_(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("collectionContentsView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // StrongFocus lets a click or Tab give the grid the keys it handles: Delete, Escape and Select
    // All.
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(30);
    // Cells are painted relative to the scroll value, so any scroll repaints the whole viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    applyTheme();
}

void LCCollectionContentsCollectionView_::applyTheme()
{
    // Colours are cached for paintItem. The placeholder square is 10% of the way from the
    // background to the text colour.
    m_background = windowBackground();
    m_text = windowText();
    m_placeholder = mixed(m_background, m_text, 0.1);
    QPalette p = palette();
    p.setColor(QPalette::Base, m_background);
    p.setColor(QPalette::Window, m_background);
    setPalette(p);
    viewport()->update();
}

// Rebuilds every cell from the callbacks. The old cells are deleted first, so any pointer taken
// from itemAtIndex before this call is gone. Their selection and the Shift anchor go with them.
// Without a numberOfItems callback the grid is empty.
void LCCollectionContentsCollectionView_::reloadData()
{
    for (const auto &item : std::as_const(m_items))
        delete item.data();
    m_items.clear();
    m_anchor = -1;
    const int count = numberOfItems ? numberOfItems() : 0;
    for (int i = 0; i < count; ++i) {
        QVCollectionItem_CollectionViewItem *item = itemForIndex ? itemForIndex(i) : nullptr;
        // A blank cell is made even when the callback returns none, so indexes stay aligned with
        // the collection's items.
        if (!item)
            item = new QVCollectionItem_CollectionViewItem;
        // Reparenting gives the grid ownership of each cell: a cell is deleted with the grid or at
        // the next reload.
        item->setParent(this);
        item->setGrid(this);
        m_items.append(item);
    }
    // The scroll range depends on the item count, so it has to follow every rebuild.
    updateScrollRange();
    viewport()->update();
}

QVCollectionItem_CollectionViewItem *
LCCollectionContentsCollectionView_::itemAtIndex(int index) const
{
    // A negative index, one past the end, or a cell already deleted behind its QPointer all give
    // null.
    return index >= 0 && index < m_items.size() ? m_items.at(index).data() : nullptr;
}

QList<int> LCCollectionContentsCollectionView_::selectionIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) && m_items.at(i)->isSelected())
            indexes.append(i);
    return indexes;
}

void LCCollectionContentsCollectionView_::changeSelection(const QList<int> &selected)
{
    // Only cells whose state flips are changed and reported. Deselections are emitted before
    // selections, and nothing is emitted when nothing changed. Indexes past the end of the list
    // are ignored.
    QList<int> added, removed;
    for (int i = 0; i < m_items.size(); ++i) {
        QVCollectionItem_CollectionViewItem *item = m_items.at(i);
        if (!item)
            continue;
        const bool on = selected.contains(i);
        if (on == item->isSelected())
            continue;
        item->setSelected(on);
        (on ? added : removed).append(i);
    }
    viewport()->update();
    if (!removed.isEmpty())
        Q_EMIT didDeselectItems(removed);
    if (!added.isEmpty())
        Q_EMIT didSelectItems(added);
}

void LCCollectionContentsCollectionView_::selectItems(const QList<int> &indexes)
{
    QList<int> selected = indexes;
    // With single selection, only the first index given is kept.
    if (!m_multiple && selected.size() > 1)
        selected = { selected.first() };
    changeSelection(selected);
}

void LCCollectionContentsCollectionView_::deselectAll()
{
    changeSelection({});
}

QRect LCCollectionContentsCollectionView_::itemRect(int index) const
{
    // The content frame is moved up by the scroll position. With the bar at 200, the first row's
    // frame starts at kInset − 200 in viewport coordinates.
    return GridLayout::itemFrame(index, viewport()->width())
        .translated(0, -verticalScrollBar()->value());
}

int LCCollectionContentsCollectionView_::indexAt(const QPoint &point) const
{
    // Linear scan. A point in the spacing or insets between cells gives −1.
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(point))
            return i;
    return -1;
}

void LCCollectionContentsCollectionView_::redrawItem(
    const QVCollectionItem_CollectionViewItem *item)
{
    // Repaints only that cell's frame. A cell that is not in this grid repaints nothing.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) == item)
            viewport()->update(itemRect(i));
}

void LCCollectionContentsCollectionView_::updateScrollRange()
{
    const int content = GridLayout::contentHeight(int(m_items.size()), viewport()->width());
    // One page is one viewport height. The maximum is how far the content overruns the viewport:
    // 900 px of content in a 400 px viewport scrolls from 0 to 500. Content that fits gives 0, and
    // so no scrolling.
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void LCCollectionContentsCollectionView_::resizeEvent(QResizeEvent *event)
{
    // A width change alters the column count and so the content height; a height change alters the
    // page size.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void LCCollectionContentsCollectionView_::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Only the damaged area is filled, and only cells that meet it are painted, so the small
    // repaints that redrawItem asks for stay cheap.
    painter.fillRect(event->rect(), m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect frame = itemRect(i);
        if (m_items.at(i) && frame.intersects(event->rect()))
            paintItem(painter, *m_items.at(i), frame);
    }
}

void LCCollectionContentsCollectionView_::paintItem(QPainter &painter,
                                                    const QVCollectionItem_CollectionViewItem &item,
                                                    const QRect &frame) const
{
    // The cover fills the cell except for the title band of kTitleHeight at the bottom.
    const QRect imageArea(frame.left(), frame.top(), frame.width(),
                          frame.height() - quiven::collections::kTitleHeight);
    const QImage image = item.image();
    if (!image.isNull()) {
        // Scaled down to fit, never up; centred in the cover's area.
        QSizeF size = image.deviceIndependentSize();
        if (size.width() > imageArea.width() || size.height() > imageArea.height())
            size.scale(imageArea.size(), Qt::KeepAspectRatio);
        // A 400 × 300 cover in a 120 × 100 area shrinks to 120 × 90, because the width limits it.
        // It is then centred, sitting 5 px below the area's top.
        const QRectF target(imageArea.left() + (imageArea.width() - size.width()) / 2,
                            imageArea.top() + (imageArea.height() - size.height()) / 2,
                            size.width(), size.height());
        painter.drawImage(target, image);
    } else {
        // With no image, a square as wide as the area's shorter side is used, centred across the
        // area and aligned to its top.
        const int side = std::min(imageArea.width(), imageArea.height());
        const QRectF square(imageArea.left() + (imageArea.width() - side) / 2.0, imageArea.top(),
                            side, side);
        if (item.artworkMissing()) {
            // No cover to come: the text cover the other views draw for it.
            painter.save();
            QPainterPath rounded;
            rounded.addRoundedRect(square, 3, 3);
            // Clipping to the rounded square gives the text cover the same 3 px corners as the
            // placeholder.
            painter.setClipPath(rounded, Qt::IntersectClip);
            quiven::drawTextCover(painter, square, item.title(), item.subtitle());
            painter.restore();
        } else {
            // No cover yet: a quiet square where it will be.
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_placeholder);
            // The half-pixel inset keeps the antialiased edge inside the square.
            painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    }
    // frame.bottom() + 1 is the first y below the cell, so the band covers the cell's last
    // kTitleHeight rows.
    const QRect band(frame.left(), frame.bottom() + 1 - quiven::collections::kTitleHeight,
                     frame.width(), quiven::collections::kTitleHeight);
    // Selection shows only on the title band: a rounded blue plate starting 2 px below the band's
    // top, with white text. The cover is left as it is.
    if (item.isSelected()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(quiven::collections::alternateSelectedControlColor());
        painter.drawRoundedRect(QRectF(band).adjusted(0, 2, 0, 0), 4, 4);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(m_text);
    }
    drawTitle(painter, item.title(), band.adjusted(0, 2, 0, 0), titleFont());
}

void LCCollectionContentsCollectionView_::mousePressEvent(QMouseEvent *event)
{
    // Other buttons keep the base handling and change no selection.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int index = indexAt(event->position().toPoint());
    // A click on empty space clears the selection in either mode.
    if (index < 0) {
        deselectAll();
        return;
    }
    // Outside edit mode, a click selects just that cell and drops any other. The anchor is still
    // recorded for a later Shift click.
    if (!m_multiple) {
        m_anchor = index;
        changeSelection({ index });
        return;
    }
    // Edit mode: a click adds or takes away one item; Shift reaches from the last click.
    QList<int> selected = selectionIndexes();
    // Shift adds the whole run between the anchor and the click, both ends included, to what is
    // already selected; it never removes anything. From anchor 7, a click on 3 adds cells 3 to 7.
    // With no anchor, as after a reload, a Shift click toggles like a plain one.
    if ((event->modifiers() & Qt::ShiftModifier) && m_anchor >= 0) {
        for (int i = std::min(m_anchor, index); i <= std::max(m_anchor, index); ++i)
            if (!selected.contains(i))
                selected.append(i);
    } else if (selected.contains(index)) {
        selected.removeAll(index);
    } else {
        selected.append(index);
    }
    // The anchor moves on every click, Shift clicks included, so each Shift click in a chain
    // reaches from the previous one.
    m_anchor = index;
    changeSelection(selected);
}

void LCCollectionContentsCollectionView_::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace always go to the callback, whatever the mode. The controller's handler
    // does nothing outside edit mode.
    if (isDeleteKey(event)) {
        if (deleteItem_SEL)
            deleteItem_SEL();
        event->accept();
        return;
    }
    // Escape is taken only when there is a selection to clear; otherwise it goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && !selectionIndexes().isEmpty()) {
        deselectAll();
        event->accept();
        return;
    }
    // Select All works only in edit mode, the one mode where several cells can be selected.
    if (event->matches(QKeySequence::SelectAll) && m_multiple) {
        QList<int> all;
        for (int i = 0; i < m_items.size(); ++i)
            all.append(i);
        changeSelection(all);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// QVBezelButton

QVBezelButton::QVBezelButton(QWidget *parent)
    : QPushButton(parent)
{
    // TabFocus keeps a click on a button from taking keyboard focus away from the list or grid.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void QVBezelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = windowBackground();
    const QColor textColor = windowText();
    const bool down = isDown();
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The border darkens when the button has focus (55% toward the text colour instead of 30%),
    // and the fill darkens while it is pressed (16% instead of 5%). Both are blends of the theme's
    // two colours, so the button follows any theme.
    painter.setPen(mixed(background, textColor, hasFocus() ? 0.55 : 0.3));
    painter.setBrush(mixed(background, textColor, down ? 0.16 : 0.05));
    painter.drawRoundedRect(bezel, 4, 4);
    // A checked button that has a checked colour set, such as Edit in edit mode, uses that colour.
    // A disabled one is dimmed to 35% toward the text colour.
    const QColor ink = isChecked() && m_checkedText.isValid()
        ? m_checkedText
        : (isEnabled() ? textColor : mixed(background, textColor, 0.35));
    if (m_plus) {
        // A plus of 10 points with 1.5-point strokes, as the platform's add image draws it.
        const QPointF c = QRectF(rect()).center();
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
        return;
    }
    painter.setPen(ink);
    QFont f = font();
    // When the named font is missing, the button's own font is used.
    if (auto named = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 12))
        f = *named;
    painter.setFont(f);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------
// QVCollections_ViewController

QVCollections_ViewController *QVCollections_ViewController::shared()
{
    // Made on first use and parented to the application object. The constructor stores it in
    // g_shared.
    if (!g_shared)
        new QVCollections_ViewController(qApp);
    return g_shared;
}

QVCollections_ViewController *QVCollections_ViewController::sharedIfMade()
{
    // Never creates one: null before the first shared() call and after the controller is
    // destroyed.
    return g_shared;
}

QVCollections_ViewController::QVCollections_ViewController(QObject *parent)
    : QObject(parent)
{
    // The saver asks for the stored form through this callback when its delay runs out. Its saved
    // signal is forwarded to collectionsSaved.
    m_saver = new QVCollectionsSaver([this] { return storedCollections(); }, this);
    connect(m_saver, &QVCollectionsSaver::saved, this,
            &QVCollections_ViewController::collectionsSaved);
    // The view and its children exist before g_shared is set.
    load();
    g_shared = this;
    // Every theme change recolours the list, the grid and the view.
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { applyTheme(); });
}

QVCollections_ViewController::~QVCollections_ViewController()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // Each registered observer is removed here, because its callback captures this controller.
    if (m_coverObserver)
        center.removeObserver(m_coverObserver);
    if (m_missingObserver)
        center.removeObserver(m_missingObserver);
    if (m_themeObserver)
        center.removeObserver(m_themeObserver);
    if (g_shared == this)
        g_shared = nullptr;
    // The view may stay in a window a moment longer: it must not call back.
    if (m_grid) {
        m_grid->deleteItem_SEL = nullptr;
        m_grid->numberOfItems = nullptr;
        m_grid->itemForIndex = nullptr;
        // Signal connections from the grid and the list to this controller are cut as well.
        disconnect(m_grid, nullptr, this, nullptr);
    }
    if (m_list) {
        m_list->deleteItem_SEL = nullptr;
        disconnect(m_list, nullptr, this, nullptr);
    }
    // A view that still has no parent belongs to the controller. A view placed in a window is left
    // to that window.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void QVCollections_ViewController::load()
{
    // The view is built only once; later calls return at once.
    if (m_view)
        return;
    auto *view = new CollectionsView;
    view->resize(500, 500);
    m_view = view;

    m_list = new LCCollectionsTableView_(view);
    m_list->deleteItem_SEL = [this] { deleteCollection(); };
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &QVCollections_ViewController::selectedCollection_changed);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Rows rewritten by reloadList, or by renameCollection restoring a name, are skipped: only
        // the user's edits rename a collection.
        if (!m_reloadingList && m_list)
            renameCollection(m_list->row(item), item->text());
    });

    m_addButton = new QVBezelButton(view);
    m_addButton->setObjectName(QStringLiteral("addCollectionButton"));
    m_addButton->setPlusGlyph(true);
    m_addButton->setAccessibleName(QStringLiteral("Add Collection"));
    m_addButton->setToolTip(QStringLiteral("Add Collection"));
    // Until the stored collections are read, a new one could only be written over them.
    m_addButton->setEnabled(false);
    connect(m_addButton, &QPushButton::clicked, this, &QVCollections_ViewController::addCollection);

    m_grid = new LCCollectionContentsCollectionView_(view);
    m_grid->deleteItem_SEL = [this] { delete_collectionItem(); };
    // On each reloadData the grid asks for its size and cells through these callbacks, always from
    // whichever collection is selected at that moment.
    m_grid->numberOfItems = [this] {
        const auto collection = selected_collection();
        return collection ? int(collection->itemCount()) : 0;
    };
    m_grid->itemForIndex = [this](int index) { return itemForIndex(index); };
    connect(m_grid, &LCCollectionContentsCollectionView_::didSelectItems, this,
            &QVCollections_ViewController::selectionChanged);
    connect(m_grid, &LCCollectionContentsCollectionView_::didDeselectItems, this,
            [this](const QList<int> &indexes) {
                for (int index : indexes)
                    if (auto *item = m_grid->itemAtIndex(index))
                        item->update();
            });

    m_editButton = new QVBezelButton(view);
    m_editButton->setObjectName(QStringLiteral("editCollectionButton"));
    m_editButton->setText(QStringLiteral("Edit"));
    m_editButton->setCheckable(true);
    m_editButton->setCheckedTextColor(quiven::collections::alternateSelectedControlColor());
    connect(m_editButton, &QPushButton::clicked, this,
            &QVCollections_ViewController::edit_collection);

    view->list = m_list;
    view->grid = m_grid;
    view->add = m_addButton;
    view->edit = m_editButton;
    // A hidden widget gets no resize event until it is shown. One is sent here so the children are
    // placed at once.
    QResizeEvent resize(view->size(), view->size());
    QCoreApplication::sendEvent(view, &resize);
}

void QVCollections_ViewController::applyTheme()
{
    if (m_list)
        m_list->applyTheme();
    if (m_grid)
        m_grid->applyTheme();
    if (m_view)
        m_view->update();
}

QVariantList QVCollections_ViewController::storedCollections() const
{
    // One stored form per collection, in list order. The saver calls this on the main thread when
    // a write is due.
    QVariantList list;
    list.reserve(m_collections.size());
    for (const auto &collection : m_collections)
        list.append(collection->savedCollection());
    return list;
}

namespace {

// The user's collections are the one thing in the settings made by hand: a stored value that
// cannot be read (edited by hand, written by another program) is copied under a key of its
// own before the next save writes over it. An identical copy from an earlier launch is not
// made again.
void keepUnreadableCollectionsAside(const QVariant &stored)
{
    // Looks for a free key: the base name first, then _2, _3 and so on. A key that already holds
    // an equal value ends the search with nothing written. If the base and _2 hold other values,
    // the copy goes to _3.
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    const QString base = QStringLiteral("COLLECTIONS_K_unreadable");
    QString key = base;
    for (int n = 2; defaults.hasStoredValue(key); ++n) {
        if (defaults.objectForKey(key) == stored)
            return;
        key = base + QStringLiteral("_%1").arg(n);
    }
    defaults.setObject(stored, key);
    // The copy is synced at once, so it is on disk before any save replaces COLLECTIONS_K.
    defaults.synchronize();
    qWarning("COLLECTIONS_K holds collections that cannot be read; they are kept as %s in %s, "
             "and only the readable ones are shown",
             qPrintable(key), qPrintable(defaults.filePath()));
}

} // namespace

void QVCollections_ViewController::collections_loadCollectionsFromSaved()
{
    // The library made so far is passed on, or null if there is none.
    collections_loadCollectionsFromSaved(LCiTunesPlaylist::sharediTunesIfMade());
}

void QVCollections_ViewController::collections_loadCollectionsFromSaved(
    const std::shared_ptr<LCiTunesPlaylist> &library)
{
    // Read once per launch: a second read would append every collection again.
    if (m_read)
        return;
    m_read = true;
    const QVariant stored
        = platform::UserDefaults::standardUserDefaults().objectForKey(COLLECTIONS_K);
    // A list of strings counts as a list, but none of its elements is a map, so each string marks
    // the value unreadable below. Any other stored type is unreadable as a whole. No stored value
    // at all is an empty but readable start.
    const bool isList = stored.metaType().id() == QMetaType::QVariantList
        || stored.metaType().id() == QMetaType::QStringList;
    bool unreadable = stored.isValid() && !isList;
    const auto index = QVCollectionIndex::forLibrary(library);
    for (const QVariant &value : isList ? stored.toList() : QVariantList()) {
        if (value.metaType().id() != QMetaType::QVariantMap) {
            unreadable = true;
            continue;
        }
        // Each map becomes a collection resolved against the library's index, which is built once
        // for all of them.
        m_collections.append(QVCollection::collectionFromSaved(value.toMap(), *index));
    }
    // The next save writes only what could be read: what could not is kept aside first.
    if (unreadable)
        keepUnreadableCollectionsAside(stored);
    // The read is done, so adding a collection is allowed from now on.
    if (m_addButton)
        m_addButton->setEnabled(true);
    reloadList();
}

bool QVCollections_ViewController::saveCollections()
{
    // Nothing read, nothing to write: the stored list stays as it is.
    if (!m_read)
        return false;
    // Writes at once, after any write in flight, and reports whether the file was written.
    return m_saver->saveNow();
}

void QVCollections_ViewController::collectionsChanged()
{
    // Before the read no change is saved, so an empty list never replaces the stored one.
    if (m_read)
        m_saver->changed();
}

void QVCollections_ViewController::reloadList()
{
    if (!m_list)
        return;
    // The selected row is kept across the rebuild by its position, not by its collection.
    const QList<QListWidgetItem *> wasSelected = m_list->selectedItems();
    const int selected = wasSelected.isEmpty() ? -1 : m_list->row(wasSelected.first());
    // Two guards are used. The blocker silences the list's own signals during clear and refill,
    // and m_reloadingList covers the controller's handlers. Together they make the grid reload
    // once, at the end, instead of at each step.
    m_reloadingList = true;
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const auto &collection : std::as_const(m_collections)) {
            auto *row = new QListWidgetItem(collection->name(), m_list);
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        // A row past the new end, as after the last collection was deleted, leaves nothing
        // selected.
        if (selected >= 0 && selected < m_list->count())
            m_list->setCurrentRow(selected);
    }
    m_reloadingList = false;
    // After the rebuild, the grid follows whichever row is now selected, or empties if none is.
    selectedCollection_changed();
}

void QVCollections_ViewController::selectRow(int row)
{
    if (!m_list)
        return;
    // Selecting fires itemSelectionChanged, so the grid shows that row's collection.
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void QVCollections_ViewController::addCollection()
{
    if (!m_read)
        return;
    auto collection = std::make_shared<QVCollection>();
    // The new collection is named Untitled, added last and selected, so the grid shows it empty.
    // Its write follows within the saver's delay.
    collection->setName(QStringLiteral("Untitled"));
    m_collections.append(collection);
    reloadList();
    selectRow(int(m_collections.size()) - 1);
    collectionsChanged();
}

void QVCollections_ViewController::deleteCollection()
{
    if (m_list) {
        // Only a current row that is also selected counts. A current item with no selection
        // deletes nothing.
        const int row = m_list->currentIndex().isValid() && m_list->currentItem()
                && m_list->currentItem()->isSelected()
            ? m_list->currentRow()
            : -1;
        if (row >= 0 && row < m_collections.size()) {
            m_collections.removeAt(row);
            collectionsChanged();
        }
    }
    // reloadList runs in either case. When row 2 of 4 is removed, position 2 stays selected, so
    // the next collection becomes the selected one.
    reloadList();
}

void QVCollections_ViewController::renameCollection(int row, const QString &name)
{
    if (row < 0 || row >= m_collections.size())
        return;
    const auto &collection = m_collections.at(row);
    if (name.trimmed().isEmpty()) {
        // An empty name keeps the old one: put it back in the row.
        if (m_list && m_list->item(row)) {
            // The guard stops the restored text from coming back through itemChanged as a rename.
            m_reloadingList = true;
            m_list->item(row)->setText(collection->name());
            m_reloadingList = false;
        }
        return;
    }
    // An unchanged name schedules no write.
    if (name == collection->name())
        return;
    collection->setName(name);
    collectionsChanged();
}

std::shared_ptr<QVCollection> QVCollections_ViewController::selected_collection() const
{
    if (!m_list)
        return nullptr;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // List rows map to m_collections by position. This holds because reloadList builds one row per
    // collection, in order.
    const int row = m_list->row(selected.first());
    return row >= 0 && row < m_collections.size() ? m_collections.at(row) : nullptr;
}

void QVCollections_ViewController::selectedCollection_changed()
{
    // While reloadList runs, the grid waits for the one call made at its end.
    if (m_reloadingList || !m_grid)
        return;
    m_grid->reloadData();
    // The cells exist before the cover loads start, so a cover that arrives can find its cell.
    load_collectionsItems_images();
}

QVCollectionItem_CollectionViewItem *QVCollections_ViewController::itemForIndex(int index)
{
    // Makes a fresh cell for each index, filled from a copy of the item list and updated at once;
    // the grid takes ownership in reloadData. Null when nothing is selected or the index is out of
    // range, and the grid then makes a blank cell.
    const auto collection = selected_collection();
    if (!collection)
        return nullptr;
    const QList<QVCollectionItem> items = collection->items();
    if (index < 0 || index >= items.size())
        return nullptr;
    auto *item = new QVCollectionItem_CollectionViewItem;
    item->setObjectName(QStringLiteral("COLLECTIONITEM"));
    item->setItem(items.at(index));
    item->update();
    return item;
}

void QVCollections_ViewController::addItem_toCollectionAtIndex(const QVCollectionItem &item,
                                                               int index)
{
    // Ignored before the read, for an index outside the collections, and for an empty item.
    if (!m_read || index < 0 || index >= m_collections.size()
        || std::holds_alternative<std::monostate>(item))
        return;
    const auto &collection = m_collections.at(index);
    collection->addItem(item);
    collectionsChanged();
    // An open grid of that collection shows the new item at once.
    if (collection == selected_collection())
        selectedCollection_changed();
}

void QVCollections_ViewController::selectionChanged()
{
    if (!m_grid)
        return;
    // Outside edit mode a selection opens the item at once. In edit mode the selected cells are
    // only repainted to show it.
    if (!m_editMode) {
        select_openAlbum_orArtist();
        return;
    }
    for (int index : m_grid->selectionIndexes())
        if (auto *item = m_grid->itemAtIndex(index))
            item->update();
}

void QVCollections_ViewController::select_openAlbum_orArtist()
{
    const QList<int> selected = m_grid ? m_grid->selectionIndexes() : QList<int>();
    if (selected.isEmpty())
        return;
    QVCollectionItem_CollectionViewItem *item = m_grid->itemAtIndex(selected.first());
    // An artist goes to the app's artist selection and an album to its album view. A cell whose
    // item is empty or null opens nothing, but it is still deselected.
    LCAppDelegate *app = LCAppDelegate::sharedAppDelegate();
    if (item && app) {
        if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item->item());
            artist && *artist)
            app->selectedArtist(*artist, QRectF(), nullptr);
        else if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item->item());
                 album && *album)
            app->selectRecordAlbum(*album, this);
    }
    // The same item opens again with the next click.
    m_grid->deselectAll();
}

void QVCollections_ViewController::load_collectionsItems_images()
{
    // The observers are registered once, on the first grid load, and stay until the controller is
    // destroyed. Both notifications go to the same handler.
    if (!m_coverObserver)
        m_coverObserver = platform::NotificationCenter::defaultCenter().addObserver(
            LCNewImageForArtistNotificationName, nullptr, this,
            [this](const platform::Notification &n) { loaded_albumArt_forAlbum(n); });
    // An album found without a cover turns its item (or its artist's) into a text cover.
    if (!m_missingObserver)
        m_missingObserver = platform::NotificationCenter::defaultCenter().addObserver(
            LCAlbumArtworkMissingNotificationName, nullptr, this,
            [this](const platform::Notification &n) { loaded_albumArt_forAlbum(n); });
    const auto collection = selected_collection();
    if (!collection)
        return;
    // Only albums without art whose artist leads to a library get a load. Each load runs in the
    // background and holds the library and the album by shared pointer while it works.
    for (const auto itemList = collection->items(); const QVCollectionItem &item : itemList) {
        const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item);
        if (!album || !*album || (*album)->hasArt())
            continue;
        const auto library = (*album)->artist() ? (*album)->artist()->library() : nullptr;
        if (!library)
            continue;
        platform::runInBackground([library, album = *album] { library->loadArtForAlbum(album); });
    }
}

void QVCollections_ViewController::loaded_albumArt_forAlbum(
    const platform::Notification &notification)
{
    // The album from the notification's user info. When it is null, only artist matches can
    // refresh a cell.
    const auto album
        = notification.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>();
    if (!m_grid)
        return;
    // The notification's object is taken to be an artist but is only compared by address, never
    // dereferenced.
    const auto *artist = static_cast<const LCiTunesArtist *>(notification.object);
    for (int i = 0; i < m_grid->itemCount(); ++i) {
        QVCollectionItem_CollectionViewItem *item = m_grid->itemAtIndex(i);
        if (!item)
            continue;
        const QVCollectionItem &record = item->item();
        const auto *a = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&record);
        const auto *r = std::get_if<std::shared_ptr<LCiTunesArtist>>(&record);
        // The album's own cover, or a new image of an artist in the grid.
        if ((a && album && *a == album) || (r && *r && r->get() == artist))
            item->update();
    }
}

void QVCollections_ViewController::edit_collection()
{
    // Edit toggles the mode, and the button's checked state is set from the mode, so button and
    // mode agree however this is reached.
    m_editMode = !m_editMode;
    if (m_editButton)
        m_editButton->setChecked(m_editMode);
    if (!m_grid)
        return;
    m_grid->setAllowsMultipleSelection(m_editMode);
    // Leaving edit mode clears the selection built in it.
    if (!m_editMode)
        m_grid->deselectAll();
}

void QVCollections_ViewController::delete_collectionItem()
{
    // Deletion acts only in edit mode, on the selected cells of the collection shown.
    if (!m_editMode || !m_grid)
        return;
    const auto collection = selected_collection();
    const QList<int> selected = m_grid->selectionIndexes();
    if (!collection || selected.isEmpty())
        return;
    collection->removeItemsAtIndexes(selected);
    collectionsChanged();
    // The grid is rebuilt from the shortened collection; the old cells and their selection go with
    // it.
    m_grid->reloadData();
}
