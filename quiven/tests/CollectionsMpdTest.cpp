#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "collections/QVAddItem_toCollection_MenuButton.h"
#include "collections/QVCollectionsSaver.h"
#include "collections/QVCollections_ViewController.h"
#include "controls/HVSegmentedControl.h"
#include "record/LCRecordAlbumViewController.h"
#include "records/LCRecordsViewController.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"
#include "tools/FixtureLibrary.h"

#include <platform/UserDefaults.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

using testsupport::MpdFixture;

const char *const kChildRole = "QUIVEN_COLLECTIONS_KILL_CHILD";
const char *const kChildSettings = "QUIVEN_COLLECTIONS_KILL_SETTINGS";
const char *const kChildSocket = "QUIVEN_COLLECTIONS_KILL_MPD";

LCAppDelegate::Options windowSize()
{
    LCAppDelegate::Options options;
    options.windowSize = QSize(1000, 760);
    return options;
}

// Launches as main() does, with the player and the library on that MPD, and waits until the
// library is shown.
bool launchAndWait(TestDelegate &app, const cadra::mpd::ConnectionSettings &settings)
{
    int shown = 0;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { ++shown; });
    cadra::mpd::PlayerOptions player;
    player.settings = settings;
    cadra::mpd::Player::setShared(cadra::mpd::Player::create(player));
    LCiTunesPlaylist::initWithITunesPlaylist(nullptr, settings);
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
    return waitUntil([&] { return shown > 0 || app->currentAlert(); }, 60000) && shown > 0;
}

void clickAt(QWidget *target, const QPoint &point)
{
    const QPointF global = target->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Clicks the pull-down button as the user does and chooses the menu item with that text
// once the menu is open. False when the menu had no such item enabled.
bool chooseFromPullDown(QVAddItem_toCollection_MenuButton *button, const QString &text)
{
    bool chosen = false;
    QTimer::singleShot(0, button, [&] {
        QMenu *menu = button->menu();
        for (QAction *action : menu->actions())
            if (action->isVisible() && action->isEnabled() && action->text() == text) {
                menu->setActiveAction(action);
                action->trigger();
                chosen = true;
                break;
            }
        menu->close();
    });
    clickAt(button, button->rect().center());
    QCoreApplication::processEvents();
    return chosen;
}

QString describe(const QVCollectionItem &item)
{
    if (const auto *album = std::get_if<std::shared_ptr<LCiTunesAlbum>>(&item))
        return u"album " + (*album)->title();
    if (const auto *artist = std::get_if<std::shared_ptr<LCiTunesArtist>>(&item))
        return u"artist " + (*artist)->name();
    return QStringLiteral("nothing");
}

class CollectionsMpd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MpdFixture::Options options;
        options.musicDirectory = MpdFixture::sharedFixtureLibrary();
        s_mpd = new MpdFixture(options);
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

    static inline MpdFixture *s_mpd = nullptr;
    static inline bool s_started = false;
    static inline QString s_error;
};

} // namespace

TEST_F(CollectionsMpd, AnAlbumAddedWithThePullDownOpensFromTheCollectionsGrid)
{
    ScopedSettings settings;
    TestDelegate app(windowSize());
    ASSERT_TRUE(launchAndWait(app, s_mpd->settings()));
    QVCollections_ViewController *vc = QVCollections_ViewController::shared();
    ASSERT_EQ(vc, app->recordsViewController()->collectionsViewController());
    ASSERT_TRUE(vc->collectionsRead());
    vc->addButton()->click();
    ASSERT_EQ(vc->collections().size(), 1);

    // An album the fixture library gives a cover.
    // (A title that another album without a cover shares is left out.)
    QStringList withCovers, without;
    for (const auto &planned : fixtures::planFixtureLibrary({}))
        if (!planned.tracks.isEmpty() && planned.tracks.first().album)
            (planned.cover != fixtures::Cover::None ? withCovers : without)
                << QString::fromUtf8(*planned.tracks.first().album);
    for (const QString &title : std::as_const(without))
        withCovers.removeAll(title);
    std::shared_ptr<LCiTunesAlbum> album;
    for (const auto &artist : app->musicLibrary()->artists())
        for (const auto &a : artist->albums())
            if (!album && withCovers.contains(a->title()))
                album = a;
    ASSERT_TRUE(album) << withCovers.join(u", ").toStdString();
    app->updateSelection(album, QRectF(), nullptr);
    auto *button = app->addItemToCollection_Button();
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
    ASSERT_TRUE(chooseFromPullDown(button, QStringLiteral("Untitled")));
    ASSERT_EQ(vc->collections().first()->items().size(), 1);
    EXPECT_EQ(describe(vc->collections().first()->items().first()), u"album " + album->title());

    // "Edit Collections..." closes the record and shows the Collections mode.
    ASSERT_TRUE(chooseFromPullDown(button, QStringLiteral("Edit Collections...")));
    EXPECT_FALSE(app->selectedShown());
    ASSERT_TRUE(waitUntil([&] { return vc->view()->isVisible(); }));
    QListWidget *list = vc->collectionsList();
    clickAt(list->viewport(), list->visualItemRect(list->item(0)).center());
    LCCollectionContentsCollectionView_ *grid = vc->collectionContentsView();
    ASSERT_EQ(grid->itemCount(), 1);
    EXPECT_EQ(grid->itemAtIndex(0)->title(), album->title());
    // Its cover arrives from MPD and refreshes the item.
    EXPECT_TRUE(waitUntil([&] { return !grid->itemAtIndex(0)->image().isNull(); }, 20000));

    clickAt(grid->viewport(), grid->itemRect(0).center());
    auto *record = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->recordAlbum(), album);
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !vc->saver()->pending(); }));
}

