#include "AppTestSupport.h"
#include "ScopedTheme.h"

#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsViewController.h"
#include "records/LCTypeToSelectFauxSearchInterfaceView.h"
#include "records/TypeToSelect.h"
#include "views/LCView.h"

#include "cadra/LCiTunesPlaylist.h"

#include <platform/MainThread.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <list>

using quiven::TypeToSelectKeys;
using quiven::TypeToSelectSearch;

namespace {

// Keys for titles; an item is known by its title's address in the store's own list.
TypeToSelectKeys keysFor(const QStringList &titles)
{
    static quiven::TypeToSelectKeyStore store;
    static std::list<QString> known;
    std::vector<const void *> ids;
    for (const QString &title : titles) {
        auto it = std::find(known.begin(), known.end(), title);
        if (it == known.end())
            it = known.insert(known.end(), title);
        ids.push_back(&*it);
    }
    return TypeToSelectKeys(std::move(ids), titles, store);
}

// Types the characters one key at a time, as the keyboard delivers them; the match of the
// last key.
qsizetype typeInto(TypeToSelectSearch &search, const TypeToSelectKeys &keys, const QString &text)
{
    qsizetype match = -1;
    for (const QChar c : text) {
        search.appendCharacters(QString(c));
        match = search.search(keys);
    }
    return match;
}

} // namespace

