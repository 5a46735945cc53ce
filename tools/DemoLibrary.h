#pragma once

// The demo collection that `make run` opens on a machine without music: a dozen invented
// artists with albums that read like a real shelf, covers drawn with some character, a few
// albums without covers, and short tunes instead of test tones. Always the same files.

#include "tools/FixtureLibrary.h"

#include <QByteArray>
#include <QImage>
#include <QList>

namespace fixtures {

// The albums of the demo collection, covers drawn in (`picture`) at `coverSize` pixels.
[[nodiscard]] QList<FixtureAlbum> planDemoLibrary(int coverSize = 600);

// One demo cover: a design chosen by `style` (shapes, gradients and the album's title set in
// type), its colours following `rgb`. Needs a QGuiApplication for the type.
[[nodiscard]] QImage demoCover(int style, quint32 rgb, const QString &title, const QString &artist,
                               int size);

} // namespace fixtures
