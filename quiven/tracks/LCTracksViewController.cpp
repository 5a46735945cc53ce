/*
 * Builds and runs the tracks pane: one model shown by two tables, a plain three-column list inside
 * an LCEnableScrollView and a one-column list of large rows, of which the stored view type shows
 * one. build makes the widgets and observers at construction; load runs once to size columns, make
 * the cover square and read preferences; reload then fills the model in a shuffled order, while
 * reloadKeepingPlace keeps the order already shown. The selected track's cover comes from the
 * library's album where one exists, otherwise from an album made and cached here; library albums
 * are queued by posting the albums on screen, while this controller's own albums are loaded in the
 * background. Wheel gestures on the plain list can end in an animated snap to a page.
 */
#include "LCTracksViewController.h"

#include "LCTracksListModel.h"
#include "LCTracksTextCell.h"
#include "LCXPodTrackItemCell.h"
#include "TracksGeometry.h"
#include "app/LCAppDelegate.h"
#include "art/LCAlbumArtView.h"
#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "theme/TBThemeFile.h"
#include "views/HVInterfaceTableView.h"
#include "views/HVVerticallyCenteredTextFieldCell.h"
#include "views/LCDarkTableHeaderCell.h"
#include "views/LCEnableScrollView.h"
#include "views/LCView.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/Extensions.h"

#include <hollin/PFBackgroundColorView.h>
#include <hollin/PFLabel.h>
#include <platform/Geometry.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>
#include <varnel/HVFont.h>

#include <QEasingCurve>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>

namespace {

// Every call to scheduleOnScreenReport schedules under this one key.
const QString kOnScreenKey = QStringLiteral("tracksOnScreen");

// A wheel gesture without phases (a mouse wheel) counts as ended when no step has come for
// this long; touchpads say so themselves.
constexpr int kGestureEndMs = 160;

QColor themeColor(const char *name)
{
    // Invalid when the theme lacks the name or holds no colour under it.
    return TBThemeFile::colorNamed(QString::fromLatin1(name));
}

// Shared by both tables, so they differ only in row height and in what build adds.
void setUpTable(HVInterfaceTableView *table, int rowHeight)
{
    table->setFrameShape(QFrame::NoFrame);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every row the same height: the header then needs no per-row sizes worked out.
    QHeaderView *rows = table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered to 1 so that the row height given is not raised to the header's minimum.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight);
    rows->hide();
}

} // namespace

// Widgets exist from construction on, but columns, covers and preferences wait for load.
LCTracksViewController::LCTracksViewController(QObject *parent)
    : QObject(parent)
{
    build();
}

LCTracksViewController::~LCTracksViewController()
{
    // Pending delayed work is cancelled first, so no on-screen report runs on a destroyed
    // controller.
    platform::cancelAllPerforms(this);
    auto &center = platform::NotificationCenter::defaultCenter();
    // Slot 2 is only filled by load, so a token can be empty.
    for (const auto token : m_observers)
        if (token)
            center.removeObserver(token);
    // The lists draw through this controller's model and cells: the view goes with it, from
    // wherever it sits.
    delete m_view;
}

