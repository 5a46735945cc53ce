#pragma once

#include <QImage>

#include <memory>
#include <mutex>

// A handle on an image, for code that passes drawing objects around without caring how
// they are drawn.
class HVImage final
{
public:
    HVImage() = default;
    HVImage(const HVImage &) = delete;
    HVImage &operator=(const HVImage &) = delete;

    // A new handle holding a new, transparent image of that size.
    [[nodiscard]] static std::shared_ptr<HVImage> imageWithSize(double width, double height);

    [[nodiscard]] QImage objRef() const;
    void setObjRef(const QImage &image);

    // The held image as a bitmap ready for painting.
    [[nodiscard]] QImage CGImage() const;

private:
    mutable std::mutex m_mutex;
    QImage m_image;
};
