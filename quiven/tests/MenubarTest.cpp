/*
 * Tests the custom menubar that the app delegate builds in the main window's title bar: its four
 * menu buttons and where they sit, how the window title is elided, each action's menu and
 * shortcut, which items are enabled with no library, the panels opened by keys or triggers, the
 * shortcuts list and the theme items. Every test makes its own TestDelegate inside ScopedSettings
 * at the size from defaultSize and calls awakeFromNib before touching menus. Enabled and checked
 * states are read only after validateMenuItems has run. The kItems table is shared by the layout
 * test and the shortcuts-list test, so a change to a menu's items or shortcuts must be made there
 * too.
 */
#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "preferences/LCPreferencesController.h"
#include "window/QVWindowButton.h"
#include "window/QVWindowTitlebarView.h"

#include <hollin/HVApplication.h>
#include <hollin/HVCustomMenubar.h>
#include <hollin/HVCustomMenubarMenuButton.h>
#include <hollin/HVMenuTableView.h>
#include <hollin/OSWindow.h>
#include <hollin/PFThemeFrameView.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every test here uses this one 849 by 582 window, so the title bar layout checks always run at
// the same width.
LCAppDelegate::Options defaultSize()
{
    LCAppDelegate::Options options;
    options.windowSize = QSize(849, 582);
    return options;
}

// Keeps only the views that are menu buttons, in the order menubarViews gives them; any other view
// in the bar is skipped, so the count of four and the left-to-right check see buttons alone.
QList<HVCustomMenubarMenuButton *> menuButtons(HVCustomMenubar *bar)
{
    QList<HVCustomMenubarMenuButton *> buttons;
    for (QWidget *view : bar->menubarViews())
        if (auto *button = qobject_cast<HVCustomMenubarMenuButton *>(view))
            buttons.append(button);
    return buttons;
}

// The window shown and active, the keyboard in it.
QWidget *showAndFocus(TestDelegate &app)
{
    LCMainWindow *window = app->mainWindow();
    window->show();
    window->activateWindow();
    // Returns null when the window does not become active in time; callers assert on it before
    // sending keys.
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    // Keys are sent to the focused widget so they take the same path real typing would; with no
    // focus widget the window itself receives them.
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : window;
}

// One expected menu item: the title of its menu, the text that menuItem looks it up by, and its
// shortcut, which is an empty QKeySequence for items that have none.
struct Item {
    const char *menu;
    const char *title;
    QKeySequence shortcut;
};

// Every item of the four menus, in order, with its shortcut.
const Item kItems[] = {
    { "Quiven", "About Quiven", {} },
    { "Quiven", "Preferences\u2026", QKeySequence(Qt::CTRL | Qt::Key_Comma) },
    { "Quiven", "Quit Quiven", QKeySequence(Qt::CTRL | Qt::Key_Q) },
    { "Controls", "Play/Pause", QKeySequence(Qt::Key_Space) },
    { "Controls", "Next Track", QKeySequence(Qt::CTRL | Qt::Key_Right) },
    { "Controls", "Previous Track", QKeySequence(Qt::CTRL | Qt::Key_Left) },
    { "Controls", "Next Album", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right) },
    { "Controls", "Shuffle Albums", {} },
    { "Controls", "Volume Up", QKeySequence(Qt::CTRL | Qt::Key_Up) },
    { "Controls", "Volume Down", QKeySequence(Qt::CTRL | Qt::Key_Down) },
    { "View", "Albums", QKeySequence(Qt::CTRL | Qt::Key_1) },
    { "View", "Artists", QKeySequence(Qt::CTRL | Qt::Key_2) },
    { "View", "Tracks", QKeySequence(Qt::CTRL | Qt::Key_3) },
    { "View", "Collections", QKeySequence(Qt::CTRL | Qt::Key_4) },
    { "View", "Shuffle", QKeySequence(Qt::CTRL | Qt::Key_R) },
    { "View", "White Theme", {} },
    { "View", "Black Theme", {} },
    { "View", "Full Screen", QKeySequence(Qt::Key_F11) },
    { "Help", "Keyboard Shortcuts", {} },
};

} // namespace

