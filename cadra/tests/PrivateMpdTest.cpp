// Our private MPD: launched on a music folder, its database updated when the folder changed,
// its socket in a private folder, stopped with its owner, and its exit noticed.

#include "PlayerTestSupport.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlayer.h"
#include "cadra/PrivateMpd.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace cadra::mpd;
using playertest::NotificationRecorder;
using playertest::spinFor;
using playertest::waitUntil;

namespace {

// lstat, not stat, so a symbolic link reports its own bits rather than its target's. Only the
// permission bits are kept, so a directory's 040700 becomes 0700. A missing path gives -1.
int modeOf(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Signal 0 checks for a process without sending anything. Any failure other than ESRCH, such as
// EPERM for a process of another user, counts as existing, and so does an unreaped zombie. A false
// result therefore means the process is also reaped.
bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Whether any process was started with `configPath` on its command line.
bool anyProcessUses(const QString &configPath)
{
    // Each entry of /proc is tried. Entries whose cmdline cannot be opened are skipped. The match
    // is a substring match, so a longer path that contains configPath also matches.
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile cmdline(it.next() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(QFile::encodeName(configPath)))
            return true;
    }
    return false;
}

// A listening unix socket at `path`, as a sound server leaves in the runtime folder.
bool makeSocket(const QString &path)
{
    // Parent folders are made first, for example runtime/pulse for pulse/native.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    // Only bind is done, which creates the socket file. The descriptor is closed whether or not
    // bind worked.
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        ::close(fd); // the socket file stays, which is all the choice looks at
    return ok;
}

// The music folder MPD on `socket` says it serves.
QString servedFolder(const QString &socket)
{
    // Any failure, to connect or to run config, gives an empty string, which never equals the real
    // folders it is compared with.
    Connection connection(ConnectionSettings::unixSocket(socket));
    if (!connection.open())
        return {};
    const auto config = connection.command({ "config" });
    if (!config)
        return {};
    // The first music_directory pair is returned.
    for (const Pair &p : *config) {
        if (p.name == "music_directory")
            return QString::fromUtf8(p.value);
    }
    return {};
}

// Stores an audio output in the standard settings for one scope.
class ScopedStoredOutput {
public:
    // The process-wide standard defaults are swapped for a store in this object's own temporary
    // folder, so nothing is written to the user's settings. The destructor sets them to null, not
    // back to whatever store was there before.
    explicit ScopedStoredOutput(const QString &name)
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
            m_dir.filePath(QStringLiteral("defaults.conf"))));
        platform::UserDefaults::standardUserDefaults().setObject(name, PrivateMpd::kAudioOutputKey);
    }
    ~ScopedStoredOutput() { platform::UserDefaults::setStandardUserDefaults(nullptr); }
    ScopedStoredOutput(const ScopedStoredOutput &) = delete;
    ScopedStoredOutput &operator=(const ScopedStoredOutput &) = delete;

private:
    QTemporaryDir m_dir;
};

class PrivateMpdTest : public ::testing::Test {
protected:
    // Each test gets its own root, holding a music folder with three half-second songs by one
    // artist on one album.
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

    // The runtime, data and music folders all lie under the test's root, so each test's socket and
    // database are its own. The null output plays without a sound device, and short reconnect
    // delays keep restarts quick.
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
        // Each call creates and shuts down its own player on the same data folder, so a later call
        // finds the database an earlier one left behind.
        const auto player = Player::create(privateOptions());
        NotificationRecorder progress(kPlayerDatabaseUpdateNotification, player->privateMpd());
        EXPECT_TRUE(player->run());
        *updated = player->privateMpd()->updateRequested();
        EXPECT_TRUE(player->waitForDatabase(20));
        // Progress notifications still queued get time to reach the recorder before its list is
        // returned.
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
    // Reaching the shared player through _iTunes is what launches the MPD, as the isRunning check
    // right after shows.
    EXPECT_EQ(LCiTunesPlaylist::_iTunes(), player);
    EXPECT_TRUE(player->isRunning());
    Player::setShared(nullptr);
    // The runtime folder holding the socket is open to its owner only.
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
    // The song counts across the progress steps must never fall, and the last one must equal the
    // three songs written.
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
    // The leading line break means only a line that begins with port matches, not the word inside
    // a path or another setting.
    EXPECT_FALSE(config->contains(QStringLiteral("\nport")));

