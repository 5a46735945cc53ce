#pragma once

#include "records/LCQuivenScroller.h"
#include "records/LCRecordsImageBrowserCell.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <unordered_map>

class LCiTunesAlbum;
class LCRecordsImageBrowserView;

// Where the records grid gets its items: the albums in display order.
class LCRecordsImageBrowserDataSource {
public:
    virtual ~LCRecordsImageBrowserDataSource() = default;
    [[nodiscard]] virtual int numberOfItemsInImageBrowser(LCRecordsImageBrowserView *browser) = 0;
    [[nodiscard]] virtual std::shared_ptr<LCiTunesAlbum>
    imageBrowser_itemAtIndex(LCRecordsImageBrowserView *browser, int index) = 0;
    // Albums cannot be deleted from the grid; a source may refuse silently.
    virtual void imageBrowser_removeItemsAtIndexes(LCRecordsImageBrowserView *browser,
                                                   const QList<int> &indexes)
        = 0;

protected:
    LCRecordsImageBrowserDataSource() = default;
    LCRecordsImageBrowserDataSource(const LCRecordsImageBrowserDataSource &) = default;
    LCRecordsImageBrowserDataSource &operator=(const LCRecordsImageBrowserDataSource &) = default;
};

// What the records grid tells about its selection.
class LCRecordsImageBrowserDelegate {
public:
    virtual ~LCRecordsImageBrowserDelegate() = default;
    // The selection changed, by a click, a key or the program.
    virtual void imageBrowserSelectionDidChange(LCRecordsImageBrowserView *browser) = 0;
    // A click fell on the record that was already selected (the selection did not change).
    virtual void imageBrowserSelectedItemClickedAgain(LCRecordsImageBrowserView *browser) = 0;

protected:
    LCRecordsImageBrowserDelegate() = default;
    LCRecordsImageBrowserDelegate(const LCRecordsImageBrowserDelegate &) = default;
    LCRecordsImageBrowserDelegate &operator=(const LCRecordsImageBrowserDelegate &) = default;
};

// How the cells' text lines are drawn.
struct LCRecordsImageBrowserTextAttributes {
    QFont font;
    QColor foreground;
    QColor background; // invalid: no background of its own
};

// The records grid: square cells laid out row by row, left to right and top to bottom, in
// the data source's order, with the given cell size and spacing, inside its own scroll area.
// One selection at most. Only the cells in the part being painted are drawn, and the scaled
// covers are kept per cell size, so a repaint costs what is on screen, never what is in the
// library.
//
// Frames are in the document's coordinates: y grows downwards from the top of the first row.
// Each row holds as many cells as fit the viewport's width with the horizontal spacing
// before, between and after them; the spare width stays on the right.
class LCRecordsImageBrowserView final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCRecordsImageBrowserView)

