#include "LCAppDelegate.h"

#include "AppInfo.h"
#include "ApplicationResources.h"
#include "LCMainWindow.h"
#include "StartupTimeline.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "collections/QVAddItem_toCollection_MenuButton.h"
#include "collections/QVCollections_ViewController.h"
#include "controls/BrightnessEffect.h"
#include "controls/ControlDrawing.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCBackButton.h"
#include "controls/LCButton.h"
#include "controls/LCMonochromeSlider.h"
#include "controls/LCSpinningProgressIndicator.h"
#include "controls/LCToolbarButton.h"
#include "nowplaying/AlbumRounds.h"
#include "nowplaying/NowPlayingPosition.h"
#include "panes/LCSelectedWindowViewController.h"
#include "panes/TBSheetWindow.h"
#include "preferences/LCPreferencesController.h"
#include "record/LCRecordAlbumViewController.h"
#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "records/LCTypeToSelectFauxSearchInterfaceView.h"
#include "records/LibraryCarryOver.h"
#include "theme/TBThemeFile.h"
#include "views/LCView.h"
#include "window/LCToolbarView.h"
#include "window/QVPositionLine.h"
#include "window/QVThemedPanel.h"
#include "window/QVToolbarViewController.h"
#include "window/QVWindowTitlebarView.h"
#include "window/ToolbarImages.h"
#include "window/ToolbarLayout.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LibraryIndex.h"
#include "cadra/MpdPlayer.h"
#include "window/QVPlayerMessageView.h"

#include <QThreadPool>
#include <QTimer>

#include <hollin/HVApplication.h>
#include <hollin/HVAutoresizing.h>
#include <hollin/PFBackgroundColorView.h>
#include <hollin/ReviewPrompt.h>
#include <platform/Geometry.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QAction>

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <cmath>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.app.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcApp, "quiven.app", QtInfoMsg)
} // namespace

using platform::Autoresize;
using platform::R;

namespace {

LCAppDelegate *g_shared = nullptr;

// The identifier under which launches are counted towards the review request.
const QString kStoreIdentifier = QStringLiteral("org.quiven.Quiven");

// Converts a frame given upwards from the bottom of parent (height parentHeight) to Qt's.
QRect qtFrame(const QRectF &upward, double parentHeight)
{
    return platform::flipRectY(upward, parentHeight).toRect();
}

QRectF upwardFrame(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return platform::flipRectY(QRectF(w->geometry()), parent ? parent->height() : 0);
}

// "Title — Artist" of a track, as the title bar and the window title show what plays.
QString nowPlayingTitle(const LCiTunesTrack &track)
{
    const QString artist = track.itTrack()->artistName();
    return artist.isEmpty() ? track.title()
                            : QStringLiteral("%1 \u2014 %2").arg(track.title(), artist);
}

// The Shuffle Albums switch: its 21-point icon and a little air.
constexpr int kShuffleAlbumsWidth = 24;

// Moves a view up (positive) or down in the upward sense.
void moveUp(QWidget *w, int points)
{
    w->move(w->x(), w->y() - points);
}

} // namespace

LCAppDelegate *LCAppDelegate::sharedAppDelegate()
{
    return g_shared;
}

LCAppDelegate::LCAppDelegate(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_terminator([] {
        // Queued, so that a termination decided before the event loop runs still ends it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    })
    , m_nowPlayingPlayer(std::make_unique<quiven::MpdNowPlayingPlayer>())
    , m_nowPlaying(std::make_unique<quiven::LCNowPlaying>(*m_nowPlayingPlayer, *this))
{
    g_shared = this;
    LCRecordAlbumViewController::registerWithAppDelegate(this);
    // Previous asks how far into the track MPD is; a reading of another song (the new one's
    // not in yet) says nothing about this one.
    m_nowPlaying->setElapsedProvider([this] {
        const auto &track = m_nowPlaying->nowPlayingTrack();
        if (!m_position || !track || m_position->uri() != track->itTrack()->uriUtf8())
            return 0.0;
        return m_position->elapsed();
    });
    m_nowPlaying->setAlbumAfterEnd(
        [this](const std::shared_ptr<LCiTunesAlbum> &ended) -> std::shared_ptr<LCiTunesAlbum> {
            if (!shuffleAlbums() || !m_musicLibrary || !ended)
                return nullptr;
            m_albumRounds->markPlayed(*ended);
            auto next = m_albumRounds->next(m_musicLibrary->albums(), ended.get());
            saveAlbumRounds();
            return next;
        });
}

LCAppDelegate::~LCAppDelegate()
{
    if (m_themeObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
    if (m_playerTerminatedObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_playerTerminatedObserver);
    if (m_playerInfoObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_playerInfoObserver);
    for (const std::uint64_t observer :
         { m_playerVolumeObserver, m_playerConnectionObserver, m_queueSavedObserver }) {
        if (observer)
            platform::NotificationCenter::defaultCenter().removeObserver(observer);
    }
    // The menubar's panels are windows of their own.
    delete m_aboutPanel.data();
    delete m_shortcutsPanel.data();
    // The panes before the window they lie in.
    // (One pane may stand in two fields; the guarded pointers clear as each one goes.)
    delete m_nowPlayingDialog.data();
    delete m_recordAlbumViewController.data();
    delete m_artistAlbumsViewController.data();
    delete m_recordsViewController;
    delete m_toolbarVC;
    delete m_mainWindow;
    if (g_shared == this) {
        g_shared = nullptr;
        LCView::setSharedKeyHandlers(nullptr, nullptr);
    }
}

LCMainWindow *LCAppDelegate::mainWindow() const
{
    return m_mainWindow;
}

LCPreferencesController *LCAppDelegate::preferencesController() const
{
    return m_preferencesController;
}

LCSpinningProgressIndicator *LCAppDelegate::progressIndicator() const
{
    return m_progressIndicator;
}

QMessageBox *LCAppDelegate::currentAlert() const
{
    return m_alert;
}

QVWindowTitlebarView *LCAppDelegate::titlebarView() const
{
    return m_mainWindow ? m_mainWindow->titlebarView() : nullptr;
}

QRect LCAppDelegate::appContentViewBounds() const
{
    return m_mainWindow ? m_mainWindow->contentView()->rect() : QRect();
}

// ---------------------------------------------------------------------------------------------
// Launch

void LCAppDelegate::awakeFromNib()
{
    if (m_awake)
        return;
    m_awake = true;
    quiven::ensureApplicationResources();

    LCPreferencesController::registerDefaults();

    // The window and the controls its toolbar is built from.
    m_mainWindow = new LCMainWindow;
    m_windowTitle = m_options.windowTitle.isEmpty() ? quiven::applicationDisplayName()
                                                    : m_options.windowTitle;
    m_mainWindow->setWindowTitle(m_windowTitle);
    m_volumeSlider = new LCMonochromeSlider;
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setRange(0, 100);
    m_volumeToolbarView = new QWidget;
    m_volumeToolbarView->setObjectName(QStringLiteral("volumeToolbarView"));
    m_volumeToolbarView->resize(110, 25);
    m_volumeSlider->setParent(m_volumeToolbarView);
    // The slider sits in the middle of its 110-point view; the record-sizing slider and the
    // type-to-select field take their widths from it.
    m_volumeSlider->setGeometry(10, 0, 90, 25);
    HVAutoresizing::install(m_volumeToolbarView);
    HVAutoresizing::setMask(m_volumeSlider, Autoresize::FlexibleWidth);
    m_recordSizingSlider = new LCMonochromeSlider;
    m_recordSizingSlider->setObjectName(QStringLiteral("recordSizingSlider"));
    m_recordSizingSlider->resize(90, 25);
    m_playbackToolbarView = new QWidget;
    m_playbackToolbarView->setObjectName(QStringLiteral("playbackToolbarView"));
    m_playbackToolbarView->resize(92, 36);
    m_prevTrackButton = new LCButton(m_playbackToolbarView);
    m_prevTrackButton->setAccessibleName(QStringLiteral("Previous"));
    m_playPauseButton = new LCButton(m_playbackToolbarView);
    m_playPauseButton->setAccessibleName(QStringLiteral("Play/Pause"));
    m_playPauseButton->resize(30, 30);
    m_nextTrackButton = new LCButton(m_playbackToolbarView);
    m_nextTrackButton->setAccessibleName(QStringLiteral("Next"));
    connect(m_playPauseButton, &QAbstractButton::clicked, this, &LCAppDelegate::playPause);
    connect(m_prevTrackButton, &QAbstractButton::clicked, this, &LCAppDelegate::prevTrack);
    connect(m_nextTrackButton, &QAbstractButton::clicked, this, &LCAppDelegate::nextTrack);
    connect(m_volumeSlider, &QAbstractSlider::valueChanged, this,
            [this](int value) { updateVolume(value); });
    // The tracks list's two forms: plain rows and large rows.
    m_tracksViewType = new HVSegmentedControl;
    m_tracksViewType->setObjectName(QStringLiteral("tracksViewType"));
    m_tracksViewType->setSegmentCount(2);
    m_tracksViewType->setLabel(QStringLiteral("List"), 0);
    m_tracksViewType->setLabel(QStringLiteral("Large"), 1);
    m_tracksViewType->setSelectedSegment(0);
    m_tracksViewType->resize(92, 24);

    // The window moves by its title bar and the toolbar's background; its content view
    // follows its size; it reports to this controller.
    QWidget *content = m_mainWindow->contentView();
    connect(m_mainWindow, &LCMainWindow::willClose, this, &LCAppDelegate::windowWillClose);

    // The player's state changes reach the now-playing rules.
    m_playerInfoObserver = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerInfoNotification, nullptr, this,
        [this](const platform::Notification &n) { iTunesPlayerChanged(n); });
    m_playerVolumeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerVolumeNotification, nullptr, this,
        [this](const platform::Notification &n) {
            // While our own volume requests are on their way, MPD reports values the slider
            // has already left behind.
            const auto *mpd = dynamic_cast<quiven::MpdNowPlayingPlayer *>(m_nowPlayingPlayer.get());
            if (mpd && mpd->volumeRequestsOut() > 0)
                return;
            setVolumeFromPlayer(n.userInfo.value(QStringLiteral("Volume")).toInt());
        });
    m_playerConnectionObserver = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerConnectionNotification, nullptr, this,
        [this](const platform::Notification &n) { playerConnectionChanged(n.userInfo); });
    m_queueSavedObserver = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerQueueSavedNotification, nullptr, this,
        [this](const platform::Notification &n) {
            showPlayerMessage(
                PlayerMessageKind::QueueSaved,
                QStringLiteral("The queue that was on MPD is kept as the playlist \u201c%1\u201d.")
                    .arg(n.userInfo.value(QStringLiteral("Name")).toString()));
            QTimer::singleShot(10000, this,
                               [this] { hidePlayerMessage(PlayerMessageKind::QueueSaved); });
        });
    m_playerMessage = new QVPlayerMessageView(content);
    connect(m_playerMessage, &QVPlayerMessageView::buttonClicked, this,
            [this](const QString &button) {
                if (button == u"Quit")
                    terminate();
                else if (button == u"Reconnect")
                    reconnectPlayer();
            });
    m_reconnectTimer = new QTimer(this);
    // A configured MPD that went away is looked for again every few seconds.
    m_reconnectTimer->setInterval(3000);
    connect(m_reconnectTimer, &QTimer::timeout, this, &LCAppDelegate::reconnectPlayer);

    // The theme's colours on the window and toolbar; the sizing slider keeps to the right.
    _set_windowColors_toolbarColors();
    HVAutoresizing::setMask(m_recordSizingSlider, Autoresize::FlexibleLeftMargin);

    // The full-screen state the window starts in.
    enterExitFullScreenMode();

    // The records view under the toolbar, which is built around it.
    m_recordsViewController = new LCRecordsViewController;
    m_recordsViewController->load(appContentViewBounds());
    _setupToolbar();
    m_recordsViewController->setupViewChanger();
    m_recordsViewController->view()->setParent(content);
    m_recordsViewController->view()->show();
    m_recordsViewController->view()->lower();

    // What plays, in the title bar and along the toolbar's bottom edge.
    setupNowPlayingDisplay();

    // The spinning indicator while the library loads, and the window's frame.
    setupProgressIndicator();

    // The title bar and toolbar redraw as the window becomes active or inactive.
    connect(m_mainWindow, &LCMainWindow::didBecomeKey, this,
            &LCAppDelegate::mainWindow_activeInactive);
    connect(m_mainWindow, &LCMainWindow::didResignKey, this,
            &LCAppDelegate::mainWindow_activeInactive);

    buildMenubar();
    buildWindowMenu();

    // The window on screen.
    showAddon();

    // A theme change recolours the window and toolbar.
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { _set_windowColors_toolbarColors(); });
}

