// Reaching MPD from the user's side: the alert that says why our own MPD did not start, a
// refused password that appears nowhere, and the preferences that name the music server.

#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "preferences/LCPreferencesController.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "cadra/MpdServerSettings.h"
#include "cadra/PrivateMpd.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"

#include <platform/NotificationCenter.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using cadra::mpd::PrivateMpd;
using testsupport::MpdFixture;

// Every message the program logs while it lives, as its standard error would show them.
class LogCapture {
public:
    // The shared line list is cleared on each construction, so all() returns only what was logged
    // since this capture began. The handler is a lambda without captures, so it converts to a
    // plain QtMessageHandler. That is why the list and mutex are static rather than members. Every
    // message type is recorded.
    LogCapture()
    {
        s_lines.clear();
        // The earlier handler is kept only so the destructor can put it back. While the capture is
        // installed, messages go into the list and are not passed on to it.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) {
                QMutexLocker lock(&s_mutex);
                s_lines << message;
            });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Copying is deleted so that exactly one object restores the earlier handler.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // Lines are joined with newlines. Nothing logged gives an empty string, which the password
    // test checks first.
    [[nodiscard]] QString all() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.join(u'\n');
    }

private:
    // The mutex orders appends from whatever thread logs, such as the player's, against reads by
    // all().
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The calls follow start-up order: the shared player first, then the playlist read with that
// player's settings, then awakeFromNib and applicationDidFinishLaunching. The playlist gets no
// iTunes source.
void launchWith(TestDelegate &app, const std::shared_ptr<cadra::mpd::Player> &player)
{
    cadra::mpd::Player::setShared(player);
    LCiTunesPlaylist::initWithITunesPlaylist(nullptr, player->settings());
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
}

class MusicServerTest : public ::testing::Test {
protected:
    // launchWith sets a shared player; releasing it here keeps one test's player out of the next.
    void TearDown() override { testsupport::releaseSharedPlayer(); }
    QTemporaryDir m_root;
};

// Returns the permission bits, or -1 when stat fails. Masking with 0777 drops the file-type bits:
// a regular file with mode 0100600 gives 0600.
int modeOf(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST_F(MusicServerTest, TheFailedLoadAlertSaysWhyOurMpdDidNotStart)
{
    // The runtime folder is a symbolic link, which Quiven refuses for its socket.
    const QString real = m_root.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = m_root.filePath(QStringLiteral("run-link"));
    // The runtime folder exists, but only through this symbolic link to the real folder.
    ASSERT_TRUE(QFile::link(real, link));
    cadra::mpd::PlayerOptions options;
    options.usePrivateMpd = true;
    options.privateMpd.musicDirectory = MpdFixture::sharedFixtureLibrary();
    options.privateMpd.runtimeDirectory = link;
    options.privateMpd.dataDirectory = m_root.filePath(QStringLiteral("data"));
    // With no audio output, the private MPD needs no sound device to run.
    options.privateMpd.audioOutput = QStringLiteral("none");

    ScopedSettings settings;
    TestDelegate app;
    launchWith(app, cadra::mpd::Player::create(options));
    // The alert may come only after the library load fails, so the test waits up to 20000 ms.
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }, 20000));
    const QString why = app->currentAlert()->informativeText();
    EXPECT_EQ(app->currentAlert()->text(), QStringLiteral("Your music library could not be read."));
    // The reason must name the path as configured (the link), not its target.
    EXPECT_TRUE(why.startsWith(QStringLiteral("Quiven cannot use the folder %1").arg(link)))
        << qPrintable(why);
    EXPECT_TRUE(why.contains(QStringLiteral("symbolic link"))) << qPrintable(why);
    // The folder does exist, so a "not found" error text here would be a wrong reason.
    EXPECT_FALSE(why.contains(QStringLiteral("No such file or directory"))) << qPrintable(why);
}

