/*
 * Tests the theme frame strip with its hover overlay and close button, the borderless window and
 * panel classes, and a menu-style table. The free geometry functions are checked with numbers
 * first. StripWindow then builds a 400×300 window whose strip is configured through setters, and
 * the tests check its layout, hover fading, drawing, dragging and close button. OSWindow and
 * HVOSPanel subclasses count calls to the _setup hook. HVMenuTableView is driven by mouse moves
 * and clicks to check hover selection, tap dispatch and the selection colour for each mode.
 */
#include "hollin/HVColorExtensions.h"
#include "hollin/HVMenuTableView.h"
#include "hollin/LCImageView.h"
#include "hollin/OSWindow.h"
#include "hollin/PFThemeFrameView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace hollin::themeframe;

// Polls every 10 ms, with events processed during the wait, until the condition holds or timeoutMs
// passes. The result is the condition's final value.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return condition();
}

// The defaults describe a frameless window with custom widgets and the gradient overlay. A track
// height of 0 lets the strip choose its own, as the 151 read back later shows.
struct StripOptions {
    double additionalTitleBarHeight = 0;
    double additionalTrackY = 0;
    bool customWindowWidgets = true;
    bool titlebarOverlay = true;
    bool frameless = true;
};

// A 400 × 300 window wearing a strip set up with the options.
struct StripWindow {
    explicit StripWindow(const StripOptions &options)
        : window(nullptr, options.frameless ? Qt::Window | Qt::FramelessWindowHint : Qt::Window)
    {
        window.resize(400, 300);
        strip = new PFThemeFrameView;
        strip->setAdditionalTitleBarHeight(options.additionalTitleBarHeight);
        strip->setAdditionalTrackY(options.additionalTrackY);
        strip->setCustomWindowWidgets(options.customWindowWidgets);
        strip->setTitlebarOverlay(options.titlebarOverlay);
        strip->setTitlebarOverlayHeight(22);
        strip->setBackgroundColor(QColor(200, 200, 200));
        // Parenting comes after every setting. The tests read the strip's geometry right after
        // construction, so the layout must be in place once the strip joins the window.
        strip->setParent(&window);
    }
    QWidget window;
    PFThemeFrameView *strip = nullptr;
};

// Whether every pixel of the widget's own drawing is fully transparent.
bool drawsNothing(QWidget *widget)
{
    // Rendering with no flags draws neither the parent's background nor children, so any non-zero
    // alpha comes from the widget itself.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::RenderFlags());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

TEST(ThemeFrameGeometry, StripAndHoverArea)
{
    struct Case {
        double additional;
        double stripHeight;
        double trackY;
    };
    // 22 × φ⁴ = 150.79 and 32 × φ⁴ = 219.33.
    const Case cases[] = { { 0, 22, 151 }, { 10, 32, 219 } };
    for (const Case &c : cases) {
        // The strip is 22 points plus the additional height, and the default track height is that
        // times φ⁴, rounded.
        EXPECT_EQ(stripHeight(c.additional), c.stripHeight);
        EXPECT_EQ(defaultAdditionalTrackY(c.stripHeight), c.trackY) << c.stripHeight;
        EXPECT_EQ(stripFrame({ 400, 300 }, c.additional),
                  QRectF(0, 300 - c.stripHeight, 400, c.stripHeight));
    }
    // The overlay reaches from the track height above the strip down to the window's bottom: 278 −
    // 151 = 127, and 22 + 151 = 173 high.
    EXPECT_EQ(overlayFrame({ 0, 278, 400, 22 }, 151), QRectF(0, 127, 400, 173));
    EXPECT_EQ(widgetsPictureOrigin(300, 12), QPointF(8, 283));
    EXPECT_DOUBLE_EQ(opaqueHeight(22), 22 * 0.62);
    // Centred in the opaque 13.64 points at the top of a 173-point overlay.
    EXPECT_EQ(closeButtonY(173, 13.64, 14), 159);
}

TEST(PFThemeFrameView, SetsItselfUpInAFramelessWindow)
{
    StripWindow w({});
    PFThemeFrameView *strip = w.strip;
    // The widget sits at y 0, while stripFrame gives y 278 for the same window. The free functions
    // count y from the bottom; widget geometry counts from the top.
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 400, 22));
    EXPECT_EQ(strip->additionalTrackY(), 151);
    PFOverlayHoverView *overlay = strip->overlayHoverView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 173));
    EXPECT_TRUE(overlay->titlebarOverlay());
    // At rest the picture shows dimmed and the overlay is hidden.
    EXPECT_EQ(hollin::alphaValue(overlay), 0);
    LCImageView *picture = strip->minimalWidgetsView();
    // The picture is placed in the window, not in the strip.
    EXPECT_EQ(picture->parentWidget(), &w.window);
    EXPECT_EQ(picture->pos(), QPoint(8, 5));
    EXPECT_DOUBLE_EQ(picture->imageAlpha(), 0.62);
    // Without a title bar of its own the window gets a working close button.
    QAbstractButton *close = strip->closeButton();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->x(), 8);
    w.window.show();
    ASSERT_TRUE(w.window.isVisible());

    // The strip follows the window's width.
    w.window.resize(500, 300);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 500, 22));
    EXPECT_EQ(overlay->width(), 500);

    close->click();
    EXPECT_FALSE(w.window.isVisible());
}

