#pragma once

#include <QColor>
#include <QWidget>

// A view that fills itself with a background colour. Setting a property does not redraw by
// itself; callers update() when they are done.
class PFBackgroundColorView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PFBackgroundColorView)

public:
    explicit PFBackgroundColorView(QWidget *parent = nullptr);
    ~PFBackgroundColorView() override;

    // An invalid colour means none: nothing is filled.
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    [[nodiscard]] bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);

    // Fill by plain copy (the colour replaces what lies beneath) rather than source-over.
    [[nodiscard]] bool opaqueBackground() const { return m_opaqueBackground; }
    void setOpaqueBackground(bool opaque);

    // True only when the view both draws its background and draws it by copy.
    [[nodiscard]] virtual bool isOpaque() const;
    // Whether the view's own drawing counts y downwards from its top. Frames given in the
    // y-up sense are flipped once where a child is placed in a view that is not flipped.
    [[nodiscard]] virtual bool isFlipped() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Fills rect with the background as the properties say.
    void drawBackground(QPainter &painter, const QRect &rect) const;
    void updateOpaqueAttribute();

private:
    QColor m_backgroundColor = Qt::white;
    bool m_drawsBackground = true;
    bool m_opaqueBackground = false;
};
