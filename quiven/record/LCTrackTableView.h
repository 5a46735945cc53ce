#pragma once

#include "views/HVCustomColorRowView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <memory>
#include <vector>

class LCTrackTableView;
class QScrollArea;

// What a track table asks of its owner: rows, a view per row, a row view, the row heights
// and the selection news. Views are made with the table's makeViewWithIdentifier so that
// they are reused.
class LCTrackTableDataSource {
public:
    virtual ~LCTrackTableDataSource() = default;
    [[nodiscard]] virtual int numberOfRowsInTableView(LCTrackTableView *table) = 0;
    // Null for a row without content.
    [[nodiscard]] virtual QWidget *tableView_viewForRow(LCTrackTableView *table, int row) = 0;
    [[nodiscard]] virtual HVCustomColorRowView *tableView_rowViewForRow(LCTrackTableView *table,
                                                                        int row)
        = 0;
    [[nodiscard]] virtual double tableView_heightOfRow(LCTrackTableView *table, int row) = 0;
    virtual void tableViewSelectionDidChange(LCTrackTableView *table) = 0;
    virtual void tableViewSelectionIsChanging(LCTrackTableView *table) { Q_UNUSED(table) }
};

// A one-column table of rows of their own heights, each row a child view placed at its
// rectangle (y down from the top of row 0), inside a scroll area as its document view.
// reloadData() asks the owner for every row's view and height once; scrolling moves the
// rows and asks nothing, so a row is never laid out or rendered while scrolling. On a
// reload the views go back to a pool by identifier and are handed out again.
class LCTrackTableView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTrackTableView)

public:
    explicit LCTrackTableView(QWidget *parent = nullptr);
    ~LCTrackTableView() override;

    [[nodiscard]] LCTrackTableDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(LCTrackTableDataSource *source) { m_dataSource = source; }

    // The height a new view is given before the row's own height is known.
    [[nodiscard]] double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }

    // Asks the owner for every row again; the selection stays where it is when that row
    // still exists.
    void reloadData();
    [[nodiscard]] int numberOfRows() const { return static_cast<int>(m_rows.size()); }

    // A view from the pool of that identifier, or null: the caller makes one and gives it
    // the identifier (LCTrackListItemView::setIdentifier or setViewIdentifier).
    [[nodiscard]] QWidget *makeViewWithIdentifier(const QString &identifier);
    static void setViewIdentifier(QWidget *view, const QString &identifier);
    // Deletes every view, shown or pooled, so that the next reload makes new ones (when what
    // a view took once at its making has changed).
    void discardViews();
    // Puts a view the table does not show back into its identifier's pool.
    void enqueueReusableView(QWidget *view);
    [[nodiscard]] static QString viewIdentifier(const QWidget *view);
    // The same for row views.
    [[nodiscard]] HVCustomColorRowView *makeRowViewWithIdentifier(const QString &identifier);
    // Takes a new row view into the table's keeping under an identifier.
    HVCustomColorRowView *adoptRowView(std::unique_ptr<HVCustomColorRowView> rowView,
                                       const QString &identifier);

    // The view and row view of a row while it is loaded; null otherwise.
    [[nodiscard]] QWidget *viewAtRow(int row) const;
    [[nodiscard]] HVCustomColorRowView *rowViewAtRow(int row) const;
    [[nodiscard]] QRectF rectOfRow(int row) const;
    // The row under a point in the table's coordinates; -1 for none.
    [[nodiscard]] int rowAtPoint(const QPointF &point) const;

    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    // Selects the row (or none for -1) and tells the owner when that changed.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }

    // Scrolls the enclosing scroll area as little as needed to show the row whole.
    void scrollRowToVisible(int row);
    [[nodiscard]] QScrollArea *enclosingScrollView() const;

    // A click on a row: selects it, as a click of the user's does.
    void clickRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        double top = 0;
        double height = 0;
        QPointer<QWidget> view;
        HVCustomColorRowView *rowView = nullptr;
    };
    void recycleRows();
    void layoutRows();

    LCTrackTableDataSource *m_dataSource = nullptr;
    double m_rowHeight = 17;
    std::vector<Row> m_rows;
    int m_selectedRow = -1;
    // A row to bring into view once the scroll area's range allows it; -1: none.
    int m_pendingVisibleRow = -1;
    QPointer<QScrollBar> m_rangeFollowed;
    int m_loadedWidth = -1;
    bool m_reloading = false;
    QHash<QString, QList<QPointer<QWidget>>> m_viewPool;
    // Every row view the table keeps, and the free ones by identifier.
    std::vector<std::unique_ptr<HVCustomColorRowView>> m_rowViews;
    QHash<QString, QList<HVCustomColorRowView *>> m_rowViewPool;
    QHash<const HVCustomColorRowView *, QString> m_rowViewIdentifiers;
};
