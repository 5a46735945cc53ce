#pragma once

#include "nowplaying/AlbumRounds.h"
#include "nowplaying/LCNowPlaying.h"
#include "views/LCKeyHandling.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class HVCustomMenubar;
class HVCustomMenubarMenuButton;
class HVOSPanel;
class HVSegmentedControl;
class LCBackButton;
class LCButton;
class LCiTunesAlbum;
class LCiTunesArtist;
class LCiTunesPlaylist;
class LCiTunesTrack;
class LCSelectedWindowViewController;
namespace cadra::mpd {
class Player;
}
class LCMainWindow;
class LCMonochromeSlider;
class LCPreferencesController;
class LCRecordsViewController;
class LCSpinningProgressIndicator;
class LCToolbarButton;
class PFBackgroundColorView;
class QAction;
class QMessageBox;
class QTimer;
class QVPlayerMessageView;
class QVAddItem_toCollection_MenuButton;
class QVToolbarViewController;
class QVWindowTitlebarView;
class QVPositionLine;
class QWidget;
namespace quiven {
class NowPlayingPosition;
}
namespace platform {
struct Notification;
}

inline const QString mainWindow_savedFrame_k = QStringLiteral("mainWindow_savedFrame_k");
// The Shuffle Albums switch (bool).
inline const QString kShuffleAlbumsKey = QStringLiteral("QVShuffleAlbums_K");

// The program's central object: it builds the main window, its toolbar and its title bar,
// starts the library load with a spinning indicator, hands the loaded library to the records
// view, answers the lifecycle events and quits when the main window closes. One per process,
// reached through sharedAppDelegate().
class LCAppDelegate final : public QObject,
                            public LCApplicationKeyHandler,
                            public quiven::NowPlayingPanes {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCAppDelegate)

