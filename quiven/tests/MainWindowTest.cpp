#include "AppTestSupport.h"

#include "app/LCMainWindow.h"
#include "controls/BrightnessEffect.h"
#include "controls/HVHoverButton.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCBackButton.h"
#include "controls/LCButton.h"
#include "controls/LCMonochromeSlider.h"
#include "controls/LCSpinningProgressIndicator.h"
#include "controls/LCToolbarButton.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsViewController.h"
#include "views/LCView.h"
#include "window/LCToolbarView.h"
#include "window/QVToolbarViewController.h"
#include "window/QVWindowButton.h"
#include "window/QVWindowTitlebarView.h"
#include "window/ToolbarLayout.h"

#include <hollin/HVFonts.h>
#include <hollin/PFBackgroundColorView.h>
#include <platform/Geometry.h>
#include <platform/NotificationCenter.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

using platform::R;

namespace {

QColor pixel(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at * w->devicePixelRatioF());
}

// Clicks a segment of the view-mode tabs the way a user does.
void clickSegment(HVSegmentedControl *tabs, int segment)
{
    const QPointF centre = tabs->frameForSegment(segment).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, tabs->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, tabs->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
    QApplication::sendEvent(tabs, &release);
}

// The window of 849 x 582 every layout test starts from.
LCAppDelegate::Options defaultSize()
{
    LCAppDelegate::Options options;
    options.windowSize = QSize(849, 582);
    return options;
}

} // namespace

TEST(LCMainWindow, ResizeEdgesFollowThePointer)
{
    const QSizeF size(400, 300);
    struct Case {
        QPointF at;
        Qt::Edges edges;
    };
    const Case cases[] = {
        { { 200, 150 }, {} },
        { { 2, 150 }, Qt::LeftEdge },
        { { 397, 150 }, Qt::RightEdge },
        { { 200, 1 }, Qt::TopEdge },
        { { 200, 299 }, Qt::BottomEdge },
        { { 0, 0 }, Qt::LeftEdge | Qt::TopEdge },
        { { 399, 299 }, Qt::RightEdge | Qt::BottomEdge },
        { { 399, 3 }, Qt::RightEdge | Qt::TopEdge },
        { { 6, 150 }, {} }, // just inside the margin
        { { -1, 150 }, {} }, // outside the window
        { { 400, 150 }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LCMainWindow::resizeEdgesAt(c.at, size), c.edges) << c.at.x() << "," << c.at.y();
}

TEST(LCMainWindow, TitleBarContentViewAndWindowButtons)
{
    ScopedSettings settings;
    LCMainWindow window;
    window.setWindowTitle(QStringLiteral("Quiven"));
    window.resize(600, 400);
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.titlebarView()->geometry(), QRect(0, 0, 600, LCMainWindow::kTitlebarHeight));
    EXPECT_EQ(window.contentView()->geometry(),
              QRect(0, LCMainWindow::kTitlebarHeight, 600, 400 - LCMainWindow::kTitlebarHeight));
    // Minimise, zoom and close at the right-hand end of the title bar, in that order.
    QVWindowButton *buttons[]
        = { window.windowButton(0), window.windowButton(1), window.windowButton(2) };
    ASSERT_TRUE(buttons[0] && buttons[1] && buttons[2]);
    EXPECT_EQ(buttons[0]->kind(), QVWindowButton::Kind::Minimize);
    EXPECT_EQ(buttons[2]->kind(), QVWindowButton::Kind::Close);
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());
    EXPECT_GE(buttons[2]->geometry().right(), 600 - 8);
    // Following the window's width.
    window.resize(700, 400);
    EXPECT_GE(buttons[2]->geometry().right(), 700 - 8);
    EXPECT_EQ(window.contentView()->width(), 700);

    // The close button closes the window, and the window says so first.
    int willClose = 0;
    QObject::connect(&window, &LCMainWindow::willClose, &window, [&] { ++willClose; });
    buttons[2]->click();
    EXPECT_EQ(willClose, 1);
    EXPECT_FALSE(window.isVisible());
}

namespace {

// A mouse event as the window system delivers it to the window.
void sendToWindow(LCMainWindow &window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const QPointF local(at);
    const QPointF global = QPointF(window.geometry().topLeft()) + local;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &event);
}

} // namespace

