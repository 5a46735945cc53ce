// The window against MPDs that misbehave: one that never answers, one stopped with SIGSTOP,
// one that cannot open its output, one that goes away, our own killed under the load and
// under playback; and the volume slider following MPD.

#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "app/LCMainWindow.h"
#include "controls/LCButton.h"
#include "controls/LCMonochromeSlider.h"
#include "window/QVPlayerMessageView.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"
#include "testsupport/SilentServer.h"
#include "testsupport/StallProbe.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

using cadra::mpd::valueOf;
using testsupport::MpdFixture;
using testsupport::StallProbe;

// A long main-thread stall is a request made on it: every request here waits far longer than
// this for an MPD that does not answer.
constexpr qint64 kStallBoundMs = 1500;

// Writes two three-track albums under one artist; only "Trio" is looked up by trio(), and the &&
// skips the second album if the first cannot be written.
bool writeLibrary(const QString &root)
{
    const QString artist = QStringLiteral("Ann Example");
    const QString word = QStringLiteral("track");
    return writeFixtureAlbum(root, artist, QStringLiteral("Trio"), word, 3, 6.0)
        && writeFixtureAlbum(root, artist, QStringLiteral("Other"), word, 3, 0.5);
}

// Opens a fresh connection for each call and returns nullopt when it cannot open, so a waitUntil
// predicate built on it reads an unreachable or restarting MPD as "not yet" rather than failing.
std::optional<cadra::mpd::Pairs> command(const cadra::mpd::ConnectionSettings &settings,
                                         const QList<QByteArray> &args)
{
    cadra::mpd::Connection connection(settings);
    if (!connection.open())
        return std::nullopt;
    return connection.command(args);
}

// Each test gets its own music directory with the library already written; MPD is started only by
// tests that call startMpd, and m_mpd stays null otherwise.
class PlayerMpdTest : public ::testing::Test {
protected:
    // A fatal assertion here stops the test before its body runs, so no test works on a missing
    // library.
    void SetUp() override
    {
        ASSERT_TRUE(m_music.isValid());
        ASSERT_TRUE(writeLibrary(m_music.path()));
    }
    // MPD's log is printed only on failure. A process left stopped by SIGSTOP is resumed before
    // the shared player is released and the fixture reset, so teardown never waits on a frozen
    // MPD.
    void TearDown() override
    {
        if (HasFailure() && m_mpd)
            std::fprintf(stderr, "MPD's log:\n%s\n", qUtf8Printable(m_mpd->log()));
        if (m_stopped > 0)
            ::kill(pid_t(m_stopped), SIGCONT);
        testsupport::releaseSharedPlayer();
        m_mpd.reset();
    }

    // The software mixer is added only when the caller set neither a mixer nor an output block; a
    // custom block, such as a null output with no mixer, keeps exactly what it declares.
    void startMpd(MpdFixture::Options options = {})
    {
        options.musicDirectory = m_music.path();
        if (options.mixerType.isEmpty() && options.audioOutputBlock.isEmpty())
            options.mixerType = QStringLiteral("software");
        m_mpd = std::make_unique<MpdFixture>(options);
        QString error;
        ASSERT_TRUE(m_mpd->start(&error)) << qPrintable(error);
    }

    // Launches as main() does, with the player given; the library on its MPD.
    std::shared_ptr<cadra::mpd::Player> launch(TestDelegate &app, cadra::mpd::PlayerOptions options)
    {
        // The player is made shared before the playlist is initialised with its settings, and the
        // libraryShown counter is connected before awakeFromNib, so a signal sent during launch is
        // still counted.
        auto player = cadra::mpd::Player::create(options);
        cadra::mpd::Player::setShared(player);
        LCiTunesPlaylist::initWithITunesPlaylist(nullptr, player->settings());
        QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                         [this] { ++m_shown; });
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        return player;
    }

    // Short reconnect delays of 50 and then 100 ms let the reconnect tests finish well inside
    // their waits.
    cadra::mpd::PlayerOptions onFixture() const
    {
        cadra::mpd::PlayerOptions options;
        options.settings = m_mpd->settings();
        options.reconnectDelaysMs = { 50, 100 };
        return options;
    }

    // Returns false when an alert comes up first, because m_shown is still zero then. Otherwise it
    // waits a further 20 s until the library reports IDs, so callers find the tracks loaded.
    bool waitForLibrary(TestDelegate &app)
    {
        if (!waitUntil([&] { return m_shown > 0 || app->currentAlert(); }, 30000))
            return false;
        const auto library = app->musicLibrary();
        return m_shown > 0 && library
            && waitUntil([&] { return !library->sbIDs().isEmpty(); }, 20000);
    }

    // Returns the tracks of the first album titled "Trio", or an empty list, which the callers'
    // size check of 3 then rejects.
    static LCiTunesTrackList trio(TestDelegate &app)
    {
        for (const auto &artist : app->musicLibrary()->artists())
            for (const auto &album : artist->albums())
                if (album->title() == u"Trio")
                    return album->tracks();
        return {};
    }

    // A hidden or absent message view reads as an empty string, so isEmpty() means no message is
    // showing.
    static QString messageText(TestDelegate &app)
    {
        const QVPlayerMessageView *message = app->playerMessage();
        return message && message->isVisible() ? message->text() : QString();
    }

    QTemporaryDir m_music;
    std::unique_ptr<MpdFixture> m_mpd;
    // Counts libraryShown signals across the test.
    int m_shown = 0;
    // Process ID of an MPD stopped with SIGSTOP, or 0 when none is stopped; TearDown resumes it.
    qint64 m_stopped = 0;
};

} // namespace

