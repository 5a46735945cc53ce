// The record's lyrics mode: the button in the toolbar's pane bar, the panel over the cover,
// the words of the playing track from a server of the test's own, timed words following the
// song, and the lyrics settings in the preferences window.

#include "AppTestSupport.h"
#include "app/LCMainWindow.h"
#include "art/LCAlbumArtView.h"
#include "controls/LCPictureTextButton.h"
#include "preferences/LCPreferencesController.h"
#include "record/LCLyricsTextView.h"
#include "record/LCRecordAlbumViewController.h"
#include "record/RecordPaneGeometry.h"
#include "testsupport/TestHttpServer.h"
#include "views/LCScrollView.h"

#include <cadra/LBLyricsFetch.h>
#include <cadra/LCiTunesAlbum.h>
#include <cadra/LyricsText.h>
#include <cadra/MediaLibrary.h>
#include <hollin/PFBackgroundColorView.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Builds an album in memory, without MPD: each title becomes a track with uri
// "lyrics/<index>.flac", persistent ID 5000 + index and track number index + 1, so three titles
// give IDs 5000 to 5002 numbered 1 to 3. Every track shares one artist and one ITLibAlbum and is
// constructed with the returned album, which nowPlayingAlbum in LyricsRecord reaches through
// playing->album().
std::shared_ptr<LCiTunesAlbum> makeAlbum(const QStringList &titles, const QString &artistName)
{
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setTitle(QStringLiteral("Night Album"));
    auto itAlbum = std::make_shared<const ITLibAlbum>(QStringLiteral("Night Album"), 1);
    auto artist = std::make_shared<const ITLibArtist>(artistName);
    LCiTunesTrackList tracks;
    for (int i = 0; i < titles.size(); ++i) {
        ITLibMediaItem::Fields fields;
        fields.title = titles.at(i).toUtf8();
        fields.uri = "lyrics/" + QByteArray::number(i) + ".flac";
        fields.artist = artist;
        fields.album = itAlbum;
        fields.persistentID = 5000 + static_cast<std::uint64_t>(i);
        fields.trackNumber = static_cast<std::uint32_t>(i + 1);
        tracks.append(std::make_shared<LCiTunesTrack>(
            std::make_shared<const ITLibMediaItem>(std::move(fields)), album));
    }
    album->setTracks(tracks);
    album->setDataImage(std::make_shared<PFDataImage>());
    return album;
}

// Wraps the words in the page shape the test server hands the fetcher: an html div whose leading
// comment is followed by the words, so each test controls only what comes after it.
QByteArray lyricsPage(const QByteArray &words)
{
    return "<html><div><!-- Usage of 127.0.0.1 content by any third-party lyrics provider is "
           "prohibited by our licensing agreement. Sorry about that. -->"
        + words + "</div></html>";
}

// A shown main window with the lyrics feature switched on, and an open record whose playing
// track is in the test's hands; the lookups go to the test's server.
struct LyricsRecord {
    // The feature flag is written before awakeFromNib and before the controller is built; the off
    // case in TheButtonComesWithTheFeatureAndGoesWithTheRecord expects no lyrics button to exist
    // at all.
    explicit LyricsRecord(bool featureOn = true)
        : app(options())
    {
        settings.defaults().setBool(featureOn, LYRICS_DOSPROMPTFEATURE_K);
        app->awakeFromNib();
        app->mainWindow()->show();
        album = makeAlbum({ QStringLiteral("Blue Hour"), QStringLiteral("Red Dawn"),
                            QStringLiteral("Timed Song") },
                          QStringLiteral("The Night Owls"));
        controller = new LCRecordAlbumViewController(app.delegate.get());
        controller->setAppDelegate(app.delegate.get());
        controller->setParentMainWindow(app->mainWindow());
        controller->setRecordAlbum(album);
        LCRecordAlbumViewController::Playback playback;
        // The playback hooks capture this and read playing when called, so play() only has to set
        // the field; playTrack does nothing, so whatever the controller asks to play goes nowhere.
        playback.nowPlayingTrack = [this] { return playing; };
        playback.nowPlayingAlbum = [this] { return playing ? playing->album() : nullptr; };
        playback.playTrack = [](const std::shared_ptr<LCiTunesTrack> &) {};
        playback.selectingTrack = [] { return false; };
        controller->setPlayback(std::move(playback));
        cadra::lyrics::FetchOptions fetchOptions;
        // With the lrclib source off, lookups go only to the page base built from the test
        // server's URL, and the cache lives in this fixture's temporary folder, so no cached words
        // carry over from another test.
        fetchOptions.lrclib = false;
        fetchOptions.pageBase = cadra::lyrics::webSourceBase(server.baseUrl());
        fetchOptions.cacheDirectory = cache.filePath(QStringLiteral("lyrics"));
        controller->setLyricsFetchOptions(fetchOptions);
        controller->show();
    }
    // Static because the app member is initialised from it before the fixture's other members
    // exist.
    static LCAppDelegate::Options options()
    {
        LCAppDelegate::Options o;
        o.windowSize = QSize(1000, 800);
        return o;
    }
    // Sets the playing track, then runs the controller's now-playing update; in these tests that
    // call is what starts a lyrics lookup for the track.
    void play(int row)
    {
        playing = album->tracks().at(row);
        controller->_updateForNowPlayingTrackAndScrollTrackList(true);
    }
    // Empty while there is no text view or no finished lookup; the tests wait for it to become
    // non-empty as the sign that a lookup has ended.
    [[nodiscard]] QString sourceLine() const
    {
        return controller->lyrics_Text() ? controller->lyrics_Text()->sourceLine() : QString();
    }

