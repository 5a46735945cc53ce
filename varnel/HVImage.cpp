/*
 * Makes and holds images behind a mutex, and hands them out as premultiplied ARGB32 bitmaps,
 * converting on each read when the held image is in another format.
 */
#include "HVImage.h"

#include <cmath>

std::shared_ptr<HVImage> HVImage::imageWithSize(double width, double height)
{
    auto handle = std::make_shared<HVImage>();
    // Fractional sizes round up and negative ones clamp to zero, so 10.2 by -3 gives an 11 by 0
    // image.
    const int w = std::max(0, static_cast<int>(std::ceil(width)));
    const int h = std::max(0, static_cast<int>(std::ceil(height)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are undefined until filled.
    image.fill(Qt::transparent);
    handle->setObjRef(image);
    return handle;
}

QImage HVImage::objRef() const
{
    std::lock_guard lock(m_mutex);
    return m_image;
}

void HVImage::setObjRef(const QImage &image)
{
    std::lock_guard lock(m_mutex);
    m_image = image;
}

QImage HVImage::CGImage() const
{
    const QImage image = objRef();
    // Null images and those already in the target format go back unconverted.
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
