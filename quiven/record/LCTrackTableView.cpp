/*
 * Stacks row views of the data source's heights down a one-column widget, pools those views by
 * identifier for reuse across reloads, and paints the selected row's selection under them.
 * reloadData() puts the current rows back into the pools, then for each row asks the data source
 * for view, row view and height in that order; layoutRows() then stacks the rows from the top and
 * sizes the widget to them. A width change triggers one reload. The selection is an index into the
 * rows, cleared when a reload leaves it past the end.
 */
#include "LCTrackTableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {
// Dynamic property name under which each view carries its own pool identifier.
const char *const kIdentifierProperty = "LCTrackTableViewIdentifier";
}

LCTrackTableView::LCTrackTableView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

LCTrackTableView::~LCTrackTableView() = default;

void LCTrackTableView::setViewIdentifier(QWidget *view, const QString &identifier)
{
    if (view)
        view->setProperty(kIdentifierProperty, identifier);
}

QString LCTrackTableView::viewIdentifier(const QWidget *view)
{
    return view ? view->property(kIdentifierProperty).toString() : QString();
}

QWidget *LCTrackTableView::makeViewWithIdentifier(const QString &identifier)
{
    auto it = m_viewPool.find(identifier);
    // Takes from the pool's end, skipping views deleted since they were pooled (their QPointer is
    // null); those are dropped from the pool as it goes, and null comes back when the pool is
    // missing or runs out.
    while (it != m_viewPool.end() && !it->isEmpty()) {
        QPointer<QWidget> view = it->takeLast();
        if (view)
            return view;
    }
    return nullptr;
}

void LCTrackTableView::discardViews()
{
    // Shown views are pooled first so that the deletion below reaches them too; row views stay
    // owned by m_rowViews and are only returned to their pools.
    recycleRows();
    for (auto &pool : m_viewPool) {
        for (const QPointer<QWidget> &view : pool)
            delete view.data();
    }
    m_viewPool.clear();
}

void LCTrackTableView::enqueueReusableView(QWidget *view)
{
    if (view)
        m_viewPool[viewIdentifier(view)].append(view);
}

HVCustomColorRowView *LCTrackTableView::makeRowViewWithIdentifier(const QString &identifier)
{
    auto it = m_rowViewPool.find(identifier);
    if (it == m_rowViewPool.end() || it->isEmpty())
        return nullptr;
    // Last in, first out: the most recently pooled row view is handed out first.
    return it->takeLast();
}

HVCustomColorRowView *LCTrackTableView::adoptRowView(std::unique_ptr<HVCustomColorRowView> rowView,
                                                     const QString &identifier)
{
    HVCustomColorRowView *raw = rowView.get();
    // The table owns the row view from here on; the identifier map is what recycleRows() uses to
    // pick its pool, and the raw pointer stays valid while m_rowViews holds it.
    m_rowViews.push_back(std::move(rowView));
    m_rowViewIdentifiers.insert(raw, identifier);
    return raw;
}

void LCTrackTableView::recycleRows()
{
    for (Row &row : m_rows) {
        if (row.view) {
            // Hidden so that a pooled view not handed out again does not stay visible at its old
            // place.
            row.view->hide();
            m_viewPool[viewIdentifier(row.view)].append(row.view);
        }
        if (row.rowView)
            m_rowViewPool[m_rowViewIdentifiers.value(row.rowView)].append(row.rowView);
    }
    m_rows.clear();
}

void LCTrackTableView::reloadData()
{
    // Re-entry guard: a reload started from a data source call or from resizeEvent during a reload
    // returns at once.
    if (m_reloading)
        return;
    m_reloading = true;
    recycleRows();
    // A negative count is taken as zero; no data source gives an empty table.
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_rows.resize(static_cast<std::size_t>(count));
    // The width the rows were built for, so resizeEvent can tell a real width change.
    m_loadedWidth = width();
    // Each row's view is made first and its height asked after, so the owner can take the
    // height from the view it has just rendered instead of rendering the row twice.
    for (int i = 0; i < count; ++i) {
        Row &row = m_rows[static_cast<std::size_t>(i)];
        row.view = m_dataSource->tableView_viewForRow(this, i);
        row.rowView = m_dataSource->tableView_rowViewForRow(this, i);
        row.height = std::max(0.0, m_dataSource->tableView_heightOfRow(this, i));
    }
    // The selection is kept by index and cleared here without notifying the data source, unlike
    // selectRow().
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    layoutRows();
    m_reloading = false;
}

