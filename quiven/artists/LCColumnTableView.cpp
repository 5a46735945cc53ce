/*
 * Lays out an artist list as four side-by-side column tables inside a scroll area. Each column
 * makes row views and cells only for the rows that are visible, and recycles them into pools keyed
 * by object name. `LCColumnTableView` owns the columns and maps a column and row to an index in
 * the list the `Hooks` supply. It serves as data source and selection delegate for every
 * `LCIndividualColumnTableView`. Only one column holds a selection at a time: clicks, arrow keys,
 * carried-over selections and cell creation deselect the other columns. A new selection either
 * opens the artist at once or waits until typing ends. `setupColumns` must run after
 * `setScrollView`; scrolling, resizes and theme changes then retile or repaint the columns.
 */
#include "LCColumnTableView.h"

#include "artists/ArtistGridLayout.h"
#include "artists/LCTableItemView.h"
#include "theme/TBThemeFile.h"
#include "views/LCView.h"

#include "cadra/ArtworkNotifications.h"

#include <hollin/HVScrollViewExtensions.h>
#include <platform/NotificationCenter.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <chrono>
#include <cmath>

namespace {

const QString kColumnItemIdentifier = QStringLiteral("columnitem");
const QString kRowViewIdentifier = QStringLiteral("rowview");
// Every column uses this row height, so row `r` of any column starts at `r * 86`.
constexpr double kRowHeight = 86.0;

QColor windowBackgroundColor()
{
    const QColor c = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
    return c.isValid() ? c : QColor(Qt::white);
}

double steadySeconds()
{
    using namespace std::chrono;
    // This monotonic time in seconds is the default clock; `selectingArtist` compares against it.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// LCIndividualColumnTableView

LCIndividualColumnTableView::LCIndividualColumnTableView(QWidget *parent)
    : QWidget(parent)
{
    // Opaque, with no background: every row has its row view and cell.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
}

LCIndividualColumnTableView::~LCIndividualColumnTableView() = default;

QRectF LCIndividualColumnTableView::rectOfRow(int row) const
{
    // Row 2 spans y 172 to 258, across the full width of the table.
    return QRectF(0, row * m_rowHeight, width(), m_rowHeight);
}

std::pair<int, int> LCIndividualColumnTableView::rowsInRect(const QRectF &rect) const
{
    // The empty range `{0, -1}` makes every loop from `first` to `last` run zero times.
    if (m_numberOfRows <= 0 || m_rowHeight <= 0 || rect.isEmpty())
        return { 0, -1 };
    // For a rect with top 100 and bottom 258: first = floor(100/86) = 1 and last = ceil(258/86) -
    // 1 = 2, capped at the last row.
    const int first = std::max(0, int(std::floor(rect.top() / m_rowHeight)));
    // A rectangle ending exactly on a row boundary does not reach into the next row.
    const int last = std::min(m_numberOfRows - 1, int(std::ceil(rect.bottom() / m_rowHeight)) - 1);
    return { first, last };
}

QRectF LCIndividualColumnTableView::visibleRect() const
{
    const QRectF own(QPointF(0, 0), QSizeF(size()));
    if (!m_parentView || !m_parentView->scrollView())
        return own;
    // The visible part of the scroll document is moved into this table's coordinates by its
    // position in the container, then clipped to the table's own bounds.
    const QRectF document = visibleDocumentRect(m_parentView->scrollView());
    return document.translated(-x(), -y()).intersected(own);
}

void LCIndividualColumnTableView::reloadData()
{
    // Without a parent view the table has zero rows.
    m_numberOfRows = m_parentView ? m_parentView->numberOfRowsInTableView(this) : 0;
    // A selected row past the new row count is dropped.
    if (m_selectedRow >= m_numberOfRows)
        m_selectedRow = -1;
    // The height is the row count times the row height; for example 10 rows give 860.
    resize(width(), int(std::lround(m_numberOfRows * m_rowHeight)));
    // The map is copied and cleared before recycling, so every current row is pooled and `tile`
    // remakes the visible ones with fresh data.
    const auto rows = m_rows;
    m_rows.clear();
    for (const RowEntry &entry : rows)
        recycle(entry);
    tile();
}

void LCIndividualColumnTableView::tile()
{
    if (!m_parentView)
        return;
    // Rows outside the visible range are recycled, and visible rows with no views yet are made.
    // Rows already on screen are kept untouched.
    const auto [first, last] = rowsInRect(visibleRect());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it.key() < first || it.key() > last) {
            recycle(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row)
        if (!m_rows.contains(row))
            makeRow(row);
}

LCIndividualColumnTableView::RowEntry &LCIndividualColumnTableView::makeRow(int row)
{
    // The entry goes into the map before the cell is asked for, so a `selectRow` triggered by the
    // cell callback finds this row's row view.
    RowEntry &entry = m_rows[row];
    entry.rowView = m_parentView->tableView_rowViewForRow(this, row);
    // The row view is placed but not shown yet.
    placeRow(row, entry, false);
    // The cell may select this row (the selection follows its artist): the row view is
    // already in place to show that.
    LCTableItemView *cell = m_parentView->tableView_viewForRow(this, row);
    // The entry is looked up again because the cell callback runs parent code that may change
    // `m_rows`.
    RowEntry &placed = m_rows[row];
    placed.cell = cell;
    placeRow(row, placed);
    // Recycled row views come back deselected, so the selection state is set again here.
    placed.rowView->setSelected(row == m_selectedRow);
    return placed;
}

void LCIndividualColumnTableView::placeRow(int row, const RowEntry &entry, bool show)
{
    if (!entry.rowView)
        return;
    const QRect frame = rectOfRow(row).toAlignedRect();
    // Reparenting happens only when needed; recycled views are normally children of this table
    // already.
    if (entry.rowView->parentWidget() != this)
        entry.rowView->setParent(this);
    entry.rowView->setGeometry(frame);
    if (entry.cell) {
        if (entry.cell->parentWidget() != entry.rowView)
            entry.cell->setParent(entry.rowView);
        entry.cell->setGeometry(0, 0, frame.width(), frame.height());
        // The cell is told its row, which `recycle` resets to -1.
        entry.cell->setRow(row);
        entry.cell->show();
    }
    // The row view last: Qt asks the X server where the pointer is for every widget shown
    // inside a visible one (one round trip each), and a cell shown inside its row view
    // before that is on screen asks nothing. A screenful of new rows took a hundred trips.
    if (show)
        entry.rowView->show();
}

void LCIndividualColumnTableView::recycle(RowEntry entry)
{
    // The cell is hidden and given row -1, then pooled under its object name, which is its
    // identifier.
    if (entry.cell) {
        entry.cell->hide();
        entry.cell->setRow(-1);
        m_reusable[entry.cell->objectName()].push_back(entry.cell);
    }
    if (entry.rowView) {
        entry.rowView->hide();
        entry.rowView->setSelected(false);
        m_reusable[entry.rowView->objectName()].push_back(entry.rowView);
    }
}

QWidget *LCIndividualColumnTableView::makeViewWithIdentifier(const QString &identifier)
{
    auto it = m_reusable.find(identifier);
    // With an empty pool there is nothing to reuse, and the caller makes a new view.
    if (it == m_reusable.end() || it->empty())
        return nullptr;
    // The most recently recycled view is reused first.
    QWidget *view = it->back();
    it->pop_back();
    return view;
}

LCTableItemView *LCIndividualColumnTableView::viewAtRow(int row, bool make)
{
    // An existing row is returned whatever `make` says; with `make` false no row is ever created.
    if (auto it = m_rows.constFind(row); it != m_rows.constEnd())
        return it->cell;
    if (!make || row < 0 || row >= m_numberOfRows)
        return nullptr;
    return makeRow(row).cell;
}

LCTableRowView *LCIndividualColumnTableView::rowViewAtRow(int row, bool make)
{
    if (auto it = m_rows.constFind(row); it != m_rows.constEnd())
        return it->rowView;
    if (!make || row < 0 || row >= m_numberOfRows)
        return nullptr;
    return makeRow(row).rowView;
}

void LCIndividualColumnTableView::selectRow(int row)
{
    // A row past the end, or below -1, becomes -1, which means no selection.
    if (row >= m_numberOfRows)
        row = -1;
    if (row < -1)
        row = -1;
    if (row == m_selectedRow)
        return;
    const int previous = m_selectedRow;
    m_selectedRow = row;
    // Only rows that have views now are updated; others pick up their state in `makeRow`.
    if (auto it = m_rows.constFind(previous); it != m_rows.constEnd() && it->rowView)
        it->rowView->setSelected(false);
    if (auto it = m_rows.constFind(row); it != m_rows.constEnd() && it->rowView)
        it->rowView->setSelected(true);
    if (m_parentView)
        m_parentView->tableViewSelectionDidChange(this);
}

void LCIndividualColumnTableView::mouseDownOnRow(int row)
{
    // Clicking the already selected row, or a place past the last row, changes nothing.
    if (row < 0 || row >= m_numberOfRows || row == m_selectedRow)
        return;
    const int previous = m_selectedRow;
    m_selectedRow = row;
    if (auto it = m_rows.constFind(previous); it != m_rows.constEnd() && it->rowView)
        it->rowView->setSelected(false);
    if (auto it = m_rows.constFind(row); it != m_rows.constEnd() && it->rowView)
        it->rowView->setSelected(true);
    // The parent is held in a `QPointer` and checked before each call, so if the first call
    // destroys it the second is skipped.
    QPointer<LCColumnTableView> parent(m_parentView);
    if (parent)
        parent->tableViewSelectionIsChanging(this);
    if (parent)
        parent->tableViewSelectionDidChange(this);
}

void LCIndividualColumnTableView::keyPressEvent(QKeyEvent *event)
{
    // The grid has no keys of its own: the browsing view's key handling up the chain turns
    // arrows into steps and letters into type-to-select.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *view = qobject_cast<LCView *>(w)) {
            // The nearest `LCView` ancestor decides; an ignored key goes on to the parent widgets.
            if (view->keyDown(event))
                event->accept();
            else
                event->ignore();
            return;
        }
    // With no `LCView` ancestor the key is left for others to handle.
    event->ignore();
}

void LCIndividualColumnTableView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, or a table with no row height, get the default handling.
    if (event->button() != Qt::LeftButton || m_rowHeight <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click on an empty place of the last row (no cell there) still selects the row.
    mouseDownOnRow(int(std::floor(event->position().y() / m_rowHeight)));
    event->accept();
}

void LCIndividualColumnTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a width change needs the existing rows placed again; `tile` then covers any change in
    // height.
    if (event->size().width() != event->oldSize().width())
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            placeRow(it.key(), it.value());
    tile();
}

