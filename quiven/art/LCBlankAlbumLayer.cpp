#include "LCBlankAlbumLayer.h"

#include "theme/TBThemeFile.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/LCiTunesArtist.h>
#include <hollin/HVColorExtensions.h>
#include <hollin/HVFonts.h>
#include <hollin/HVTextMeasure.h>

#include <QPainter>

namespace {

const QString kCoverFont = QStringLiteral("HelveticaNeue-Light");

} // namespace

LCBlankAlbumLayer::LCBlankAlbumLayer() = default;

LCBlankAlbumLayer::~LCBlankAlbumLayer() = default;

double LCBlankAlbumLayer::fontSizeForHeight(double layerHeight, double mainWindowHeight)
{
    const float contentHeight = static_cast<float>(mainWindowHeight - 58.0);
    const float scale = contentHeight > 0 ? static_cast<float>(layerHeight) / contentHeight : 1.0f;
    return static_cast<double>(scale * 42.0f) + 25.956;
}

void LCBlankAlbumLayer::update(const QRectF &superlayerBounds, double mainWindowHeight)
{
    if (m_showArtist)
        setFrame(superlayerBounds);
    if (!backgroundColor().isValid()) {
        const QColor themed = TBThemeFile::colorNamed(QStringLiteral("BLANKALBUM_COLOR"));
        // Without a theme loaded (tools, early start) the cover is black, as text art is.
        setBackgroundColor(themed.isValid() ? themed : QColor(Qt::black));
    }
    const QRectF b = bounds();
    const double size = fontSizeForHeight(b.height(), mainWindowHeight);

    if (!m_titleText) {
        m_titleText = std::make_unique<HVSmoothTextLayer>();
        m_titleText->setFont(kCoverFont);
        m_titleText->setFontSize(size);
        m_titleText->setForegroundColor(whiteOrBlackOnBackgroundColor(backgroundColor()));
        m_titleText->setBackgroundColor(backgroundColor());
        m_titleText->setFrame(b);
        m_titleText->setWrapped(true);

        m_artistText = std::make_unique<HVSmoothTextLayer>();
        m_artistText->setFont(kCoverFont);
        m_artistText->setFontSize(size);
        QColor faded = m_titleText->foregroundColor();
        faded.setAlphaF(0.4);
        m_artistText->setForegroundColor(faded);
        m_artistText->setBackgroundColor(m_titleText->backgroundColor());
        m_artistText->setFrame(QRectF());
        m_artistText->setWrapped(true);
    }

    // The type follows the size it is measured at. Had it kept the size of the first update
    // while the measuring followed the new height, a cover made larger, or in a window grown
    // taller, would cut its title off at the bottom of a frame measured for smaller type.
    m_titleText->setFontSize(size);
    m_artistText->setFontSize(size);
    auto measuringFont = hollin::fontNamed(kCoverFont, size);
    if (measuringFont) {
        measuringFont->setStyleStrategy(QFont::PreferAntialias);
        measuringFont->setHintingPreference(QFont::PreferNoHinting);
    }

    const QString title = m_album ? m_album->title() : QString();
    m_titleText->setString(title);
    // The title layer follows the cover's width, so its width is the cover's.
    const double titleHeight = hollin::heightOfTextForWidth(title, measuringFont, b.width());
    // Hangs from the top edge: in the layer's y-down coordinates that is y = 0.
    m_titleText->setFrame(QRectF(0, 0, b.width(), titleHeight));

    if (m_showArtist) {
        // The artist's name, or "Tracks" under a record of an artist's album-less tracks.
        const QString name = m_album ? m_album->subtitle() : QString();
        m_artistText->setString(name);
        const double artistHeight = hollin::heightOfTextForWidth(name, measuringFont, b.width());
        m_artistText->setFrame(QRectF(0, titleHeight, b.width(), artistHeight));
    }
}

void LCBlankAlbumLayer::drawInContext(QPainter &painter) const
{
    hollin::Layer::drawInContext(painter);
    if (m_titleText)
        m_titleText->render(painter);
    if (m_artistText && m_showArtist)
        m_artistText->render(painter);
}
