#pragma once

#include "LCLyricsTextView.h"
#include "LCRecordLPSleeveView.h"
#include "LCTrackTableView.h"
#include "controls/LCPictureTextButton.h"
#include "panes/LCSelectedWindowViewController.h"
#include "panes/TBSheetWindow.h"
#include "views/LCScrollView.h"
#include "views/LCView.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cadra/LBLyricsFetch.h>
#include <cadra/MpdPlaybackPosition.h>
#include <hollin/PFBackgroundColorView.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class LCAlbumArtView;
class LCAppDelegate;
class LCiTunesAlbum;
class LCiTunesTrack;
class LCTrackListItemView;
class QSoundEffect;

// What the lyrics sources before the web and LRCLIB use besides title and artist.
struct LyricsTrackDetails {
    QString album;
    QString fileLocation; // empty when the file is out of reach
    double duration = 0; // seconds; 0 when unknown
};

// An opened record, in an item pane over the main window: the large cover on the left, the
// sleeve in the cover's colour on the right with the album's track list. Clicking a track
// plays it with a short click; the playing track is marked and scrolled to when it changes;
// clicking the cover goes back to the artist pane the record was opened from.
class LCRecordAlbumViewController final : public LCSelectedWindowViewController,
                                          public LCTrackTableDataSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCRecordAlbumViewController)

public:
    // What the pane needs of the now-playing state and of the player. Unset parts are the
    // application controller's; tests can hand in their own.
    struct Playback {
        std::function<std::shared_ptr<LCiTunesTrack>()> nowPlayingTrack;
        std::function<std::shared_ptr<LCiTunesAlbum>()> nowPlayingAlbum;
        std::function<void(const std::shared_ptr<LCiTunesTrack> &)> playTrack;
        // True while the application itself changes the selection of a track list.
        std::function<bool()> selectingTrack;
    };

    explicit LCRecordAlbumViewController(QObject *parent = nullptr);
    ~LCRecordAlbumViewController() override;

    void setPlayback(Playback playback) { m_playback = std::move(playback); }

    // Makes the application controller open albums in record panes.
    static void registerWithAppDelegate(LCAppDelegate *app);

    // Builds the pane on first use, refreshes it on later shows.
    void load() override;
    // Shows the album's cover on the sleeve and the art view.
    void loadImage();
    // Follows the playing track: with reload, the rows are asked again so the marks move;
    // the list scrolls to the playing track when it is one of this album's.
    void _updateForNowPlayingTrackAndScrollTrackList(bool reload) override;

    // Closes the record and shows the artist pane it was opened from again.
    void backTo_closeRecord__thisRecord();
    // Closes the pane.
    void close() override;

    // The track list's data source and delegate.
    int numberOfRowsInTableView(LCTrackTableView *table) override;
    QWidget *tableView_viewForRow(LCTrackTableView *table, int row) override;
    HVCustomColorRowView *tableView_rowViewForRow(LCTrackTableView *table, int row) override;
    double tableView_heightOfRow(LCTrackTableView *table, int row) override;
    void tableViewSelectionDidChange(LCTrackTableView *table) override;
    void tableViewSelectionIsChanging(LCTrackTableView *table) override { Q_UNUSED(table) }
    // A reused or new track cell.
    [[nodiscard]] LCTrackListItemView *trackListCellView();

    // The click's sound, made when first asked for: "playTrack" at volume 0.38.
    [[nodiscard]] static QSoundEffect *playTrackSound();
    [[nodiscard]] static QString playTrackSoundResource();
    // How often the click sound was started in this process (each click restarts it).
    [[nodiscard]] static int playTrackSoundStarts();

    // Fields.
    [[nodiscard]] bool lyrics_Mode() const { return m_lyricsMode; }
    void setLyrics_Mode(bool mode) { m_lyricsMode = mode; }
    [[nodiscard]] const std::shared_ptr<LCiTunesAlbum> &recordAlbum() const
    {
        return m_recordAlbum;
    }
    void setRecordAlbum(std::shared_ptr<LCiTunesAlbum> album) { m_recordAlbum = std::move(album); }
    [[nodiscard]] QWidget *recordView() const { return m_recordView; }
    [[nodiscard]] LCAlbumArtView *recordImageView() const;
    // The full-size decode arrived: the large cover shows it, and a sleeve that had no colour
    // of the album's own (its cover not decoded when the record opened) takes it from it.
    void fullSizeImageDidLoad(const QImage &image);
    // The album's artwork decoded at full size for the large cover, once it has arrived.
    [[nodiscard]] QImage fullSizeImage() const { return m_fullSizeImage; }
    [[nodiscard]] LCTrackTableView *recordTrackList() const { return m_recordTrackList; }
    [[nodiscard]] LCRecordLPSleeveView *recordLPSleeve() const { return m_recordLPSleeve; }
    [[nodiscard]] LCScrollView *trackListScrollView() const { return m_scrollView; }
    [[nodiscard]] QColor trackListTextColor() const { return m_trackListTextColor; }
    [[nodiscard]] double listNumbersWidth() const { return m_listNumbersWidth; }
    // The lyrics mode's fields: the words' view, the tinted panel over the cover, the latest
    // fetcher and the toolbar's "Lyrics" button (absent while the feature is off).
    [[nodiscard]] LCLyricsTextView *lyrics_Text() const { return m_lyricsText; }
    [[nodiscard]] PFBackgroundColorView *lyricsView() const { return m_lyricsView; }
    [[nodiscard]] LBLyricsFetch *currentTrack_lyricsFetch() const
    {
        return m_currentTrackLyricsFetch;
    }
    [[nodiscard]] LCPictureTextButton *lyricsMode_Button() const { return m_lyricsModeButton; }
    [[nodiscard]] LCScrollView *lyricsScrollView() const { return m_lyricsScrollView; }

    // Lyrics mode.
    // The feature's switch, "LYRICS_DOSPROMPTFEATURE_K" (off when absent).
    [[nodiscard]] static bool lyricsFeatureOn();
    // Shows or hides the words over the cover; builds their views the first time.
    void toggle_lyricsMode();
    // Looks up the words of the playing track (nothing when its title is empty).
    void fetchLyrics_forCurrentTrack();
    void fetchLyrics_forCurrentTrack_(const QString &title, const QString &artist,
                                      const LyricsTrackDetails &details = {});
    // A fetcher has its answer: the latest fetcher's words are shown.
    void lyricsDidFetch();
    void lyrics_ontoComposition();
    void lyricsFetch_loadProgress() { }
    // The time into the playing track, for timed words: marks the line being sung.
    void setLyricsElapsed(double seconds);
    // Where the lookups go; unset, the settings say (tests point them at their own server).
    void setLyricsFetchOptions(std::optional<cadra::lyrics::FetchOptions> options)
    {
        m_lyricsFetchOptions = std::move(options);
    }
    // The line under the words for a finished lookup: its source, or "No lyrics found".
    [[nodiscard]] static QString lyricsSourceLine(const LBLyricsFetch &fetch);

    // Whether the list gives room to a scroller of its own (scrollers that do not float).
    [[nodiscard]] bool usesLegacyScrollers() const;