    // Declared before app, so the scoped settings exist before the delegate is constructed,
    // because members are initialised in declaration order.
    ScopedSettings settings;
    TestDelegate app;
    TestHttpServer server;
    QTemporaryDir cache;
    std::shared_ptr<LCiTunesAlbum> album;
    std::shared_ptr<LCiTunesTrack> playing;
    // Owned through its Qt parent, the app delegate; close() tears down its pane controls, as the
    // button test checks.
    LCRecordAlbumViewController *controller = nullptr;
};

} // namespace

TEST(LyricsGeometry, PanelScrollViewAndTextOverTheCover)
{
    // A 620-point cover: the scroll view is 471.2 wide at round(310 - 235.6) = 74.
    const LyricsGeometry legacy = lyricsGeometry(QRectF(0, 0, 620, 747), true);
    // The panel is the rect unchanged; with legacy scrollers the text is 15 narrower than its
    // scroll view (471.2 - 456.2), and without them it takes the full 471.2.
    EXPECT_EQ(legacy.panel, QRectF(0, 0, 620, 747));
    EXPECT_EQ(legacy.scrollView.x(), 74);
    EXPECT_DOUBLE_EQ(legacy.scrollView.width(), 471.2);
    EXPECT_EQ(legacy.scrollView.height(), 747);
    EXPECT_DOUBLE_EQ(legacy.textView.width(), 456.2);
    EXPECT_DOUBLE_EQ(lyricsGeometry(QRectF(0, 0, 620, 747), false).textView.width(), 471.2);
    // 0.5 x 625 - 0.38 x 625 = 75.0: halves go away from zero, so 625 gives exactly 75;
    // 0.12 x 621 = 74.52 gives 75 too.
    EXPECT_EQ(lyricsGeometry(QRectF(0, 0, 625, 500), false).scrollView.x(), 75);
    EXPECT_EQ(lyricsGeometry(QRectF(0, 0, 621, 500), false).scrollView.x(), 75);
}

TEST(LyricsMode, TheButtonComesWithTheFeatureAndGoesWithTheRecord)
{
    {
        // Scoped so that the feature-off window and its settings are gone before the feature-on
        // record is built.
        LyricsRecord off(false);
        EXPECT_EQ(off.controller->lyricsMode_Button(), nullptr);
        EXPECT_EQ(off.app->selectedWindowPane__auxControls()->findChild<LCPictureTextButton *>(),
                  nullptr);
    }
    LyricsRecord record;
    LCPictureTextButton *button = record.controller->lyricsMode_Button();
    ASSERT_NE(button, nullptr);
    PFBackgroundColorView *bar = record.app->selectedWindowPane__auxControls();
    EXPECT_EQ(button->parentWidget(), bar);
    EXPECT_EQ(button->size(), QSize(54, 27));
    EXPECT_EQ(button->text(), QStringLiteral("Lyrics"));
    // 6 points left of the add-to-collection button's place, 13 points above the bar's foot.
    const QRectF collection = LCAppDelegate::addItemToCollectionButtonFrame(bar->width(), 53);
    EXPECT_EQ(button->x(), int(collection.x()) - 60);
    // QRect::bottom() is top + height - 1, hence the extra 1 to get the true 13-point gap.
    EXPECT_EQ(bar->height() - button->geometry().bottom() - 1, 13);
    // The record starts with its track list; the lyrics views are built and hidden.
    EXPECT_FALSE(record.controller->lyrics_Mode());
    ASSERT_NE(record.controller->lyricsView(), nullptr);
    EXPECT_TRUE(record.controller->lyricsView()->isHidden());
    EXPECT_TRUE(record.controller->lyricsScrollView()->isHidden());

    // The QPointer turns null only if the button is deleted, so this checks close() destroys it
    // rather than hiding it.
    QPointer<LCPictureTextButton> watch(button);
    record.controller->close();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(bar->findChild<LCPictureTextButton *>(), nullptr);
}