public:
    // What the command line chose for this run.
    struct Options {
        // The window's title; the program's name when empty.
        QString windowTitle;
        // A window size for this run only: the stored frame is neither used nor overwritten.
        std::optional<QSize> windowSize;
    };

    [[nodiscard]] static LCAppDelegate *sharedAppDelegate();

    explicit LCAppDelegate(Options options = {}, QObject *parent = nullptr);
    ~LCAppDelegate() override;

    // The launch: the window and its controls, then (once the event loop runs) the load.
    void awakeFromNib();
    // Before the window: the last launch's library starts being built from its index in the
    // background, for the load to take once the player answers.
    void preloadMusicLibrary();
    void applicationDidFinishLaunching();
    // Starts the library load; only the first call does anything.
    void _beginMusicLibraryLoad();
    void setupProgressIndicator();
    void _noArtistsError();
    // A load that failed (MPD unreachable, a refused password, no database): the reason, and
    // the choice to try again or quit.
    void _loadFailedError(const QString &reason);
    // Takes the player (launching our own MPD when that is the one) and reads its state and
    // volume, on the player's thread: "Connecting to MPD…" shows meanwhile, the failed-load
    // alert when it cannot be reached. `then` runs on the main thread once it is reached.
    void _iTunes(std::function<void()> then = {});
    // playingState from the player: 1 playing, 2 paused, else 0.
    void _updatePlayingStateFromiTunes();

    // Now playing and the transport (the rules live in LCNowPlaying).
    void iTunesPlayerChanged(const platform::Notification &notification);
    void iTunesPlayerSync(const QVariantMap &userInfo);
    bool detectITunesStop_nextAlbumTrackWith(const QString &state);
    void _updateNowPlayingTrack(const std::shared_ptr<LCiTunesTrack> &track,
                                const QVariantMap *userInfo = nullptr,
                                const cadra::mpd::PlayerTrack *iTunesTrack = nullptr);
    [[nodiscard]] std::shared_ptr<LCiTunesTrack>
    _nowPlayingTrackFromItunes(const QVariantMap *userInfo,
                               const cadra::mpd::PlayerTrack *iTunesTrack) const;
    void playTrack(const std::shared_ptr<LCiTunesTrack> &track);
    void prevTrack() { _prevTrack(); }
    void nextTrack() { _nextTrack(); }
    void _prevTrack();
    void _nextTrack();
    // Next Album: the album after the playing one, from its first track: the next in the
    // shuffle round when Shuffle Albums is on, else the artist's next album by year, else the
    // next in the grid's order.
    void nextAlbum();
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum>
    albumAfter(const std::shared_ptr<LCiTunesAlbum> &album);
    // Shuffle Albums: when an album ends, a random album not yet played in this round follows
    // (kept in the settings; the round's history in AlbumRounds::defaultPath()).
    [[nodiscard]] bool shuffleAlbums() const;
    void setShuffleAlbums(bool on);
    [[nodiscard]] LCToolbarButton *shuffleAlbumsButton() const { return m_shuffleAlbumsButton; }
    [[nodiscard]] quiven::AlbumRounds *albumRounds() const { return m_albumRounds.get(); }
    // Where the round's history is kept (tests give their own); read once the library is in.
    void setAlbumRoundsPath(const QString &path) { m_albumRoundsPath = path; }
    [[nodiscard]] bool albumRoundsLoaded() const { return m_albumRoundsLoaded; }
    // Where in the playing track MPD is, carried forward between its answers.
    [[nodiscard]] quiven::NowPlayingPosition *nowPlayingPosition() const { return m_position; }
    [[nodiscard]] QVPositionLine *positionLine() const { return m_positionLine; }
    // The volume slider moved (0 to 100).
    void updateVolume(double value);
    [[nodiscard]] const std::shared_ptr<LCiTunesTrack> &nowPlayingTrack() const;
    [[nodiscard]] const std::shared_ptr<LCiTunesAlbum> &nowPlayingAlbum() const;
    [[nodiscard]] bool popoverNowPlaying() const;
    [[nodiscard]] quiven::LCNowPlaying &nowPlaying() { return *m_nowPlaying; }

    // Item panes. A new record pane is made for every album opened; the record pane's class
    // registers how to make one (with its album set).
    using RecordPaneFactory
        = std::function<LCSelectedWindowViewController *(const std::shared_ptr<LCiTunesAlbum> &)>;
    // The artist albums pane, for the artist and the cell that was tapped.
    using ArtistPaneFactory = std::function<LCSelectedWindowViewController *(
        const std::shared_ptr<LCiTunesArtist> &, QWidget *artistCellTapped)>;
    // The library shown from the last launch's index was read again (MPD's database changed):
    // the views update in place and the open panes follow their items, or close when the
    // item is gone.
    void musicLibraryReloaded();
    void setRecordPaneFactory(RecordPaneFactory factory)
    {
        m_recordPaneFactory = std::move(factory);
    }
    void setArtistPaneFactory(ArtistPaneFactory factory)
    {
        m_artistPaneFactory = std::move(factory);
    }
    // What a selection can open: an album, an artist, or something else (ignored).
    using SelectedItem = std::variant<std::monostate, std::shared_ptr<LCiTunesAlbum>,
                                      std::shared_ptr<LCiTunesArtist>>;

    void selectRecordAlbum(const std::shared_ptr<LCiTunesAlbum> &album) override
    {
        selectRecordAlbum(album, nullptr);
    }
    void selectRecordAlbum(const std::shared_ptr<LCiTunesAlbum> &album, QObject *sender);
    void closeRecord(QObject *sender);
    void closeSelected() override;
    [[nodiscard]] bool selectedShown() const override;
    // A selection in the records grid or the artist columns. For an artist, fromView is the
    // tapped cell.
    void updateSelection(const SelectedItem &item, const QRectF &fromRect, QWidget *fromView);
    void selectedArtist(const std::shared_ptr<LCiTunesArtist> &artist, const QRectF &fromRect,
                        QWidget *tappedCell)
    {
        updateSelection(artist, fromRect, tappedCell);
    }
    void showNowPlaying();
    [[nodiscard]] LCSelectedWindowViewController *front_artistOrAlbum_windowPaneC() const;
    void _updateForCurrentTrackInTrackList(bool scroll) override;

    [[nodiscard]] LCSelectedWindowViewController *recordAlbumViewController() const;
    void setRecordAlbumViewController(LCSelectedWindowViewController *pane);
    [[nodiscard]] LCSelectedWindowViewController *artistAlbumsViewController() const;
    void setArtistAlbumsViewController(LCSelectedWindowViewController *pane);
    [[nodiscard]] LCSelectedWindowViewController *nowPlaying_dialog() const;
    void setNowPlaying_dialog(LCSelectedWindowViewController *pane);
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> selectedAlbum() const override
    {
        return m_selectedAlbum;
    }
    void setSelectedAlbum(const std::shared_ptr<LCiTunesAlbum> &album) { m_selectedAlbum = album; }
    [[nodiscard]] bool selectingAlbum() const { return m_selectingAlbum; }
    [[nodiscard]] bool selectingTrack() const { return m_selectingTrack; }
    void setSelectingTrack(bool on) { m_selectingTrack = on; }
    [[nodiscard]] bool fullScreenMode() const { return m_fullScreenMode; }

    // Lifecycle.
    void applicationWillBecomeActive();
    bool applicationShouldHandleReopen();
    void applicationWillResignActive();
    // Runs the savers; once per process, however termination came about.
    void applicationWillTerminate();
    // The player application ended: the program ends too.
    void didTerminateApplication();
    void windowWillClose();
    // Saves what must be saved and ends the event loop.
    void terminate();
    // What ending the program means; the default quits the application's event loop. Tests
    // keep their process.
    void setTerminator(std::function<void()> terminator) { m_terminator = std::move(terminator); }
    [[nodiscard]] bool isTerminating() const { return m_terminating; }

    void showAddon();
    void hideAddon();
    void showPreferences();

    // The menubar in the title bar: "Quiven", "Controls", "View" and "Help", every command
    // with its shortcut (LCAppDelegate+Menubar.cpp).
    [[nodiscard]] HVCustomMenubar *menubar() const { return m_menubar; }
    // The menubar's items, by their titles ("Next Track"); none for an unknown title.
    [[nodiscard]] QAction *menuItem(const QString &title) const;
    // Enables each item where it does something now, and marks the checked ones.
    void validateMenuItems();
    void showAboutPanel();
    void showKeyboardShortcuts();
    [[nodiscard]] HVOSPanel *aboutPanel() const;
    [[nodiscard]] HVOSPanel *keyboardShortcutsPanel() const;
    // Shows a view mode as its tab would (0 Albums ... 3 Collections).
    void selectViewMode(int mode);
    // The volume slider moved by a step (10 of 100) up or down.
    void stepVolume(int delta);
    void toggleFullScreen();
    [[nodiscard]] QRect appContentViewBounds() const;

    // The toolbar.
    void _setupToolbar();
    void createViewModeTabs();
    // The pause image while playing, else the play image; reload makes the images again.
    void _updatePlayPauseButton() override { _updatePlayPauseButton(false); }
    void _updatePlayPauseButton(bool reload);
    void showNoSoundMessage(const QString &text) override;
    // The message at the foot of the window (connecting, no sound, lost connection); null
    // until the window is made.
    [[nodiscard]] QVPlayerMessageView *playerMessage() const;
    // MPD's volume on the slider; a volume of -1 (no mixer) disables it.
    void setVolumeFromPlayer(int volume);
    [[nodiscard]] QImage toolbarImage_named(const QString &name) const;
    [[nodiscard]] QImage draw_shuffleIconImage() const;
    // The Shuffle Albums switch's 21 × 21 icon: two records, one over the other, with a
    // "next" arrowhead; in the accent colour while on.
    [[nodiscard]] QImage draw_shuffleAlbumsIconImage(bool on) const;
    void _set_windowColors_toolbarColors();

    // The window frame.
    void enterExitFullScreenMode();
    void _setWindowFrame();
    // Shows, once a run, that the settings file cannot be written.
    void _warnWhenSettingsCannotBeSaved();
    [[nodiscard]] QRectF _defaultWindowFrame() const;
    void mainWindow_didResize();
    void grow_window_fullScreen();
    void mainWindow_activeInactive();

    // The album detail mode: mirrored into its menu items; toggling it does nothing.
    void _mirrorDetailModeMenuItemCheckmarks();
    void toggleDetailMode() { }

    // Key handling (LCView).
    void tappedBack__closeFrontSelectedItemWindPane() override;
    void playPause() override;

    // The item-pane bar's add-to-collection button goes here once made: its place at the bar's
    // right end, height 34 and the golden ratio's width.
    void placeAddItemToCollectionButton(QWidget *button);
    [[nodiscard]] static QRectF addItemToCollectionButtonFrame(double barWidth,
                                                               double toolbarHeight);
    // The Shuffle Albums switch's frame in the toolbar (Qt coordinates): just before the volume
    // view, its icon centred on the line at transportCentreY.
    [[nodiscard]] static QRect shuffleAlbumsButtonFrame(const QRect &volumeView,
                                                        int transportCentreY);

    // The transport buttons' frames within the 92-point playback view of height viewHeight,
    // for a "prevButton" image imageHeight points high and a play/pause button playWidth wide.
    struct TransportLayout {
        QRectF previous, next;
        double playPauseX = 0;
    };
    [[nodiscard]] static TransportLayout transportLayout(double imageHeight, double viewHeight,
                                                         double playWidth);

    // Fields.
    [[nodiscard]] LCMainWindow *mainWindow() const;
    [[nodiscard]] QVWindowTitlebarView *titlebarView() const;
    [[nodiscard]] QVToolbarViewController *toolbarVC() const { return m_toolbarVC; }
    [[nodiscard]] HVSegmentedControl *viewModeTabs() const { return m_viewModeTabs; }
    [[nodiscard]] LCMonochromeSlider *volumeSlider() const { return m_volumeSlider; }
    [[nodiscard]] LCMonochromeSlider *toolbarVolumeSlider() const { return m_volumeSlider; }
    [[nodiscard]] LCMonochromeSlider *recordSizingSlider() const { return m_recordSizingSlider; }
    [[nodiscard]] QWidget *volumeToolbarView() const { return m_volumeToolbarView; }
    [[nodiscard]] QWidget *playbackToolbarView() const { return m_playbackToolbarView; }
    [[nodiscard]] LCButton *playPauseButton() const { return m_playPauseButton; }
    [[nodiscard]] LCButton *prevTrackButton() const { return m_prevTrackButton; }
    [[nodiscard]] LCButton *nextTrackButton() const { return m_nextTrackButton; }
    [[nodiscard]] LCToolbarButton *shuffleButton() const { return m_shuffleButton; }
    [[nodiscard]] QWidget *typeToSelect() const { return m_typeToSelect; }
    [[nodiscard]] HVSegmentedControl *tracksView_ViewType_SegmentedControl() const
    {
        return m_tracksViewType;
    }
    [[nodiscard]] PFBackgroundColorView *selectedWindowPane__auxControls() const
    {
        return m_auxControls;
    }
    [[nodiscard]] LCBackButton *backButton() const { return m_backButton; }
    [[nodiscard]] QVAddItem_toCollection_MenuButton *addItemToCollection_Button() const
    {
        return m_addItemToCollectionButton;
    }
    [[nodiscard]] LCRecordsViewController *recordsViewController() const
    {
        return m_recordsViewController;
    }
    [[nodiscard]] LCPreferencesController *preferencesController() const;
    [[nodiscard]] LCSpinningProgressIndicator *progressIndicator() const;
    [[nodiscard]] std::shared_ptr<LCiTunesPlaylist> musicLibrary() const { return m_musicLibrary; }
    [[nodiscard]] std::shared_ptr<cadra::mpd::Player> iTunes() const { return m_iTunes; }
    [[nodiscard]] bool setup() const { return m_setup; }
    // The alert on screen, if any (no artists, or a failed load).
    [[nodiscard]] QMessageBox *currentAlert() const;
    [[nodiscard]] QAction *detailModeOnMenuItem() const { return m_detailModeOn; }
    [[nodiscard]] QAction *detailModeOffMenuItem() const { return m_detailModeOff; }
    [[nodiscard]] bool detailMode() const { return m_detailMode; }
    [[nodiscard]] int playingState() const { return m_nowPlaying->playingState(); }
    [[nodiscard]] bool fullScreen_Growed() const { return m_fullScreenGrowed; }
    [[nodiscard]] QRectF originalWindowFrame() const { return m_originalWindowFrame; }
    [[nodiscard]] QRectF screenFrame() const { return m_screenFrame; }
    [[nodiscard]] QRectF screenVisibleFrame() const { return m_screenVisibleFrame; }

