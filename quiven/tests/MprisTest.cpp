// The desktop's media controls against the real window and a real MPD (null output, a
// software mixer): a D-Bus client on its own connection drives Quiven through MPRIS and checks
// MPD's state over a connection of its own; playerctl reads the same. Run under a private
// session bus (dbus-run-session).

#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "mpris/AppMpris.h"
#include "mpris/MprisService.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using cadra::mpd::valueOf;
using testsupport::MpdFixture;

// The MPRIS player interface, which carries playback, Metadata, Position, Volume and the Seeked
// signal.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
// The standard D-Bus properties interface: Get, Set and the PropertiesChanged signal all go
// through it.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The PropertiesChanged signals one client has heard.
class SignalLog final : public QObject {
    Q_OBJECT
public:
    // Only maps for the player interface are kept, in arrival order; tests clear this before an
    // action and then look for one matching map.
    QList<QVariantMap> changes;
    // Each position carried by a Seeked signal, in microseconds, in arrival order.
    QList<qlonglong> seeks;
public Q_SLOTS:
    // The third argument, the names of invalidated properties, is not used.
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &)
    {
        if (interface == kPlayerInterface)
            changes.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so with no session bus the test is skipped and MPD is
        // never started.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        MpdFixture::Options options;
        options.mixerType = QStringLiteral("software");
        // Two albums of three 20 second tracks by one artist; 20 seconds leaves room to seek to 10
        // s and back while the track still plays.
        ASSERT_TRUE(m_mpd.start(
            [](const QString &folder) {
                const QString word = QStringLiteral("song");
                return writeFixtureAlbum(folder, QStringLiteral("Ann Example"),
                                         QStringLiteral("Trio"), word, 3, 20.0)
                    && writeFixtureAlbum(folder, QStringLiteral("Ann Example"),
                                         QStringLiteral("Other"), word, 3, 20.0);
            },
            options));
    }
    // The media controls go before the player they drive.
    void TearDown() override { m_mpris.reset(); }

    void launch(TestDelegate &app)
    {
        ASSERT_TRUE(launchOnMpd(app, m_mpd->settings()));
        // Built only after the launch succeeded, since it is given the delegate; the temporary
        // directory's path is passed as its art folder.
        m_mpris = std::make_unique<quiven::AppMpris>(*app.delegate, m_art.path());
        ASSERT_TRUE(m_mpris->start());
    }

    // Returns the Trio album's tracks, or an empty list when it is not found, which callers catch
    // by checking for three tracks.
    static LCiTunesTrackList trio(TestDelegate &app)
    {
        for (const auto &artist : app->musicLibrary()->artists())
            for (const auto &album : artist->albums())
                if (album->title() == u"Trio")
                    return album->tracks();
        return {};
    }

    // A call over the bus from the client's own connection, answered while the window's
    // event loop runs (the service lives on this thread).
    QDBusMessage call(const QString &interface, const QString &method,
                      const QVariantList &args = {})
    {
        // Addressed to whatever name the service actually holds, which can be an instance name
        // rather than the well-known one.
        QDBusMessage message = QDBusMessage::createMethodCall(
            m_mpris->service().serviceName(), quiven::kMprisObjectPath, interface, method);
        message.setArguments(args);
        // Asynchronous with a 5 s timeout, then waited on for up to 6 s while the event loop
        // turns, so the reply can be produced; the longer wait lets a timed-out call still finish,
        // as an error reply.
        QDBusPendingCall pending = client().asyncCall(message, 5000);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 6000)) << qPrintable(method);
        return pending.reply();
    }
    QVariant property(const QString &interface, const QString &name)
    {
        // The value comes back wrapped in a QDBusVariant and is unwrapped here; an error or an
        // empty reply gives an invalid QVariant, whose toString is empty.
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), { interface, name });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariantMap metadata()
    {
        const QVariant value = property(kPlayerInterface, QStringLiteral("Metadata"));
        // Metadata arrives as a QDBusArgument holding a dictionary, read into the map; anything
        // else leaves the map empty, so lookups give invalid values.
        QVariantMap map;
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> map;
        return map;
    }
    cadra::mpd::Pairs mpd(const QList<QByteArray> &args)
    {
        // A fresh connection for each query, apart from the player's own, so the test reads MPD's
        // state directly; a failed open or a failed command gives empty Pairs.
        cadra::mpd::Connection connection(m_mpd->settings());
        if (!connection.open())
            return {};
        return connection.command(args).value_or(cadra::mpd::Pairs {});
    }
    bool mpdSays(const char *command, const char *name, const QByteArray &value, int ms = 10000)
    {
        // For example, mpdSays("status", "state", "play") polls MPD's status until its state field
        // reads play, for up to 10 seconds.
        return waitUntil([&] { return valueOf(mpd({ command }), name) == value; }, ms);
    }
    static QDBusConnection client()
    {
        // A named connection, separate from the service's, so calls cross the bus as from another
        // client; Qt hands back the existing connection for a name already in use, so signal
        // subscriptions made on it persist.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("mpris-test-client"));
    }
    // Runs playerctl with the event loop turning, so the service can answer it.
    static QByteArray playerctl(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral("playerctl"), args);
        // When playerctl cannot start this marker text is returned, which no expected output
        // equals.
        if (!process.waitForStarted(5000))
            return "(playerctl did not start)";
        // Polls with the loop turning instead of blocking in waitForFinished; the output is read
        // even if the 10 s pass.
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
        return process.readAllStandardOutput().trimmed();
    }

    QTemporaryDir m_art;
    testsupport::MusicMpd m_mpd;
    std::unique_ptr<quiven::AppMpris> m_mpris;
};

