#include "LCRecordAlbumViewController.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include <QTimer>

#include "LCRecordLPSleeveView.h"
#include "LCTrackListItemView.h"
#include "RecordPaneGeometry.h"
#include "app/LCAppDelegate.h"
#include "art/LCAlbumArtView.h"
#include "controls/LCPictureTextButton.h"
#include "views/LCScrollView.h"
#include "views/LCView.h"
#include "views/ListNumberWidth.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/LCiTunesArtist.h>
#include <cadra/LCiTunesPlaylist.h>
#include <dorren/QVTrackTextLayer.h>
#include <hollin/HVColorExtensions.h>
#include <platform/Geometry.h>
#include <platform/UserDefaults.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>

namespace {

const QString kTrackListItem = QStringLiteral("trackListItem");
const QString kRowView = QStringLiteral("tlrv");
int s_soundStarts = 0;

QRect qtRect(const QRectF &yUp, double parentHeight)
{
    return platform::flipRectY(yUp, parentHeight).toRect();
}

} // namespace

LCRecordAlbumViewController::LCRecordAlbumViewController(QObject *parent)
    : LCSelectedWindowViewController(parent)
{
}

void LCRecordAlbumViewController::registerWithAppDelegate(LCAppDelegate *app)
{
    app->setRecordPaneFactory([](const std::shared_ptr<LCiTunesAlbum> &album) {
        auto *pane = new LCRecordAlbumViewController();
        pane->setRecordAlbum(album);
        return pane;
    });
    openRecordForDiagnostics(app);
}

void LCRecordAlbumViewController::openRecordForDiagnostics(LCAppDelegate *app)
{
    // For screenshots and bug reports: QUIVEN_DIAGNOSTIC_OPEN_RECORD names an album (by its
    // title, or its artist's name for the artist's first album) to open once the library is
    // shown; QUIVEN_DIAGNOSTIC_PLAY_TRACK=n then clicks its track n, and
    // QUIVEN_DIAGNOSTIC_LYRICS_MODE=1 presses its Lyrics button (when lyrics are switched on);
    // QUIVEN_DIAGNOSTIC_BACK_TO_GRID=1 closes the record again and centres the album in the
    // records grid (in Albums mode), where it is marked as playing.
    const QString wanted = qEnvironmentVariable("QUIVEN_DIAGNOSTIC_OPEN_RECORD");
    if (wanted.isEmpty())
        return;
    const int trackNumber = qEnvironmentVariableIntValue("QUIVEN_DIAGNOSTIC_PLAY_TRACK");
    const bool lyricsMode = qEnvironmentVariableIntValue("QUIVEN_DIAGNOSTIC_LYRICS_MODE") == 1;
    const bool backToGrid = qEnvironmentVariableIntValue("QUIVEN_DIAGNOSTIC_BACK_TO_GRID") == 1;
    QObject::connect(
        app, &LCAppDelegate::libraryShown, app, [app, wanted, trackNumber, lyricsMode, backToGrid] {
            const std::shared_ptr<LCiTunesPlaylist> library = app->musicLibrary();
            if (!library)
                return;
            std::shared_ptr<LCiTunesAlbum> found;
            for (const auto artistList = library->artists(); const auto &artist : artistList) {
                for (const auto albumList = artist->albums(); const auto &album : albumList) {
                    if (!found && (album->title() == wanted || artist->name() == wanted))
                        found = album;
                }
            }
            if (!found) {
                qWarning("diagnostics: no album or artist named \"%s\"", qUtf8Printable(wanted));
                return;
            }
            app->selectRecordAlbum(found, nullptr);
            auto *pane
                = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
            if (pane && pane->recordTrackList() && trackNumber > 0)
                pane->recordTrackList()->clickRow(trackNumber - 1);
            if (pane && lyricsMode && pane->lyricsMode_Button())
                pane->lyricsMode_Button()->click();
            if (backToGrid) {
                app->closeSelected();
                if (LCRecordsViewController *records = app->recordsViewController()) {
                    LCRecordsImageBrowserView *grid = records->recordsImageBrowserView();
                    const int index = grid ? grid->indexOfItem(found.get()) : -1;
                    // After the grid's own scroll on entering Albums mode.
                    QTimer::singleShot(300, grid, [grid, index] {
                        if (index >= 0)
                            grid->scrollToItemAtIndex(index);
                    });
                }
            }
        });
}

std::shared_ptr<LCiTunesTrack> LCRecordAlbumViewController::nowPlayingTrack() const
{
    if (m_playback.nowPlayingTrack)
        return m_playback.nowPlayingTrack();
    const LCAppDelegate *app = appDelegate();
    return app ? app->nowPlayingTrack() : nullptr;
}

