#pragma once

#include <hollin/PFView.h>

#include <QColor>
#include <QPointer>

#include <memory>

class LCiTunesAlbum;

// The sleeve beside an opened record's cover: a panel in the cover's average colour on which
// the track list lies. Its background is set once, in load(); a later loadImage() changes
// only albumCoverColor, which the rows take their colours from.
class LCRecordLPSleeveView final : public PFView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCRecordLPSleeveView)

public:
    explicit LCRecordLPSleeveView(QWidget *parent = nullptr);
    ~LCRecordLPSleeveView() override;

    // Set up: call once, after recordAlbum is set.
    void load();
    // Recomputes albumCoverColor from the album's artwork.
    void loadImage();

    [[nodiscard]] const std::shared_ptr<LCiTunesAlbum> &recordAlbum() const
    {
        return m_recordAlbum;
    }
    void setRecordAlbum(std::shared_ptr<LCiTunesAlbum> album) { m_recordAlbum = std::move(album); }
    [[nodiscard]] QColor albumCoverColor() const { return m_albumCoverColor; }
    void setAlbumCoverColor(const QColor &color) { m_albumCoverColor = color; }
    // The record's cover view, kept here for the owner.
    [[nodiscard]] QWidget *albumArtView() const { return m_albumArtView; }
    void setAlbumArtView(QWidget *view) { m_albumArtView = view; }

    // The album's artwork arrived only after load() (its cover had not been decoded yet): the
    // sleeve takes the artwork's colour after all, and keeps it for later loadImage() calls,
    // which have no artwork of the album's own to go by.
    void takeColorOfLateArtwork(const QImage &artwork);

    // What load() painted the sleeve with.
    [[nodiscard]] QColor layerBackgroundColor() const { return m_layerBackground; }

    // The sleeve colour of an album: the average colour of its artwork, else (no artwork)
    // the theme's window background.
    [[nodiscard]] static QColor coverColorForAlbum(const LCiTunesAlbum *album);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<LCiTunesAlbum> m_recordAlbum;
    QColor m_albumCoverColor;
    QPointer<QWidget> m_albumArtView;
    QColor m_layerBackground;
    QColor m_lateArtworkColor;
};
