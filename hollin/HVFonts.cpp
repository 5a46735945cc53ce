/*
 * Builds QFonts from design sizes. fontNamed resolves a name through platform::mapFontName and
 * gives nothing for a name it cannot map. systemFontOfSize starts from the application font. Both
 * scale the size by 72/96 before setting it in points.
 */
#include "HVFonts.h"

#include "platform/FontMap.h"

#include <QGuiApplication>

#include <algorithm>

namespace hollin {

namespace {

void setDesignSize(QFont &font, double size)
{
    // For example, a size of 15 becomes 15 × 72 / 96 = 11.25 points; the 0.1 floor keeps zero and
    // negative sizes valid.
    font.setPointSizeF(std::max(0.1, size * 72.0 / 96.0));
}

} // namespace

std::optional<QFont> fontNamed(const QString &name, double size)
{
    const platform::FontFace face = platform::mapFontName(name);
    // An unmapped name gives std::nullopt, so callers must choose their own fallback.
    if (!face.valid)
        return std::nullopt;
    // Faces marked as the system font start from the application font instead of a family lookup.
    QFont font = face.systemFont ? QGuiApplication::font() : QFont(face.family);
    font.setWeight(static_cast<QFont::Weight>(face.weight));
    setDesignSize(font, size);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont systemFontOfSize(double size, bool bold)
{
    QFont font = QGuiApplication::font();
    // Weight is either Bold or Normal; the application font's own weight is replaced.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    setDesignSize(font, size);
    return font;
}

} // namespace hollin
