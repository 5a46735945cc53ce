#include "LCRecordsViewController.h"

#include "collections/QVCollections_ViewController.h"

#include "QVEmptyModeView.h"
#include "app/LCAppDelegate.h"
#include "artists/LCColumnTableView.h"
#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCQuivenScroller.h"
#include "records/LibraryCarryOver.h"
#include "theme/TBThemeFile.h"
#include "tracks/LCTracksViewController.h"
#include "views/LCScrollView.h"
#include "views/LCView.h"
#include "window/QVToolbarViewController.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/Extensions.h"

#include <hollin/HVAutoresizing.h>
#include <hollin/HVLayout.h>
#include <hollin/HVScrollViewExtensions.h>
#include <platform/Geometry.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QDebug>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

LCRecordsViewController *g_shared = nullptr;

const QString kScrolledKey = QStringLiteral("scrolled");
const QString kScrolledAfterSwitchKey = QStringLiteral("scrolledAfterSwitch");
const QString kAfterScrollKey = QStringLiteral("afterScrollDelayedUpdate");

QColor windowBackground()
{
    // The content view's colour: a grey with the theme background's white component.
    const QColor c = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
    if (!c.isValid())
        return {};
    const float w = c.toRgb().redF();
    return QColor::fromRgbF(w, w, w, 1.0f);
}

// The records grid's scroll view never hides its scroller; the artists' shows a plain one
// when there is something to scroll.
QScrollArea *makeModeScrollView(QWidget *document, QScrollBar *scroller)
{
    auto *area = new LCScrollView;
    if (scroller)
        area->setVerticalScrollBar(scroller);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(scroller ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(document);
    return area;
}

} // namespace

LCRecordsViewController *LCRecordsViewController::sharedRecordsViewController()
{
    if (!g_shared)
        new LCRecordsViewController(qApp);
    return g_shared;
}

LCRecordsViewController::LCRecordsViewController(QObject *parent)
    : QObject(parent)
{
    g_shared = this;
    LCView::setSharedKeyHandlers(this, LCAppDelegate::sharedAppDelegate());
    // The panes are the application controller's, looked up when they are wanted: it may be
    // made after this controller.
    ItemPaneHooks hooks;
    hooks.updateSelection = [](const std::shared_ptr<LCiTunesAlbum> &album, const QRectF &fromRect,
                               QWidget *fromView) {
        if (auto *app = LCAppDelegate::sharedAppDelegate())
            app->updateSelection(album, fromRect, fromView);
    };
    hooks.selectedShown = [] {
        const auto *app = LCAppDelegate::sharedAppDelegate();
        return app && app->selectedShown();
    };
    hooks.closeSelected = [] {
        if (auto *app = LCAppDelegate::sharedAppDelegate())
            app->closeSelected();
    };
    m_itemPaneHooks = std::move(hooks);
}

LCRecordsViewController::~LCRecordsViewController()
{
    platform::cancelAllPerforms(this);
    // The views may outlive the controller in their window: they must not call back.
    if (m_recordsImageBrowserView) {
        m_recordsImageBrowserView->setDataSource(nullptr);
        m_recordsImageBrowserView->setDelegate(nullptr);
    }
    if (m_recordsScroller)
        m_recordsScroller->setRecordsViewController(nullptr);
    auto &center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observers)
        if (token)
            center.removeObserver(token);
    if (g_shared == this) {
        g_shared = nullptr;
        LCView::setSharedKeyHandlers(nullptr, LCAppDelegate::sharedAppDelegate());
    }
    // Views not in a window at the moment are ours to delete.
    for (QWidget *empty : m_emptyViews)
        if (empty && !empty->parent())
            delete empty;
    for (QWidget *area : { static_cast<QWidget *>(m_recordsImageBrowserView),
                           static_cast<QWidget *>(m_artistsScrollView) })
        if (area && !area->parent())
            delete area;
    if (m_view && !m_view->parent())
        delete m_view;
}

void LCRecordsViewController::load()
{
    const auto *app = LCAppDelegate::sharedAppDelegate();
    load(app ? app->appContentViewBounds() : QRect());
}

