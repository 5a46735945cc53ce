/*
 * Checks how the theme turns stored values into colours, which theme file a lookup loads, how a
 * theme choice is stored and announced, how missing or broken files behave, and how the system
 * appearance is judged. The theme dictionary, the standard defaults and the dark-appearance
 * provider are process-wide, so the ThemeTest fixture points defaults at a temporary file,
 * restores the default theme directory and unloads the dictionary before each test. It undoes the
 * same state after each test. Tests switch appearance through setDark, which the installed
 * provider reads at call time.
 */
#include "theme/SystemAppearance.h"
#include "theme/TBThemeFile.h"

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every colour constant the program asks the theme for.
const char *const kConstants[] = {
    "AQUATOOLBAR_BORDERCOLOR", "ARTISTDISCLABEL_BGCOLOR",    "BLANKALBUM_COLOR",
    "MAGNIFYINGGLASS_COLOR",   "METALTOOLBAR_COLOR",         "METALWINDOW_INACTIVECOLOR",
    "SEARCHFIELD_COLOR",       "SEARCHFIELD_TEXTCOLOR",      "TOOLBARITEM_ACTIVE_COLOR",
    "TOOLBARITEM_ICON_COLOR",  "TOOLBARITEM_INACTIVE_COLOR", "WINDOWVIEW_ALTERNATEITEM_COLOR",
    "WINDOW_BACKGROUNDCOLOR",  "WINDOW_PITCH_WHITE_BGCOLOR", "WINDOW_SUBTEXT_TEXTCOLOR",
    "WINDOW_TABLEHEADERCOLOR", "WINDOW_TEXTCOLOR",
};

// SetUp and TearDown both reset the shared theme state, so no test depends on what an earlier one
// loaded.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before the defaults file would be placed in a directory that was never
        // created.
        ASSERT_TRUE(m_dir.isValid());
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
            m_dir.filePath(QStringLiteral("defaults.conf"))));
        // An empty directory undoes any custom directory a previous test set, such as the
        // temporary one in MissingResourceOrNameAnswersNone.
        TBThemeFile::setThemeDirectory({});
        // Unloading here lets FirstLookupLoadsTheAppearancesThemeAndKeepsIt see no dictionary
        // before its first lookup.
        TBThemeFile::forgetThemeDict();
        setDark(false);
    }
    void TearDown() override
    {
        TBThemeFile::setAppearanceIsDarkProvider(nullptr);
        TBThemeFile::setThemeDirectory({});
        TBThemeFile::forgetThemeDict();
        platform::UserDefaults::setStandardUserDefaults(nullptr);
    }
    void setDark(bool dark)
    {
        // The lambda reads m_dark on each call rather than copying it, so a later change to m_dark
        // alone changes the answer.
        TBThemeFile::setAppearanceIsDarkProvider([this] { return m_dark; });
        m_dark = dark;
    }

    QTemporaryDir m_dir;
    bool m_dark = false;
};

} // namespace

// A single number is a grey, three numbers are RGB, and two numbers are grey plus alpha. For
// example {1, 0.5} gives white at alpha 0.5. Strings, bools, one- or four-element lists, lists
// holding text and maps come back as given.
TEST(ThemeValues, NumbersAndNumberListsBecomeColoursEverythingElseStays)
{
    struct Case {
        QVariant value;
        QColor expected; // invalid: the value must come back unchanged
    };
    const Case cases[] = {
        { QVariant(0.5), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f) },
        { QVariant(qint64(1)), QColor::fromRgbF(1, 1, 1, 1) },
        { QVariant(qint64(0)), QColor::fromRgbF(0, 0, 0, 1) },
        { QVariantList { 0.2, 0.4, 0.6 }, QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1.0f) },
        { QVariantList { qint64(1), 0.5 }, QColor::fromRgbF(1, 1, 1, 0.5f) },
        { QVariant(QStringLiteral("0.5")), {} },
        { QVariant(true), {} },
        { QVariantList { 0.1, 0.2, 0.3, 0.4 }, {} },
        { QVariantList { 0.1 }, {} },
        { QVariantList { QStringLiteral("a"), 0.5 }, {} },
        { QVariantMap { { QStringLiteral("r"), 1 } }, {} },
    };
    for (const Case &c : cases) {
        const QVariant out = TBThemeFile::colorFromThemeValue(c.value);
        if (c.expected.isValid()) {
            // Asserting the type first keeps value<QColor>() from reading a non-colour variant.
            ASSERT_EQ(out.metaType().id(), QMetaType::QColor) << qPrintable(c.value.toString());
            const QColor got = out.value<QColor>();
            EXPECT_NEAR(got.redF(), c.expected.redF(), 1e-6);
            EXPECT_NEAR(got.greenF(), c.expected.greenF(), 1e-6);
            EXPECT_NEAR(got.blueF(), c.expected.blueF(), 1e-6);
            EXPECT_NEAR(got.alphaF(), c.expected.alphaF(), 1e-6);
        } else {
            // The whole variant is compared, so a converted value of the same content would still
            // fail.
            EXPECT_EQ(out, c.value);
        }
    }
}

