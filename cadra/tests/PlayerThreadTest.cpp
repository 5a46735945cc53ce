// The player's own thread against a server that never answers and real MPDs: requests never
// wait on the caller's thread; what a play request came to (no sound); another client's queue
// and modes; the volume another client sets; a configured MPD that goes away and comes back.

#include "PlayerTestSupport.h"

#include "cadra/MpdPlayer.h"
#include "platform/MainThread.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/SilentServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>

using namespace cadra::mpd;
using playertest::NotificationRecorder;
using playertest::spinFor;
using playertest::waitUntil;
using testsupport::MpdFixture;
using testsupport::SilentServer;

namespace {

std::optional<Pairs> command(const MpdFixture &mpd, const QList<QByteArray> &args)
{
    Connection connection(mpd.settings());
    if (!connection.open())
        return std::nullopt;
    return connection.command(args);
}

} // namespace

TEST(PlayerThread, JobsRunInOrderOnTheirThreadAndAnswersComeBackQueuedWhileTheirContextLives)
{
    PlayerOptions options;
    options.settings.host = QStringLiteral("/nonexistent/quiven-test.sock");
    const auto player = Player::create(options);

    std::mutex mutex;
    QList<int> order;
    std::atomic<bool> offMainThread { true };
    for (int i = 0; i < 5; ++i) {
        player->post([&, i](Player &p) {
            if (platform::isMainThread() || !p.onPlayerThread())
                offMainThread = false;
            std::lock_guard lock(mutex);
            order << i;
        });
    }
    bool answered = false;
    QObject context;
    player->ask<int>(
        &context, [](Player &) { return 42; },
        [&](int value) {
            EXPECT_TRUE(platform::isMainThread());
            EXPECT_EQ(value, 42);
            answered = true;
        });
    // Never inside the call: the answer is a queued call.
    EXPECT_FALSE(answered);
    ASSERT_TRUE(waitUntil([&] { return answered; }, 5000));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, (QList<int> { 0, 1, 2, 3, 4 }));
    }
    EXPECT_TRUE(offMainThread);

    // An answer for a context that has gone is dropped.
    bool late = false;
    {
        QObject gone;
        player->ask<int>(
            &gone,
            [](Player &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return 1;
            },
            [&](int) { late = true; });
    }
    ASSERT_TRUE(waitUntil([&] { return player->pendingJobs() == 0; }, 5000));
    spinFor(100);
    EXPECT_FALSE(late);
    player->shutdown();
}

TEST(PlayerThread, ASilentServerHoldsUpThePlayerThreadAndNeverTheCaller)
{
    SilentServer server;
    ASSERT_TRUE(server.ok());
    PlayerOptions options;
    options.settings = server.settings(1500);
    const auto player = Player::create(options);

    // While the player waits for a greeting that never comes, the main thread keeps turning:
    // a timer of its own fires again and again before the answer arrives.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start();
    std::optional<bool> reached;
    QObject context;
    player->ask<bool>(
        &context, [](Player &p) { return p.isRunning() || p.run(); },
        [&](bool ok) { reached = ok; });
    EXPECT_FALSE(reached.has_value());
    ASSERT_TRUE(waitUntil([&] { return reached.has_value(); }, 20000));
    EXPECT_FALSE(*reached);
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(player->lastError().isEmpty());
    player->shutdown();
}

TEST(PlayerNoSound, APlayOnAnOutputThatCannotOpenIsToldWithMpdsReason)
{
    QTemporaryDir music;
    ASSERT_TRUE(playertest::writeSongs(
        music.path(), { { QStringLiteral("A/B/01 One.flac"), "One", "A", "B", 5.0 } }));
    MpdFixture::Options fixture;
    fixture.musicDirectory = music.path();
    // An ALSA device that no machine has.
    fixture.audioOutputBlock = QStringLiteral(
        "audio_output {\n  type \"alsa\"\n  name \"nowhere\"\n  device \"hw:97,0\"\n}");
    MpdFixture mpd(fixture);
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    PlayerOptions options;
    options.settings = mpd.settings();
    const auto player = Player::create(options);
    ASSERT_TRUE(player->isRunning());

    // MPD refuses the play at once with its output's failure, or takes it and fails a moment
    // later; either way the reason is MPD's own, naming the output.
    QString refused;
    const bool took = player->playOnce("A/B/01 One.flac", true, &refused);
    const QString reason = took ? player->confirmPlaying().error : refused;
    EXPECT_TRUE(reason.contains(QStringLiteral("nowhere"))) << qPrintable(reason);
    EXPECT_FALSE(reason.startsWith(QStringLiteral("MPD error"))) << qPrintable(reason);
    EXPECT_NE(player->playerState(), kPlayerStatePlaying);
    player->shutdown();
}

class SharedMpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_music.isValid());
        QList<playertest::Song> songs;
        for (int i = 1; i <= 4; ++i)
            songs.append({ QStringLiteral("Q/Q/%1.flac").arg(i), "Song", "Q", "Q", 20.0 });
        ASSERT_TRUE(playertest::writeSongs(m_music.path(), songs));
        MpdFixture::Options fixture;
        fixture.musicDirectory = m_music.path();
        fixture.mixerType = QStringLiteral("software");
        m_mpd = std::make_unique<MpdFixture>(fixture);
        QString error;
        ASSERT_TRUE(m_mpd->start(&error)) << qPrintable(error);
        PlayerOptions options;
        options.settings = m_mpd->settings();
        options.reconnectDelaysMs = { 50, 100 };
        m_player = Player::create(options);
        ASSERT_TRUE(m_player->isRunning());
    }
    void TearDown() override
    {
        if (m_player)
            m_player->shutdown();
    }

    QTemporaryDir m_music;
    std::unique_ptr<MpdFixture> m_mpd;
    std::shared_ptr<Player> m_player;
};

TEST_F(SharedMpdTest, AnotherClientsQueueIsKeptAndItsModesComeBackWhenWeQuit)
{
    // Another client's eleven songs, repeating and shuffled, consuming as it goes.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(command(
            *m_mpd, { "add", QByteArray("Q/Q/") + QByteArray::number(i % 4 + 1) + ".flac" }));
    for (const QList<QByteArray> &mode : QList<QList<QByteArray>> {
             { "repeat", "1" }, { "random", "1" }, { "single", "0" }, { "consume", "1" } })
        ASSERT_TRUE(command(*m_mpd, mode));
    NotificationRecorder saved(kPlayerQueueSavedNotification, m_player.get());

    ASSERT_TRUE(m_player->playOnce("Q/Q/1.flac", true));
    ASSERT_TRUE(waitUntil([&] { return saved.count() > 0; }, 5000));
    const QString name = saved.received()[0].value(QStringLiteral("Name")).toString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Saved by Quiven 20"))) << qPrintable(name);
    const auto kept = command(*m_mpd, { "listplaylist", name.toUtf8() });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 11);
    const auto playing = command(*m_mpd, { "status" });
    ASSERT_TRUE(playing);
    EXPECT_EQ(valueOf(*playing, "playlistlength"), "1");
    EXPECT_EQ(valueOf(*playing, "single"), "1");
    EXPECT_EQ(valueOf(*playing, "repeat"), "0");

    // Our own one-song queue is nothing to keep, and the modes to put back stay the first.
    ASSERT_TRUE(m_player->playOnce("Q/Q/2.flac", true));
    spinFor(200);
    EXPECT_EQ(saved.count(), 1);
    const auto lists = command(*m_mpd, { "listplaylists" });
    ASSERT_TRUE(lists);
    EXPECT_EQ(std::count_if(lists->begin(), lists->end(),
                            [](const Pair &p) { return p.name == "playlist"; }),
              1);

    m_player->shutdown();
    const auto after = command(*m_mpd, { "status" });
    ASSERT_TRUE(after);
    EXPECT_EQ(valueOf(*after, "repeat"), "1");
    EXPECT_EQ(valueOf(*after, "random"), "1");
    EXPECT_EQ(valueOf(*after, "single"), "0");
    EXPECT_EQ(valueOf(*after, "consume"), "1");
}