void LCRecordsViewController::load(const QRect &bounds)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_view = new LCView;
    m_view->setObjectName(QStringLiteral("recordsContentView"));
    m_view->setGeometry(bounds);
    m_view->setBackgroundColor(windowBackground());
    HVAutoresizing::install(m_view);

    for (int mode = 0; mode < kModeCount; ++mode) {
        m_emptyViews[mode] = new QVEmptyModeView;
        m_emptyViews[mode]->setObjectName(QStringLiteral("emptyModeView%1").arg(mode));
    }
    // The records grid with the records scroller, and the artists' scroll view, which holds
    // the artist columns (for now the empty view).
    m_recordsScroller = new LCQuivenScroller;
    m_recordsScroller->setRecordsViewController(this);
    m_recordsImageBrowserView = new LCRecordsImageBrowserView;
    m_recordsImageBrowserView->setObjectName(QStringLiteral("recordsImageBrowserView"));
    m_recordsImageBrowserView->setQuivenScroller(m_recordsScroller);
    m_recordsImageBrowserView->setGeometry(m_view->rect());
    m_recordsImageBrowserView->awakeFromNib();
    m_artistsScrollView = makeModeScrollView(m_emptyViews[Artists], nullptr);
    m_artistsScrollView->setObjectName(QStringLiteral("artistsScrollView"));
    m_modeViews[Albums] = m_recordsImageBrowserView;
    m_modeViews[Artists] = m_artistsScrollView;
    m_tracksViewController = new LCTracksViewController(this);
    m_modeViews[Tracks] = m_tracksViewController->view();
    m_modeViews[Collections] = m_emptyViews[Collections];
    // The Collections mode's browser, reachable process-wide as its controller's shared().
    m_collectionsViewController = new QVCollections_ViewController(this);
    m_modeViews[Collections] = m_collectionsViewController->view();
    for (const auto &view : m_modeViews)
        HVAutoresizing::setMask(
            view, platform::Autoresize::FlexibleWidth | platform::Autoresize::FlexibleHeight);

    setupViewChanger();
    _matchOnScreenViewToViewMode();

    followScrolling(m_artistsScrollView);
    // The artist columns exist from here on (unbuilt until Artists mode first shows them), so
    // that typing reaches them whichever mode comes first.
    static_cast<void>(artistsTableView());
    followScrolling(m_recordsImageBrowserView);
    // A grid that grows shows more cells: their covers are wanted first too. A resize is no
    // scrolling, so the order of the other mode is kept.
    connect(m_recordsImageBrowserView, &LCRecordsImageBrowserView::boundsChanged, this, [this] {
        layOutGridForNewWidth();
        platform::performAfterDelay(this, kScrolledKey, 0, [this] { scrolled(); });
    });

    auto &center = platform::NotificationCenter::defaultCenter();
    m_observers[0] = center.addObserver(LCArtistImagesAllLoadedNotificationName, nullptr, this,
                                        [this](const platform::Notification &) {
                                            // The loader says this after every
                                            // report that found nothing to load: only the
                                            // first one asks for a report of its own.
                                            if (std::exchange(m_artistImagesAllLoaded, true))
                                                return;
                                            scrolled();
                                        });
    m_observers[1] = center.addObserver(QVThemeChanged_NotificationNameK, nullptr, this,
                                        [this](const platform::Notification &) {
                                            m_view->setBackgroundColor(windowBackground());
                                            m_view->update();
                                        });
}

void LCRecordsViewController::followScrolling(QAbstractScrollArea *area)
{
    // The scroll position is what moves the visible part; a resize alone (the view going into
    // the content view at a switch) is no scrolling.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, area] { _scrolling(area); });
}

void LCRecordsViewController::setViewSegmentedControl(HVSegmentedControl *control)
{
    m_viewChanger = control;
}

HVSegmentedControl *LCRecordsViewController::viewSegmentedControl() const
{
    return m_viewChanger;
}

void LCRecordsViewController::setRecordSizingSlider(QWidget *slider)
{
    if (auto *old = recordSizingSlider())
        disconnect(old, nullptr, this, nullptr);
    m_recordSizingSlider = slider;
    auto *sizing = recordSizingSlider();
    if (!sizing)
        return;
    // Only the user's moves arrive here: the program sets the slider with its signals blocked.
    connect(sizing, &QAbstractSlider::valueChanged, this, [this, sizing] {
        m_chosenRecordSize = sizing->value();
        changeRecordSizing(sizing);
    });
    // A grid set up before the toolbar was built gets the slider's sizes now.
    if (m_recordsImageBrowserView && m_recordsImageBrowserView->dataSource()) {
        recordSliderSizes();
        changeRecordSizing(sizing);
    }
}

