#pragma once

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LCiTunesTrack.h"
#include "cadra/MediaLibrary.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

class HVInterfaceTableView;
class HVSegmentedControl;
class HVVerticallyCenteredTextFieldCell;
class LCAlbumArtView;
class LCEnableScrollView;
class LCTracksListModel;
class LCXPodTrackItemCell;
class PFBackgroundColorView;
class QTableView;
class QTimer;
class QVariantAnimation;
class QWidget;

inline const QString QUIVENPREF_TRACKSVIEW__VIEWTYPE_K
    = QStringLiteral("QUIVENPREF_TRACKSVIEW__VIEWTYPE_K");

// The Tracks mode: every item of the library in a random order, as a plain three-column list
// or as large rows with covers, switched by a two-segment control in the toolbar and kept
// across launches. A double-click (or Return) plays the selected track of the form on screen
// and its album goes on from there; the selected track's cover shows in a square at the
// bottom right. With scroll paging on, the plain list snaps to whole pages after a gesture.
//
// Covers come through the album artwork queue, the rows on screen first; nothing here waits
// for a cover to load or decode.
class LCTracksViewController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCTracksViewController)

public:
    static constexpr int kPlainRowHeight = 36;
    static constexpr double kPagingSeconds = 0.382;

    using PlayTrack = std::function<void(const std::shared_ptr<LCiTunesTrack> &)>;

    explicit LCTracksViewController(QObject *parent = nullptr);
    ~LCTracksViewController() override;

    // The library whose items are listed; read at every reload.
    void setLibrary(const std::shared_ptr<LCiTunesPlaylist> &library);
    [[nodiscard]] std::shared_ptr<LCiTunesPlaylist> library() const { return m_library; }
    // How a track is played; the application controller's playTrack unless set.
    void setPlayTrack(PlayTrack play) { m_playTrack = std::move(play); }
    // The toolbar's form control; the application controller's unless set before load.
    void setTracksView_ViewType_SegmentedControl(HVSegmentedControl *control);
    [[nodiscard]] HVSegmentedControl *tracksView_ViewType_SegmentedControl() const;

    // Finishes the set-up once the view has its size; reload calls it the first time.
    void load();
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // A freshly shuffled copy of the library's items in both lists.
    void reload();
    // The library was read again: its items take the places of the ones shown, in the same
    // order (the items gone drop out, new ones follow at the end), and the list keeps its first
    // visible item at the top and its selection where they still exist.
    void reloadKeepingPlace();

    // The items in display order (made on request) and one of them.
    [[nodiscard]] ITLibMediaItemList tracks() const;
    [[nodiscard]] std::shared_ptr<const ITLibMediaItem> trackAtRow(int row) const;
    [[nodiscard]] int numberOfRows() const;

    // Plays the selected track of the form on screen; nothing without a selected row.
    void doubleClick_playTrack();
    // A new track record for the selected item of the form on screen; null without one.
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> selectedTrack() const;
    [[nodiscard]] static std::shared_ptr<LCiTunesTrack>
    track_fromITTrack(const std::shared_ptr<const ITLibMediaItem> &item);
    // Gives the track the album whose cover it shows, and asks for the cover when missing.
    void _setUpdateArtwork_forTrack(const std::shared_ptr<LCiTunesTrack> &track);
    // The album a row's cover comes from: the library's album of the item when it has one,
    // else an album of this view's own for the item's platform album.
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum>
    coverAlbumForItem(const std::shared_ptr<const ITLibMediaItem> &item);
    // The album the item plays on in: the library's album holding it, else one of its own.
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum>
    playAlbumForTrack(const std::shared_ptr<LCiTunesTrack> &track) const;
    // An album whose cover load found none (until its artwork changes).
    [[nodiscard]] bool knownArtless(const LCiTunesAlbum &album) const;

    // The form.
    void change_tracksView__tracksViewType();
    void _update_tracksView_tvType();

    // The selection of one of the two lists changed.
    void tableViewSelectionDidChange(QTableView *table);

    // Paging.
    void scrollViewDidEndLiveScroll();
    void scrollPage();
    void scrollPagingEnabledChanged();
    [[nodiscard]] bool pagingAnimationRunning() const;

    // The cover square.
    void window_didResize();
    void albumArt_size();
    [[nodiscard]] bool legacyScroller() const;

    // Accessors.
    [[nodiscard]] bool scrollPaging_enabled() const { return m_scrollPagingEnabled; }
    [[nodiscard]] int tracksViewType() const { return m_tracksViewType; }
    [[nodiscard]] QWidget *view() const { return m_view; }
    [[nodiscard]] HVInterfaceTableView *tracksTableView() const { return m_tracksTableView; }
    [[nodiscard]] HVInterfaceTableView *XPod_TableView() const { return m_xpodTableView; }
    [[nodiscard]] LCAlbumArtView *albumArt_PictureInPictureView() const { return m_albumArt; }
    [[nodiscard]] PFBackgroundColorView *blackBg_albumArtL() const { return m_blackBg; }
    [[nodiscard]] LCEnableScrollView *sv() const { return m_sv; }
    [[nodiscard]] double scrollView_paging_lastScrollY() const { return m_pagingLastScrollY; }
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> selectedClicked__nowPlayTrack() const
    {
        return m_selectedClickedNowPlayTrack;
    }
    [[nodiscard]] LCTracksListModel *model() const { return m_model; }
    [[nodiscard]] LCXPodTrackItemCell *xpodCell() const { return m_xpodCell; }
    // The bytes the list keeps per track beyond the library's own records.
    [[nodiscard]] std::size_t listBytes() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void applyTheme();
    [[nodiscard]] QTableView *currentTable() const;
    void scheduleOnScreenReport();
    void reportOnScreen();
    void askForCover(const std::shared_ptr<LCiTunesAlbum> &album);
    void requestCover(const std::shared_ptr<LCiTunesAlbum> &album);
    void newImage(const std::shared_ptr<LCiTunesAlbum> &album);
    void showCoverSquare(const std::shared_ptr<LCiTunesAlbum> &album);
    void updateCoverSquareBacking();
    void wantAlbumArtwork(bool wanted);
    void distributeColumnWidth(int oldWidth, int newWidth);
    void gestureMoved();

    std::shared_ptr<LCiTunesPlaylist> m_library;
    PlayTrack m_playTrack;
    QPointer<HVSegmentedControl> m_segmentedControl;

    QPointer<QWidget> m_view;
    LCEnableScrollView *m_sv = nullptr;
    HVInterfaceTableView *m_tracksTableView = nullptr;
    HVInterfaceTableView *m_xpodTableView = nullptr;
    LCTracksListModel *m_model = nullptr;
    HVVerticallyCenteredTextFieldCell *m_textCell = nullptr;
    LCXPodTrackItemCell *m_xpodCell = nullptr;
    LCAlbumArtView *m_albumArt = nullptr;
    PFBackgroundColorView *m_blackBg = nullptr;
    QVariantAnimation *m_pagingAnimation = nullptr;
    QTimer *m_gestureEnd = nullptr;

    bool m_loaded = false;
    bool m_scrollPagingEnabled = false;
    int m_tracksViewType = 0;
    double m_pagingLastScrollY = 0;
    int m_lastTableWidth = -1;
    std::shared_ptr<LCiTunesTrack> m_selectedClickedNowPlayTrack;
    std::shared_ptr<LCiTunesAlbum> m_playAlbum;

    // The library's persistent-identifier map, read at reload (shared, not copied).
    LCTrackMap m_trackMap;
    // Albums of this view's own, for items that stand in no album of the library, one per
    // platform album.
    std::unordered_map<const ITLibAlbum *, std::shared_ptr<LCiTunesAlbum>> m_ownAlbums;
    std::unordered_set<const LCiTunesAlbum *> m_ownAlbumSet;
    std::unordered_set<const LCiTunesAlbum *> m_coverRequests;
    // Album -> its image version when its cover load found nothing.
    std::unordered_map<const LCiTunesAlbum *, std::uint64_t> m_artless;
    LCiTunesAlbumList m_lastOnScreen;
    std::uint64_t m_observers[3] = {};
};