TEST(LCMainWindow, DraggingTheTitleBarMovesAndDraggingAnEdgeResizes)
{
    ScopedSettings settings;
    LCMainWindow window;
    window.setGeometry(100, 100, 600, 400);
    window.show();
    ASSERT_TRUE(window.windowHandle());
    // The offscreen platform has no window manager to hand the drag to: the window follows
    // the pointer itself, as it does on a desktop that cannot move or resize it.
    sendToWindow(window, QEvent::MouseButtonPress, QPoint(200, 10), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseMove, QPoint(230, 30), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseButtonRelease, QPoint(230, 30), Qt::NoButton);
    EXPECT_EQ(window.geometry(), QRect(130, 120, 600, 400));

    // The bottom-right corner resizes both ways.
    sendToWindow(window, QEvent::MouseButtonPress, QPoint(598, 398), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseMove, QPoint(648, 428), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseButtonRelease, QPoint(648, 428), Qt::NoButton);
    EXPECT_EQ(window.geometry(), QRect(130, 120, 650, 430));

    // The left edge moves the left side only, and never below the minimum width.
    sendToWindow(window, QEvent::MouseButtonPress, QPoint(1, 200), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseMove, QPoint(1000, 200), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseButtonRelease, QPoint(1000, 200), Qt::NoButton);
    EXPECT_EQ(window.geometry().right(), 130 + 650 - 1);
    EXPECT_EQ(window.width(), window.minimumWidth());

    // A press in the content is the content's: the window stays.
    const QRect before = window.geometry();
    sendToWindow(window, QEvent::MouseButtonPress, QPoint(100, 200), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseMove, QPoint(150, 250), Qt::LeftButton);
    sendToWindow(window, QEvent::MouseButtonRelease, QPoint(150, 250), Qt::NoButton);
    EXPECT_EQ(window.geometry(), before);

    // Hovering an edge shows the resize cursor there, and only there.
    sendToWindow(window, QEvent::MouseMove, QPoint(window.width() - 2, 200), Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
    sendToWindow(window, QEvent::MouseMove, QPoint(100, 200), Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST(LCMainWindow, StoredFramesAreUpwardFromTheScreensBottom)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const double h = screen->geometry().height();
    const QRectF qt(10, 20, 300, 200);
    const QRectF up = LCMainWindow::toUpward(qt);
    EXPECT_EQ(up, QRectF(10, h - 20 - 200, 300, 200));
    EXPECT_EQ(LCMainWindow::fromUpward(up), qt);
}

TEST(LCAppDelegate, WindowFrameDefaultSavedAndKeptOnResize)
{
    ScopedSettings settings;
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRectF expectedDefault = WindowFrame::defaultWindowFrame(QSizeF(screen->size()));
    {
        TestDelegate app;
        app->awakeFromNib();
        EXPECT_EQ(app->_defaultWindowFrame(), expectedDefault);
        EXPECT_EQ(app->mainWindow()->size(), QSize(849, 582));
        EXPECT_EQ(app->mainWindow()->frame().topLeft(), expectedDefault.topLeft().toPoint());
        // A resize is stored in the text form, y upwards.
        app->mainWindow()->setFrame(QRectF(40, 50, 700, 500));
        EXPECT_EQ(settings.defaults().stringForKey(mainWindow_savedFrame_k),
                  QStringLiteral("{{40, 50}, {700, 500}}"));
    }
    settings.relaunchDefaults();
    {
        TestDelegate app;
        app->awakeFromNib();
        EXPECT_EQ(app->mainWindow()->frame(), QRectF(40, 50, 700, 500));
    }
    // A stored frame that does not read gives the default.
    settings.defaults().setObject(QStringLiteral("{{forty, 50}, {700"), mainWindow_savedFrame_k);
    {
        TestDelegate app;
        app->awakeFromNib();
        EXPECT_EQ(app->mainWindow()->size(), QSize(849, 582));
    }
    // A size chosen for the run is used and never stored.
    settings.defaults().removeObjectForKey(mainWindow_savedFrame_k);
    {
        TestDelegate app(LCAppDelegate::Options { {}, QSize(700, 480) });
        app->awakeFromNib();
        EXPECT_EQ(app->mainWindow()->size(), QSize(700, 480));
        app->mainWindow()->resize(720, 490);
        EXPECT_FALSE(settings.defaults().hasStoredValue(mainWindow_savedFrame_k));
    }
}

// A frame saved on a screen that is gone (or larger) opens on this one: moved, and shrunk
// where it is larger than the screen's visible part. A frame already on the screen is kept.
TEST(LCAppDelegate, ASavedFrameOffTheScreenIsBroughtBack)
{
    ScopedSettings settings;
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRectF visible = LCMainWindow::toUpward(QRectF(screen->availableGeometry()));
    const double vw = visible.width(), vh = visible.height();
    struct Case {
        const char *what;
        QRectF saved, expected;
    };
    const Case cases[] = {
        { "inside", QRectF(40, 50, 500, 400), QRectF(40, 50, 500, 400) },
        { "far right and above", QRectF(vw + 2000, vh + 900, 500, 400),
          QRectF(vw - 500, vh - 400, 500, 400) },
        { "left of and below the screen", QRectF(-3000, -800, 500, 400), QRectF(0, 0, 500, 400) },
        { "half off the right edge", QRectF(vw - 200, 30, 500, 400),
          QRectF(vw - 500, 30, 500, 400) },
        { "larger than the screen", QRectF(-10, -10, vw + 900, vh + 700), QRectF(0, 0, vw, vh) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.defaults().setObject(platform::UserDefaults::stringFromRect(c.saved),
                                      mainWindow_savedFrame_k);
        TestDelegate app;
        app->awakeFromNib();
        const QRectF expected = c.expected.translated(visible.topLeft());
        EXPECT_EQ(app->mainWindow()->frame(), expected);
        EXPECT_TRUE(visible.contains(app->mainWindow()->frame()));
    }
    // The pure rule, on a screen whose visible part does not start at 0 (a panel at the left).
    EXPECT_EQ(
        WindowFrame::fittedIntoVisibleFrame(QRectF(-400, 900, 300, 200), QRectF(48, 0, 1000, 700)),
        QRectF(48, 500, 300, 200));
}

TEST(LCAppDelegate, GrowWindowTogglesBetweenTheScreenAndTheOriginalFrame)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    const QRectF before = app->mainWindow()->frame();
    app->grow_window_fullScreen();
    EXPECT_TRUE(app->fullScreen_Growed());
    EXPECT_EQ(app->originalWindowFrame(), before);
    EXPECT_EQ(app->mainWindow()->frame(), app->screenVisibleFrame());
    app->grow_window_fullScreen();
    EXPECT_FALSE(app->fullScreen_Growed());
    EXPECT_EQ(app->mainWindow()->frame(), before);
}

TEST(LCAppDelegate, ToolbarLayoutNumbers)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    LCToolbarView *bar = app->toolbarVC()->view();
    QWidget *content = app->mainWindow()->contentView();
    const int H = content->height();
    ASSERT_EQ(content->width(), 849);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 849, 53));
    EXPECT_EQ(app->recordsViewController()->view()->geometry(), QRect(0, 53, 849, H - 53));

    // Qt frames (y down from the toolbar's top); the comments give the upward arithmetic.
    // Left: x from 71 (+2 extra), volume view 110 x 25 centred 3 low, then lowered 2.
    EXPECT_EQ(app->volumeToolbarView()->geometry(), QRect(73, 53 - 9 - 25, 110, 25));
    // Playback view: x 73 + 110 + 5 + 7 extra, then + 7; y R(8.5) - 3 = 6, raised 1.
    EXPECT_EQ(app->playbackToolbarView()->geometry(), QRect(202, 53 - 7 - 36, 92, 36));
    // Tabs: x 195 + 92 + 5, then + 11; 36 high at y 6.
    HVSegmentedControl *tabs = app->viewModeTabs();
    EXPECT_EQ(tabs->pos(), QPoint(303, 53 - 6 - 36));
    EXPECT_EQ(tabs->height(), 36);
    EXPECT_EQ(tabs->tag(), -2);
    // Each segment R(fitted x f); the control R(fitted total x 1.05).
    const double fitted[] = { HVSegmentedCell::kIconModeWidth, HVSegmentedCell::kIconModeWidth - 3,
                              HVSegmentedCell::kIconModeWidth, HVSegmentedCell::kIconModeWidth };
    const double factors[] = { 0.95, 0.95, 0.86, 1.4 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->widthForSegment(i), platform::R(fitted[i] * factors[i])) << i;
    EXPECT_EQ(tabs->width(), platform::R((4 * 58 - 3) * 1.05));
    EXPECT_EQ(tabs->labelForSegment(0), QStringLiteral("Albums"));
    EXPECT_EQ(tabs->labelForSegment(3), QStringLiteral("Collections"));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(tabs->imageForSegment(i).isNull()) << i;

    // The Shuffle Albums switch, 24 x 22, in the margin before the volume view (73 - 2 - 5 -
    // 24), its icon centred on the transport buttons' line (10 + 8 + 10 = 28).
    LCToolbarButton *shuffleAlbums = app->shuffleAlbumsButton();
    EXPECT_EQ(shuffleAlbums->parentWidget(), bar);
    EXPECT_EQ(shuffleAlbums->geometry(), QRect(42, 28 - 11, 24, 22));
    EXPECT_TRUE(shuffleAlbums->isCheckable());
    EXPECT_FALSE(shuffleAlbums->isHidden());

    // Right, from 849 - 6, last first, 5 apart: the shuffle button 70 x 40, with its offset
    // (y R(6.5) + 2, 2 shorter), then lowered 2.
    LCToolbarButton *shuffle = app->shuffleButton();
    EXPECT_EQ(shuffle->geometry(), QRect(768, 53 - 7 - 38, 70, 38));
    EXPECT_EQ(shuffle->text(), QStringLiteral("Shuffle Table"));
    // The type-to-select field: R(90 x 1.05) = 95 wide, 21 high, at y 16, lowered 1.
    EXPECT_EQ(app->typeToSelect()->geometry(), QRect(668, 53 - 15 - 21, 95, 21));
    // The record-sizing slider, as wide as the volume slider, at y 14 lowered 2.
    EXPECT_EQ(app->recordSizingSlider()->geometry(), QRect(573, 53 - 12 - 25, 90, 25));
    // The tracks view-type control: 92 wide, 12 left of the field, y R(26 - 12) - 1; clear of
    // the tabs (which end at 543) at the default width.
    EXPECT_EQ(app->tracksView_ViewType_SegmentedControl()->geometry(),
              QRect(668 - 104, 53 - 13 - 24, 92, 24));

    // Transport: prevButton is 32 points high, so B = R(19.776) = 20, A = R(20 / 32 x 43) =
    // 27, g = R((54 + 30) x 0.1) = 8; previous at 0, next at 92 - 27, play/pause at 35.
    EXPECT_EQ(app->prevTrackButton()->geometry(), QRect(0, 8, 27, 20));
    EXPECT_EQ(app->nextTrackButton()->geometry(), QRect(65, 8, 27, 20));
    EXPECT_EQ(app->playPauseButton()->x(), 35);
    EXPECT_FALSE(app->playPauseButton()->image().isNull());

    // The item-pane bar: x R(303) + 12, y R(toolbar y - 3), the rest of the width, hidden.
    PFBackgroundColorView *aux = app->selectedWindowPane__auxControls();
    EXPECT_EQ(aux->geometry(), QRect(315, 3, 849 - 315, 53));
    EXPECT_TRUE(aux->isHidden());
    EXPECT_FALSE(aux->drawsBackground());
    EXPECT_EQ(app->backButton()->parentWidget(), aux);
    EXPECT_EQ(app->backButton()->geometry(), QRect(0, 0, 849, 53));
    EXPECT_EQ(LCAppDelegate::addItemToCollectionButtonFrame(534, 53),
              QRectF(534 - 47 - 6, R(26.5 - 17), 47, 34));

    // The whole window follows a resize: the right views keep their distance to the edge.
    app->mainWindow()->resize(949, 582);
    EXPECT_EQ(shuffle->x(), 868);
    EXPECT_EQ(app->recordSizingSlider()->x(), 673);
    EXPECT_EQ(aux->width(), 949 - 315);
    EXPECT_EQ(shuffleAlbums->geometry(), QRect(42, 17, 24, 22)); // the left margin stays put
}

