#pragma once

#include "LCRecordLPSleeveView.h"
#include "LCTrackTableView.h"
#include "panes/LCSelectedWindowViewController.h"
#include "panes/TBSheetWindow.h"
#include "views/LCView.h"
#include "views/LCScrollView.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class LCAlbumArtView;
class LCAppDelegate;
class LCiTunesAlbum;
class LCiTunesTrack;
class LCTrackListItemView;
class QSoundEffect;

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
    // The album's artwork decoded at full size for the large cover, once it has arrived.
    [[nodiscard]] QImage fullSizeImage() const { return m_fullSizeImage; }
    [[nodiscard]] LCTrackTableView *recordTrackList() const { return m_recordTrackList; }
    [[nodiscard]] LCRecordLPSleeveView *recordLPSleeve() const { return m_recordLPSleeve; }
    [[nodiscard]] LCScrollView *trackListScrollView() const { return m_scrollView; }
    [[nodiscard]] QColor trackListTextColor() const { return m_trackListTextColor; }
    [[nodiscard]] double listNumbersWidth() const { return m_listNumbersWidth; }
    // The lyrics mode's fields, unused until that mode exists.
    [[nodiscard]] QString lyrics_Text() const { return m_lyricsText; }
    [[nodiscard]] QWidget *lyricsView() const { return m_lyricsView; }
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> currentTrack_lyricsFetch() const
    {
        return m_currentTrackLyricsFetch;
    }
    [[nodiscard]] QWidget *lyricsMode_Button() const { return m_lyricsModeButton; }

    // Whether the list gives room to a scroller of its own (scrollers that do not float).
    [[nodiscard]] bool usesLegacyScrollers() const;

private:
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> trackAtRow(int row) const;
    void buildRecordView();
    void playClickSound();
    void requestFullSizeImage();

    [[nodiscard]] std::shared_ptr<LCiTunesTrack> nowPlayingTrack() const;
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> nowPlayingAlbum() const;
    static void openRecordForDiagnostics(LCAppDelegate *app);

    Playback m_playback;

    bool m_lyricsMode = false;
    std::shared_ptr<LCiTunesAlbum> m_recordAlbum;
    QPointer<QWidget> m_recordView;
    QPointer<QWidget> m_recordImageView;
    QImage m_fullSizeImage;
    QPointer<LCTrackTableView> m_recordTrackList;
    QPointer<LCRecordLPSleeveView> m_recordLPSleeve;
    QPointer<LCScrollView> m_scrollView;
    QColor m_trackListTextColor;
    double m_listNumbersWidth = 0;
    QString m_lyricsText;
    QPointer<QWidget> m_lyricsView;
    std::shared_ptr<LCiTunesTrack> m_currentTrackLyricsFetch;
    QPointer<QWidget> m_lyricsModeButton;
};
