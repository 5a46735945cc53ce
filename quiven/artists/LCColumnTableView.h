#pragma once

#include "cadra/LCiTunesArtist.h"

#include <hollin/PFFlippedView.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class LCColumnTableView;
class LCTableItemView;
class LCTableRowView;

// One column of the artist grid: a single-column table of fixed-height rows. It makes row
// views and cells only for the rows on screen (asking the columns view for them) and keeps
// the ones that scroll away for reuse, so nothing it does grows with the number of artists.
// It draws no background of its own: the cells paint everything.
class LCIndividualColumnTableView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCIndividualColumnTableView)

public:
    explicit LCIndividualColumnTableView(QWidget *parent = nullptr);
    ~LCIndividualColumnTableView() override;

    [[nodiscard]] LCColumnTableView *parentView() const { return m_parentView; }
    void setParentView(LCColumnTableView *view) { m_parentView = view; }

    [[nodiscard]] double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    [[nodiscard]] int numberOfRows() const { return m_numberOfRows; }
    [[nodiscard]] QRectF rectOfRow(int row) const;
    // The rows meeting a rectangle in this table's coordinates, as [first, last]; first > last
    // when none.
    [[nodiscard]] std::pair<int, int> rowsInRect(const QRectF &rect) const;
    // The part of the table inside the scroll view's visible area, in table coordinates.
    [[nodiscard]] QRectF visibleRect() const;

    // Asks the columns view for the row count again and remakes the rows on screen; the
    // selected row stays when it still exists.
    void reloadData();
    // Makes the row views and cells of the rows on screen and puts the others aside.
    void tile();

    [[nodiscard]] int selectedRow() const { return m_selectedRow; }
    // Selects one row alone (or none with -1) and tells the columns view that the selection
    // changed, as a program selection does.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    // A click on a row: the selection changes while the mouse is down, then is final.
    void mouseDownOnRow(int row);

    // The cell of a row: the one on screen, or, with make, a new one for that row.
    [[nodiscard]] LCTableItemView *viewAtRow(int row, bool make);
    [[nodiscard]] LCTableRowView *rowViewAtRow(int row, bool make);
    // A cell put aside with that identifier, for reuse; null when there is none.
    [[nodiscard]] QWidget *makeViewWithIdentifier(const QString &identifier);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct RowEntry {
        LCTableRowView *rowView = nullptr;
        LCTableItemView *cell = nullptr;
    };
    RowEntry &makeRow(int row);
    void recycle(RowEntry entry);
    // Puts the row view (and its cell) in the row's place; shows them unless told not to.
    void placeRow(int row, const RowEntry &entry, bool show = true);

    QPointer<LCColumnTableView> m_parentView;
    double m_rowHeight = 86.0;
    int m_numberOfRows = 0;
    int m_selectedRow = -1;
    QHash<int, RowEntry> m_rows;
    QHash<QString, std::vector<QWidget *>> m_reusable;
};

// The document of the artists' scroll view: the four columns side by side. It reports its
// resizes (the window's) so that the columns follow.
class LCColumnContainerView final : public PFFlippedView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCColumnContainerView)

public:
    explicit LCColumnContainerView(QWidget *parent = nullptr);
    ~LCColumnContainerView() override;

    void setResizeHandler(std::function<void()> handler) { m_resized = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> m_resized;
};

// The artist grid: four single-column tables in one container that scrolls as one. Artist i
// of the display order sits in column i mod 4, row i div 4. It keeps the one selection of
// the whole grid, moves it with the arrow keys, centres a selection made out of view,
// reports the artists on screen (their artwork loads first) and asks for the selected
// artist's albums pane.
//
// What it needs of the records view controller and of the application controller comes
// in as Hooks, so the grid can be built and tested on its own.
class LCColumnTableView final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCColumnTableView)