TEST(LCAppDelegate, TransportLayoutArithmetic)
{
    struct Case {
        double imageHeight, viewHeight, playWidth;
        QRectF previous, next;
        double playX;
    };
    const Case cases[] = {
        // B = R(19.776) = 20, A = R(26.875) = 27, g = R(8.4) = 8, y = R(8) = 8.
        { 32, 36, 30, QRectF(0, 8, 27, 20), QRectF(65, 8, 27, 20), 35 },
        // B = R(13.596) = 14, A = R(27.36) = 27, g = R(5.4 + 2) = R(7.4) = 7, y = R(11) = 11.
        { 22, 36, 20, QRectF(0, 11, 27, 14), QRectF(65, 11, 27, 14), 34 },
    };
    for (const Case &c : cases) {
        const auto layout
            = LCAppDelegate::transportLayout(c.imageHeight, c.viewHeight, c.playWidth);
        EXPECT_EQ(layout.previous, c.previous) << c.imageHeight;
        EXPECT_EQ(layout.next, c.next) << c.imageHeight;
        EXPECT_EQ(layout.playPauseX, c.playX) << c.imageHeight;
    }
}

TEST(LCAppDelegate, NarrowWindowHidesTheSliderWhileItWouldOverlapTheTabs)
{
    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Albums, VIEWCHANGER_DEFAULT);
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    LCRecordsViewController *rvc = app->recordsViewController();
    ASSERT_EQ(rvc->recordsViewMode(), LCRecordsViewController::Albums);
    QWidget *slider = app->recordSizingSlider();
    QWidget *tracksType = app->tracksView_ViewType_SegmentedControl();
    EXPECT_FALSE(slider->isHidden()); // Albums shows the slider
    EXPECT_TRUE(tracksType->isHidden());

    // The slider's left edge is 276 from the right; the tabs end at 543.
    app->mainWindow()->resize(860, 582);
    EXPECT_FALSE(slider->isHidden());
    app->mainWindow()->resize(800, 582);
    EXPECT_TRUE(slider->isHidden());
    EXPECT_FALSE(app->shuffleButton()->isHidden());
    EXPECT_FALSE(app->shuffleAlbumsButton()->isHidden());
    // Every change of the toolbar's frame first shows the mode's controls again, so a wider
    // window brings the slider back.
    app->mainWindow()->resize(900, 582);
    EXPECT_FALSE(slider->isHidden());

    // In Tracks mode the tracks view-type control shows instead, and it hides the same way.
    app->mainWindow()->resize(900, 582);
    clickSegment(app->viewModeTabs(), LCRecordsViewController::Tracks);
    EXPECT_TRUE(slider->isHidden());
    EXPECT_FALSE(tracksType->isHidden());
    app->mainWindow()->resize(800, 582);
    EXPECT_TRUE(tracksType->isHidden());

    // Its left edge is 285 from the right: it shows at the default width and down to 828,
    // where it ends one point clear of the tabs, and at any larger width.
    struct Case {
        int width;
        bool shown;
    };
    const Case cases[]
        = { { 849, true }, { 828, true }, { 827, false }, { 1600, true }, { 849, true } };
    for (const Case &c : cases) {
        app->mainWindow()->resize(c.width, 582);
        EXPECT_EQ(tracksType->isHidden(), !c.shown) << c.width;
        EXPECT_FALSE(app->shuffleButton()->isHidden()) << c.width;
        EXPECT_FALSE(app->shuffleAlbumsButton()->isHidden()) << c.width;
    }
    EXPECT_TRUE(slider->isHidden());
}