void LCTracksViewController::build()
{
    auto *view = new PFBackgroundColorView;
    view->setObjectName(QStringLiteral("tracksView"));
    m_view = view;
    // Resizes of the view reach eventFilter, which lays out everything inside it.
    m_view->installEventFilter(this);

    // One model serves both tables; changing it changes both.
    m_model = new LCTracksListModel(this);

    // 1, 2: the plain list, in a scroll view whose scrolling paging can switch off.
    m_sv = new LCEnableScrollView(m_view);
    m_sv->setObjectName(QStringLiteral("tracksScrollView"));
    m_sv->setFrameShape(QFrame::NoFrame);
    m_sv->setWidgetResizable(true);
    // The table scrolls itself; the scroll view only holds it and gates its wheel.
    m_sv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tracksTableView = new HVInterfaceTableView;
    m_tracksTableView->setObjectName(QStringLiteral("tracksTableView"));
    m_tracksTableView->setHorizontalHeader(new LCDarkTableHeaderView(m_tracksTableView));
    setUpTable(m_tracksTableView, kPlainRowHeight);
    m_tracksTableView->setModel(m_model);
    m_textCell = new LCTracksTextCell(this);
    m_tracksTableView->setItemDelegate(m_textCell);
    QHeaderView *header = m_tracksTableView->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setFixedHeight(24);
    m_sv->setWidget(m_tracksTableView);
    // The scroll view watches wheel events on the table's viewport and scroll bar; scrollPage
    // switches its scrolling off so the wheel cannot fight the paging animation.
    m_sv->watchWheelEventsOf(m_tracksTableView->viewport());
    m_sv->watchWheelEventsOf(m_tracksTableView->verticalScrollBar());

    // The large rows: one column, drawn whole by LCXPodTrackItemCell.
    m_xpodTableView = new HVInterfaceTableView(m_view);
    m_xpodTableView->setObjectName(QStringLiteral("XPod_TableView"));
    setUpTable(m_xpodTableView, LCXPodTrackItemCell::kRowHeight);
    m_xpodTableView->setModel(m_model);
    m_xpodTableView->horizontalHeader()->hide();
    m_xpodTableView->horizontalHeader()->setStretchLastSection(true);
    // Only the title column remains; the large-row cell draws the whole item in it.
    for (int column = 1; column < LCTracksListModel::kColumnCount; ++column)
        m_xpodTableView->setColumnHidden(column, true);
    m_xpodCell = new LCXPodTrackItemCell(this);
    m_xpodCell->setTvc(this);
    m_xpodTableView->setItemDelegate(m_xpodCell);
    m_xpodTableView->hide();

    // For both tables: key handling, playing on double-click, and following the selection.
    for (HVInterfaceTableView *table : { m_tracksTableView, m_xpodTableView }) {
        table->installEventFilter(this);
        connect(table, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &) { doubleClick_playTrack(); });
        // The table is passed along so that a selection change in the hidden list can be ignored.
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, table] { tableViewSelectionDidChange(table); });
    }
    // Only scrolling of the large rows triggers a report, since reportOnScreen reads rows only
    // from that table.
    connect(m_xpodTableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { scheduleOnScreenReport(); });

    // 4: the end of a scroll gesture on the plain list.
    m_tracksTableView->viewport()->installEventFilter(this);
    m_gestureEnd = new QTimer(this);
    m_gestureEnd->setSingleShot(true);
    connect(m_gestureEnd, &QTimer::timeout, this,
            &LCTracksViewController::scrollViewDidEndLiveScroll);
    // Letting go of the scroll bar's slider also counts as the end of a gesture.
    connect(m_tracksTableView->verticalScrollBar(), &QScrollBar::sliderReleased, this,
            &LCTracksViewController::scrollViewDidEndLiveScroll);

    m_pagingAnimation = new QVariantAnimation(this);
    m_pagingAnimation->setDuration(int(kPagingSeconds * 1000));
    // The platform's ease-out timing curve.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_pagingAnimation->setEasingCurve(easeOut);
    // Each animated value is rounded and written straight to the plain list's scroll bar.
    connect(m_pagingAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_tracksTableView->verticalScrollBar()->setValue(int(std::lround(v.toDouble())));
    });
    // Scrolling is given back once the snap is complete.
    connect(m_pagingAnimation, &QVariantAnimation::finished, this,
            [this] { m_sv->setScrollEnabled(true); });

    auto &center = platform::NotificationCenter::defaultCenter();
    // Slots 0 and 1 are filled here; load fills slot 2.
    m_observers[0] = center.addObserver(QVThemeChanged_NotificationNameK, nullptr, this,
                                        [this](const platform::Notification &) { applyTheme(); });
    m_observers[1] = center.addObserver(
        LCNewImageForArtistNotificationName, nullptr, this,
        [this](const platform::Notification &n) {
            newImage(n.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>());
        });
    // Run once here, so the first paint already uses the theme.
    applyTheme();
}

