/*
 * Draws text with a blurred shadow. drawInteriorWithFrame renders the plain text onto a
 * transparent layer padded for the blur. shadowImage blurs that layer's alpha with three box
 * passes and tints it with the shadow colour. The offset shadow and then the text are drawn
 * kLayeredDraws times. Without a valid shadow colour, a valid text colour and a non-empty frame,
 * the base cell draws as usual.
 */
#include "LCShadowTextFieldCell.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

LCShadowTextFieldCell::LCShadowTextFieldCell(QObject *parent)
    : PFVerticallyCenteredTextFieldCell(parent)
{
}

namespace {

// One horizontal then vertical running-sum box blur of an 8-bit plane.
void boxBlur(std::vector<int> &plane, int width, int height, int radius)
{
    // A radius of 0 leaves the plane untouched; small blur radii round to it, e.g. blurRadius 2 at
    // ratio 1 gives sigma 1 and box round(0.414) = 0.
    if (radius <= 0)
        return;
    std::vector<int> tmp(plane.size());
    // Each output is the mean of span samples. Indices past the border are clamped, so the edge
    // pixel counts once for each missing sample.
    const int span = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        int sum = 0;
        for (int x = -radius; x <= radius; ++x)
            sum += plane[y * width + std::clamp(x, 0, width - 1)];
        // The window slides by adding the sample entering on the right and dropping the one
        // leaving on the left, so a row costs one pass whatever the radius.
        for (int x = 0; x < width; ++x) {
            tmp[y * width + x] = sum / span;
            sum += plane[y * width + std::min(x + radius + 1, width - 1)];
            sum -= plane[y * width + std::max(x - radius, 0)];
        }
    }
    // The vertical pass reads the horizontal result from tmp and writes back into plane.
    for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += tmp[std::clamp(y, 0, height - 1) * width + x];
        for (int y = 0; y < height; ++y) {
            plane[y * width + x] = sum / span;
            sum += tmp[std::min(y + radius + 1, height - 1) * width + x];
            sum -= tmp[std::max(y - radius, 0) * width + x];
        }
    }
}

} // namespace

QImage LCShadowTextFieldCell::shadowImage(const QImage &source, const QColor &color,
                                          double blurRadius)
{
    // Converted so that each pixel reads as a QRgb whose alpha qAlpha can take directly.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
    }
    // Three passes of a box of this radius spread like a Gaussian whose sigma is half the
    // blur radius, the usual reading of a shadow's blur radius.
    const double sigma = blurRadius * src.devicePixelRatio() / 2.0;
    // Worked case: blurRadius 4 at ratio 2 gives sigma 4 and box round(sqrt(17) - 1) = round(3.12)
    // = 3.
    const int box = int(std::lround(std::sqrt(sigma * sigma + 1.0) - 1.0));
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(alpha, w, h, box);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(src.devicePixelRatio());
    const QRgb c = color.rgba();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Blurred coverage scales the colour's own alpha: coverage 128 with alpha 255 gives
            // 128, with alpha 128 gives 64.
            const int a = alpha[std::size_t(y) * w + x] * qAlpha(c) / 255;
            line[x] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), a));
        }
    }
    return out;
}

void LCShadowTextFieldCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame,
                                                  const quiven::CellContent &content) const
{
    if (!m_shadow || !m_shadow->color.isValid() || !content.textColor.isValid()
        || frame.isEmpty()) {
        PFVerticallyCenteredTextFieldCell::drawInteriorWithFrame(painter, frame, content);
        return;
    }
    // The text on its own layer, with room around it for the blur to spread.
    const double margin = std::ceil(m_shadow->blurRadius * 2 + 2);
    const QRectF area = frame.adjusted(-margin, -margin, margin, margin);
    // The layer takes the target's pixel ratio so the text stays as sharp as drawing it directly;
    // 1 when the painter has no device.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage text((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    text.setDevicePixelRatio(dpr);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Shifts the origin so that frame, in the caller's coordinates, lands inside the layer
        // with the margin around it.
        p.translate(-area.topLeft());
        PFVerticallyCenteredTextFieldCell::drawInteriorWithFrame(&p, frame, content);
    }
    const QImage shadow = shadowImage(text, m_shadow->color, m_shadow->blurRadius);
    // Shadow then text on each round, so every copy of the text sits over all the shadows drawn
    // before it.
    for (int i = 0; i < kLayeredDraws; ++i) {
        painter->drawImage(area.topLeft() + m_shadow->offset, shadow);
        painter->drawImage(area.topLeft(), text);
    }
}