void LCAppDelegate::preloadMusicLibrary()
{
    // The player's settings name its MPD (ours included) without reaching it, and the index
    // is kept per MPD: the same directory the load is given below.
    if (const auto player = cadra::mpd::Player::shared())
        LCiTunesPlaylist::preloadFromIndex(player->settings(),
                                           cadra::LibraryIndex::defaultDirectory());
}

void LCAppDelegate::buildWindowMenu()
{
    // The title bar's context menu: the window's own commands, and the menubar's preferences
    // and quit items again. Its shortcuts answer anywhere in the window.
    const auto add = [this](const QString &text, const QKeySequence &shortcut) {
        auto *action = new QAction(text, m_mainWindow);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        m_mainWindow->addAction(action);
        m_mainWindow->titlebarView()->addAction(action);
        return action;
    };
    const auto separator = [this] {
        auto *action = new QAction(m_mainWindow);
        action->setSeparator(true);
        m_mainWindow->titlebarView()->addAction(action);
    };
    // The menubar's own items where they are the same command: one action, one shortcut.
    const auto reuse = [this](const QString &title) {
        if (QAction *item = menuItem(title))
            m_mainWindow->titlebarView()->addAction(item);
    };
    reuse(QStringLiteral("Preferences\u2026"));
    connect(add(QStringLiteral("Grow Window"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)),
            &QAction::triggered, this, &LCAppDelegate::grow_window_fullScreen);
    separator();
    m_detailModeOn = add(QStringLiteral("Album Detail Mode On"), {});
    m_detailModeOff = add(QStringLiteral("Album Detail Mode Off"), {});
    for (QAction *item : { m_detailModeOn, m_detailModeOff }) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this] {
            toggleDetailMode();
            _mirrorDetailModeMenuItemCheckmarks();
        });
    }
    separator();
    connect(add(QStringLiteral("Close Window"), QKeySequence::Close), &QAction::triggered,
            m_mainWindow, &QWidget::close);
    reuse(QStringLiteral("Quit Quiven"));
    m_mainWindow->titlebarView()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LCAppDelegate::applicationDidFinishLaunching()
{
    quiven::startup::reached(quiven::startup::Stage::LaunchFinished);
    // Nothing to ask permission for on this desktop: MPD's password is its access control.
    // The program ends with the player, and saves on the way out.
    // Our own MPD is started again when it exits; only when it keeps exiting is it gone, and
    // then the user is told why and may try again. The program ends when the user quits.
    m_playerTerminatedObserver = platform::NotificationCenter::defaultCenter().addObserver(
        cadra::mpd::kPlayerTerminatedNotification, nullptr, this,
        [this](const platform::Notification &n) {
            const QString reason = n.userInfo.value(QStringLiteral("Reason")).toString();
            qWarning("the player has gone: %s", qPrintable(reason));
            if (!m_alert)
                _loadFailedError(reason);
        });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LCAppDelegate::applicationWillTerminate);
    // Reach (or launch) the player on its own thread; the load starts once it answers.
    _iTunes([this] { _beginMusicLibraryLoad(); });
    _mirrorDetailModeMenuItemCheckmarks();
    // The view-mode control stays in the toolbar, where it has always been on this desktop;
    // the menubar's View menu switches the modes too (Ctrl+1 to Ctrl+4).
    m_recordsViewController->setTypeToSelect(m_typeToSelect);
    showAddon();
}

void LCAppDelegate::_beginMusicLibraryLoad()
{
    if (m_setup)
        return;
    m_setup = true;
    qCDebug(lcApp, "_beginMusicLibraryLoad");
    m_musicLibrary = LCiTunesPlaylist::sharediTunes();
    if (!m_musicLibrary) {
        _noArtistsError();
        return;
    }
    m_nowPlaying->setLibrary(m_musicLibrary);
    m_musicLibrary->setDelegate(m_recordsViewController);
    m_musicLibrary->setCreateTextArt(false);
    const double side = m_recordsViewController->bigHeightForArtistImages();
    m_musicLibrary->setRecordImageSize(QSizeF(side, side));
    qCDebug(lcApp, "artistRowHeight %f", side);
    // The library of the last launch (being built since preloadMusicLibrary) is shown at
    // once; MPD is asked afterwards whether it changed, and a changed library replaces it.
    m_musicLibrary->setIndexDirectory(cadra::LibraryIndex::defaultDirectory());
    QPointer<LCAppDelegate> self(this);
    m_musicLibrary->setReloadedHandler([self] {
        if (self)
            self->musicLibraryReloaded();
    });
    startLoad();
}