TEST_F(SharedMpdTest, AStoppedMpdHoldsUpNeitherTheQuitNorThePuttingBackOfItsModes)
{
    PlayerOptions options;
    options.settings = m_mpd->settings();
    // Sat out, a request to the stopped MPD would hold the quit for minutes.
    options.settings.timeoutMs = 180000;
    options.requestTimeoutMs = 180000;
    const auto player = Player::create(options);
    ASSERT_TRUE(player->isRunning());
    ASSERT_TRUE(command(*m_mpd, { "repeat", "1" }));
    ASSERT_TRUE(player->playOnce("Q/Q/1.flac", true));
    ASSERT_TRUE(player->savedModes()); // so the quit has modes to put back

    const auto pid = pid_t(m_mpd->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    player->post([](Player &p) { (void)p.playerState(); });
    spinFor(300); // the job now waits on the stopped MPD
    ASSERT_EQ(player->pendingJobs(), 1);
    auto quit = std::async(std::launch::async, [&] { player->shutdown(); });
    const bool ended = waitUntil(
        [&] { return quit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    ::kill(pid, SIGCONT);
    quit.wait();
    EXPECT_TRUE(ended);
    EXPECT_EQ(player->pendingJobs(), 0);
}

TEST_F(SharedMpdTest, AVolumeAnotherClientSetsIsToldWithoutAPlayerStateChange)
{
    NotificationRecorder volume(kPlayerVolumeNotification, m_player.get());
    NotificationRecorder info(kPlayerInfoNotification, m_player.get());
    // The answer to a stop shows the listener follows MPD; what comes after is news.
    ASSERT_TRUE(m_player->stop());
    ASSERT_TRUE(waitUntil([&] { return info.count() > 0; }, 5000));
    spinFor(200);
    info.clear();
    volume.clear();
    ASSERT_TRUE(command(*m_mpd, { "setvol", "42" }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return volume.count() > 0
                && volume.received().last().value(QStringLiteral("Volume")).toInt() == 42;
        },
        5000));
    ASSERT_TRUE(command(*m_mpd, { "setvol", "7" }));
    ASSERT_TRUE(waitUntil(
        [&] { return volume.received().last().value(QStringLiteral("Volume")).toInt() == 7; },
        5000));
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(m_player->mixerVolume(), 7);
}

TEST(PlayerConnectionTest, AConfiguredMpdThatGoesAwayIsToldOnceAndReachedAgainWhenBack)
{
    MpdFixture::Options options;
    options.password = QStringLiteral("s3cret-Word");
    MpdFixture mpd(options);
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    PlayerOptions playerOptions;
    playerOptions.settings = mpd.settings();
    playerOptions.reconnectDelaysMs = { 50, 100 };
    const auto player = Player::create(playerOptions);
    ASSERT_TRUE(player->isRunning());
    NotificationRecorder terminated(kPlayerTerminatedNotification, player.get());
    NotificationRecorder connection(kPlayerConnectionNotification, player.get());

    mpd.stop();
    ASSERT_TRUE(waitUntil([&] { return connection.count() > 0; }, 10000));
    EXPECT_FALSE(connection.received()[0].value(QStringLiteral("Connected")).toBool());
    const QString reason = connection.received()[0].value(QStringLiteral("Reason")).toString();
    const QString host = connection.received()[0].value(QStringLiteral("Host")).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(host.isEmpty());
    for (const QString &text : { reason, host })
        EXPECT_FALSE(text.contains(options.password)) << qPrintable(text);
    EXPECT_FALSE(player->reconnect()); // still away

    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    EXPECT_TRUE(player->reconnect());
    ASSERT_TRUE(waitUntil([&] { return connection.count() >= 2; }, 5000));
    EXPECT_TRUE(connection.received().last().value(QStringLiteral("Connected")).toBool());
    spinFor(300);
    EXPECT_EQ(connection.count(), 2);
    // Only the user ends the program over an MPD that is not ours.
    EXPECT_EQ(terminated.count(), 0);
    EXPECT_TRUE(player->request({ "ping" }).has_value());
    player->shutdown();
}