// A window opened at the default size straight into Tracks mode shows the List/Large control.
TEST(LCAppDelegate, TracksFormControlShowsAtTheDefaultWidth)
{
    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Tracks, VIEWCHANGER_DEFAULT);
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    ASSERT_EQ(app->mainWindow()->contentView()->width(), 849);
    ASSERT_EQ(app->recordsViewController()->recordsViewMode(), LCRecordsViewController::Tracks);
    QWidget *tracksType = app->tracksView_ViewType_SegmentedControl();
    EXPECT_FALSE(tracksType->isHidden());
    EXPECT_TRUE(app->recordSizingSlider()->isHidden());
    // Nothing of the toolbar overlaps it.
    const QList<QWidget *> others
        = { app->viewModeTabs(),      app->typeToSelect(),        app->shuffleButton(),
            app->volumeToolbarView(), app->playbackToolbarView(), app->shuffleAlbumsButton() };
    for (QWidget *other : others)
        EXPECT_FALSE(tracksType->geometry().intersects(other->geometry()))
            << other->objectName().toStdString();
}

TEST(LCAppDelegate, ItemPaneBarTakesTheAuxiliaryViewsPlace)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    QVToolbarViewController *vc = app->toolbarVC();
    ASSERT_EQ(vc->hideOnAuxilary_views.size(), 3);
    vc->setSelected__onAuxilary(true);
    vc->updateFor_onAuxilary();
    EXPECT_TRUE(app->viewModeTabs()->isHidden());
    EXPECT_TRUE(app->typeToSelect()->isHidden());
    EXPECT_TRUE(app->shuffleButton()->isHidden());
    // Shuffle Albums stays with the volume and transport, left of the bar, as a playing control.
    EXPECT_FALSE(app->shuffleAlbumsButton()->isHidden());
    EXPECT_LT(app->shuffleAlbumsButton()->geometry().right(),
              app->selectedWindowPane__auxControls()->x());
    EXPECT_FALSE(app->volumeToolbarView()->isHidden());
    vc->setSelected__onAuxilary(false);
    vc->updateFor_onAuxilary();
    EXPECT_FALSE(app->viewModeTabs()->isHidden());
}