TEST(LCAppDelegateMenubar, FourMenusAtTheLeftOfTheTitleBarWithEveryCommand)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    app->mainWindow()->show();
    HVCustomMenubar *bar = app->menubar();
    ASSERT_TRUE(bar);
    // The bar reachable from anywhere must be the very one the delegate holds, not a second bar.
    EXPECT_EQ(HVCustomMenubar::existingCustomMenubar(), bar);
    const auto buttons = menuButtons(bar);
    ASSERT_EQ(buttons.size(), 4);
    QStringList titles;
    for (auto *button : buttons)
        titles << button->text();
    EXPECT_EQ(titles, (QStringList { "Quiven", "Controls", "View", "Help" }));

    // In the title bar, left to right, all before the title's space, which ends before the
    // window buttons.
    QVWindowTitlebarView *title = app->titlebarView();
    // The space kept for the window title; every button must end left of it, and it must end left
    // of window button 0.
    const QRect titleSpace = title->titleRect();
    // Starting at -1 lets the first button sit at x 0; each later button must start right of the
    // previous one's right edge, so the buttons neither overlap nor come out of order.
    int previousRight = -1;
    for (auto *button : buttons) {
        EXPECT_TRUE(title->isAncestorOf(button));
        // Maps the button's origin into title bar coordinates, since the button need not be a
        // direct child of the title bar view.
        const QRect inTitle(button->mapTo(title, QPoint(0, 0)), button->size());
        EXPECT_GT(inTitle.left(), previousRight);
        EXPECT_LT(inTitle.right(), titleSpace.left());
        EXPECT_GE(inTitle.top(), 0);
        // The whole button must lie within the title bar row, from 0 down to kTitlebarHeight.
        EXPECT_LE(inTitle.bottom(), LCMainWindow::kTitlebarHeight);
        previousRight = inTitle.right();
    }
    EXPECT_LT(titleSpace.right(), app->mainWindow()->windowButton(0)->x());

    // With nothing playing the window's title stands on one line: one too long for its space
    // is elided, never wrapped onto a second line that the row would cut off.
    app->mainWindow()->setWindowTitle(QStringLiteral("Quiven"));
    EXPECT_EQ(title->shownWindowTitle(), QStringLiteral("Quiven"));
    // "Quiven — " followed by 200 W characters, far wider than the title space, so elision must
    // happen.
    const QString longTitle = QStringLiteral("Quiven \u2014 ") + QString(u'W').repeated(200);
    app->mainWindow()->setWindowTitle(longTitle);
    const QString shown = title->shownWindowTitle();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << qPrintable(shown);
    // chopped(1) drops the ellipsis; what is left must be a prefix of the full title, so the text
    // is cut only at its end.
    EXPECT_TRUE(longTitle.startsWith(shown.chopped(1))) << qPrintable(shown);

    // Each item in its menu, in order, with its shortcut shown.
    QMap<QString, QStringList> order;
    // For each kItems row the action is found by its title, its shortcut must equal the row's, and
    // its parent must be a QMenu named "menu" plus the menu title, such as "menuView" for Albums;
    // the texts are gathered per menu in table order.
    for (const Item &item : kItems) {
        SCOPED_TRACE(item.title);
        QAction *action = app->menuItem(QString::fromUtf8(item.title));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->shortcut(), item.shortcut);
        QMenu *menu = qobject_cast<QMenu *>(action->parent());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->objectName(), QStringLiteral("menu") + QString::fromUtf8(item.menu));
        order[QString::fromUtf8(item.menu)] << action->text();
    }
    // Each button's menu, separators dropped, must list exactly the gathered texts in the same
    // order, so an item added to a menu without a kItems row fails here.
    for (auto *button : buttons) {
        QStringList inMenu;
        for (QAction *action : button->menu()->actions())
            if (!action->isSeparator())
                inMenu << action->text();
        EXPECT_EQ(inMenu, order.value(button->text())) << qPrintable(button->text());
    }
}

TEST(LCAppDelegateMenubar, ItemsAreDisabledWhereTheyDoNothing)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    // The delegate was never launched on a library, so this validation sees no library, player or
    // playing track.
    app->validateMenuItems();
    // No library, no player, nothing playing.
    for (const char *title :
         { "Play/Pause", "Next Track", "Previous Track", "Next Album", "Volume Up", "Volume Down",
           "Albums", "Artists", "Tracks", "Collections", "Shuffle" })
        EXPECT_FALSE(app->menuItem(QString::fromUtf8(title))->isEnabled()) << title;
    // These items need neither library nor player, so they stay enabled.
    for (const char *title : { "About Quiven", "Preferences\u2026", "Quit Quiven", "Shuffle Albums",
                               "White Theme", "Black Theme", "Full Screen", "Keyboard Shortcuts" })
        EXPECT_TRUE(app->menuItem(QString::fromUtf8(title))->isEnabled()) << title;

    // A Ctrl key of a disabled item is not the menubar's: it goes on to the focused view.
    QKeyEvent ctrlRight(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    // False means the bar did not take the key: Ctrl+Right belongs to Next Track, which is
    // disabled here.
    EXPECT_FALSE(app->menubar()->performKeyEquivalent(&ctrlRight));
}