TEST_F(MusicServerTest, ARefusedPasswordIsReportedWithoutThePassword)
{
    MpdFixture::Options fixture;
    fixture.musicDirectory = MpdFixture::sharedFixtureLibrary();
    fixture.password = QStringLiteral("the-right-one");
    MpdFixture mpd(fixture);
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    // A distinctive string, so the contains checks below cannot match ordinary text by chance.
    const QString secret = QStringLiteral("wrong-7f3a9c-secret");
    cadra::mpd::PlayerOptions options;
    options.settings = mpd.settings();
    options.settings.password = secret;

    // Installed before launch so that messages from start-up and the refused connection are
    // captured.
    LogCapture log;
    ScopedSettings settings;
    TestDelegate app;
    launchWith(app, cadra::mpd::Player::create(options));
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }, 20000));
    const QMessageBox *alert = app->currentAlert();
    // Every text the alert can show is joined, so a single check covers title, text, details and
    // informative text.
    const QString shown = alert->text() + u'\n' + alert->informativeText() + u'\n'
        + alert->detailedText() + u'\n' + alert->windowTitle();
    EXPECT_TRUE(shown.contains(QStringLiteral("password"))) << qPrintable(shown);
    EXPECT_FALSE(shown.contains(secret)) << qPrintable(shown);
    const QString logged = log.all();
    EXPECT_FALSE(logged.isEmpty()); // the failure was logged, so the check below means something
    EXPECT_FALSE(logged.contains(secret)) << qPrintable(logged);
}