TEST_F(MprisTest, ClientsSeeAndDriveWhatPlays)
{
    ScopedSettings settings;
    TestDelegate app;
    launch(app);
    // A failed ASSERT inside launch returns only from launch, so the test must stop here itself.
    if (HasFatalFailure())
        return;
    SignalLog log;
    ASSERT_TRUE(client().connect(m_mpris->service().serviceName(), quiven::kMprisObjectPath,
                                 kProperties, QStringLiteral("PropertiesChanged"), &log,
                                 SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    // Seeked is subscribed with the signature "x", a single 64-bit integer position.
    ASSERT_TRUE(client().connect(m_mpris->service().serviceName(), quiven::kMprisObjectPath,
                                 kPlayerInterface, QStringLiteral("Seeked"), QStringLiteral("x"),
                                 &log, SLOT(seeked(qlonglong))));

    EXPECT_EQ(m_mpris->service().serviceName(), quiven::kMprisServiceName);
    EXPECT_EQ(property(kRootInterface, QStringLiteral("Identity")).toString(),
              QStringLiteral("Quiven"));
    EXPECT_EQ(property(kRootInterface, QStringLiteral("DesktopEntry")).toString(),
              QGuiApplication::desktopFileName());
    EXPECT_EQ(property(kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    // With nothing playing the track id is the no-track object path.
    EXPECT_EQ(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              quiven::kMprisNoTrack);

    const LCiTunesTrackList tracks = trio(app);
    ASSERT_EQ(tracks.size(), 3);
    app->playTrack(tracks.at(0));
    // MPD must be playing first; the bus status is then polled until the service has caught up.
    ASSERT_TRUE(mpdSays("status", "state", "play"));
    ASSERT_TRUE(waitUntil([&] {
        return property(kPlayerInterface, QStringLiteral("PlaybackStatus")).toString()
            == u"Playing";
    }));
    // The length arrives with MPD's status, shortly after the song starts.
    ASSERT_TRUE(waitUntil(
        [&] { return metadata().value(QStringLiteral("mpris:length")).toLongLong() > 0; }));
    QVariantMap meta = metadata();
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Trio song 1"));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList { QStringLiteral("Ann Example") });
    EXPECT_EQ(meta.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Trio"));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:trackNumber")).toInt(), 1);
    // The length must be sent as a 64-bit integer, not another numeric type.
    EXPECT_EQ(meta.value(QStringLiteral("mpris:length")).metaType().id(), QMetaType::LongLong);
    // The length is in microseconds: a 20 s fixture gives about 20,000,000, which divided by 1e6
    // is 20.0 within half a second.
    EXPECT_NEAR(meta.value(QStringLiteral("mpris:length")).toLongLong() / 1e6, 20.0, 0.5);
    const QString trackId
        = meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    // The id is built from the track's persistent ID; SetPosition below must pass this same id to
    // be obeyed.
    EXPECT_EQ(trackId, quiven::mprisTrackId(tracks.at(0)->itTrack()->persistentID()).path());
    EXPECT_TRUE(waitUntil([&] {
        for (const QVariantMap &change : log.changes)
            if (change.value(QStringLiteral("PlaybackStatus")).toString() == u"Playing")
                return true;
        return false;
    }));

    // Pause and play again: MPD follows, and the bus hears of the pause.
    log.changes.clear();
    // PlayPause while playing must pause MPD and send a PlaybackStatus of Paused.
    call(kPlayerInterface, QStringLiteral("PlayPause"));
    EXPECT_TRUE(mpdSays("status", "state", "pause"));
    EXPECT_TRUE(waitUntil([&] {
        for (const QVariantMap &change : log.changes)
            if (change.value(QStringLiteral("PlaybackStatus")).toString() == u"Paused")
                return true;
        return false;
    }));
    call(kPlayerInterface, QStringLiteral("Play"));
    EXPECT_TRUE(mpdSays("status", "state", "play"));

    // Seeking: absolute to 10 s, then back 4 s; a position for another track is ignored.
    call(kPlayerInterface, QStringLiteral("SetPosition"),
         { QVariant::fromValue(QDBusObjectPath(trackId)), qlonglong(10'000'000) });
    // 10,000,000 microseconds is 10 s; the 1.5 s tolerance covers playback going on while the test
    // polls.
    EXPECT_TRUE(waitUntil(
        [&] { return std::abs(valueOf(mpd({ "status" }), "elapsed").toDouble() - 10.0) < 1.5; }));
    EXPECT_TRUE(waitUntil([&] { return !log.seeks.isEmpty(); }));
    // From about 10.5 s after the wait above, back 4 s gives about 6.5 s, again within 1.5 s
    // either way.
    call(kPlayerInterface, QStringLiteral("Seek"), { qlonglong(-4'000'000) });
    EXPECT_TRUE(waitUntil(
        [&] { return std::abs(valueOf(mpd({ "status" }), "elapsed").toDouble() - 6.5) < 1.5; }));
    // A track id that is not the current track's: the position must be ignored, so after half a
    // second MPD must still be past 4 s rather than near 1 s.
    call(kPlayerInterface, QStringLiteral("SetPosition"),
         { QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quiven/Quiven/Track/0"))),
           qlonglong(1'000'000) });
    spin(500);
    EXPECT_GT(valueOf(mpd({ "status" }), "elapsed").toDouble(), 4.0);
    // The Position property, in microseconds, must agree with MPD: between 4 and 12 seconds.
    const qlonglong position = property(kPlayerInterface, QStringLiteral("Position")).toLongLong();
    EXPECT_GT(position, 4'000'000);
    EXPECT_LT(position, 12'000'000);

    // Volume, both ways.
    QDBusMessage setVolume
        = QDBusMessage::createMethodCall(m_mpris->service().serviceName(), quiven::kMprisObjectPath,
                                         kProperties, QStringLiteral("Set"));
    // Volume 0.3 on the MPRIS 0 to 1 scale must become 30 on MPD's software mixer.
    setVolume.setArguments(
        { kPlayerInterface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.3)) });
    QDBusPendingCall pendingVolume = client().asyncCall(setVolume);
    // Only the reply's arrival is awaited; the result is judged from MPD's volume instead.
    ASSERT_TRUE(waitUntil([&] { return pendingVolume.isFinished(); }));
    EXPECT_TRUE(mpdSays("status", "volume", "30"));

    // Next goes on with the album, as the window's button does; the bus hears the new track.
    log.changes.clear();
    call(kPlayerInterface, QStringLiteral("Next"));
    // MPD's current song must become the album's second track.
    EXPECT_TRUE(mpdSays("currentsong", "Title", "Trio song 2"));
    EXPECT_TRUE(waitUntil([&] {
        for (const QVariantMap &change : log.changes)
            if (change.contains(QStringLiteral("Metadata")))
                return true;
        return false;
    }));
    EXPECT_TRUE(waitUntil([&] {
        return metadata().value(QStringLiteral("xesam:title")).toString() == u"Trio song 2";
    }));

    // A wrong argument type is the caller's error; the service answers on.
    const QDBusMessage wrong
        = call(kPlayerInterface, QStringLiteral("Seek"), { QStringLiteral("ten seconds") });
    // The string where Seek wants a 64-bit offset must give an error reply, and the status read
    // next shows the service still answering and still Playing.
    EXPECT_EQ(wrong.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(property(kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));

    // playerctl, a client of its own, sees the same.
    EXPECT_TRUE(playerctl({ QStringLiteral("-l") }).split('\n').contains("quiven"));
    // playerctl lists players by their name without the MPRIS prefix, so this service shows as
    // quiven.
    EXPECT_EQ(
        playerctl({ QStringLiteral("-p"), QStringLiteral("quiven"), QStringLiteral("status") }),
        "Playing");
    EXPECT_EQ(playerctl({ QStringLiteral("-p"), QStringLiteral("quiven"),
                          QStringLiteral("metadata"), QStringLiteral("xesam:title") }),
              "Trio song 2");

    // Stop ends the album: MPD stops and nothing starts after it.
    call(kPlayerInterface, QStringLiteral("Stop"));
    // After Stop, MPD is watched for another 1.5 s and must still be stopped, so no next track was
    // started.
    EXPECT_TRUE(mpdSays("status", "state", "stop"));
    spin(1500);
    EXPECT_EQ(valueOf(mpd({ "status" }), "state"), "stop");
    EXPECT_TRUE(waitUntil([&] {
        return property(kPlayerInterface, QStringLiteral("PlaybackStatus")).toString()
            == u"Stopped";
    }));
}

TEST_F(MprisTest, ATakenNameGivesAnInstanceNameAndNoBusGivesNone)
{
    ScopedSettings settings;
    TestDelegate app;
    // A second named client connection takes the well-known name before the app launches.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          QStringLiteral("other-player"));
    ASSERT_TRUE(other.registerService(quiven::kMprisServiceName));
    launch(app);
    if (HasFatalFailure())
        return;
    // The service then registers the well-known name plus ".instance" and the process id, such as
    // ".instance4321" for pid 4321.
    EXPECT_EQ(m_mpris->service().serviceName(),
              quiven::kMprisServiceName
                  + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(property(kRootInterface, QStringLiteral("Identity")).toString(),
              QStringLiteral("Quiven"));
    // Gives the name back so it does not stay taken for later tests on the same bus.
    other.unregisterService(quiven::kMprisServiceName);

    // Without a bus the service does not start, and says so; nothing else changes.
    quiven::AppMpris orphan(*app.delegate, QString());
    // A connection by a name never opened is not connected, so start must return false and leave
    // the service not running.
    EXPECT_FALSE(orphan.start(QDBusConnection(QStringLiteral("no such connection"))));
    EXPECT_FALSE(orphan.service().isRunning());
}

} // namespace

#include "MprisTest.moc"