// The silent server accepts connections but never greets, so the player thread waits out its 2500
// ms timeouts while the probe records the longest stall of the main thread.
TEST_F(PlayerMpdTest, AnMpdThatNeverAnswersLeavesTheWindowTurningAndEndsInTheAlert)
{
    testsupport::SilentServer server;
    ASSERT_TRUE(server.ok());
    ScopedSettings settings;
    TestDelegate app;
    cadra::mpd::PlayerOptions options;
    options.settings = server.settings(2500);
    options.requestTimeoutMs = 2500;
    StallProbe probe;
    probe.start();
    launch(app, options);
    // Said at once, while the player thread waits for a greeting.
    EXPECT_EQ(messageText(app), QStringLiteral("Connecting to MPD\u2026"));
    // A wait of 60 s leaves room for several timed-out attempts before the alert comes up.
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }, 60000));
    probe.stop();
    std::printf("launch_max_stall_ms: %lld\n", static_cast<long long>(probe.maxStallMs()));
    EXPECT_LT(probe.maxStallMs(), kStallBoundMs);
    EXPECT_TRUE(app->currentAlert()->informativeText().contains(QStringLiteral("Cannot connect")))
        << qPrintable(app->currentAlert()->informativeText());
    EXPECT_TRUE(messageText(app).isEmpty());
    EXPECT_EQ(app.terminations, 0);
}

// MPD is frozen with SIGSTOP after the library is loaded, so the click's request hangs rather than
// being refused.
TEST_F(PlayerMpdTest, AClickWhileMpdIsStoppedLeavesTheWindowTurningAndPlaysOnceItIsBack)
{
    startMpd();
    ScopedSettings settings;
    TestDelegate app;
    cadra::mpd::PlayerOptions options = onFixture();
    options.requestTimeoutMs = 3000;
    const auto player = launch(app, options);
    ASSERT_TRUE(waitForLibrary(app));
    const LCiTunesTrackList tracks = trio(app);
    ASSERT_EQ(tracks.size(), 3);

    // Stored before the kill, so TearDown still resumes the process if a later assertion ends the
    // test early.
    m_stopped = m_mpd->processId();
    ASSERT_EQ(::kill(pid_t(m_stopped), SIGSTOP), 0);
    StallProbe probe;
    probe.start();
    app->playTrack(tracks.at(0));
    // Marked at once; the player thread meanwhile waits on the stopped MPD.
    EXPECT_EQ(app->nowPlayingTrack(), tracks.at(0));
    // Two seconds with the request hanging gives any blocking on the main thread time to show up
    // in the probe.
    spin(2000);
    probe.stop();
    std::printf("click_max_stall_ms: %lld\n", static_cast<long long>(probe.maxStallMs()));
    EXPECT_LT(probe.maxStallMs(), kStallBoundMs);

    ASSERT_EQ(::kill(pid_t(m_stopped), SIGCONT), 0);
    // Cleared so TearDown does not signal a process that is already running.
    m_stopped = 0;
    // Once the stalled requests have run out, a click plays again.
    ASSERT_TRUE(waitUntil([&] { return player->pendingJobs() == 0; }, 30000));
    app->playTrack(tracks.at(1));
    // Both the state and the current file are checked, so a play left over from the first click on
    // track 0 does not pass.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto status = command(m_mpd->settings(), { "status" });
            const auto song = command(m_mpd->settings(), { "currentsong" });
            return status && song && valueOf(*status, "state") == "play"
                && QString::fromUtf8(valueOf(*song, "file")) == tracks.at(1)->itTrack()->uri();
        },
        15000));
    EXPECT_EQ(app.terminations, 0);
}

