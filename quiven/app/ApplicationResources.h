#pragma once

#include <QImage>
#include <QString>

namespace quiven {

// The application's compiled-in resources live in a static library, where nothing pulls
// their registration in by itself; every reader calls this first. Cheap after the first call.
void ensureApplicationResources();

// An image of the application by name ("backTri.png", or "backTri" for the PNG or SVG of
// that name) from ":/images". A "name@2x.png" beside it is preferred and comes back with a
// device pixel ratio of 2, so its size in points is that of the 1x image and it stays sharp
// on high-density screens. A null image when there is none.
[[nodiscard]] QImage bundleImageNamed(const QString &name);

} // namespace quiven