TEST(LyricsMode, TheButtonShowsTheWordsOverTheCoverAndTogglingTwiceReturns)
{
    LyricsRecord record;
    LCRecordAlbumViewController *c = record.controller;
    LCAlbumArtView *cover = c->recordImageView();
    ASSERT_NE(cover, nullptr);
    c->lyricsMode_Button()->click();
    EXPECT_TRUE(c->lyrics_Mode());
    EXPECT_TRUE(c->lyricsMode_Button()->isChecked());
    EXPECT_TRUE(c->lyricsView()->isVisible());
    EXPECT_TRUE(c->lyricsScrollView()->isVisible());
    // Over the whole cover, tinted in the sleeve's colour at 0.87; the words in the middle.
    EXPECT_EQ(c->lyricsView()->parentWidget(), cover);
    EXPECT_EQ(c->lyricsView()->geometry(), cover->rect());
    EXPECT_NEAR(c->lyricsView()->backgroundColor().alphaF(), 0.87, 0.01);
    EXPECT_EQ(c->lyricsView()->backgroundColor().rgb(),
              c->recordLPSleeve()->albumCoverColor().rgb());
    // The expected frame uses the controller's own legacy flag, so the check holds for either
    // scroller style.
    const LyricsGeometry g = lyricsGeometry(QRectF(cover->rect()), c->usesLegacyScrollers());
    EXPECT_EQ(c->lyricsScrollView()->x(), int(g.scrollView.x()));
    EXPECT_EQ(c->lyricsScrollView()->width(), int(g.scrollView.width()));
    EXPECT_EQ(c->lyrics_Text()->textColor(), c->trackListTextColor());
    // The text lies above the panel.
    const QObjectList children = cover->children();
    // Among siblings, a later child is drawn above an earlier one, so a higher index puts the
    // words over the tinted panel.
    EXPECT_GT(children.indexOf(c->lyricsScrollView()), children.indexOf(c->lyricsView()));

    c->lyricsMode_Button()->click();
    EXPECT_FALSE(c->lyrics_Mode());
    EXPECT_FALSE(c->lyricsMode_Button()->isChecked());
    EXPECT_TRUE(c->lyricsView()->isHidden());
    EXPECT_TRUE(c->lyricsScrollView()->isHidden());
}

TEST(LyricsMode, ThePlayingTracksWordsArePlainTextWithTheirSource)
{
    LyricsRecord record;
    record.server.route("/lyrics/nightowls/bluehour.html",
                        { .body = lyricsPage("<script>alert(1)</script><b>Bold</b> &amp; "
                                             "<a href=\"x\">link</a>") });
    LCRecordAlbumViewController *c = record.controller;
    c->toggle_lyricsMode();
    record.play(0);
    ASSERT_TRUE(waitUntil([&] { return !record.sourceLine().isEmpty(); }));
    // Shown as the characters they are: nothing is read as markup.
    EXPECT_EQ(c->lyrics_Text()->string(),
              QStringLiteral("<script>alert(1)</script>Bold &amp; <a href=\"x\">link</a>"));
    // The source line names the host the page came from.
    EXPECT_EQ(record.sourceLine(), QStringLiteral("Lyrics from 127.0.0.1"));

    // A track without words says so.
    record.play(1);
    // The second track's page has no route on the server, so its lookup finds nothing.
    ASSERT_TRUE(
        waitUntil([&] { return record.sourceLine() == QStringLiteral("No lyrics found"); }));
    EXPECT_EQ(c->lyrics_Text()->string(), QString());
}

TEST(LyricsMode, AnEarlierLookupEndingClearsTheWordsUntilTheLatestArrives)
{
    LyricsRecord record;
    // Held routes answer only on release(), which lets the test choose the order of the two
    // replies.
    record.server.route("/lyrics/nightowls/bluehour.html",
                        { .body = lyricsPage("Blue words"), .held = true });
    record.server.route("/lyrics/nightowls/reddawn.html",
                        { .body = lyricsPage("Red words"), .held = true });
    // Answered at once, so the view holds words of its own before the two held lookups start.
    record.server.route("/lyrics/nightowls/timedsong.html", { .body = lyricsPage("Old words") });
    LCRecordAlbumViewController *c = record.controller;
    c->toggle_lyricsMode();
    record.play(2);
    ASSERT_TRUE(waitUntil([&] { return c->lyrics_Text()->string() == u"Old words"; }));

    record.play(0);
    // Each request must reach the server before the next step, so both lookups are truly out when
    // the first is released.
    ASSERT_TRUE(waitUntil(
        [&] { return record.server.requestCount("/lyrics/nightowls/bluehour.html") == 1; }));
    record.play(1);
    ASSERT_TRUE(waitUntil(
        [&] { return record.server.requestCount("/lyrics/nightowls/reddawn.html") == 1; }));
    // The first track's answer comes while the second's is still out: the latest lookup has
    // no words yet, so the view is emptied rather than showing the wrong track's words.
    record.server.release("/lyrics/nightowls/bluehour.html");
    ASSERT_TRUE(waitUntil([&] { return c->lyrics_Text()->string().isEmpty(); }));
    EXPECT_EQ(record.sourceLine(), QString());
    record.server.release("/lyrics/nightowls/reddawn.html");
    ASSERT_TRUE(waitUntil([&] { return c->lyrics_Text()->string() == u"Red words"; }));
    // The lookup kept as current is the last one asked for, Red Dawn's.
    EXPECT_EQ(c->currentTrack_lyricsFetch()->track(), QStringLiteral("Red Dawn"));
}

