#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// An artwork together with what is known of the encoded bytes it came from. Filled by
// artwork workers while views read it, so every field is read and written whole under a lock.
// The artwork loader keeps only the format code and the byte length: holding every album's
// encoded cover as well as its decoded one would double the memory for nothing.
class PFDataImage final {
public:
    PFDataImage() = default;
    PFDataImage(const PFDataImage &) = delete;
    PFDataImage &operator=(const PFDataImage &) = delete;

    [[nodiscard]] QByteArray data() const;
    void setData(const QByteArray &data);
    [[nodiscard]] QImage image() const;
    void setImage(const QImage &image);
    [[nodiscard]] qint64 dataFormat() const;
    void setDataFormat(qint64 dataFormat);
    // The length of the encoded artwork; setData() sets it too.
    [[nodiscard]] qint64 dataLength() const;
    void setDataLength(qint64 length);
    // The image drawn into a single pixel: its average, premultiplied ARGB. Kept when the
    // image itself is dropped to save memory, so the sleeve colour needs no decode.
    [[nodiscard]] QRgb averagePixel() const;
    void setAveragePixel(QRgb pixel);

    // Whether both hold the same artwork. Always false: no artwork is ever treated as a
    // duplicate of another, so nothing is ever hidden or merged on a wrong match.
    [[nodiscard]] bool duplicate(const PFDataImage &other) const;

    // "format <dataFormat>  length <dataLength>"
    [[nodiscard]] QString description() const;

private:
    QByteArray m_data;
    QImage m_image;
    qint64 m_dataFormat = 0;
    qint64 m_dataLength = 0;
    QRgb m_averagePixel = 0;
};