TEST(LCAppDelegate, ViewModeIsRestoredAtTheNextLaunchAndIsArtistsWhenNoneIsStored)
{
    ScopedSettings settings;
    {
        TestDelegate app(defaultSize());
        app->awakeFromNib();
        EXPECT_EQ(settings.defaults().integerForKey(VIEWCHANGER_DEFAULT), 1);
        EXPECT_EQ(app->viewModeTabs()->selectedSegment(), 1);
        EXPECT_EQ(app->recordsViewController()->recordsViewMode(),
                  LCRecordsViewController::Artists);
        clickSegment(app->viewModeTabs(), LCRecordsViewController::Collections);
        EXPECT_EQ(app->recordsViewController()->recordsViewMode(),
                  LCRecordsViewController::Collections);
    }
    settings.relaunchDefaults();
    EXPECT_EQ(settings.defaults().integerForKey(VIEWCHANGER_DEFAULT), 3);
    {
        TestDelegate app(defaultSize());
        app->awakeFromNib();
        EXPECT_EQ(app->viewModeTabs()->selectedSegment(), 3);
        EXPECT_EQ(app->recordsViewController()->recordsViewMode(),
                  LCRecordsViewController::Collections);
    }
    // A damaged value falls back to Albums rather than to no mode at all.
    settings.defaults().setInteger(17, VIEWCHANGER_DEFAULT);
    {
        TestDelegate app(defaultSize());
        app->awakeFromNib();
        EXPECT_EQ(app->recordsViewController()->recordsViewMode(), LCRecordsViewController::Albums);
    }
}

