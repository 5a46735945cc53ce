#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// An artwork together with the encoded bytes it came from. Filled by artwork workers while
// views read it, so every field is read and written whole under a lock.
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

    // Whether both hold the same artwork. Always false: no artwork is ever treated as a
    // duplicate of another, so nothing is ever hidden or merged on a wrong match.
    [[nodiscard]] bool duplicate(const PFDataImage &other) const;

    // "format <dataFormat>  length <bytes>"
    [[nodiscard]] QString description() const;

private:
    QByteArray m_data;
    QImage m_image;
    qint64 m_dataFormat = 0;
};
