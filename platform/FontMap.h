#pragma once

#include <QString>

namespace platform {

// The interface was designed around Helvetica Neue; on Linux it is set in Inter (Debian's
// fonts-inter). This is the one place that maps the design's font names to real faces.
struct FontFace
{
    QString family;     // empty for the system font: use the application font
    int weight = 400;   // CSS-style weight, as QFont::Weight uses
    bool systemFont = false;
    bool valid = false; // false: no such font
};

[[nodiscard]] FontFace mapFontName(const QString &designName);

} // namespace platform
