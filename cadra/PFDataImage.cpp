#include "PFDataImage.h"

#include "cadra/FieldLock.h"

using cadra::detail::fieldLock;

QByteArray PFDataImage::data() const
{
    std::lock_guard lock(fieldLock(this));
    return m_data;
}

void PFDataImage::setData(const QByteArray &data)
{
    std::lock_guard lock(fieldLock(this));
    m_data = data;
}

QImage PFDataImage::image() const
{
    std::lock_guard lock(fieldLock(this));
    return m_image;
}

void PFDataImage::setImage(const QImage &image)
{
    std::lock_guard lock(fieldLock(this));
    m_image = image;
}

qint64 PFDataImage::dataFormat() const
{
    std::lock_guard lock(fieldLock(this));
    return m_dataFormat;
}

void PFDataImage::setDataFormat(qint64 dataFormat)
{
    std::lock_guard lock(fieldLock(this));
    m_dataFormat = dataFormat;
}

bool PFDataImage::duplicate(const PFDataImage &) const
{
    return false;
}

QString PFDataImage::description() const
{
    std::lock_guard lock(fieldLock(this));
    return QString::asprintf("format %lu  length %lu", static_cast<unsigned long>(m_dataFormat),
                             static_cast<unsigned long>(m_data.size()));
}