void LCTracksViewController::applyTheme()
{
    const QColor background = themeColor("WINDOW_BACKGROUNDCOLOR");
    if (auto *view = qobject_cast<PFBackgroundColorView *>(m_view))
        view->setBackgroundColor(background);
    // A default font is used when that face cannot be made.
    m_model->setCellFont(HVFont::makeFont(QStringLiteral("HelveticaNeue"), 13).value_or(QFont()));
    m_model->setTextColor(themeColor("WINDOW_TEXTCOLOR"));
    const QColor alternate = themeColor("WINDOWVIEW_ALTERNATEITEM_COLOR");
    for (HVInterfaceTableView *table : { m_tracksTableView, m_xpodTableView }) {
        table->setAlternatingBackgroundColor(alternate);
        table->viewport()->update();
    }
    m_tracksTableView->horizontalHeader()->viewport()->update();
    // The backing square exists only after load.
    if (m_blackBg)
        m_blackBg->setBackgroundColor(background);
}

void LCTracksViewController::setLibrary(const std::shared_ptr<LCiTunesPlaylist> &library)
{
    m_library = library;
}

void LCTracksViewController::setTracksView_ViewType_SegmentedControl(HVSegmentedControl *control)
{
    // The old control's connections to this controller are cut, so it no longer switches the view.
    if (m_segmentedControl)
        disconnect(m_segmentedControl, nullptr, this, nullptr);
    m_segmentedControl = control;
    // Before load the control is only remembered; load calls this setter again once m_loaded is
    // set.
    if (m_loaded && control) {
        // Segments not sized yet share the control's width, so that their titles stand apart.
        for (int segment = 0; segment < control->segmentCount(); ++segment)
            if (control->widthForSegment(segment) <= 0)
                control->setWidth(double(control->width()) / control->segmentCount(), segment);
        control->setSelectedSegment(m_tracksViewType);
        connect(control, &HVSegmentedControl::segmentClicked, this,
                &LCTracksViewController::change_tracksView__tracksViewType);
    }
}

HVSegmentedControl *LCTracksViewController::tracksView_ViewType_SegmentedControl() const
{
    return m_segmentedControl;
}

// Runs once. Each step needs the one before: the resize gives the view's width to the columns, and
// the cover square must exist before sizing and before the view type raises it.
void LCTracksViewController::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    window_didResize();
    const double W = m_view->width();

    // 1
    const auto widths = quiven::tracks::columnWidthsFor(W);
    m_tracksTableView->setColumnWidth(LCTracksListModel::TrackTitle, int(widths.track));
    m_tracksTableView->setColumnWidth(LCTracksListModel::Artist, int(widths.artist));
    m_tracksTableView->setColumnWidth(LCTracksListModel::Album, int(widths.album));
    // Seeds distributeColumnWidth, which handles later resizes of the table.
    m_lastTableWidth = m_tracksTableView->width();

    // 3: the cover square over its backing square, both hidden until a track is selected.
    m_blackBg = new PFBackgroundColorView(m_view);
    m_blackBg->setObjectName(QStringLiteral("blackBg_albumArtL"));
    m_blackBg->setBackgroundColor(themeColor("WINDOW_BACKGROUNDCOLOR"));
    m_blackBg->hide();
    m_albumArt = new LCAlbumArtView(m_view);
    m_albumArt->setObjectName(QStringLiteral("albumArt_PictureInPictureView"));
    m_albumArt->hide();
    // The first sizing that does anything, since albumArt_size returns early until m_albumArt
    // exists.
    albumArt_size();

    // 4
    m_pagingLastScrollY = 0;
    scrollPagingEnabledChanged();
    m_observers[2] = platform::NotificationCenter::defaultCenter().addObserver(
        LCScrollPagingChanged_NotificationName, nullptr, this,
        [this](const platform::Notification &) { scrollPagingEnabledChanged(); });

    // 5
    m_tracksViewType = int(platform::UserDefaults::standardUserDefaults().integerForKey(
        QUIVENPREF_TRACKSVIEW__VIEWTYPE_K));
    _update_tracksView_tvType();

    // 6
    if (!m_segmentedControl)
        if (auto *app = LCAppDelegate::sharedAppDelegate())
            m_segmentedControl = app->tracksView_ViewType_SegmentedControl();
    // Run again now that m_loaded is set, so the control is sized, selected and connected.
    setTracksView_ViewType_SegmentedControl(m_segmentedControl);
}

