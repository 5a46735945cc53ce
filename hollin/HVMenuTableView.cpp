/*
 * Makes a table behave like a menu: the row under the pointer becomes selected, and a left-button
 * release on a row reports a tap. HVMenuTableRowView draws the selection fill from the table's
 * hover mode. It then passes the cell contents to the delegate the table had before reloadData()
 * installed it. Hover mode is set to 0 by mouseEnteredRow() and to 1 by tapAction(), and the
 * delegate reads that shared state at paint time.
 */
#include "HVMenuTableView.h"

#include "HVColorExtensions.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

HVMenuTableRowView::HVMenuTableRowView(HVMenuTableView *table)
    : QStyledItemDelegate(table)
    , m_table(table)
{
}

QColor HVMenuTableRowView::selectionColorForHoverMode(int menuHoverMode)
{
    switch (menuHoverMode) {
    case 0:
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    case 1:
        return graySourceListSelectColor();
    default:
        return {};
    }
}

void HVMenuTableRowView::drawSelectionInRect(QPainter *painter, const QRect &rect) const
{
    // Without a table, mode -1 gives an invalid colour and no fill is drawn.
    const QColor fill = selectionColorForHoverMode(m_table ? m_table->menuHoverMode() : -1);
    if (!fill.isValid())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(rect, fill);
    painter->restore();
}

void HVMenuTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem contents(option);
    if (option.state & QStyle::State_Selected) {
        drawSelectionInRect(painter, option.rect);
        // The row's fill is ours; the contents draw as they would unselected, in the
        // selected text colour.
        contents.state &= ~QStyle::State_Selected;
        contents.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    }
    QAbstractItemDelegate *inner = m_table ? m_table->tableDelegate() : nullptr;
    // The inner != this check stops paint from calling itself. Because m_tableDelegate is a
    // QPointer, a deleted original delegate reads as null and the base drawing is used.
    if (inner && inner != this)
        inner->paint(painter, contents, index);
    else
        QStyledItemDelegate::paint(painter, contents, index);
}

QSize HVMenuTableRowView::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QAbstractItemDelegate *inner = m_table ? m_table->tableDelegate() : nullptr;
    if (inner && inner != this)
        return inner->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

// ---------------------------------------------------------------------------------------------

HVMenuTableView::HVMenuTableView(QWidget *parent)
    : QTableView(parent)
{
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->hide();
}

HVMenuTableView::~HVMenuTableView() = default;

void HVMenuTableView::reloadData()
{
    reset();
    if (!m_rowView) {
        // The previous delegate is captured only on the first reload; the row view is parented to
        // the table, which owns it.
        m_tableDelegate = itemDelegate();
        m_rowView = new HVMenuTableRowView(this);
        setItemDelegate(m_rowView);
    }
    // Resetting the hovered row lets the next mouse move select the row under the pointer again,
    // even if it is the same one.
    m_hoveredRow = -1;
    viewport()->update();
}

void HVMenuTableView::mouseEnteredRow(int row)
{
    // Any hover returns the fill from the grey of a tap to the highlight colour.
    m_menuHoverMode = 0;
    qInfo("hover %lu", static_cast<unsigned long>(row));
    if (model() && row >= 0 && row < model()->rowCount(rootIndex()))
        selectRow(row);
    viewport()->update();
}

void HVMenuTableView::tapAction()
{
    m_menuHoverMode = 1;
    viewport()->update();
    // The action runs only while the target object is alive and an action is set.
    if (m_tapTarget && m_tapAction)
        m_tapAction(this);
}

void HVMenuTableView::mouseMoveEvent(QMouseEvent *event)
{
    // Every row is a tracking area of its own: entering one selects it.
    const int row = rowAt(int(event->position().y()));
    if (row != m_hoveredRow) {
        m_hoveredRow = row;
        if (row >= 0)
            mouseEnteredRow(row);
    }
    event->accept();
}

void HVMenuTableView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class handles the click first, so the clicked row is selected before the tap is
    // reported.
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rowAt(int(event->position().y())) >= 0)
        tapAction();
}

void HVMenuTableView::leaveEvent(QEvent *event)
{
    // Leaving changes nothing but where the next entry is counted from.
    m_hoveredRow = -1;
    QTableView::leaveEvent(event);
}
