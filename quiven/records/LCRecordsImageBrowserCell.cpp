/*
 * Lays out one record's cell and serves the layers the grid asks for. The static frame helpers
 * work with y growing upwards: defaults stacks the subtitle, the title, a gap and the square image
 * from the cell's bottom edge, and adjustedFrames moves those into the records' look. The instance
 * getters apply adjustedFrames to the frames last stored with setDefaultFrames. Layers are made on
 * first request and owned by the cell.
 */
#include "LCRecordsImageBrowserCell.h"

#include "cadra/LCiTunesAlbum.h"

#include <platform/Geometry.h>

LCRecordsImageBrowserCellFrames LCRecordsImageBrowserCellFrames::defaults(const QPointF &origin,
                                                                          double side,
                                                                          double titleHeight,
                                                                          double subtitleHeight)
{
    LCRecordsImageBrowserCellFrames f;
    const double x = origin.x(), y = origin.y();
    f.frame = QRectF(x, y, side, cellHeight(side, titleHeight, subtitleHeight));
    f.subtitle = QRectF(x, y, side, subtitleHeight);
    f.title = QRectF(x, y + subtitleHeight, side, titleHeight);
    f.image = QRectF(x, f.title.bottom() + kTitleGap, side, side); // QRectF::bottom() is y + h
    f.selection = f.frame;
    return f;
}

double LCRecordsImageBrowserCellFrames::cellHeight(double side, double titleHeight,
                                                   double subtitleHeight)
{
    return side + kTitleGap + titleHeight + subtitleHeight;
}

LCRecordsImageBrowserCell::LCRecordsImageBrowserCell(std::shared_ptr<LCiTunesAlbum> album)
    : m_album(std::move(album))
{
}

LCRecordsImageBrowserCell::~LCRecordsImageBrowserCell() = default;

LCRecordsImageBrowserCellFrames
LCRecordsImageBrowserCell::adjustedFrames(const LCRecordsImageBrowserCellFrames &defaults)
{
    LCRecordsImageBrowserCellFrames f = defaults;
    // With y upwards, setHeight keeps the bottom edge, so the 31 points come off the top: in the
    // example 133 becomes 102.
    f.selection.setHeight(defaults.selection.height() - 31);
    // Puts the title's upper edge on the image's lower edge, closing the gap: in the example the
    // title moves from 15–30 to 18–33.
    f.title.moveTop(defaults.image.y() - defaults.title.height());
    // A larger y is higher up, so the artist line rises towards the title, by R(5.2143) for a
    // 15-point line.
    f.subtitle.moveTop(defaults.subtitle.y() + platform::R(0.34762 * defaults.subtitle.height()));
    return f;
}

QRectF LCRecordsImageBrowserCell::selectionFrame() const
{
    return adjustedFrames(m_defaults).selection;
}

QRectF LCRecordsImageBrowserCell::titleFrame() const
{
    return adjustedFrames(m_defaults).title;
}

QRectF LCRecordsImageBrowserCell::subtitleFrame() const
{
    return adjustedFrames(m_defaults).subtitle;
}

hollin::Layer *LCRecordsImageBrowserCell::layerForType(LayerType type)
{
    switch (type) {
    case LayerType::Placeholder:
        // A record whose cover has not arrived shows nothing where a placeholder would be.
        if (!m_blankPlaceholderLayer)
            m_blankPlaceholderLayer = std::make_unique<hollin::Layer>();
        return m_blankPlaceholderLayer.get();
    case LayerType::Selection:
        // The grid marks no selection: the opened record is the mark.
        if (!m_applesSelectionLayer)
            m_applesSelectionLayer = std::make_unique<hollin::Layer>();
        return m_applesSelectionLayer.get();
    case LayerType::Foreground:
        // Made only on a request while the cell is selected, and kept after it is deselected;
        // every later request hides it again.
        if (m_selected && !m_appleTVSelectionLayer) {
            m_appleTVSelectionLayer = std::make_unique<hollin::Layer>();
            QRectF frame = selectionFrame();
            frame.setHeight(frame.height() - 31);
            m_appleTVSelectionLayer->setFrame(frame);
        }
        if (m_appleTVSelectionLayer) {
            m_appleTVSelectionLayer->setHidden(true);
            return m_appleTVSelectionLayer.get();
        }
        return nullptr;
    case LayerType::Background:
        break;
    }
    return nullptr;
}

void LCRecordsImageBrowserCell::displayLayer(hollin::Layer &layer) const
{
    // A cell without an album, or whose album has no loaded artwork, gives the layer an empty
    // image.
    const auto dataImage = m_album ? m_album->dataImage() : nullptr;
    layer.setContents(dataImage ? dataImage->image() : QImage());
}