// Loads first if needed. Positions 0 to n-1 are then passed through ::shuffle; with 4 tracks, {0,
// 1, 2, 3} becomes some order of those four.
void LCTracksViewController::reload()
{
    load();
    const ITLibMediaItemList items = m_library ? m_library->tracks() : ITLibMediaItemList();
    std::vector<std::uint32_t> order(std::size_t(items.size()));
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    ::shuffle(order);
    // The track map is rebuilt along with the list, so album lookups by identifier match the new
    // items.
    m_trackMap = m_library ? m_library->ourTracksForPersistentIDs() : LCTrackMap();
    m_model->setItems(items, std::move(order));
    // A new order: nothing is selected, so no cover is shown.
    m_albumArt->hide();
    m_blackBg->hide();
    albumArt_size();
    // Shown: the album queue runs, with this view's covers first.
    wantAlbumArtwork(true);
    scheduleOnScreenReport();
}

// Rebuilds from the library while keeping the order on screen, matched by persistent identifier.
// Items still present keep their relative order, new ones follow in library order, and items that
// are gone are dropped.
void LCTracksViewController::reloadKeepingPlace()
{
    // With nothing on screen to keep, a full reload is done, which shuffles.
    if (!m_loaded || m_model->rowCount() == 0 || !m_library) {
        reload();
        return;
    }
    QTableView *table = currentTable();
    // The first row visible at the top of the table, or -1 when none is.
    const int firstRow = table ? table->rowAt(0) : -1;
    const auto firstItem = firstRow >= 0 ? m_model->sharedItemAt(firstRow) : nullptr;
    const QModelIndex current = table && table->selectionModel()
        ? table->selectionModel()->currentIndex()
        : QModelIndex();
    // The current index counts only when its row is actually selected.
    const auto selectedItem = table && table->selectionModel()
            && table->selectionModel()->isRowSelected(current.row(), {})
        ? m_model->sharedItemAt(current.row())
        : nullptr;

    const ITLibMediaItemList shown = m_model->itemsInOrder();
    const ITLibMediaItemList items = m_library->tracks();
    // Maps each identifier to its new position; where two items share an identifier, the later one
    // wins.
    QHash<std::uint64_t, std::uint32_t> indexOf;
    indexOf.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i))
            indexOf.insert(items.at(i)->persistentID(), std::uint32_t(i));
    std::vector<std::uint32_t> order;
    order.reserve(std::size_t(items.size()));
    std::vector<bool> placed(std::size_t(items.size()), false);
    // The new row of each identifier, for the first visible and the selected item.
    QHash<std::uint64_t, int> rowOf;
    // Example: shown [C, A, B] and library [A, B, D] give indexOf {A:0, B:1, D:2}. C is skipped,
    // the loop yields order [0, 1] with rowOf {A:0, B:1}, and D is appended, giving [0, 1, 2]. The
    // placed flags keep an identifier shown twice to one row.
    for (const auto &item : shown) {
        const auto it = item ? indexOf.constFind(item->persistentID()) : indexOf.constEnd();
        if (it == indexOf.constEnd() || placed[*it])
            continue;
        placed[*it] = true;
        rowOf.insert(item->persistentID(), int(order.size()));
        order.push_back(*it);
    }
    for (std::uint32_t i = 0; i < std::uint32_t(items.size()); ++i)
        if (!placed[i])
            order.push_back(i);

    m_trackMap = m_library->ourTracksForPersistentIDs();
    // The model reset clears the selection, so it is restored by identifier below.
    m_model->setItems(items, std::move(order));
    if (!table)
        return;
    // Selecting the row fires selectionChanged, which shows the cover again.
    if (selectedItem) {
        const int row = rowOf.value(selectedItem->persistentID(), -1);
        if (row >= 0)
            table->selectRow(row);
    } else {
        m_albumArt->hide();
        m_blackBg->hide();
    }
    if (firstItem) {
        const int row = rowOf.value(firstItem->persistentID(), -1);
        if (row >= 0)
            table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
    }
    scheduleOnScreenReport();
}

