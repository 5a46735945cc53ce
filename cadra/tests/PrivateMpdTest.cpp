// Our private MPD: launched on a music folder, its database updated when the folder changed,
// its socket in a private folder, stopped with its owner, and its exit noticed.

#include "PlayerTestSupport.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlayer.h"
#include "cadra/PrivateMpd.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

using namespace cadra::mpd;
using playertest::NotificationRecorder;
using playertest::spinFor;
using playertest::waitUntil;

namespace {

int modeOf(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Whether any process was started with `configPath` on its command line.
bool anyProcessUses(const QString &configPath)
{
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile cmdline(it.next() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(QFile::encodeName(configPath)))
            return true;
    }
    return false;
}

class PrivateMpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_music = m_root.filePath(QStringLiteral("music"));
        ASSERT_TRUE(playertest::writeSongs(
            m_music,
            {
                { QStringLiteral("Artist/First/01 One.flac"), "One", "Artist", "First", 0.5 },
                { QStringLiteral("Artist/First/02 Two.flac"), "Two", "Artist", "First", 0.5 },
                { QStringLiteral("Artist/First/03 Three.flac"), "Three", "Artist", "First", 0.5 },
            }));
    }

    PlayerOptions privateOptions() const
    {
        PlayerOptions options;
        options.usePrivateMpd = true;
        options.privateMpd.musicDirectory = m_music;
        options.privateMpd.runtimeDirectory = m_root.filePath(QStringLiteral("run/quiven"));
        options.privateMpd.dataDirectory = m_root.filePath(QStringLiteral("data"));
        options.privateMpd.audioOutput = QStringLiteral("null");
        options.reconnectDelaysMs = { 50, 100 };
        return options;
    }

    // Runs a player on the private MPD until its database is ready; the progress seen.
    QList<QVariantMap> runOnce(bool *updated)
    {
        const auto player = Player::create(privateOptions());
        NotificationRecorder progress(kPlayerDatabaseUpdateNotification, player->privateMpd());
        EXPECT_TRUE(player->run());
        *updated = player->privateMpd()->updateRequested();
        EXPECT_TRUE(player->waitForDatabase(20));
        spinFor(100);
        player->shutdown();
        return progress.received();
    }

    QTemporaryDir m_root;
    QString m_music;
};

TEST_F(PrivateMpdTest, StartsOnTheMusicFolderUpdatesItsDatabaseAndStopsWithItsOwner)
{
    const auto player = Player::create(privateOptions());
    EXPECT_FALSE(player->isRunning()); // not launched yet
    PrivateMpd *mpd = player->privateMpd();
    NotificationRecorder progress(kPlayerDatabaseUpdateNotification, mpd);

    // Reaching the player launches it.
    Player::setShared(player);
    EXPECT_EQ(LCiTunesPlaylist::_iTunes(), player);
    EXPECT_TRUE(player->isRunning());
    Player::setShared(nullptr);
    EXPECT_EQ(modeOf(mpd->runtimeDirectory()), 0700);
    EXPECT_EQ(player->settings().host, mpd->socketPath());
    EXPECT_TRUE(mpd->updateRequested()); // there was no database yet

    ASSERT_TRUE(player->waitForDatabase(20));
    ASSERT_TRUE(waitUntil(
        [&] {
            return progress.count() > 0
                && progress.received().last().value(QStringLiteral("Finished")).toBool();
        },
        5000));
    qint64 last = 0;
    for (const QVariantMap &step : progress.received()) {
        const qint64 songs = step.value(QStringLiteral("Songs")).toLongLong();
        EXPECT_GE(songs, last); // songs found so far only grow
        last = songs;
    }
    EXPECT_EQ(last, 3);

    // The library reads the same MPD.
    const auto library = LCiTunesPlaylist::initWithITunesPlaylist(nullptr, player->settings());
    ASSERT_TRUE(library->loadFromITunes({}));
    EXPECT_EQ(library->tracks().size(), 3);

    // A socket only: no TCP port in the configuration.
    const auto config = mpd->configText();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->contains(QStringLiteral("bind_to_address \"%1\"").arg(mpd->socketPath())));
    EXPECT_FALSE(config->contains(QStringLiteral("\nport")));

    const qint64 pid = mpd->processId();
    ASSERT_GT(pid, 0);
    player->shutdown();
    EXPECT_FALSE(processExists(pid));
    Connection probe(ConnectionSettings::unixSocket(mpd->socketPath()));
    EXPECT_FALSE(probe.open());
}