TEST(TypeToSelectSearch, MatchesTheStartOfTheTitleWithOrWithoutItsArticle)
{
    // In display order.
    const QStringList titles = { QStringLiteral("A Go"),       QStringLiteral("The Long Road"),
                                 QStringLiteral("Gone Again"), QStringLiteral("Longing"),
                                 QStringLiteral("A Blue Day"), QStringLiteral("Theme Park"),
                                 QStringLiteral("Road Songs") };
    const TypeToSelectKeys keys = keysFor(titles);
    struct Case {
        const char *typed;
        qsizetype expected;
    } const cases[] = {
        { "long", 1 }, // through the title without its article; first in display order
        { "the l", 1 }, // through the plain title
        { "LONG", 1 }, // letter case does not matter
        { "go", 2 }, // "A Go" is too short to lose its article
        { "a g", 0 },   { "a b", 4 }, // a space after other characters is search text
        { "the", 1 },   { "them", 5 }, { "road", 6 }, // only the start of the title counts
        { "l?ng", 1 }, // the typed text's own wildcards keep their meaning
        { "*road", 1 }, { "x", -1 },   { "longx", -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TypeToSelectSearch search;
        EXPECT_EQ(typeInto(search, keys, QString::fromUtf8(c.typed)), c.expected);
        EXPECT_EQ(search.keyDownBuffer(), QString::fromUtf8(c.typed));
        EXPECT_EQ(search.lastKeyDownBuffer(), QString::fromUtf8(c.typed));
    }
}

TEST(TypeToSelectSearch, TypingOnNarrowsThePreviousMatchesAndAPauseStartsAfresh)
{
    const QStringList titles = { QStringLiteral("Cello Suites"), QStringLiteral("Abbey Lane"),
                                 QStringLiteral("Absolute Zero"), QStringLiteral("Acid Rain"),
                                 QStringLiteral("Cabaret") };
    const TypeToSelectKeys keys = keysFor(titles);
    TypeToSelectSearch search;

    EXPECT_EQ(typeInto(search, keys, QStringLiteral("a")), 1);
    EXPECT_EQ(search.narrowingTypeToContent(), (std::vector<qsizetype> { 1, 2, 3 }));
    EXPECT_EQ(typeInto(search, keys, QStringLiteral("b")), 1);
    EXPECT_EQ(search.narrowingTypeToContent(), (std::vector<qsizetype> { 1, 2 }));
    EXPECT_EQ(typeInto(search, keys, QStringLiteral("s")), 2);
    EXPECT_EQ(search.narrowingTypeToContent(), (std::vector<qsizetype> { 2 }));

    // The time-out: "c" is a fresh search over the whole order, not a narrowing of "abs".
    search.clear();
    EXPECT_TRUE(search.keyDownBuffer().isEmpty());
    EXPECT_TRUE(search.lastKeyDownBuffer().isEmpty());
    EXPECT_EQ(typeInto(search, keys, QStringLiteral("c")), 0);
    EXPECT_EQ(search.narrowingTypeToContent(), (std::vector<qsizetype> { 0, 4 }));
}

TEST(TypeToSelectSearch, AnotherDisplayOrderIsSearchedAfreshEvenWhileTypingOn)
{
    TypeToSelectSearch search;
    const TypeToSelectKeys before = keysFor({ QStringLiteral("Long"), QStringLiteral("Lark") });
    EXPECT_EQ(typeInto(search, before, QStringLiteral("l")), 0);
    // A reshuffle between two keys: the previous matches' places mean nothing in the new order.
    const TypeToSelectKeys after
        = keysFor({ QStringLiteral("Mist"), QStringLiteral("Lark"), QStringLiteral("Long") });
    EXPECT_EQ(typeInto(search, after, QStringLiteral("o")), 2);
    EXPECT_EQ(search.narrowingTypeToContent(), (std::vector<qsizetype> { 2 }));
}

TEST(TypeToSelectKeyStore, AnItemWhoseTitleChangedIsPreparedAgain)
{
    quiven::TypeToSelectKeyStore store;
    const int item = 0;
    const TypeToSelectKeys first({ &item }, { QStringLiteral("The Long Road") }, store);
    EXPECT_TRUE(first.matches(0, quiven::typeToSelectPattern(QStringLiteral("long"))));
    // Another record at the same place (a new library) with another title.
    const TypeToSelectKeys second({ &item }, { QStringLiteral("Mist") }, store);
    EXPECT_FALSE(second.matches(0, quiven::typeToSelectPattern(QStringLiteral("long"))));
    EXPECT_TRUE(second.matches(0, quiven::typeToSelectPattern(QStringLiteral("mi"))));
    EXPECT_EQ(store.size(), 1u);
}

TEST(TypeToSelectKeyStore, AKeyWithoutAnArticleKeepsOneFoldedFormForBoth)
{
    // An entry is kept for every album: a key without an article holds its folded text once.
    const struct {
        QString key;
        bool shared;
        QString typed; // matches
    } cases[] = {
        { QStringLiteral("Mist"), true, QStringLiteral("mi") },
        { QStringLiteral("The Long Road"), false, QStringLiteral("long") },
        { QStringLiteral("The Long Road"), false, QStringLiteral("the lo") },
        { QStringLiteral("Theory"), true, QStringLiteral("theo") },
        { QString(), true, QString() },
    };
    for (const auto &c : cases) {
        quiven::TypeToSelectKeyStore store;
        const int item = 0;
        const auto &entry = store.entryFor(&item, c.key);
        EXPECT_EQ(entry.withoutArticle.isSharedWith(entry.plain), c.shared) << qPrintable(c.key);
        EXPECT_TRUE(quiven::typeToSelectEntryMatches(entry, quiven::typeToSelectPattern(c.typed)))
            << qPrintable(c.key) << " / " << qPrintable(c.typed);
    }
}

namespace {

std::shared_ptr<LCiTunesPlaylist> makeLibrary(const QStringList &albumTitles,
                                              const QStringList &artistNames)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    LCiTunesArtistList artists;
    for (const QString &name : artistNames) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(name);
        artists.append(artist);
    }
    LCiTunesAlbumList albums;
    for (const QString &title : albumTitles) {
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(title);
        albums.append(album);
    }
    library->setArtists(artists);
    library->setAlbums(albums);
    return library;
}

// A timer the test fires by hand; it notes the delay asked for.
class ManualTimer final : public quiven::TypeToSelectTimer {
public:
    struct State {
        std::function<void()> pending;
        double seconds = 0;
        int starts = 0;
    };
    explicit ManualTimer(State &state)
        : m_state(state)
    {
    }
    void start(double seconds, std::function<void()> fire) override
    {
        m_state.pending = std::move(fire);
        m_state.seconds = seconds;
        ++m_state.starts;
    }
    void cancel() override { m_state.pending = nullptr; }

private:
    State &m_state;
};

