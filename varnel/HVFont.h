#pragma once

#include <QFont>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// A handle on a font. The design's font names ("HelveticaNeue", "HelveticaNeue-Light", ...)
// go through the font map; sizes are in points, which are Qt device-independent pixels.
class HVFont final
{
public:
    HVFont() = default;
    HVFont(const HVFont &) = delete;
    HVFont &operator=(const HVFont &) = delete;

    // Holds no font when the name is unknown.
    [[nodiscard]] static std::shared_ptr<HVFont> fontWithName(const QString &name, double size);

    [[nodiscard]] std::optional<QFont> fontObj() const;
    void setFontObj(const std::optional<QFont> &font);

    // |descender| + ascender + 5: the line height the track list uses. 5 without a font.
    [[nodiscard]] double fullLineHeight() const;
    [[nodiscard]] static double fullLineHeightFor(double ascender, double descender);

    // The QFont for a design font name at a size in device-independent pixels; none for an
    // unknown name.
    [[nodiscard]] static std::optional<QFont> makeFont(const QString &name, double size);

private:
    mutable std::mutex m_mutex;
    std::optional<QFont> m_font;
};