TEST_F(PrivateMpdTest, UpdatesOnlyWhenTheMusicFolderChanged)
{
    bool updated = false;
    runOnce(&updated);
    EXPECT_TRUE(updated);

    const QList<QVariantMap> unchanged = runOnce(&updated);
    EXPECT_FALSE(updated);
    EXPECT_TRUE(unchanged.isEmpty());

    // A new album inside an artist's folder changes that folder, not the music folder.
    ASSERT_TRUE(playertest::writeSongs(
        m_music,
        {
            { QStringLiteral("Artist/Second/01 Four.flac"), "Four", "Artist", "Second", 0.5 },
        }));
    const QList<QVariantMap> changed = runOnce(&updated);
    EXPECT_TRUE(updated);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().value(QStringLiteral("Songs")).toLongLong(), 4);
}

TEST_F(PrivateMpdTest, ItIsStartedAgainWhenItDiesAndGivenUpWhenItKeepsDying)
{
    PlayerOptions options = privateOptions();
    options.privateRestartsPerMinute = 2;
    const auto player = Player::create(options);
    ASSERT_TRUE(player->run());
    NotificationRecorder terminated(kPlayerTerminatedNotification, player.get());
    NotificationRecorder connection(kPlayerConnectionNotification, player.get());

    // Each of the first two deaths brings a new MPD that answers, and says so.
    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE(death);
        const qint64 pid = player->privateMpd()->processId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return connection.count() >= death; }, 15000));
        const QVariantMap said = connection.received().last();
        EXPECT_TRUE(said.value(QStringLiteral("Connected")).toBool());
        EXPECT_TRUE(said.value(QStringLiteral("Restarted")).toBool());
        EXPECT_NE(player->privateMpd()->processId(), pid);
        EXPECT_TRUE(player->request({ "ping" }).has_value());
        EXPECT_EQ(terminated.count(), 0);
    }

    // The third within the minute: it is gone, reported once.
    ASSERT_EQ(::kill(pid_t(player->privateMpd()->processId()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return terminated.count() > 0; }, 10000));
    spinFor(500); // long enough for the listener to give up as well
    EXPECT_EQ(terminated.count(), 1);
    EXPECT_EQ(connection.count(), 2);
    player->shutdown();
}

TEST_F(PrivateMpdTest, AnMpdThatDiesAtStartFailsTheRunButTerminatesNothing)
{
    PlayerOptions options = privateOptions();
    options.privateMpd.program = QStandardPaths::findExecutable(QStringLiteral("false"));
    ASSERT_FALSE(options.privateMpd.program.isEmpty());
    const auto player = Player::create(options);
    NotificationRecorder terminated(kPlayerTerminatedNotification, player.get());
    EXPECT_FALSE(player->run());
    EXPECT_FALSE(player->isRunning());
    spinFor(300);
    // The failed start is the caller's to report; the player was never there to go away.
    EXPECT_EQ(terminated.count(), 0);
}

