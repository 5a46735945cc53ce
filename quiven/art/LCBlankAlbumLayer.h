#pragma once

#include <hollin/HVSmoothTextLayer.h>
#include <hollin/Layer.h>

#include <memory>

class LCiTunesAlbum;

// The cover of an album without artwork: the title in large light type hanging from the top
// edge, the artist's name under it at 40 % opacity, on a square of the theme's
// "BLANKALBUM_COLOR". The text is white on dark backgrounds and black on light ones.
//
// Frames are in the owner's (Qt, y-down) coordinates; the text layers' frames are in this
// layer's own.
class LCBlankAlbumLayer final : public hollin::Layer {
public:
    LCBlankAlbumLayer();
    ~LCBlankAlbumLayer() override;

    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> album() const { return m_album; }
    void setAlbum(const std::shared_ptr<LCiTunesAlbum> &album) { m_album = album; }

    // With the artist, the layer fills its superlayer; without, only the title is drawn.
    [[nodiscard]] bool showArtist() const { return m_showArtist; }
    void setShowArtist(bool show) { m_showArtist = show; }

    // Lays the album's text out again. superlayerBounds is the owner's bounds (the layer
    // takes them as its frame when it shows the artist); mainWindowHeight scales the type.
    void update(const QRectF &superlayerBounds, double mainWindowHeight);

    // The text layers; null before the first update.
    [[nodiscard]] const HVSmoothTextLayer *titleText() const { return m_titleText.get(); }
    [[nodiscard]] const HVSmoothTextLayer *artistText() const { return m_artistText.get(); }

    // The type size of a cover this high in a main window that high: the cover's share of the
    // window's content height (the window less its 58-point title bar and toolbar), times 42,
    // on top of 25.956 points, worked in single precision. A window of 58 points or less
    // has no content height to share; the cover then counts as filling it (share 1).
    [[nodiscard]] static double fontSizeForHeight(double layerHeight, double mainWindowHeight);

    void drawInContext(QPainter &painter) const override;

private:
    std::shared_ptr<LCiTunesAlbum> m_album;
    std::unique_ptr<HVSmoothTextLayer> m_titleText;
    std::unique_ptr<HVSmoothTextLayer> m_artistText;
    bool m_showArtist = true;
};
