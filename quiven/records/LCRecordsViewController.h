#pragma once

#include "records/LCRecordsImageBrowserView.h"
#include "records/LCShuffleTarget.h"
#include "records/TypeToSelect.h"
#include "views/LCKeyHandling.h"

#include "cadra/LCiTunesPlaylist.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class HVSegmentedControl;
class LCColumnTableView;
class LCQuivenScroller;
class LCTracksViewController;
class LCView;
class QAbstractScrollArea;
class QAbstractSlider;
class QScrollArea;
class QScrollBar;
class QVCollections_ViewController;
class QVToolbarViewController;
class QWidget;

inline const QString LCArtistsScrollPortionYKey = QStringLiteral("LCArtistsScrollPortionYKey");

// The main content area: one of four view modes and the switching between them. The mode is
// kept across launches under "VIEWCHANGER_DEFAULT". The controller keeps each mode's display
// order (a shuffled copy of the library's artists or albums), folds the flood of scroll
// changes into one `scrolled` per pass of the event loop, and shows the toolbar controls
// that belong to the mode on screen.
//
// Each mode shows its own view; a mode whose view has not been given (setModeView) shows an
// empty view in the theme's window colour. The records grid is the Albums view (its own
// scroll view), the artist columns live in the Artists scroll view.
//
// The controller is the records grid's data source (the albums in display order) and its
// delegate: a click opens the record at once, a selection moved by keys opens when the keys
// stop, and a click on the record already selected closes or opens its pane.
class LCRecordsViewController final : public QObject,
                                      public LCShuffleTarget,
                                      public LCTypeToSelectKeyHandler,
                                      public LCiTunesDelegate,
                                      public LCRecordsImageBrowserDataSource,
                                      public LCRecordsImageBrowserDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCRecordsViewController)

