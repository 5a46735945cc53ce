/*
 * Lock-guarded accessors for the artwork record. Every getter and setter takes the per-object
 * mutex from fieldLock(this) and copies the whole field in or out, so a view reading while a
 * worker writes gets either the old value or the new one.
 */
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
    // setData also replaces dataLength with the byte count. A later setDataLength() call wins, and
    // setData with empty bytes resets the length to 0.
    cadra::detail::storeField(m_data, data);
    m_dataLength = data.size();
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

qint64 PFDataImage::dataLength() const
{
    std::lock_guard lock(fieldLock(this));
    return m_dataLength;
}

void PFDataImage::setDataLength(qint64 length)
{
    std::lock_guard lock(fieldLock(this));
    m_dataLength = length;
}

QRgb PFDataImage::averagePixel() const
{
    std::lock_guard lock(fieldLock(this));
    return m_averagePixel;
}

void PFDataImage::setAveragePixel(QRgb pixel)
{
    std::lock_guard lock(fieldLock(this));
    m_averagePixel = pixel;
}

// Takes no lock because it reads no field.
bool PFDataImage::duplicate(const PFDataImage &) const
{
    return false;
}

QString PFDataImage::description() const
{
    std::lock_guard lock(fieldLock(this));
    // The %lu conversions need unsigned long arguments, hence the casts of both qint64 fields.
    return QString::asprintf("format %lu  length %lu", static_cast<unsigned long>(m_dataFormat),
                             static_cast<unsigned long>(m_dataLength));
}