void LCTrackTableView::layoutRows()
{
    double top = 0;
    for (Row &row : m_rows) {
        // Example: heights 17, 34, 17 give tops 0, 17, 51 and a total of 68; a row without a view
        // still takes its height.
        row.top = top;
        top += row.height;
        if (!row.view)
            continue;
        if (row.view->parentWidget() != this)
            row.view->setParent(this);
        // Top and height are rounded separately, so fractional heights can leave a one-pixel gap
        // or overlap between rows.
        row.view->setGeometry(0, static_cast<int>(std::lround(row.top)), width(),
                              static_cast<int>(std::lround(row.height)));
        row.view->show();
    }
    // The document is as tall as its rows, and at least as tall as the scroll area shows,
    // so a click below the last row still lands on the table.
    int minimum = 0;
    if (QScrollArea *scroll = enclosingScrollView())
        minimum = scroll->viewport()->height();
    const int height = std::max(static_cast<int>(std::ceil(top)), minimum);
    if (this->height() != height)
        resize(width(), height);
    QWidget::update();
}

void LCTrackTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width wraps the titles differently: every row is rendered again, once.
    if (!m_reloading && m_loadedWidth >= 0 && width() != m_loadedWidth)
        reloadData();
}

QWidget *LCTrackTableView::viewAtRow(int row) const
{
    // Any out-of-range index, including -1, gives null.
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)].view;
}

HVCustomColorRowView *LCTrackTableView::rowViewAtRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)].rowView;
}

QRectF LCTrackTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const Row &r = m_rows[static_cast<std::size_t>(row)];
    return QRectF(0, r.top, width(), r.height);
}

int LCTrackTableView::rowAtPoint(const QPointF &point) const
{
    // A linear scan over the rows; points beside the table or below the last row give -1.
    if (point.x() < 0 || point.x() >= width())
        return -1;
    for (int i = 0; i < numberOfRows(); ++i) {
        const Row &r = m_rows[static_cast<std::size_t>(i)];
        if (point.y() >= r.top && point.y() < r.top + r.height)
            return i;
    }
    return -1;
}

void LCTrackTableView::selectRow(int row)
{
    // Anything out of range, including values below -1, means no selection.
    if (row < -1 || row >= numberOfRows())
        row = -1;
    if (row == m_selectedRow)
        return;
    // IsChanging is sent before the index changes and DidChange after it, with a repaint between;
    // nothing is sent when the row is unchanged.
    if (m_dataSource)
        m_dataSource->tableViewSelectionIsChanging(this);
    m_selectedRow = row;
    QWidget::update();
    if (m_dataSource)
        m_dataSource->tableViewSelectionDidChange(this);
}

void LCTrackTableView::clickRow(int row)
{
    // Unlike selectRow(), an out-of-range click is ignored rather than clearing the selection.
    if (row >= 0 && row < numberOfRows())
        selectRow(row);
}

QScrollArea *LCTrackTableView::enclosingScrollView() const
{
    // The document view's parent is the scroll area's viewport.
    QWidget *viewport = parentWidget();
    // Null when the table is not inside a QScrollArea; then scrollRowToVisible() does nothing and
    // layoutRows() uses no minimum height.
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

void LCTrackTableView::scrollRowToVisible(int row)
{
    QScrollArea *scroll = enclosingScrollView();
    if (!scroll || row < 0 || row >= numberOfRows())
        return;
    const QRectF r = rectOfRow(row);
    QScrollBar *bar = scroll->verticalScrollBar();
    const int visibleTop = bar->value();
    const int visibleHeight = scroll->viewport()->height();
    int wanted = visibleTop;
    // Example: viewport 100 tall at value 0 and a row at 150 to 167 give wanted = 167 - 100 = 67;
    // a row above the top is aligned to the top; a fully visible row leaves the value as it is.
    if (r.top() < visibleTop)
        wanted = static_cast<int>(std::floor(r.top()));
    else if (r.bottom() > visibleTop + visibleHeight)
        wanted = static_cast<int>(std::ceil(r.bottom())) - visibleHeight;
    // setValue clamps to the current range, so a differing value means the range is still too
    // small.
    bar->setValue(wanted);
    // A list just built is scrolled before its scroll area has laid it out: the range it
    // needs comes later, and the row is brought into view then.
    m_pendingVisibleRow = bar->value() == wanted ? -1 : row;
    // Connected once per scroll bar; the lambda stays connected and only acts while a row is
    // pending, and the re-entered call clears it once the value sticks.
    if (m_pendingVisibleRow >= 0 && m_rangeFollowed != bar) {
        m_rangeFollowed = bar;
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (m_pendingVisibleRow >= 0)
                scrollRowToVisible(m_pendingVisibleRow);
        });
    }
}

void LCTrackTableView::paintEvent(QPaintEvent *event)
{
    // The selected row's row view draws under the row's own view.
    if (m_selectedRow < 0)
        return;
    HVCustomColorRowView *rowView = rowViewAtRow(m_selectedRow);
    if (!rowView)
        return;
    QPainter painter(this);
    // Only the exposed region is redrawn.
    painter.setClipRect(event->rect());
    rowView->drawSelectionInRect(&painter, rectOfRow(m_selectedRow));
}

void LCTrackTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int row = rowAtPoint(event->position());
    if (row >= 0)
        clickRow(row);
    // A left press is accepted even off the rows, so it never reaches the parent.
    event->accept();
}