TEST(LCAppDelegate, ThemeSwitchRecolorsTheWindow)
{
    ScopedSettings settings(false);
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    LCMainWindow *window = app->mainWindow();
    const QPoint titleArea(20, 10);
    // The content of the mode, below the toolbar.
    QWidget *records = app->recordsViewController()->view();
    ASSERT_TRUE(waitUntil([&] { return records->isVisible(); }));
    const QPoint contentPoint(400, LCMainWindow::kTitlebarHeight + 200);
    EXPECT_EQ(pixel(window, titleArea), QColor(255, 255, 255));
    EXPECT_EQ(pixel(window, contentPoint), QColor(255, 255, 255));
    EXPECT_EQ(app->volumeSlider()->graphicsEffect(), nullptr);

    TBThemeFile::setThemePref(QStringLiteral("TBNEXTBlackTheme"));
    EXPECT_EQ(pixel(window, titleArea), QColor(0, 0, 0));
    EXPECT_EQ(pixel(window, contentPoint), QColor(0, 0, 0));
    // On the black window the sliders keep the theme's own colours: the groove dark, the
    // filled part in the light icon colour. Brightened on top of that they turned almost white.
    {
        QWidget *slider = app->volumeSlider();
        const QImage shot = window->grab().toImage();
        const QRect area(slider->mapTo(window, QPoint(0, 0)) * window->devicePixelRatioF(),
                         slider->size() * window->devicePixelRatioF());
        int light = 0, drawn = 0, total = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x, ++total) {
                const int lightness = shot.pixelColor(x, y).lightness();
                light += lightness > 200 ? 1 : 0;
                drawn += lightness > 20 ? 1 : 0;
            }
        ASSERT_GT(total, 0);
        EXPECT_LT(light, total / 3) << light << " of " << total << " pixels near white";
        EXPECT_GT(drawn, 0); // the groove and the knob still show on the black toolbar
    }
    // The toolbar's icons are drawn again in the black theme's light icon colour.
    const QImage shuffle = app->shuffleButton()->image();
    ASSERT_FALSE(shuffle.isNull());
    EXPECT_GT(shuffle.pixelColor(9 * 2, 4 * 2).lightness(), 180);

    TBThemeFile::setThemePref(QStringLiteral("TBMacToolboxWhiteTheme"));
    EXPECT_EQ(pixel(window, titleArea), QColor(255, 255, 255));
    EXPECT_EQ(app->volumeSlider()->graphicsEffect(), nullptr);
}

TEST(LCAppDelegate, ProgressIndicatorSpinsInTheMiddleTintedForTheTheme)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "black" : "white");
        ScopedSettings settings(dark);
        TestDelegate app(defaultSize());
        app->awakeFromNib();
        LCSpinningProgressIndicator *indicator = app->progressIndicator();
        ASSERT_NE(indicator, nullptr);
        EXPECT_TRUE(indicator->isAnimating());
        EXPECT_EQ(indicator->size(), QSize(32, 32));
        // Upward: x R(424.5 - 16) = 409, y R(291 - 16) = 275 from the bottom of the content.
        const int contentHeight = app->mainWindow()->contentView()->height();
        EXPECT_EQ(indicator->geometry(), QRect(409, contentHeight - 275 - 32, 32, 32));
        auto *effect = qobject_cast<BrightnessEffect *>(indicator->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_NEAR(effect->brightness(), dark ? 0.93 : 0.13, 1e-5);
        // It stays in the middle.
        app->mainWindow()->resize(949, 682);
        EXPECT_NEAR(indicator->geometry().center().x(), 949 / 2.0, 1.5);
    }
}