TEST(LCAppDelegateMenubar, CtrlKeysOpenPanelsAndQuit)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    QWidget *focus = showAndFocus(app);
    ASSERT_TRUE(focus);

    // Ctrl+, : the preferences, as a floating panel wearing the themed strip.
    QTest::keyClick(focus, Qt::Key_Comma, Qt::ControlModifier);
    // The controller exists only once the shortcut has run, so it is checked after the key.
    ASSERT_TRUE(app->preferencesController());
    QWidget *prefs = app->preferencesController()->window();
    EXPECT_TRUE(prefs->isVisible());
    auto *panel = qobject_cast<HVOSPanel *>(prefs);
    ASSERT_TRUE(panel);
    // The panel cannot become the key window, which is why focus, taken before the panel opened,
    // still receives the Escape below.
    EXPECT_FALSE(panel->canBecomeKeyWindow());
    auto *strip = prefs->findChild<PFThemeFrameView *>();
    ASSERT_TRUE(strip);
    // The themed strip spans the panel's full width at its top, 22 pixels high.
    EXPECT_EQ(strip->geometry(), QRect(0, 0, prefs->width(), 22));
    EXPECT_TRUE(strip->closeButton());
    // Escape closes it, and the keyboard never left the main window.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(prefs->isVisible());

    // About and the shortcuts list are panels of the same kind.
    app->menuItem(QStringLiteral("About Quiven"))->trigger();
    // The panel is made by the trigger, so it is looked up only afterwards.
    ASSERT_TRUE(app->aboutPanel());
    EXPECT_TRUE(app->aboutPanel()->isVisible());
    EXPECT_TRUE(app->aboutPanel()->findChild<PFThemeFrameView *>());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(app->aboutPanel()->isVisible());

    // Ctrl+Q ends the program once.
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    // Exactly one: the single key click must end the program once, not once per handler that sees
    // it.
    EXPECT_EQ(app.terminations, 1);
}

TEST(LCAppDelegateMenubar, TheShortcutsListNamesEveryShortcut)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    app->menuItem(QStringLiteral("Keyboard Shortcuts"))->trigger();
    HVOSPanel *panel = app->keyboardShortcutsPanel();
    ASSERT_TRUE(panel);
    auto *table = panel->findChild<HVMenuTableView *>();
    ASSERT_TRUE(table);
    QStringList listed;
    // Each row is read as column 0 and column 1 joined by '=', such as "Quit Quiven=Ctrl+Q" where
    // the native text writes the shortcut that way.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        listed << table->model()->index(row, 0).data().toString() + u'='
                + table->model()->index(row, 1).data().toString();
    QStringList expected;
    // Expected rows are kItems filtered to items with a shortcut, in table order; About Quiven has
    // none, so Preferences… becomes row 0, which the tap check below relies on.
    for (const Item &item : kItems)
        if (!item.shortcut.isEmpty())
            expected << QString::fromUtf8(item.title) + u'='
                    + item.shortcut.toString(QKeySequence::NativeText);
    EXPECT_EQ(listed, expected);

    // A tap on a row runs its command: the first row is the preferences.
    ASSERT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Preferences\u2026"));
    // Selecting row 0 and then tapping runs that row's command, as a tap on it would.
    table->selectRow(0);
    table->tapAction();
    ASSERT_TRUE(app->preferencesController());
    EXPECT_TRUE(app->preferencesController()->window()->isVisible());
}

TEST(LCAppDelegateMenubar, TheThemeItemsRestyleTheMenus)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    const auto buttons = menuButtons(app->menubar());
    ASSERT_FALSE(buttons.isEmpty());
    // The test starts from the light theme, so no button is in dark mode yet.
    EXPECT_FALSE(buttons.first()->darkMode());

    app->menuItem(QStringLiteral("Black Theme"))->trigger();
    // Black Theme must load this named theme, and the buttons restyle from it.
    EXPECT_EQ(TBThemeFile::loadedThemeName(), TBNEXTBlackTheme2);
    for (auto *button : buttons)
        EXPECT_TRUE(button->darkMode()) << qPrintable(button->text());
    // Checked marks are only refreshed by validateMenuItems, so it must run before they are read.
    app->validateMenuItems();
    EXPECT_TRUE(app->menuItem(QStringLiteral("Black Theme"))->isChecked());
    EXPECT_FALSE(app->menuItem(QStringLiteral("White Theme"))->isChecked());

    // White Theme must take dark mode off every button, not only the first.
    app->menuItem(QStringLiteral("White Theme"))->trigger();
    for (auto *button : buttons)
        EXPECT_FALSE(button->darkMode()) << qPrintable(button->text());
}