ITLibMediaItemList LCTracksViewController::tracks() const
{
    return m_model->itemsInOrder();
}

std::shared_ptr<const ITLibMediaItem> LCTracksViewController::trackAtRow(int row) const
{
    return m_model->sharedItemAt(row);
}

int LCTracksViewController::numberOfRows() const
{
    return m_model->rowCount();
}

std::size_t LCTracksViewController::listBytes() const
{
    return m_model->orderBytes();
}

void LCTracksViewController::wantAlbumArtwork(bool wanted)
{
    if (!m_library)
        return;
    m_library->setLoadAlbumsMode_(wanted);
    m_library->set_LoadAlbumsMode_albumImages();
}

QTableView *LCTracksViewController::currentTable() const
{
    // View type 0 is the plain list; any other value answers the large rows.
    return m_tracksViewType == 0 ? static_cast<QTableView *>(m_tracksTableView) : m_xpodTableView;
}

std::shared_ptr<LCiTunesTrack>
LCTracksViewController::track_fromITTrack(const std::shared_ptr<const ITLibMediaItem> &item)
{
    // A new wrapper on each call, so two calls for the same item give distinct track objects.
    return item ? std::make_shared<LCiTunesTrack>(item) : nullptr;
}

std::shared_ptr<LCiTunesTrack> LCTracksViewController::selectedTrack() const
{
    const QTableView *table = currentTable();
    // Selection is single, so the first selected row is the only one.
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return track_fromITTrack(m_model->sharedItemAt(rows.first().row()));
}

std::shared_ptr<LCiTunesAlbum>
LCTracksViewController::coverAlbumForItem(const std::shared_ptr<const ITLibMediaItem> &item)
{
    if (!item)
        return nullptr;
    // Prefers the library's album found through the track map.
    if (const auto track = m_trackMap.value(item->persistentID()))
        if (auto album = track->album())
            return album;
    // Otherwise uses an album made here once per platform album, reused by every item that shares
    // it and recorded in m_ownAlbumSet.
    auto &own = m_ownAlbums[item->album().get()];
    if (!own) {
        own = std::make_shared<LCiTunesAlbum>();
        own->setItAlbum(item->album());
        own->setTitle(item->albumTitle());
        own->setTracks({ track_fromITTrack(item) });
        m_ownAlbumSet.insert(own.get());
    }
    return own;
}

std::shared_ptr<LCiTunesAlbum>
LCTracksViewController::playAlbumForTrack(const std::shared_ptr<LCiTunesTrack> &track) const
{
    // The album the track plays in is chosen in order: the track map's album, then a library album
    // for the same platform album that contains this track, then a new album holding only the
    // track.
    if (!track)
        return nullptr;
    const auto &item = track->itTrack();
    // The library's own album of this very item: its identifier names it exactly, where a
    // title alone would take the first album of that name, possibly another artist's.
    if (const auto own = m_trackMap.value(item->persistentID()))
        if (auto album = own->album())
            return album;
    if (m_library)
        if (auto album = m_library->find_album_withITLibAlbum(*item->album());
            album && containsObject(album->tracks(), *track))
            return album;
    // In no album of the library (its artist has too few items): it plays on its own.
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setItAlbum(item->album());
    album->setTitle(item->albumTitle());
    album->setTracks({ track });
    return album;
}

bool LCTracksViewController::knownArtless(const LCiTunesAlbum &album) const
{
    // An album is treated as artless only at the image version recorded when it failed, so a
    // changed version allows another request.
    const auto it = m_artless.find(&album);
    return it != m_artless.end() && it->second == album.imageVersion();
}