QAbstractSlider *LCRecordsViewController::recordSizingSlider() const
{
    return qobject_cast<QAbstractSlider *>(m_recordSizingSlider.data());
}

void LCRecordsViewController::setTracksViewTypeControl(QWidget *control)
{
    m_tracksViewTypeControl = control;
}

void LCRecordsViewController::setToolbarController(QVToolbarViewController *toolbar)
{
    m_toolbar = toolbar;
}

QWidget *LCRecordsViewController::typeToSelect() const
{
    return m_typeToSelect;
}

void LCRecordsViewController::setTypeToSelect(QWidget *view)
{
    m_typeToSelect = view;
}

QWidget *LCRecordsViewController::viewForMode(int mode) const
{
    if (mode < 0 || mode >= kModeCount)
        return nullptr;
    return m_modeViews[mode];
}

void LCRecordsViewController::setModeView(int mode, QWidget *view)
{
    if (mode < 0 || mode >= kModeCount || !view)
        return;
    if (QWidget *old = m_modeViews[mode]; old && old != view && old->parent() == m_view) {
        old->hide();
        old->setParent(nullptr);
    }
    m_modeViews[mode] = view;
    HVAutoresizing::setMask(
        view, platform::Autoresize::FlexibleWidth | platform::Autoresize::FlexibleHeight);
    if (mode == m_recordsViewMode && m_view)
        _matchOnScreenViewToViewMode();
}

void LCRecordsViewController::setupViewChanger()
{
    if (!m_viewChanger)
        return;
    const auto stored
        = platform::UserDefaults::standardUserDefaults().integerForKey(VIEWCHANGER_DEFAULT);
    // A stored value outside the four modes (a damaged settings file) falls back to Albums.
    m_viewChanger->setSelectedSegment(stored >= 0 && stored < kModeCount ? int(stored) : Albums);
    changeView(m_viewChanger);
}

void LCRecordsViewController::otherPaneSortedContentInvalid(int previousMode)
{
    if (previousMode == Artists)
        m_sortedRecordsContent.clear();
    else
        m_sortedArtistsContent.clear();
}

void LCRecordsViewController::changeView(HVSegmentedControl *sender)
{
    if (!sender)
        return;
    m_reloadingFromSwitchViewMode = true;
    if (m_scrolledAfterSwitchingViewModes)
        otherPaneSortedContentInvalid(m_recordsViewMode);
    const int selected = sender->selectedSegment();
    m_recordsViewMode = selected >= 0 && selected < kModeCount ? selected : Albums;
    _matchOnScreenViewToViewMode();
    m_scrolledAfterSwitchingViewModes = false;
    m_reloadingFromSwitchViewMode = false;
    focus();
    platform::performAfterDelay(this, kScrolledAfterSwitchKey, 0.24, [this] { scrolled(); });
    platform::UserDefaults::standardUserDefaults().setInteger(m_recordsViewMode,
                                                              VIEWCHANGER_DEFAULT);
}

int LCRecordsViewController::albumsEntryScrollValue(double documentHeight, double visibleHeight,
                                                    int maximum)
{
    // y-up: the visible part would start at maxY - 1.01 h, so its top edge lies 0.01 h below
    // the document's top; downward, that is an offset of documentHeight - (y + h).
    const double y = documentHeight - 1.01 * visibleHeight;
    const double offset = documentHeight - (y + visibleHeight);
    return std::clamp(int(std::lround(offset)), 0, std::max(0, maximum));
}