// LCColumnContainerView

LCColumnContainerView::LCColumnContainerView(QWidget *parent)
    : PFFlippedView(parent)
{
    // It fills itself whole: a scroll then moves what is drawn already and paints only the
    // strip that comes into view.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LCColumnContainerView::~LCColumnContainerView() = default;

void LCColumnContainerView::resizeEvent(QResizeEvent *event)
{
    PFFlippedView::resizeEvent(event);
    // The handler is optional; it runs after the base class has handled the resize.
    if (m_resized)
        m_resized();
}

// LCColumnTableView

LCColumnTableView::LCColumnTableView(Hooks hooks, Clock clock, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_clock(clock ? std::move(clock) : Clock(steadySeconds))
{
}

LCColumnTableView::~LCColumnTableView() = default;

double LCColumnTableView::now() const
{
    return m_clock();
}

void LCColumnTableView::setScrollView(QScrollArea *scrollView)
{
    m_scrollView = scrollView;
}

void LCColumnTableView::setupColumns()
{
    // This runs only once: a nonzero column count means the columns exist already, and without a
    // scroll view nothing is set up.
    if (m_numberOfColumns != 0 || !m_scrollView)
        return;
    m_numberOfColumns = 4;
    const QRect bounds = m_scrollView->rect();

    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const bool legacyScroller = !m_scrollView->style()->styleHint(
        QStyle::SH_ScrollBar_Transient, nullptr, m_scrollView->verticalScrollBar());
    // The column width depends on the bounds, on whether the scroller takes room, and on the
    // column count.
    m_columnWidth = quiven::artists::columnWidthForBounds(bounds.width(), legacyScroller,
                                                          std::int64_t(m_numberOfColumns));
    m_rowHeight = kRowHeight;
    // A scroller that takes room gets 15 of the width; in 800-wide bounds the container is 785
    // wide.
    const int usableWidth = legacyScroller ? bounds.width() - 15 : bounds.width();

    auto *container = new LCColumnContainerView;
    container->setObjectName(QStringLiteral("artistsColumnContainer"));
    container->setBackgroundColor(windowBackgroundColor());
    container->setGeometry(0, 0, std::max(0, usableWidth), bounds.height());
    m_containerView = container;

    for (std::uint64_t k = 0; k < m_numberOfColumns; ++k) {
        auto *table = new LCIndividualColumnTableView(container);
        table->setObjectName(QStringLiteral("artistsColumn%1").arg(k));
        table->setParentView(this);
        table->setRowHeight(m_rowHeight);
        // Column k starts at k times the column width; both the x position and the width are
        // truncated to whole pixels.
        table->setGeometry(int(double(k) * m_columnWidth), 0, int(m_columnWidth), bounds.height());
        m_tableViews.append(table);
    }

    // The view the scroll view held until now (the empty mode view) belongs to its owner:
    // take it back rather than let setWidget delete it.
    if (m_scrollView->widget())
        m_scrollView->takeWidget()->hide();
    m_scrollView->setWidget(container);
    // The container's resizes feed `window_didResize`, which moves the columns to their new
    // frames.
    container->setResizeHandler([this] { window_didResize(); });
    // Every scroll retiles all columns, so the rows coming into view are made and those going out
    // are recycled.
    connect(m_scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { tileAll(); });
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this, [this](const platform::Notification &) {
            // The theme callback does nothing until the container exists; it then repaints the
            // container and every widget inside each column with the new background.
            if (!m_containerView)
                return;
            m_containerView->setBackgroundColor(windowBackgroundColor());
            m_containerView->update();
            for (auto *table : std::as_const(m_tableViews))
                for (QWidget *w : table->findChildren<QWidget *>())
                    w->QWidget::update();
        });
    // This first pass places the columns for the current size.
    window_didResize();
}

void LCColumnTableView::reload()
{
    for (auto *table : std::as_const(m_tableViews))
        table->reloadData();
    // All columns share one row count, so the first table's height serves as the container's
    // minimum height.
    if (m_containerView && !m_tableViews.isEmpty())
        m_containerView->setMinimumHeight(m_tableViews.first()->height());
    // The scroll view takes the new height on its next layout; the rows that then come into
    // view are made as the tables grow.
    m_onScreenArtistsValid = false;
}

QList<LCColumnTableView::ShownArtist> LCColumnTableView::shownArtistsInOrder() const
{
    QList<ShownArtist> shown;
    // An empty list comes back until the columns, a row height and the artist hook all exist.
    if (!m_scrollView || !m_hooks.artists || m_numberOfColumns == 0 || m_rowHeight <= 0)
        return shown;
    const LCiTunesArtistList artists = m_hooks.artists();
    const QRectF visible = visibleDocumentRect(m_scrollView);
    if (visible.isEmpty())
        return shown;
    const auto columns = std::int64_t(m_numberOfColumns);
    const auto rows = quiven::artists::numberOfRows(artists.size(), columns);
    // The rows come from the same floor/ceil range as `rowsInRect`, but in document coordinates.
    // Each offset is the row top minus the visible top: with the top at 100, row 1 (top 86) gets
    // -14.
    const auto first
        = std::max<std::int64_t>(0, std::int64_t(std::floor(visible.top() / m_rowHeight)));
    const auto last = std::min<std::int64_t>(
        rows - 1, std::int64_t(std::ceil(visible.bottom() / m_rowHeight)) - 1);
    for (auto row = first; row <= last; ++row)
        for (std::int64_t column = 0; column < columns; ++column) {
            const auto index = quiven::artists::artistIndexAt(column, row, columns, artists.size());
            // A negative index marks a place past the end of the list, in a partly filled last
            // row.
            if (index >= 0)
                shown.append({ artists.at(index), double(row) * m_rowHeight - visible.top() });
        }
    return shown;
}

bool LCColumnTableView::scrollArtistToOffset(const std::shared_ptr<LCiTunesArtist> &artist,
                                             double offset)
{
    LCIndividualColumnTableView *table = nullptr;
    int row = -1;
    if (!m_scrollView || !getArtistPlacement(artist, &table, &row))
        return false;
    // The scroll range must already hold the new height, or the value would be cut to the
    // old one: the container takes it now rather than at the scroll view's next layout.
    if (m_containerView) {
        // The container is made as tall as its minimum height or the viewport, whichever is
        // larger.
        const int height
            = std::max(m_containerView->minimumHeight(), m_scrollView->viewport()->height());
        if (m_containerView->height() != height)
            m_containerView->resize(m_containerView->width(), height);
    }
    // The row lands `offset` below the visible top. Row 3 (top 258) with offset -14 scrolls to
    // 272, undoing `shownArtistsInOrder`.
    m_scrollView->verticalScrollBar()->setValue(
        int(std::lround(table->rectOfRow(row).top() - offset)));
    return true;
}

void LCColumnTableView::carrySelectionOver(const std::shared_ptr<LCiTunesArtist> &artist)
{
    LCIndividualColumnTableView *target = nullptr;
    int row = -1;
    // A null artist also takes this path and is stored as the selected artist.
    if (!artist || !getArtistPlacement(artist, &target, &row)) {
        // An artist the columns do not list now (their order is made again when Artists
        // returns) stays selected: its cell selects it when it is made.
        m_selectedArtist = artist;
        m_selectedTableView = nullptr;
        for (auto *table : std::as_const(m_tableViews))
            if (table->selectedRow() != -1)
                table->deselectAll();
        return;
    }
    // Taken as the selected artist first: the table's selection change then finds it
    // selected already and opens nothing.
    rememberSelection(target, row, artist);
    // The other columns are deselected before the target selects its row, so only one column ever
    // shows a selection.
    for (auto *table : std::as_const(m_tableViews))
        if (table != target && table->selectedRow() != -1)
            table->deselectAll();
    target->selectRow(row);
    // Both the new and the previous selected cell are repainted.
    noteLastSelected(target);
}

void LCColumnTableView::tileAll()
{
    m_onScreenArtistsValid = false;
    for (auto *table : std::as_const(m_tableViews))
        table->tile();
}

int LCColumnTableView::numberOfRowsInTableView(const LCIndividualColumnTableView *) const
{
    // Without the artist hook there are no rows.
    const auto count = m_hooks.artists ? m_hooks.artists().size() : 0;
    return int(quiven::artists::numberOfRows(count, std::int64_t(m_numberOfColumns)));
}

std::shared_ptr<LCiTunesArtist>
LCColumnTableView::artistForTableView(const LCIndividualColumnTableView *table, int row) const
{
    // The column is the table's position in `m_tableViews`; a table that is not among them yields
    // no artist.
    const auto column = m_tableViews.indexOf(table);
    if (column < 0 || !m_hooks.artists)
        return nullptr;
    const LCiTunesArtistList artists = m_hooks.artists();
    const auto index = quiven::artists::artistIndexAt(column, row, std::int64_t(m_numberOfColumns),
                                                      artists.size());
    return index < 0 ? nullptr : artists.at(index);
}

bool LCColumnTableView::getArtistPlacement(const std::shared_ptr<LCiTunesArtist> &artist,
                                           LCIndividualColumnTableView **tableView, int *row) const
{
    if (!artist || !m_hooks.artists || m_numberOfColumns == 0)
        return false;
    // The index comes from comparing `shared_ptr` values, so only the same artist object is found.
    const auto index = m_hooks.artists().indexOf(artist);
    if (index < 0)
        return false;
    const auto place = quiven::artists::placeOfArtist(index, std::int64_t(m_numberOfColumns));
    // An artist whose column has no table is treated as not placed.
    if (place.column >= m_tableViews.size())
        return false;
    // Both outputs are optional; pass null for either one that is not needed.
    if (tableView)
        *tableView = m_tableViews.at(place.column);
    if (row)
        *row = int(place.row);
    return true;
}

LCTableItemView *LCColumnTableView::tableView_viewForRow(LCIndividualColumnTableView *table,
                                                         int row)
{
    const auto artist = artistForTableView(table, row);
    // A place with no artist (past the end of the list) gets no cell, but its row view is still
    // made.
    if (!artist)
        return nullptr;
    auto *cell
        = qobject_cast<LCTableItemView *>(table->makeViewWithIdentifier(kColumnItemIdentifier));
    // A new cell is named with the identifier, so `recycle` pools it under the same key that
    // `makeViewWithIdentifier` looks up.
    if (!cell) {
        cell = new LCTableItemView;
        cell->setObjectName(kColumnItemIdentifier);
        cell->setColumnsView(this);
        cell->resize(table->width(), int(m_rowHeight));
    }
    cell->setItem(artist);
    if (artist == m_selectedArtist && table->selectedRow() != row) {
        // The selection follows its artist when cells are made again (after a shuffle); the
        // place it had before is no longer the artist's.
        for (auto *other : std::as_const(m_tableViews))
            if (other != table && other->selectedRow() != -1)
                other->deselectAll();
        table->selectRow(row);
    }
    cell->update();
    return cell;
}

LCTableRowView *LCColumnTableView::tableView_rowViewForRow(LCIndividualColumnTableView *table, int)
{
    auto *rowView
        = qobject_cast<LCTableRowView *>(table->makeViewWithIdentifier(kRowViewIdentifier));
    if (!rowView) {
        // A new row view is parented to the table and pooled later under its identifier.
        rowView = new LCTableRowView(table);
        rowView->setObjectName(kRowViewIdentifier);
        rowView->resize(table->width(), int(m_rowHeight));
    }
    return rowView;
}

void LCColumnTableView::markCellForRedisplay(int tableIndex, int row)
{
    if (tableIndex < 0 || tableIndex >= m_tableViews.size())
        return;
    // With `make` false only cells that already exist are repainted; rows off screen are skipped.
    if (auto *cell = m_tableViews.at(tableIndex)->viewAtRow(row, false))
        cell->QWidget::update();
}

void LCColumnTableView::rememberSelection(LCIndividualColumnTableView *table, int row,
                                          const std::shared_ptr<LCiTunesArtist> &artist)
{
    m_selectedArtist = artist;
    m_selectedRow = row;
    m_selectedCol = m_tableViews.indexOf(table);
    m_selectedTableView = table;
    // The row rect is kept both in table coordinates and, moved by the table's position, in
    // container coordinates; `selectedArtistVisible` and the centring scroll use the second.
    m_selectedTableViewRowRect = table->rectOfRow(row);
    m_selectedArtistRect = m_selectedTableViewRowRect.translated(table->pos());
}

void LCColumnTableView::noteLastSelected(LCIndividualColumnTableView *table)
{
    // The newly selected cell and the previously noted one are both repainted, then this table and
    // row become the previous pair.
    markCellForRedisplay(int(m_tableViews.indexOf(table)), table->selectedRow());
    if (m_lastSelectedTableViewIdx != -1)
        markCellForRedisplay(m_lastSelectedTableViewIdx, m_lastSelectedRow);
    m_lastSelectedTableViewIdx = int(m_tableViews.indexOf(table));
    m_lastSelectedRow = table->selectedRow();
}

void LCColumnTableView::tableViewSelectionIsChanging(LCIndividualColumnTableView *table)
{
    // On a click, the other columns are deselected before `tableViewSelectionDidChange` runs.
    for (auto *other : std::as_const(m_tableViews))
        if (other != table && other->selectedRow() != -1)
            other->deselectAll();
    noteLastSelected(table);
}

void LCColumnTableView::tableViewSelectionDidChange(LCIndividualColumnTableView *table)
{
    const int row = table->selectedRow();
    // A deselection opens nothing.
    if (row == -1)
        return;
    const auto artist = artistForTableView(table, row);
    // Selecting the artist that is already selected opens nothing again; `carrySelectionOver`
    // relies on this.
    if (!artist || artist == m_selectedArtist)
        return;
    // The time of the selection is read later by `selectingArtist`.
    m_selectingArtistTime = now();
    rememberSelection(table, row, artist);
    noteLastSelected(table);

    // A selection made by typing or by the arrow keys opens when the typing stops (the
    // records view controller's time-out); a click opens at once.
    const bool typing = (m_hooks.keyDownBuffer && !m_hooks.keyDownBuffer().isEmpty())
        || (m_hooks.typeToSelectedNew && m_hooks.typeToSelectedNew());
    if (!typing)
        showSelectedArtistAlbums();
}

void LCColumnTableView::selectTableView(LCIndividualColumnTableView *target, int row)
{
    // The loop works on a copy, so callbacks from `selectRow` cannot change the list it walks.
    const auto tables = m_tableViews;
    for (auto *table : tables) {
        if (table == target) {
            table->selectRow(row);
            if (!selectedArtistVisible() && m_scrollView) {
                const double visibleHeight = m_scrollView->viewport()->height();
                // The selected row is centred: with its centre at y 301 in a 400-high viewport,
                // the scroll value is 101.
                m_scrollView->verticalScrollBar()->setValue(
                    int(std::lround(m_selectedArtistRect.center().y() - 0.5 * visibleHeight)));
            }
            // An artist pane that is already open is closed through the hook.
            if (selectedShown() && m_hooks.closeSelected)
                m_hooks.closeSelected();
        } else if (table->selectedRow() != -1) {
            table->deselectAll();
        }
    }
}

void LCColumnTableView::arrowKeyIncrementCol(int column, int row)
{
    if (m_numberOfColumns == 0 || m_tableViews.isEmpty())
        return;
    // The step gives the new column and row and whether to select; the stored position moves even
    // when nothing gets selected. With no artist hook the count passed is -1.
    const auto step = quiven::artists::arrowKeyStep(
        m_selectedCol, m_selectedRow, column, row, std::int64_t(m_numberOfColumns),
        m_tableViews.first()->numberOfRows(),
        m_hooks.artists ? std::int64_t(m_hooks.artists().size()) : -1);
    m_selectedCol = step.column;
    m_selectedRow = step.row;
    // An arrow key clears the type-to-select buffer.
    if (m_hooks.clearKeyDownBuffer)
        m_hooks.clearKeyDownBuffer();
    if (!step.select || step.column >= m_tableViews.size())
        return;
    // The flag makes `tableViewSelectionDidChange` treat the selection as typing, so opening is
    // deferred.
    if (m_hooks.setTypeToSelectedNew)
        m_hooks.setTypeToSelectedNew(true);
    selectTableView(m_tableViews.at(step.column), int(step.row));
}

void LCColumnTableView::showSelectedArtistAlbums()
{
    // The hook gets the artist, its row rect in table coordinates, and the table that holds it.
    if (m_hooks.selectedArtist)
        m_hooks.selectedArtist(m_selectedArtist, m_selectedTableViewRowRect, m_selectedTableView);
}

bool LCColumnTableView::selectedArtistVisible() const
{
    if (!m_scrollView)
        return false;
    // The container-space rect is tested against the visible part of the scroll document.
    return m_selectedArtistRect.intersects(visibleDocumentRect(m_scrollView));
}

bool LCColumnTableView::selectingArtist() const
{
    return quiven::artists::isSelectingArtist(m_selectingArtistTime, now());
}

bool LCColumnTableView::selectedShown() const
{
    return m_hooks.selectedShown && m_hooks.selectedShown();
}

void LCColumnTableView::focus()
{
    if (!m_tableViews.isEmpty())
        m_tableViews.first()->setFocus(Qt::OtherFocusReason);
}

LCiTunesArtistList LCColumnTableView::onScreenArtists()
{
    // A stale cache is rebuilt on demand.
    if (!m_onScreenArtistsValid)
        return getOnScreenArtists();
    return m_onScreenArtists;
}

LCiTunesArtistList LCColumnTableView::getOnScreenArtists()
{
    LCiTunesArtistList list;
    // The list goes column by column, top to bottom within each column, unlike the row order of
    // `shownArtistsInOrder`.
    for (auto *table : std::as_const(m_tableViews)) {
        const auto [first, last] = table->rowsInRect(table->visibleRect());
        for (int row = first; row <= last; ++row)
            if (auto artist = artistForTableView(table, row))
                list.append(artist);
    }
    m_onScreenArtists = list;
    m_onScreenArtistsValid = true;
    return list;
}

void LCColumnTableView::scrolled()
{
    m_onScreenArtistsValid = false;
    // The cache is marked stale, then rebuilt and posted in the same step.
    LCPostArtistsOnScreen(getOnScreenArtists());
}

double LCColumnTableView::bigRowHeight()
{
    // The height is computed once from the browse width when the hook exists, then cached; it
    // stays 0 while there is no hook.
    if (m_bigRowHeight == 0 && m_hooks.browseWidth)
        m_bigRowHeight = quiven::artists::bigRowHeightForBrowseWidth(m_hooks.browseWidth(), 4);
    return m_bigRowHeight;
}

void LCColumnTableView::window_didResize()
{
    if (m_numberOfColumns == 0 || !m_containerView)
        return;
    // The width each cell shares out among its album images follows the window, as at a
    // launch at this size: kept from the first layout, a narrowed window crammed the cells.
    if (m_scrollView) {
        const bool legacyScroller = !m_scrollView->style()->styleHint(
            QStyle::SH_ScrollBar_Transient, nullptr, m_scrollView->verticalScrollBar());
        const double columnWidth = quiven::artists::columnWidthForBounds(
            m_scrollView->width(), legacyScroller, std::int64_t(m_numberOfColumns));
        // An exact match means nothing changed, so no repaint is needed.
        if (columnWidth != m_columnWidth) {
            m_columnWidth = columnWidth;
            for (auto *table : std::as_const(m_tableViews))
                for (QWidget *w : table->findChildren<QWidget *>())
                    w->QWidget::update();
        }
    }
    // Only each column's x position and width follow the container; y and height are kept.
    const auto frames
        = quiven::artists::relaidColumns(m_containerView->width(), std::int64_t(m_numberOfColumns));
    // The loop stops at the shorter of the table list and the frame list.
    for (qsizetype k = 0; k < m_tableViews.size() && k < frames.size(); ++k) {
        auto *table = m_tableViews.at(k);
        table->setGeometry(int(frames.at(k).x), table->y(), int(frames.at(k).width),
                           table->height());
    }
    m_onScreenArtistsValid = false;
}

LCIndividualColumnTableView *LCColumnTableView::tableViewContaining(const QWidget *cell) const
{
    // The first column table found among the cell's ancestors decides; one that does not belong to
    // this object gives null.
    for (const QWidget *w = cell; w; w = w->parentWidget())
        if (auto *table = qobject_cast<LCIndividualColumnTableView *>(const_cast<QWidget *>(w)))
            return m_tableViews.contains(table) ? table : nullptr;
    return nullptr;
}