void LCAppDelegate::musicLibraryReloaded()
{
    if (!m_recordsViewController || !m_musicLibrary || m_musicLibrary->artists().isEmpty())
        return;
    m_recordsViewController->libraryReloaded(m_musicLibrary);
    // The open panes follow their album or artist into the new library; one whose item is
    // gone closes.
    if (m_recordAlbumViewController && m_recordPaneAlbum) {
        const auto album = quiven::albumInLibrary(m_recordPaneAlbum, *m_musicLibrary);
        const bool shown = m_recordAlbumViewController->shown();
        if (!album) {
            closeRecord(nullptr);
        } else if (album != m_recordPaneAlbum) {
            // The artist pane under it stays as it is; a pane that was hidden stays hidden.
            selectRecordAlbum(album, nullptr);
            if (!shown && m_recordAlbumViewController)
                m_recordAlbumViewController->hide();
        }
    }
    if (auto *pane
        = qobject_cast<LCArtistAlbumsViewController *>(m_artistAlbumsViewController.data())) {
        if (const auto artist = quiven::artistInLibrary(pane->artist(), *m_musicLibrary)) {
            pane->showArtistAgain(artist);
        } else {
            pane->close();
            setArtistAlbumsViewController(nullptr);
        }
    }
    if (m_selectedAlbum)
        m_selectedAlbum = quiven::albumInLibrary(m_selectedAlbum, *m_musicLibrary);
}

void LCAppDelegate::_iTunes(std::function<void()> then)
{
    struct Reached {
        bool ok = false;
        QString error;
        int volume = -1;
    };
    m_iTunes = LCiTunesPlaylist::sharedPlayer();
    m_connecting = true;
    showPlayerMessage(PlayerMessageKind::Connecting, QStringLiteral("Connecting to MPD\u2026"));
    // Launches our own MPD, or reaches the configured one, when it is not running; the
    // library object is made there too, as it asks the player for its playlist.
    m_iTunes->ask<Reached>(
        this,
        [](cadra::mpd::Player &player) {
            Reached reached;
            reached.ok = player.isRunning() || player.run();
            if (!reached.ok) {
                reached.error = player.lastError();
                return reached;
            }
            (void)LCiTunesPlaylist::sharediTunes();
            reached.volume = player.mixerVolume().value_or(-1);
            return reached;
        },
        [this, then = std::move(then)](Reached reached) {
            m_connecting = false;
            hidePlayerMessage(PlayerMessageKind::Connecting);
            if (!reached.ok) {
                _loadFailedError(QStringLiteral("Cannot connect to MPD at %1: %2")
                                     .arg(m_iTunes->displayHost(), reached.error));
                return;
            }
            quiven::startup::reached(quiven::startup::Stage::PlayerReached);
            setVolumeFromPlayer(reached.volume);
            _updatePlayingStateFromiTunes();
            if (then)
                then();
        });
}

void LCAppDelegate::setVolumeFromPlayer(int volume)
{
    if (!m_volumeSlider)
        return;
    // Taken as it is: no need to tell the player its own volume.
    const QSignalBlocker quiet(m_volumeSlider);
    // An output without a mixer has no volume to show; 0 would read as silence.
    m_volumeSlider->setEnabled(volume >= 0);
    if (volume >= 0)
        m_volumeSlider->setValue(volume);
}

QVPlayerMessageView *LCAppDelegate::playerMessage() const
{
    return m_playerMessage;
}

void LCAppDelegate::showPlayerMessage(PlayerMessageKind kind, const QString &text,
                                      const QStringList &buttons)
{
    if (!m_playerMessage)
        return;
    // A lost connection outweighs everything else until it is back.
    if (m_playerMessageKind == PlayerMessageKind::LostConnection
        && kind != PlayerMessageKind::LostConnection && m_playerMessage->isVisible())
        return;
    m_playerMessageKind = kind;
    m_playerMessage->showMessage(text, buttons);
}

void LCAppDelegate::hidePlayerMessage(PlayerMessageKind kind)
{
    if (!m_playerMessage || m_playerMessageKind != kind)
        return;
    m_playerMessageKind = PlayerMessageKind::None;
    m_playerMessage->hide();
}

void LCAppDelegate::showNoSoundMessage(const QString &text)
{
    if (text.isEmpty())
        hidePlayerMessage(PlayerMessageKind::NoSound);
    else
        showPlayerMessage(PlayerMessageKind::NoSound, text);
}

void LCAppDelegate::playerConnectionChanged(const QVariantMap &info)
{
    if (!info.value(QStringLiteral("Connected")).toBool()) {
        const QString host = info.value(QStringLiteral("Host")).toString();
        qWarning("lost the connection to MPD at %s: %s", qUtf8Printable(host),
                 qUtf8Printable(info.value(QStringLiteral("Reason")).toString()));
        showPlayerMessage(PlayerMessageKind::LostConnection,
                          QStringLiteral("Lost the connection to MPD at %1").arg(host),
                          { QStringLiteral("Reconnect"), QStringLiteral("Quit") });
        // What MPD does meanwhile is unknown: no pause image and no mark stay lit for it.
        m_nowPlaying->connectionLost();
        m_reconnectTimer->start();
        return;
    }
    m_reconnectTimer->stop();
    if (info.value(QStringLiteral("Restarted")).toBool())
        qInfo("the private MPD runs again");
    hidePlayerMessage(PlayerMessageKind::LostConnection);
    // What plays and the volume are read afresh: the outage may have changed both.
    m_nowPlaying->readPlayerAfresh();
    // The player's track list, read after the library, may have been cut off by the outage;
    // without it no track can be played, so it is read again (off this thread).
    if (m_musicLibrary && m_libraryShown && !m_musicLibrary->slowTracks()) {
        QThreadPool::globalInstance()->start(
            [library = m_musicLibrary] { library->prepareScriptingLookup(); });
    }
    m_iTunes = LCiTunesPlaylist::sharedPlayer();
    m_iTunes->ask<int>(
        this, [](cadra::mpd::Player &player) { return player.mixerVolume().value_or(-1); },
        [this](int volume) { setVolumeFromPlayer(volume); });
}

void LCAppDelegate::reconnectPlayer()
{
    // One attempt at a time: against a silent server each takes the request timeout.
    if (m_reconnecting)
        return;
    m_reconnecting = true;
    LCiTunesPlaylist::sharedPlayer()->ask<bool>(
        this, [](cadra::mpd::Player &player) { return player.reconnect(); },
        [this](bool) { m_reconnecting = false; });
}

void LCAppDelegate::_updatePlayingStateFromiTunes()
{
    // Without a player there is nothing to ask (and nothing to launch).
    if (!m_iTunes)
        return;
    m_nowPlaying->_updatePlayingStateFromiTunes();
}

void LCAppDelegate::startLoad()
{
    QPointer<LCAppDelegate> self(this);
    m_musicLibrary->loadArtists(
        [self] {
            if (self)
                self->loadCompleted();
        },
        [self](const QString &error) {
            if (!self)
                return;
            // Our own MPD dying under the load is started again; the load then goes once
            // more before the user is asked.
            const auto player = LCiTunesPlaylist::sharedPlayer();
            if (player->isPrivate() && !self->m_loadRetried) {
                self->m_loadRetried = true;
                qWarning("library load failed (%s); once more on a fresh MPD", qPrintable(error));
                player->ask<bool>(
                    self, [](cadra::mpd::Player &p) { return p.isRunning() || p.run(); },
                    [self, error](bool running) {
                        if (running)
                            self->startLoad();
                        else
                            self->_loadFailedError(error);
                    });
                return;
            }
            self->_loadFailedError(error);
        });
}