public:
    // cellsStyleMask bits: a title, a subtitle under it (together 12).
    static constexpr int kCellsStyleTitled = 4;
    static constexpr int kCellsStyleSubtitled = 8;

    explicit LCRecordsImageBrowserView(QWidget *parent = nullptr);
    ~LCRecordsImageBrowserView() override;

    // Sets up the scroll area (the records scroller, never hidden) and the theme's colours
    // and title fonts, and starts following theme changes and new artwork.
    void awakeFromNib();
    // Applies the theme colours and title fonts.
    void _setColors();

    void setDataSource(LCRecordsImageBrowserDataSource *source) { m_dataSource = source; }
    [[nodiscard]] LCRecordsImageBrowserDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(LCRecordsImageBrowserDelegate *delegate) { m_delegate = delegate; }
    [[nodiscard]] LCRecordsImageBrowserDelegate *delegate() const { return m_delegate; }

    void setCellSize(const QSizeF &size);
    [[nodiscard]] QSizeF cellSize() const { return m_cellSize; }
    void setIntercellSpacing(const QSizeF &spacing);
    [[nodiscard]] QSizeF intercellSpacing() const { return m_spacing; }
    // Only single selection is offered: true is ignored.
    void setAllowsMultipleSelection(bool) { }
    void setCellsStyleMask(int mask);
    [[nodiscard]] int cellsStyleMask() const { return m_styleMask; }

    // The grid's colours and cell text.
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setSelectionColor(const QColor &color) { m_selectionColor = color; }
    [[nodiscard]] QColor selectionColor() const { return m_selectionColor; }
    void setCellsTitleAttributes(const LCRecordsImageBrowserTextAttributes &attributes);
    void setCellsHighlightedTitleAttributes(const LCRecordsImageBrowserTextAttributes &attributes);
    void setCellsSubtitleAttributes(const LCRecordsImageBrowserTextAttributes &attributes);
    [[nodiscard]] const LCRecordsImageBrowserTextAttributes &cellsTitleAttributes() const
    {
        return m_titleAttributes;
    }

    // Asks the data source again for everything; the selection is cleared.
    void reloadData();
    // The item's cover changed: only its cell is drawn again.
    void reloadCellDataAtIndex(int index);
    [[nodiscard]] int numberOfItems() const { return m_count; }
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> itemAtIndex(int index) const;
    // The item's position in the data, -1 when it is not there. Answered from a map made at
    // reloadData.
    [[nodiscard]] int indexOfItem(const LCiTunesAlbum *album) const;

    // Layout.
    [[nodiscard]] int numberOfColumns() const;
    [[nodiscard]] int numberOfRows() const;
    // A cell's height: the image and its two text lines.
    [[nodiscard]] double cellHeight() const;
    [[nodiscard]] double documentHeight() const;
    [[nodiscard]] QRectF itemFrameAtIndex(int index) const;
    [[nodiscard]] QRect itemRect(int index) const
    {
        return itemFrameAtIndex(index).toAlignedRect();
    }
    // The item under a point of the document, -1 for none.
    [[nodiscard]] int indexOfItemAtPoint(const QPointF &point) const;
    // The items whose frames meet the rectangle, in index order; the work is that of the
    // rows crossed, whatever the number of items.
    [[nodiscard]] QList<int> indexesOfItemsInRect(const QRectF &rect) const;
    // The document's part on screen.
    [[nodiscard]] QRectF visibleRect() const;
    // Scrolls so that the point is the visible part's top-left (kept within the document).
    void scrollPoint(const QPointF &point);
    // Centres the item's cell vertically.
    void scrollToItemAtIndex(int index);
    // The least scroll that shows the whole cell.
    void scrollItemToVisible(int index);

    // Selection: one item or none (-1).
    [[nodiscard]] int selectionIndex() const { return m_selection; }
    [[nodiscard]] QList<int> selectionIndexes() const;
    // Makes the item the only selection (-1: none); the delegate hears of a change.
    void selectItemAtIndex(int index);
    void deselectAll() { selectItemAtIndex(-1); }

    // The grid's own key handling: the arrows move the selection one cell (the first cell
    // when nothing is selected) and keep it in view. False for other keys.
    bool keyDown(QKeyEvent *event);

    // The cell of an item; cells are made when first needed and kept until reloadData.
    [[nodiscard]] LCRecordsImageBrowserCell *cellForItemAtIndex(int index);
    [[nodiscard]] LCRecordsImageBrowserCell *
    newCellForRepresentedItem(const std::shared_ptr<LCiTunesAlbum> &album);
    // An album's cover arrived: its cell is drawn again.
    void newImageForArtist(const std::shared_ptr<LCiTunesAlbum> &album);

    // The album that plays (or is paused) gets a play badge on its cover; none: no badge.
    void setNowPlayingAlbum(const std::shared_ptr<LCiTunesAlbum> &album, bool paused);
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> nowPlayingAlbum() const
    {
        return m_nowPlayingAlbum.lock();
    }
    [[nodiscard]] bool nowPlayingPaused() const { return m_nowPlayingPaused; }

    [[nodiscard]] LCQuivenScroller *quivenScroller() const { return m_quivenScroller; }
    void setQuivenScroller(LCQuivenScroller *scroller);

    // How many covers were scaled since the grid was made (the cost a repaint avoids).
    [[nodiscard]] std::uint64_t scaledCoverCount() const { return m_scaledCovers; }
    // Title lines drawn ahead of need, in idle time (see prefetchTexts).
    [[nodiscard]] std::uint64_t prefetchedTextCount() const { return m_prefetchedTexts; }