// Reached by double-click and by Return on the visible table; a click with nothing selected does
// nothing.
void LCTracksViewController::doubleClick_playTrack()
{
    const auto track = selectedTrack();
    if (!track)
        return;
    const auto &item = track->itTrack();
    const auto album = playAlbumForTrack(track);
    // An album made for this one track shows the cover loaded for its platform album.
    if (!m_trackMap.contains(item->persistentID()) && album->tracks().size() == 1
        && album->tracks().first() == track)
        if (const auto cover = coverAlbumForItem(item))
            album->setDataImage(cover->dataImage());
    track->setAlbum(album);
    m_selectedClickedNowPlayTrack = track;
    // The track holds its album weakly; the now-playing state holds it once the track plays.
    m_playAlbum = album;
    askForCover(coverAlbumForItem(item));
    // A player set on the controller takes precedence over the application delegate.
    if (m_playTrack)
        m_playTrack(track);
    else if (auto *app = LCAppDelegate::sharedAppDelegate())
        app->playTrack(track);
}

void LCTracksViewController::_setUpdateArtwork_forTrack(const std::shared_ptr<LCiTunesTrack> &track)
{
    if (!track)
        return;
    // The track is given the cover album, which may differ from the album it plays in.
    const auto album = coverAlbumForItem(track->itTrack());
    track->setAlbum(album);
    askForCover(album);
}

void LCTracksViewController::askForCover(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!album || album->hasArt())
        return;
    // The library's albums load through the album queue, what this view shows first; albums
    // of this view's own have no place there and load on their own.
    if (m_ownAlbumSet.count(album.get()))
        requestCover(album);
    else
        scheduleOnScreenReport();
}

void LCTracksViewController::tableViewSelectionDidChange(QTableView *table)
{
    // The hidden list's selection is not what the user sees.
    if (table != currentTable())
        return;
    const auto track = selectedTrack();
    // With no selection, the cover and its backing are hidden.
    if (!track) {
        m_albumArt->hide();
        m_blackBg->hide();
        return;
    }
    _setUpdateArtwork_forTrack(track);
    showCoverSquare(track->album());
}

void LCTracksViewController::showCoverSquare(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!album)
        return;
    m_albumArt->setAlbum(album);
    m_albumArt->show();
    // Example: a label 60 × 20 on a 100 × 100 cover gets width 54 and lands at (46, 91), since 100
    // + 11 - 20 = 91.
    if (PFLabel *label = m_albumArt->albumYearLabel()) {
        // The year stays off the small square: it would cover most of it.
        const QRect r = label->geometry();
        const int width = std::max(0, r.width() - 6);
        const int coverWidth = m_albumArt->width();
        label->setGeometry(coverWidth - width, m_albumArt->height() + 11 - r.height(), width,
                           r.height());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->hide();
    }
    updateCoverSquareBacking();
    // The backing is raised before the cover so that the cover ends up on top, both above the
    // tables.
    m_blackBg->raise();
    m_albumArt->raise();
}

void LCTracksViewController::updateCoverSquareBacking()
{
    const auto album = m_albumArt->album();
    // The backing shows only behind a visible cover whose album has art.
    m_blackBg->setVisible(m_albumArt->isVisibleTo(m_view) && album && album->hasArt());
}

void LCTracksViewController::requestCover(const std::shared_ptr<LCiTunesAlbum> &album)
{
    // No request is made without a library, for an album with art, while one is already running,
    // or for an album known to be artless at its current version.
    if (!m_library || !album || album->hasArt() || m_coverRequests.count(album.get())
        || knownArtless(*album))
        return;
    m_coverRequests.insert(album.get());
    // The shared pointers keep the library and album alive through the background load. The
    // QPointer lets the main-thread part skip its work if the controller has been destroyed by
    // then.
    platform::runInBackground(
        [library = m_library, album, self = QPointer<LCTracksViewController>(this)] {
            library->loadArtForAlbum(album);
            platform::runOnMainThread([self, album] {
                if (!self)
                    return;
                self->m_coverRequests.erase(album.get());
                if (!album->hasArt())
                    self->m_artless[album.get()] = album->imageVersion();
                else
                    self->newImage(album);
            });
        });
}

void LCTracksViewController::newImage(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!album)
        return;
    // The cover is redrawn only when it is showing this album.
    if (m_albumArt && m_albumArt->isVisibleTo(m_view) && m_albumArt->album() == album)
        showCoverSquare(album);
    if (m_xpodTableView->isVisibleTo(m_view))
        m_xpodTableView->viewport()->update();
}

