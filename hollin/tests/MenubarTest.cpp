/*
 * Checks the custom menubar in three layers: pure geometry helpers, live HVCustomMenubar widgets,
 * and key routing. The geometry helpers place the bar, its views window, the left and right view
 * stacks and each button's parts. The live bars sit inside a plain parent widget and must be
 * load()ed before their child widgets exist. Views added later are reparented into the views
 * window and laid out again by setFrame. The key tests check that performKeyEquivalent runs the
 * first enabled matching action across the buttons in the order they were added. They also check
 * that HVApplication offers Ctrl keys to the menubar before window shortcuts or the focused
 * widget, and sends Escape to the frontmost panel.
 */
#include "hollin/HVApplication.h"
#include "hollin/HVCustomMenubar.h"
#include "hollin/HVCustomMenubarMenuButton.h"
#include "hollin/OSWindow.h"
#include "hollin/PFBackgroundColorView.h"
#include "hollin/PFLabel.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace hollin::menubar;

// Polls every 10 ms through QTest::qWait, which also runs the event loop so timers can fire. It
// checks once more after the loop, so a condition that turns true right at the timeout still
// counts as met.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return condition();
}

// A screen for a menubar: the row it lives in.
struct Row {
    // The bar takes its geometry from this parent widget. The default height of 22 equals an
    // unshadowed bar, so such a bar fills the row exactly.
    explicit Row(int width = 1000, int height = 22) { screen.resize(width, height); }
    QWidget screen;
};

// The menu is parented to the button, so it lives and dies with it. The button comes back without
// a parent until addMenubarView reparents it into the views window. menuOut lets a test add
// actions to the menu.
HVCustomMenubarMenuButton *menuButton(const QString &title, QMenu **menuOut = nullptr)
{
    auto *button = new HVCustomMenubarMenuButton;
    button->setText(title);
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    if (menuOut)
        *menuOut = menu;
    return button;
}

// Records every key that reaches it.
class KeyRecorder final : public QWidget {
public:
    // Kept in arrival order; the comparison in the Ctrl test depends on that order.
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifier keys' own presses are not what the tests follow.
        if (event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_ScrollLock)
            return;
        keys.append(event->keyCombination());
        // Accepting stops the key from propagating further up to the window.
        event->accept();
    }
};

} // namespace

