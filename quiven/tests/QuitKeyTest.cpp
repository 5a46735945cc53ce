// The program itself, started as a user starts it (its own MPD on a music folder), on a
// virtual X display: Ctrl+Q typed into its window ends it with status 0, its MPD stopped.

#include "FixtureTracks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QThread::msleep(50);
    }
    return true;
}

// The MPD the program started: a child process of its own, by /proc.
std::optional<qint64> mpdChildOf(qint64 parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read from its last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const qsizetype open = line.indexOf('(');
        if (open < 0 || close < open)
            continue;
        const QByteArray comm = line.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (comm == "mpd" && rest.size() > 1 && rest.at(1).toLongLong() == parent)
            return pid;
    }
    return std::nullopt;
}

// Whether pid is still a running (not zombie) MPD.
bool isLiveMpd(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return line.contains("(mpd)") && close > 0 && line.size() > close + 2
        && line.at(close + 2) != 'Z';
}

// A process of our own, stopped (by its id) when the test ends.
struct OwnProcess {
    QProcess process;
    ~OwnProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

// Starts the program on its own MPD, types Ctrl+Q into its window and expects it to end
// with status 0, its MPD gone. `stalled`: its MPD is stopped (SIGSTOP) first, with a volume
// request waiting on it, which the quit must neither wait for nor leave behind.
void quitWithCtrlQ(bool stalled)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
    const QString binary
        = qEnvironmentVariable("QUIVEN_TEST_BUILD_DIR") + QStringLiteral("/quiven/quiven");
    ASSERT_TRUE(QFile::exists(binary)) << qPrintable(binary);

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString music = work.filePath(QStringLiteral("music"));
    const QString artist = QStringLiteral("Ann Example");
    ASSERT_TRUE(writeFixtureAlbum(music, artist, QStringLiteral("One"), QStringLiteral("a"), 3, 1));
    ASSERT_TRUE(writeFixtureAlbum(music, artist, QStringLiteral("Two"), QStringLiteral("b"), 3, 1));

    // A display of its own: Xvfb picks a free number and tells it.
    OwnProcess display;
    display.process.start(xvfb,
                          { QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp") });
    ASSERT_TRUE(display.process.waitForStarted(10000));
    ASSERT_TRUE(waitFor(
        [&] {
            display.process.waitForReadyRead(100);
            return display.process.canReadLine();
        },
        20000));
    const QString displayName = u':' + QString::fromLatin1(display.process.readLine().trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char *name :
         { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString dir = work.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), dir);
    }
    env.remove(QStringLiteral("MPD_HOST"));
    env.remove(QStringLiteral("MPD_PORT"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    OwnProcess quiven;
    quiven.process.setProcessEnvironment(env);
    quiven.process.setProcessChannelMode(QProcess::MergedChannels);
    quiven.process.start(binary,
                         { QStringLiteral("--music-dir"), music, QStringLiteral("--window-size"),
                           QStringLiteral("849x582") });
    ASSERT_TRUE(quiven.process.waitForStarted(10000));
    const qint64 pid = quiven.process.processId();

    const auto xdo = [&](const QStringList &args, QByteArray *out = nullptr) {
        QProcess tool;
        QProcessEnvironment toolEnv = QProcessEnvironment::systemEnvironment();
        toolEnv.insert(QStringLiteral("DISPLAY"), displayName);
        tool.setProcessEnvironment(toolEnv);
        tool.start(xdotool, args);
        const bool done = tool.waitForFinished(30000);
        if (!done) {
            tool.kill();
            tool.waitForFinished(1000);
        }
        if (out)
            *out = tool.readAllStandardOutput();
        return done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    };
    QByteArray found;
    ASSERT_TRUE(
        xdo({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), QStringLiteral("^Quiven") },
            &found))
        << quiven.process.readAll().constData();
    const QString windowId = QString::fromLatin1(found.split('\n').value(0).trimmed());
    ASSERT_FALSE(windowId.isEmpty());

    std::optional<qint64> mpd;
    ASSERT_TRUE(waitFor(
        [&] {
            mpd = mpdChildOf(pid);
            return mpd.has_value();
        },
        30000))
        << "the program started no MPD of its own";
    // Its window up and its library read (or not yet: the key must work either way).
    QThread::msleep(1500);

    const auto key = [&](const char *keys) {
        return xdo({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId,
                     QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                     QString::fromLatin1(keys) });
    };
    if (stalled) {
        ASSERT_EQ(::kill(pid_t(*mpd), SIGSTOP), 0);
        ASSERT_TRUE(key("ctrl+Up")); // Volume Up: a request that now waits on MPD
        QThread::msleep(300);
    }
    ASSERT_TRUE(key("ctrl+q"));
    QElapsedTimer timer;
    timer.start();
    const bool ended = quiven.process.waitForFinished(20000);
    if (stalled && isLiveMpd(*mpd))
        ::kill(pid_t(*mpd), SIGCONT); // left stopped, it could not even be asked to end
    ASSERT_TRUE(ended) << "still running 20 s after Ctrl+Q";
    const qint64 ms = timer.elapsed();
    std::printf("Ctrl+Q to the program's exit%s: %lld ms\n", stalled ? " (MPD stopped)" : "",
                static_cast<long long>(ms));
    EXPECT_EQ(quiven.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quiven.process.exitCode(), 0) << quiven.process.readAll().constData();
    // Its MPD is gone with it (reaped by the program, not left to anyone).
    EXPECT_FALSE(isLiveMpd(*mpd)) << "MPD " << *mpd << " outlived the program";
}

} // namespace

TEST(QuitKey, CtrlQEndsTheProgramWithStatusZeroAndItsMpdStopped)
{
    quitWithCtrlQ(false);
}

TEST(QuitKey, CtrlQEndsTheProgramWhileItsMpdIsStoppedUnderARequest)
{
    quitWithCtrlQ(true);
}
