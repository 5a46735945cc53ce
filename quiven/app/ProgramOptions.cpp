/*
 * Turns the command line into a ProgramOptions value and stops at the first problem, which it
 * records in the error field instead of exiting. It also recognises the demo collection folder and
 * titles the window after it. The help text is captured before parsing, so it is there even when
 * parsing fails. The help and version flags are only recorded, and the caller decides what to
 * print.
 */
#include "ProgramOptions.h"

#include "AppInfo.h"
#include "theme/TBThemeFile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quiven {

ProgramOptions parseProgramOptions(const QStringList &arguments,
                                   const QString &themeFromEnvironment)
{
    ProgramOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("An album-centred music player over MPD. With MPD_HOST unset, Quiven runs "
                       "its own MPD on your music folder."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption musicDir(
        QStringLiteral("music-dir"),
        QStringLiteral("Music folder for Quiven's own MPD (default: the saved one, else your "
                       "music folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption theme(QStringLiteral("theme"),
                                   QStringLiteral("Theme for this run only: white or black."),
                                   QStringLiteral("theme"));
    // Not "geometry": Qt's X11 platform takes that one for itself.
    const QCommandLineOption windowSize(
        QStringLiteral("window-size"),
        QStringLiteral("Window size for this run only, WIDTHxHEIGHT."), QStringLiteral("size"));
    parser.addOption(musicDir);
    parser.addOption(theme);
    parser.addOption(windowSize);
    options.helpText = parser.helpText();

    // parse, unlike process, neither prints nor exits, so unknown options come back as errorText.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    // Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty()) {
        options.error
            = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return options;
    }
    if (parser.isSet(musicDir)) {
        const QString dir = parser.value(musicDir);
        // An empty value, or a path that is not an existing folder, is an error; a valid one is
        // stored as absolute, resolved against the current directory at parse time.
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            options.error = QStringLiteral("No such folder: ") + dir;
            return options;
        }
        options.musicDirectory = QFileInfo(dir).absoluteFilePath();
    }
    // The command line wins over the environment's theme; an empty result leaves options.theme
    // unset.
    const QString themeName = parser.isSet(theme) ? parser.value(theme) : themeFromEnvironment;
    if (!themeName.isEmpty()) {
        // An empty resource name means the theme name is not recognised.
        if (TBThemeFile::themeResourceNameFor(themeName).isEmpty()) {
            options.error
                = QStringLiteral("Unknown theme \"%1\": use white or black.").arg(themeName);
            return options;
        }
        options.theme = themeName;
    }
    if (parser.isSet(windowSize)) {
        // Each side takes two to five digits, so 849x582 passes but 5x5, 849X582 and 849 x 582
        // fail, and the numbers cannot overflow int.
        const auto size = QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"))
                              .match(parser.value(windowSize));
        if (!size.hasMatch()) {
            options.error = QStringLiteral("The size must read WIDTHxHEIGHT, e.g. 849x582.");
            return options;
        }
        options.windowSize = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    }
    return options;
}

QString demoMusicDirectory()
{
    // The folder lies under the user's generic cache location, so it can be deleted and made
    // again.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/quiven/demo-music");
}

bool isDemoMusicDirectory(const QString &directory)
{
    // An empty path is never taken for the demo folder.
    if (directory.isEmpty())
        return false;
    // Both sides are made absolute and cleaned, so a trailing slash or a .. segment still matches;
    // symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(directory).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(demoMusicDirectory()).absoluteFilePath());
}

QString windowTitleForMusicDirectory(const QString &directory)
{
    // Only the demo folder adds a suffix, after an em dash, to the title.
    if (isDemoMusicDirectory(directory))
        return applicationDisplayName() + QStringLiteral(" \u2014 Demo Collection");
    return applicationDisplayName();
}

} // namespace quiven