    const qint64 pid = mpd->processId();
    ASSERT_GT(pid, 0);
    player->shutdown();
    // This is checked right after shutdown with no wait, so shutdown must already have ended and
    // reaped the process.
    EXPECT_FALSE(processExists(pid));
    Connection probe(ConnectionSettings::unixSocket(mpd->socketPath()));
    EXPECT_FALSE(probe.open());
}

TEST_F(PrivateMpdTest, UpdatesOnlyWhenTheMusicFolderChanged)
{
    bool updated = false;
    runOnce(&updated);
    EXPECT_TRUE(updated);

    // A second run over an unchanged folder neither asks for an update nor reports any progress.
    const QList<QVariantMap> unchanged = runOnce(&updated);
    EXPECT_FALSE(updated);
    EXPECT_TRUE(unchanged.isEmpty());

    // A new album inside an artist's folder changes that folder, not the music folder.
    ASSERT_TRUE(playertest::writeSongs(
        m_music,
        {
            { QStringLiteral("Artist/Second/01 Four.flac"), "Four", "Artist", "Second", 0.5 },
        }));
    // The new album sits in a folder below the music folder, yet it must still be found.
    const QList<QVariantMap> changed = runOnce(&updated);
    EXPECT_TRUE(updated);
    ASSERT_FALSE(changed.isEmpty());
    // Four is the three first songs plus the new one.
    EXPECT_EQ(changed.last().value(QStringLiteral("Songs")).toLongLong(), 4);
}

TEST_F(PrivateMpdTest, ItIsStartedAgainWhenItDiesAndGivenUpWhenItKeepsDying)
{
    PlayerOptions options = privateOptions();
    // Two restarts are allowed per minute: each of the first two kills is met by a new MPD, and
    // the third within the minute is not.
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
        // Each restart adds one connection notification, so after the n-th death at least n have
        // arrived.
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
    // The count is still two: the third death brought a termination notice but no further
    // connection notice.
    EXPECT_EQ(connection.count(), 2);
    player->shutdown();
}

TEST_F(PrivateMpdTest, ThreadsThatFindItDeadAtOnceLeaveOneMpdAndStopItCleanly)
{
    // The player's thread starts our MPD again after it died, while requests on other
    // threads find it gone and start or stop it themselves.
    PlayerOptions options = privateOptions();
    // The limit is high so the four kills here never reach it and every death is restarted.
    options.privateRestartsPerMinute = 100;
    const auto player = Player::create(options);
    ASSERT_TRUE(player->run());
    PrivateMpd *mpd = player->privateMpd();
    for (int death = 1; death <= 4; ++death) {
        SCOPED_TRACE(death);
        const qint64 pid = mpd->processId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        // Waiting until the process is gone ensures the threads below meet a dead MPD rather than
        // the dying one.
        ASSERT_TRUE(waitUntil([&] { return !processExists(pid); }, 5000));
        std::atomic<int> started { 0 };
        std::vector<std::thread> threads;
        // Three threads call start at once. On even deaths the third calls stop first, so a start
        // also races a stop.
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                if (t == 2 && death % 2 == 0)
                    mpd->stop();
                if (mpd->start())
                    ++started;
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // All three starts report success, whichever of them launched the process.
        EXPECT_EQ(started.load(), 3);
        ASSERT_TRUE(waitUntil([&] { return player->request({ "ping" }).has_value(); }, 10000));
        EXPECT_TRUE(mpd->isRunning());
        // A new process answers pings, not the killed one.
        EXPECT_NE(mpd->processId(), pid);
    }
    const qint64 last = mpd->processId();
    player->shutdown();
    // Only the last process is checked after shutdown, and its socket must no longer take
    // connections.
    EXPECT_FALSE(processExists(last));
    Connection probe(ConnectionSettings::unixSocket(mpd->socketPath()));
    EXPECT_FALSE(probe.open());
}

