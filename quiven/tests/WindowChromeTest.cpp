#include "ScopedTheme.h"

#include "window/LCToolbarView.h"
#include "window/QVToolbarViewController.h"
#include "window/QVWindowTitlebarView.h"
#include "window/ToolbarImages.h"
#include "window/ToolbarLayout.h"

#include <QApplication>
#include <QWidget>

#include "platform/Geometry.h"

#include <gtest/gtest.h>

using platform::R;

namespace {

// True when some pixel in the rectangle is close to the colour.
bool hasColour(const QImage &image, const QRect &r, const QColor &colour)
{
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 40)
                return true;
        }
    return false;
}

} // namespace

TEST(WindowFrame, DefaultFrameSitsAboveTheCentre)
{
    const QRectF f = WindowFrame::defaultWindowFrame(QSizeF(1440, 900));
    EXPECT_DOUBLE_EQ(f.x(), 295.5);
    EXPECT_DOUBLE_EQ(f.y(), 269.58);
    EXPECT_EQ(f.size(), QSizeF(849, 582));
    // Upward screen frames convert to Qt's and back.
    const QRectF screen(0, 0, 1440, 900);
    const QRectF qt = WindowFrame::toScreenCoordinates(f, screen);
    EXPECT_NEAR(qt.y(), 900 - 269.58 - 582, 1e-9);
    EXPECT_NEAR(WindowFrame::fromScreenCoordinates(qt, screen).y(), f.y(), 1e-9);
}

TEST(ToolbarLayout, LeftMiddleAndRightPlacement)
{
    using ToolbarLayout::Item;
    const auto r = ToolbarLayout::layout(QSizeF(849, 53),
                                         {Item{QSizeF(110, 21)}, Item{QSizeF(92, 30)},
                                          Item{QSizeF(200, 36)}},
                                         {2, 7}, Item{QSizeF(100, 20)},
                                         {Item{QSizeF(120, 21)}, Item{QSizeF(126, 21)},
                                          Item{QSizeF(70, 40.28), 2}});
    ASSERT_EQ(r.left.size(), 3u);
    // x from 71: 2 extra before the first, 7 before the second, 5 between views.
    EXPECT_EQ(r.left[0], QRectF(73, 16 - 3, 110, 21)); // R(26.5 - 10.5) - 3
    EXPECT_EQ(r.left[1], QRectF(195, 12 - 3, 92, 30)); // R(11.5) - 3: halves away from zero
    EXPECT_EQ(r.left[2], QRectF(292, 9 - 3, 200, 36)); // R(8.5) - 3
    EXPECT_EQ(*r.middle, QRectF(375, 0, 100, 20));
    // From the right edge less 6, last first, 5 points apart; the offset view moves up by
    // its offset and loses 2 points of height.
    EXPECT_EQ(r.right[2], QRectF(768, R(26.5 - 20.14) + 2, 70, 38.28));
    EXPECT_EQ(r.right[1], QRectF(768 - 131, 16, 126, 21));
    EXPECT_EQ(r.right[0], QRectF(768 - 131 - 125, 16, 120, 21));
}

// A toolbar 900 points wide in a shown window: resize events reach only shown widgets at once.
struct ShownToolbar {
    ShownToolbar()
    {
        vc.view()->setParent(&window);
        vc.view()->setGeometry(0, 0, 900, LCToolbarView::kHeight);
        window.resize(900, 300);
        window.show();
    }
    QWidget window;
    QVToolbarViewController vc;
};

TEST(QVToolbarViewController, NarrowWindowHidesOverlappingRightViews)
{
    ShownToolbar toolbar;
    QVToolbarViewController &vc = toolbar.vc;
    auto *tabs = new QWidget;
    tabs->resize(200, 36);
    auto *slider = new QWidget;
    slider->resize(120, 21);
    auto *shuffle = new QWidget;
    shuffle->resize(70, 40);
    vc.leftViews = {tabs};
    vc.rightViews = {slider, shuffle};
    vc.rightViews_hideOn_tooSmall = {slider};
    int matched = 0;
    vc.setMatchHiddenControls([&] { ++matched; });
    vc.loadLayout();
    EXPECT_EQ(tabs->geometry().left(), 71);
    EXPECT_EQ(shuffle->geometry().right() + 1, 900 - 6 - 5);

    vc.view()->resize(700, LCToolbarView::kHeight); // still room: right views follow the edge
    EXPECT_GT(matched, 0);
    EXPECT_EQ(shuffle->geometry().right() + 1, 700 - 11);
    EXPECT_FALSE(slider->isHidden());

    vc.view()->resize(420, LCToolbarView::kHeight); // the slider now runs into the tabs
    EXPECT_TRUE(slider->isHidden());
    EXPECT_FALSE(shuffle->isHidden()); // only the listed views hide

    vc.view()->resize(900, LCToolbarView::kHeight); // stays hidden until the mode shows it
    EXPECT_TRUE(slider->isHidden());

    vc.hideOnAuxilary_views = {tabs, shuffle};
    vc.setSelected__onAuxilary(true);
    vc.updateFor_onAuxilary();
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_TRUE(shuffle->isHidden());
    vc.setSelected__onAuxilary(false);
    vc.updateFor_onAuxilary();
    EXPECT_FALSE(tabs->isHidden());
}

