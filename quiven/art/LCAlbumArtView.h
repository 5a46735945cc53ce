#pragma once

#include "LCAlbumYearText.h"

#include <hollin/LCImageView.h>
#include <hollin/PFLabel.h>
#include <hollin/PFView.h>

#include <QPointer>

#include <functional>
#include <memory>

namespace hollin {
class Layer;
}
class LCBlankAlbumLayer;
class LCiTunesAlbum;

// The cover of one album shown large (the opened record, an artist's album grid, the tracks
// view): the artwork stretched over the square on black, or, for an album without artwork, a
// text cover (LCBlankAlbumLayer); and a release-year badge in the bottom-right corner, small
// (a label) for a badge scale up to 1, or the larger drawn LCAlbumYearText above that.
//
// The owner calls setAlbum each time the album changes or its artwork arrives. A view that is
// reused for another album switches between the two states without animating.
class LCAlbumArtView final : public PFView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCAlbumArtView)

public:
    using Action = std::function<void(LCAlbumArtView *)>;

    explicit LCAlbumArtView(QWidget *parent = nullptr);
    ~LCAlbumArtView() override;

    void setAlbum(const std::shared_ptr<LCiTunesAlbum> &album);
    // A sharper decode of the same artwork (the opened record's full-size cover) in place of
    // what setAlbum showed, the text cover included; a null image changes nothing. The next
    // setAlbum goes back to the album's own image.
    void showFullSizeArtwork(const QImage &image);
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> album() const { return m_album; }

    // In an artist's album grid the text cover leaves the artist out.
    [[nodiscard]] bool inCollectionView() const { return m_inCollectionView; }
    void setInCollectionView(bool on) { m_inCollectionView = on; }

    // The play badge in the bottom-left corner: 0 none, 1 the album plays, 2 it is paused.
    [[nodiscard]] int nowPlayingBadge() const { return m_nowPlayingBadge; }
    void setNowPlayingBadge(int badge);

    // The year badge's scale; 0 stands for 1 from the next setAlbum on.
    [[nodiscard]] float yearScale() const { return m_yearScale; }
    void setYearScale(float scale) { m_yearScale = scale; }

    // An image view slot of the owner's; this view only hides it when the album has no
    // artwork.
    [[nodiscard]] LCImageView *imageView() const { return m_imageView; }
    void setImageView(LCImageView *view) { m_imageView = view; }

    // Called with this view when it is clicked; nothing without an action.
    [[nodiscard]] const Action &action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // The parts, for the owner and tests; null while absent.
    [[nodiscard]] const hollin::Layer *imageLayer() const { return m_imageLayer.get(); }
    [[nodiscard]] const LCBlankAlbumLayer *blankAlbum() const { return m_blankAlbum.get(); }
    [[nodiscard]] PFLabel *albumYearLabel() const { return m_albumYearLabel; }
    [[nodiscard]] LCAlbumYearText *yearText() const { return m_yearText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateYearBadge();
    // The height the text cover's type is scaled against: the window the view is in.
    [[nodiscard]] double mainWindowHeight() const;

    std::shared_ptr<LCiTunesAlbum> m_album;
    std::unique_ptr<hollin::Layer> m_imageLayer;
    std::unique_ptr<LCBlankAlbumLayer> m_blankAlbum;
    QPointer<LCImageView> m_imageView;
    QPointer<PFLabel> m_albumYearLabel;
    QPointer<LCAlbumYearText> m_yearText;
    Action m_action;
    float m_yearScale = 0;
    bool m_inCollectionView = false;
    int m_nowPlayingBadge = 0;
};