TEST_F(PrivateMpdTest, AnMpdThatDiesAtStartFailsTheRunButTerminatesNothing)
{
    PlayerOptions options = privateOptions();
    // false exits at once with status 1, so the MPD dies during start.
    options.privateMpd.program = QStandardPaths::findExecutable(QStringLiteral("false"));
    ASSERT_FALSE(options.privateMpd.program.isEmpty());
    const auto player = Player::create(options);
    NotificationRecorder terminated(kPlayerTerminatedNotification, player.get());
    EXPECT_FALSE(player->run());
    EXPECT_FALSE(player->isRunning());
    // Time is given for any late notification to arrive before counting.
    spinFor(300);
    // The failed start is the caller's to report; the player was never there to go away.
    EXPECT_EQ(terminated.count(), 0);
}

TEST_F(PrivateMpdTest, ItsFoldersAreMadePrivateAndRefusedWhenNotOurs)
{
    const QString fresh = m_root.filePath(QStringLiteral("a/b/fresh"));
    const QString open = m_root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // The folder starts at 0755, so being accepted must also tighten it to the 0700 checked below.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString link = m_root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open, link));
    const QString file = m_root.filePath(QStringLiteral("file"));
    // A regular file stands where a folder is asked for.
    QFile(file).open(QIODevice::WriteOnly);

    const struct {
        QString path;
        bool accepted;
    } cases[] = { { fresh, true }, { open, true }, { link, false }, { file, false } };
    // The cases are a fresh nested path and an existing open folder, both accepted and made 0700,
    // and a symbolic link and a regular file, both refused with a reason.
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
    // Plain text comes back in quotes. A quote or backslash gets a backslash before it, so a"b\c
    // becomes "a\"b\\c". A line break or a tab gives no value at all.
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
    // run fails before anything launches: there is no process id and no configuration file on
    // disk.
    EXPECT_FALSE(player->run());
    EXPECT_EQ(player->privateMpd()->processId(), 0);
    EXPECT_FALSE(QFile::exists(player->privateMpd()->configPath()));
}

