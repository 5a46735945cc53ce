#pragma once

#include "cadra/MpdConnection.h"

#include <QStringList>

namespace tools {

// quiven-library covers [--text-art] [--cache-dir DIR | --no-disk-cache] [--budget-mb N]
//                       [--long-edge N] [--screen N]
// Loads the library, then every album's cover through the album queue as Albums mode does,
// with a report of `--screen` albums from the middle of the album list posted as the queue
// starts (as the grid does). Prints figures, ending with: albums, with_art, text_art,
// seconds, covers_per_s, first_screen_s, peak_rss_mb. Runs the event loop; call on the main
// thread of a QGuiApplication.
int runCovers(const QStringList &args, const cadra::mpd::ConnectionSettings &settings);

} // namespace tools