void LCTracksViewController::scheduleOnScreenReport()
{
    platform::performAfterDelay(this, kOnScreenKey, 0, [this] { reportOnScreen(); });
}

void LCTracksViewController::reportOnScreen()
{
    // A hidden view reports nothing.
    if (!m_library || !m_view->isVisible())
        return;
    LCiTunesAlbumList onScreen;
    // Albums without art are gathered: this controller's own are requested directly, and the
    // library's are collected once each for posting.
    const auto add = [&](const std::shared_ptr<LCiTunesAlbum> &album) {
        if (!album || album->hasArt())
            return;
        if (m_ownAlbumSet.count(album.get()))
            requestCover(album);
        else if (!onScreen.contains(album))
            onScreen.append(album);
    };
    if (m_albumArt && m_albumArt->isVisibleTo(m_view))
        add(m_albumArt->album());
    // Only the large rows contribute rows; the plain list contributes only the cover square.
    if (m_tracksViewType == 1 && m_model->rowCount() > 0) {
        QTableView *table = m_xpodTableView;
        const int height = table->viewport()->height();
        const int first = std::max(0, table->rowAt(0));
        int last = table->rowAt(height - 1);
        // rowAt answers -1 when the rows end above the viewport's bottom; the last row is then
        // used.
        if (last < 0)
            last = m_model->rowCount() - 1;
        // The screen, then the screen below it: where the list goes next.
        const int ahead = std::min(m_model->rowCount() - 1, last + (last - first + 1));
        for (int row = first; row <= ahead; ++row)
            add(coverAlbumForItem(m_model->sharedItemAt(row)));
    }
    // The list is posted only when it differs from the last one posted.
    if (onScreen == m_lastOnScreen)
        return;
    m_lastOnScreen = onScreen;
    LCPostAlbumsOnScreen(onScreen);
}

void LCTracksViewController::change_tracksView__tracksViewType()
{
    if (!m_segmentedControl)
        return;
    m_tracksViewType = m_segmentedControl->selectedSegment();
    platform::UserDefaults::standardUserDefaults().setInteger(m_tracksViewType,
                                                              QUIVENPREF_TRACKSVIEW__VIEWTYPE_K);
    _update_tracksView_tvType();
}

void LCTracksViewController::_update_tracksView_tvType()
{
    // Any value other than 0 or 1 changes nothing and schedules no report.
    if (m_tracksViewType == 1) {
        m_sv->hide();
        m_xpodTableView->show();
    } else if (m_tracksViewType == 0) {
        m_sv->show();
        m_xpodTableView->hide();
    } else {
        return;
    }
    if (m_albumArt) {
        m_blackBg->raise();
        m_albumArt->raise();
    }
    scheduleOnScreenReport();
}

void LCTracksViewController::scrollPagingEnabledChanged()
{
    m_scrollPagingEnabled
        = platform::UserDefaults::standardUserDefaults().boolForKey(LCScrollPagingEnabled);
}

bool LCTracksViewController::pagingAnimationRunning() const
{
    // Used to ignore gesture steps and ends while a snap is animating.
    return m_pagingAnimation->state() == QAbstractAnimation::Running;
}

void LCTracksViewController::gestureMoved()
{
    if (!m_scrollPagingEnabled || pagingAnimationRunning())
        return;
    // Each wheel step restarts the 160 ms wait, so the timer fires only after the steps stop.
    m_gestureEnd->start(kGestureEndMs);
}

void LCTracksViewController::scrollViewDidEndLiveScroll()
{
    if (m_scrollPagingEnabled)
        scrollPage();
}

void LCTracksViewController::scrollPage()
{
    if (pagingAnimationRunning())
        return;
    QScrollBar *bar = m_tracksTableView->verticalScrollBar();
    const double y = bar->value();
    const double H = m_tracksTableView->viewport()->height();
    // The snap target from pageSnapTarget is capped at the scroll bar's maximum, and it is
    // remembered as the last target even when no move follows.
    const double target = std::min(quiven::tracks::pageSnapTarget(y, H, m_pagingLastScrollY),
                                   double(bar->maximum()));
    m_pagingLastScrollY = target;
    // Already in place: there is no animation, and scrolling stays enabled.
    if (target == y)
        return;
    // Wheel scrolling is held off until the animation's finished signal turns it back on.
    m_sv->setScrollEnabled(false);
    m_pagingAnimation->setStartValue(y);
    m_pagingAnimation->setEndValue(target);
    m_pagingAnimation->start();
}