public:
    struct Hooks {
        // The display order (sortedArtistsContent).
        std::function<LCiTunesArtistList()> artists;
        // Type-to-select's state.
        std::function<QString()> keyDownBuffer;
        std::function<void()> clearKeyDownBuffer;
        std::function<bool()> typeToSelectedNew;
        std::function<void(bool)> setTypeToSelectedNew;
        // The application controller's item panes.
        std::function<bool()> selectedShown;
        std::function<void()> closeSelected;
        std::function<void(const std::shared_ptr<LCiTunesArtist> &, const QRectF &,
                           LCIndividualColumnTableView *)>
            selectedArtist;
        // The width of the browsing area, for the large artist images.
        std::function<double()> browseWidth;
    };
    // Seconds on a steady clock; tests drive their own.
    using Clock = std::function<double()>;

    explicit LCColumnTableView(Hooks hooks, Clock clock = {}, QObject *parent = nullptr);
    ~LCColumnTableView() override;

    // The scroll view the grid lives in; given before setupColumns.
    void setScrollView(QScrollArea *scrollView);
    [[nodiscard]] QScrollArea *scrollView() const { return m_scrollView; }

    // Builds the container and the four tables in the scroll view, once.
    void setupColumns();
    // Reloads every column and sizes the container to the tables' height.
    void reload();

    // Where the grid stands, to be found again after the artist list changed under it: the
    // artists on screen in display order, each with how far its row's top lies below the
    // top of the visible part (negative for a row cut at the top).
    struct ShownArtist {
        std::shared_ptr<LCiTunesArtist> artist;
        double offset = 0;
    };
    [[nodiscard]] QList<ShownArtist> shownArtistsInOrder() const;
    // Scrolls so that the artist's row stands offset below the top of the visible part (as
    // far as the document allows); false for an artist that is not listed.
    bool scrollArtistToOffset(const std::shared_ptr<LCiTunesArtist> &artist, double offset);
    // The selection moves to this artist (the same artist in a library read again) without
    // opening or closing a pane; null clears it.
    void carrySelectionOver(const std::shared_ptr<LCiTunesArtist> &artist);

    // Table data source and delegate.
    [[nodiscard]] int numberOfRowsInTableView(const LCIndividualColumnTableView *table) const;
    LCTableItemView *tableView_viewForRow(LCIndividualColumnTableView *table, int row);
    LCTableRowView *tableView_rowViewForRow(LCIndividualColumnTableView *table, int row);
    void tableViewSelectionIsChanging(LCIndividualColumnTableView *table);
    void tableViewSelectionDidChange(LCIndividualColumnTableView *table);

    [[nodiscard]] std::shared_ptr<LCiTunesArtist>
    artistForTableView(const LCIndividualColumnTableView *table, int row) const;
    // Where an artist of the list sits; false (and nothing set) for one that is not listed.
    bool getArtistPlacement(const std::shared_ptr<LCiTunesArtist> &artist,
                            LCIndividualColumnTableView **tableView, int *row) const;
    // Selects that cell alone, centres it when it is out of view and closes an open pane.
    void selectTableView(LCIndividualColumnTableView *table, int row);
    void arrowKeyIncrementCol(int column, int row);
    void showSelectedArtistAlbums();
    [[nodiscard]] bool selectedArtistVisible() const;
    // True while less than 0.38 s have passed since the selected artist last changed.
    [[nodiscard]] bool selectingArtist() const;
    void focus();

    // The artists on screen, column by column (cached until the next `scrolled`).
    [[nodiscard]] LCiTunesArtistList onScreenArtists();
    LCiTunesArtistList getOnScreenArtists();
    // The view scrolled: the on-screen list is made again and posted.
    void scrolled();
    // The large artist-image edge, computed once.
    [[nodiscard]] double bigRowHeight();
    // The container changed width: each column becomes a quarter of it.
    void window_didResize();

    // The application controller's pane state, through the hooks.
    [[nodiscard]] bool selectedShown() const;
    // The column table that holds a cell.
    [[nodiscard]] LCIndividualColumnTableView *tableViewContaining(const QWidget *cell) const;

    // Fields.
    [[nodiscard]] LCColumnContainerView *containerView() const { return m_containerView; }
    [[nodiscard]] std::int64_t selectedRow() const { return m_selectedRow; }
    [[nodiscard]] std::int64_t selectedCol() const { return m_selectedCol; }
    [[nodiscard]] double selectingArtistTimeInterval() const { return m_selectingArtistTime; }
    [[nodiscard]] int lastSelected_tableViewIdx() const { return m_lastSelectedTableViewIdx; }
    [[nodiscard]] int lastSelected_row() const { return m_lastSelectedRow; }
    [[nodiscard]] const QList<LCIndividualColumnTableView *> &tableViews() const
    {
        return m_tableViews;
    }
    [[nodiscard]] std::uint64_t numberOfColumns() const { return m_numberOfColumns; }
    [[nodiscard]] double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    [[nodiscard]] double columnWidth() const { return m_columnWidth; }
    void setColumnWidth(double width) { m_columnWidth = width; }
    [[nodiscard]] std::shared_ptr<LCiTunesArtist> selectedArtist() const
    {
        return m_selectedArtist;
    }
    [[nodiscard]] LCIndividualColumnTableView *selectedTableView() const
    {
        return m_selectedTableView;
    }
    [[nodiscard]] QRectF selectedTableViewRowRect() const { return m_selectedTableViewRowRect; }
    [[nodiscard]] QRectF selectedArtistRect() const { return m_selectedArtistRect; }
    [[nodiscard]] double now() const;

private:
    void tileAll();
    void markCellForRedisplay(int tableIndex, int row);
    // The selected artist and where its cell stands, kept for the panes and the keys.
    void rememberSelection(LCIndividualColumnTableView *table, int row,
                           const std::shared_ptr<LCiTunesArtist> &artist);
    void noteLastSelected(LCIndividualColumnTableView *table);

    Hooks m_hooks;
    Clock m_clock;
    QPointer<QScrollArea> m_scrollView;
    QPointer<LCColumnContainerView> m_containerView;
    std::int64_t m_selectedRow = 0;
    std::int64_t m_selectedCol = 0;
    double m_bigRowHeight = 0;
    double m_selectingArtistTime = 0;
    int m_lastSelectedTableViewIdx = -1;
    int m_lastSelectedRow = 0;
    LCiTunesArtistList m_onScreenArtists;
    bool m_onScreenArtistsValid = false;
    QList<LCIndividualColumnTableView *> m_tableViews;
    std::uint64_t m_numberOfColumns = 0;
    double m_rowHeight = 0;
    std::shared_ptr<LCiTunesArtist> m_selectedArtist;
    double m_columnWidth = 0;
    QPointer<LCIndividualColumnTableView> m_selectedTableView;
    QRectF m_selectedTableViewRowRect;
    QRectF m_selectedArtistRect;
};
