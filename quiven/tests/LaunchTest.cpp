#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCSpinningProgressIndicator.h"
#include "records/LCRecordsViewController.h"
#include "window/QVPlayerMessageView.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"

#include <hollin/ReviewPrompt.h>
#include <platform/NotificationCenter.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::MpdFixture;

MpdFixture::Options onMusic(const QString &folder)
{
    MpdFixture::Options options;
    options.musicDirectory = folder;
    return options;
}

LCAppDelegate::Options defaultSize()
{
    LCAppDelegate::Options options;
    options.windowSize = QSize(849, 582);
    return options;
}

QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *b : box->buttons())
        texts.append(b->text());
    texts.sort();
    return texts;
}

QAbstractButton *buttonNamed(const QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// One MPD on the fixture library for every test of the suite that wants it.
class LaunchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_mpd = new MpdFixture(onMusic(MpdFixture::sharedFixtureLibrary()));
        QString error;
        s_started = s_mpd->start(&error);
        s_error = error;
    }
    static void TearDownTestSuite()
    {
        delete s_mpd;
        s_mpd = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_started) << s_error.toStdString(); }
    void TearDown() override { testsupport::releaseSharedPlayer(); }

    // Launches as main() does, with the player and the library on the given MPD.
    static void launch(TestDelegate &app, const cadra::mpd::ConnectionSettings &settings)
    {
        cadra::mpd::PlayerOptions player;
        player.settings = settings;
        cadra::mpd::Player::setShared(cadra::mpd::Player::create(player));
        LCiTunesPlaylist::initWithITunesPlaylist(nullptr, settings);
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
    }

    static inline MpdFixture *s_mpd = nullptr;
    static inline bool s_started = false;
    static inline QString s_error;
};

} // namespace

TEST_F(LaunchTest, ReachesTheBrowsingStateWithTheLibraryShown)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    launch(app, s_mpd->settings());
    // Reaching MPD, then loading: the indicator spins while the records view is still
    // empty, and the window says what it waits for until MPD answers.
    ASSERT_NE(app->progressIndicator(), nullptr);
    EXPECT_TRUE(app->progressIndicator()->isAnimating());
    ASSERT_NE(app->playerMessage(), nullptr);
    EXPECT_TRUE(app->playerMessage()->isVisible());
    EXPECT_EQ(app->playerMessage()->text(), QStringLiteral("Connecting to MPD\u2026"));
    ASSERT_TRUE(waitUntil([&] { return app->setup(); }));
    EXPECT_FALSE(app->playerMessage()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return shown > 0 || app->currentAlert(); }));
    ASSERT_EQ(app->currentAlert(), nullptr);
    EXPECT_EQ(shown, 1);
    // Browsing: the indicator is gone, the records view holds the library in a shuffled order.
    EXPECT_EQ(app->progressIndicator(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    const auto library = app->musicLibrary();
    ASSERT_TRUE(library);
    EXPECT_EQ(library, LCiTunesPlaylist::sharediTunes());
    EXPECT_EQ(library->delegate(), app->recordsViewController());
    EXPECT_FALSE(library->createTextArt());
    LCRecordsViewController *rvc = app->recordsViewController();
    ASSERT_FALSE(library->artists().isEmpty());
    EXPECT_EQ(rvc->artistsContent(), library->artists());
    // Artists is the mode of a first launch; its display order holds every artist once.
    ASSERT_EQ(rvc->recordsViewMode(), LCRecordsViewController::Artists);
    const auto &sorted = rvc->sortedArtistsContent();
    EXPECT_EQ(sorted.size(), library->artists().size());
    QSet<const LCiTunesArtist *> seen;
    for (const auto &a : sorted)
        seen.insert(a.get());
    EXPECT_EQ(seen.size(), library->artists().size());
    // One use counted towards the review request.
    EXPECT_EQ(settings.defaults().integerForKey(hollin::ReviewPrompt::kAppUsesKey), 1);
    // The player was taken; it plays nothing, and the play/pause button says so.
    EXPECT_EQ(app->iTunes(), cadra::mpd::Player::shared());
    EXPECT_EQ(app->playingState(), 0);

    // The Albums mode's order holds every album, and artwork is wanted there.
    rvc->viewSegmentedControl()->setSelectedSegment(LCRecordsViewController::Albums);
    rvc->changeView(rvc->viewSegmentedControl());
    EXPECT_EQ(rvc->sortedRecordsContent().size(), library->albums().size());
    EXPECT_TRUE(library->loadAlbumsMode_());
    EXPECT_TRUE(rvc->albumsView_init_firstReload());
    // The Tracks list's covers come through the album queue too; Collections want none.
    rvc->viewSegmentedControl()->setSelectedSegment(LCRecordsViewController::Tracks);
    rvc->changeView(rvc->viewSegmentedControl());
    EXPECT_TRUE(library->loadAlbumsMode_());
    rvc->viewSegmentedControl()->setSelectedSegment(LCRecordsViewController::Collections);
    rvc->changeView(rvc->viewSegmentedControl());
    EXPECT_FALSE(library->loadAlbumsMode_());
}

TEST_F(LaunchTest, BeginningTheLoadTwiceLoadsOnce)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    launch(app, s_mpd->settings());
    // The load begins once MPD answered.
    ASSERT_TRUE(waitUntil([&] { return app->setup(); }));
    const auto library = app->musicLibrary();
    // A second library registered now would be taken by a second start.
    LCiTunesPlaylist::initWithITunesPlaylist(nullptr, s_mpd->settings());
    app->_beginMusicLibraryLoad();
    EXPECT_EQ(app->musicLibrary(), library);
    ASSERT_TRUE(waitUntil([&] { return shown > 0; }));
    spin(300);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(settings.defaults().integerForKey(hollin::ReviewPrompt::kAppUsesKey), 1);
}

