#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// How long a launch takes on its way to the library on screen. With the logging rule
// "quiven.startup.info=true" each stage logs one line the first time it is reached, in seconds
// since main began ("startup: library ready 0.183 s after main"); the first line gives main's
// own moment on the monotonic clock, so that a launcher that noted the clock before it
// started the program can add the time the process took to reach main. Off, a stage costs
// one flag test; the paint code may report every frame.
namespace quiven::startup {

enum class Stage {
    // The main window's first expose: the empty window is on screen.
    WindowShown,
    // The window's first frame is painted and the player is asked for (launching finished).
    LaunchFinished,
    // The player answered: our MPD runs, or the configured one was reached.
    PlayerReached,
    // The library's artists and albums are built and handed to the views.
    LibraryReady,
    // An artist's cell painted itself with its artist.
    ArtistsPainted,
    // The window's repaint that held the first artist cell was handed to the display server.
    ArtistsOnScreen,
};

// The first line of main: the moment the stages count from.
void begin();
// Logs the stage the first time it is reached; later calls cost a flag test.
void reached(Stage stage);
// The window finished a repaint (painted and flushed to the display server): the artists are
// on screen once a repaint has held one of their cells.
void windowFrameDone();

} // namespace quiven::startup