std::shared_ptr<LCiTunesAlbum> LCRecordAlbumViewController::nowPlayingAlbum() const
{
    if (m_playback.nowPlayingAlbum)
        return m_playback.nowPlayingAlbum();
    const LCAppDelegate *app = appDelegate();
    return app ? app->nowPlayingAlbum() : nullptr;
}

LCRecordAlbumViewController::~LCRecordAlbumViewController()
{
    // The rows point back at this controller as their data source.
    if (m_recordTrackList)
        m_recordTrackList->setDataSource(nullptr);
    // The lyrics button lives in the toolbar, not in this pane.
    delete m_lyricsModeButton;
}

QString LCRecordAlbumViewController::playTrackSoundResource()
{
    return QStringLiteral("qrc:/sounds/playTrack.wav");
}

QSoundEffect *LCRecordAlbumViewController::playTrackSound()
{
    // One sound for every record, made on first use and owned by the application so that it
    // goes before the audio backend does.
    static QPointer<QSoundEffect> sound;
    if (!sound) {
        sound = new QSoundEffect(QCoreApplication::instance());
        sound->setSource(QUrl(playTrackSoundResource()));
        sound->setVolume(0.38f);
    }
    return sound;
}

int LCRecordAlbumViewController::playTrackSoundStarts()
{
    return s_soundStarts;
}

void LCRecordAlbumViewController::playClickSound()
{
    QSoundEffect *sound = playTrackSound();
    // Quick clicks each get their click: the sound starts over rather than being ignored
    // while the last one still plays. Without an audio device this does nothing audible.
    if (sound->isPlaying())
        sound->stop();
    sound->play();
    ++s_soundStarts;
}

bool LCRecordAlbumViewController::usesLegacyScrollers() const
{
    QWidget *probe
        = m_scrollView ? static_cast<QWidget *>(m_scrollView->verticalScrollBar()) : contentView();
    const QStyle *style = probe ? probe->style() : nullptr;
    return !style || !style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, probe);
}

void LCRecordAlbumViewController::load()
{
    LCSelectedWindowViewController::load();
    if (!contentView())
        return;
    if (m_recordView) {
        _updateForNowPlayingTrackAndScrollTrackList(false);
        // The record never puts an image into the cover's spare image slot, so the cover is
        // always loaded again.
        loadImage();
        return;
    }
    buildRecordView();
}

void LCRecordAlbumViewController::buildRecordView()
{
    QWidget *content = contentView();
    const double W = content->width();
    const double H = content->height();

    m_recordView = new QWidget(content);
    m_recordView->setGeometry(0, 0, static_cast<int>(W), static_cast<int>(H));

    // The scroll view's kind decides the list's width, so it is made before the geometry.
    m_scrollView = new LCScrollView();
    const RecordPaneGeometry g = recordPaneGeometry(W, H, usesLegacyScrollers());

    auto *cover = new LCAlbumArtView(m_recordView);
    cover->setGeometry(qtRect(g.cover, H));
    // Clicking the cover closes the record and goes back to where it was opened from.
    cover->setAction([self = QPointer<LCRecordAlbumViewController>(this)](LCAlbumArtView *) {
        if (self)
            self->backTo_closeRecord__thisRecord();
    });
    m_recordImageView = cover;

    m_recordLPSleeve = new LCRecordLPSleeveView(m_recordView);
    m_recordLPSleeve->setGeometry(qtRect(g.sleeve, H));
    m_recordLPSleeve->setRecordAlbum(m_recordAlbum);
    m_recordLPSleeve->setAlbumArtView(m_recordImageView);
    m_recordLPSleeve->load();
    {
        const std::shared_ptr<PFDataImage> data
            = m_recordAlbum ? m_recordAlbum->dataImage() : nullptr;
        m_sleeveHasAlbumColor = data && (data->averagePixel() != 0 || !data->image().isNull());
    }

    m_trackListTextColor = whiteOrBlackOnBackgroundColor(m_recordLPSleeve->albumCoverColor());
    const qsizetype trackCount = m_recordAlbum ? m_recordAlbum->tracks().size() : 0;
    const std::optional<QFont> font = tracklistFont()->fontObj();
    m_listNumbersWidth
        = font ? maxWidthForListWithMaxOf(*font, static_cast<unsigned long>(trackCount)) : 0;

    m_scrollView->setParent(m_recordLPSleeve);
    m_scrollView->setGeometry(qtRect(g.scrollView, g.sleeve.height()));
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_scrollView->setWidgetResizable(false);
    // Clear all through: the sleeve's colour is the list's background.
    m_scrollView->setAutoFillBackground(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scrollView->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    if (usesLegacyScrollers()) {
        // The room the list gives up, and a light knob that shows on any sleeve colour.
        m_scrollView->verticalScrollBar()->setFixedWidth(static_cast<int>(kLegacyScrollerWidth));
        m_scrollView->verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 15px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 140);"
            " border-radius: 3px; margin: 2px 4px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
            " background: transparent; }"));
    }

    m_recordTrackList = new LCTrackTableView();
    m_recordTrackList->setGeometry(0, 0, static_cast<int>(g.trackList.width()),
                                   static_cast<int>(g.trackList.height()));
    m_recordTrackList->setDataSource(this);
    m_scrollView->setWidget(m_recordTrackList);
    m_recordTrackList->deselectAll();
    m_recordTrackList->reloadData();

    m_recordView->show();
    loadImage();
    requestFullSizeImage();
    if (lyricsFeatureOn())
        addLyricsButton();
    _updateForNowPlayingTrackAndScrollTrackList(false);
}