// The program is killed (SIGKILL) after changes and started again: every change is there.
// The running program is a child process: this test binary started again in the helper's
// role below, launching the application as main() does and changing collections through its
// controls.
TEST_F(CollectionsMpd, ChangesSurviveAKillAndComeBackAtTheNextLaunch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("quiven.conf"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRole), QStringLiteral("change"));
    env.insert(QString::fromLatin1(kChildSettings), settingsFile);
    env.insert(QString::fromLatin1(kChildSocket), s_mpd->socketPath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=CollectionsKillHelper.*") });
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();

    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("SAVED\n") && child.state() == QProcess::Running
           && timer.elapsed() < 90000) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    const bool saved = out.contains("SAVED\n");
    // Killed whatever happened, by the id we started.
    if (child.state() == QProcess::Running) {
        ::kill(pid_t(pid), SIGKILL);
        child.waitForFinished(10000);
    }
    ASSERT_TRUE(saved) << out.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the child made, as it reported it.
    QStringList expected;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("COLLECTION "))
            expected << QString::fromUtf8(line.mid(11));
    ASSERT_EQ(expected.size(), 2) << out.toStdString();

    // The next launch, on the same settings file.
    platform::UserDefaults::setStandardUserDefaults(
        std::make_unique<platform::UserDefaults>(settingsFile));
    {
        TestDelegate app(windowSize());
        ASSERT_TRUE(launchAndWait(app, s_mpd->settings()));
        QVCollections_ViewController *vc = QVCollections_ViewController::shared();
        QStringList found;
        for (const auto &collection : vc->collections()) {
            QStringList items;
            for (const auto &item : collection->items())
                items << describe(item);
            found << collection->name() + u": " + items.join(u", ");
        }
        EXPECT_EQ(found.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
    platform::UserDefaults::setStandardUserDefaults(nullptr);
}

// The kill test's child: changes collections in a running application and waits to be
// killed. Started only by the test above (it is skipped in a normal run).
TEST(CollectionsKillHelper, ChangesCollectionsAndWaitsToBeKilled)
{
    if (qEnvironmentVariable(kChildRole) != u"change")
        GTEST_SKIP() << "the kill test starts this in a process of its own";
    platform::UserDefaults::setStandardUserDefaults(
        std::make_unique<platform::UserDefaults>(qEnvironmentVariable(kChildSettings)));
    TestDelegate app(windowSize());
    ASSERT_TRUE(launchAndWait(
        app, cadra::mpd::ConnectionSettings::unixSocket(qEnvironmentVariable(kChildSocket))));
    QVCollections_ViewController *vc = QVCollections_ViewController::shared();
    ASSERT_TRUE(vc->collectionsRead());
    ASSERT_TRUE(vc->collections().isEmpty());

    // Three new collections; the first renamed in place, the last deleted again.
    for (int i = 0; i < 3; ++i)
        vc->addButton()->click();
    vc->collectionsList()->item(0)->setText(QStringLiteral("Kill Test"));
    vc->collectionsList()->setCurrentRow(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(vc->collectionsList(), &del);
    ASSERT_EQ(vc->collections().size(), 2);

    // An album from its record pane, an artist from its albums pane, through the menu.
    const auto library = app->musicLibrary();
    const auto album = library->artists().value(0)->albums().value(0);
    const auto artist = library->artists().value(1);
    ASSERT_TRUE(album && artist);
    auto *button = app->addItemToCollection_Button();
    const auto choose = [&](const QString &text) {
        button->collectionMenu_willShow__populateMenus();
        for (QAction *a : button->menu()->actions())
            if (a->isVisible() && a->text() == text)
                a->trigger();
    };
    app->updateSelection(album, QRectF(), nullptr);
    choose(QStringLiteral("Kill Test"));
    app->closeSelected();
    app->updateSelection(artist, QRectF(), nullptr);
    choose(QStringLiteral("Untitled"));
    app->closeSelected();

    for (const auto &collection : vc->collections()) {
        QStringList items;
        for (const auto &item : collection->items())
            items << describe(item);
        std::printf("COLLECTION %s\n",
                    qUtf8Printable(collection->name() + u": " + items.join(u", ")));
    }
    // Once written (a second after the last change, with no termination), say so and wait.
    ASSERT_TRUE(waitUntil([&] { return !vc->saver()->pending(); }, 30000));
    std::printf("SAVED\n");
    std::fflush(stdout);
    waitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "not killed";
}