TEST(LyricsMode, TimedWordsMarkTheSungLineInTheMiddle)
{
    LyricsRecord record;
    QByteArray timed;
    for (int i = 0; i < 40; ++i)
        timed += "[00:" + QByteArray::number(i).rightJustified(2, '0') + ".00]Line "
            + QByteArray::number(i) + "<br>\n";
    record.server.route("/lyrics/nightowls/timedsong.html", { .body = lyricsPage(timed) });
    LCRecordAlbumViewController *c = record.controller;
    c->toggle_lyricsMode();
    record.play(2);
    ASSERT_TRUE(waitUntil([&] { return c->lyrics_Text()->isSynced(); }));
    LCLyricsTextView *text = c->lyrics_Text();
    EXPECT_EQ(text->lines().lines.value(5), QStringLiteral("Line 5"));
    // No elapsed time has been given yet, so no line is marked.
    EXPECT_EQ(text->currentLine(), -1);

    c->setLyricsElapsed(30.5);
    EXPECT_EQ(text->currentLine(), 30);
    // Scrolled so the sung line sits in the middle of the view.
    QScrollBar *bar = c->lyricsScrollView()->verticalScrollBar();
    const QRect line = text->lineRect(30);
    const int middle = bar->value() + c->lyricsScrollView()->viewport()->height() / 2;
    EXPECT_GT(bar->value(), 0);
    EXPECT_NEAR(line.center().y(), middle, 2);

    c->setLyricsElapsed(0.2);
    EXPECT_EQ(text->currentLine(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST(LyricsPreferences, SwitchOffByDefaultLrclibOnAndACheckedPageHost)
{
    // Created before the preferences controller so the controller reads and writes the scoped
    // defaults.
    ScopedSettings settings;
    LCPreferencesController prefs;
    auto &defaults = settings.defaults();
    EXPECT_FALSE(prefs.lyricsFeature_button()->isChecked());
    EXPECT_EQ(prefs.lyricsFeature_button()->text(), QStringLiteral("Show lyrics"));
    EXPECT_TRUE(prefs.lyricsLrclib_button()->isChecked());
    EXPECT_TRUE(prefs.lyricsPageHost_field()->text().isEmpty());

    prefs.lyricsFeature_button()->click();
    EXPECT_TRUE(defaults.boolForKey(LYRICS_DOSPROMPTFEATURE_K));
    prefs.lyricsLrclib_button()->click();
    EXPECT_FALSE(defaults.boolForKey(LYRICS_LRCLIB_K));
    // The fetch options read from the defaults follow the stored switch.
    EXPECT_FALSE(cadra::lyrics::FetchOptions::fromUserDefaults(defaults).lrclib);

    // A host that would be read in the clear is refused and the stored one kept.
    prefs.lyricsPageHost_field()->setText(QStringLiteral("lyrics.example"));
    // A bare host is stored as typed, and the page base is built from it with https.
    prefs.changeLyricsPageHost();
    EXPECT_EQ(defaults.stringForKey(LYRICS_PAGEHOST_K), QStringLiteral("lyrics.example"));
    EXPECT_EQ(cadra::lyrics::FetchOptions::fromUserDefaults(defaults).pageBase.toString(),
              QStringLiteral("https://lyrics.example"));
    prefs.lyricsPageHost_field()->setText(QStringLiteral("http://lyrics.example"));
    prefs.changeLyricsPageHost();
    EXPECT_EQ(defaults.stringForKey(LYRICS_PAGEHOST_K), QStringLiteral("lyrics.example"));
    // Emptied: the page source is off again.
    prefs.lyricsPageHost_field()->clear();
    // An emptied field clears the host, leaving no valid page base.
    prefs.changeLyricsPageHost();
    EXPECT_FALSE(cadra::lyrics::FetchOptions::fromUserDefaults(defaults).pageBase.isValid());
}
