#pragma once

#include "Layer.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>

// A text layer drawn with antialiased, smoothed text: the blank album covers' text.
class HVSmoothTextLayer : public hollin::Layer {
public:
    HVSmoothTextLayer();
    ~HVSmoothTextLayer() override;

    // A new layer with a clear background.
    [[nodiscard]] static std::unique_ptr<HVSmoothTextLayer> layer();

    [[nodiscard]] QString string() const { return m_string; }
    void setString(const QString &string) { m_string = string; }

    // The font by the design's name ("HelveticaNeue-Light", "System", ...) and its size.
    [[nodiscard]] QString font() const { return m_fontName; }
    void setFont(const QString &fontName) { m_fontName = fontName; }
    [[nodiscard]] double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }

    [[nodiscard]] QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor &color) { m_foregroundColor = color; }

    // Horizontal alignment of the lines (Qt::AlignLeft, AlignHCenter, AlignRight).
    [[nodiscard]] Qt::Alignment alignmentMode() const { return m_alignment; }
    void setAlignmentMode(Qt::Alignment alignment) { m_alignment = alignment; }

    // Wrapped text breaks at words within the width; unwrapped text stays on its lines.
    [[nodiscard]] bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped) { m_wrapped = wrapped; }

    // The font the layer measures and draws with (smoothed, unhinted); none when the name
    // is unknown.
    [[nodiscard]] std::optional<QFont> resolvedFont() const;

    // Sets the frame's size to the string's measured size within the current width (the
    // height unbounded).
    void sizeInWidth();

    void drawInContext(QPainter &painter) const override;

private:
    QString m_string;
    QString m_fontName = QStringLiteral("HelveticaNeue");
    double m_fontSize = 36.0;
    QColor m_foregroundColor = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wrapped = false;
};