TEST_F(ThemeTest, BothShippedThemesDefineEveryConstantAsAColour)
{
    for (bool dark : { false, true }) {
        setDark(dark);
        // A reload is needed on each pass, because a loaded dictionary is kept until reloaded.
        TBThemeFile::reload_currentThemeDict();
        ASSERT_TRUE(TBThemeFile::hasThemeDict());
        for (const char *name : kConstants)
            EXPECT_TRUE(TBThemeFile::colorNamed(QString::fromLatin1(name)).isValid())
                << name << (dark ? " (black)" : " (white)");
    }
    // The black window must be exactly black: the toolbar sliders are brightened only then.
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")), QColor(0, 0, 0));
    // The loop ends with the black theme loaded, so the white one has to be reloaded explicitly.
    setDark(false);
    TBThemeFile::reload_currentThemeDict();
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")),
              QColor(255, 255, 255));
}

TEST_F(ThemeTest, FirstLookupLoadsTheAppearancesThemeAndKeepsIt)
{
    setDark(true);
    EXPECT_FALSE(TBThemeFile::hasThemeDict());
    // The preference name follows the provider at once, even before anything is loaded.
    EXPECT_EQ(TBThemeFile::currentThemePrefK(), TBNEXTBlackTheme2);
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")), QColor(0, 0, 0));

    // The system going light alone changes nothing that is already loaded.
    setDark(false);
    EXPECT_EQ(TBThemeFile::currentThemePrefK(), TBMacToolboxWhiteTheme2);
    // The name has turned white, but the black dictionary loaded above stays until a reload.
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")), QColor(0, 0, 0));
}

TEST_F(ThemeTest, SetThemePrefStoresReloadsFromTheAppearanceAndNotifies)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    int posts = 0;
    QColor seenBackground;
    // The background is sampled inside the observer, so it proves the reload happened before the
    // post.
    const auto token = center.addObserver(
        QVThemeChanged_NotificationNameK, nullptr, [&](const platform::Notification &n) {
            ++posts;
            EXPECT_EQ(n.object, nullptr);
            // Observers re-read colours: the new theme must
            // already be loaded when they hear it.
            seenBackground = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
        });
    setDark(false);
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")),
              QColor(255, 255, 255));

    // Either item reloads from the appearance of the moment, whatever its name says.
    setDark(true);
    // The name says white but the provider says dark, so black is loaded. Only the stored string
    // keeps the given name.
    TBThemeFile::setThemePref(QStringLiteral("TBMacToolboxWhiteTheme"));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(seenBackground, QColor(0, 0, 0));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(TBThemePref_K),
              QStringLiteral("TBMacToolboxWhiteTheme"));

    setDark(false);
    TBThemeFile::setThemePref(QStringLiteral("TBNEXTBlackTheme"));
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(seenBackground, QColor(255, 255, 255));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(TBThemePref_K),
              QStringLiteral("TBNEXTBlackTheme"));
    // The observer captures locals by reference, and the default center outlives this test.
    center.removeObserver(token);
}

TEST_F(ThemeTest, MissingResourceOrNameAnswersNone)
{
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    // A directory with no theme files leaves the reload with no dictionary.
    TBThemeFile::setThemeDirectory(themes.path());
    TBThemeFile::reload_currentThemeDict();
    EXPECT_FALSE(TBThemeFile::hasThemeDict());
    EXPECT_FALSE(TBThemeFile::themeConstant_fromName(QStringLiteral("WINDOW_TEXTCOLOR")).isValid());
    EXPECT_FALSE(TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")).isValid());

    // A broken file is as good as none; a good one answers its values, none for other names,
    // and non-colour values as they are.
    QFile file(themes.filePath(TBMacToolboxWhiteTheme2 + QStringLiteral(".plist")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The unclosed plist fails to parse, and the reload leaves no dictionary at all.
    file.write("<plist><dict><key>A</key><real>0.5</real>");
    file.close();
    TBThemeFile::reload_currentThemeDict();
    EXPECT_FALSE(TBThemeFile::hasThemeDict());

    // Truncate makes the second content replace the broken bytes instead of extending them.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<plist><dict><key>A</key><real>0.5</real>"
               "<key>NAME</key><string>mid</string></dict></plist>");
    file.close();
    TBThemeFile::reload_currentThemeDict();
    EXPECT_TRUE(TBThemeFile::hasThemeDict());
    // The real 0.5 comes back as a 50% grey.
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("A")).rgba(),
              QColor::fromRgbF(0.5f, 0.5f, 0.5f).rgba());
    EXPECT_EQ(TBThemeFile::themeConstant_fromName(QStringLiteral("NAME")),
              QVariant(QStringLiteral("mid")));
    // A string value is returned as-is by themeConstant_fromName, but colorNamed gives an invalid
    // colour for it.
    EXPECT_FALSE(TBThemeFile::colorNamed(QStringLiteral("NAME")).isValid());
    EXPECT_FALSE(TBThemeFile::themeConstant_fromName(QStringLiteral("B")).isValid());
}

TEST(SystemAppearance, PaletteFallbackFollowsTheWindowColour)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    // A light grey window (236) reads as light, and a near-black one (30) reads as dark.
    EXPECT_FALSE(quiven::paletteLooksDark(light));
    EXPECT_TRUE(quiven::paletteLooksDark(dark));
}

TEST(SystemAppearance, NoSessionBusFallsBackToThePaletteQuietly)
{
    // As on a CI runner: the bus address leads nowhere. The session bus connection is made
    // once per process, and nothing in this test program touches D-Bus before this test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quiven-test-bus");
    EXPECT_FALSE(quiven::portalColorScheme().has_value());
    // With no portal answer, the appearance falls back to judging the application palette.
    EXPECT_EQ(quiven::systemAppearanceIsDark(),
              quiven::paletteLooksDark(QGuiApplication::palette()));
}