public:
    enum Mode : int { Albums = 0, Artists = 1, Tracks = 2, Collections = 3 };
    static constexpr int kModeCount = 4;

    // What the application controller does with the item panes: by default the shared
    // application controller's updateSelection, selectedShown and closeSelected.
    struct ItemPaneHooks {
        // Opens the item's pane from its cell: the application controller's
        // updateSelection(item, fromRect, fromView). The rectangle is the cell's frame in the
        // view's own (widget) coordinates.
        std::function<void(const std::shared_ptr<LCiTunesAlbum> &album, const QRectF &fromRect,
                           QWidget *fromView)>
            updateSelection;
        // An item pane (a record or an artist's albums) is shown.
        std::function<bool()> selectedShown;
        std::function<void()> closeSelected;
    };
    void setItemPaneHooks(ItemPaneHooks hooks) { m_itemPaneHooks = std::move(hooks); }

    // The records grid's spacing for a cell side: the leftover width of a row shared evenly
    // over the gaps between the columns and the two margins, the rows 0.738 as far apart.
    struct RecordSizing {
        double side = 0;
        double horizontalSpacing = 0;
        double verticalSpacing = 0;
    };
    // width: the grid's width; legacyScroller: a scroller that takes 15 points of it.
    [[nodiscard]] static RecordSizing recordSizingFor(double width, double sliderValue,
                                                      bool legacyScroller);

    // The process-wide controller; made (owned by the application object) on first use.
    [[nodiscard]] static LCRecordsViewController *sharedRecordsViewController();

    explicit LCRecordsViewController(QObject *parent = nullptr);
    ~LCRecordsViewController() override;

    // Builds the content view in the bounds the application controller gives for content
    // (appContentViewBounds), or in these bounds; restores the mode; shows its view; starts
    // following scrolling and theme changes.
    void load();
    void load(const QRect &bounds);

    // The toolbar's controls this controller reads and shows or hides. Given once the toolbar
    // is built.
    void setViewSegmentedControl(HVSegmentedControl *control);
    [[nodiscard]] HVSegmentedControl *viewSegmentedControl() const;
    void setRecordSizingSlider(QWidget *slider);
    void setTracksViewTypeControl(QWidget *control);
    void setToolbarController(QVToolbarViewController *toolbar);

    // Selects the stored mode's segment and switches to it.
    void setupViewChanger();
    // Switches to the sender's selected segment; nothing without a sender.
    void changeView(HVSegmentedControl *sender);
    // Puts the current mode's view in the content view (see changeView).
    void _matchOnScreenViewToViewMode();
    // Shows the record-sizing slider only in Albums mode and the tracks view-type control only
    // in Tracks mode; then, unless skipToolbarLayout, has the toolbar check its overlaps.
    void match_hiddenControls_toOnScreenView(bool skipToolbarLayout = false);

    // The loaded library arrives: fill the views and shuffle once more.
    void setupFromMusicLibrary(const std::shared_ptr<LCiTunesPlaylist> &library);
    // The library was read again while shown (MPD's database changed): the views take the new
    // lists in place. Each mode keeps its order (the items gone drop out, new ones follow at
    // the end), the grid keeps its first visible album where it stays and the selected album,
    // and the artist columns and the tracks list keep their place; nothing is reshuffled.
    void libraryReloaded(const std::shared_ptr<LCiTunesPlaylist> &library);
    [[nodiscard]] std::shared_ptr<LCiTunesPlaylist> musicLibrary() const { return m_library; }
    // Reloads the current mode's view; an emptied display order is rebuilt, freshly shuffled.
    void reloadViewsWithNewData();

    // Reshuffles the current mode's order and reloads.
    void shuffle();
    void quiven(QObject *sender) override;
    void quiven() { shuffle(); }

    // A bounds change of one of the followed scroll views (the grid's or the artists').
    void _scrolling(const QAbstractScrollArea *source);
    // What the visible part changed to, told to the current mode.
    void scrolled();
    void afterScrollDelayedUpdate();

    // The window becomes key and the content view takes the keyboard.
    void focus();
    // Opens the selected record (in Artists mode, the selected artist).
    void popupSelected();
    // In Artists mode, whether the artist table's selection is on screen; otherwise whether
    // the grid's selected cell meets the visible part.
    [[nodiscard]] bool selectedVisible() const;

    // The records grid's sizing: the slider's range and first value, the layout for the
    // slider's value (sender: the slider, or null for the stored one).
    void recordSliderSizes();
    void changeRecordSizing(QObject *sender = nullptr);
    // Lays the grid out again when its width changed since the last layout.
    void layOutGridForNewWidth();
    [[nodiscard]] static QSizeF recordItemSize() { return QSizeF(120, 120); }

    // The albums that count as on screen: those of the visible part of the grid and of one
    // visible height above and below it, in grid order. Made once per scroll batch.
    [[nodiscard]] const LCiTunesAlbumList &onScreenRecordItems();
    [[nodiscard]] const LCiTunesAlbumList &onScreenRecords() { return onScreenRecordItems(); }

    // The records grid's data source and delegate.
    int numberOfItemsInImageBrowser(LCRecordsImageBrowserView *browser) override;
    std::shared_ptr<LCiTunesAlbum> imageBrowser_itemAtIndex(LCRecordsImageBrowserView *browser,
                                                            int index) override;
    void imageBrowser_removeItemsAtIndexes(LCRecordsImageBrowserView *browser,
                                           const QList<int> &indexes) override;
    void imageBrowserSelectionDidChange(LCRecordsImageBrowserView *browser) override;
    void imageBrowserSelectedItemClickedAgain(LCRecordsImageBrowserView *browser) override;

    // An arrow key for the records grid: it moves the grid's selection as a keyboard
    // selection, which opens when the keys stop.
    void passArrowKeyToRecordsGrid(QKeyEvent *event);
    [[nodiscard]] bool selectingFromKeyboard() const { return m_selectingFromKeyboard; }
    void setSelectingFromKeyboard(bool on) { m_selectingFromKeyboard = on; }

    // The side of an artist's large image: a third of a column of the four-column artist
    // grid over the content view's width at the first call, kept from then on.
    [[nodiscard]] double bigHeightForArtistImages();

    // Stores the artists' scroll position for the next launch.
    void applicationWillTerminate();

    // The scroll view and its vertical scroller of the current mode.
    [[nodiscard]] QAbstractScrollArea *scrollView() const;
    [[nodiscard]] QScrollBar *quivenScroller() const;

    // A mode's view; the empty themed view until a view is given.
    [[nodiscard]] QWidget *viewForMode(int mode) const;
    // Gives a mode its view (the tracks list, the collections browser). The controller does
    // not take ownership away from the view's owner, but parents it to the content view
    // while it is shown.
    void setModeView(int mode, QWidget *view);

    // Accessors.
    [[nodiscard]] LCView *view() const { return m_view; }
    [[nodiscard]] QVCollections_ViewController *collectionsViewController() const
    {
        return m_collectionsViewController;
    }
    [[nodiscard]] LCRecordsImageBrowserView *recordsImageBrowserView() const
    {
        return m_recordsImageBrowserView;
    }
    // The grid is its own scroll view.
    [[nodiscard]] LCRecordsImageBrowserView *recordsScrollView() const
    {
        return m_recordsImageBrowserView;
    }
    [[nodiscard]] QScrollArea *artistsScrollView() const { return m_artistsScrollView; }
    [[nodiscard]] LCTracksViewController *tracksViewController() const
    {
        return m_tracksViewController;
    }
    [[nodiscard]] int recordsViewMode() const { return m_recordsViewMode; }
    [[nodiscard]] const LCiTunesArtistList &artistsContent() const { return m_artistsContent; }
    [[nodiscard]] const LCiTunesArtistList &sortedArtistsContent() const
    {
        return m_sortedArtistsContent;
    }
    [[nodiscard]] const LCiTunesAlbumList &sortedRecordsContent() const
    {
        return m_sortedRecordsContent;
    }
    [[nodiscard]] bool artistImagesAllLoaded() const { return m_artistImagesAllLoaded; }
    [[nodiscard]] bool scrolledAfterSwitchingViewModes() const
    {
        return m_scrolledAfterSwitchingViewModes;
    }
    [[nodiscard]] bool reloadingFromSwitchViewMode() const { return m_reloadingFromSwitchViewMode; }
    [[nodiscard]] bool reloadingData() const { return m_reloadingData; }
    [[nodiscard]] bool albumsView_init_firstReload() const { return m_albumsViewInitFirstReload; }
    [[nodiscard]] bool typeToSelectedNew() const { return m_typeToSelectedNew; }
    void setTypeToSelectedNew(bool on) { m_typeToSelectedNew = on; }
    [[nodiscard]] QWidget *typeToSelect() const;
    void setTypeToSelect(QWidget *view);

    // The point the grid is scrolled to when Albums mode is entered, as the grid's scroll bar
    // value: the grid's maximum y less 1.01 visible heights, in the grid's upward coordinates,
    // turned into the scroll bar's downward offset and kept within its range.
    [[nodiscard]] static int albumsEntryScrollValue(double documentHeight, double visibleHeight,
                                                    int maximum);

    // Key handling (LCView).
    void cancelTypeToSelectTimeout() override;
    void beginTypeToSelectTimeout() override;
    [[nodiscard]] QString keyDownBuffer() const override
    {
        return m_typeToSelectSearch.keyDownBuffer();
    }
    void arrowKeyIncrementCol(int column, int row, QKeyEvent *event) override;
    void moreCharactersForTypeToSelect(const QString &characters) override;
    // Ends the typing: clears the typed text and opens a selection not opened yet.
    void typeToSelectTimeout();

    // Type-to-select (LCRecordsViewController+TypeToSelect.cpp).
    static constexpr double kTypeToSelectTimeoutSeconds = 1.4;
    void setKeyDownBuffer(const QString &buffer);
    [[nodiscard]] QString lastKeyDownBuffer() const
    {
        return m_typeToSelectSearch.lastKeyDownBuffer();
    }
    // The previous key's matches, as indices into the display order searched (the artists'
    // in Artists mode, the albums' otherwise), in display order.
    [[nodiscard]] const std::vector<qsizetype> &narrowingTypeToContent() const
    {
        return m_typeToSelectSearch.narrowingTypeToContent();
    }
    // Shows the typed text in the capsule.
    void updateTypeToSelectInterface();
    // Prepares the search keys of every album and artist of the library, so that no key
    // press pays for them.
    void prepareTypeToSelectKeys();
    // The same, from the event loop: called when a library arrives, so that its first frame
    // does not wait for the keys.
    void prepareTypeToSelectKeysSoon();
    // The delayed call ending typing; the controller's own (a main-loop delayed call) unless
    // one is given.
    void setTypeToSelectTimer(std::unique_ptr<quiven::TypeToSelectTimer> timer);
    // How a typed match reaches the artist columns: find the artist's column table and row
    // (getArtistPlacement) and select that row (selectTableView). Set by the artist columns.
    void setTypeToSelectArtistTable(
        std::function<void(const std::shared_ptr<LCiTunesArtist> &artist)> placeAndSelect);

    // Artists mode (LCRecordsViewController+Artists.cpp): the artist columns in the artists'
    // scroll view, made on first use.
    [[nodiscard]] LCColumnTableView *artistsTableView();
    // Sets the columns up, fills the display order when it is empty and reloads.
    void reloadArtistsView();
    // The columns report the artists on screen (until every artist image is loaded).
    void artistsScrolled();
    void artistsArrowKey(int column, int row);
    // Opens the selected artist's albums pane.
    void popupSelectedArtist();
    [[nodiscard]] bool artistsSelectedVisible() const;
    // The artists' scroll position: stored at termination once the columns were shown (a
    // launch that never showed them keeps what was stored before), and restored when the
    // columns are first filled.
    void storeArtistsScrollPosition();
    void restoreArtistsScrollPosition();