class RecordingApplication final : public LCApplicationKeyHandler {
public:
    int playPauses = 0;
    int closes = 0;
    void tappedBack__closeFrontSelectedItemWindPane() override { ++closes; }
    void playPause() override { ++playPauses; }
};

// The records view controller with its content view in a window, the capsule, a hand-fired
// time-out, and recorders standing in for the grid and the artist columns.
class TypeToSelectController : public ::testing::Test {
protected:
    void SetUp() override
    {
        LCPreferencesController::registerDefaults();
        window.resize(800, 500);
        rvc.load(QRect(0, 0, 800, 500));
        tabs.setSegmentCount(4);
        rvc.setViewSegmentedControl(&tabs);
        rvc.view()->setParent(&window);
        rvc.view()->setKeyHandlers(&rvc, &application);
        rvc.setTypeToSelect(&capsule);
        rvc.setTypeToSelectTimer(std::make_unique<ManualTimer>(timer));
        rvc.setTypeToSelectArtistTable([this](const std::shared_ptr<LCiTunesArtist> &artist) {
            selectedArtists << artist->name();
        });
        window.show();
        rvc.setupFromMusicLibrary(fixtureLibrary());
    }
    virtual std::shared_ptr<LCiTunesPlaylist> fixtureLibrary()
    {
        // Enough albums that the grid scrolls: the filler titles start with digits, which
        // nothing here types.
        QStringList titles = { QStringLiteral("The Long Road"), QStringLiteral("A Go"),
                               QStringLiteral("Abbey Lane"),    QStringLiteral("Cello Suites"),
                               QStringLiteral("A Blue Day"),    QStringLiteral("Quiet Hours") };
        for (int i = 0; i < 200; ++i)
            titles << QStringLiteral("%1 Filler").arg(i);
        return makeLibrary(titles,
                           { QStringLiteral("Nina Vale"), QStringLiteral("The Lowlands"),
                             QStringLiteral("Orla Finch") });
    }
    void TearDown() override { rvc.view()->setKeyHandlers(nullptr, nullptr); }

    void switchTo(int mode)
    {
        tabs.setSelectedSegment(mode);
        rvc.changeView(&tabs);
        ASSERT_EQ(rvc.recordsViewMode(), mode);
    }
    void type(const QString &text)
    {
        for (const QChar c : text) {
            const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(rvc.view(), &event);
        }
    }
    // The title of the record the grid has selected; empty with none.
    QString selectedTitle() const
    {
        const int index = rvc.recordsImageBrowserView()->selectionIndex();
        return index < 0 ? QString() : rvc.sortedRecordsContent().at(index)->title();
    }
    // The selected record's cell is in the grid's visible part.
    bool selectionOnScreen() const
    {
        const auto *grid = rvc.recordsImageBrowserView();
        return grid->visibleRect().contains(
            grid->itemFrameAtIndex(grid->selectionIndex()).center());
    }
    void fireTimeout()
    {
        ASSERT_TRUE(timer.pending);
        auto fire = std::exchange(timer.pending, nullptr);
        fire();
    }

    ScopedSettings settings;
    QWidget window;
    HVSegmentedControl tabs;
    LCTypeToSelectFauxSearchInterfaceView capsule;
    ManualTimer::State timer;
    RecordingApplication application;
    QStringList selectedArtists;
    LCRecordsViewController rvc;
};

} // namespace