Q_SIGNALS:
    // The visible part moved or changed size.
    void boundsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Cached by the album's address; the weak owner tells an album that is gone (and a new
    // one at its address) from the one drawn.
    struct CachedCover {
        std::weak_ptr<LCiTunesAlbum> owner;
        std::uint64_t version = 0;
        QPixmap pixmap;
    };
    // A cell's two text lines drawn once: text is the costliest part of a repaint.
    struct CachedText {
        std::weak_ptr<LCiTunesAlbum> owner;
        std::uint64_t generation = 0;
        QPixmap pixmap;
    };

    void updateLayout();
    void updateScrollBar();
    void textChanged();
    void drawText(QPainter &painter, const LCiTunesAlbum &album, const QPointF &origin,
                  const LCRecordsImageBrowserTextAttributes &title) const;
    const QPixmap *textFor(const std::shared_ptr<LCiTunesAlbum> &album);
    const QPixmap *coverFor(const std::shared_ptr<LCiTunesAlbum> &album, const QRectF &imageRect);
    void paintCell(QPainter &painter, int index, const QRectF &frame);
    // Scales, off the main thread, the covers of the visible height above and below the
    // visible part, so that scrolling finds them ready.
    void prefetchCovers();
    [[nodiscard]] bool coverIsCurrent(const std::shared_ptr<LCiTunesAlbum> &album) const;
    // Draws, in the main thread's idle time after a paint, the title lines of the rows just
    // above and below the visible part, a few milliseconds at a time, so that a row scrolled
    // into view finds them ready.
    void prefetchTexts();
    void scheduleTextPrefetch();
    static constexpr int kTextPrefetchDelayMs = 8;
    static constexpr int kTextPrefetchRows = 2;
    static constexpr qint64 kTextPrefetchSliceNs = 3'000'000;
    [[nodiscard]] bool textIsCurrent(const std::shared_ptr<LCiTunesAlbum> &album) const;
    QRectF viewportRectOfItem(int index) const;
    void changeSelection(int index, bool notify);

    QPointer<LCQuivenScroller> m_quivenScroller;
    LCRecordsImageBrowserDataSource *m_dataSource = nullptr;
    LCRecordsImageBrowserDelegate *m_delegate = nullptr;
    QSizeF m_cellSize { 120, 120 };
    QSizeF m_spacing { 0, 0 };
    int m_styleMask = 0;
    QColor m_backgroundColor;
    QColor m_selectionColor;
    LCRecordsImageBrowserTextAttributes m_titleAttributes;
    LCRecordsImageBrowserTextAttributes m_highlightedTitleAttributes;
    LCRecordsImageBrowserTextAttributes m_subtitleAttributes;
    double m_titleHeight = 0;
    double m_subtitleHeight = 0;
    // The adjusted frames of a cell whose top-left is (0, 0), y downwards.
    LCRecordsImageBrowserCellFrames m_localFrames;

    int m_count = 0;
    int m_selection = -1;
    std::weak_ptr<LCiTunesAlbum> m_nowPlayingAlbum;
    bool m_nowPlayingPaused = false;
    QList<std::shared_ptr<LCiTunesAlbum>> m_items;
    std::unordered_map<const LCiTunesAlbum *, int> m_indexOfItem;
    std::unordered_map<const LCiTunesAlbum *, std::unique_ptr<LCRecordsImageBrowserCell>> m_cells;
    std::uint64_t m_textGeneration = 1;
    // Covers scaled to the cell size, by album; emptied when the cell size changes.
    QCache<const LCiTunesAlbum *, CachedCover> m_covers;
    QCache<const LCiTunesAlbum *, CachedText> m_texts;
    // Where the text lines lie in a cell (y downwards from its top-left).
    QRectF m_textRect;
    double m_coverSide = 0;
    std::uint64_t m_scaledCovers = 0;
    bool m_prefetchScheduled = false;
    bool m_prefetchInFlight = false;
    bool m_textPrefetchScheduled = false;
    std::uint64_t m_prefetchedTexts = 0;
    std::uint64_t m_observers[3] = {};
    bool m_awake = false;
};