TEST(PFThemeFrameView, TheSettingsItIsGiven)
{
    {
        // Ten extra points give a 32-point strip, a track height of 219 by the φ⁴ rule, and an
        // overlay of 32 + 219.
        StripWindow w({ .additionalTitleBarHeight = 10 });
        EXPECT_EQ(w.strip->height(), 32);
        EXPECT_EQ(w.strip->additionalTrackY(), 219);
        EXPECT_EQ(w.strip->overlayHoverView()->height(), 32 + 219);
    }
    {
        // A track height that is given is kept rather than replaced by the default.
        StripWindow w({ .additionalTrackY = 40 });
        EXPECT_EQ(w.strip->additionalTrackY(), 40);
        EXPECT_EQ(w.strip->overlayHoverView()->height(), 22 + 40);
    }
    {
        // Without custom widgets or the overlay there is no hover view or close button, the track
        // height is 0, and the picture is not put in the window.
        StripWindow w({ .customWindowWidgets = false, .titlebarOverlay = false });
        EXPECT_FALSE(w.strip->overlayHoverView());
        EXPECT_FALSE(w.strip->closeButton());
        EXPECT_EQ(w.strip->additionalTrackY(), 0);
        EXPECT_NE(w.strip->minimalWidgetsView()->parentWidget(), &w.window);
    }
    {
        // A framed window still has an overlay but gets no close button.
        StripWindow w({ .frameless = false });
        ASSERT_TRUE(w.strip->overlayHoverView());
        EXPECT_FALSE(w.strip->closeButton());
    }
}

TEST(PFThemeFrameView, HoveringSwapsThePictureForTheOverlay)
{
    StripWindow w({});
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    PFOverlayHoverView *overlay = w.strip->overlayHoverView();
    LCImageView *picture = w.strip->minimalWidgetsView();
    QAbstractButton *close = w.strip->closeButton();

    // Into the hover area (below the strip, within the 151 points), then out of it.
    QTest::mouseMove(w.window.windowHandle(), QPoint(200, 100));
    // The changes are asynchronous, hence the polling. On hover the overlay and close button show
    // fully and the picture hides.
    EXPECT_TRUE(waitUntil([&] {
        return hollin::alphaValue(overlay) == 1 && hollin::alphaValue(picture) == 0
            && hollin::alphaValue(close) == 1;
    }));
    QTest::mouseMove(w.window.windowHandle(), QPoint(200, 250));
    EXPECT_TRUE(waitUntil(
        [&] { return hollin::alphaValue(overlay) == 0 && hollin::alphaValue(picture) == 1; }));
}

TEST(PFThemeFrameView, ATransparentOverlayStillFadesThePicture)
{
    // With titlebarOverlay off, the hover view still exists and still fades in, but it draws
    // nothing.
    StripWindow w({ .titlebarOverlay = false });
    PFOverlayHoverView *overlay = w.strip->overlayHoverView();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->titlebarOverlay());
    EXPECT_TRUE(drawsNothing(overlay));
    w.strip->fadeIn(true);
    EXPECT_TRUE(waitUntil([&] { return hollin::alphaValue(w.strip->minimalWidgetsView()) == 0; }));
    EXPECT_EQ(hollin::alphaValue(overlay), 1);
    EXPECT_TRUE(drawsNothing(overlay));

    // With the gradient, the overlay's top is opaque grey going to black.
    StripWindow dark({});
    dark.strip->fadeIn(true);
    ASSERT_TRUE(waitUntil([&] { return hollin::alphaValue(dark.strip->overlayHoverView()) == 1; }));
    QImage image(dark.strip->overlayHoverView()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dark.strip->overlayHoverView()->render(&image, {}, {}, QWidget::RenderFlags());
    // The pixel sampled is one point below the top, inside the strip.
    EXPECT_EQ(qAlpha(image.pixel(10, 1)), 255);
    EXPECT_NEAR(qGray(image.pixel(10, 1)), 97, 2); // white level 0.38
    EXPECT_EQ(qAlpha(image.pixel(10, 40)), 0); // below the 22-point strip
}

