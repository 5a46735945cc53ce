#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace hollin {

// The font the design calls name ("HelveticaNeue-Light", "System", ...) at size points.
// Points are device-independent pixels, so the size is given to Qt in points at the 96 dpi
// that one pixel per point means. No font for a name the font map does not know.
[[nodiscard]] std::optional<QFont> fontNamed(const QString &name, double size);

// The system font (the application's font) at size points, regular or bold.
[[nodiscard]] QFont systemFontOfSize(double size, bool bold = false);

} // namespace hollin