void LCRecordsViewController::_matchOnScreenViewToViewMode()
{
    if (!m_view)
        return;
    // A window not shown yet has drawn nothing to wait for: the launch's mode view goes in at
    // once, so that a library shown at once (a warm start) is laid out in the window's size
    // rather than in the size of a view outside any window.
    const bool switching = m_reloadingFromSwitchViewMode && m_view->isVisible();
    for (QObject *child : m_view->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow()) {
            w->hide();
            w->setParent(nullptr);
        }
    QWidget *modeView = m_modeViews[m_recordsViewMode];
    if (!modeView)
        return;
    modeView->setGeometry(m_view->rect());
    tellLibraryWhetherAlbumArtworkIsWanted(m_recordsViewMode == Albums);
    reloadViewsWithNewData();

    const int mode = m_recordsViewMode;
    // The delayed steps hold the controller weakly: it may be gone by the time they run.
    const auto insert = [self = QPointer<LCRecordsViewController>(this), mode,
                         view = QPointer<QWidget>(modeView)] {
        // A later switch may have chosen another view in the meantime.
        if (!self || !view || !self->m_view || mode != self->m_recordsViewMode
            || view->parent() == self->m_view)
            return;
        view->setParent(self->m_view);
        view->setGeometry(self->m_view->rect());
        view->show();
    };
    // During a switch the view goes in a moment later, after the switch's own work has been
    // drawn; at load it goes in at once.
    if (switching)
        blockAfterDelay(insert, 0.005);
    else
        insert();

    match_hiddenControls_toOnScreenView();

    if (m_recordsViewMode == Albums) {
        // One pending entry scroll: a quick Albums -> Artists -> Albums must not run the first
        // entry's scroll during the second stay.
        platform::performAfterDelay(
            this, QStringLiteral("albumsEntryScroll"), 0.1,
            [self = QPointer<LCRecordsViewController>(this),
             grid = QPointer<LCRecordsImageBrowserView>(m_recordsImageBrowserView)] {
                // Left again within the moment: scrolling the grid now would count as
                // scrolling in the new mode and cost the other mode its order.
                if (!self || !grid || self->m_recordsViewMode != Albums)
                    return;
                QScrollBar *bar = grid->verticalScrollBar();
                bar->setValue(albumsEntryScrollValue(grid->documentHeight(),
                                                     grid->viewport()->height(), bar->maximum()));
            });
    }
}

void LCRecordsViewController::match_hiddenControls_toOnScreenView(bool skipToolbarLayout)
{
    if (m_recordSizingSlider)
        m_recordSizingSlider->setHidden(m_recordsViewMode != Albums);
    if (m_tracksViewTypeControl)
        m_tracksViewTypeControl->setHidden(m_recordsViewMode != Tracks);
    if (!skipToolbarLayout && m_toolbar)
        m_toolbar->toolbarWindow_resized();
}

void LCRecordsViewController::tellLibraryWhetherAlbumArtworkIsWanted(bool wanted)
{
    if (!m_library)
        return;
    m_library->setLoadAlbumsMode_(wanted);
    m_library->set_LoadAlbumsMode_albumImages();
}