TEST_F(PrivateMpdTest, ItsFoldersAreMadePrivateAndRefusedWhenNotOurs)
{
    const QString fresh = m_root.filePath(QStringLiteral("a/b/fresh"));
    const QString open = m_root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString link = m_root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open, link));
    const QString file = m_root.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);

    const struct {
        QString path;
        bool accepted;
    } cases[] = { { fresh, true }, { open, true }, { link, false }, { file, false } };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(PrivateMpd::preparePrivateDirectory(c.path, &error), c.accepted)
            << qPrintable(c.path);
        if (c.accepted)
            EXPECT_EQ(modeOf(c.path), 0700) << qPrintable(c.path);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(PrivateMpdTest, ConfigurationValuesCannotBreakOutOfTheirLine)
{
    const struct {
        QString text;
        std::optional<QString> value;
    } cases[] = {
        { QStringLiteral("/music"), QStringLiteral("\"/music\"") },
        { QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"") },
        { QStringLiteral("/music\"\naudio_output {"), std::nullopt },
        { QStringLiteral("tab\there"), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrivateMpd::configValue(c.text), c.value) << qPrintable(c.text);

    // A music folder whose name holds a line break is not handed to MPD at all.
    const QString odd = m_root.filePath(QStringLiteral("odd\nname"));
    ASSERT_TRUE(QDir().mkdir(odd));
    PlayerOptions options = privateOptions();
    options.privateMpd.musicDirectory = odd;
    const auto player = Player::create(options);
    EXPECT_FALSE(player->run());
    EXPECT_EQ(player->privateMpd()->processId(), 0);
    EXPECT_FALSE(QFile::exists(player->privateMpd()->configPath()));
}

TEST_F(PrivateMpdTest, TheToolPlaysThroughItsOwnMpdAndStopsItWhenItEnds)
{
    const QString tool
        = qEnvironmentVariable("QUIVEN_TEST_BUILD_DIR") + QStringLiteral("/tools/quiven-library");
    ASSERT_TRUE(QFile::exists(tool)) << qPrintable(tool);
    const QString runtime = m_root.filePath(QStringLiteral("xdg-run"));
    ASSERT_TRUE(PrivateMpd::preparePrivateDirectory(runtime, nullptr));

    QStringList env;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!entry.startsWith(QStringLiteral("MPD_HOST="))
            && !entry.startsWith(QStringLiteral("MPD_PORT="))
            && !entry.startsWith(QStringLiteral("XDG_RUNTIME_DIR="))
            && !entry.startsWith(QStringLiteral("XDG_DATA_HOME=")))
            env << entry;
    }
    env << QStringLiteral("XDG_RUNTIME_DIR=") + runtime
        << QStringLiteral("XDG_DATA_HOME=") + m_root.filePath(QStringLiteral("xdg-data"));
    auto runTool = [&](const QString &hexID, QByteArray *out) {
        out->clear();
        return playertest::runProgram(tool,
                                      { QStringLiteral("--music-dir"), m_music,
                                        QStringLiteral("--null-output"), QStringLiteral("play"),
                                        hexID },
                                      env, out, 60000);
    };

    const QString hexID = persistentIDString(persistentIDForUri("Artist/First/02 Two.flac"));
    QByteArray out;
    ASSERT_EQ(runTool(hexID, &out), 0) << out.constData();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_EQ(last.value(QStringLiteral("Player State")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(last.value(QStringLiteral("PersistentID")).toString(), hexID);
    EXPECT_EQ(last.value(QStringLiteral("Name")).toString(), QStringLiteral("Two"));

    // The tool's MPD went with it.
    const QString socket = runtime + QStringLiteral("/quiven/mpd.socket");
    EXPECT_EQ(modeOf(runtime + QStringLiteral("/quiven")), 0700);
    EXPECT_FALSE(Connection(ConnectionSettings::unixSocket(socket)).open());
    EXPECT_FALSE(anyProcessUses(runtime + QStringLiteral("/quiven/mpd.conf")));

    // No such item: nothing plays, exit code 1.
    EXPECT_EQ(runTool(QStringLiteral("0000000000000001"), &out), 1);
    EXPECT_TRUE(out.isEmpty()) << out.constData();
}

} // namespace