TEST(PFThemeFrameView, DraggingTheStripMovesTheWindow)
{
    StripWindow w({});
    w.window.move(100, 100);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    const QPoint start = w.window.pos();
    // Coordinates are within the strip, and a drag of 30 × 20 must move the window by exactly that
    // much.
    QTest::mousePress(w.strip, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseMove(w.strip, QPoint(230, 30));
    QTest::mouseRelease(w.strip, Qt::LeftButton, {}, QPoint(230, 30));
    EXPECT_EQ(w.window.pos(), start + QPoint(30, 20));
}

namespace {

// Counts _setup calls to show when the factory and awakeFromNib run the hook.
struct CountingPanel final : HVOSPanel {
    int setups = 0;

protected:
    void _setup() override { ++setups; }
};

struct CountingWindow final : OSWindow {
    int setups = 0;

protected:
    void _setup() override { ++setups; }
};

} // namespace

TEST(OSWindow, KeyRulesAndTheSetUpHook)
{
    std::unique_ptr<CountingPanel> panel(HVOSPanel::create<CountingPanel>());
    std::unique_ptr<CountingWindow> window(OSWindow::create<CountingWindow>());
    // create runs _setup once and awakeFromNib runs it again.
    EXPECT_EQ(panel->setups, 1);
    EXPECT_EQ(window->setups, 1);
    window->awakeFromNib();
    EXPECT_EQ(window->setups, 2);
    // The panel can be main but not key; the plain window can be key.
    EXPECT_FALSE(panel->canBecomeKeyWindow());
    EXPECT_TRUE(panel->canBecomeMainWindow());
    EXPECT_TRUE(window->canBecomeKeyWindow());

    // A borderless window becomes active; the panel refuses to. (The offscreen platform of
    // the tests activates every window it shows, so the refusal is seen on a request.)
    panel->resize(100, 100);
    panel->show();
    ASSERT_TRUE(panel->windowHandle());
    // Showing the panel sets WindowDoesNotAcceptFocus on its native window and makes it the front
    // panel.
    EXPECT_TRUE(panel->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(HVOSPanel::frontPanel(), panel.get());
    window->resize(100, 100);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    panel->activateWindow();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), window.get());
}

TEST(HVMenuTableView, HoverSelectsAndATapTurnsTheSelectionGrey)
{
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, new QStandardItem(QStringLiteral("Row %1").arg(row)));
    HVMenuTableView table;
    table.setModel(&model);
    QAbstractItemDelegate *before = table.itemDelegate();
    table.reloadData();
    // reloadData installs its own item delegate and keeps the earlier one as tableDelegate. A
    // second reload must not store its own delegate in place of the first.
    EXPECT_EQ(table.tableDelegate(), before);
    EXPECT_NE(table.itemDelegate(), before);
    table.reloadData(); // a second reload keeps the first delegate
    EXPECT_EQ(table.tableDelegate(), before);

    QObject target;
    QList<HVMenuTableView *> taps;
    table.setTapTarget(&target);
    // Taps reach the action only while a target object is set.
    table.setTapAction([&](HVMenuTableView *tapped) { taps.append(tapped); });
    table.resize(200, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    const auto rowCentre = [&](int row) { return table.visualRect(model.index(row, 0)).center(); };
    // Hovering makes the row under the mouse current and its only selection, and keeps mode 0
    // without any tap.
    QTest::mouseMove(table.viewport(), rowCentre(1));
    EXPECT_EQ(table.currentIndex().row(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.menuHoverMode(), 0);
    EXPECT_TRUE(taps.isEmpty());

    // A click switches to mode 1, calls the tap action once with the table, and moves the current
    // row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(table.menuHoverMode(), 1);
    EXPECT_EQ(taps, (QList<HVMenuTableView *> { &table }));
    EXPECT_EQ(table.currentIndex().row(), 2);
    // Hovering again starts a new round of hover colours.
    QTest::mouseMove(table.viewport(), rowCentre(0));
    EXPECT_EQ(table.menuHoverMode(), 0);
    EXPECT_EQ(table.currentIndex().row(), 0);

    struct Fill {
        int mode;
        QColor expected;
    };
    // Mode 0 uses the active palette highlight, mode 1 the grey source-list colour, and mode 2 an
    // invalid QColor.
    const Fill fills[] = {
        { 0, QApplication::palette().color(QPalette::Active, QPalette::Highlight) },
        { 1, graySourceListSelectColor() },
        { 2, QColor() },
    };
    for (const Fill &f : fills)
        EXPECT_EQ(HVMenuTableRowView::selectionColorForHoverMode(f.mode), f.expected) << f.mode;

    // Without a live target a tap goes nowhere.
    table.setTapTarget(nullptr);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1));
    // The click adds nothing, so taps still holds only the earlier tap.
    EXPECT_EQ(taps.size(), 1);
}
