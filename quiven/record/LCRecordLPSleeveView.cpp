#include "LCRecordLPSleeveView.h"

#include "theme/TBThemeFile.h"

#include <cadra/LCiTunesAlbum.h>
#include <hollin/HVImageExtensions.h>

#include <QPainter>

LCRecordLPSleeveView::LCRecordLPSleeveView(QWidget *parent)
    : PFView(parent)
{
}

LCRecordLPSleeveView::~LCRecordLPSleeveView() = default;

QColor LCRecordLPSleeveView::coverColorForAlbum(const LCiTunesAlbum *album)
{
    const std::shared_ptr<PFDataImage> data = album ? album->dataImage() : nullptr;
    if (data) {
        // The artwork loader stores the cover's one-pixel average with the cover, and keeps
        // it when it drops the cover to save memory: no image work when the record opens.
        // 0 (transparent black) is what an album never given an average holds.
        const QRgb pixel = data->averagePixel();
        if (pixel != 0) {
            QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
            one.setPixel(0, 0, pixel);
            return averageColor(one);
        }
        const QImage image = data->image();
        if (!image.isNull())
            return averageColor(image);
    }
    return TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
}

void LCRecordLPSleeveView::load()
{
    loadImage();
    m_layerBackground = m_albumCoverColor;
    QWidget::update();
}

void LCRecordLPSleeveView::loadImage()
{
    const std::shared_ptr<PFDataImage> data = m_recordAlbum ? m_recordAlbum->dataImage() : nullptr;
    const bool ownArtwork = data && (data->averagePixel() != 0 || !data->image().isNull());
    m_albumCoverColor = !ownArtwork && m_lateArtworkColor.isValid()
        ? m_lateArtworkColor
        : coverColorForAlbum(m_recordAlbum.get());
}

void LCRecordLPSleeveView::takeColorOfLateArtwork(const QImage &artwork)
{
    if (artwork.isNull())
        return;
    m_lateArtworkColor = averageColor(artwork);
    m_albumCoverColor = m_lateArtworkColor;
    m_layerBackground = m_lateArtworkColor;
    QWidget::update();
}

void LCRecordLPSleeveView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (!m_layerBackground.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_layerBackground);
}
