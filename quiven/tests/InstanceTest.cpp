// The program itself, launched as a user launches it: one window per settings file, and a
// private MPD per music folder, shared only by programs on that same folder.

#include "cadra/MpdConnection.h"
#include "testsupport/MpdFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using cadra::mpd::Connection;
using cadra::mpd::ConnectionSettings;

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return condition();
        QThread::msleep(50);
    }
    return true;
}

// The MPD processes started with a configuration under `folder`.
QList<qint64> mpdsUnder(const QString &folder)
{
    QList<qint64> pids;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool numeric = false;
        const qint64 pid = it.fileName().toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.size() >= 3 && args[0].endsWith("mpd") && args[1] == "--no-daemon"
            && args[2].startsWith(QFile::encodeName(folder)))
            pids << pid;
    }
    return pids;
}

QString servedFolder(const QString &socket)
{
    auto settings = ConnectionSettings::unixSocket(socket);
    settings.timeoutMs = 2000;
    Connection connection(settings);
    if (!connection.open())
        return {};
    const auto config = connection.command({ "config" });
    if (config) {
        for (const auto &p : *config) {
            if (p.name == "music_directory")
                return QString::fromUtf8(p.value);
        }
    }
    return {};
}

// Quiven launched under its own XDG folders (settings, data, runtime) in a temporary root.
class Launch {
public:
    Launch(const QString &root, const QString &configName, const QString &musicFolder)
    {
        const QString config = root + u'/' + configName;
        QDir().mkpath(config + QStringLiteral("/quiven"));
        // Silent output: the machine running the tests may have no sound at all.
        QFile settings(config + QStringLiteral("/quiven/quiven.conf"));
        if (!settings.exists() && settings.open(QIODevice::WriteOnly))
            settings.write("[General]\nMPDAudioOutput=none\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("MPD_HOST"));
        env.remove(QStringLiteral("MPD_PORT"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(qEnvironmentVariable("QUIVEN_TEST_BUILD_DIR")
                             + QStringLiteral("/quiven/quiven"));
        m_process.setArguments({ QStringLiteral("--music-dir"), musicFolder });
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start();
    }
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate(); // SIGTERM, to this process only
            if (!m_process.waitForFinished(15000))
                m_process.kill();
        }
    }
    QProcess &process() { return m_process; }
    QString standardError()
    {
        // Without an event loop the pipe is only read when asked to.
        if (m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(20);
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

} // namespace

TEST(Instance, ASecondLaunchOnTheSameSettingsShowsTheFirstWindowAndStartsNoMpd)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("run"))));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString runtime = root.filePath(QStringLiteral("run/quiven"));
    const QString music = testsupport::MpdFixture::sharedFixtureLibrary();

    Launch first(root.path(), QStringLiteral("config"), music);
    ASSERT_TRUE(first.process().waitForStarted());
    // Its MPD is up and it listens for later launches.
    ASSERT_TRUE(waitFor(
        [&] {
            return mpdsUnder(runtime).size() == 1
                && !QDir(runtime)
                        .entryList({ QStringLiteral("instance-*.socket") }, QDir::System)
                        .isEmpty();
        },
        60000))
        << qPrintable(first.standardError());

    Launch second(root.path(), QStringLiteral("config"), music);
    ASSERT_TRUE(second.process().waitForFinished(30000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << qPrintable(second.standardError());
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("already running")))
        << qPrintable(second.standardError());
    ASSERT_TRUE(waitFor(
        [&] {
            return first.standardError().contains(
                QStringLiteral("another launch asked for the window"));
        },
        10000))
        << qPrintable(first.standardError());
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(mpdsUnder(runtime).size(), 1);

    // Other settings on another music folder: a window and an MPD of its own; the running
    // MPD keeps serving its own folder.
    QTemporaryDir emptyMusic;
    Launch elsewhere(root.path(), QStringLiteral("config-2"), emptyMusic.path());
    QStringList expected { QDir::cleanPath(music), QDir::cleanPath(emptyMusic.path()) };
    expected.sort();
    // The music folder each MPD in the runtime folder answers for, once both answer.
    QStringList served;
    const bool bothServe = waitFor(
        [&] {
            served.clear();
            const QStringList sockets = QDir(runtime).entryList({ QStringLiteral("mpd-*.socket") },
                                                                QDir::AllEntries | QDir::System);
            for (const QString &socket : sockets)
                served << servedFolder(runtime + u'/' + socket);
            served.sort();
            return served.size() == 2 && !served.contains(QString());
        },
        60000);
    EXPECT_TRUE(bothServe) << qPrintable(elsewhere.standardError());
    EXPECT_EQ(served, expected) << qPrintable(
        QDir(runtime).entryList(QDir::AllEntries | QDir::System).join(u' '));
    EXPECT_EQ(mpdsUnder(runtime).size(), 2);

    // Each MPD goes with the program that uses it, ended the way a logout ends it.
    elsewhere.process().terminate();
    ASSERT_TRUE(elsewhere.process().waitForFinished(30000));
    EXPECT_TRUE(waitFor([&] { return mpdsUnder(runtime).size() == 1; }, 15000));
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(30000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(waitFor([&] { return mpdsUnder(runtime).isEmpty(); }, 15000))
        << qPrintable(first.standardError());
}