LCAlbumArtView *LCRecordAlbumViewController::recordImageView() const
{
    return qobject_cast<LCAlbumArtView *>(m_recordImageView.data());
}

void LCRecordAlbumViewController::requestFullSizeImage()
{
    const std::shared_ptr<LCiTunesPlaylist> library = LCiTunesPlaylist::sharediTunes();
    if (!library || !m_recordAlbum || !m_recordAlbum->itAlbum())
        return;
    // The grid's decode is sized for the grid; the large cover is read and decoded again at
    // full size off the main thread, and shown when it arrives.
    library->loadFullSizeImageForAlbum(
        m_recordAlbum, [self = QPointer<LCRecordAlbumViewController>(this)](const QImage &image) {
            if (self)
                self->fullSizeImageDidLoad(image);
        });
}

void LCRecordAlbumViewController::fullSizeImageDidLoad(const QImage &image)
{
    if (image.isNull())
        return;
    m_fullSizeImage = image;
    if (LCAlbumArtView *cover = recordImageView())
        cover->showFullSizeArtwork(image);
    if (m_sleeveHasAlbumColor || !m_recordLPSleeve || !m_recordTrackList)
        return;
    // Outside the Albums mode covers are decoded only for what is shown, so a record opened
    // from an artist's pane may come without its cover's colour: without this its sleeve
    // would stay in the window's colour beside the artwork.
    m_sleeveHasAlbumColor = true;
    m_recordLPSleeve->takeColorOfLateArtwork(image);
    m_trackListTextColor = whiteOrBlackOnBackgroundColor(m_recordLPSleeve->albumCoverColor());
    applyLyricsColors();
    // Rows take their colours once, when they are made.
    m_recordTrackList->discardViews();
    m_recordTrackList->reloadData();
    _updateForNowPlayingTrackAndScrollTrackList(false);
}

void LCRecordAlbumViewController::loadImage()
{
    if (!m_recordLPSleeve)
        return;
    m_recordLPSleeve->setAlbumArtView(m_recordImageView);
    m_recordLPSleeve->loadImage();
    LCAlbumArtView *cover = recordImageView();
    if (!cover)
        return;
    // The large year badge.
    cover->setYearScale(1.618f);
    cover->setAlbum(m_recordAlbum);
    cover->showFullSizeArtwork(m_fullSizeImage);
}

void LCRecordAlbumViewController::_updateForNowPlayingTrackAndScrollTrackList(bool reload)
{
    const std::shared_ptr<LCiTunesTrack> playing = nowPlayingTrack();
    const std::shared_ptr<LCiTunesAlbum> playingAlbum = nowPlayingAlbum();
    if (!playing || !playingAlbum || !m_recordTrackList)
        return;
    if (reload)
        m_recordTrackList->reloadData();
    const qsizetype row = m_recordAlbum ? indexOfObject(m_recordAlbum->tracks(), *playing) : -1;
    if (row >= 0)
        m_recordTrackList->scrollRowToVisible(static_cast<int>(row));
    // The words are the playing track's, whichever album this record shows.
    if (lyricsFeatureOn())
        fetchLyrics_forCurrentTrack();
}

std::shared_ptr<LCiTunesTrack> LCRecordAlbumViewController::trackAtRow(int row) const
{
    if (!m_recordAlbum || row < 0)
        return nullptr;
    const LCiTunesTrackList tracks = m_recordAlbum->tracks();
    return row < tracks.size() ? tracks.at(row) : nullptr;
}

int LCRecordAlbumViewController::numberOfRowsInTableView(LCTrackTableView *table)
{
    Q_UNUSED(table)
    return m_recordAlbum ? static_cast<int>(m_recordAlbum->tracks().size()) : 0;
}