TEST_F(LaunchTest, AnEmptyLibraryExplainsItselfAndQuits)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    MpdFixture mpd(onMusic(empty.path()));
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << error.toStdString();

    ScopedSettings settings;
    TestDelegate app(defaultSize());
    launch(app, mpd.settings());
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }));
    QMessageBox *alert = app->currentAlert();
    EXPECT_EQ(alert->icon(), QMessageBox::Critical);
    EXPECT_EQ(alert->text(), QStringLiteral("No artists with full albums."));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("This app is designed for discography-type libraries. Your music "
                             "library contains no artists with\nfull albums.\n\nCollect some "
                             "music and try again!"));
    EXPECT_EQ(buttonTexts(alert), QStringList { QStringLiteral("Quit") });
    EXPECT_TRUE(alert->isModal());
    // The main window is out of the way and the indicator gone.
    EXPECT_FALSE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->progressIndicator(), nullptr);
    EXPECT_EQ(app.terminations, 0);
    // Activating the application does not bring the empty window back behind the alert.
    app->applicationWillBecomeActive();
    EXPECT_FALSE(app->mainWindow()->isVisible());
    buttonNamed(alert, QStringLiteral("Quit"))->click();
    EXPECT_EQ(app.terminations, 1);
}

TEST_F(LaunchTest, AFailedLoadOffersRetryAndQuit)
{
    // An MPD that is not there yet: the socket path is known, nothing listens on it.
    MpdFixture late(onMusic(MpdFixture::sharedFixtureLibrary()));
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    launch(app, late.settings());
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }));
    QPointer<QMessageBox> alert = app->currentAlert();
    EXPECT_EQ(alert->text(), QStringLiteral("Your music library could not be read."));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    EXPECT_EQ(buttonTexts(alert),
              (QStringList { QStringLiteral("Quit"), QStringLiteral("Retry") }));
    // The window stays, the alert belongs to it; nothing spins behind the alert.
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(alert->parentWidget(), app->mainWindow());
    ASSERT_NE(app->progressIndicator(), nullptr);
    EXPECT_FALSE(app->progressIndicator()->isAnimating());

    // The server comes up; Retry loads the library and browsing begins.
    QString error;
    ASSERT_TRUE(late.start(&error)) << error.toStdString();
    buttonNamed(alert, QStringLiteral("Retry"))->click();
    EXPECT_EQ(app.terminations, 0);
    ASSERT_TRUE(waitUntil([&] { return shown > 0 || (app->currentAlert() && !alert); }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(app->progressIndicator(), nullptr);
    EXPECT_FALSE(app->recordsViewController()->artistsContent().isEmpty());
}

TEST_F(LaunchTest, QuitFromTheFailedLoadAlertEndsTheProgram)
{
    MpdFixture never(onMusic(MpdFixture::sharedFixtureLibrary()));
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    launch(app, never.settings());
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }));
    buttonNamed(app->currentAlert(), QStringLiteral("Quit"))->click();
    EXPECT_EQ(app.terminations, 1);
}

TEST_F(LaunchTest, APlayerGoneForGoodSaysWhyAndLeavesTheChoiceToTheUser)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    launch(app, s_mpd->settings());
    ASSERT_TRUE(waitUntil([&] { return shown > 0; }));
    platform::NotificationCenter::defaultCenter().post(
        cadra::mpd::kPlayerTerminatedNotification, nullptr,
        { { QStringLiteral("Reason"),
            QStringLiteral("the private MPD exited, again and again") } });
    ASSERT_NE(app->currentAlert(), nullptr);
    EXPECT_TRUE(app->currentAlert()->informativeText().contains(QStringLiteral("again and again")));
    EXPECT_EQ(app.terminations, 0);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    buttonNamed(app->currentAlert(), QStringLiteral("Quit"))->click();
    EXPECT_EQ(app.terminations, 1);
    // The savers ran on the way out.
    EXPECT_TRUE(settings.defaults().hasStoredValue(LCArtistsScrollPortionYKey));
}

// A settings folder that cannot be written is said, once, in the window; the library is shown
// all the same.
TEST_F(LaunchTest, UnwritableSettingsAreWarnedAboutOnce)
{
    ScopedSettings settings;
    // A file where the settings folder should be: nothing under it can be made, not even by
    // root, who ignores access rights.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
        dir.filePath(QStringLiteral("config/quiven/quiven.conf"))));

    TestDelegate app(defaultSize());
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    launch(app, s_mpd->settings());
    ASSERT_TRUE(waitUntil([&] { return shown > 0; }));
    // The settings are saved off the window's thread; the warning follows.
    ASSERT_TRUE(waitUntil([&] { return app->currentAlert() != nullptr; }));
    QMessageBox *alert = app->currentAlert();
    EXPECT_EQ(alert->text(), QStringLiteral("Your settings cannot be saved."));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("config/quiven/quiven.conf")));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->parentWidget(), app->mainWindow());
    alert->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.terminations, 0);
    ASSERT_EQ(app->currentAlert(), nullptr);
    // Not again in the same run.
    app->_warnWhenSettingsCannotBeSaved();
    EXPECT_FALSE(waitUntil([&] { return app->currentAlert() != nullptr; }, 500));
    EXPECT_EQ(app->currentAlert(), nullptr);
}
