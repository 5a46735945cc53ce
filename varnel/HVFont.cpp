#include "HVFont.h"

#include "platform/FontMap.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>

std::optional<QFont> HVFont::makeFont(const QString &name, double size)
{
    const platform::FontFace face = platform::mapFontName(name);
    if (!face.valid)
        return std::nullopt;
    QFont font = face.systemFont ? QGuiApplication::font() : QFont(face.family);
    font.setWeight(static_cast<QFont::Weight>(face.weight));
    // Sizes are device-independent pixels; pixel sizes are whole numbers in Qt, so express
    // the size in points at the 96 dpi that one pixel per point means.
    font.setPointSizeF(std::max(0.1, size * 72.0 / 96.0));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setKerning(true);
    return font;
}

std::shared_ptr<HVFont> HVFont::fontWithName(const QString &name, double size)
{
    auto handle = std::make_shared<HVFont>();
    handle->setFontObj(makeFont(name, size));
    return handle;
}

std::optional<QFont> HVFont::fontObj() const
{
    std::lock_guard lock(m_mutex);
    return m_font;
}

void HVFont::setFontObj(const std::optional<QFont> &font)
{
    std::lock_guard lock(m_mutex);
    m_font = font;
}

double HVFont::fullLineHeightFor(double ascender, double descender)
{
    return std::fabs(descender) + ascender + 5.0;
}

double HVFont::fullLineHeight() const
{
    const std::optional<QFont> font = fontObj();
    if (!font)
        return 5.0;
    const QFontMetricsF metrics(*font);
    // Qt reports the descent as a positive distance below the baseline.
    return fullLineHeightFor(metrics.ascent(), -metrics.descent());
}
