#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace quiven {

// What `quiven [options]` asks for.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    // The music folder for Quiven's own MPD; empty: the saved setting, else the XDG music
    // folder.
    QString musicDirectory;
    // "white" or "black" for this run only; empty: the stored choice or the desktop's.
    QString theme;
    // A window size for this run only.
    std::optional<QSize> windowSize;
    // Empty when the command line was understood; else what was wrong with it.
    QString error;
    QString helpText;
};

// Reads the arguments (argv[0] included). QUIVEN_THEME stands in for --theme when that is
// not given, so that scripts can pick a theme without touching the user's settings.
[[nodiscard]] ProgramOptions parseProgramOptions(const QStringList &arguments,
                                                 const QString &themeFromEnvironment = {});

// Where the run script generates the demo collection: quiven/demo-music under the XDG cache
// folder. The window title says so when Quiven plays from there.
[[nodiscard]] QString demoMusicDirectory();
[[nodiscard]] bool isDemoMusicDirectory(const QString &directory);

// The main window's title for a run on that music folder.
[[nodiscard]] QString windowTitleForMusicDirectory(const QString &directory);

} // namespace quiven