void LCAppDelegate::loadCompleted()
{
    quiven::startup::reached(quiven::startup::Stage::LibraryReady);
    m_loadRetried = false;
    if (m_progressIndicator && m_progressIndicator->parent()) {
        m_progressIndicator->stopAnimation();
        delete m_progressIndicator;
    }
    if (m_musicLibrary->artists().isEmpty()) {
        _noArtistsError();
        return;
    }
    m_recordsViewController->setupFromMusicLibrary(m_musicLibrary);
    m_libraryShown = true;
    // The library goes on screen now, before the work below and the calls queued meanwhile:
    // the collections' lookup and the type-to-select keys walk every track and album, and at
    // 100,000 songs would hold the first frame back by a tenth of a second.
    m_mainWindow->repaint();
    loadAlbumRounds();
    nowPlayingChanged();
    QVCollections_ViewController::shared()->collections_loadCollectionsFromSaved();
    hollin::ReviewPrompt(platform::UserDefaults::standardUserDefaults())
        .updateAppUsesForReviewRequestWithAppID(kStoreIdentifier, m_mainWindow);
    _warnWhenSettingsCannotBeSaved();
    // Mark what the player already plays, unless a track is marked as playing already; asked
    // on the player's thread and taken when the answer comes.
    if (!m_nowPlaying->nowPlayingTrack() && m_iTunes) {
        QPointer<LCAppDelegate> self(this);
        m_nowPlayingPlayer->requestPlayerState([self](std::uint32_t state) {
            if (!self || self->m_nowPlaying->nowPlayingTrack())
                return;
            self->_updatePlayingStateFromiTunes();
            if (state != cadra::mpd::kPlayerStatePlaying)
                return;
            self->m_nowPlayingPlayer->requestCurrentTrack(
                [self](std::optional<cadra::mpd::PlayerTrack> current) {
                    if (self && current && !self->m_nowPlaying->nowPlayingTrack())
                        self->_updateNowPlayingTrack(nullptr, nullptr, &*current);
                });
        });
    }
    Q_EMIT libraryShown();
}