TEST_F(PlayerMpdTest, AnOutputThatCannotOpenLeavesNothingMarkedAndSaysWhy)
{
    MpdFixture::Options fixture;
    // An ALSA output on a device the test expects to fail to open; because a block is given,
    // startMpd adds no software mixer.
    fixture.audioOutputBlock = QStringLiteral(
        "audio_output {\n  type \"alsa\"\n  name \"nowhere\"\n  device \"hw:97,0\"\n}");
    startMpd(fixture);
    ScopedSettings settings;
    TestDelegate app;
    launch(app, onFixture());
    ASSERT_TRUE(waitForLibrary(app));
    const LCiTunesTrackList tracks = trio(app);
    ASSERT_EQ(tracks.size(), 3);

    app->playTrack(tracks.at(0));
    ASSERT_TRUE(waitUntil(
        [&] {
            return messageText(app).startsWith(
                QStringLiteral("No sound: MPD could not open the audio device"));
        },
        15000))
        << qPrintable(messageText(app));
    // Nothing may stay marked as playing once MPD reports that the output failed.
    EXPECT_EQ(app->nowPlayingTrack(), nullptr);
    EXPECT_EQ(app->nowPlayingAlbum(), nullptr);
    EXPECT_EQ(app->playingState(), 0);
    // Nothing carries on into the next silent track, and the message stays.
    spin(1500);
    EXPECT_EQ(app->nowPlayingTrack(), nullptr);
    EXPECT_EQ(app->playingState(), 0);
    EXPECT_TRUE(messageText(app).startsWith(QStringLiteral("No sound:")));
}

TEST_F(PlayerMpdTest, AConfiguredMpdThatGoesAwayIsWaitedForAndReachedAgainWithoutAClick)
{
    startMpd();
    ScopedSettings settings;
    TestDelegate app;
    launch(app, onFixture());
    ASSERT_TRUE(waitForLibrary(app));
    const LCiTunesTrackList tracks = trio(app);
    ASSERT_EQ(tracks.size(), 3);
    app->playTrack(tracks.at(0));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto status = command(m_mpd->settings(), { "status" });
            return status && valueOf(*status, "state") == "play";
        },
        15000));
    ASSERT_EQ(app->playingState(), 1);
    // Captured while playing, so after the loss the button can be checked for a different image
    // without knowing the play image.
    const QImage pauseImage = app->playPauseButton()->image();

    // The fixture's MPD is stopped outright, not frozen, so the connection drops.
    m_mpd->stop();
    ASSERT_TRUE(waitUntil(
        [&] {
            return messageText(app).startsWith(QStringLiteral("Lost the connection to MPD at "));
        },
        15000))
        << qPrintable(messageText(app));
    EXPECT_EQ(app->playerMessage()->buttonTexts(),
              (QStringList { QStringLiteral("Reconnect"), QStringLiteral("Quit") }));
    // Whatever MPD did as it went is unknown: the play image, nothing marked as playing.
    EXPECT_EQ(app->playingState(), 0);
    EXPECT_EQ(app->nowPlayingTrack(), nullptr);
    EXPECT_NE(app->playPauseButton()->image(), pauseImage);
    // After half a second the window must still be up, with no termination and no modal alert.
    spin(500);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app.terminations, 0);
    EXPECT_EQ(app->currentAlert(), nullptr);

    QString error;
    // Restarted on the same fixture, so the player finds it again at the settings it already
    // holds.
    ASSERT_TRUE(m_mpd->start(&error)) << qPrintable(error);
    // The program looks again by itself every few seconds.
    EXPECT_TRUE(waitUntil([&] { return messageText(app).isEmpty(); }, 20000))
        << qPrintable(messageText(app));
    // And the player answers again: the volume goes through.
    app->volumeSlider()->setValue(31);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto status = command(m_mpd->settings(), { "status" });
            return status && valueOf(*status, "volume") == "31";
        },
        10000));
    EXPECT_EQ(app.terminations, 0);
}

