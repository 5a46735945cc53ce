#pragma once

#include <hollin/Layer.h>

#include <QRectF>

#include <memory>

class LCiTunesAlbum;

// The frames of one records-grid cell, with y growing upwards from the grid's bottom-left
// corner, as the cell's drawing rules are stated.
struct LCRecordsImageBrowserCellFrames {
    QRectF frame; // the whole cell: the image with its two text lines under it
    QRectF image; // the square cover
    QRectF title; // the album title
    QRectF subtitle; // the artist name
    QRectF selection; // where a selection mark would go

    // The grid's default frames for a cell whose bottom-left corner is at origin: a square
    // image of side `side` on top, a small gap, then a title line of titleHeight and a
    // subtitle line of subtitleHeight. The selection covers the image and the text.
    [[nodiscard]] static LCRecordsImageBrowserCellFrames
    defaults(const QPointF &origin, double side, double titleHeight, double subtitleHeight);
    // The height of such a cell.
    [[nodiscard]] static double cellHeight(double side, double titleHeight, double subtitleHeight);

    static constexpr double kTitleGap = 3;
};

// One record of the records grid: the album's cover with its title and artist under it. It
// moves the title right under the cover and the artist line up towards the title, and
// draws no placeholder and no selection mark: a record without a cover shows nothing there.
class LCRecordsImageBrowserCell final {
public:
    enum class LayerType { Background, Foreground, Selection, Placeholder };

    explicit LCRecordsImageBrowserCell(std::shared_ptr<LCiTunesAlbum> album);
    ~LCRecordsImageBrowserCell();
    LCRecordsImageBrowserCell(const LCRecordsImageBrowserCell &) = delete;
    LCRecordsImageBrowserCell &operator=(const LCRecordsImageBrowserCell &) = delete;

    [[nodiscard]] const std::shared_ptr<LCiTunesAlbum> &album() const { return m_album; }

    // The grid's default frames for where the cell is now.
    void setDefaultFrames(const LCRecordsImageBrowserCellFrames &frames) { m_defaults = frames; }
    [[nodiscard]] const LCRecordsImageBrowserCellFrames &defaultFrames() const
    {
        return m_defaults;
    }

    [[nodiscard]] QRectF frame() const { return m_defaults.frame; }
    [[nodiscard]] QRectF imageFrame() const { return m_defaults.image; }
    // 31 points less high than the default, from the same origin.
    [[nodiscard]] QRectF selectionFrame() const;
    // Right under the image, without a gap.
    [[nodiscard]] QRectF titleFrame() const;
    // Raised by R(0.34762 × its height).
    [[nodiscard]] QRectF subtitleFrame() const;
    // All three above, for a cell with these default frames.
    [[nodiscard]] static LCRecordsImageBrowserCellFrames
    adjustedFrames(const LCRecordsImageBrowserCellFrames &defaults);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // The layer the grid draws for a type: empty layers for the placeholder and the
    // selection; for the foreground, once the cell has been selected, a layer of its own
    // that stays hidden. Null: the grid's own (it has none to draw).
    [[nodiscard]] hollin::Layer *layerForType(LayerType type);
    // Gives a layer the album's artwork as its contents (none while it is not loaded).
    void displayLayer(hollin::Layer &layer) const;

    [[nodiscard]] const hollin::Layer *blankPlaceholderLayer() const
    {
        return m_blankPlaceholderLayer.get();
    }
    [[nodiscard]] const hollin::Layer *applesSelectionLayer() const
    {
        return m_applesSelectionLayer.get();
    }
    [[nodiscard]] const hollin::Layer *appleTVSelectionLayer() const
    {
        return m_appleTVSelectionLayer.get();
    }

private:
    std::shared_ptr<LCiTunesAlbum> m_album;
    LCRecordsImageBrowserCellFrames m_defaults;
    std::unique_ptr<hollin::Layer> m_blankPlaceholderLayer;
    std::unique_ptr<hollin::Layer> m_applesSelectionLayer;
    std::unique_ptr<hollin::Layer> m_appleTVSelectionLayer;
    bool m_selected = false;
};