TEST_F(MusicServerTest, ThePreferencesStoreAnotherMpdWithoutEverShowingItsPassword)
{
    ScopedSettings settings;
    // The MPD variables are cleared because they would disable the music server group, as the last
    // test shows.
    qunsetenv("MPD_HOST");
    qunsetenv("MPD_PORT");
    // Counts music-server-changed notifications. The expected counts are 1 after the first apply,
    // 2 after the port change and 3 after the switch back; the refused folder leaves it at 3.
    int changes = 0;
    const auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        LCMusicServerChanged_NotificationName, nullptr,
        [&](const platform::Notification &) { ++changes; });

    LCPreferencesController prefs;
    EXPECT_TRUE(prefs.musicServerGroup()->isEnabled());
    EXPECT_TRUE(prefs.ownMpdButton()->isChecked()); // nothing stored: our own MPD
    EXPECT_FALSE(prefs.applyServerButton()->isEnabled()); // nothing edited yet
    EXPECT_FALSE(prefs.hostField()->isEnabled());

    // Wrong input stores nothing and says what is wrong.
    prefs.otherMpdButton()->setChecked(true);
    EXPECT_TRUE(prefs.hostField()->isEnabled());
    EXPECT_FALSE(prefs.audioOutputPopUp()->isEnabled());
    // Switching to another MPD without a host fails, and nothing is stored or announced.
    EXPECT_FALSE(prefs.applyMusicServer());
    EXPECT_FALSE(prefs.serverMessage()->text().isEmpty());
    EXPECT_FALSE(settings.defaults().hasStoredValue(cadra::mpd::kServerHostKey));
    EXPECT_EQ(changes, 0);

    const QString secret = QStringLiteral("s3cret-pw");
    prefs.hostField()->setText(QStringLiteral("music.example"));
    prefs.portField()->setValue(6601);
    prefs.passwordField()->setText(secret);
    ASSERT_TRUE(prefs.applyMusicServer()) << qPrintable(prefs.serverMessage()->text());
    EXPECT_EQ(changes, 1);
    const auto stored = cadra::mpd::storedServerSettings(settings.defaults());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->host, QStringLiteral("music.example"));
    EXPECT_EQ(stored->port, 6601u);
    EXPECT_EQ(stored->password, secret);
    // The file holding it is its owner's alone.
    EXPECT_EQ(modeOf(settings.defaults().filePath()), 0600);
    // After entry the password is gone from the field; the field only says one is stored.
    EXPECT_TRUE(prefs.passwordField()->text().isEmpty());
    EXPECT_EQ(prefs.passwordField()->echoMode(), QLineEdit::Password);
    // The placeholder may say a password is stored, but it must not contain the password itself.
    EXPECT_FALSE(prefs.passwordField()->placeholderText().contains(secret));

    // A window opened later shows the stored MPD, never its password; another change that
    // leaves the password field empty keeps the stored password.
    LCPreferencesController again;
    EXPECT_TRUE(again.otherMpdButton()->isChecked());
    EXPECT_EQ(again.hostField()->text(), QStringLiteral("music.example"));
    EXPECT_EQ(again.portField()->value(), 6601);
    EXPECT_TRUE(again.passwordField()->text().isEmpty());
    // Only the port changes, and the password field stays empty. The stored password must survive
    // this second apply, which makes the count 2.
    again.portField()->setValue(6602);
    ASSERT_TRUE(again.applyMusicServer());
    EXPECT_EQ(cadra::mpd::storedServerSettings(settings.defaults())->password, secret);

    // Back to our own MPD on a chosen folder and output: the other MPD is forgotten with
    // its password.
    const QString folder = m_root.path();
    again.chooseMusicFolder(folder);
    // The popup index is taken from the enum's value for PulseAudio.
    again.audioOutputPopUp()->setCurrentIndex(int(cadra::mpd::AudioOutput::PulseAudio));
    ASSERT_TRUE(again.applyMusicServer()) << qPrintable(again.serverMessage()->text());
    // This is the third change: the first apply, the port change and this switch.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(cadra::mpd::storedServerSettings(settings.defaults()));
    EXPECT_FALSE(settings.defaults().hasStoredValue(cadra::mpd::kServerPasswordKey));
    EXPECT_EQ(settings.defaults().stringForKey(PrivateMpd::kMusicDirectoryKey), folder);
    EXPECT_EQ(settings.defaults().stringForKey(PrivateMpd::kAudioOutputKey),
              QStringLiteral("PulseAudio"));
    // The raw file is read so that a password left under any key, not just the known one, would be
    // caught.
    QFile file(settings.defaults().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(secret.toUtf8()));

    // A folder that does not exist is refused.
    again.chooseMusicFolder(m_root.filePath(QStringLiteral("not-there")));
    // The folder does not exist, so the apply is refused and sends no notification.
    EXPECT_FALSE(again.applyMusicServer());
    EXPECT_EQ(changes, 3);
    // The observer's lambda holds a reference to the local counter, so it must be removed before
    // the counter goes out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(MusicServerTest, TheEnvironmentWinsOverThePreferences)
{
    ScopedSettings settings;
    cadra::mpd::storeServerSettings(settings.defaults(), QStringLiteral("stored.example"), 7000,
                                    QStringLiteral("pw"));
    // MPD_HOST takes precedence over the stored server, both in the preferences and in
    // fromEnvironment.
    qputenv("MPD_HOST", "env.example");
    {
        // The scope ends the preferences window before the variable is cleared.
        LCPreferencesController prefs;
        EXPECT_FALSE(prefs.musicServerGroup()->isEnabled());
        EXPECT_TRUE(prefs.serverMessage()->text().contains(QStringLiteral("MPD_HOST")));
        const auto player = cadra::mpd::Player::fromEnvironment();
        EXPECT_FALSE(player->isPrivate());
        EXPECT_EQ(player->settings().host, QStringLiteral("env.example"));
    }
    qunsetenv("MPD_HOST");
    // With the variable gone, fromEnvironment falls back to the stored host and port.
    const auto player = cadra::mpd::Player::fromEnvironment();
    EXPECT_FALSE(player->isPrivate());
    EXPECT_EQ(player->settings().host, QStringLiteral("stored.example"));
    EXPECT_EQ(player->settings().port, 7000u);
    // A music folder given for the run means our own MPD on it.
    EXPECT_TRUE(cadra::mpd::Player::fromEnvironment(m_root.path())->isPrivate());
}