void LCAppDelegate::setupProgressIndicator()
{
    if (m_progressIndicator)
        return;
    auto *indicator = new LCSpinningProgressIndicator;
    indicator->setObjectName(QStringLiteral("progressIndicator"));
    indicator->sizeToFit();
    indicator->setGraphicsEffect(new BrightnessEffect(
        quiven::whiteComponent(TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")))));
    QWidget *content = m_mainWindow->contentView();
    // The middle of the window's frame, kept there as the window resizes.
    const QSizeF frame = m_mainWindow->size();
    const QRectF upward(R(frame.width() * 0.5 - indicator->width() * 0.5),
                        R(frame.height() * 0.5 - indicator->height() * 0.5), indicator->width(),
                        indicator->height());
    indicator->setParent(content);
    indicator->setGeometry(qtFrame(upward, content->height()));
    HVAutoresizing::setMask(indicator,
                            Autoresize::FlexibleLeftMargin | Autoresize::FlexibleRightMargin
                                | Autoresize::FlexibleTopMargin | Autoresize::FlexibleBottomMargin);
    indicator->show();
    indicator->raise();
    indicator->startAnimation();
    m_progressIndicator = indicator;
}

void LCAppDelegate::showAlert(QMessageBox *alert)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

void LCAppDelegate::_warnWhenSettingsCannotBeSaved()
{
    if (m_settingsWarned)
        return;
    // Saving rewrites the file and waits for the disk: not on the window's thread. A failure
    // is said back on it.
    QPointer<LCAppDelegate> self(this);
    platform::runInBackground([self] {
        if (platform::UserDefaults::standardUserDefaults().synchronize())
            return;
        platform::runOnMainThread([self] {
            if (!self || self->m_settingsWarned)
                return;
            // Once a run: the window, the mode and the preferences still work, they are
            // only not kept.
            self->m_settingsWarned = true;
            const QString path = platform::UserDefaults::standardUserDefaults().filePath();
            qWarning("settings cannot be saved to %s", qPrintable(path));
            auto *alert = new QMessageBox(self->m_mainWindow);
            alert->setIcon(QMessageBox::Warning);
            alert->setWindowModality(Qt::WindowModal);
            alert->setWindowTitle(quiven::applicationDisplayName());
            alert->setText(QStringLiteral("Your settings cannot be saved."));
            alert->setInformativeText(
                QStringLiteral("%1 cannot be written. The window, the view mode and the "
                               "preferences you choose will be forgotten when Quiven quits.")
                    .arg(path));
            alert->addButton(QMessageBox::Ok);
            self->showAlert(alert);
        });
    });
}

void LCAppDelegate::_noArtistsError()
{
    // From here on the window stays out of sight, whatever activates the application.
    m_windowOrderedOut = true;
    if (m_mainWindow)
        m_mainWindow->hide();
    auto *alert = new QMessageBox;
    alert->setIcon(QMessageBox::Critical);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(quiven::applicationDisplayName());
    alert->setText(QStringLiteral("No artists with full albums."));
    // The line break after "with" is part of the text.
    alert->setInformativeText(QStringLiteral(
        "This app is designed for discography-type libraries. Your music library contains no "
        "artists with\nfull albums.\n\nCollect some music and try again!"));
    alert->addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    connect(alert, &QMessageBox::finished, this, &LCAppDelegate::terminate);
    showAlert(alert);
}

void LCAppDelegate::_loadFailedError(const QString &failure)
{
    // When our own MPD could not start, the load that followed only met a missing socket
    // ("No such file or directory"); why MPD did not start, in its words or ours, is the
    // reason to show.
    QString reason = failure;
    if (const auto player = cadra::mpd::Player::shared(); player && player->privateMpd()) {
        if (const QString why = player->privateMpd()->lastError(); !why.isEmpty())
            reason = why;
    }
    qWarning("library load failed: %s", qPrintable(reason));
    if (m_progressIndicator) {
        m_progressIndicator->stopAnimation();
        m_progressIndicator->hide();
    }
    auto *alert = new QMessageBox(m_mainWindow);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(quiven::applicationDisplayName());
    alert->setText(QStringLiteral("Your music library could not be read."));
    alert->setInformativeText(reason.isEmpty() ? QStringLiteral("The music server did not answer.")
                                               : reason);
    QPushButton *retry = alert->addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    QPushButton *quit = alert->addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    alert->setDefaultButton(retry);
    alert->setEscapeButton(quit);
    connect(alert, &QMessageBox::finished, this, [this, alert, retry] {
        if (alert->clickedButton() != retry) {
            terminate();
            return;
        }
        if (m_progressIndicator) {
            m_progressIndicator->show();
            m_progressIndicator->startAnimation();
        } else {
            setupProgressIndicator();
        }
        // The player may have been the trouble: reach (or launch) it again first.
        _iTunes([this] {
            if (m_setup)
                startLoad();
            else
                _beginMusicLibraryLoad();
        });
    });
    showAlert(alert);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void LCAppDelegate::applicationWillBecomeActive()
{
    qCDebug(lcApp, "applicationWillBecomeActive");
    showAddon();
    if (m_recordsViewController)
        m_recordsViewController->focus();
    const bool nowPlayingPaneShown = m_nowPlayingDialog && m_nowPlayingDialog->shown();
    if (m_nowPlaying->playingState() == quiven::LCNowPlaying::Playing
        && m_nowPlaying->nowPlayingAlbum() && !nowPlayingPaneShown && !tracksModeShown()) {
        closeSelected();
        showNowPlaying();
    } else if (selectedShown()) {
        _updateForCurrentTrackInTrackList(false);
    }
}

bool LCAppDelegate::applicationShouldHandleReopen()
{
    qCDebug(lcApp, "applicationShouldHandleReopen");
    showAddon();
    return true;
}

void LCAppDelegate::applicationWillResignActive()
{
    qCDebug(lcApp, "applicationWillResignActive");
}

void LCAppDelegate::applicationWillTerminate()
{
    if (m_willTerminateRan)
        return;
    m_willTerminateRan = true;
    if (QVCollections_ViewController *collections = QVCollections_ViewController::sharedIfMade())
        collections->saveCollections();
    if (m_recordsViewController)
        m_recordsViewController->applicationWillTerminate();
    platform::UserDefaults::standardUserDefaults().synchronize();
}

void LCAppDelegate::didTerminateApplication()
{
    terminate();
}

void LCAppDelegate::windowWillClose()
{
    terminate();
}

void LCAppDelegate::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    applicationWillTerminate();
    if (m_terminator)
        m_terminator();
}

void LCAppDelegate::showAddon()
{
    if (!m_mainWindow || m_terminating || m_windowOrderedOut)
        return;
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void LCAppDelegate::hideAddon()
{
    if (m_mainWindow)
        m_mainWindow->hide();
}

void LCAppDelegate::showPreferences()
{
    if (!m_preferencesController)
        m_preferencesController = new LCPreferencesController(this);
    // A floating panel: shown above, the keyboard staying with the main window.
    QWidget *window = m_preferencesController->window();
    window->show();
    window->raise();
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void LCAppDelegate::_setupToolbar()
{
    QWidget *content = m_mainWindow->contentView();
    const double W = content->width();
    const double H = content->height();

    // The title bar, and the toolbar's controller, whose background moves the window.
    m_mainWindow->titlebarView()->load();
    m_toolbarVC = new QVToolbarViewController;
    LCToolbarView *bar = m_toolbarVC->view();
    m_mainWindow->addMovableBackground(bar);

    // The toolbar across the top of the content view, the records view below it.
    bar->setParent(content);
    bar->setGeometry(qtFrame(QRectF(0, H - LCToolbarView::kHeight, W, LCToolbarView::kHeight), H));
    HVAutoresizing::setMask(bar, Autoresize::FlexibleWidth | Autoresize::FlexibleBottomMargin);
    QWidget *records = m_recordsViewController->view();
    records->setGeometry(qtFrame(QRectF(0, 0, W, H - LCToolbarView::kHeight), H));
    HVAutoresizing::setMask(records, Autoresize::FlexibleWidth | Autoresize::FlexibleHeight);
    bar->show();

    // The left-hand views: volume, transport and the view-mode tabs.
    _updatePlayPauseButton();
    createViewModeTabs();
    m_toolbarVC->leftViews = { m_volumeToolbarView, m_playbackToolbarView, m_viewModeTabs };

    // The right-hand views: record sizing, type-to-select and the shuffle button.
    m_volumeToolbarView->resize(110, m_volumeToolbarView->height());
    m_typeToSelect = new LCTypeToSelectFauxSearchInterfaceView;
    m_typeToSelect->setObjectName(QStringLiteral("typeToSelect"));
    m_typeToSelect->setGeometry(0, 1, int(R(m_volumeSlider->width() * 1.05)), 21);
    m_recordSizingSlider->resize(m_volumeSlider->width(), m_recordSizingSlider->height());
    m_shuffleButton = new LCToolbarButton;
    m_shuffleButton->setObjectName(QStringLiteral("shuffleButton"));
    m_shuffleButton->resize(70, int(LCToolbarView::kHeight * 0.76));
    m_shuffleButton->setText(QStringLiteral("Shuffle Table"));
    m_shuffleButton->setFontSize(11.5f);
    m_shuffleButton->setImage(draw_shuffleIconImage());
    m_shuffleButton->setYOffset(2);
    m_shuffleButton->setProperty("YOffset", 2.0);
    connect(m_shuffleButton, &QPushButton::clicked, m_recordsViewController,
            &LCRecordsViewController::shuffle);
    // Shuffle Albums: a switch, its icon lit while on, only as wide as its icon (its name is in
    // its tooltip and the Controls menu). It is not one of the right views: any width added
    // there pushes the sizing slider and the tracks' List/Large control off a window of the
    // default width. It goes in the free margin before the volume view (below).
    m_shuffleAlbumsButton = new LCToolbarButton;
    m_shuffleAlbumsButton->setObjectName(QStringLiteral("shuffleAlbumsButton"));
    m_shuffleAlbumsButton->setAccessibleName(QStringLiteral("Shuffle Albums"));
    m_shuffleAlbumsButton->setToolTip(QStringLiteral("Shuffle Albums"));
    m_shuffleAlbumsButton->resize(kShuffleAlbumsWidth, int(LCToolbarView::kHeight * 0.76));
    m_shuffleAlbumsButton->setFontSize(11.5f);
    m_shuffleAlbumsButton->setCheckable(true);
    m_shuffleAlbumsButton->setChecked(shuffleAlbums());
    m_shuffleAlbumsButton->setImage(draw_shuffleAlbumsIconImage(shuffleAlbums()));
    connect(m_shuffleAlbumsButton, &QPushButton::toggled, this,
            [this](bool on) { setShuffleAlbums(on); });
    m_toolbarVC->rightViews = { m_recordSizingSlider, m_typeToSelect, m_shuffleButton };

    // Lay the toolbar out, with its extra gaps and the views it lowers.
    m_toolbarVC->extraSpacing_spacingAdjustments__views = { 2, 7 };
    m_toolbarVC->loweredAfterLayout_views = { m_volumeToolbarView, m_recordSizingSlider };
    m_toolbarVC->loadLayout();

    // Vertical nudges that line the controls' artwork up with each other.
    moveUp(m_playbackToolbarView, 1);
    moveUp(m_shuffleButton, -2);
    moveUp(m_typeToSelect, -1);

    // Shuffle Albums before the volume view, spaced as the left views are (5 points and the
    // volume view's extra 2), its icon on the transport buttons' centre line: a playing mode
    // beside the playing controls, in a margin nothing else uses at any window width.
    m_shuffleAlbumsButton->setParent(bar);
    m_shuffleAlbumsButton->setGeometry(shuffleAlbumsButtonFrame(
        m_volumeToolbarView->geometry(),
        m_playbackToolbarView->y() + m_prevTrackButton->y() + m_prevTrackButton->height() / 2));
    m_shuffleAlbumsButton->show();

    // The tracks list's List/Large control, left of type-to-select, shown in Tracks mode only;
    // it and the sizing slider are the first to go in a narrow window.
    const QRectF typeFrame = upwardFrame(m_typeToSelect);
    m_tracksViewType->resize(92, m_tracksViewType->height());
    m_tracksViewType->setParent(bar);
    m_tracksViewType->setGeometry(
        qtFrame(QRectF(typeFrame.x() - 92 - 12, R(26 - m_tracksViewType->height() * 0.5) - 1, 92,
                       m_tracksViewType->height()),
                bar->height()));
    HVAutoresizing::setMask(m_tracksViewType, Autoresize::FlexibleLeftMargin);
    m_tracksViewType->hide();
    m_toolbarVC->rightViews_hideOn_tooSmall = { m_tracksViewType, m_recordSizingSlider };

    // The transport buttons and the tabs a little further right than the layout puts them.
    m_playbackToolbarView->move(m_playbackToolbarView->x() + 7, m_playbackToolbarView->y());
    m_viewModeTabs->move(m_viewModeTabs->x() + 11, m_viewModeTabs->y());

    // The item-pane bar takes the tabs' place while a pane is open.
    const double frameWidth = m_mainWindow->width();
    const QRectF toolbarFrame = upwardFrame(bar);
    const double barX = R(m_viewModeTabs->x()) + 12;
    m_auxControls = new PFBackgroundColorView;
    m_auxControls->setObjectName(QStringLiteral("selectedWindowPane__auxControls"));
    m_auxControls->setDrawsBackground(false);
    m_auxControls->setParent(content);
    m_auxControls->setGeometry(qtFrame(
        QRectF(barX, R(toolbarFrame.y() - 3), frameWidth - barX, LCToolbarView::kHeight), H));
    HVAutoresizing::install(m_auxControls);
    HVAutoresizing::setMask(m_auxControls,
                            Autoresize::FlexibleWidth | Autoresize::FlexibleBottomMargin);
    m_auxControls->hide();
    m_backButton = new LCBackButton(m_auxControls);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setGeometry(0, 0, int(frameWidth - toolbarFrame.x()), LCToolbarView::kHeight);
    connect(m_backButton, &QPushButton::clicked, this,
            &LCAppDelegate::tappedBack__closeFrontSelectedItemWindPane);
    m_addItemToCollectionButton = new QVAddItem_toCollection_MenuButton;
    placeAddItemToCollectionButton(m_addItemToCollectionButton);

    // What an open item pane hides.
    m_toolbarVC->hideOnAuxilary_views = { m_viewModeTabs, m_typeToSelect, m_shuffleButton };

    m_recordsViewController->setViewSegmentedControl(m_viewModeTabs);
    m_recordsViewController->setRecordSizingSlider(m_recordSizingSlider);
    m_recordsViewController->setTracksViewTypeControl(m_tracksViewType);
    m_recordsViewController->setToolbarController(m_toolbarVC);
    m_toolbarVC->setMatchHiddenControls(
        [this, rvc = QPointer<LCRecordsViewController>(m_recordsViewController)] {
            if (!rvc)
                return;
            rvc->match_hiddenControls_toOnScreenView(true);
            // While a pane is open its bar stands where these controls would: a resize must
            // not bring them back over it.
            if (m_toolbarVC && m_toolbarVC->selected__onAuxilary()) {
                m_recordSizingSlider->hide();
                m_tracksViewType->hide();
            }
        });
    // The panes lie below the toolbar and its item-pane bar.
    TBSheetWindow::setStaysAbovePanes(bar);
    TBSheetWindow::setStaysAbovePanes(m_auxControls);
}

QRect LCAppDelegate::shuffleAlbumsButtonFrame(const QRect &volumeView, int transportCentreY)
{
    const int height = int(LCToolbarButton::kImageHeight);
    return QRect(volumeView.x() - 2 - 5 - kShuffleAlbumsWidth, transportCentreY - height / 2,
                 kShuffleAlbumsWidth, height);
}

QRectF LCAppDelegate::addItemToCollectionButtonFrame(double barWidth, double toolbarHeight)
{
    const double h = 34;
    const double w = R(34 * 1.382);
    return QRectF(barWidth - w - 6, R(toolbarHeight * 0.5 - h * 0.5), w, h);
}

void LCAppDelegate::placeAddItemToCollectionButton(QWidget *button)
{
    if (!button || !m_auxControls)
        return;
    button->setParent(m_auxControls);
    button->setGeometry(
        qtFrame(addItemToCollectionButtonFrame(m_auxControls->width(), LCToolbarView::kHeight),
                m_auxControls->height()));
    HVAutoresizing::setMask(button, Autoresize::FlexibleLeftMargin);
    button->show();
}

void LCAppDelegate::createViewModeTabs()
{
    auto *tabs = new HVSegmentedControl;
    tabs->setObjectName(QStringLiteral("viewModeTabs"));
    tabs->setIconMode(true);
    tabs->setSegmentCount(4);
    const QString labels[] = { QStringLiteral("Albums"), QStringLiteral("Artists"),
                               QStringLiteral("Tracks"), QStringLiteral("Collections") };
    // Our own icons; the artists' one stands for a microphone.
    const QString images[] = { QStringLiteral("records21"), QStringLiteral("artists21"),
                               QStringLiteral("tracks21"), QStringLiteral("collections21") };
    for (int i = 0; i < 4; ++i) {
        tabs->setLabel(labels[i], i);
        tabs->setImage(quiven::bundleImageNamed(images[i]), i);
    }
    connect(tabs, &HVSegmentedControl::segmentClicked, this, [this, tabs] {
        if (m_recordsViewController)
            m_recordsViewController->changeView(tabs);
    });
    tabs->resize(tabs->width(), m_toolbarVC->view()->height());
    tabs->sizeToFit();
    const double factors[] = { 0.95, 0.95, 0.86, 1.4 };
    for (int i = 0; i < 4; ++i)
        tabs->setWidth(R(tabs->widthForSegment(i) * factors[i]), i);
    tabs->resize(int(R(tabs->width() * 1.05)), 36);
    tabs->setTag(-2);
    const auto stored
        = platform::UserDefaults::standardUserDefaults().integerForKey(VIEWCHANGER_DEFAULT);
    tabs->setSelectedSegment(stored >= 0 && stored < 4 ? int(stored) : 0);
    m_viewModeTabs = tabs;
}

QImage LCAppDelegate::toolbarImage_named(const QString &name) const
{
    return quiven::tintedOrPlain(quiven::bundleImageNamed(name),
                                 quiven::themeColor("TOOLBARITEM_ICON_COLOR"));
}

QImage LCAppDelegate::draw_shuffleIconImage() const
{
    QColor color = quiven::themeColor("TOOLBARITEM_ICON_COLOR");
    if (!color.isValid())
        color = Qt::transparent;
    return ::draw_shuffleIconImage(color);
}

QImage LCAppDelegate::draw_shuffleAlbumsIconImage(bool on) const
{
    QColor color = quiven::themeColor(on ? "TOOLBARITEM_ACTIVE_COLOR" : "TOOLBARITEM_ICON_COLOR");
    if (!color.isValid())
        color = Qt::transparent;
    return ::draw_shuffleAlbumsIconImage(color);
}

LCAppDelegate::TransportLayout LCAppDelegate::transportLayout(double imageHeight, double viewHeight,
                                                              double playWidth)
{
    TransportLayout layout;
    const double B = R(imageHeight * 0.618);
    const double A = imageHeight > 0 ? R(B / imageHeight * 43) : 0;
    const double y = R(viewHeight * 0.5 - B * 0.5);
    const double S = 2 * A + playWidth;
    const double g = R(S * 0.1);
    layout.previous = QRectF(0, y, A, B);
    layout.next = QRectF(92 - A, y, A, B);
    layout.playPauseX = A + g;
    return layout;
}

void LCAppDelegate::_updatePlayPauseButton(bool reload)
{
    if (!m_transportImagesMade || reload) {
        m_playImage = toolbarImage_named(QStringLiteral("playButton"));
        m_pauseImage = toolbarImage_named(QStringLiteral("pauseButton"));
        m_prevImage = toolbarImage_named(QStringLiteral("prevButton"));
        m_nextImage = toolbarImage_named(QStringLiteral("nextButton"));
        m_transportImagesMade = true;
        m_prevTrackButton->setImage(m_prevImage);
        m_nextTrackButton->setImage(m_nextImage);
        const double h = quiven::imagePointSize(m_prevImage).height();
        const auto layout
            = transportLayout(h, m_playbackToolbarView->height(), m_playPauseButton->width());
        m_playbackToolbarView->resize(92, m_playbackToolbarView->height());
        const double H = m_playbackToolbarView->height();
        m_prevTrackButton->setGeometry(qtFrame(layout.previous, H));
        m_nextTrackButton->setGeometry(qtFrame(layout.next, H));
        m_playPauseButton->move(int(layout.playPauseX),
                                int(R((H - m_playPauseButton->height()) * 0.5)));
    }
    m_playPauseButton->setImage(playingState() == quiven::LCNowPlaying::Playing ? m_pauseImage
                                                                                : m_playImage);
    nowPlayingChanged();
}

void LCAppDelegate::_set_windowColors_toolbarColors()
{
    // The sliders take the theme's colours themselves; brightened on top of that, as a black
    // window once had them, they turned almost white.
    for (LCMonochromeSlider *slider : { m_volumeSlider, m_recordSizingSlider }) {
        if (slider)
            slider->setGraphicsEffect(nullptr);
    }
    if (m_mainWindow)
        m_mainWindow->update();
    if (m_viewModeTabs)
        m_viewModeTabs->update();
    if (m_playPauseButton)
        _updatePlayPauseButton(true);
    if (m_shuffleButton)
        m_shuffleButton->setImage(draw_shuffleIconImage());
    if (m_shuffleAlbumsButton)
        m_shuffleAlbumsButton->setImage(draw_shuffleAlbumsIconImage(shuffleAlbums()));
    if (m_positionLine)
        m_positionLine->update();
    if (m_playerMessage)
        m_playerMessage->updateColors();
    if (m_progressIndicator)
        if (auto *effect = qobject_cast<BrightnessEffect *>(m_progressIndicator->graphicsEffect()))
            effect->setBrightness(quiven::whiteComponent(
                TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"))));
}

// ---------------------------------------------------------------------------------------------
// Window frame

void LCAppDelegate::enterExitFullScreenMode()
{
    _setWindowFrame();
}

QRectF LCAppDelegate::_defaultWindowFrame() const
{
    return WindowFrame::defaultWindowFrame(m_screenFrame.size());
}

void LCAppDelegate::_setWindowFrame()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        m_screenFrame = LCMainWindow::toUpward(QRectF(screen->geometry()));
        m_screenVisibleFrame = LCMainWindow::toUpward(QRectF(screen->availableGeometry()));
    }
    if (m_options.windowSize) {
        // A size for this run, never stored: centred on the screen's visible part, and kept
        // on it where it fits.
        const QSizeF size(*m_options.windowSize);
        const QRectF visible = m_screenVisibleFrame;
        const QPointF origin(
            visible.x() + std::max(0.0, std::floor((visible.width() - size.width()) / 2)),
            visible.y() + std::max(0.0, std::floor((visible.height() - size.height()) / 2)));
        m_mainWindow->setFrame(QRectF(origin, size));
        return;
    }
    const QRectF saved = platform::UserDefaults::rectFromString(
        platform::UserDefaults::standardUserDefaults().stringForKey(mainWindow_savedFrame_k));
    // A frame kept from another screen (a monitor unplugged, a smaller one) is brought onto
    // this one, else the window would open, and be saved again, where nobody can see it.
    m_mainWindow->setFrame(saved.width() <= 0 || saved.height() <= 0
                               ? _defaultWindowFrame()
                               : WindowFrame::fittedIntoVisibleFrame(saved, m_screenVisibleFrame));
    connect(m_mainWindow, &LCMainWindow::didResize, this, &LCAppDelegate::mainWindow_didResize);
    // The frame's origin is part of what is kept: a moved window comes back where it was left.
    connect(m_mainWindow, &LCMainWindow::didMove, this, &LCAppDelegate::mainWindow_didResize);
}

void LCAppDelegate::mainWindow_didResize()
{
    if (!m_mainWindow || m_mainWindow->isMaximized() || m_mainWindow->isFullScreen()
        || m_mainWindow->isMinimized())
        return;
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::UserDefaults::stringFromRect(m_mainWindow->frame()), mainWindow_savedFrame_k);
}

void LCAppDelegate::grow_window_fullScreen()
{
    m_fullScreenGrowed = !m_fullScreenGrowed;
    if (m_fullScreenGrowed) {
        m_originalWindowFrame = m_mainWindow->frame();
        m_mainWindow->setFrame(m_screenVisibleFrame);
    } else {
        m_mainWindow->setFrame(m_originalWindowFrame);
    }
}

void LCAppDelegate::mainWindow_activeInactive()
{
    if (QWidget *title = titlebarView())
        title->update();
    if (m_toolbarVC)
        m_toolbarVC->view()->update();
    if (m_viewModeTabs)
        m_viewModeTabs->update();
}

void LCAppDelegate::_mirrorDetailModeMenuItemCheckmarks()
{
    if (m_detailModeOn)
        m_detailModeOn->setChecked(m_detailMode);
    if (m_detailModeOff)
        m_detailModeOff->setChecked(!m_detailMode);
}

// ---------------------------------------------------------------------------------------------
// Now playing

void LCAppDelegate::iTunesPlayerChanged(const platform::Notification &notification)
{
    iTunesPlayerSync(notification.userInfo);
}

void LCAppDelegate::iTunesPlayerSync(const QVariantMap &userInfo)
{
    m_nowPlaying->iTunesPlayerSync(userInfo);
}

bool LCAppDelegate::detectITunesStop_nextAlbumTrackWith(const QString &state)
{
    return m_nowPlaying->detectITunesStop_nextAlbumTrackWith(state);
}

void LCAppDelegate::_updateNowPlayingTrack(const std::shared_ptr<LCiTunesTrack> &track,
                                           const QVariantMap *userInfo,
                                           const cadra::mpd::PlayerTrack *iTunesTrack)
{
    m_nowPlaying->_updateNowPlayingTrack(track, userInfo, iTunesTrack);
}

std::shared_ptr<LCiTunesTrack>
LCAppDelegate::_nowPlayingTrackFromItunes(const QVariantMap *userInfo,
                                          const cadra::mpd::PlayerTrack *iTunesTrack) const
{
    return m_nowPlaying->_nowPlayingTrackFromItunes(userInfo, iTunesTrack);
}

void LCAppDelegate::playTrack(const std::shared_ptr<LCiTunesTrack> &track)
{
    m_nowPlaying->playTrack(track);
}

void LCAppDelegate::_prevTrack()
{
    m_nowPlaying->_prevTrack();
}

void LCAppDelegate::_nextTrack()
{
    m_nowPlaying->_nextTrack();
}

void LCAppDelegate::updateVolume(double value)
{
    m_nowPlaying->updateVolume(value);
}

const std::shared_ptr<LCiTunesTrack> &LCAppDelegate::nowPlayingTrack() const
{
    return m_nowPlaying->nowPlayingTrack();
}

const std::shared_ptr<LCiTunesAlbum> &LCAppDelegate::nowPlayingAlbum() const
{
    return m_nowPlaying->nowPlayingAlbum();
}

bool LCAppDelegate::popoverNowPlaying() const
{
    return m_nowPlaying->popoverNowPlaying();
}

bool LCAppDelegate::tracksModeShown() const
{
    return m_recordsViewController
        && m_recordsViewController->recordsViewMode() == LCRecordsViewController::Tracks;
}

// ---------------------------------------------------------------------------------------------
// Item panes

LCSelectedWindowViewController *LCAppDelegate::recordAlbumViewController() const
{
    return m_recordAlbumViewController;
}

LCSelectedWindowViewController *LCAppDelegate::artistAlbumsViewController() const
{
    return m_artistAlbumsViewController;
}

LCSelectedWindowViewController *LCAppDelegate::nowPlaying_dialog() const
{
    return m_nowPlayingDialog;
}

void LCAppDelegate::releasePane(LCSelectedWindowViewController *pane)
{
    if (!pane || pane == m_recordAlbumViewController || pane == m_artistAlbumsViewController
        || pane == m_nowPlayingDialog)
        return;
    // Later: the pane may be the caller (its own close or back action).
    pane->deleteLater();
}

void LCAppDelegate::setRecordAlbumViewController(LCSelectedWindowViewController *pane)
{
    LCSelectedWindowViewController *old = m_recordAlbumViewController;
    if (old == pane)
        return;
    m_recordAlbumViewController = pane;
    if (!pane)
        m_recordPaneAlbum.reset();
    releasePane(old);
}

void LCAppDelegate::setArtistAlbumsViewController(LCSelectedWindowViewController *pane)
{
    LCSelectedWindowViewController *old = m_artistAlbumsViewController;
    if (old == pane)
        return;
    m_artistAlbumsViewController = pane;
    releasePane(old);
}

void LCAppDelegate::setNowPlaying_dialog(LCSelectedWindowViewController *pane)
{
    LCSelectedWindowViewController *old = m_nowPlayingDialog;
    if (old == pane)
        return;
    m_nowPlayingDialog = pane;
    releasePane(old);
}

void LCAppDelegate::selectRecordAlbum(const std::shared_ptr<LCiTunesAlbum> &album, QObject *)
{
    m_selectedAlbum = album;
    m_selectingAlbum = true;
    qCDebug(lcApp, "selected %s", album ? qUtf8Printable(album->title()) : "(null)");
    LCSelectedWindowViewController *pane
        = album && m_recordPaneFactory ? m_recordPaneFactory(album) : nullptr;
    if (!pane) {
        if (album)
            qWarning("selectRecordAlbum: no record pane to show %s",
                     qUtf8Printable(album->title()));
        m_selectingAlbum = false;
        return;
    }
    pane->setParent(this);
    pane->setAppDelegate(this);
    pane->setParentMainWindow(m_mainWindow);
    pane->setFullScreenMode(m_fullScreenMode);
    // The new pane is shown before the old one goes, so the toolbar stays in pane mode.
    LCSelectedWindowViewController *old = m_recordAlbumViewController;
    m_recordAlbumViewController = pane;
    m_recordPaneAlbum = album;
    pane->show();
    releasePane(old);
    m_selectingAlbum = false;
}

void LCAppDelegate::closeRecord(QObject *sender)
{
    if (!sender && !m_recordAlbumViewController)
        return;
    if (sender && m_artistAlbumsViewController)
        m_artistAlbumsViewController->show();
    if (LCSelectedWindowViewController *pane = m_recordAlbumViewController) {
        pane->close();
        setRecordAlbumViewController(nullptr);
    }
}

void LCAppDelegate::closeSelected()
{
    closeRecord(nullptr);
    if (LCSelectedWindowViewController *pane = m_artistAlbumsViewController) {
        pane->close();
        setArtistAlbumsViewController(nullptr);
    }
}

bool LCAppDelegate::selectedShown() const
{
    return (m_artistAlbumsViewController && m_artistAlbumsViewController->shown())
        || (m_recordAlbumViewController && m_recordAlbumViewController->shown());
}

void LCAppDelegate::updateSelection(const SelectedItem &item, const QRectF &, QWidget *fromView)
{
    if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item)) {
        qCDebug(lcApp, "selectedArtist %s", *album ? qUtf8Printable((*album)->title()) : "(null)");
    } else if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item)) {
        qCDebug(lcApp, "selectedArtist %s", *artist ? qUtf8Printable((*artist)->name()) : "(null)");
    }
    closeSelected();
    if (selectedShown())
        return;
    if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item)) {
        setArtistAlbumsViewController(nullptr);
        if (*album && (*album)->artist())
            selectRecordAlbum(*album);
        m_nowPlaying->setPopoverNowPlaying(false);
        return;
    }
    if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item)) {
        LCSelectedWindowViewController *pane
            = *artist && m_artistPaneFactory ? m_artistPaneFactory(*artist, fromView) : nullptr;
        if (!pane) {
            if (*artist)
                qWarning("updateSelection: no artist pane to show %s",
                         qUtf8Printable((*artist)->name()));
            return;
        }
        pane->setParent(this);
        pane->setAppDelegate(this);
        pane->setParentMainWindow(m_mainWindow);
        pane->setFullScreenMode(m_fullScreenMode);
        setArtistAlbumsViewController(pane);
        pane->show();
        m_nowPlaying->setPopoverNowPlaying(false);
    }
}