private:
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> trackAtRow(int row) const;
    void buildRecordView();
    void playClickSound();
    void requestFullSizeImage();

    [[nodiscard]] std::shared_ptr<LCiTunesTrack> nowPlayingTrack() const;
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> nowPlayingAlbum() const;
    void addLyricsButton();
    void buildLyricsViews();
    void applyLyricsColors();
    void updateLyricsPositionPolling();
    void lyricsPositionRead(const cadra::mpd::PlaybackPosition &position);
    static void openRecordForDiagnostics(LCAppDelegate *app);

    Playback m_playback;

    bool m_lyricsMode = false;
    std::shared_ptr<LCiTunesAlbum> m_recordAlbum;
    QPointer<QWidget> m_recordView;
    QPointer<QWidget> m_recordImageView;
    QImage m_fullSizeImage;
    bool m_sleeveHasAlbumColor = false;
    QPointer<LCTrackTableView> m_recordTrackList;
    QPointer<LCRecordLPSleeveView> m_recordLPSleeve;
    QPointer<LCScrollView> m_scrollView;
    QColor m_trackListTextColor;
    double m_listNumbersWidth = 0;
    QPointer<LCLyricsTextView> m_lyricsText;
    QPointer<PFBackgroundColorView> m_lyricsView;
    QPointer<LCScrollView> m_lyricsScrollView;
    QPointer<LBLyricsFetch> m_currentTrackLyricsFetch;
    QPointer<LCPictureTextButton> m_lyricsModeButton;
    std::optional<cadra::lyrics::FetchOptions> m_lyricsFetchOptions;
    // MPD's position in the song, asked for while timed words are shown.
    QPointer<cadra::mpd::PlaybackPositionReader> m_positionReader;
    QPointer<QTimer> m_positionTimer;
};