Q_SIGNALS:
    // The library is loaded and shown (the browsing state).
    void libraryShown();

private:
    // NowPlayingPanes
    [[nodiscard]] bool tracksModeShown() const override;
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> openRecordAlbum() const override;
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> selectedGridAlbum() const override;
    // What plays changed: the title bar, the window title, the play badges and the position.
    void nowPlayingChanged();
    void showPosition();
    void setupNowPlayingDisplay();
    void loadAlbumRounds();
    void saveAlbumRounds();
    // Drops a pane no longer referenced by any field.
    void releasePane(LCSelectedWindowViewController *pane);

    void startLoad();
    void loadCompleted();
    enum class PlayerMessageKind { None, Connecting, NoSound, QueueSaved, LostConnection };
    void showPlayerMessage(PlayerMessageKind kind, const QString &text,
                           const QStringList &buttons = {});
    void hidePlayerMessage(PlayerMessageKind kind);
    void playerConnectionChanged(const QVariantMap &info);
    void reconnectPlayer();
    void buildWindowMenu();
    void buildMenubar();
    void layoutMenubar();
    void themeMenubar();
    void showAlert(QMessageBox *alert);

    Options m_options;
    std::function<void()> m_terminator;
    bool m_terminating = false;
    bool m_willTerminateRan = false;
    bool m_awake = false;
    bool m_windowOrderedOut = false;
    bool m_settingsWarned = false;

    QPointer<LCMainWindow> m_mainWindow;
    LCRecordsViewController *m_recordsViewController = nullptr;
    QVToolbarViewController *m_toolbarVC = nullptr;
    HVSegmentedControl *m_viewModeTabs = nullptr;
    QWidget *m_volumeToolbarView = nullptr;
    LCMonochromeSlider *m_volumeSlider = nullptr;
    LCMonochromeSlider *m_recordSizingSlider = nullptr;
    QWidget *m_playbackToolbarView = nullptr;
    LCButton *m_playPauseButton = nullptr;
    LCButton *m_prevTrackButton = nullptr;
    LCButton *m_nextTrackButton = nullptr;
    LCToolbarButton *m_shuffleButton = nullptr;
    LCToolbarButton *m_shuffleAlbumsButton = nullptr;
    QVPositionLine *m_positionLine = nullptr;
    quiven::NowPlayingPosition *m_position = nullptr;
    std::unique_ptr<quiven::AlbumRounds> m_albumRounds = std::make_unique<quiven::AlbumRounds>();
    QString m_albumRoundsPath = quiven::AlbumRounds::defaultPath();
    bool m_albumRoundsLoaded = false;
    // The window's title while nothing plays.
    QString m_windowTitle;
    quint64 m_badgeAlbumKey = 0;
    bool m_badgePaused = false;
    QWidget *m_typeToSelect = nullptr;
    HVSegmentedControl *m_tracksViewType = nullptr;
    PFBackgroundColorView *m_auxControls = nullptr;
    LCBackButton *m_backButton = nullptr;
    QVAddItem_toCollection_MenuButton *m_addItemToCollectionButton = nullptr;
    QPointer<LCSpinningProgressIndicator> m_progressIndicator;
    QPointer<LCPreferencesController> m_preferencesController;
    QPointer<QMessageBox> m_alert;
    QAction *m_detailModeOn = nullptr;
    HVCustomMenubar *m_menubar = nullptr;
    QWidget *m_menubarRow = nullptr;
    QList<HVCustomMenubarMenuButton *> m_menuButtons;
    QList<QAction *> m_menuItems;
    QPointer<HVOSPanel> m_aboutPanel;
    QPointer<HVOSPanel> m_shortcutsPanel;
    bool m_libraryShown = false;
    QAction *m_detailModeOff = nullptr;

    // The transport images, made once and again on theme changes.
    QImage m_playImage, m_pauseImage, m_prevImage, m_nextImage;
    bool m_transportImagesMade = false;

    std::shared_ptr<LCiTunesPlaylist> m_musicLibrary;
    std::shared_ptr<cadra::mpd::Player> m_iTunes;
    bool m_setup = false;
    std::unique_ptr<quiven::NowPlayingPlayer> m_nowPlayingPlayer;
    std::unique_ptr<quiven::LCNowPlaying> m_nowPlaying;
    std::uint64_t m_playerInfoObserver = 0;

    RecordPaneFactory m_recordPaneFactory;
    ArtistPaneFactory m_artistPaneFactory;
    QPointer<LCSelectedWindowViewController> m_recordAlbumViewController;
    // The album the record pane was made for.
    std::shared_ptr<LCiTunesAlbum> m_recordPaneAlbum;
    QPointer<LCSelectedWindowViewController> m_artistAlbumsViewController;
    QPointer<LCSelectedWindowViewController> m_nowPlayingDialog;
    std::shared_ptr<LCiTunesAlbum> m_selectedAlbum;
    bool m_selectingAlbum = false;
    bool m_selectingTrack = false;
    bool m_detailMode = false;
    bool m_fullScreenMode = false;
    bool m_fullScreenGrowed = false;
    QRectF m_originalWindowFrame;
    QRectF m_screenFrame;
    QRectF m_screenVisibleFrame;
    std::uint64_t m_themeObserver = 0;
    std::uint64_t m_playerTerminatedObserver = 0;
    std::uint64_t m_playerVolumeObserver = 0;
    std::uint64_t m_playerConnectionObserver = 0;
    std::uint64_t m_queueSavedObserver = 0;
    QPointer<QVPlayerMessageView> m_playerMessage;
    PlayerMessageKind m_playerMessageKind = PlayerMessageKind::None;
    QTimer *m_reconnectTimer = nullptr;
    bool m_reconnecting = false;
    bool m_connecting = false;
    bool m_loadRetried = false;
};