void LCRecordsViewController::reloadRecordsGrid()
{
    LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    if (!grid)
        return;
    if (!grid->dataSource()) {
        grid->setDataSource(this);
        grid->setDelegate(this);
        grid->setCellSize(recordItemSize());
        recordSliderSizes();
        changeRecordSizing(recordSizingSlider());
        grid->setAllowsMultipleSelection(false);
        grid->setBackgroundColor(windowBackground());
        grid->setSelectionColor(
            QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    }
    if (m_sortedRecordsContent.isEmpty() && m_library) {
        m_sortedRecordsContent = m_library->albums();
        ::shuffle(m_sortedRecordsContent);
    }
    grid->reloadData();
    // The cells of the old order are gone; the on-screen albums are those of the new one.
    m_onScreenRecordItems.clear();
    // What the grid shows is told before the covers are asked for, so that the album queue
    // starts with the screen instead of the library's order.
    if (m_recordsViewMode == Albums && m_library)
        LCPostAlbumsOnScreen(onScreenRecordItems());
    tellLibraryWhetherAlbumArtworkIsWanted(true);
    if (!m_albumsViewInitFirstReload) {
        if (!m_library || m_library->albums().isEmpty())
            return;
        if (m_recordsViewMode == Albums) {
            changeRecordSizing(recordSizingSlider());
            m_albumsViewInitFirstReload = true;
        }
    }
}

LCRecordsViewController::RecordSizing
LCRecordsViewController::recordSizingFor(double width, double sliderValue, bool legacyScroller)
{
    RecordSizing sizing;
    const float S = float(sliderValue);
    const float W = float(width - (legacyScroller ? 15.0 : 0.0));
    sizing.side = S;
    const std::int32_t w = std::int32_t(W), s = std::int32_t(S);
    if (s <= 0 || W <= 0)
        return sizing;
    const std::int32_t rem = w - (w / s) * s;
    const float cols = std::floor(W / S);
    const float h = std::floor(float(rem) / (cols + 1.0f));
    sizing.horizontalSpacing = h;
    sizing.verticalSpacing = platform::R(double(h * 0.738f));
    return sizing;
}

void LCRecordsViewController::recordSliderSizes()
{
    QAbstractSlider *slider = recordSizingSlider();
    if (!slider || !m_view)
        return;
    const double width = m_view->width();
    // The slider counts whole points; the smallest size is rounded to one.
    const int minimum = int(platform::R(0.09 * width));
    const int maximum = int(std::floor(float(width) / 5.0f));
    const QSignalBlocker block(slider);
    slider->setRange(minimum, std::max(minimum, maximum));
    slider->setValue(m_chosenRecordSize > 0 ? m_chosenRecordSize : int(recordItemSize().width()));
}

void LCRecordsViewController::layOutGridForNewWidth()
{
    // A window that changed width gets the cells, spacing and slider range that a launch at
    // that width gets: the grid widget alone would keep the old cell size and spacing and
    // leave a band at the right, or fit one column fewer than a fresh launch.
    LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    if (!grid || !grid->dataSource() || grid->width() == m_laidOutGridWidth)
        return;
    m_laidOutGridWidth = grid->width();
    recordSliderSizes();
    changeRecordSizing(recordSizingSlider());
}

void LCRecordsViewController::changeRecordSizing(QObject *sender)
{
    LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    if (!grid)
        return;
    const auto *slider = qobject_cast<const QAbstractSlider *>(sender);
    const double value = slider && slider->value() > 0 ? slider->value() : grid->cellSize().width();
    // Our scroller stands beside the cells rather than over them: the width the cells share
    // is the grid's less the scroller's strip, and nothing more is taken off.
    const QScrollBar *bar = grid->verticalScrollBar();
    const double scrollerWidth = grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        ? 0.0
        : (bar ? std::max(bar->width(), bar->sizeHint().width()) : 0);
    m_laidOutGridWidth = grid->width();
    const RecordSizing sizing = recordSizingFor(grid->width() - scrollerWidth, value, false);
    grid->setIntercellSpacing(QSizeF(sizing.horizontalSpacing, sizing.verticalSpacing));
    grid->setCellSize(QSizeF(sizing.side, sizing.side));
    m_onScreenRecordItems.clear();
}

const LCiTunesAlbumList &LCRecordsViewController::onScreenRecordItems()
{
    if (!m_onScreenRecordItems.isEmpty() || !m_recordsImageBrowserView)
        return m_onScreenRecordItems;
    const QRectF visible = m_recordsImageBrowserView->visibleRect();
    const double h = visible.height();
    const QRectF widened(visible.x(), visible.y() - platform::R((3 * h - h) * 0.5), visible.width(),
                         3 * h);
    for (const int index : m_recordsImageBrowserView->indexesOfItemsInRect(widened))
        if (index < m_sortedRecordsContent.size())
            m_onScreenRecordItems.append(m_sortedRecordsContent.at(index));
    return m_onScreenRecordItems;
}

int LCRecordsViewController::numberOfItemsInImageBrowser(LCRecordsImageBrowserView *)
{
    return int(m_sortedRecordsContent.size());
}

std::shared_ptr<LCiTunesAlbum>
LCRecordsViewController::imageBrowser_itemAtIndex(LCRecordsImageBrowserView *, int index)
{
    return index >= 0 && index < m_sortedRecordsContent.size() ? m_sortedRecordsContent.at(index)
                                                               : nullptr;
}

void LCRecordsViewController::imageBrowser_removeItemsAtIndexes(LCRecordsImageBrowserView *,
                                                                const QList<int> &)
{
    // Albums cannot be deleted from the grid.
}

void LCRecordsViewController::imageBrowserSelectionDidChange(LCRecordsImageBrowserView *)
{
    // A reload or a mode switch clears the selection: nobody chose anything.
    if (m_reloadingData || m_reloadingFromSwitchViewMode)
        return;
    m_typeToSelectedNew = true;
    if (!keyDownBuffer().isEmpty() || m_selectingFromKeyboard) {
        // Keys: the record opens when they stop.
        cancelTypeToSelectTimeout();
        beginTypeToSelectTimeout();
    } else {
        // The mouse: it opens at once.
        typeToSelectTimeout();
    }
}

void LCRecordsViewController::imageBrowserSelectedItemClickedAgain(LCRecordsImageBrowserView *)
{
    // A click on the record already selected closes its pane when one is open, and opens it
    // again when none is.
    if (m_itemPaneHooks.selectedShown && m_itemPaneHooks.selectedShown()) {
        if (m_itemPaneHooks.closeSelected)
            m_itemPaneHooks.closeSelected();
    } else {
        popupSelected();
    }
}

void LCRecordsViewController::passArrowKeyToRecordsGrid(QKeyEvent *event)
{
    if (!m_recordsImageBrowserView)
        return;
    m_selectingFromKeyboard = true;
    m_recordsImageBrowserView->keyDown(event);
    m_selectingFromKeyboard = false;
}

bool LCRecordsViewController::selectedVisible() const
{
    if (m_recordsViewMode == Artists)
        return artistsSelectedVisible();
    const LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    if (!grid || grid->selectionIndex() < 0)
        return false;
    return grid->itemFrameAtIndex(grid->selectionIndex()).intersects(grid->visibleRect());
}

void LCRecordsViewController::reloadViewsWithNewData()
{
    switch (m_recordsViewMode) {
    case Albums:
        reloadRecordsGrid();
        break;
    case Artists:
        reloadArtistsView();
        break;
    case Tracks:
        if (m_tracksViewController) {
            m_tracksViewController->setLibrary(m_library);
            m_tracksViewController->reload();
        }
        break;
    case Collections:
        break;
    }
    // Type-to-select's keys follow the display order; made on the next pass of the event
    // loop, the work stays off the first typed key.
    platform::performAfterDelay(this, QStringLiteral("typeToSelectKeys"), 0,
                                [this] { (void)typeToSelectKeys(); });
}

void LCRecordsViewController::setupFromMusicLibrary(
    const std::shared_ptr<LCiTunesPlaylist> &library)
{
    m_library = library;
    if (!m_view)
        return;
    m_view->hide();
    m_artistsContent = library ? library->artists() : LCiTunesArtistList();
    reloadViewsWithNewData();
    focus();
    m_view->show();
    quiven(this);
    prepareTypeToSelectKeysSoon();
}

void LCRecordsViewController::libraryReloaded(const std::shared_ptr<LCiTunesPlaylist> &library)
{
    if (!library || !m_view) {
        setupFromMusicLibrary(library);
        return;
    }
    // Where the grid stands: its first visible album and how far its top lies above the
    // visible part, and the selected album.
    LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    std::shared_ptr<LCiTunesAlbum> firstVisible, selected;
    double firstVisibleOffset = 0;
    if (grid && m_recordsViewMode == Albums) {
        const QRectF visible = grid->visibleRect();
        const QList<int> shown = grid->indexesOfItemsInRect(visible);
        if (!shown.isEmpty()) {
            const int first = *std::min_element(shown.cbegin(), shown.cend());
            firstVisible = grid->itemAtIndex(first);
            firstVisibleOffset = grid->itemFrameAtIndex(first).top() - visible.top();
        }
        selected = grid->itemAtIndex(grid->selectionIndex());
    }
    // Where the artist columns stand: the artists on screen with their rows' places, and the
    // selected artist (kept in every mode: the columns show it again when Artists returns).
    QList<LCColumnTableView::ShownArtist> artistsShown;
    std::shared_ptr<LCiTunesArtist> selectedArtist;
    if (m_artistsTableView) {
        if (m_recordsViewMode == Artists)
            artistsShown = m_artistsTableView->shownArtistsInOrder();
        selectedArtist = m_artistsTableView->selectedArtist();
    }

    m_library = library;
    m_artistsContent = library->artists();
    m_sortedRecordsContent = quiven::albumsCarriedOver(m_sortedRecordsContent, *library);
    m_sortedArtistsContent = quiven::artistsCarriedOver(m_sortedArtistsContent, *library);

    m_reloadingData = true;
    switch (m_recordsViewMode) {
    case Albums:
        reloadViewsWithNewData();
        break;
    case Artists:
        reloadViewsWithNewData();
        // The first artist on screen that the new library still has stays where it stood;
        // the rows around it may hold other artists now, as the ones gone left gaps.
        for (const auto &shown : std::as_const(artistsShown))
            if (m_artistsTableView->scrollArtistToOffset(
                    quiven::artistInLibrary(shown.artist, *library), shown.offset))
                break;
        break;
    case Tracks:
        if (m_tracksViewController) {
            m_tracksViewController->setLibrary(library);
            m_tracksViewController->reloadKeepingPlace();
        }
        break;
    case Collections:
        break;
    }
    if (grid && m_recordsViewMode == Albums) {
        const int at = firstVisible
            ? grid->indexOfItem(quiven::albumInLibrary(firstVisible, *library).get())
            : -1;
        if (at >= 0)
            grid->scrollPoint(QPointF(0, grid->itemFrameAtIndex(at).top() - firstVisibleOffset));
        const int selectedAt
            = selected ? grid->indexOfItem(quiven::albumInLibrary(selected, *library).get()) : -1;
        if (selectedAt >= 0)
            grid->selectItemAtIndex(selectedAt);
    }
    if (m_artistsTableView && m_artistsTableView->numberOfColumns() != 0 && selectedArtist)
        m_artistsTableView->carrySelectionOver(quiven::artistInLibrary(selectedArtist, *library));
    m_reloadingData = false;
    scrolled();
    prepareTypeToSelectKeysSoon();
}

void LCRecordsViewController::shuffle()
{
    m_reloadingData = true;
    if (m_recordsViewMode == Artists)
        ::shuffle(m_sortedArtistsContent);
    else if (m_recordsViewMode != Tracks)
        ::shuffle(m_sortedRecordsContent);
    reloadViewsWithNewData();
    scrolled();
    focus();
    m_reloadingData = false;
}

void LCRecordsViewController::quiven(QObject *)
{
    shuffle();
}

void LCRecordsViewController::_scrolling(const QAbstractScrollArea *source)
{
    if (source != m_artistsScrollView && source != m_recordsImageBrowserView)
        return;
    if (!m_reloadingFromSwitchViewMode)
        m_scrolledAfterSwitchingViewModes = true;
    // Every scroll step changes the bounds; one `scrolled` per pass of the event loop is
    // enough for the artwork queues to follow.
    platform::cancelPreviousPerform(this, kScrolledAfterSwitchKey);
    platform::performAfterDelay(this, kScrolledKey, 0, [this] { scrolled(); });
    platform::performAfterDelay(this, kAfterScrollKey, 1.0, [this] { afterScrollDelayedUpdate(); });
}

void LCRecordsViewController::scrolled()
{
    if (m_recordsViewMode == Albums) {
        m_onScreenRecordItems.clear();
        LCPostAlbumsOnScreen(onScreenRecordItems());
    }
    if (m_recordsViewMode == Artists)
        artistsScrolled();
}

void LCRecordsViewController::afterScrollDelayedUpdate()
{
    // The scroller under a pointer that stood still while the view scrolled learns whether
    // the pointer is over its knob now.
    QScrollBar *bar = quivenScroller();
    if (auto *scroller = qobject_cast<LCQuivenScroller *>(bar))
        scroller->updateTrackingAreas();
    else if (bar)
        bar->update();
}

QAbstractScrollArea *LCRecordsViewController::scrollView() const
{
    return m_recordsViewMode == Artists ? static_cast<QAbstractScrollArea *>(m_artistsScrollView)
                                        : m_recordsImageBrowserView;
}

QScrollBar *LCRecordsViewController::quivenScroller() const
{
    const QAbstractScrollArea *area = scrollView();
    return area ? area->verticalScrollBar() : nullptr;
}

void LCRecordsViewController::focus()
{
    if (!m_view)
        return;
    if (QWidget *window = m_view->window(); window && window != m_view && window->isVisible())
        window->activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
}

void LCRecordsViewController::popupSelected()
{
    if (m_recordsViewMode == Artists) {
        popupSelectedArtist();
        return;
    }
    LCRecordsImageBrowserView *grid = m_recordsImageBrowserView;
    const int index = grid ? grid->selectionIndex() : -1;
    if (index < 0 || index >= m_sortedRecordsContent.size() || !m_itemPaneHooks.updateSelection)
        return;
    const QRectF frame = grid->itemFrameAtIndex(index).translated(
        QPointF(grid->viewport()->pos()) - QPointF(0, grid->verticalScrollBar()->value()));
    m_itemPaneHooks.updateSelection(m_sortedRecordsContent.at(index), frame, grid);
}

double LCRecordsViewController::bigHeightForArtistImages()
{
    return artistsTableView()->bigRowHeight();
}

void LCRecordsViewController::applicationWillTerminate()
{
    storeArtistsScrollPosition();
}