// Frames are in y-up coordinates, so the bar's y is the screen height minus its own height.
// Without a shadow that is 800 - 22 = 778. A 6-point shadow gives 22 + 6 = 28 and y 772. With the
// shadow flag on but a height of 0 the bar stays 22. A non-empty custom rect supplies the width
// (640), while y still comes from the 800-high screen.
TEST(MenubarGeometry, BarFrameOnTheScreen)
{
    struct Case {
        const char *what;
        QRectF custom;
        bool shadow;
        double shadowHeight;
        QRectF expected;
    };
    const QRectF screen(0, 0, 1000, 800);
    const Case cases[] = {
        { "no shadow: 22 high at the top", {}, false, 6, { 0, 778, 1000, 22 } },
        { "a 6-point shadow: 28 high", {}, true, 6, { 0, 772, 1000, 28 } },
        { "shadow on without an image", {}, true, 0, { 0, 778, 1000, 22 } },
        { "a custom screen's width", { 0, 0, 640, 22 }, false, 0, { 0, 778, 640, 22 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(barFrame(screen, c.custom, c.shadow, c.shadowHeight), c.expected) << c.what;
}

// The label ends at x 117. Spacing 0 adds a 17-point gap, so x is 134; spacing 1 drops the gap,
// giving x 117. Theme 0 stops at half the bar: 500 - 134 = 366. Themes 1 and 2 run to the right
// edge: 1000 - 134 = 866. The shadow raises y by its height: 778 + 6 = 784.
TEST(MenubarGeometry, ViewsWindowFrame)
{
    struct Case {
        const char *what;
        int theme;
        int spacing;
        bool shadow;
        QRectF expected;
    };
    // A 1000-point bar, the name label ending at x 117.
    const QRectF bar(0, 778, 1000, 22);
    const Case cases[] = {
        { "theme 0: half the width after the label and a gap", 0, 0, false, { 134, 778, 366, 22 } },
        { "theme 1: the full width", 1, 0, false, { 134, 778, 866, 22 } },
        { "theme 2, no gaps", 2, 1, false, { 117, 778, 883, 22 } },
        { "above the shadow", 2, 0, true, { 134, 784, 866, 22 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewsFrame(bar, 117, c.spacing, c.theme, c.shadow, 6), c.expected) << c.what;
    // An odd width is halved and rounded (halves away from zero).
    EXPECT_EQ(viewsFrame({ 0, 0, 1001, 22 }, 117, 0, 0, false, 0).width(), 501 - 134);
}

TEST(MenubarGeometry, LeftAndRightStacksAndTheButtonsWidths)
{
    // With no previous view the first starts at 0. After a view ending at 84, spacing 0 adds the
    // 17-point gap (101) and spacing 1 does not (84).
    EXPECT_EQ(nextLeftX(std::nullopt, 0), 0);
    EXPECT_EQ(nextLeftX(84.0, 0), 101);
    EXPECT_EQ(nextLeftX(84.0, 1), 84);

    // offset carries the right stack across calls, and each call grows it by the view's width plus
    // 12. First call: 1000 - 20 margin - 40 = 940. Second call: 1000 - 20 - 52 - 60 = 868.
    double offset = 0;
    EXPECT_EQ(rightAlignedX(1000, 40, offset), 940);
    EXPECT_EQ(rightAlignedX(1000, 60, offset), 868);
    EXPECT_EQ(offset, 40 + 12 + 60 + 12);

    // A 30-point title gives 30 + 54 = 84, but an empty title gives 37 rather than 54.
    EXPECT_EQ(HVCustomMenubarMenuButtonCell::buttonWidth(30), 84);
    EXPECT_EQ(HVCustomMenubarMenuButtonCell::buttonWidth(0), 37);
    // The label y is the bar height minus 21 (22 gives 1, 28 gives 7). The image y centres an
    // 18-point image in 22: (22 - 18) / 2 = 2.
    EXPECT_EQ(appMenuLabelY(22), 1);
    EXPECT_EQ(appMenuLabelY(28), 7);
    EXPECT_EQ(appleImageY(22, 18), 2);

    // The image centred in the 35-point area, the title after the line, the menu below.
    EXPECT_EQ(HVCustomMenubarMenuButtonCell::imageRect({ 0, 0, 84, 22 }, { 16, 16 }),
              QRectF(10, 3, 16, 16));
    // The title starts at x 35, the right end of the image area, whatever the title's width.
    EXPECT_EQ(HVCustomMenubarMenuButtonCell::titleRect({ 0, 0, 84, 22 }, 18),
              QRectF(35, 4, 84, 18));
    // For a 22-high cell the menu opens at y 27, five points past the cell's height.
    EXPECT_EQ(HVCustomMenubarMenuButtonCell::menuPoint({ 0, 0, 84, 22 }), QPointF(0, 27));
}

// Theme 1 and a 6-row shadow image give a 28-high bar: 22 plus the shadow. The label sits at x 55,
// and its y-up offset of 7 becomes a y-down widget coordinate.
TEST(HVCustomMenubar, ShadowStripAndLabelInARow)
{
    QImage shadow(8, 6, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::black);
    // The shadow image is set on the class, not on one bar, so it is reset at the end of this test
    // to keep it out of later tests.
    HVCustomMenubar::setShadowImage(shadow);
    Row row(1000, 40);
    HVCustomMenubar bar(1, 0, &row.screen);
    bar.setMenubarShadow(true);
    // load() builds the shadow strip, label and views window. The ASSERT_TRUEs that follow guard
    // against them still being null.
    bar.load();
    // 28 high at the top of the row; the black strip starts 6 points above its bottom.
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 1000, 28));
    ASSERT_TRUE(bar.shadowStrip());
    EXPECT_EQ(bar.shadowStrip()->geometry(), QRect(0, 0, 1000, 22));
    ASSERT_TRUE(bar.appMenuLabel());
    EXPECT_FALSE(bar.appMenuLabel()->isHidden());
    EXPECT_EQ(bar.appMenuLabel()->x(), 55);
    // Label y 7 (y-up) in a 28-point bar.
    EXPECT_EQ(bar.appMenuLabel()->y(), 28 - 7 - bar.appMenuLabel()->height());
    // The views window starts after the label and a gap, above the shadow.
    ASSERT_TRUE(bar.menubarViewsWindow());
    // The views window starts one past the label's right edge plus the 17-point gap, as viewsFrame
    // computes it.
    EXPECT_EQ(bar.menubarViewsWindow()->x(), bar.appMenuLabel()->geometry().right() + 1 + 17);
    HVCustomMenubar::setShadowImage({});

    // Without the shadow: 22 high, and for theme 2 the label is laid out but not shown.
    Row plain;
    HVCustomMenubar other(2, 0, &plain.screen);
    other.load();
    EXPECT_EQ(other.geometry(), QRect(0, 0, 1000, 22));
    // For theme 2 the label still has a geometry, and the views window's x is measured from it,
    // but the label stays hidden.
    EXPECT_TRUE(other.appMenuLabel()->isHidden());
    EXPECT_EQ(other.menubarViewsWindow()->width(),
              1000 - (other.appMenuLabel()->geometry().right() + 1 + 17));
}

// The left stack runs first at 0, then second at 84 + 17 = 101. The right view sits 20 points in
// from the right edge. menubarViews keeps insertion order whichever side a view is placed on.
TEST(HVCustomMenubar, ViewsStackLeftAndRightAndMoveOverWhenTooWide)
{
    Row row;
    HVCustomMenubar bar(2, 0, &row.screen);
    bar.setCustomScreenSize({ 0, 0, 1000, 22 });
    bar.load();
    QWidget *views = bar.menubarViewsWindow();
    ASSERT_TRUE(views);

    auto *first = new QWidget;
    first->resize(84, 22);
    auto *second = new QWidget;
    second->resize(37, 22);
    auto *right = new QWidget;
    right->resize(40, 22);
    bar.addMenubarView(first);
    bar.addMenubarView(second);
    bar.addMenubarView(right, 1);
    EXPECT_EQ(first->parentWidget(), views);
    EXPECT_EQ(first->x(), 0);
    EXPECT_EQ(second->x(), 84 + 17);
    EXPECT_EQ(right->x(), views->width() - 20 - 40);
    EXPECT_EQ(bar.menubarViews(), (QList<QWidget *> { first, second, right }));

    // A narrower screen: the second view no longer fits and joins the right stack.
    bar.setCustomScreenSize({ 0, 0, double(views->x() + 120), 22 });
    bar.setFrame();
    ASSERT_EQ(views->width(), 120);
    EXPECT_EQ(first->x(), 0);
    EXPECT_EQ(second->x(), 120 - 20 - (40 + 12 + 37));
}

// The view is listed at once but stays without a parent until load() creates the views window and
// reparents it. unique_ptr frees it if an assertion stops the test before then.
TEST(HVCustomMenubar, AViewAddedBeforeLoadWaitsForTheViewsWindow)
{
    Row row;
    HVCustomMenubar bar(2, 1, &row.screen);
    auto view = std::make_unique<QWidget>();
    view->resize(50, 22);
    bar.addMenubarView(view.get());
    EXPECT_EQ(bar.menubarViews().size(), 1);
    EXPECT_EQ(view->parentWidget(), nullptr);
    bar.load();
    EXPECT_EQ(view->parentWidget(), bar.menubarViewsWindow());
    // After reparenting, the views window deletes the view, so keeping the unique_ptr would delete
    // it twice.
    view.release(); // the views window owns it now
}

// The width is the ceiling of the title's advance plus 54 and the height is 22. An empty title
// gives 37 x 22, and sizeToFit keeps the existing origin (5, 7).
TEST(HVCustomMenubarMenuButton, SizesToItsTitle)
{
    HVCustomMenubarMenuButton titled;
    titled.setText(QStringLiteral("Controls"));
    titled.sizeToFit();
    const double title = QFontMetricsF(titled.font()).horizontalAdvance(titled.text());
    EXPECT_EQ(titled.width(), int(std::ceil(title + 54)));
    EXPECT_EQ(titled.height(), 22);

    HVCustomMenubarMenuButton empty;
    empty.move(5, 7);
    empty.sizeToFit();
    EXPECT_EQ(empty.geometry(), QRect(5, 7, 37, 22));
}

// Buttons are searched in the order added: the menuless plain button is passed over, and first
// answers Ctrl+K before second can. A taken key runs the validation callback once, triggers the
// action, and lights the owning button until a timer clears it; waitUntil runs the event loop so
// that timer can fire. Disabled actions and unknown keys return false, and actions inside submenus
// are searched too.
TEST(HVCustomMenubar, TheFirstMenuThatTakesAShortcutPerformsIt)
{
    Row row;
    HVCustomMenubar bar(2, 0, &row.screen);
    bar.load();
    QMenu *firstMenu = nullptr;
    QMenu *secondMenu = nullptr;
    auto *plain = new HVCustomMenubarMenuButton; // no menu: answers no keys
    auto *first = menuButton(QStringLiteral("First"), &firstMenu);
    auto *second = menuButton(QStringLiteral("Second"), &secondMenu);
    bar.addMenubarView(plain);
    bar.addMenubarView(first);
    bar.addMenubarView(second);
    int firstRuns = 0;
    int secondRuns = 0;
    int onlySecondRuns = 0;
    QObject::connect(firstMenu->addAction(QStringLiteral("Both")), &QAction::triggered,
                     [&] { ++firstRuns; });
    QAction *both = secondMenu->addAction(QStringLiteral("Both"));
    QObject::connect(both, &QAction::triggered, [&] { ++secondRuns; });
    QAction *onlySecond = secondMenu->addAction(QStringLiteral("Only"));
    QObject::connect(onlySecond, &QAction::triggered, [&] { ++onlySecondRuns; });
    firstMenu->actions().first()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    both->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    onlySecond->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    int validations = 0;
    bar.setMenuValidation([&] { ++validations; });

    QKeyEvent ctrlK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(bar.performKeyEquivalent(&ctrlK));
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(validations, 1);
    // Lit at once, dark again a moment (0.24 s) later.
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_FALSE(second->isHighlighted());
    EXPECT_TRUE(waitUntil([&] { return !first->isHighlighted(); }));

    QKeyEvent ctrlJ(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(bar.performKeyEquivalent(&ctrlJ));
    EXPECT_EQ(onlySecondRuns, 1);

    // A disabled item, or a key no menu has, is not taken.
    onlySecond->setEnabled(false);
    EXPECT_FALSE(bar.performKeyEquivalent(&ctrlJ));
    EXPECT_EQ(onlySecondRuns, 1);
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(bar.performKeyEquivalent(&ctrlL));
    // An item in a submenu is found too.
    QMenu *sub = secondMenu->addMenu(QStringLiteral("More"));
    int subRuns = 0;
    QAction *deep = sub->addAction(QStringLiteral("Deep"));
    deep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QObject::connect(deep, &QAction::triggered, [&] { ++subRuns; });
    EXPECT_TRUE(bar.performKeyEquivalent(&ctrlL));
    EXPECT_EQ(subRuns, 1);
}

TEST(HVApplication, ACtrlKeyTheMenubarTakesNeverReachesTheFocusedView)
{
    // Ctrl routing lives in HVApplication, so the test binary's main must create one. Under any
    // other QApplication this check fails before the rest runs.
    ASSERT_TRUE(qobject_cast<HVApplication *>(qApp)) << "this test needs the HVApplication main";
    Row row;
    HVCustomMenubar bar(2, 0, &row.screen);
    bar.load();
    QMenu *menu = nullptr;
    bar.addMenubarView(menuButton(QStringLiteral("Menu"), &menu));
    int runs = 0;
    QAction *item = menu->addAction(QStringLiteral("Item"));
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QObject::connect(item, &QAction::triggered, [&] { ++runs; });

    QWidget window;
    auto *focused = new KeyRecorder;
    focused->setParent(&window);
    focused->setFocusPolicy(Qt::StrongFocus);
    // A window shortcut for the same key: the menubar comes first all the same.
    int windowShortcutRuns = 0;
    auto *windowAction = new QAction(&window);
    windowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QObject::connect(windowAction, &QAction::triggered, [&] { ++windowShortcutRuns; });
    window.addAction(windowAction);
    window.resize(200, 100);
    focused->resize(200, 100);
    window.show();
    window.activateWindow();
    // Key clicks and window shortcuts need an active window. The ASSERT stops the test if the
    // window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focused->setFocus();

    // The menubar action runs, the window's QAction for the same key does not, and the focused
    // recorder sees nothing.
    QTest::keyClick(focused, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(windowShortcutRuns, 0);
    EXPECT_TRUE(focused->keys.isEmpty());

    // Keys without Ctrl, and Ctrl keys no menu has, go their normal way.
    QTest::keyClick(focused, Qt::Key_K);
    QTest::keyClick(focused, Qt::Key_Right);
    QTest::keyClick(focused, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(
        focused->keys,
        (QList<QKeyCombination> { Qt::Key_K, Qt::Key_Right, Qt::ControlModifier | Qt::Key_M }));
    // With the item disabled, the key is the window shortcut's again.
    item->setEnabled(false);
    QTest::keyClick(focused, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(windowShortcutRuns, 1);
}

// front is shown after back, and each Escape hides one panel, front first. The panels consume
// Escape, so the recorder stays empty until no panel is visible. Only then does Escape reach the
// focused widget.
TEST(HVApplication, EscapeClosesTheFrontPanelAndOnlyThen)
{
    QWidget window;
    auto *focused = new KeyRecorder;
    focused->setParent(&window);
    focused->setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focused->setFocus();

    HVOSPanel back;
    HVOSPanel front;
    back.resize(100, 60);
    front.resize(100, 60);
    back.show();
    front.show();
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(front.isVisible());
    EXPECT_TRUE(back.isVisible());
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(back.isVisible());
    EXPECT_TRUE(focused->keys.isEmpty());
    // No panel left: Escape is the focused view's.
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(focused->keys, (QList<QKeyCombination> { Qt::Key_Escape }));
}
