#pragma once

#include "views/LCKeyHandling.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HVSegmentedControl;
class LCBackButton;
class LCButton;
class LCiTunesPlaylist;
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
class QVToolbarViewController;
class QVWindowTitlebarView;
class QWidget;

inline const QString mainWindow_savedFrame_k = QStringLiteral("mainWindow_savedFrame_k");

// The program's central object: it builds the main window, its toolbar and its title bar,
// starts the library load with a spinning indicator, hands the loaded library to the records
// view, answers the lifecycle events and quits when the main window closes. One per process,
// reached through sharedAppDelegate().
class LCAppDelegate final : public QObject, public LCApplicationKeyHandler {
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
    void applicationDidFinishLaunching();
    // Starts the library load; only the first call does anything.
    void _beginMusicLibraryLoad();
    void setupProgressIndicator();
    void _noArtistsError();
    // A load that failed (MPD unreachable, a refused password, no database): the reason, and
    // the choice to try again or quit.
    void _loadFailedError(const QString &reason);
    // Takes the player (launching our own MPD when that is the one) and reads its state.
    void _iTunes();
    // playingState from the player: 1 playing, 2 paused, else 0.
    void _updatePlayingStateFromiTunes();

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
    [[nodiscard]] QRect appContentViewBounds() const;

    // The toolbar.
    void _setupToolbar();
    void createViewModeTabs();
    void _updatePlayPauseButton(bool reload = false);
    [[nodiscard]] QImage toolbarImage_named(const QString &name) const;
    [[nodiscard]] QImage draw_shuffleIconImage() const;
    void _set_windowColors_toolbarColors();

    // The window frame.
    void enterExitFullScreenMode();
    void _setWindowFrame();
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
    [[nodiscard]] int playingState() const { return m_playingState; }
    [[nodiscard]] bool fullScreen_Growed() const { return m_fullScreenGrowed; }
    [[nodiscard]] QRectF originalWindowFrame() const { return m_originalWindowFrame; }
    [[nodiscard]] QRectF screenFrame() const { return m_screenFrame; }
    [[nodiscard]] QRectF screenVisibleFrame() const { return m_screenVisibleFrame; }

Q_SIGNALS:
    // The library is loaded and shown (the browsing state).
    void libraryShown();

private:
    void startLoad();
    void loadCompleted();
    void buildWindowMenu();
    void showAlert(QMessageBox *alert);

    Options m_options;
    std::function<void()> m_terminator;
    bool m_terminating = false;
    bool m_willTerminateRan = false;
    bool m_awake = false;
    bool m_windowOrderedOut = false;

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
    QWidget *m_typeToSelect = nullptr;
    HVSegmentedControl *m_tracksViewType = nullptr;
    PFBackgroundColorView *m_auxControls = nullptr;
    LCBackButton *m_backButton = nullptr;
    QPointer<LCSpinningProgressIndicator> m_progressIndicator;
    QPointer<LCPreferencesController> m_preferencesController;
    QPointer<QMessageBox> m_alert;
    QAction *m_detailModeOn = nullptr;
    QAction *m_detailModeOff = nullptr;

    // The transport images, made once and again on theme changes.
    QImage m_playImage, m_pauseImage, m_prevImage, m_nextImage;
    bool m_transportImagesMade = false;

    std::shared_ptr<LCiTunesPlaylist> m_musicLibrary;
    std::shared_ptr<cadra::mpd::Player> m_iTunes;
    bool m_setup = false;
    int m_playingState = 0;
    bool m_detailMode = false;
    bool m_fullScreenMode = false;
    bool m_fullScreenGrowed = false;
    QRectF m_originalWindowFrame;
    QRectF m_screenFrame;
    QRectF m_screenVisibleFrame;
    std::uint64_t m_themeObserver = 0;
    std::uint64_t m_playerTerminatedObserver = 0;
};