void LCAppDelegate::showNowPlaying()
{
    const auto track = m_nowPlaying->nowPlayingTrack();
    const auto album = track ? track->album() : nullptr;
    if (!album)
        return;
    if (m_recordAlbumViewController && m_recordPaneAlbum == album) {
        m_recordAlbumViewController->show();
        return;
    }
    m_nowPlaying->setNowPlayingAlbum(album);
    selectRecordAlbum(album);
    m_nowPlaying->setPopoverNowPlaying(true);
    setNowPlaying_dialog(m_recordAlbumViewController);
}

LCSelectedWindowViewController *LCAppDelegate::front_artistOrAlbum_windowPaneC() const
{
    if (!m_mainWindow)
        return nullptr;
    const auto sheets = TBSheetWindow::sheetsIn(m_mainWindow->contentView());
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
        if ((*it)->isHidden())
            continue;
        if (auto *pane
            = qobject_cast<LCSelectedWindowViewController *>((*it)->collectionItem_controller()))
            return pane;
    }
    return nullptr;
}

void LCAppDelegate::tappedBack__closeFrontSelectedItemWindPane()
{
    if (LCSelectedWindowViewController *pane = front_artistOrAlbum_windowPaneC())
        pane->close();
}

void LCAppDelegate::_updateForCurrentTrackInTrackList(bool scroll)
{
    if (m_recordAlbumViewController)
        m_recordAlbumViewController->_updateForNowPlayingTrackAndScrollTrackList(scroll);
    nowPlayingChanged();
}