TEST(BrightnessEffect, AddsToEachComponentAndKeepsAlpha)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(200, 100, 20, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QImage out
        = quiven::imageWithBrightness(image, 0.5).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(out.pixel(1, 0), qRgba(255, 228, 148, 255));
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);
    EXPECT_DOUBLE_EQ(quiven::whiteComponent(QColor::fromRgbF(0.25f, 0.25f, 0.25f)),
                     double(QColor::fromRgbF(0.25f, 0.25f, 0.25f).redF()));
}

TEST(LCPreferencesController, RegistersTheFourDefaults)
{
    ScopedSettings settings;
    LCPreferencesController::registerDefaults();
    const auto &d = settings.defaults();
    EXPECT_EQ(d.integerForKey(VIEWCHANGER_DEFAULT), 1);
    EXPECT_FALSE(d.boolForKey(detailModeKey));
    EXPECT_EQ(d.stringForKey(TBThemePref_K), TBMacToolboxWhiteTheme2);
    EXPECT_EQ(d.integerForKey(QVTUNINGQUALITY_K), 1);
    EXPECT_FALSE(d.boolForKey(LCScrollPagingEnabled));
    // Registered values are a fallback, never a stored choice: the theme still follows the
    // desktop.
    EXPECT_FALSE(d.hasStoredValue(TBThemePref_K));
    // A stored value wins.
    settings.defaults().setInteger(2, VIEWCHANGER_DEFAULT);
    EXPECT_EQ(d.integerForKey(VIEWCHANGER_DEFAULT), 2);
}

TEST(LCPreferencesController, ControlsLoadAndStoreTheSettings)
{
    ScopedSettings settings(true); // a dark desktop: the black theme is on screen
    LCPreferencesController::registerDefaults();
    settings.defaults().setBool(true, LCScrollPagingEnabled);
    settings.defaults().setInteger(2, QVTUNINGQUALITY_K);
    (void)TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));

    auto &center = platform::NotificationCenter::defaultCenter();
    QStringList heard;
    const auto token = center.addObserver(
        {}, nullptr, [&](const platform::Notification &n) { heard.append(n.name); });

    LCPreferencesController prefs;
    EXPECT_TRUE(prefs.scrollPaging_button()->isChecked());
    EXPECT_EQ(prefs.themeSetting_PopUp()->currentIndex(), 1); // black, matched without the 2
    EXPECT_EQ(prefs.tuningQuality_Setting()->currentIndex(), 2);
    EXPECT_TRUE(heard.isEmpty()); // loading the window stores and posts nothing

    prefs.scrollPaging_button()->click();
    EXPECT_FALSE(settings.defaults().boolForKey(LCScrollPagingEnabled));
    prefs.themeSetting_PopUp()->setCurrentIndex(0);
    prefs.change_themeSetting();
    EXPECT_EQ(settings.defaults().stringForKey(TBThemePref_K),
              QStringLiteral("TBMacToolboxWhiteTheme"));
    EXPECT_EQ(TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR")),
              QColor(255, 255, 255));
    prefs.tuningQuality_Setting()->setCurrentIndex(0);
    prefs.change_tuningQualitySetting();
    EXPECT_EQ(settings.defaults().integerForKey(QVTUNINGQUALITY_K), 0);
    EXPECT_TRUE(settings.defaults().hasStoredValue(QVTUNINGQUALITY_K));
    EXPECT_EQ(
        heard,
        (QStringList { LCScrollPagingChanged_NotificationName, QVThemeChanged_NotificationNameK,
                       QVTUNINGQUALITYCHANGED_NOTIFICATIONNAME }));
    center.removeObserver(token);

    // The stored choices survive into the next launch's window.
    settings.relaunchDefaults();
    LCPreferencesController::registerDefaults();
    TBThemeFile::forgetThemeDict();
    LCPreferencesController again;
    EXPECT_FALSE(again.scrollPaging_button()->isChecked());
    EXPECT_EQ(again.themeSetting_PopUp()->currentIndex(), 0);
    EXPECT_EQ(again.tuningQuality_Setting()->currentIndex(), 0);
}