TEST_F(TypeToSelectController, TypedTitleIsCentredSelectedAndOpensAfterTheTimeout)
{
    ASSERT_NE(rvc.recordsImageBrowserView(), nullptr);
    ASSERT_EQ(rvc.recordsViewMode(), LCRecordsViewController::Albums);
    // Start from the far end of the grid, so that the match has to be brought into view.
    rvc.recordsImageBrowserView()->scrollToItemAtIndex(int(rvc.sortedRecordsContent().size()) - 1);
    type(QStringLiteral("lo"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
    type(QStringLiteral("ng"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
    EXPECT_TRUE(selectionOnScreen());
    EXPECT_EQ(capsule.keyboardBuffer(), QStringLiteral("long"));
    EXPECT_EQ(rvc.keyDownBuffer(), QStringLiteral("long"));
    EXPECT_TRUE(rvc.typeToSelectedNew());
    EXPECT_EQ(timer.seconds, 1.4);

    fireTimeout();
    EXPECT_TRUE(rvc.keyDownBuffer().isEmpty());
    EXPECT_TRUE(rvc.lastKeyDownBuffer().isEmpty());
    EXPECT_TRUE(capsule.keyboardBuffer().isEmpty());
    EXPECT_FALSE(rvc.typeToSelectedNew());

    // A selection change without keys (a click) is dealt with at once, without a time-out.
    rvc.recordsImageBrowserView()->deselectAll();
    EXPECT_FALSE(timer.pending);
    EXPECT_FALSE(rvc.typeToSelectedNew());
    type(QStringLiteral("the l"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
}

TEST_F(TypeToSelectController, KeysTypedBeforeTheLibrarysKeysAreReadyStillNarrow)
{
    // A library's keys are prepared from the event loop, after its first frame: typing may
    // start first, and the preparation may land between two keys.
    platform::ManualDelayClock clock;
    rvc.setupFromMusicLibrary(fixtureLibrary());
    type(QStringLiteral("lo"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
    clock.advance(0.5);
    type(QStringLiteral("ng"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
    EXPECT_EQ(rvc.keyDownBuffer(), QStringLiteral("long"));
    ASSERT_EQ(rvc.narrowingTypeToContent().size(), 1u);
}

TEST_F(TypeToSelectController, ShortTitlesKeepTheirArticleAndUnmatchedTextSelectsNothing)
{
    type(QStringLiteral("go"));
    EXPECT_TRUE(selectedTitle().isEmpty());
    EXPECT_FALSE(rvc.typeToSelectedNew());
    // The capsule shows the text until the time-out, which then opens nothing.
    EXPECT_EQ(capsule.keyboardBuffer(), QStringLiteral("go"));
    fireTimeout();
    EXPECT_FALSE(rvc.typeToSelectedNew());
    EXPECT_TRUE(capsule.keyboardBuffer().isEmpty());
}

TEST_F(TypeToSelectController, AfterATimeoutTypingStartsAfreshOverTheWholeOrder)
{
    type(QStringLiteral("ab"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Abbey Lane"));
    fireTimeout();
    type(QStringLiteral("c"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Cello Suites"));
    EXPECT_EQ(rvc.lastKeyDownBuffer(), QStringLiteral("c"));
    ASSERT_EQ(rvc.narrowingTypeToContent().size(), 1u);
}

TEST_F(TypeToSelectController, ReshuffleWhileTypingStillSelectsTheRightAlbum)
{
    // Matches kept from before a reshuffle would point at other albums of the new order.
    for (int i = 0; i < 6; ++i) {
        type(QStringLiteral("l"));
        rvc.shuffle();
        type(QStringLiteral("o"));
        ASSERT_EQ(selectedTitle(), QStringLiteral("The Long Road"));
        fireTimeout();
    }
}

TEST_F(TypeToSelectController, ArrowKeysMoveTheGridsSelectionAndOpenWhenTheKeysStop)
{
    auto *grid = rvc.recordsImageBrowserView();
    grid->selectItemAtIndex(0);
    // A selection without keys opens at once.
    EXPECT_FALSE(timer.pending);
    EXPECT_FALSE(rvc.typeToSelectedNew());

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(rvc.view(), &right);
    EXPECT_EQ(grid->selectionIndex(), 1);
    EXPECT_TRUE(rvc.typeToSelectedNew());
    ASSERT_TRUE(timer.pending);
    EXPECT_EQ(timer.seconds, 1.4);
    fireTimeout();
    EXPECT_FALSE(rvc.typeToSelectedNew());
}

TEST_F(TypeToSelectController, SpaceTogglesPlaybackOnlyWhenNothingIsTyped)
{
    type(QStringLiteral(" "));
    EXPECT_EQ(application.playPauses, 1);
    EXPECT_TRUE(rvc.keyDownBuffer().isEmpty());
    EXPECT_FALSE(timer.pending) << "play/pause starts no time-out";

    type(QStringLiteral("a b"));
    EXPECT_EQ(application.playPauses, 1);
    EXPECT_EQ(rvc.keyDownBuffer(), QStringLiteral("a b"));
    EXPECT_EQ(capsule.keyboardBuffer(), QStringLiteral("a b"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("A Blue Day"));

    // Escape closes the front pane, cancels the pending time-out and keeps the text.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(rvc.view(), &escape);
    EXPECT_EQ(application.closes, 1);
    EXPECT_FALSE(timer.pending);
    EXPECT_EQ(capsule.keyboardBuffer(), QStringLiteral("a b"));
}

TEST_F(TypeToSelectController, ArtistsModeSelectsTheArtistAndTracksModeOnlyShowsTheText)
{
    switchTo(LCRecordsViewController::Artists);
    type(QStringLiteral("low"));
    EXPECT_EQ(selectedArtists.value(selectedArtists.size() - 1), QStringLiteral("The Lowlands"));
    EXPECT_TRUE(selectedTitle().isEmpty());
    EXPECT_TRUE(rvc.typeToSelectedNew());
    fireTimeout();
    EXPECT_FALSE(rvc.typeToSelectedNew());

    selectedArtists.clear();
    switchTo(LCRecordsViewController::Tracks);
    type(QStringLiteral("long"));
    EXPECT_EQ(capsule.keyboardBuffer(), QStringLiteral("long"));
    EXPECT_TRUE(selectedTitle().isEmpty());
    EXPECT_TRUE(selectedArtists.isEmpty());
    EXPECT_FALSE(rvc.typeToSelectedNew());
}

TEST(TypeToSelectTiming, TheRealTimeoutEndsTypingAboutOnePointFourSecondsAfterTheLastKey)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    LCRecordsViewController rvc;
    rvc.load(QRect(0, 0, 400, 300));
    rvc.setupFromMusicLibrary(makeLibrary({ QStringLiteral("The Long Road") }, {}));
    QElapsedTimer clock;
    clock.start();
    rvc.beginTypeToSelectTimeout();
    rvc.moreCharactersForTypeToSelect(QStringLiteral("l"));
    spin(600);
    // A second key 0.6 s later restarts the wait.
    rvc.cancelTypeToSelectTimeout();
    rvc.beginTypeToSelectTimeout();
    rvc.moreCharactersForTypeToSelect(QStringLiteral("o"));
    const qint64 lastKey = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return rvc.keyDownBuffer().isEmpty(); }, 4000));
    const qint64 waited = clock.elapsed() - lastKey;
    EXPECT_GE(waited, 1300);
    EXPECT_LT(waited, 3000);
    EXPECT_FALSE(rvc.typeToSelectedNew());
}

TEST(LCTypeToSelectFauxSearchInterfaceView, ShowsThePlaceholderOrTheTypedWordsCapitalised)
{
    const struct {
        const char *buffer;
        const char *shown;
    } cases[] = {
        { "", "Type to Search" },
        { "hello world", "Hello World" },
        { "hELLO", "Hello" },
        { "the  long road", "The  Long Road" },
        { "a", "A" },
        { "élan vital", "Élan Vital" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LCTypeToSelectFauxSearchInterfaceView::displayedText(QString::fromUtf8(c.buffer)),
                  QString::fromUtf8(c.shown))
            << c.buffer;
}

TEST(LCTypeToSelectFauxSearchInterfaceView, CentresGlyphGapAndTextTogether)
{
    // 95 x 21 capsule, text 80 x 15, glyph 12 x 12: gap 0.6, text x = R(47.5 - 33.7) = 14,
    // text y = R(3) - 1 = 2 upward (4 down), glyph x = 1.4, glyph y = R(4.5) - 1 = 4 upward
    // (5 down).
    const auto place = LCTypeToSelectFauxSearchInterfaceView::placementInBounds(
        QSizeF(95, 21), QSizeF(80, 15), QSizeF(12, 12));
    EXPECT_EQ(place.text, QRectF(14, 4, 80, 15));
    EXPECT_NEAR(place.glyph.x(), 1.4, 1e-9);
    EXPECT_EQ(place.glyph.y(), 5.0);
    EXPECT_EQ(place.glyph.size(), QSizeF(12, 12));
}

TEST(LCTypeToSelectFauxSearchInterfaceView, TextTooWideForTheToolbarsCapsuleIsFittedBesideTheGlyph)
{
    const QFont font = LCTypeToSelectFauxSearchInterfaceView::textFont();
    const QSizeF glyph = LCTypeToSelectFauxSearchInterfaceView::glyph().deviceIndependentSize();
    // The toolbar's capsule and a roomy one.
    for (const double width : { 95.0, 300.0 }) {
        SCOPED_TRACE(width);
        const QSizeF bounds(width, 21);
        const double room = width - 21 / 2.0 - glyph.width() * 1.05;
        for (const bool placeholder : { true, false }) {
            const QString text = placeholder ? QStringLiteral("Type to Search")
                                             : QStringLiteral("Songs For A Long Winter Evening");
            const auto fitted = LCTypeToSelectFauxSearchInterfaceView::fittedText(
                text, placeholder, font, bounds, glyph);
            EXPECT_LE(fitted.size.width(), room);
            // Never below 9 of the design's 12 points.
            EXPECT_GE(fitted.font.pointSizeF(), font.pointSizeF() * 9.0 / 12.0 - 1e-9);
            const auto place = LCTypeToSelectFauxSearchInterfaceView::placementInBounds(
                bounds, fitted.size, glyph);
            EXPECT_GE(place.glyph.left(), 0.0);
            EXPECT_LE(place.text.right(), width);
            if (width == 300.0) {
                EXPECT_EQ(fitted.text, text);
                EXPECT_EQ(fitted.font, font);
            }
            if (!placeholder && fitted.text != text) {
                EXPECT_TRUE(fitted.text.endsWith(QStringLiteral("Evening")))
                    << "typed text keeps its latest characters in sight";
            }
        }
    }
}

TEST(LCTypeToSelectFauxSearchInterfaceView, DrawsTheCapsuleAndTextInTheThemesColours)
{
    for (const bool dark : kBothThemes) {
        SCOPED_TRACE(themeLabel(dark));
        ScopedTheme theme(dark);
        ASSERT_TRUE(theme.loaded());
        const QColor field = TBThemeFile::colorNamed(QStringLiteral("SEARCHFIELD_COLOR"));
        const QColor typed = TBThemeFile::colorNamed(QStringLiteral("SEARCHFIELD_TEXTCOLOR"));
        ASSERT_TRUE(field.isValid() && typed.isValid());
        EXPECT_EQ(LCTypeToSelectFauxSearchInterfaceView::typedTextColor(), typed);

        LCTypeToSelectFauxSearchInterfaceView view;
        view.resize(140, 21);
        view.setKeyboardBuffer(QStringLiteral("hello"));
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

        // Outside the capsule's rounded ends nothing is drawn; inside, the field colour.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(QColor(image.pixel(3, 10)).rgb(), field.rgb());
        // The typed text is drawn in the typed-text colour: some pixels come close to it.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                inked += std::abs(c.red() - typed.red()) + std::abs(c.green() - typed.green())
                        + std::abs(c.blue() - typed.blue())
                    < 40;
            }
        EXPECT_GT(inked, 10);
    }
}

TEST(TypeToSelectSearch, AccentsAndLetterCaseDoNotMatter)
{
    const QStringList titles = { QStringLiteral("Björk Live"), QStringLiteral("Élan Vital"),
                                 QStringLiteral("The Ånglers"), QStringLiteral("Crème") };
    const TypeToSelectKeys keys = keysFor(titles);
    struct Case {
        const char *typed;
        qsizetype expected;
    } const cases[] = {
        { "bjo", 0 },   { "BJÖ", 0 },   { "elan", 1 },
        { "ÉLAN", 1 },  { "élan", 1 },  { "angl", 2 }, // through the title without its article
        { "creme", 3 }, { "CRÈME", 3 }, { "bja", -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TypeToSelectSearch search;
        EXPECT_EQ(typeInto(search, keys, QString::fromUtf8(c.typed)), c.expected);
    }
}

namespace {

// Albums with their artists, for the search that falls back on the artist's name.
class TypeToSelectByArtist : public TypeToSelectController {
protected:
    void SetUp() override
    {
        TypeToSelectController::SetUp();
        LCRecordsViewController::ItemPaneHooks hooks;
        hooks.updateSelection = [this](const std::shared_ptr<LCiTunesAlbum> &album, const QRectF &,
                                       QWidget *) { opened << album->title(); };
        hooks.selectedShown = [] { return false; };
        hooks.closeSelected = [] {};
        rvc.setItemPaneHooks(hooks);
    }
    std::shared_ptr<LCiTunesPlaylist> fixtureLibrary() override
    {
        auto library
            = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        LCiTunesArtistList artists;
        LCiTunesAlbumList albums;
        const auto add = [&](const QString &artistName, const QStringList &titles) {
            auto artist = std::make_shared<LCiTunesArtist>();
            artist->setName(artistName);
            artists.append(artist);
            for (const QString &title : titles) {
                auto album = std::make_shared<LCiTunesAlbum>();
                album->setTitle(title);
                album->setArtist(artist);
                albums.append(album);
            }
        };
        add(QStringLiteral("Björk"), { QStringLiteral("Homogenic"), QStringLiteral("Post") });
        add(QStringLiteral("Orla Finch"), { QStringLiteral("Élan Vital") });
        add(QStringLiteral("The Lowlands"), { QStringLiteral("The Long Road") });
        QStringList fillers;
        for (int i = 0; i < 60; ++i)
            fillers << QStringLiteral("%1 Filler").arg(i);
        add(QStringLiteral("Nina Vale"), fillers);
        library->setArtists(artists);
        library->setAlbums(albums);
        return library;
    }
    // The title of the first album in display order by that artist.
    QString firstAlbumOf(const QString &artistName) const
    {
        for (const auto &album : rvc.sortedRecordsContent())
            if (album->artist() && album->artist()->name() == artistName)
                return album->title();
        return {};
    }

    QStringList opened;
};

} // namespace

TEST_F(TypeToSelectByArtist, ATitleWinsThenTheArtistsFirstAlbumInDisplayOrder)
{
    ASSERT_EQ(rvc.recordsViewMode(), LCRecordsViewController::Albums);
    struct Case {
        const char *typed;
        QString expected;
    } const cases[] = {
        { "elan", QStringLiteral("Élan Vital") }, // a title, accents folded
        { "lo", QStringLiteral("The Long Road") }, // a title, though an artist matches too
        { "bjo", firstAlbumOf(QStringLiteral("Björk")) }, // no title: the artist's name
        { "orla", QStringLiteral("Élan Vital") },
        { "lowl", QStringLiteral("The Long Road") }, // the name without its article
        { "nina", firstAlbumOf(QStringLiteral("Nina Vale")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_FALSE(c.expected.isEmpty());
        opened.clear();
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(selectedTitle(), c.expected);
        EXPECT_TRUE(selectionOnScreen());
        fireTimeout();
        EXPECT_EQ(opened, QStringList { c.expected });
    }
}

// Typing on past the last match leaves the selection where it was, and the time-out then
// opens nothing: the selected album is not what the text asks for.
TEST_F(TypeToSelectByArtist, WithNoMatchTheTimeoutOpensNothing)
{
    type(QStringLiteral("hom"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Homogenic"));
    type(QStringLiteral("x"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Homogenic"));
    EXPECT_FALSE(rvc.typeToSelectedNew());
    fireTimeout();
    EXPECT_TRUE(opened.isEmpty());
    // A match typed afresh afterwards opens again.
    type(QStringLiteral("post"));
    fireTimeout();
    EXPECT_EQ(opened, QStringList { QStringLiteral("Post") });
}
