/*
 * Checks the command-line parser and the window-title helpers. The first test runs a table of
 * argument lists, each with an optional theme taken from the environment, through
 * parseProgramOptions, and compares the parsed fields only when the case expects success; it then
 * checks that the help text names each option. The second checks that only the demo collection
 * folder changes the window title, however its path is written. The third starts the built program
 * as a child process with no display and expects help and version to print and exit with status 0.
 */
#include "app/ProgramOptions.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quiven::parseProgramOptions;

TEST(ProgramOptions, ReadsTheCommandLine)
{
    // A real folder is needed because the parser accepts a music folder only when it exists; a
    // path inside it that was never created gives the failing case.
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    const QString missing = music.filePath(QStringLiteral("nothing-here"));
    // Each case holds a label, the arguments after the program name, the environment theme,
    // whether parsing should succeed, and the expected values; help and version default to false
    // so most rows can leave them out.
    struct Case {
        const char *what;
        QStringList args;
        QString environmentTheme;
        bool ok;
        QString musicDirectory, theme;
        QSize size;
        bool help = false, version = false;
    };
    // The expected music directory is the absolute form of the given path, so the parser must
    // return it normalised; "700x480" is expected to give width 700 and height 480.
    const Case cases[] = {
        { "nothing", {}, {}, true, {}, {}, {} },
        { "a music folder",
          { QStringLiteral("--music-dir"), music.path() },
          {},
          true,
          QDir(music.path()).absolutePath(),
          {},
          {} },
        { "a folder that is not there",
          { QStringLiteral("--music-dir"), missing },
          {},
          false,
          {},
          {},
          {} },
        { "a theme",
          { QStringLiteral("--theme"), QStringLiteral("black") },
          {},
          true,
          {},
          QStringLiteral("black"),
          {} },
        { "the theme from the environment",
          {},
          QStringLiteral("white"),
          true,
          {},
          QStringLiteral("white"),
          {} },
        { "the option beats the environment",
          { QStringLiteral("--theme=black") },
          QStringLiteral("white"),
          true,
          {},
          QStringLiteral("black"),
          {} },
        { "an unknown theme",
          { QStringLiteral("--theme"), QStringLiteral("blue") },
          {},
          false,
          {},
          {},
          {} },
        { "an unknown theme from the environment", {}, QStringLiteral("blue"), false, {}, {}, {} },
        { "a window size",
          { QStringLiteral("--window-size"), QStringLiteral("700x480") },
          {},
          true,
          {},
          {},
          QSize(700, 480) },
        { "a size that is no size",
          { QStringLiteral("--window-size"), QStringLiteral("big") },
          {},
          false,
          {},
          {},
          {} },
        { "help", { QStringLiteral("--help") }, {}, true, {}, {}, {}, true },
        { "version", { QStringLiteral("--version") }, {}, true, {}, {}, {}, false, true },
        { "a stray argument", { QStringLiteral("music") }, {}, false, {}, {}, {} },
        { "an unknown option", { QStringLiteral("--shuffle") }, {}, false, {}, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first list element stands for the program name, as in argv, so a lone "music" after
        // it counts as a stray argument.
        const auto options = parseProgramOptions(QStringList { QStringLiteral("quiven") } + c.args,
                                                 c.environmentTheme);
        // Success is read off an empty error string; the error text is printed when the outcome
        // differs from the case.
        EXPECT_EQ(options.error.isEmpty(), c.ok) << options.error.toStdString();
        // After a failure no other field is checked, so failing cases leave their expected values
        // empty.
        if (!c.ok)
            continue;
        EXPECT_EQ(options.musicDirectory, c.musicDirectory);
        EXPECT_EQ(options.theme, c.theme);
        // An absent window size is compared as an invalid QSize, the same value every case without
        // a size holds.
        EXPECT_EQ(options.windowSize.value_or(QSize()), c.size);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
    }
    // The help names every option.
    const QString help = parseProgramOptions({ QStringLiteral("quiven") }).helpText;
    for (const char *option : { "--music-dir", "--theme", "--window-size", "--help", "--version" })
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(ProgramOptions, TheDemoCollectionIsNamedInTheTitle)
{
    // An empty folder and an unrelated folder both give the plain title; only the demo folder adds
    // the suffix.
    EXPECT_EQ(quiven::windowTitleForMusicDirectory({}), QStringLiteral("Quiven"));
    EXPECT_EQ(quiven::windowTitleForMusicDirectory(QStringLiteral("/srv/music")),
              QStringLiteral("Quiven"));
    EXPECT_EQ(quiven::windowTitleForMusicDirectory(quiven::demoMusicDirectory()),
              QStringLiteral("Quiven \u2014 Demo Collection"));
    // The same folder written another way.
    EXPECT_TRUE(quiven::isDemoMusicDirectory(quiven::demoMusicDirectory() + QStringLiteral("/")));
    EXPECT_TRUE(quiven::demoMusicDirectory().endsWith(QStringLiteral("/quiven/demo-music")));
}

// The help and the version are printed without a display: no platform plugin is named and no X
// or Wayland display is there, as over ssh or in a build script.
TEST(ProgramOptions, HelpAndVersionNeedNoDisplay)
{
    // Starting from the test's own environment, every way Qt could find a display is cut: the
    // platform plugin choice and the Wayland socket are removed, and DISPLAY is set to an empty
    // value.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QString());
    struct Case {
        const char *argument;
        const char *expected;
    };
    // "-h" is the short form of help, and the version line is the product name joined to
    // QUIVEN_VERSION by compile-time literal concatenation.
    const Case cases[] = {
        { "--help", "--music-dir" },
        { "-h", "--window-size" },
        { "--version", "Quiven " QUIVEN_VERSION },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess program;
        program.setProcessEnvironment(env);
        // QUIVEN_PROGRAM is a compile-time macro holding the path of the built binary.
        program.start(QStringLiteral(QUIVEN_PROGRAM), { QString::fromUtf8(c.argument) });
        // A minute bounds a hang; waitForFinished returns false on a timeout or when the program
        // never started.
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        // Standard error is shown only when a check fails, to explain a crash or a non-zero exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(c.expected))) << out.toStdString();
    }
}
