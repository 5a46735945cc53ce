// The records view controller's Artists mode: the artist columns, their scroll position across
// launches and the opening of an artist's albums pane.

#include "LCRecordsViewController.h"

#include "app/LCAppDelegate.h"
#include "artists/LCArtistAlbumsCollectionView.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "artists/LCColumnTableView.h"
#include "artists/LCTableItemView.h"
#include "views/LCView.h"

#include "cadra/Extensions.h"

#include <hollin/HVLayout.h>
#include <hollin/HVScrollViewExtensions.h>
#include <platform/UserDefaults.h>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

LCColumnTableView *LCRecordsViewController::artistsTableView()
{
    if (m_artistsTableView)
        return m_artistsTableView;
    LCColumnTableView::Hooks hooks;
    hooks.artists = [this] { return m_sortedArtistsContent; };
    hooks.keyDownBuffer = [this] { return keyDownBuffer(); };
    hooks.clearKeyDownBuffer = [this] { setKeyDownBuffer(QString()); };
    hooks.typeToSelectedNew = [this] { return m_typeToSelectedNew; };
    hooks.setTypeToSelectedNew = [this](bool on) { m_typeToSelectedNew = on; };
    // The panes are the application controller's: its state comes through the pane hooks it
    // gives the records view, or straight from it.
    hooks.selectedShown = [this] {
        if (m_itemPaneHooks.selectedShown)
            return m_itemPaneHooks.selectedShown();
        const LCAppDelegate *app = LCAppDelegate::sharedAppDelegate();
        return app && app->selectedShown();
    };
    hooks.closeSelected = [this] {
        if (m_itemPaneHooks.closeSelected)
            m_itemPaneHooks.closeSelected();
        else if (LCAppDelegate *app = LCAppDelegate::sharedAppDelegate())
            app->closeSelected();
    };
    hooks.selectedArtist = [](const std::shared_ptr<LCiTunesArtist> &artist, const QRectF &rect,
                              LCIndividualColumnTableView *table) {
        LCAppDelegate *app = LCAppDelegate::sharedAppDelegate();
        if (!app || !artist)
            return;
        // The tapped cell: the one of the table's selected row.
        QWidget *cell = table ? table->viewAtRow(table->selectedRow(), false) : nullptr;
        app->selectedArtist(artist, rect, cell);
    };
    // The browsing area is the content view: its width at the first call sizes the large
    // artist images for good.
    hooks.browseWidth = [this] { return m_view ? double(m_view->width()) : 0.0; };
    m_artistsTableView = new LCColumnTableView(std::move(hooks), {}, this);
    m_artistsTableView->setScrollView(m_artistsScrollView);
    // The application controller makes an artist's albums pane with this class.
    if (LCAppDelegate *app = LCAppDelegate::sharedAppDelegate())
        app->setArtistPaneFactory(
            [](const std::shared_ptr<LCiTunesArtist> &artist, QWidget *tappedCell) {
                auto *pane = new LCArtistAlbumsViewController;
                pane->setArtist(artist);
                pane->setArtistCellTapped(tappedCell);
                return static_cast<LCSelectedWindowViewController *>(pane);
            });
    // A typed artist name selects its place; the pane opens when the typing stops.
    setTypeToSelectArtistTable([this](const std::shared_ptr<LCiTunesArtist> &artist) {
        LCIndividualColumnTableView *table = nullptr;
        int row = -1;
        if (m_artistsTableView && m_artistsTableView->getArtistPlacement(artist, &table, &row))
            m_artistsTableView->selectTableView(table, row);
    });
    return m_artistsTableView;
}

void LCRecordsViewController::reloadArtistsView()
{
    LCColumnTableView *table = artistsTableView();
    table->setupColumns();
    if (m_sortedArtistsContent.isEmpty()) {
        m_sortedArtistsContent = m_artistsContent;
        ::shuffle(m_sortedArtistsContent);
    }
    table->reload();
    if (!m_sortedArtistsContent.isEmpty())
        restoreArtistsScrollPosition();
}

void LCRecordsViewController::artistsScrolled()
{
    // Reported even once every artist image is in: a cover dropped since to stay within the
    // memory budget comes back only when the loader hears that its artist is on screen.
    if (!m_artistsTableView)
        return;
    m_artistsTableView->scrolled();
}

void LCRecordsViewController::artistsArrowKey(int column, int row)
{
    if (m_artistsTableView)
        m_artistsTableView->arrowKeyIncrementCol(column, row);
}

void LCRecordsViewController::popupSelectedArtist()
{
    if (m_artistsTableView)
        m_artistsTableView->showSelectedArtistAlbums();
}

bool LCRecordsViewController::artistsSelectedVisible() const
{
    return m_artistsTableView && m_artistsTableView->selectedArtistVisible();
}

void LCRecordsViewController::storeArtistsScrollPosition()
{
    // Only a position the user could have seen is worth keeping: a run that never showed the
    // columns leaves the stored one for the next launch.
    if (!m_artistsScrollView || !m_artistsTableView || m_artistsTableView->numberOfColumns() == 0)
        return;
    platform::UserDefaults::standardUserDefaults().setFloat(
        float(scrollPortionY(m_artistsScrollView)), LCArtistsScrollPortionYKey);
}

void LCRecordsViewController::restoreArtistsScrollPosition()
{
    if (m_artistsScrollRestored)
        return;
    m_artistsScrollRestored = true;
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(LCArtistsScrollPortionYKey).isValid())
        return;
    const double portion = defaults.floatForKey(LCArtistsScrollPortionYKey);
    // A damaged value must not throw the view somewhere odd: the portion runs from 0 (top)
    // to just under 2 (bottom).
    if (!(portion >= 0 && portion <= 2))
        return;
    // The scroll view learns the columns' height only once it is laid out (and shown): wait
    // for a range that can hold the position, then scroll once.
    QScrollArea *area = m_artistsScrollView;
    auto done = std::make_shared<bool>(false);
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto apply = [self = QPointer<LCRecordsViewController>(this),
                        area = QPointer<QScrollArea>(area), portion, done, connection] {
        if (*done || !self || !area || !area->widget() || !self->m_artistsTableView
            || self->m_artistsTableView->tableViews().isEmpty())
            return;
        const int needed = self->m_artistsTableView->tableViews().first()->height();
        const int visible = area->viewport()->height();
        if (visible <= 0 || area->widget()->height() < needed)
            return;
        if (needed > visible && area->verticalScrollBar()->maximum() < needed - visible)
            return;
        *done = true;
        QObject::disconnect(*connection);
        setScrollPortionY(area, portion);
    };
    *connection = connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, apply);
    blockAfterDelay(apply, 0);
}
