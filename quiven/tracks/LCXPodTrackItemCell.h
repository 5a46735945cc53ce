#pragma once

#include "cadra/MediaLibrary.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

class LCiTunesAlbum;
class LCTracksViewController;

// The large rows of the tracks list: the album cover in a square at the left, and the title,
// artist and album stacked beside it. The cover is the one the album artwork queue loaded
// for the row's album; a row whose cover has not arrived draws without it and is drawn again
// when it comes. Covers are kept class-wide at row size, one per album, until the next theme
// change.
class LCXPodTrackItemCell final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCXPodTrackItemCell)

public:
    static constexpr int kRowHeight = 84;

    explicit LCXPodTrackItemCell(QObject *parent = nullptr);

    [[nodiscard]] LCTracksViewController *tvc() const { return m_tvc; }
    void setTvc(LCTracksViewController *tvc) { m_tvc = tvc; }
    [[nodiscard]] const std::shared_ptr<const ITLibMediaItem> &track() const { return m_track; }
    void setTrack(std::shared_ptr<const ITLibMediaItem> track) { m_track = std::move(track); }
    [[nodiscard]] const QImage &track_albumImage() const { return m_trackAlbumImage; }
    void setTrack_albumImage(const QImage &image) { m_trackAlbumImage = image; }
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on) { m_highlighted = on; }

    // Draws the row for `track` into frame (the table's flipped coordinates).
    void drawInteriorWithFrame(QPainter *painter, const QRectF &frame);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The class-wide text attributes, made at first use and again on every theme change.
    struct TextAttributes {
        QFont font;
        QColor color;
    };
    struct Attributes {
        TextAttributes title, subtitle, titleHighlighted, subtitleHighlighted;
    };
    [[nodiscard]] static const Attributes &attributes();
    // What a theme change does: new attribute sets from the theme, an empty cover cache.
    static void rebuildAttributes();

    // The album's cover at `pixels` square, from the class-wide cache when it holds this
    // version of it; scaled from `source` and kept otherwise.
    [[nodiscard]] static QImage cachedCover(const LCiTunesAlbum &album, const QImage &source,
                                            int pixels);
    [[nodiscard]] static int cachedCoverCount();

private:
    QPointer<LCTracksViewController> m_tvc;
    std::shared_ptr<const ITLibMediaItem> m_track;
    QImage m_trackAlbumImage;
    bool m_highlighted = false;
};