LCTrackListItemView *LCRecordAlbumViewController::trackListCellView()
{
    if (!m_recordTrackList)
        return nullptr;
    if (auto *reused = qobject_cast<LCTrackListItemView *>(
            m_recordTrackList->makeViewWithIdentifier(kTrackListItem)))
        return reused;
    auto *cell = new LCTrackListItemView(
        QRect(0, 0, m_recordTrackList->width(), static_cast<int>(m_recordTrackList->rowHeight())),
        m_recordTrackList);
    LCTrackTableView::setViewIdentifier(cell, kTrackListItem);
    return cell;
}

QWidget *LCRecordAlbumViewController::tableView_viewForRow(LCTrackTableView *table, int row)
{
    Q_UNUSED(table)
    const std::shared_ptr<LCiTunesTrack> track = trackAtRow(row);
    if (!track)
        return nullptr;
    LCTrackListItemView *cell = trackListCellView();
    if (!cell)
        return nullptr;
    const std::shared_ptr<LCiTunesTrack> playing = nowPlayingTrack();
    cell->setTrackNumber(static_cast<quint64>(row) + 1);
    cell->setTrack(track->itTrack());
    cell->setNowPlaying(playing && *playing == *track);
    cell->setTextColor(m_trackListTextColor);
    cell->setBgColor(m_recordLPSleeve ? m_recordLPSleeve->albumCoverColor() : QColor());
    cell->resize(m_recordTrackList->width(), cell->height());
    cell->setNumberWidth(m_listNumbersWidth);
    cell->update();
    return cell;
}

HVCustomColorRowView *LCRecordAlbumViewController::tableView_rowViewForRow(LCTrackTableView *table,
                                                                           int row)
{
    Q_UNUSED(row)
    HVCustomColorRowView *rowView = table->makeRowViewWithIdentifier(kRowView);
    if (!rowView)
        rowView = table->adoptRowView(std::make_unique<HVCustomColorRowView>(), kRowView);
    // A selected row keeps the sleeve's colour: only the playing row is lit.
    rowView->setCustomSelectionColor(m_recordLPSleeve ? m_recordLPSleeve->albumCoverColor()
                                                      : QColor());
    return rowView;
}

double LCRecordAlbumViewController::tableView_heightOfRow(LCTrackTableView *table, int row)
{
    // While the table loads, the row's cell has just been rendered: its height is read from
    // it rather than rendering the row a second time.
    auto *cell = qobject_cast<LCTrackListItemView *>(table->viewAtRow(row));
    if (!cell) {
        cell = qobject_cast<LCTrackListItemView *>(tableView_viewForRow(table, row));
        if (!cell)
            return table->rowHeight();
        const double height = cell->trackText() ? cell->trackText()->rowHeight() : 0;
        // Back into the pool for the table's next use.
        cell->hide();
        table->enqueueReusableView(cell);
        return height;
    }
    return cell->trackText() ? cell->trackText()->rowHeight() : table->rowHeight();
}

void LCRecordAlbumViewController::tableViewSelectionDidChange(LCTrackTableView *table)
{
    if (table != m_recordTrackList)
        return;
    LCAppDelegate *app = appDelegate();
    const bool selecting
        = m_playback.selectingTrack ? m_playback.selectingTrack() : app && app->selectingTrack();
    if (selecting)
        return;
    const std::shared_ptr<LCiTunesTrack> track = trackAtRow(table->selectedRow());
    if (!track)
        return;
    playClickSound();
    if (track->itTrack()) {
        if (m_playback.playTrack)
            m_playback.playTrack(track);
        else if (app)
            app->playTrack(track);
    }
    if (keyView())
        keyView()->setFocus();
}

void LCRecordAlbumViewController::backTo_closeRecord__thisRecord()
{
    LCAppDelegate *app = appDelegate();
    if (app && app->artistAlbumsViewController())
        app->artistAlbumsViewController()->show();
    close();
    if (!app)
        return;
    if (app->recordAlbumViewController() == this)
        app->setRecordAlbumViewController(nullptr);
    // The application controller lets the pane go once neither field holds it.
    if (app->nowPlaying_dialog() == this)
        app->setNowPlaying_dialog(nullptr);
}

void LCRecordAlbumViewController::close()
{
    LCSelectedWindowViewController::close();
    // The button belongs to the toolbar's pane bar, which outlives this record.
    // Nothing of the button's own is on the stack here: its click only toggles the mode.
    delete m_lyricsModeButton;
    if (m_positionTimer)
        m_positionTimer->stop();
}