private:
    void otherPaneSortedContentInvalid(int previousMode);
    void reloadRecordsGrid();
    [[nodiscard]] QAbstractSlider *recordSizingSlider() const;
    void tellLibraryWhetherAlbumArtworkIsWanted(bool wanted);
    void followScrolling(QAbstractScrollArea *area);
    quiven::TypeToSelectTimer &typeToSelectTimer();
    const quiven::TypeToSelectKeys &typeToSelectKeys();
    // In Albums mode with no title matching: the first album, in display order, whose artist's
    // name matches the typed text; -1 when none.
    qsizetype firstAlbumOfMatchingArtist();

    LCView *m_view = nullptr;
    QPointer<LCRecordsImageBrowserView> m_recordsImageBrowserView;
    QPointer<LCQuivenScroller> m_recordsScroller;
    QScrollArea *m_artistsScrollView = nullptr;
    LCColumnTableView *m_artistsTableView = nullptr;
    LCTracksViewController *m_tracksViewController = nullptr;
    bool m_artistsScrollRestored = false;
    QPointer<QWidget> m_modeViews[kModeCount];
    QWidget *m_emptyViews[kModeCount] = {};
    QVCollections_ViewController *m_collectionsViewController = nullptr; // a child of this

    QPointer<HVSegmentedControl> m_viewChanger;
    QPointer<QWidget> m_recordSizingSlider;
    // The record size the user picked with the slider; 0 until one is picked. A resize lays
    // the grid out for it (within the new range) instead of the launch size.
    int m_chosenRecordSize = 0;
    int m_laidOutGridWidth = -1;
    ItemPaneHooks m_itemPaneHooks;
    QPointer<QWidget> m_tracksViewTypeControl;
    QPointer<QVToolbarViewController> m_toolbar;
    QPointer<QWidget> m_typeToSelect;

    std::shared_ptr<LCiTunesPlaylist> m_library;
    LCiTunesArtistList m_artistsContent;
    LCiTunesArtistList m_sortedArtistsContent;
    LCiTunesAlbumList m_sortedRecordsContent;
    LCiTunesAlbumList m_onScreenRecordItems;

    double m_bigHeightForArtistImages = 0;
    int m_recordsViewMode = Albums;
    bool m_loaded = false;
    bool m_artistImagesAllLoaded = false;
    bool m_scrolledAfterSwitchingViewModes = false;
    bool m_reloadingFromSwitchViewMode = false;
    bool m_reloadingData = false;
    bool m_albumsViewInitFirstReload = false;
    bool m_typeToSelectedNew = false;
    bool m_selectingFromKeyboard = false;
    quiven::TypeToSelectSearch m_typeToSelectSearch;
    quiven::TypeToSelectKeyStore m_typeToSelectKeyStore;
    quiven::TypeToSelectKeys m_typeToSelectKeys;
    std::unique_ptr<quiven::TypeToSelectTimer> m_typeToSelectTimer;
    std::function<void(const std::shared_ptr<LCiTunesArtist> &)> m_typeToSelectArtistTable;
    std::uint64_t m_observers[2] = {};
};