bool LCTracksViewController::legacyScroller() const
{
    const QScrollBar *bar = m_tracksTableView->verticalScrollBar();
    // True only when a scroll bar is shown and the style does not make it transient, that is, when
    // it takes room beside the rows.
    if (m_tracksTableView->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return false;
    return !m_tracksTableView->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar);
}

void LCTracksViewController::window_didResize()
{
    const QRect bounds = m_view->rect();
    m_sv->setGeometry(bounds);
    // The scroll view gives the table its whole size; set here too, so that a view not shown
    // yet already has its table's width for the columns.
    m_tracksTableView->resize(bounds.size());
    m_xpodTableView->setGeometry(bounds);
    // Keeps the cover square placed for the new width and scroll bar.
    albumArt_size();
    scheduleOnScreenReport();
}

void LCTracksViewController::albumArt_size()
{
    if (!m_albumArt)
        return;
    const QRectF frame = quiven::tracks::coverSquareFrame(m_view->width(), legacyScroller());
    // The frame is flipped into Qt's top-down coordinates using the view's height; the backing
    // square gets the same frame.
    const QRect qtFrame = platform::flipRectY(frame, m_view->height()).toAlignedRect();
    m_albumArt->setGeometry(qtFrame);
    m_blackBg->setGeometry(qtFrame);
}

void LCTracksViewController::distributeColumnWidth(int oldWidth, int newWidth)
{
    // Uniform column resizing: a change of the table's width is shared equally by the columns.
    if (oldWidth < 0 || oldWidth == newWidth)
        return;
    const int delta = newWidth - oldWidth;
    const int n = LCTracksListModel::kColumnCount;
    for (int column = 0; column < n; ++column) {
        // Example: a delta of +7 over 3 columns gives 7 / 3 = 2 each plus 1 to column 0, so the
        // shares are 3, 2 and 2. A delta of -7 gives -3, -2 and -2. The 20-pixel minimum can leave
        // part of a shrink unabsorbed.
        const int share = delta / n + (column < std::abs(delta) % n ? (delta < 0 ? -1 : 1) : 0);
        m_tracksTableView->setColumnWidth(
            column, std::max(20, m_tracksTableView->columnWidth(column) + share));
    }
}

bool LCTracksViewController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_view) {
            window_didResize();
        } else if (watched == m_tracksTableView && m_loaded) {
            const int width = m_tracksTableView->width();
            distributeColumnWidth(m_lastTableWidth, width);
            m_lastTableWidth = width;
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_tracksTableView || watched == m_xpodTableView) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return plays only from the visible table and is consumed.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == currentTable()) {
                doubleClick_playTrack();
                return true;
            }
            // Space plays or pauses here as everywhere else in the window (or goes on a
            // search being typed): the table would take it as a selection key and do nothing.
            if (key == Qt::Key_Space
                && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
                for (QWidget *w = static_cast<QWidget *>(watched)->parentWidget(); w;
                     w = w->parentWidget())
                    if (auto *browsing = qobject_cast<LCView *>(w)) {
                        // Accepted, or Qt offers it to every parent up to the browsing view.
                        const bool taken = browsing->keyDown(static_cast<QKeyEvent *>(event));
                        event->setAccepted(taken);
                        return taken;
                    }
            }
        }
        break;
    case QEvent::Wheel:
        if (watched == m_tracksTableView->viewport()) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // The end of a touchpad gesture fires the gesture-end timer at once. Every other step,
            // including a wheel's, restarts the 160 ms wait.
            if (wheel->phase() == Qt::ScrollEnd && m_scrollPagingEnabled
                && !pagingAnimationRunning()) {
                m_gestureEnd->start(0);
            } else {
                gestureMoved();
            }
        }
        break;
    default:
        break;
    }
    // Events are never stopped here except the keys handled above.
    return QObject::eventFilter(watched, event);
}