TEST(LCAppDelegate, DetailModeIsMirroredIntoItsMenuItems)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    app->_mirrorDetailModeMenuItemCheckmarks();
    EXPECT_FALSE(app->detailMode());
    EXPECT_FALSE(app->detailModeOnMenuItem()->isChecked());
    EXPECT_TRUE(app->detailModeOffMenuItem()->isChecked());
    // Choosing "on" changes nothing: the program keeps the mode off.
    app->detailModeOnMenuItem()->trigger();
    EXPECT_FALSE(app->detailModeOnMenuItem()->isChecked());
    EXPECT_TRUE(app->detailModeOffMenuItem()->isChecked());
}

TEST(LCAppDelegate, ClosingTheMainWindowQuitsAfterSaving)
{
    ScopedSettings settings;
    TestDelegate app(defaultSize());
    app->awakeFromNib();
    ASSERT_TRUE(app->mainWindow()->isVisible());
    app->mainWindow()->close();
    EXPECT_EQ(app.terminations, 1);
    EXPECT_TRUE(app->isTerminating());
    // The savers ran: the artists' scroll position is stored.
    EXPECT_TRUE(settings.defaults().hasStoredValue(LCArtistsScrollPortionYKey));
    // Quitting again (the application's own about-to-quit) runs nothing twice.
    app->terminate();
    EXPECT_EQ(app.terminations, 1);
}

namespace {

// The mean lightness of a widget's pixels as it draws itself.
double meanLightness(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += shot.pixelColor(x, y).lightness();
    return shot.isNull() ? -1 : sum / (double(shot.width()) * shot.height());
}

} // namespace

// The preferences window wears the theme on screen: its background and text, its controls
// (the ones it was built with and one added later) and the program's type, and it follows a
// theme change while it is open. Qt's light defaults stayed on the black theme.
TEST(LCPreferencesController, TheWindowWearsTheThemeAndFollowsAChangeWhileOpen)
{
    ScopedSettings settings(false);
    LCPreferencesController::registerDefaults();
    LCPreferencesController prefs;
    QWidget *window = prefs.window();
    window->show();
    auto *added = new QLineEdit(window); // as another control would be added
    window->layout()->addWidget(added);
    added->show();
    const QString family = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 13)->family();
    for (const char *theme :
         { "TBMacToolboxWhiteTheme", "TBNEXTBlackTheme", "TBMacToolboxWhiteTheme" }) {
        SCOPED_TRACE(theme);
        TBThemeFile::setThemePref(QString::fromLatin1(theme));
        const QColor background = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
        const bool dark = background.lightness() < 128;
        // Below the themed strip the panel wears along its top edge.
        const QImage picture = window->grab().toImage();
        EXPECT_EQ(picture.pixelColor(2, picture.height() - 3), background);
        EXPECT_EQ(prefs.scrollPaging_button()->palette().color(QPalette::WindowText),
                  TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")));
        EXPECT_EQ(added->palette().color(QPalette::Base),
                  TBThemeFile::colorNamed(QStringLiteral("SEARCHFIELD_COLOR")));
        // The pop-ups as they are drawn: dark on the black theme, light on the white one.
        for (QWidget *control : { static_cast<QWidget *>(prefs.themeSetting_PopUp()),
                                  static_cast<QWidget *>(prefs.tuningQuality_Setting()),
                                  static_cast<QWidget *>(added) }) {
            const double lightness = meanLightness(control);
            if (dark)
                EXPECT_LT(lightness, 90) << control->metaObject()->className();
            else
                EXPECT_GT(lightness, 180) << control->metaObject()->className();
        }
        EXPECT_EQ(prefs.scrollPaging_button()->font().family(), family);
        EXPECT_EQ(added->font().family(), family);
    }
}

// A plain hover button takes the theme's colours, and changes with the theme.
TEST(HVHoverButton, IsDrawnInTheThemesColours)
{
    ScopedSettings settings(false);
    TBThemeFile::setThemePref(QStringLiteral("TBNEXTBlackTheme"));
    QWidget window;
    window.resize(200, 60);
    auto *button = new HVHoverButton(&window);
    button->setText(QStringLiteral("Back"));
    button->setGeometry(10, 10, 120, 30);
    window.show();
    EXPECT_LT(meanLightness(button), 90);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText),
              TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")));
    TBThemeFile::setThemePref(QStringLiteral("TBMacToolboxWhiteTheme"));
    EXPECT_GT(meanLightness(button), 180);
}