TEST_F(PrivateMpdTest, TheAudioOutputFollowsTheSoundServersSocketsUnlessASettingNamesOne)
{
    // Bit flags, so one case can put both sockets in one runtime folder, as 3 does.
    enum Sockets { Nothing = 0, PipeWireSocket = 1, PulseSocket = 2 };
    const struct {
        int sockets;
        QString setting;
        AudioOutput expected;
        // With both sockets, Automatic picks PipeWire. An explicit setting wins over the sockets.
        // Both none and null give no sound and are written as null. An unknown name such as jack
        // falls back to what the sockets say.
        const char *configType;
    } cases[] = {
        { Nothing, QStringLiteral("Automatic"), AudioOutput::Alsa, "alsa" },
        { PipeWireSocket, QStringLiteral("Automatic"), AudioOutput::PipeWire, "pipewire" },
        { PulseSocket, QStringLiteral("Automatic"), AudioOutput::PulseAudio, "pulse" },
        { PipeWireSocket | PulseSocket, QStringLiteral("Automatic"), AudioOutput::PipeWire,
          "pipewire" },
        { PipeWireSocket | PulseSocket, QStringLiteral("ALSA"), AudioOutput::Alsa, "alsa" },
        { PipeWireSocket, QStringLiteral("PulseAudio"), AudioOutput::PulseAudio, "pulse" },
        { Nothing, QStringLiteral("PipeWire"), AudioOutput::PipeWire, "pipewire" },
        { PipeWireSocket | PulseSocket, QStringLiteral("none"), AudioOutput::None, "null" },
        { PulseSocket, QStringLiteral("null"), AudioOutput::None, "null" },
        // A setting from another version: the sockets decide.
        { PulseSocket, QStringLiteral("jack"), AudioOutput::PulseAudio, "pulse" },
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a fresh runtime folder, sound-0, sound-1 and so on, so one case's sockets
        // do not reach the next.
        const QString runtime = m_root.filePath(QStringLiteral("sound-%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(runtime));
        if (c.sockets & PipeWireSocket) {
            ASSERT_TRUE(makeSocket(runtime + QStringLiteral("/pipewire-0")));
        }
        if (c.sockets & PulseSocket) {
            ASSERT_TRUE(makeSocket(runtime + QStringLiteral("/pulse/native")));
        }
        const QString what = QStringLiteral("sockets %1, setting %2").arg(c.sockets).arg(c.setting);
        EXPECT_EQ(PrivateMpd::chooseAudioOutput(PrivateMpd::audioOutputNamed(c.setting), runtime),
                  c.expected)
            << qPrintable(what);

        // The generated configuration names that output, and only that one.
        PrivateMpdOptions options = privateOptions().privateMpd;
        options.audioOutput = c.setting;
        options.soundRuntimeDirectory = runtime;
        // The configuration text comes from a PrivateMpd that is only constructed, never run.
        const auto config = PrivateMpd(options).configText();
        ASSERT_TRUE(config) << qPrintable(what);
        EXPECT_TRUE(
            config->contains(QStringLiteral("type \"%1\"").arg(QLatin1String(c.configType))))
            << qPrintable(what) << "\n"
            << qPrintable(*config);
        // Exactly one audio_output block, so the chosen output is the only one MPD sees.
        EXPECT_EQ(config->count(QStringLiteral("audio_output {")), 1) << qPrintable(what);
    }

    // A file where a socket should be is no sound server.
    const QString fake = m_root.filePath(QStringLiteral("sound-fake"));
    ASSERT_TRUE(QDir().mkpath(fake));
    // A regular file named pipewire-0, not a socket.
    QFile(fake + QStringLiteral("/pipewire-0")).open(QIODevice::WriteOnly);
    EXPECT_EQ(PrivateMpd::chooseAudioOutput(AudioOutput::Automatic, fake), AudioOutput::Alsa);

    // With no setting given, the stored one counts.
    ScopedStoredOutput stored(QStringLiteral("PulseAudio"));
    PrivateMpdOptions options = privateOptions().privateMpd;
    // With the option cleared, the stored PulseAudio is used, and it wins even though the fake
    // folder alone would give ALSA.
    options.audioOutput.clear();
    options.soundRuntimeDirectory = fake;
    EXPECT_EQ(PrivateMpd(options).audioOutput(), AudioOutput::PulseAudio);
}

TEST_F(PrivateMpdTest, ARunningMpdIsSharedOnlyOnItsOwnFolderAndStopsWithItsLastUser)
{
    const QString otherMusic = m_root.filePath(QStringLiteral("other-music"));
    ASSERT_TRUE(playertest::writeSongs(
        otherMusic, { { QStringLiteral("B/C/01 Solo.flac"), "Solo", "B", "C", 0.5 } }));
    // The players differ only in their music and data folders. The runtime folder is shared, so
    // the socket name must tell the folders apart.
    auto optionsOn = [&](const QString &music, const QString &data) {
        PlayerOptions options = privateOptions();
        options.privateMpd.musicDirectory = music;
        options.privateMpd.dataDirectory = m_root.filePath(data);
        return options;
    };

    const auto first = Player::create(optionsOn(m_music, QStringLiteral("data-a")));
    ASSERT_TRUE(first->run()) << qPrintable(first->privateMpd()->lastError());
    const qint64 firstPid = first->privateMpd()->processId();
    ASSERT_GT(firstPid, 0);

    // Another folder: an MPD of its own beside the first, not the first one taken over.
    const auto elsewhere = Player::create(optionsOn(otherMusic, QStringLiteral("data-b")));
    ASSERT_TRUE(elsewhere->run()) << qPrintable(elsewhere->privateMpd()->lastError());
    // Not adopted: a different music folder gets its own process and socket, and each socket
    // serves its own folder.
    EXPECT_FALSE(elsewhere->privateMpd()->wasAdopted());
    EXPECT_GT(elsewhere->privateMpd()->processId(), 0);
    EXPECT_NE(elsewhere->privateMpd()->processId(), firstPid);
    EXPECT_NE(elsewhere->privateMpd()->socketPath(), first->privateMpd()->socketPath());
    EXPECT_EQ(servedFolder(elsewhere->privateMpd()->socketPath()), otherMusic);
    EXPECT_EQ(servedFolder(first->privateMpd()->socketPath()), m_music);

    // The same folder: the running MPD is used, not launched again.
    const auto same = Player::create(optionsOn(m_music, QStringLiteral("data-a")));
    ASSERT_TRUE(same->run()) << qPrintable(same->privateMpd()->lastError());
    EXPECT_TRUE(same->privateMpd()->wasAdopted());
    // Adopted: the process id is 0 because this player did not launch it, and it connects on the
    // same socket as the first.
    EXPECT_EQ(same->privateMpd()->processId(), 0);
    EXPECT_EQ(same->settings().host, first->settings().host);

    // The one that launched it goes; the MPD stays for the one still using it...
    first->shutdown();
    // The launcher's shutdown leaves the process running while same still uses it.
    EXPECT_TRUE(processExists(firstPid));
    EXPECT_TRUE(same->isRunning());
    // ...and goes with its last user.
    same->shutdown();
    // This one is waited for up to 10 s, unlike the immediate checks elsewhere.
    EXPECT_TRUE(waitUntil([&] { return !processExists(firstPid); }, 10000));
    EXPECT_FALSE(
        Connection(ConnectionSettings::unixSocket(first->privateMpd()->socketPath())).open());

    const qint64 elsewherePid = elsewhere->privateMpd()->processId();
    elsewhere->shutdown();
    // elsewhere's own MPD is gone right after its shutdown, since it had no other user.
    EXPECT_FALSE(processExists(elsewherePid));
}

TEST_F(PrivateMpdTest, AFailedStartSaysWhyInQuivensOrMpdsOwnWords)
{
    const QString realFolder = m_root.filePath(QStringLiteral("real-run"));
    ASSERT_TRUE(QDir().mkpath(realFolder));
    const QString linked = m_root.filePath(QStringLiteral("linked-run"));
    ASSERT_TRUE(QFile::link(realFolder, linked));
    const QString blocker = m_root.filePath(QStringLiteral("a-file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    // An "mpd" that fails the way MPD does, with its reason on standard error.
    const QString fakeMpd = m_root.filePath(QStringLiteral("fake-mpd"));
    {
        QFile script(fakeMpd);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes two lines to standard error and exits 1. The expected message quotes
        // the second line without its leading time stamp.
        script.write("#!/bin/sh\necho 'config_file: No such directory' >&2\n"
                     "echo 'Dec 14 01:43 : exception: Failed to open log file: Permission denied' "
                     ">&2\nexit 1\n");
    }
    QFile::setPermissions(fakeMpd, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A linked runtime folder must be named together with the words symbolic link. A folder below
    // a regular file must name that file.
    const struct {
        const char *what;
        QString runtime;
        QString program;
        QStringList expected;
    } cases[] = {
        { "a runtime folder that is a link",
          linked,
          {},
          { QStringLiteral("Quiven cannot use the folder"), linked,
            QStringLiteral("symbolic link") } },
        { "a runtime folder under a file",
          blocker + QStringLiteral("/quiven"),
          {},
          { QStringLiteral("Quiven cannot use the folder"), blocker } },
        { "MPD failing at start",
          {},
          fakeMpd,
          { QStringLiteral("MPD could not start: exception: Failed to open log file: Permission "
                           "denied") } },
    };
    for (const auto &c : cases) {
        PlayerOptions options = privateOptions();
        if (!c.runtime.isEmpty())
            options.privateMpd.runtimeDirectory = c.runtime;
        if (!c.program.isEmpty())
            options.privateMpd.program = c.program;
        const auto player = Player::create(options);
        EXPECT_FALSE(player->run()) << c.what;
        const QString error = player->privateMpd()->lastError();
        for (const QString &part : c.expected)
            EXPECT_TRUE(error.contains(part)) << c.what << ": " << qPrintable(error);
        // No case may show the general No such file or directory wording.
        EXPECT_FALSE(error.contains(QStringLiteral("No such file or directory")))
            << c.what << ": " << qPrintable(error);
    }
}

TEST_F(PrivateMpdTest, TheToolPlaysThroughItsOwnMpdAndStopsItWhenItEnds)
{
    // The tool is looked for under the build folder given by QUIVEN_TEST_BUILD_DIR.
    const QString tool
        = qEnvironmentVariable("QUIVEN_TEST_BUILD_DIR") + QStringLiteral("/tools/quiven-library");
    ASSERT_TRUE(QFile::exists(tool)) << qPrintable(tool);
    const QString runtime = m_root.filePath(QStringLiteral("xdg-run"));
    ASSERT_TRUE(PrivateMpd::preparePrivateDirectory(runtime, nullptr));

    QStringList env;
    // The tool gets the test's environment without MPD_HOST, MPD_PORT and the two XDG folders. The
    // XDG folders are then pointed into this test's root, so settings inherited from the
    // environment cannot steer the tool elsewhere.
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
        // The tool runs through fork and exec with a 60 s deadline, and 0 is success.
        return playertest::runProgram(tool,
                                      { QStringLiteral("--music-dir"), m_music,
                                        QStringLiteral("--null-output"), QStringLiteral("play"),
                                        hexID },
                                      env, out, 60000);
    };

    // The second song's identifier, as hex text, chooses what the tool plays.
    const QString hexID = persistentIDString(persistentIDForUri("Artist/First/02 Two.flac"));
    QByteArray out;
    ASSERT_EQ(runTool(hexID, &out), 0) << out.constData();
    // The tool prints one JSON object per line, and the last one must describe the song it plays.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_EQ(last.value(QStringLiteral("Player State")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(last.value(QStringLiteral("PersistentID")).toString(), hexID);
    EXPECT_EQ(last.value(QStringLiteral("Name")).toString(), QStringLiteral("Two"));

    // The tool's MPD went with it.
    const QString base
        = runtime + QStringLiteral("/quiven/mpd-") + PrivateMpd::musicDirectoryKey(m_music);
    // The MPD files of the tool are named per music folder inside runtime/quiven, and that folder
    // is owner-only.
    EXPECT_EQ(modeOf(runtime + QStringLiteral("/quiven")), 0700);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".conf")));
    // The configuration file stays behind, but nothing answers on the socket and no process has
    // the configuration on its command line.
    EXPECT_FALSE(
        Connection(ConnectionSettings::unixSocket(base + QStringLiteral(".socket"))).open());
    EXPECT_FALSE(anyProcessUses(base + QStringLiteral(".conf")));

    // No such item: nothing plays, exit code 1.
    EXPECT_EQ(runTool(QStringLiteral("0000000000000001"), &out), 1);
    // An identifier that matches no song gives exit code 1 and nothing printed.
    EXPECT_TRUE(out.isEmpty()) << out.constData();
}

} // namespace
