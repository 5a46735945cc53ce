#pragma once

#include "cadra/MpdConnection.h"

#include <QString>
#include <QStringList>

namespace tools {

// `lyrics HEX16 [--lrclib-url URL | --no-lrclib] [--page-host HOST] [--timeout-ms N]`: runs
// the lyrics sources for the library item with that persistent identifier, as the record
// does for the playing track, and prints "source: file|sidecar|lrclib|page|none", then the
// words. The settings decide LRCLIB and the page host unless the options say otherwise.
// Exit code 0 with or without words, 1 when the item is not found, the library cannot be
// read or a web source could not be reached, 2 for bad arguments.
int runLyrics(const QStringList &args, const cadra::mpd::ConnectionSettings &settings);

} // namespace tools
