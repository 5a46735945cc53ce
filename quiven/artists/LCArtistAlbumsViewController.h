#pragma once

#include "artists/LCArtistAlbumsCollectionView.h"
#include "panes/LCSelectedWindowViewController.h"
#include "panes/TBSheetWindow.h"
#include "views/LCView.h"

#include "cadra/LCiTunesArtist.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class LCArtistAlbumsCollectionView;
class LCArtistAlbum_CollectionViewItem;
class QScrollArea;

namespace platform {
struct Notification;
}

// The artist albums pane: every album of one artist as a grid of covers with their titles,
// by release year. Choosing an album opens it as a record over this pane, with this pane as
// the way back. The covers of the whole discography are asked for when the grid is built;
// each arriving cover refreshes its own item.
class LCArtistAlbumsViewController final : public LCSelectedWindowViewController {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCArtistAlbumsViewController)

public:
    static inline const QString kItemIdentifier = QStringLiteral("ARTISTALBUMS_ALBUM");

    explicit LCArtistAlbumsViewController(QObject *parent = nullptr);
    ~LCArtistAlbumsViewController() override;

    [[nodiscard]] std::shared_ptr<LCiTunesArtist> artist() const { return m_artist; }
    void setArtist(const std::shared_ptr<LCiTunesArtist> &artist) { m_artist = artist; }
    // The same artist in a library read again: the open pane shows its albums now.
    void showArtistAgain(const std::shared_ptr<LCiTunesArtist> &artist);
    [[nodiscard]] QWidget *artistCellTapped() const { return m_artistCellTapped; }
    void setArtistCellTapped(QWidget *cell) { m_artistCellTapped = cell; }

    // The base's pane window, then (once) the album grid.
    void load() override;
    // Drops the grid and the cover observation, closes, and is no longer the application
    // controller's artist pane.
    void close() override;
    // The pane covers the resized window as it would when opened at that size: left at its
    // old size in a grown window, the artist columns showed beside it.
    void windowDidResize() override;

    [[nodiscard]] LCArtistAlbumsCollectionView *albumsCollectionView() const
    {
        return m_albumsCollectionView;
    }
    [[nodiscard]] QScrollArea *albumsScrollView() const { return m_scrollView; }
    [[nodiscard]] const LCiTunesAlbumList &sortedAlbums() const { return m_sortedAlbums; }

    // Collection data source and delegate.
    [[nodiscard]] int collectionView_numberOfItemsInSection() const;
    LCArtistAlbum_CollectionViewItem *collectionView_itemForIndex(int index);
    // Opens the album at the index (-1: none found, which clears the selected album).
    void selectionChanged(int index);

    void load_fullDiscography_images();
    void loaded_albumArt_forAlbum(const platform::Notification &notification);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    void removeObserver();
    // The play badge on the cover of the album that plays, none on the others.
    void updateNowPlayingBadges();
    void updateNowPlayingBadge(LCArtistAlbum_CollectionViewItem &item) const;
    // The item edge for the scroll view's width now: four items to a row at any window size,
    // as when the pane opens at that size.
    void layOutItemsForWidth();

    std::shared_ptr<LCiTunesArtist> m_artist;
    QPointer<QWidget> m_artistCellTapped;
    QPointer<QScrollArea> m_scrollView;
    QPointer<LCArtistAlbumsCollectionView> m_albumsCollectionView;
    LCiTunesAlbumList m_sortedAlbums;
    std::uint64_t m_coverObserver = 0;
    std::uint64_t m_nowPlayingObserver = 0;
    int m_scrollerWidth = 0;
};