TEST_F(PlayerMpdTest, TheVolumeSliderFollowsAnotherClient)
{
    startMpd();
    ScopedSettings settings;
    TestDelegate app;
    launch(app, onFixture());
    ASSERT_TRUE(waitForLibrary(app));
    EXPECT_TRUE(app->volumeSlider()->isEnabled());
    // Two values set by a separate connection; each must show up on the slider within 10 s.
    for (const QByteArray &volume : { QByteArray("23"), QByteArray("88") }) {
        ASSERT_TRUE(command(m_mpd->settings(), { "setvol", volume }));
        EXPECT_TRUE(
            waitUntil([&] { return app->volumeSlider()->value() == volume.toInt(); }, 10000))
            << volume.constData() << " " << app->volumeSlider()->value();
    }
}

TEST_F(PlayerMpdTest, AnOutputWithoutAMixerShowsTheSliderDisabled)
{
    MpdFixture::Options fixture;
    // A null output with no mixer, so MPD has no volume to report and the slider should be
    // disabled.
    fixture.audioOutputBlock
        = QStringLiteral("audio_output {\n  type \"null\"\n  name \"null\"\n}"); // no mixer
    startMpd(fixture);
    ScopedSettings settings;
    TestDelegate app;
    launch(app, onFixture());
    ASSERT_TRUE(waitForLibrary(app));
    EXPECT_FALSE(app->volumeSlider()->isEnabled());
}

TEST_F(PlayerMpdTest, OurOwnMpdKilledUnderTheLoadAndUnderPlaybackIsStartedAgain)
{
    QTemporaryDir root;
    // What our MPDs said, for a failure that is theirs (each start appends to the one log).
    struct LogOnFailure {
        QString path;
        ~LogOnFailure()
        {
            QFile file(path);
            if (::testing::Test::HasFailure() && file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "Our MPD's log:\n%s\n", file.readAll().constData());
        }
    } logOnFailure { root.filePath(QStringLiteral("data/mpd.log")) };
    ScopedSettings settings;
    TestDelegate app;
    cadra::mpd::PlayerOptions options;
    // The player starts its own MPD under root with a null output, so the test can kill it and
    // watch it being started again.
    options.usePrivateMpd = true;
    options.privateMpd.musicDirectory = m_music.path();
    options.privateMpd.runtimeDirectory = root.filePath(QStringLiteral("run/quiven"));
    options.privateMpd.dataDirectory = root.filePath(QStringLiteral("data"));
    options.privateMpd.audioOutput = QStringLiteral("null");
    options.reconnectDelaysMs = { 50, 100 };
    const auto player = launch(app, options);

    // Under the load: killed as soon as MPD was reached and the load began.
    ASSERT_TRUE(waitUntil([&] { return app->setup() || app->currentAlert(); }, 20000));
    ASSERT_EQ(app->currentAlert(), nullptr);
    const qint64 first = player->privateMpd()->processId();
    // SIGKILL gives MPD no chance to shut down cleanly; the library must still load from a
    // restarted process.
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    ASSERT_TRUE(waitForLibrary(app))
        << (app->currentAlert() ? qPrintable(app->currentAlert()->informativeText()) : "no alert");
    EXPECT_NE(player->privateMpd()->processId(), first);
    EXPECT_EQ(app.terminations, 0);

    // Under playback: the cut-off track is not taken for a finished one.
    const LCiTunesTrackList tracks = trio(app);
    ASSERT_EQ(tracks.size(), 3);
    app->playTrack(tracks.at(0));
    // The player's own settings, used to reach whichever private MPD is running at the time.
    const auto mpdSettings = player->settings();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto status = command(mpdSettings, { "status" });
            return status && valueOf(*status, "state") == "play";
        },
        15000));
    const qint64 second = player->privateMpd()->processId();
    ASSERT_EQ(::kill(pid_t(second), SIGKILL), 0);
    // Waits for a new process ID that also answers ping, so the checks below talk to the restarted
    // MPD.
    ASSERT_TRUE(waitUntil(
        [&] {
            return player->privateMpd()->processId() != second
                && command(mpdSettings, { "ping" }).has_value();
        },
        20000));
    // Gives the player 2.5 s in which it could wrongly move on to the next track.
    spin(2500);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app.terminations, 0);
    EXPECT_EQ(app->currentAlert(), nullptr);
    // Track 1 is the next after the cut-off track 0; neither the window nor MPD may have moved to
    // it.
    EXPECT_NE(app->nowPlayingTrack(), tracks.at(1));
    const auto song = command(mpdSettings, { "currentsong" });
    ASSERT_TRUE(song);
    EXPECT_NE(QString::fromUtf8(valueOf(*song, "file")), tracks.at(1)->itTrack()->uri());
}