std::shared_ptr<LCiTunesAlbum> LCAppDelegate::openRecordAlbum() const
{
    return m_recordAlbumViewController && m_recordAlbumViewController->shown() ? m_recordPaneAlbum
                                                                               : nullptr;
}

std::shared_ptr<LCiTunesAlbum> LCAppDelegate::selectedGridAlbum() const
{
    if (!m_recordsViewController
        || m_recordsViewController->recordsViewMode() != LCRecordsViewController::Albums)
        return nullptr;
    const LCRecordsImageBrowserView *grid = m_recordsViewController->recordsImageBrowserView();
    return grid && grid->selectionIndex() >= 0 ? grid->itemAtIndex(grid->selectionIndex())
                                               : nullptr;
}

// ---------------------------------------------------------------------------------------------
// What plays, shown

void LCAppDelegate::setupNowPlayingDisplay()
{
    m_position = new quiven::NowPlayingPosition(this);
    connect(m_position, &quiven::NowPlayingPosition::changed, this, &LCAppDelegate::showPosition);
    // Along the toolbar's bottom edge, above the item panes and their bar, so the line is
    // there to click while a record is open too.
    QWidget *content = m_mainWindow->contentView();
    LCToolbarView *bar = m_toolbarVC->view();
    m_positionLine = new QVPositionLine(content);
    const auto place = [this, bar] {
        m_positionLine->setGeometry(bar->x(),
                                    bar->geometry().bottom() + 1 - QVPositionLine::kHeight,
                                    bar->width(), QVPositionLine::kHeight);
        m_positionLine->raise();
    };
    place();
    connect(bar, &LCToolbarView::frameChanged, m_positionLine, place);
    m_positionLine->show();
    TBSheetWindow::setStaysAbovePanes(m_positionLine);
    connect(m_positionLine, &QVPositionLine::seekRequested, m_position,
            &quiven::NowPlayingPosition::seek);
}