TEST(QVToolbarViewController, OtherRightViewsStepAsideForTheTabsAndComeBack)
{
    ShownToolbar toolbar;
    QVToolbarViewController &vc = toolbar.vc;
    auto *tabs = new QWidget;
    tabs->resize(300, 36);
    auto *capsule = new QWidget;
    capsule->resize(120, 21);
    auto *shuffle = new QWidget;
    shuffle->resize(70, 40);
    vc.leftViews = {tabs};
    vc.rightViews = {capsule, shuffle};
    vc.hideOnAuxilary_views = {tabs, capsule, shuffle};
    vc.loadLayout();

    // The tabs end at 71 + 300; the capsule starts at width - 6 - 75 - 125.
    vc.view()->resize(560, LCToolbarView::kHeight);
    EXPECT_TRUE(capsule->isHidden());
    EXPECT_FALSE(shuffle->isHidden());
    vc.view()->resize(440, LCToolbarView::kHeight);
    EXPECT_TRUE(shuffle->isHidden());

    // An open pane keeps them hidden however wide the window grows; closing it brings them back.
    vc.setSelected__onAuxilary(true);
    vc.updateFor_onAuxilary();
    vc.view()->resize(900, LCToolbarView::kHeight);
    EXPECT_TRUE(capsule->isHidden());
    vc.setSelected__onAuxilary(false);
    vc.updateFor_onAuxilary();
    EXPECT_FALSE(capsule->isHidden());
    EXPECT_FALSE(shuffle->isHidden());
    EXPECT_FALSE(capsule->geometry().intersects(tabs->geometry()));

    // Closing the pane in a narrow window leaves the crowded capsule hidden.
    vc.setSelected__onAuxilary(true);
    vc.updateFor_onAuxilary();
    vc.view()->resize(560, LCToolbarView::kHeight);
    vc.setSelected__onAuxilary(false);
    vc.updateFor_onAuxilary();
    EXPECT_TRUE(capsule->isHidden());
    EXPECT_FALSE(shuffle->isHidden());
}

TEST(ToolbarImages, ShuffleIconIsALoopWithTwoArrowheads)
{
    const QImage icon = draw_shuffleIconImage(Qt::red, 1);
    ASSERT_EQ(icon.size(), QSize(21, 21));
    const auto alpha = [&](int x, int y) { return qAlpha(icon.pixel(x, y)); };
    EXPECT_GT(alpha(9, 4), 200);  // the loop's top edge
    EXPECT_EQ(alpha(14, 4), 0);   // the gap at the top right
    EXPECT_GT(alpha(17, 1), 200); // the arrowhead there, widest at the top
    EXPECT_GT(alpha(11, 16), 200); // the loop's bottom edge
    EXPECT_EQ(alpha(6, 16), 0);   // the gap at the bottom left
    EXPECT_GT(alpha(4, 19), 200); // its arrowhead, widest at the bottom
    EXPECT_EQ(alpha(10, 10), 0);  // the middle is empty
}

TEST(QVWindowTitlebarView, DrawsTheWindowTitleInTheThemeTextColour)
{
    for (const bool dark : kBothThemes) {
        SCOPED_TRACE(themeLabel(dark));
        ScopedTheme theme(dark);
        ASSERT_TRUE(theme.loaded());
        QWidget window;
        window.setWindowTitle(QStringLiteral("Quiven"));
        auto *bar = new QVWindowTitlebarView(&window);
        bar->setGeometry(0, 0, 400, 28);
        bar->load();
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? Qt::black : Qt::white);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor text = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
        // The title is centred: ink in the middle, none near the ends.
        EXPECT_TRUE(hasColour(image, QRect(160, 4, 80, 20), text));
        EXPECT_FALSE(hasColour(image, QRect(0, 0, 60, 28), text));
    }
}
