#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace hollin {

// A painted object with a frame, owned and drawn by a widget: the toolkit's stand-in for a
// layer. Its frame is in the owning widget's coordinates; drawInContext() draws in the
// layer's own, with (0, 0) at the frame's top-left corner.
class Layer {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    [[nodiscard]] QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }

    [[nodiscard]] bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // Invalid: no background.
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }

    [[nodiscard]] double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    // Drawn scaled to the bounds, over the background.
    [[nodiscard]] QImage contents() const { return m_contents; }
    void setContents(const QImage &contents) { m_contents = contents; }

    // Draws the layer into the owner's painter: nothing when hidden, otherwise moved to the
    // frame, clipped to it and at the layer's opacity. The painter is left as it was.
    void render(QPainter &painter) const;

    // The layer's own drawing: background, then contents.
    virtual void drawInContext(QPainter &painter) const;

private:
    QRectF m_frame;
    QColor m_backgroundColor;
    QImage m_contents;
    double m_opacity = 1.0;
    bool m_hidden = false;
};

} // namespace hollin