void LCAppDelegate::nowPlayingChanged()
{
    const auto &track = m_nowPlaying->nowPlayingTrack();
    const int state = m_nowPlaying->playingState();
    const bool shown = track && state != quiven::LCNowPlaying::Stopped;
    const QString text = shown ? nowPlayingTitle(*track) : QString();
    if (m_mainWindow) {
        // What task switchers show.
        m_mainWindow->setWindowTitle(shown ? text : m_windowTitle);
    }
    const auto album = shown ? m_nowPlaying->nowPlayingAlbum() : nullptr;
    const bool paused = state == quiven::LCNowPlaying::Paused;
    if (m_recordsViewController) {
        if (LCRecordsImageBrowserView *grid = m_recordsViewController->recordsImageBrowserView())
            grid->setNowPlayingAlbum(album, paused);
    }
    const quint64 key = album ? quiven::albumKey(*album) : 0;
    if (key != m_badgeAlbumKey || paused != m_badgePaused) {
        m_badgeAlbumKey = key;
        m_badgePaused = paused;
        platform::NotificationCenter::defaultCenter().post(
            quiven::kNowPlayingChangedNotification, this,
            { { QStringLiteral("AlbumKey"), QVariant::fromValue<quint64>(key) },
              { QStringLiteral("Paused"), paused } });
    }
    showPosition();
}

void LCAppDelegate::showPosition()
{
    const auto &track = m_nowPlaying->nowPlayingTrack();
    const bool shown = track && m_nowPlaying->playingState() != quiven::LCNowPlaying::Stopped;
    // MPD's reading counts only once it is of this track.
    const bool known = shown && m_position && m_position->hasSong()
        && m_position->uri() == track->itTrack()->uriUtf8();
    const double elapsed = known ? m_position->elapsed() : 0;
    const double duration = known ? m_position->duration() : 0;
    if (QVWindowTitlebarView *title = titlebarView()) {
        const QString text = shown ? nowPlayingTitle(*track) : QString();
        const QString time = !known ? QString()
            : duration > 0
            ? QStringLiteral("%1 / %2").arg(quiven::NowPlayingPosition::timeText(elapsed),
                                            quiven::NowPlayingPosition::timeText(duration))
            : quiven::NowPlayingPosition::timeText(elapsed);
        title->setNowPlaying(text, time);
    }
    if (m_positionLine)
        m_positionLine->setProgress(elapsed, duration);
}

// ---------------------------------------------------------------------------------------------
// Album by album

bool LCAppDelegate::shuffleAlbums() const
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(kShuffleAlbumsKey);
}

void LCAppDelegate::setShuffleAlbums(bool on)
{
    platform::UserDefaults::standardUserDefaults().setBool(on, kShuffleAlbumsKey);
    if (m_shuffleAlbumsButton) {
        const QSignalBlocker quiet(m_shuffleAlbumsButton);
        m_shuffleAlbumsButton->setChecked(on);
        m_shuffleAlbumsButton->setImage(draw_shuffleAlbumsIconImage(on));
    }
    if (QAction *item = menuItem(QStringLiteral("Shuffle Albums")))
        item->setChecked(on);
}

std::shared_ptr<LCiTunesAlbum>
LCAppDelegate::albumAfter(const std::shared_ptr<LCiTunesAlbum> &album)
{
    if (!m_musicLibrary)
        return nullptr;
    if (shuffleAlbums()) {
        if (album)
            m_albumRounds->markPlayed(*album);
        auto next = m_albumRounds->next(m_musicLibrary->albums(), album.get());
        saveAlbumRounds();
        return next;
    }
    LCiTunesAlbumList grid = m_recordsViewController
        ? m_recordsViewController->sortedRecordsContent()
        : LCiTunesAlbumList();
    if (grid.isEmpty())
        grid = m_musicLibrary->albums();
    return quiven::nextAlbumInOrder(album, grid);
}

void LCAppDelegate::nextAlbum()
{
    const auto album = m_nowPlaying->nowPlayingAlbum();
    if (!album)
        return;
    if (const auto next = albumAfter(album))
        m_nowPlaying->playAlbum(next);
}

void LCAppDelegate::loadAlbumRounds()
{
    if (m_albumRoundsLoaded)
        return;
    // Read off the window's thread; what was played meanwhile is kept with it.
    const QString path = m_albumRoundsPath;
    QPointer<LCAppDelegate> self(this);
    platform::runInBackground([self, path] {
        auto played = quiven::AlbumRounds::readFile(path);
        platform::runOnMainThread([self, played = std::move(played)] {
            if (!self)
                return;
            if (played)
                self->m_albumRounds->setPlayed(*played + self->m_albumRounds->played());
            self->m_albumRoundsLoaded = true;
        });
    });
}

void LCAppDelegate::saveAlbumRounds()
{
    const QByteArray text = m_albumRounds->serialized();
    const QString path = m_albumRoundsPath;
    platform::runInBackground([path, text] { quiven::AlbumRounds::writeFile(path, text); });
}

// ---------------------------------------------------------------------------------------------
// Keys

void LCAppDelegate::playPause()
{
    m_nowPlaying->playPause();
}
